/*
 * Paints sprites and triangles into the pixels, or passes the same shapes to a recorded frame when
 * one is installed. While painting, a sprite is sampled by mapping canvas pixels back into its
 * rectangle and a triangle by weighting its corners; both end in write_texel, which applies
 * transparency, light and blend. With no depth test, call order decides what lies on top and what
 * a blend reads. For the same reason clear() belongs before a repaint, and fade() reaches just
 * what came before it.
 */
#include "pc/frontend/raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "assets/frontend/image.h"
#include "assets/texture/vram.h"

namespace morvek_pc::frontend::raster {

namespace {

// [max(floor(low), 0), min(ceil(high), limit)); empty when either end is
// not a number.
std::pair<uint32_t, uint32_t> covered_range(float low, float high, uint32_t limit) {
    if (std::isnan(low) || std::isnan(high)) return {0, 0};
    // Rounding outward keeps each pixel the span touches: low 3.2 and high 7.5 give 3 to 8, so
    // pixels 3 to 7 are visited. The callers then test the pixel centres themselves.
    const double start = std::max(std::floor(double(low)), 0.0);
    const double end = std::min(std::ceil(double(high)), double(limit));
    if (!(start < end)) return {0, 0};
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
}

// A modulated channel as an integer: truncated toward zero, 255 for 255 or
// more and for what is not a number. Far negative values only need to stay
// negative through the blend arithmetic.
int32_t channel_value(float value) {
    if (!(value < 255.0f)) return 255;
    // The floor keeps the cast defined for huge values and is low enough for the quarter blend:
    // -1024 / 4 is -256, so even a canvas value of 255 ends at -1, which clamps to 0.
    if (value < -1024.0f) return -1024;
    return static_cast<int32_t>(value);
}

uint8_t clamp_byte(int64_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255)); }

// (c × 255) / 31 in single precision for every 5-bit channel value, the
// first steps of the modulation.
constexpr std::array<float, 32> kScaled = [] {
    std::array<float, 32> table{};
    for (int c = 0; c < 32; ++c) table[c] = static_cast<float>(c) * 255.0f / 31.0f;
    return table;
}();

// Red sits in bits 0-4, green in 5-9 and blue in 10-14. Just the word 0 is transparent: 0x8000 is
// black with the flag set, so it is drawn, and Average then halves the pixel beneath.
inline void write_texel(uint8_t* rgb, uint16_t colour, const std::array<float, 3>& light, Blend blend) {
    if (colour == 0) return;
    std::array<int32_t, 3> s;
    for (int channel = 0; channel < 3; ++channel) {
        // Dividing by 128 is exact as a product with its reciprocal.
        s[channel] = channel_value(kScaled[(colour >> (5 * channel)) & 0x1F] * light[channel] * (1.0f / 128.0f));
    }
    const Blend formula = (colour & 0x8000) != 0 ? blend : Blend::Opaque;
    for (int channel = 0; channel < 3; ++channel) {
        const int32_t d = rgb[channel];
        int32_t result = s[channel];
        // For s 255 over d 100 the cases below give 255, 177, 355, -155 and 163 in turn; the clamp
        // after the switch brings 355 to 255 and -155 to 0.
        switch (formula) {
            case Blend::Opaque: break;
            case Blend::Average: result = (s[channel] + d) / 2; break;
            case Blend::Add: result = d + s[channel]; break;
            case Blend::Subtract: result = d - s[channel]; break;
            case Blend::AddQuarter: result = d + s[channel] / 4; break;
        }
        rgb[channel] = clamp_byte(result);
    }
}

