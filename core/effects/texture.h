// Scrolling textures: a moving window of a 2 x 2 tiling in video memory,
// copied onto the texture's own place once per update.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::misc::kind {
struct ScrollingTexture;
}

namespace morvek_core::effects::texture {

// The video memory image the moves copy within: 1024 x 512 texels.
inline constexpr uint32_t kVramWidth = 1024;
inline constexpr uint32_t kVramHeight = 512;

struct TextureMove {
    std::array<uint16_t, 4> rect{};         // x, y, width, height to copy
    std::array<uint16_t, 2> destination{};  // where its top-left corner goes

    MORVEK_FIELDS(rect, destination)
    bool operator==(const TextureMove&) const = default;
};

struct TextureScroll {
    static constexpr std::string_view variant_name = "TextureScroll";
    std::array<int16_t, 2> offset{};    // sixteenths of a texel, x then y; below 16 x size
    std::array<int16_t, 2> speed{};     // sixteenths of a texel per update
    std::array<uint16_t, 4> texture{};  // the texture's own rectangle: x, y, width, height
    std::array<uint16_t, 2> source{};   // top-left corner of the 2 x 2 tiling

    MORVEK_FIELDS(offset, speed, texture, source)
    bool operator==(const TextureScroll&) const = default;

    // The step takes a remainder by 16 x size and copies from the tiling onto
    // the texture: a stored scroll of size 0, or whose rectangle or tiling
    // leaves video memory, is damaged.
    morvek_assets::Status validate() const;

    // One update of the offsets, the rule both games step their scrolls by:
    // each becomes (offset + speed) mod (16 x size), the sum taken as an
    // unsigned 32-bit number, so a negative speed wraps exactly only for
    // power-of-two sizes. A scroll of zero width or height, which `validate`
    // refuses, stays as it is.
    void advance();

    // The scroll a stage's scrolling-texture spawn starts: at offset 0, on
    // the uploaded image's own rectangle, tiled at the spawn's target. Both
    // games build theirs here.
    static TextureScroll from_spawn(const morvek_assets::misc::kind::ScrollingTexture& spawn);
};

}  // namespace morvek_core::effects::texture
