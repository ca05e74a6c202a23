// Interface constants of the main executable: the layout of the two life
// gauges and where each stage's minimap sits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::hud {

inline constexpr uint32_t kLifeBarsAddress = 0x8008E414;    // gauge i at + 80i, 8 bytes read
inline constexpr uint32_t kLifeImagesAddress = 0x8008E4B4;  // gauge i at + 8i, 6 bytes read
inline constexpr uint32_t kMapPlacementsAddress = 0x8008E50C;
inline constexpr size_t kMapPlacementStages = 11;

// One life gauge. The bar is bar_base + bar_length × value / maximum wide.
struct LifeStyle {
    uint16_t bar_base = 0;
    int16_t bar_length = 0;
    std::array<int16_t, 2> readout{};  // the number's x and y from the gauge's origin
    int32_t sprite_word = 0;           // copied into both gauge sprites
    uint8_t frame_image = 0;
    uint8_t bar_image = 0;

    MORVEK_FIELDS(bar_base, bar_length, readout, sprite_word, frame_image, bar_image)
    bool operator==(const LifeStyle&) const = default;
};

// Gauge 0 is the player's, 1 the one shown on request.
using LifeStyles = std::array<LifeStyle, 2>;

Result<LifeStyles> life_styles(const executable::Executable& exe);

// One stage's minimap placement.
struct MapPlacement {
    int32_t scale = 0;     // world units per map pixel; below 2 counts as 1
    int32_t rotation = 0;  // low 16 bits: an angle in 4096ths of a turn
    std::array<int32_t, 2> center{};  // screen x and y

    MORVEK_FIELDS(scale, rotation, center)
    bool operator==(const MapPlacement&) const = default;

    // Stages 0 to 10.
    static Result<MapPlacement> load(const executable::Executable& exe, size_t stage);
};

}  // namespace morvek_assets::hud
