// The light the frame's sparks give: the game's own clash sparks and the
// contact layer's spark particles, merged into clusters.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/lighting/light.h"
#include "pc/visuals/contact/contact.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::lighting::sparks {

// Nothing at density 0. Not in this build: sparks give no light.
std::vector<Source> sources(const morvek_core::game::Game& game, float blend, uint16_t density,
                            const visuals::contact::SparkView& sparks);

}  // namespace morvek_pc::lighting::sparks
