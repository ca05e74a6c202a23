/*
 * Makes test pictures and reads back what the front end drew, either from painted pixels or from a
 * recorded frame. recorded_sprites() undoes the clip-space and uv normalisation of each six-vertex
 * batch, and sprites_of() filters that list by the key from image_key(). The dumps are for
 * reading, while same_frame() is the exact comparison.
 */
#include "tests/support/canvas_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "tests/support/png_writer.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

using morvek_pc::frontend::draw::Frame;
using morvek_pc::frontend::raster::Canvas;

// Pixels are four bytes each, row by row: on a 320-wide canvas (160, 120) starts at byte (120 *
// 320 + 160) * 4 = 154240. The coordinate must lie inside the canvas; x equal to the width would
// land on the next row.
Rgba canvas_rgba(const Canvas& canvas, uint32_t x, uint32_t y) {
    const uint8_t* p = canvas.pixels.data() + (size_t(y) * canvas.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::vector<std::array<uint32_t, 2>> drawn_pixels(const Canvas& canvas, Rgba background) {
    std::vector<std::array<uint32_t, 2>> out;
    for (uint32_t y = 0; y < canvas.height; ++y) {
        for (uint32_t x = 0; x < canvas.width; ++x) {
            const Rgba p = canvas_rgba(canvas, x, y);
            if (p[0] != background[0] || p[1] != background[1] || p[2] != background[2]) out.push_back({x, y});
        }
    }
    return out;
}

// A refused image is reported as a non-fatal test failure, so the caller carries on with an empty
// image.
morvek_assets::frontend::Image picture(size_t width, size_t height, std::vector<uint16_t> words) {
    auto image = morvek_assets::frontend::Image::from_pixels(width, height, std::move(words));
    if (!image) ADD_FAILURE() << image.error();
    return image ? std::move(*image) : morvek_assets::frontend::Image{};
}

morvek_assets::frontend::Image solid_picture(size_t width, size_t height, uint16_t colour) {
    return picture(width, height, std::vector<uint16_t>(width * height, colour));
}

morvek_assets::frontend::Image rows_picture(size_t width, size_t height, size_t rows, uint16_t tag) {
    std::vector<uint16_t> words;
    // The band height is a whole-number division, so rows must not exceed height and should divide
    // it: 240 in 4 rows changes band at y = 60, but 10 in 3 rows reaches a fourth band at y = 9.
    // word() keeps five bits, so band 32 is coloured like band 0.
    for (size_t y = 0; y < height; ++y) words.insert(words.end(), width, word(tag, uint16_t(y / (height / rows)), 2));
    return picture(width, height, words);
}

std::string batch_dump(const Frame& frame) {
    std::ostringstream out;
    for (const auto& batch : frame.batches) {
        out << batch.key << ' ' << batch.first << ".." << batch.end << " blend " << int(batch.blend) << '\n';
    }
    return out.str();
}

// Positions, uvs and colours are rounded to four decimals, so equal dumps do not prove equal
// frames.
std::string vertex_dump(const Frame& frame) {
    std::ostringstream out;
    char line[256];
    for (const auto& v : frame.vertices) {
        std::snprintf(line, sizeof line, "pos %.4f %.4f uv %.4f %.4f color %.4f %.4f %.4f bounds %.4f %.4f %.4f %.4f room %g\n",
                      v.position[0], v.position[1], v.uv[0], v.uv[1], v.color[0], v.color[1], v.color[2],
                      v.uv_bounds[0], v.uv_bounds[1], v.uv_bounds[2], v.uv_bounds[3], v.room);
        out << line;
    }
    return out.str();
}

std::vector<RecordedSprite> recorded_sprites(const Frame& frame) {
    std::vector<RecordedSprite> out;
    for (const auto& batch : frame.batches) {
        RecordedSprite sprite;
        sprite.key = batch.key;
        sprite.blend = batch.blend;
        sprite.vertices = batch.end - batch.first;
        // Only a quad of two triangles can be read as a sprite. Other batches, and those running
        // past the vertex list, keep default geometry and still appear with their key, blend and
        // count.
        if (sprite.vertices == 6 && batch.end <= frame.vertices.size()) {
            const auto& a = frame.vertices[batch.first];
            const auto& c = frame.vertices[batch.first + 2];
            // Clip space runs from -1 to 1, so on a 320-wide frame 0 maps to 160. The y axis is
            // flipped, because clip 1 is the top row, canvas 0.
            const auto canvas_x = [&](float clip) { return (clip + 1) / 2 * frame.size[0]; };
            const auto canvas_y = [&](float clip) { return (1 - clip) / 2 * frame.size[1]; };
            // Vertices 0 and 2 are taken as opposite corners. With x at 100 and 140 on a 320-wide
            // canvas the middle is 120, giving a centre of -40 and a width of 40.
            sprite.centre = {(canvas_x(a.position[0]) + canvas_x(c.position[0])) / 2 - frame.size[0] / 2,
                             (canvas_y(a.position[1]) + canvas_y(c.position[1])) / 2 - frame.size[1] / 2};
            sprite.size = {canvas_x(c.position[0]) - canvas_x(a.position[0]),
                           canvas_y(c.position[1]) - canvas_y(a.position[1])};
            const auto image = frame.images.find(batch.key);
            // Texels need the image's size, so a batch whose image is absent or null keeps an
            // all-zero source.
            if (image != frame.images.end() && image->second) {
                const auto w = static_cast<float>(image->second->width);
                const auto h = static_cast<float>(image->second->height);
                const auto& b = a.uv_bounds;
                // To 1/256 texel: normalising and scaling back is not exact.
                const auto texels = [](float v) { return std::round(v * 256) / 256; };
                sprite.source = {texels(b[0] * w), texels(b[1] * h), texels((b[2] - b[0]) * w),
                                 texels((b[3] - b[1]) * h)};
            }
            // Scales back to the units of at(), where 128 is neutral and reads from a colour of 1.
            // Only the first vertex is used, so a sprite shaded across its corners reports one
            // corner's light.
            sprite.light = {a.color[0] * 128, a.color[1] * 128, a.color[2] * 128};
        }
        out.push_back(std::move(sprite));
    }
    return out;
}

bool same_frame(const Frame& a, const Frame& b) {
    if (a.vertices != b.vertices || a.batches != b.batches || a.smooth != b.smooth || a.lighting != b.lighting ||
        a.size != b.size || a.regions != b.regions || a.images.size() != b.images.size()) {
        return false;
    }
    // Equal image counts were checked above, so j cannot run past its end while i is valid. Images
    // are compared by content, not by pointer, and a null image on either side makes the frames
    // unequal.
    for (auto i = a.images.begin(), j = b.images.begin(); i != a.images.end(); ++i, ++j) {
        if (i->first != j->first || !i->second || !j->second || *i->second != *j->second) return false;
    }
    return true;
}

std::string write_canvas_png(const std::string& name, const Canvas& canvas) {
    return write_png(output_dir() / (name + ".png"), canvas.width, canvas.height, canvas.pixels);
}

std::string image_key(const morvek_assets::frontend::Image& image) {
    return morvek_pc::frontend::draw::identity(morvek_pc::frontend::draw::pixels(image));
}

// The canvas must hold a frame, as one from recording_canvas() does, because it is dereferenced
// directly.
std::vector<RecordedSprite> sprites_of(const morvek_pc::frontend::raster::Canvas& canvas,
                                       const morvek_assets::frontend::Image& image) {
    const std::string wanted = image_key(image);
    std::vector<RecordedSprite> out;
    for (auto& s : recorded_sprites(*canvas.frame))
        if (s.key == wanted) out.push_back(s);
    return out;
}

}  // namespace morvek_test
