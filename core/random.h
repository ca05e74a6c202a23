// The games' generator: the one the asset builders draw from, so a stage
// build hands its state straight to the game.
#pragma once

#include "assets/random.h"

namespace morvek_core::random {

using Random = morvek_assets::random::Random;

}  // namespace morvek_core::random