// Pixel-centre sampling of one triangle, either winding, edges covered by
// both neighbours; `fetch` gives the colour word for the interpolated uv.
template <typename Fetch>
void rasterise(Canvas& canvas, const std::array<Vertex, 3>& p, Blend blend, Fetch fetch) {
    const float x0 = p[0].position[0], y0 = p[0].position[1];
    const float x1 = p[1].position[0], y1 = p[1].position[1];
    const float x2 = p[2].position[0], y2 = p[2].position[1];
    // Twice the signed area. Its sign follows the winding and cancels when the weights are divided
    // by it. The test below drops slivers that would divide by almost nothing, and positions that
    // are not numbers.
    const float area = (y2 - y0) * (x1 - x0) - (y1 - y0) * (x2 - x0);
    if (!(std::abs(area) >= 0.01f)) return;
    const auto [row_start, row_end] =
        covered_range(std::min({y0, y1, y2}), std::max({y0, y1, y2}), canvas.height);
    const auto [column_start, column_end] =
        covered_range(std::min({x0, x1, x2}), std::max({x0, x1, x2}), canvas.width);
    for (uint32_t y = row_start; y < row_end; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        uint8_t* row = canvas.pixels.data() + size_t(y) * canvas.width * 4;
        for (uint32_t x = column_start; x < column_end; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
            const float w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
            const float w2 = 1 - w0 - w1;
            // Zero counts as inside, so triangles sharing an edge leave no gap; a pixel centre
            // exactly on that edge can be written by both, and is then blended twice if the texel
            // is flagged.
            if (!(w0 >= 0 && w1 >= 0 && w2 >= 0)) continue;
            const auto mix = [&](float a0, float a1, float a2) { return w0 * a0 + w1 * a1 + w2 * a2; };
            const float u = mix(p[0].uv[0], p[1].uv[0], p[2].uv[0]);
            const float v = mix(p[0].uv[1], p[1].uv[1], p[2].uv[1]);
            const std::array<float, 3> light{mix(p[0].light[0], p[1].light[0], p[2].light[0]),
                                             mix(p[0].light[1], p[1].light[1], p[2].light[1]),
                                             mix(p[0].light[2], p[1].light[2], p[2].light[2])};
            write_texel(row + size_t(x) * 4, fetch(u, v), light, blend);
        }
    }
}

// A texel index clamped into 0 … last; not a number reads as 0.
size_t clamped_texel(float value, size_t last) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<float>(last)) return last;
    return static_cast<size_t>(value);
}

uint16_t page_coordinate(float value) {
    if (!(value > 0)) return 0;
    if (value >= 65535.0f) return 65535;
    return static_cast<uint16_t>(value);
}

}  // namespace

// Returns a changed copy, so calls can be chained on a temporary. 0x00804020 gives light 32, 64,
// 128, which leaves only blue at neutral.
Sprite Sprite::color(uint32_t colour) const {
    Sprite out = *this;
    out.light = {static_cast<float>(colour & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
                 static_cast<float>((colour >> 16) & 0xFF)};
    return out;
}

Sprite Sprite::light_level(int32_t level) const {
    Sprite out = *this;
    const auto l = static_cast<float>(std::clamp(level, 0, 255));
    out.light = {l, l, l};
    return out;
}

Canvas Canvas::create(uint32_t width) {
    Canvas canvas;
    canvas.width = width;
    canvas.height = kHeight;
    // Alpha starts at 0 and no drawing call here writes it, so a painted canvas becomes opaque
    // only through clear().
    canvas.pixels.assign(size_t(width) * kHeight * 4, 0);
    return canvas;
}

void Canvas::clear() {
    labels.clear();
    if (frame) return;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 0;
        pixels[i + 1] = 0;
        pixels[i + 2] = 0;
        pixels[i + 3] = 255;
    }
}

void Canvas::pixel(uint32_t x, uint32_t y, uint16_t colour, std::array<float, 3> light, Blend blend) {
    write_texel(pixels.data() + (size_t(y) * width + x) * 4, colour, light, blend);
}

void Canvas::fade(int32_t level) {
    const int64_t k = 2 * int64_t(level);
    // Labels come first because both returns below would skip them. They turn opaque even at level
    // 0, so an alpha given to an earlier label call is lost here.
    for (auto& text : labels) {
        for (int channel = 0; channel < 3; ++channel) text.color[channel] = clamp_byte(text.color[channel] - k);
        text.color[3] = 255;
    }
    if (frame) {
        frame->fade(level);
        return;
    }
    if (level == 0) return;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        for (size_t channel = 0; channel < 3; ++channel) pixels[i + channel] = clamp_byte(pixels[i + channel] - k);
    }
}

