// What the tile-mission runtime keeps of a loaded tile mission beside the
// mission's assets: the mission itself, the theme's characters, a code per
// map cell, the ornament parts the stage build placed (those marked move
// during play) and the HUD's timer and candle pictures.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/texture/vram.h"
#include "assets/trial/mission.h"

namespace morvek_assets::trial::setup {

struct Setup {
    mission::Mission mission;
    std::vector<int16_t> characters;  // the theme's character kinds
    std::vector<uint8_t> cell_codes;  // one per map cell
    std::vector<std::pair<mission::Point, uint64_t>> ornaments;  // cell and part number
    std::vector<uint64_t> marked;     // numbers of the ornaments that move
    texture::Image timer;
    std::vector<texture::Image> candles;

    MORVEK_FIELDS(mission, characters, cell_codes, ornaments, marked, timer, candles)
    bool operator==(const Setup&) const = default;
};

}  // namespace morvek_assets::trial::setup
