// The second game's retail check: one bounded stretch of a Japanese-edition
// recording replayed through the native World, built once at the first
// sequence boundary, each update begun with its recorded pad and finished
// with its recorded display decision, and the state compared with the
// retail RAM before and after the display step. One compact JSON summary
// line goes to standard output; the first inconsistency ends the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "core/morvek2/world/move_bodies/events.h"
#include "pc/retail/check.h"
#include "pc/retail/observation.h"

namespace morvek_core::morvek2::world {
struct World;
}

namespace morvek_pc::retail::morvek2 {

// The harness's event sink: every reaction at its default, doing nothing.
struct Events : morvek_core::morvek2::world::controls::HarnessEvents {};

// `check` on a disc whose supported-build profile is already known.
Status check(const morvek_assets::morvek2::DiscInput& input, const std::filesystem::path& recording,
             Coverage coverage, uint64_t limit);

// The first difference between the World and the retail RAM as one line,
// or none. The initial comparison leaves out the actors' terrain fields and
// the collision slots.
std::optional<std::string> state(const morvek_core::morvek2::world::World& world, const observation::Ram& ram,
                                 bool initial);

}  // namespace morvek_pc::retail::morvek2
