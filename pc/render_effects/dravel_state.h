// The main game's drawing lists that the effect geometry reads but the game
// does not keep yet, one accessor per list. Each reads as empty (or false)
// until the game holds the list; the builders are written against these so
// that filling one in needs no change to them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/script/language.h"
#include "assets/texture/vram.h"
#include "core/actor/trail.h"
#include "core/effects/effects.h"
#include "core/game/game.h"
#include "core/game/hud.h"

namespace morvek_pc::render_effects::dravel_state {

namespace fx = morvek_core::effects;

// A full-frame tint at a retail ordering depth.
struct Tint {
    int32_t depth = 0;
    fx::Colour colour{};
};

// A one-unit 2-D line drawn in front of everything.
struct LineQuad {
    std::array<int16_t, 4> ends{};  // x0, y0, x1, y1
    fx::Colour colour{};
};

// A prop's model number and world matrix.
struct Prop {
    uint16_t model = 0;
    morvek_core::math::Matrix matrix;
};

inline std::span<const fx::Drawing> second_drawings(const morvek_core::game::Game&) { return {}; }
inline std::span<const fx::Drawing> third_drawings(const morvek_core::game::Game&) { return {}; }
inline std::span<const morvek_core::hud::Sprite> second_hud_sprites(const morvek_core::game::Game&) { return {}; }
inline std::span<const morvek_core::hud::Sprite> third_hud_sprites(const morvek_core::game::Game&) { return {}; }
inline std::span<const Tint> tints(const morvek_core::game::Game&) { return {}; }
inline bool letterbox(const morvek_core::game::Game&) { return false; }
inline std::span<const LineQuad> line_quads(const morvek_core::game::Game&) { return {}; }
inline std::span<const Prop> props(const morvek_core::game::Game&) { return {}; }
inline std::span<const morvek_core::actor::trail::Trail> free_trails(const morvek_core::game::Game&) { return {}; }
// The caption lines' glyph counts, at most six.
inline std::span<const uint8_t> caption_glyphs(const morvek_core::game::Game&) { return {}; }
inline std::optional<morvek_assets::script::Language> caption_language(const morvek_core::game::Game&) {
    return std::nullopt;
}
// While set, a tile mission's candle sprites are not drawn.
inline bool candles_hidden(const morvek_core::game::Game&) { return false; }

// The tile mission's candle pictures and timer digit sheet.
inline std::span<const morvek_assets::texture::Image> candle_table(const morvek_core::game::Game& game) {
    if (!game.assets.trial_setup) return {};
    return game.assets.trial_setup->candles;
}
inline std::optional<morvek_assets::texture::Image> timer_sheet(const morvek_core::game::Game& game) {
    if (!game.assets.trial_setup) return std::nullopt;
    return game.assets.trial_setup->timer;
}

}  // namespace morvek_pc::render_effects::dravel_state
