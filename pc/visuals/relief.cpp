/*
 * Turns a texture into relief images whose red and green hold slope and whose blue holds height.
 * mips checks the source and obtains one full-resolution height field, either from the surface's
 * height image or from inferred, which compares two blurs of the brightness. It then hands that
 * field to level once per requested size, and level shrinks or enlarges it through resample before
 * taking slopes. Fields are row-major floats, nominally 0 to 1, and nothing is kept between calls.
 */
#include "pc/visuals/relief.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace morvek_pc::visuals::relief {

namespace {

// One pass of the box blur along rows (step 1) or columns (step width).
void blur_lines(const std::vector<float>& in, std::vector<float>& out, uint32_t lines, uint32_t length,
                size_t line_step, size_t step, uint32_t radius) {
    // The radius is widened before doubling so that a large one cannot wrap in 32 bits.
    const float count = float(2 * uint64_t(radius) + 1);
    const int64_t last = int64_t(length) - 1;
    for (uint32_t line = 0; line < lines; ++line) {
        const size_t base = line * line_step;
        for (int64_t i = 0; i <= last; ++i) {
            float sum = 0.0f;
            // The offset is signed because the window reaches before the first sample. Clamping
            // repeats the end samples, so the divisor stays 2r + 1 even at the borders: at i = 0
            // with radius 1 the sum is sample 0 twice plus sample 1.
            for (int64_t o = -int64_t(radius); o <= int64_t(radius); ++o)
                sum += in[base + size_t(std::clamp<int64_t>(i + o, 0, last)) * step];
            out[base + size_t(i) * step] = sum / count;
        }
    }
}

// Samples per output value along an axis of ratio r: ⌈r⌉, at least 1.
uint64_t samples(float r) { return uint64_t(std::max(1.0f, std::ceil(r))); }

bool power_of_two(uint32_t n) { return std::has_single_bit(n); }

// Rounds and saturates before the cast, since converting an out-of-range float to an integer is
// undefined. The negated comparison also sends NaN to 0.
uint8_t byte_of(float value) {
    const float rounded = std::round(value);
    if (!(rounded > 0.0f)) return 0;
    return rounded >= 255.0f ? 255 : uint8_t(rounded);
}

bool has_size(const pixels::Image& image) {
    return image.width > 0 && image.height > 0 && uint64_t(image.width) * image.height * 4 == image.pixels.size();
}

}  // namespace

std::vector<float> blur(const std::vector<float>& field, uint32_t width, uint32_t height, uint32_t radius) {
    // A field that does not match its stated size comes back unblurred, which keeps the passes
    // below inside the buffer.
    if (width == 0 || height == 0 || field.size() != size_t(width) * height) return field;
    std::vector<float> rows(field.size());
    // Two one-dimensional passes give the same mean as a square window but cost 2(2r + 1) reads
    // per value instead of (2r + 1) squared. The second pass needs its own output, because each
    // sum still reads neighbours that writing in place would have replaced.
    blur_lines(field, rows, height, width, width, 1, radius);
    std::vector<float> out(field.size());
    blur_lines(rows, out, width, height, 1, width, radius);
    return out;
}

std::vector<float> inferred(const pixels::Image& texture) {
    const size_t count = size_t(texture.width) * texture.height;
    if (texture.pixels.size() != count * 4) return {};
    std::vector<float> luma(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = texture.pixels.data() + i * 4;
        luma[i] = (0.0722f * float(p[2]) + (0.7152f * float(p[1]) + 0.2126f * float(p[0]))) / 255.0f;
    }
    const std::vector<float> fine = blur(luma, texture.width, texture.height, 1);
    // The coarse field blurs the fine one again, so their difference keeps mid-sized detail and
    // drops both single-pixel noise and broad shading.
    const std::vector<float> coarse = blur(fine, texture.width, texture.height, 5);
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i) {
        const float d = fine[i] - coarse[i];
        // Differences this small are rounding noise, so they snap to exactly 0.5 and plain areas
        // stay level. Otherwise a difference of 0.1 becomes 0.65, and one of -0.4 would be -0.1
        // and clamps to 0.
        out[i] = std::fabs(d) < 1e-6f ? 0.5f : std::clamp(d * 1.5f + 0.5f, 0.0f, 1.0f);
    }
    return out;
}

