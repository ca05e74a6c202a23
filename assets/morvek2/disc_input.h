// The one input of every second-game loader: the ISO view over the user's
// image and the supported-build profile it is verified against. Loaders read
// the disc afresh on every call; nothing of it is cached here.
#pragma once

#include "assets/disc.h"
#include "assets/morvek2/build_profile.h"

namespace morvek_assets::morvek2 {

struct DiscInput {
    disc::Disc disc;
    BuildProfile profile;
};

}  // namespace morvek_assets::morvek2
