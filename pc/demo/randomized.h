// The staging of a randomizer showcase clip: the run rolled for it, the
// scripted input and where the player stands after the roll.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "pc/randomizer/generate.h"

namespace morvek_pc::demo::randomized {

struct Scene {
    randomizer::generate::Run run;  // rolled for the clip
    // Scripted pad input, played in order: (game updates, pad mask held).
    std::vector<std::pair<uint16_t, uint16_t>> inputs;
    std::optional<std::array<int32_t, 3>> spawn;  // the player's place after the roll
    std::optional<int16_t> facing;                // the player's heading after the roll
    std::optional<uint32_t> item;                 // item kind selected in the HUD; the roll gave it
    bool engage = false;                          // the camera frames the player with a guard
    std::vector<uint32_t> menu_tabs;              // randomizer menu tabs shown one after another
    std::optional<float> distance;                // orbit distance, world units

    MORVEK_FIELDS(run, inputs, spawn, facing, item, engage, menu_tabs, distance)
    static constexpr std::string_view json_name = "Scene";
    static constexpr size_t json_required = 1;
    static constexpr bool json_deny_unknown = true;
    bool operator==(const Scene&) const = default;
};

}  // namespace morvek_pc::demo::randomized