void Canvas::sprite(const Sprite& s) {
    if (s.image == nullptr) return;
    const auto& image = *s.image;
    const float hw = static_cast<float>(s.width) / 2;
    const float hh = static_cast<float>(s.height) / 2;
    const float cx = static_cast<float>(width) * 0.5f + s.position[0];
    const float cy = s.position[1] + 120.0f;
    const float sin = std::sin(s.angle);
    const float cos = std::cos(s.angle);

    if (frame) {
        // Recording builds the rectangle as two triangles, corners 0, 1, 2 and 0, 2, 3, scaled
        // about its centre and then turned. The uv stay unscaled, which is how a negative scale
        // mirrors the picture.
        const std::array<std::array<float, 2>, 4> corner{
            {{0, 0}, {float(s.width), 0}, {float(s.width), float(s.height)}, {0, float(s.height)}}};
        constexpr std::array<int, 6> kOrder{0, 1, 2, 0, 2, 3};
        std::array<Vertex, 6> six{};
        for (size_t i = 0; i < six.size(); ++i) {
            const auto& c = corner[kOrder[i]];
            const float mx = (c[0] - hw) * s.scale[0];
            const float my = (c[1] - hh) * s.scale[1];
            six[i] = {{mx * cos - my * sin + cx, mx * sin + my * cos + cy},
                      {c[0] + float(s.source_x), c[1] + float(s.source_y)},
                      s.light};
        }
        frame->triangles(pictures.get(image), {image.width, image.height}, six, s.blend, s.smooth);
        return;
    }

    // Half the size of the upright box around the turned rectangle. A 32 × 16 sprite at scale 1
    // turned by a quarter gives ex 8 and ey 16.
    const float ex = std::abs(sin) * hh * std::abs(s.scale[1]) + std::abs(cos) * hw * std::abs(s.scale[0]);
    const float ey = std::abs(cos) * hh * std::abs(s.scale[1]) + std::abs(sin) * hw * std::abs(s.scale[0]);
    const auto [row_start, row_end] = covered_range(cy - ey, cy + ey, height);
    const auto [column_start, column_end] = covered_range(cx - ex, cx + ex, width);
    const auto sprite_width = static_cast<float>(s.width);
    const auto sprite_height = static_cast<float>(s.height);
    for (uint32_t y = row_start; y < row_end; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - cy;
        for (uint32_t x = column_start; x < column_end; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            // Undoes the turn, then the scale, then moves the origin to the rectangle's corner:
            // with width 10, scale 2 and no turn, dx 3 gives 1.5 + 5 = 6.5, texel 6. A scale of 0
            // gives infinity or not a number, which the test below rejects.
            const float u = (dx * cos + dy * sin) / s.scale[0] + hw;
            const float v = (dy * cos - dx * sin) / s.scale[1] + hh;
            if (!(u >= 0 && u < sprite_width && v >= 0 && v < sprite_height)) continue;
            // Indexes past the last texel are skipped, but source_x + width must stay within the
            // image, or a row reads on into the next one.
            const uint64_t index = (uint64_t(u) + s.source_x) + (uint64_t(v) + s.source_y) * uint64_t(image.width);
            if (index >= image.pixels.size()) continue;
            pixel(x, y, image.pixels[index], s.light, s.blend);
        }
    }
}

void Canvas::image_triangles(const morvek_assets::frontend::Image& image, std::span<const Vertex> vertices,
                             size_t count, Blend blend) {
    const auto given = vertices.first(std::min(count, vertices.size()));
    if (frame) {
        frame->triangles(pictures.get(image), {image.width, image.height}, given, blend, false);
        return;
    }
    // An empty image has no last texel, and width - 1 would wrap. The size test lets the fetch
    // below index without a check of its own.
    if (image.width == 0 || image.height == 0 || image.pixels.size() < image.width * image.height) return;
    for (size_t i = 0; i + 3 <= given.size(); i += 3) {
        rasterise(*this, {given[i], given[i + 1], given[i + 2]}, blend, [&](float u, float v) {
            return image.pixels[clamped_texel(u, image.width - 1) + clamped_texel(v, image.height - 1) * image.width];
        });
    }
}

