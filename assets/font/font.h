// The game's bitmap font: FONT.TIM placed in video memory, the advance width
// of each character and the one special glyph, both from the main
// executable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/asset_reader.h"
#include "assets/fields.h"
#include "assets/font/japanese.h"
#include "assets/texture/vram.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::font {

inline constexpr uint32_t kWidthsAddress = 0x8008EF98;
inline constexpr uint32_t kSpecialGlyphAddress = 0x8008F078;
inline constexpr size_t kWidthCount = 224;

struct Font {
    // Where IMAGE/FONT.TIM was placed.
    texture::Image image;
    // Advance widths in pixels: codes 32-191 at code - 32, 192-255 at
    // code - 96, codes below 32 at the code itself.
    std::array<uint8_t, kWidthCount> widths{};
    // Drawn for the two-byte code 0x81 0x99 of Japanese captions.
    japanese::GlyphRows glyph{};
    MORVEK_FIELDS(image, widths, glyph)
    bool operator==(const Font&) const = default;

    // Uploads IMAGE/FONT.TIM into `vram` and reads the two tables of the
    // main executable.
    static Result<Font> load(const AssetReader& assets, const executable::Executable& main, texture::Vram& vram);

    // A Japanese line into the caption strip, with this font's glyph.
    std::optional<texture::Image> prepare_caption(ByteSpan text, texture::Vram& vram) const {
        return japanese::caption(text, glyph, vram);
    }
};

}  // namespace morvek_assets::font