std::vector<float> resample(const std::vector<float>& field, uint32_t width, uint32_t height, uint32_t to_width,
                            uint32_t to_height) {
    if (to_width == 0 || to_height == 0 || width == 0 || height == 0 || field.size() != size_t(width) * height)
        return {};
    if (to_width == width && to_height == height) return field;
    std::vector<float> out(size_t(to_width) * to_height);
    // The remainder tests come first and ensure that each quotient is at least 1. An 8 by 8 field
    // going to 4 by 2 gives blocks of c = 2 by e = 4, so each output is the mean of 8 values.
    if (width % to_width == 0 && height % to_height == 0 && power_of_two(width / to_width) &&
        power_of_two(height / to_height)) {
        const uint32_t c = width / to_width;
        const uint32_t e = height / to_height;
        const float count = float(uint64_t(c) * e);
        for (uint32_t y = 0; y < to_height; ++y) {
            for (uint32_t x = 0; x < to_width; ++x) {
                float sum = 0.0f;
                for (uint32_t j = 0; j < e; ++j) {
                    const float* row = field.data() + size_t(y * e + j) * width + size_t(x) * c;
                    for (uint32_t i = 0; i < c; ++i) sum += row[i];
                }
                out[size_t(y) * to_width + x] = sum / count;
            }
        }
        return out;
    }
    // Each output texel averages sx by sy bilinear samples spread evenly over the area it covers;
    // enlarging takes a single sample per axis. Going from 6 to 4 wide, rx is 1.5 and sx is 2, so
    // texel 0 samples at -0.125 and 0.625.
    const float rx = float(width) / float(to_width);
    const float ry = float(height) / float(to_height);
    const uint64_t sx = samples(rx);
    const uint64_t sy = samples(ry);
    const float count = float(sx * sy);
    const int64_t last_x = int64_t(width) - 1;
    const int64_t last_y = int64_t(height) - 1;
    // Sample positions can fall half a texel outside the field, and the right or lower neighbour
    // one past it, so every read is clamped to the edge.
    const auto v = [&](int64_t x, int64_t y) {
        return field[size_t(std::clamp<int64_t>(y, 0, last_y)) * width + size_t(std::clamp<int64_t>(x, 0, last_x))];
    };
    for (uint32_t y = 0; y < to_height; ++y) {
        for (uint32_t x = 0; x < to_width; ++x) {
            float sum = 0.0f;
            for (uint64_t n = 0; n < sy; ++n) {
                const float fy = ((float(n) + 0.5f) / float(sy) + float(y)) * ry - 0.5f;
                const float y0f = std::floor(fy);
                const float ty = fy - y0f;
                const int64_t y0 = int64_t(y0f);
                for (uint64_t k = 0; k < sx; ++k) {
                    const float fx = ((float(k) + 0.5f) / float(sx) + float(x)) * rx - 0.5f;
                    const float x0f = std::floor(fx);
                    const float tx = fx - x0f;
                    const int64_t x0 = int64_t(x0f);
                    sum += (1.0f - ty) * ((1.0f - tx) * v(x0, y0) + tx * v(x0 + 1, y0)) +
                           ty * ((1.0f - tx) * v(x0, y0 + 1) + tx * v(x0 + 1, y0 + 1));
                }
            }
            out[size_t(y) * to_width + x] = sum / count;
        }
    }
    return out;
}

pixels::Image level(const std::vector<float>& field, uint32_t width, uint32_t height, uint32_t to_width,
                    uint32_t to_height) {
    pixels::Image out{to_width, to_height, {}};
    const std::vector<float> v = resample(field, width, height, to_width, to_height);
    // This return must precede the loops: with a zero side, to_height - 1 or to_width - 1 would
    // wrap. The image keeps the requested size but has no pixels.
    if (v.empty()) return out;
    out.pixels.resize(v.size() * 4);
    const float w = float(to_width);
    const float h = float(to_height);
    for (uint32_t y = 0; y < to_height; ++y) {
        const uint32_t up = y == 0 ? 0 : y - 1;
        const uint32_t down = std::min(y + 1, to_height - 1);
        for (uint32_t x = 0; x < to_width; ++x) {
            const uint32_t left = x == 0 ? 0 : x - 1;
            const uint32_t right = std::min(x + 1, to_width - 1);
            const size_t at = size_t(y) * to_width + x;
            // Multiplying by the level's width turns a per-texel difference into a slope across
            // the whole texture, so levels of different sizes stay comparable. At width 64 a
            // difference of 0.25 gives 0.25 × 0.5 × 64 / 32 = 0.25, stored as 160.
            const float gx = (v[size_t(y) * to_width + right] - v[size_t(y) * to_width + left]) * 0.5f * w * 0.03125f;
            const float gy = (v[size_t(down) * to_width + x] - v[size_t(up) * to_width + x]) * 0.5f * h * 0.03125f;
            uint8_t* p = out.pixels.data() + at * 4;
            p[0] = byte_of(gx * 127.0f + 128.0f);
            p[1] = byte_of(gy * 127.0f + 128.0f);
            p[2] = byte_of(v[at] * 255.0f);
            p[3] = 255;
        }
    }
    return out;
}

std::vector<pixels::Image> mips(const pixels::Image& source, const Surface* surface,
                                const std::vector<std::array<uint32_t, 2>>& sizes) {
    if (source.width < 4 || source.height < 4 || !has_size(source)) return {};
    // A single fully transparent texel rejects the texture, even when the surface supplies a
    // height image.
    for (size_t i = 3; i < source.pixels.size(); i += 4)
        if (source.pixels[i] == 0) return {};
    std::vector<float> field;
    uint32_t width = source.width;
    uint32_t height = source.height;
    if (surface && surface->height) {
        const pixels::Image* image = surface->height->get();
        // A stored surface may carry an image with no texels to sample.
        if (!image || !has_size(*image)) return {};
        // The height image may differ in size from the source; from here on only its own
        // dimensions count.
        width = image->width;
        height = image->height;
        field.resize(size_t(width) * height);
        for (size_t i = 0; i < field.size(); ++i) field[i] = float(image->pixels[i * 4]) / 255.0f;
    } else {
        field = inferred(source);
    }
    std::vector<pixels::Image> out;
    out.reserve(sizes.size());
    // Each level is cut from the full field rather than from the level before it, so the sizes may
    // come in any order. A zero size still adds an image, which keeps results aligned with sizes.
    for (const auto& [w, h] : sizes) out.push_back(level(field, width, height, w, h));
    return out;
}

}  // namespace morvek_pc::visuals::relief
