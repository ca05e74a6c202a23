/*
 * Scales RGBA8 images up with an edge-aware doubling and down through a mip chain split into an
 * opaque and a translucent layer. mips() fills level 0 by alpha, then derives each level from the
 * one before with downsample(), which averages whole blocks of texels or hands uneven ratios to
 * area_filter(). Offsets come from width and height alone, so the buffer has to match them, which
 * is what validate() checks.
 */
#include "pc/visuals/pixels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace morvek_pc::visuals::pixels {

namespace {

using Pixel = std::array<uint8_t, 4>;

Pixel at(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
    Pixel p;
    std::memcpy(p.data(), pixels.data() + (size_t(y) * width + x) * 4, 4);
    return p;
}

void put(std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y, const Pixel& p) {
    std::memcpy(pixels.data() + (size_t(y) * width + x) * 4, p.data(), 4);
}

Image scale2x(const Image& in) {
    Image out;
    out.width = in.width * 2;
    out.height = in.height * 2;
    out.pixels.assign(size_t(out.width) * out.height * 4, 0);
    for (uint32_t y = 0; y < in.height; ++y) {
        for (uint32_t x = 0; x < in.width; ++x) {
            const Pixel e = at(in.pixels, in.width, x, y);
            const Pixel b = at(in.pixels, in.width, x, y == 0 ? 0 : y - 1);
            const Pixel h = at(in.pixels, in.width, x, std::min(y + 1, in.height - 1));
            const Pixel d = at(in.pixels, in.width, x == 0 ? 0 : x - 1, y);
            const Pixel f = at(in.pixels, in.width, std::min(x + 1, in.width - 1), y);
            Pixel tl = e, tr = e, bl = e, br = e;
            // A corner takes the colour of its two neighbours only where they agree and the
            // opposite sides differ; flat areas and straight lines stay as they are. With b and f
            // red, d and h blue and e white, tr becomes red, bl blue, and tl and br stay white.
            // All four bytes are compared, so alpha counts too.
            if (b != h && d != f) {
                tl = d == b ? d : e;
                tr = b == f ? f : e;
                bl = d == h ? d : e;
                br = h == f ? f : e;
            }
            put(out.pixels, out.width, 2 * x, 2 * y, tl);
            put(out.pixels, out.width, 2 * x + 1, 2 * y, tr);
            put(out.pixels, out.width, 2 * x, 2 * y + 1, bl);
            put(out.pixels, out.width, 2 * x + 1, 2 * y + 1, br);
        }
    }
    return out;
}

// Saturating conversion of a non-negative float to an unsigned index.
uint32_t to_index(float value) {
    // The negated test also sends NaN to 0; the next one catches values whose cast to uint32_t
    // would be undefined.
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967295.0f) return 0xFFFFFFFFu;
    return uint32_t(value);
}

}  // namespace

Image Image::upscale(uint16_t factor) const {
    // The factor rounds down to a power of two: 6 has bit width 3, so two passes give 4 times the
    // size.
    const int passes = factor < 2 ? 0 : std::bit_width(factor) - 1;
    Image out = *this;
    for (int i = 0; i < passes; ++i) out = scale2x(out);
    return out;
}

std::vector<Mip> Image::mips() const {
    std::vector<Mip> chain;
    Mip level;
    level.size = {width, height};
    level.opaque.assign(pixels.size(), 0);
    level.translucent.assign(pixels.size(), 0);
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const uint8_t a = pixels[i + 3];
        if (a == 0) continue;
        // A kept texel goes to exactly one layer and stays zero in the other. Holes being all
        // zero, averaging lowers colour and alpha together: one opaque texel in a block of four
        // ends with alpha (255 + 2) / 4 = 64.
        auto& layer = a >= 192 ? level.opaque : level.translucent;
        std::memcpy(layer.data() + i, pixels.data() + i, 3);
        layer[i + 3] = 255;
    }
    chain.push_back(std::move(level));
    while (chain.back().size != std::array<uint32_t, 2>{1, 1}) {
        // last refers into chain, so next has to be finished before push_back, which may move the
        // elements.
        const Mip& last = chain.back();
        Mip next;
        next.size = {std::max(last.size[0] / 2, 1u), std::max(last.size[1] / 2, 1u)};
        next.opaque = downsample(last.opaque, last.size, next.size);
        next.translucent = downsample(last.translucent, last.size, next.size);
        chain.push_back(std::move(next));
    }
    return chain;
}

