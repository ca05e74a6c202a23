// Main-game records converted for the second game's engine.
//
// Not built yet: a clip keeps its tracks as they are (no re-targeting to the
// second game's skeleton), an attack row copies its timing bytes, and a
// main-game body is not fitted to a native rig (refused with its text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/morvek2/motions.h"
#include "assets/morvek2/weapons.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "assets/weapon/weapons.h"

namespace morvek_assets::morvek2::characters {
struct Rig;
}
namespace morvek_pc::visuals::appearance::library {
struct Body;
}

namespace morvek_pc::morvek2::convert {

// The second-game clip `id` playing the main-game clip.
morvek_assets::morvek2::motions::Clip dravel_clip(const morvek_assets::motion::Clip& clip, int16_t id);
// The second-game attack-table row of clip `id` for the main-game row, its
// contacts on the joints of `mask`.
morvek_assets::morvek2::weapons::Attack dravel_attack(const morvek_assets::weapon::Attack& row, int16_t id,
                                                      uint32_t mask);

// A main-game body's parts fitted to the skeleton of a native rig.
morvek_assets::Result<std::vector<morvek_assets::model::Part>> placement_parts(
    const visuals::appearance::library::Body& body, const morvek_assets::morvek2::characters::Rig& rig);
// The model identities of a main-game body's parts.
std::vector<std::string> native_sources(const visuals::appearance::library::Body& body,
                                        const std::vector<morvek_assets::model::Part>& parts);

}  // namespace morvek_pc::morvek2::convert
