// Face patches of the story's speaking characters: small 16-bit TIM images
// that the facial animation copies over a model's face in its image.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2::story::faces {

inline constexpr uint32_t kSignature = 0x10;
// A palette block follows the flags.
inline constexpr uint32_t kPaletteFlag = 0x08;

struct Patch {
    std::vector<uint16_t> pixels{};  // width × height texels, row by row
    uint16_t x = 0;                  // atlas position, origin added
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;

    MORVEK_FIELDS(pixels, x, y, width, height)
    bool operator==(const Patch&) const = default;

    // One TIM entry of a face archive placed at its position plus `origin`:
    // "Invalid Morvek 2 facial texture" for another signature, "Morvek 2
    // facial texture outside atlas" unless it fits the 1024 × 512 image.
    static Result<Patch> parse(ByteSpan tim, std::array<uint16_t, 2> origin);

    // Copies the rows into the image and counts one change of it, also for
    // an empty patch.
    void apply(morvek_assets::texture::Vram& vram) const;
};

}  // namespace morvek_assets::morvek2::story::faces