std::vector<uint8_t> downsample(std::span<const uint8_t> pixels, std::array<uint32_t, 2> from,
                                std::array<uint32_t, 2> to) {
    const auto [W, H] = from;
    const auto [w, h] = to;
    if (W % w != 0 || H % h != 0) return area_filter(pixels, from, to);
    const uint32_t sx = W / w;
    const uint32_t sy = H / h;
    // The sums are 16-bit by definition; blocks of at most 257 texels fit.
    const auto area = static_cast<uint16_t>(sx * sy);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            std::array<uint16_t, 4> sum{};
            for (uint32_t row = y * sy; row < (y + 1) * sy; ++row)
                for (uint32_t col = x * sx; col < (x + 1) * sx; ++col)
                    for (int c = 0; c < 4; ++c)
                        sum[c] = static_cast<uint16_t>(sum[c] + pixels[(size_t(row) * W + col) * 4 + c]);
            for (int c = 0; c < 4; ++c) {
                // Adding half the area rounds to nearest: texels 10 and 11 sum to 21, and (21 + 1)
                // / 2 gives 11.
                const auto rounded = static_cast<uint16_t>(sum[c] + area / 2);
                out[(size_t(y) * w + x) * 4 + c] = static_cast<uint8_t>(area == 0 ? 0 : rounded / area);
            }
        }
    }
    return out;
}

std::vector<uint8_t> area_filter(std::span<const uint8_t> pixels, std::array<uint32_t, 2> from,
                                 std::array<uint32_t, 2> to) {
    const auto [W, H] = from;
    const auto [w, h] = to;
    const float rx = float(W) / float(w);
    const float ry = float(H) / float(h);
    const float footprint = rx * ry;
    std::vector<uint8_t> out(size_t(w) * h * 4, 0);
    for (uint32_t y = 0; y < h; ++y) {
        const float top = float(y) * ry;
        const float bottom = float(y + 1) * ry;
        const uint32_t row0 = to_index(std::floor(top));
        const uint32_t row1 = std::min(to_index(std::ceil(bottom)), H);
        for (uint32_t x = 0; x < w; ++x) {
            const float left = float(x) * rx;
            const float right = float(x + 1) * rx;
            const uint32_t col0 = to_index(std::floor(left));
            const uint32_t col1 = std::min(to_index(std::ceil(right)), W);
            if (row0 >= row1 || col0 >= col1) continue;
            std::array<float, 4> sum{};
            for (uint32_t row = row0; row < row1; ++row) {
                // The weight is the share of this row that lies inside the output texel. Reducing
                // 5 rows to 2 gives ry 2.5, so output row 0 takes rows 0 and 1 in full and half of
                // row 2.
                const float wy = std::min(float(row + 1), bottom) - std::max(float(row), top);
                for (uint32_t col = col0; col < col1; ++col) {
                    const float wx = std::min(float(col + 1), right) - std::max(float(col), left);
                    for (int c = 0; c < 4; ++c) sum[c] += (float(pixels[(size_t(row) * W + col) * 4 + c]) * wx) * wy;
                }
            }
            for (int c = 0; c < 4; ++c)
                out[(size_t(y) * w + x) * 4 + c] = static_cast<uint8_t>(std::clamp(std::round(sum[c] / footprint), 0.0f, 255.0f));
        }
    }
    return out;
}

morvek_assets::Status Image::validate() const {
    // Widening before the product matters: in 32 bits 65536 × 65536 would wrap to 0 and match an
    // empty buffer.
    if (uint64_t(width) * height * 4 != pixels.size())
        return morvek_assets::fail("Image pixel bytes do not match its size");
    return {};
}

}  // namespace morvek_pc::visuals::pixels