void Canvas::model_triangle(const morvek_assets::texture::Vram& vram, uint64_t texture,
                            const std::array<Vertex, 3>& vertices, Blend blend) {
    if (frame) {
        frame->model(vram, texture, vertices, blend);
        return;
    }
    // An untextured triangle samples white with the flag clear, so its colour comes from the light
    // alone and blend has no effect: light 64 gives 127.
    if ((texture & kTextured) == 0) {
        rasterise(*this, vertices, blend, [](float, float) -> uint16_t { return 0x7FFF; });
        return;
    }
    const auto page = static_cast<uint16_t>(texture >> 16);
    const auto palette = static_cast<uint16_t>(texture >> 32);
    rasterise(*this, vertices, blend, [&](float u, float v) {
        return vram.pixels[morvek_assets::texture::Vram::texel_address(vram.pixels, page, palette, page_coordinate(u),
                                                                       page_coordinate(v))];
    });
}

void Canvas::background_without(const morvek_assets::frontend::Image& image, Hole hole) {
    const auto w = static_cast<int64_t>(image.width);
    const auto h = static_cast<int64_t>(image.height);
    const int64_t x1 = int64_t(hole.x) + hole.width;
    const int64_t y1 = int64_t(hole.y) + hole.height;
    const auto band = [&](int64_t x, int64_t y, int64_t band_width, int64_t band_height) {
        // A hole reaching past the image leaves no band on that side.
        if (band_width <= 0 || band_height <= 0) return;
        Sprite s;
        s.source_x = static_cast<uint32_t>(x);
        s.source_y = static_cast<uint32_t>(y);
        s.width = static_cast<uint32_t>(band_width);
        s.height = static_cast<uint32_t>(band_height);
        // Moves from the band's top left corner to its centre, then from the image's corner to its
        // centre. In a 320 × 240 image the hole 0, 207, 192, 20 leaves a right band of 128 × 20
        // centred at 96, 97.
        s.position = {static_cast<float>(x) + static_cast<float>(band_width) / 2 - static_cast<float>(w) / 2,
                      static_cast<float>(y) + static_cast<float>(band_height) / 2 - static_cast<float>(h) / 2};
        s.image = &image;
        sprite(s);
    };
    if (hole.y > 0 && w > 0) band(0, 0, w, hole.y);
    if (hole.height > 0 && hole.x > 0) band(0, hole.y, hole.x, hole.height);
    if (x1 != w && hole.height > 0) band(x1, hole.y, w - x1, hole.height);
    if (y1 != h && w > 0) band(0, y1, w, h - y1);
}

void Canvas::label(const Sprite& s, std::string text, uint32_t colour) {
    if (!text_mode) {
        sprite(s);
        return;
    }
    text_label(s, std::move(text), colour);
}

void Canvas::text_label(const Sprite& s, std::string text, uint32_t colour) {
    // A sprite drawn 16 high gives size 12.8, placed 9.6 above its position; from 17.5 up the size
    // stays at 14. x and max_width are rescaled to a 320-wide page, so on a 640 canvas 100 becomes
    // 50.
    const float h = std::abs(s.scale[1]) * static_cast<float>(s.height);
    const auto w = static_cast<float>(width);
    fonts::Text run;
    run.text = std::move(text);
    run.x = s.position[0] * 320.0f / w;
    run.y = s.position[1] - 0.6f * h;
    run.color = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16),
                 static_cast<uint8_t>(colour >> 24)};
    const float size = 0.8f * h;
    run.size = std::isnan(size) ? 14.0f : std::min(14.0f, size);
    run.max_width = std::abs(s.scale[0]) * static_cast<float>(s.width) * 320.0f / w;
    run.centred = true;
    labels.push_back(std::move(run));
}

}  // namespace morvek_pc::frontend::raster
