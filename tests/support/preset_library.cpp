/*
 * Generates numbered user presets whose settings derive from their index, and collects them into a
 * library or its text.
 */
#include "tests/support/preset_library.h"

#include "assets/format.h"

namespace morvek_test {

using morvek_pc::settings::library::Library;
using morvek_pc::settings::library::Named;
using morvek_pc::settings::library::Visual;

Visual preset_look(size_t i) {
    Visual look;
    // Fog cycles through 25 to 400, and exposure, 25 to 300, advances once per fog cycle: i = 400
    // gives 49 and 26. Pairs repeat after 103776 presets.
    look.graphics.fog_distance = uint16_t(25 + i % 376);
    look.graphics.exposure = uint16_t(25 + i / 376 % 276);
    look.graphics.weapon_reflections = 1;  // no built-in preset has 1
    look.sharp_text = i % 2 == 1;
    return look;
}

Library preset_library(size_t count) {
    Library library;
    for (size_t i = 0; i < count; ++i)
        library.custom.push_back(Named{morvek_assets::format("Preset {}", i + 1), preset_look(i)});
    return library;
}

std::string presets_json(size_t count) { return preset_library(count).text(); }

}  // namespace morvek_test
