// Reads of the front end's canvas and draw frames for tests:
//
//     auto canvas = raster::Canvas::create(320);
//     canvas.clear();
//     canvas.sprite(sprite);
//     EXPECT_EQ(canvas_rgba(canvas, 160, 120), (Rgba{131, 0, 0, 255}));
//     std::cout << batch_dump(*frame) << vertex_dump(*frame);
//     write_canvas_png("title", canvas);   // into output_dir()
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/frontend/image.h"
#include "pc/frontend/draw.h"
#include "pc/frontend/raster.h"

namespace morvek_test {

using Rgba = std::array<uint8_t, 4>;

// The pixel at canvas coordinate (x, y).
Rgba canvas_rgba(const morvek_pc::frontend::raster::Canvas& canvas, uint32_t x, uint32_t y);
// The canvas coordinates whose red, green and blue differ from `background`,
// row by row.
std::vector<std::array<uint32_t, 2>> drawn_pixels(const morvek_pc::frontend::raster::Canvas& canvas,
                                                  Rgba background = {0, 0, 0, 255});

// A cleared canvas that records its frame instead of painting.
inline morvek_pc::frontend::raster::Canvas recording_canvas(uint32_t width = 320,
                                                           morvek_pc::frontend::draw::SharedReplacements replacements =
                                                               nullptr) {
    auto canvas = morvek_pc::frontend::raster::Canvas::create(width);
    canvas.frame = morvek_pc::frontend::draw::Frame::create({width, 240}, std::move(replacements));
    canvas.clear();
    return canvas;
}

// The whole image at its natural size, centred on the canvas.
inline morvek_pc::frontend::raster::Sprite whole(const morvek_assets::frontend::Image& image) {
    return {.width = uint32_t(image.width), .height = uint32_t(image.height), .image = &image};
}
// A vertex at screen point (x, y), texel (u, v), neutral light by default.
inline morvek_pc::frontend::raster::Vertex at(float x, float y, float u = 0, float v = 0,
                                              std::array<float, 3> light = {128, 128, 128}) {
    return {{x, y}, {u, v}, light};
}

// A picture of the given colour words (width × height of them).
morvek_assets::frontend::Image picture(size_t width, size_t height, std::vector<uint16_t> words);
// A picture whose every texel is `word`.
morvek_assets::frontend::Image solid_picture(size_t width, size_t height, uint16_t word);
// A picture in `rows` horizontal bands, band k coloured (tag, k, 2).
morvek_assets::frontend::Image rows_picture(size_t width, size_t height, size_t rows, uint16_t tag);
// A 16-bit colour word of three 5-bit channels and the flag.
constexpr uint16_t word(uint16_t r, uint16_t g, uint16_t b, bool flag = false) {
    return static_cast<uint16_t>((r & 31) | (g & 31) << 5 | (b & 31) << 10 | (flag ? 0x8000 : 0));
}

// One line per batch: "key first..end blend".
std::string batch_dump(const morvek_pc::frontend::draw::Frame& frame);
// One line per vertex: position, uv, colour, bounds and room.
std::string vertex_dump(const morvek_pc::frontend::draw::Frame& frame);
// One recorded sprite read back from its batch of six vertices: the image
// key, the centre relative to the canvas centre, the size in canvas pixels
// from the first corner to the third (negative when mirrored; meaningless
// when rotated), the source rectangle in texels (x, y, width, height, from
// the uv bounds), the light and the blend.
// Batches of other sizes are listed with their vertex count.
struct RecordedSprite {
    std::string key;
    std::array<float, 2> centre{};
    std::array<float, 2> size{};
    std::array<float, 4> source{};
    std::array<float, 3> light{};
    morvek_pc::frontend::raster::Blend blend{};
    size_t vertices = 0;
};
std::vector<RecordedSprite> recorded_sprites(const morvek_pc::frontend::draw::Frame& frame);
// The key recorded sprites carry for `image`: the identity of its pixels.
std::string image_key(const morvek_assets::frontend::Image& image);
// The canvas's recorded sprites of `image`, in draw order.
std::vector<RecordedSprite> sprites_of(const morvek_pc::frontend::raster::Canvas& canvas,
                                       const morvek_assets::frontend::Image& image);

// Two frames equal in every recorded byte: vertices, batches, images (by
// their pixels), smooth keys, lighting, size and regions.
bool same_frame(const morvek_pc::frontend::draw::Frame& a, const morvek_pc::frontend::draw::Frame& b);

// The canvas's pixels as output_dir()/<name>.png; an empty text or what
// failed.
std::string write_canvas_png(const std::string& name, const morvek_pc::frontend::raster::Canvas& canvas);

}  // namespace morvek_test
