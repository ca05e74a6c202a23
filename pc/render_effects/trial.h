// The tile missions' candles drawn as vector shapes in place of their HUD
// sprites when an artwork pack is in use.
#pragma once

#include <cstddef>

#include "core/game/hud.h"
#include "pc/render_effects/geometry.h"

namespace morvek_pc::render_effects::trial {

// A candle body and a three-layer flame inside the sprite's screen
// rectangle, tinted by its colour: 480 screen vertices, blend 0. The flame
// leans left, stands or leans right by the candle's index.
Surface candle(const morvek_core::hud::Sprite& sprite, size_t index);

}  // namespace morvek_pc::render_effects::trial
