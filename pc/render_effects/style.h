// What decides, for one frame, which enhanced effects replace the retail
// sprites and which sprites take their HD form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "assets/script/language.h"
#include "core/effects/effects.h"
#include "pc/render_effects/hud_layout.h"
#include "pc/render_mesh/vertex.h"
#include "pc/settings/blood.h"

namespace morvek_pc::settings {
struct Settings;
}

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
    // Where the HUD lands on the target drawn into; the default keeps the
    // screen plane's scale.
    HudLayout hud_layout;
    bool operator==(const Style&) const = default;

    // The retail sprite is not drawn: an enhanced effect, or blood switched
    // off, takes its place.
    bool replaces(const morvek_core::effects::Graphic& graphic, const morvek_core::effects::Colour& color) const;
    // The blend to draw a retail sprite with; a blood sprite of the HD style
    // has its vertices rewritten to that form.
    uint8_t present(const morvek_core::effects::Graphic& graphic, const morvek_core::effects::Colour& color,
                    std::span<render_mesh::Vertex> vertices, uint8_t blend) const;
};

// Red more than twice the stronger of green and blue.
inline bool blood_color(const morvek_core::effects::Colour& color) {
    const auto doubled = uint16_t(2 * uint16_t(color[1] > color[2] ? color[1] : color[2]));
    return color[0] > doubled;
}

// The blood style that governs a retail sprite, if it is blood at all.
std::optional<settings::blood::Style> blood_style(const Style& style, const morvek_core::effects::Graphic& graphic,
                                                  const morvek_core::effects::Colour& color);

// The game view's style: `interpolation` is the drawn frame's blend factor
// when frames are interpolated.
Style from_settings(const settings::Settings& settings, std::optional<float> interpolation);
// A captured frame's: "modern" death and ground blood drawn as "original".
Style for_capture(const settings::Settings& settings);
// A main-game stage drawn inside the second game: no enhanced effects, no
// pack, no doors.
Style for_hosted_stage(const settings::Settings& settings);

}  // namespace morvek_pc::render_effects::style
