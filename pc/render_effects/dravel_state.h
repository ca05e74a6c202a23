// The main game's drawing lists as the effect geometry reads them, one
// accessor per list, each reading the place where the game keeps it. The
// builders are written against these so that none of them needs to know
// which part of the game fills which list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "assets/script/language.h"
#include "assets/texture/vram.h"
#include "core/actor/trail.h"
#include "core/effects/effects.h"
#include "core/game/game.h"
#include "core/game/hud.h"

namespace morvek_pc::render_effects::dravel_state {

namespace fx = morvek_core::effects;
using morvek_core::game::Game;
using morvek_core::hud::Sprite;

// A full-frame tint at a retail ordering depth: a running colour flash,
// its value the depth it is ordered at.
using Tint = fx::FadeOutput;
// A one-unit 2-D line drawn in front of everything: the minimap's marks.
using LineQuad = morvek_core::hud::map::Line;
// A prop's model number in the weapon models and its world matrix: the
// arrow a bow holds while it is drawn.
using Prop = std::pair<int16_t, morvek_core::math::Matrix>;

// The caption of this update by lines: how many there are and the sprites
// of each of the first six, which the caption list holds first.
struct CaptionLines {
    static constexpr size_t kCounted = 6;
    uint8_t count = 0;
    std::array<uint8_t, kCounted> glyphs{};

    // The sprites of the counted lines, modulo 256.
    uint8_t total() const;
};

// Lamp and fire sprites of the stage props, then the items' sprites.
inline std::span<const fx::Drawing> second_drawings(const Game& game) { return game.misc.drawings; }
inline std::span<const fx::Drawing> third_drawings(const Game& game) { return game.items.drawings; }
// The items' screen sprites (aiming sight, teleport marker), the HUD's own
// (gauges, item panel, minimap, tile-mission timer) and the cinematic's
// caption and tanka sprites.
inline std::span<const Sprite> first_hud_sprites(const Game& game) { return game.items.sprites; }
inline std::span<const Sprite> second_hud_sprites(const Game& game) { return game.hud.sprites; }
inline std::span<const Sprite> third_hud_sprites(const Game& game) { return game.cinematic.sprites; }
inline std::span<const Tint> tints(const Game& game) { return game.effects.fades; }
// The darkening level while the minimap is shown.
inline std::optional<uint8_t> screen_fade(const Game& game) { return game.hud.map.shade; }
// Cinema bars while a scripted scene plays.
inline bool letterbox(const Game& game) { return game.cinematic.active; }
inline std::span<const LineQuad> line_quads(const Game& game) { return game.hud.map.lines; }
inline std::span<const Prop> props(const Game& game) { return game.items.bow_models; }
// Trails of thrown blades, drawn apart from the actors'.
inline std::span<const morvek_core::actor::trail::Trail> free_trails(const Game& game) { return game.items.trails; }
// The caption's lines as the cinematic laid them out: one sprite for a
// caption drawn as one image, else one per byte that is not a line feed.
CaptionLines caption_glyphs(const Game& game);
inline std::optional<morvek_assets::script::Language> caption_language(const Game& game) {
    return game.assets.scripts->language;
}
// While set, a tile mission's candle sprites are not drawn: once its result
// begins, the last running update's markers stay off the result.
inline bool candles_hidden(const Game& game) {
    return game.trial && !std::holds_alternative<morvek_core::game::trial::phase::Running>(game.trial->phase);
}

// The tile mission's candle pictures and timer digit sheet.
inline std::span<const morvek_assets::texture::Image> candle_table(const Game& game) {
    if (!game.assets.trial_setup) return {};
    return game.assets.trial_setup->candles;
}
inline std::optional<morvek_assets::texture::Image> timer_sheet(const Game& game) {
    if (!game.assets.trial_setup) return std::nullopt;
    return game.assets.trial_setup->timer;
}

}  // namespace morvek_pc::render_effects::dravel_state
