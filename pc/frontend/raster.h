// The surface the retail title and menu screens are rebuilt on: the
// console's 2-D drawing of 15-bit texels with a transparent colour, a
// per-texel semi-transparency flag and four blend formulas, light values
// with 128 neutral, interpolated across triangles, and no depth buffer.
//
// Each repaint runs in one of two modes. Painting rasterises at once into
// the canvas's RGBA pixels; recording (a frame installed) turns every draw
// into GPU triangles of that frame and leaves the pixels alone. In both
// modes labels may be kept as runs of the program's font instead of being
// drawn from the disc's artwork.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/fonts/text.h"
#include "pc/frontend/draw.h"

namespace morvek_assets::frontend {
struct Image;
}
namespace morvek_assets::texture {
struct Vram;
}

namespace morvek_pc::frontend::raster {

inline constexpr uint32_t kHeight = 240;

// How a texel whose semi-transparency flag is set meets the canvas; texels
// without the flag are always written as they are.
enum class Blend : uint8_t {
    Opaque = 0,      // s
    Average = 1,     // (s + d) / 2
    Add = 2,         // d + s
    Subtract = 3,    // d - s
    AddQuarter = 4,  // d + s / 4
};

// One rectangle of an image, placed by its centre relative to the canvas
// centre (width / 2, 120), y down.
struct Sprite {
    uint32_t source_x = 0;
    uint32_t source_y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<float, 2> position{};
    std::array<float, 2> scale{1, 1};  // a negative value mirrors that axis
    const morvek_assets::frontend::Image* image = nullptr;
    float angle = 0;  // radians; positive turns x toward y
    std::array<float, 3> light{128, 128, 128};
    Blend blend = Blend::Opaque;
    bool smooth = false;  // recorded images only: linear filtering

    // Light from the colour's bytes 0, 1 and 2 (RGBA, R lowest); alpha is
    // ignored.
    Sprite color(uint32_t colour) const;
    // Light (l, l, l) with l the level clamped to 0-255.
    Sprite light_level(int32_t level) const;
};

// One triangle corner: canvas pixels from the top left, texel coordinates,
// light with 128 neutral.
struct Vertex {
    std::array<float, 2> position{};
    std::array<float, 2> uv{};
    std::array<float, 3> light{128, 128, 128};
};

// Model-triangle texture word: bit 0 textured, bits 16-31 the page
// attribute, bits 32-47 the palette position word.
inline constexpr uint64_t kTextured = 1;
constexpr uint64_t texture_word(uint16_t page, uint16_t palette) {
    return kTextured | uint64_t(page) << 16 | uint64_t(palette) << 32;
}

// A rectangle of an image's texels.
struct Hole {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Canvas {
    std::vector<uint8_t> pixels;  // RGBA rows from the top
    std::vector<fonts::Text> labels;
    std::optional<draw::Frame> frame;  // present while recording
    uint32_t width = 320;              // 640 on the mission-selection page
    uint32_t height = kHeight;
    bool text_mode = false;
    // Recording keeps each source image's RGBA picture and identity across
    // repaints; off only to compare against recording without it.
    draw::Pictures pictures;

    // All bytes zero, no labels, no frame.
    static Canvas create(uint32_t width);

    // Drops the labels; painting turns every pixel opaque black.
    void clear();
    // One texel at a pixel inside the canvas; the alpha byte is never
    // written.
    void pixel(uint32_t x, uint32_t y, uint16_t colour, std::array<float, 3> light, Blend blend);
    // Darkens what was drawn so far by 2 × level per channel (a negative
    // level brightens); labels turn opaque.
    void fade(int32_t level);
    void sprite(const Sprite& sprite);
    // count / 3 triangles from one image, at least 1 × 1; texel fetches are
    // clamped into it.
    void image_triangles(const morvek_assets::frontend::Image& image, std::span<const Vertex> vertices,
                         size_t count, Blend blend);
    void model_triangle(const morvek_assets::texture::Vram& vram, uint64_t texture, const std::array<Vertex, 3>& vertices,
                        Blend blend);
    // The whole image centred, except the hole.
    void background_without(const morvek_assets::frontend::Image& image, Hole hole);
    // The sprite, or in text mode a run of the program's font.
    void label(const Sprite& sprite, std::string text, uint32_t colour);
    void text_label(const Sprite& sprite, std::string text, uint32_t colour);
};

}  // namespace morvek_pc::frontend::raster
