// What decides, for one frame, which enhanced effects replace the retail
// sprites and which sprites take their HD form.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/script/language.h"
#include "pc/settings/blood.h"

namespace morvek_pc::render_effects::style {

struct Style {
    bool sparks = false;  // enhanced sparks replace the retail spark sprites
    uint16_t spark_density = 100;
    settings::blood::Blood blood;
    float frame_fraction = 1.0f;  // the drawn frame between the last two updates; 1 without interpolation
    bool show_trial_timer = true;
    bool sharp_text = false;  // the program's font replaces the game's font sprites
    bool asset_pack = false;
    bool lightning = false;
    bool gunfire = false;
    bool distant_doors = false;  // hinged objects from the full visit, distant ones too
    bool doors = true;           // hinged-object meshes drawn at all
    std::optional<morvek_assets::script::Language> subtitle_language;
    bool operator==(const Style&) const = default;
};

}  // namespace morvek_pc::render_effects::style
