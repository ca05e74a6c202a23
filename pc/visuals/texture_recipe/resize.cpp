/*
 * Resampling starts from the whole source image and ends in a new buffer of the requested size.
 * The nearest filter copies one source pixel per output pixel. The other filters premultiply
 * colour by alpha, convolve the width, then the height, and finally divide alpha out again. Before
 * each pass, weights samples kernel into one list of fixed-point taps per output position, and the
 * pass sums those taps in 64 bits. A pass whose side already has the right length is skipped, so
 * its order and the current width must stay in step.
 */
#include "pc/visuals/texture_recipe/resize.h"

#include <algorithm>
#include <cmath>

#include "pc/numeric/saturate.h"

namespace morvek_pc::visuals::texture_recipe::resize {
namespace {

constexpr double kRecipePi = 3.141592653589793;

// Reach of the kernel in source pixels at scale 1; weights stretches it when the image shrinks.
// Beyond this distance kernel gives 0, so a smaller value here would cut off real taps.
double filter_radius(Filter filter) {
    switch (filter) {
        case Filter::bilinear: return 1;
        case Filter::bicubic: return 2;
        case Filter::lanczos: return 3;
        case Filter::nearest: break;
    }
    return 0;
}

// Takes the source index under the centre of each of the m output samples. For n = 4 and m = 2 the
// step is 2, so p is 1 and then 3, which are the indices returned.
std::vector<uint32_t> nearest_sources(uint32_t n, uint32_t m) {
    std::vector<uint32_t> out(m);
    const double step = double(n) / double(m);
    // Repeated addition, not i × step: the positions drift exactly as the
    // reference does.
    double p = step / 2;
    for (uint32_t i = 0; i < m; ++i) {
        // The clamp keeps accumulated rounding in p from selecting index n. With n = 0 the bound
        // would wrap, so resize returns early for empty images.
        out[i] = std::min(numeric::whole<uint32_t>(p), n - 1);
        p += step;
    }
    return out;
}

// Callers start the sum at one half, which turns this downward shift into rounding to nearest. The
// clamp is needed because bicubic and lanczos have negative taps: a sum can fall below 0 or
// overshoot 255.
uint8_t accumulator_byte(int64_t acc) {
    return uint8_t(std::clamp<int64_t>(acc >> kFractionBits, 0, 255));
}

// One pass along an axis: `count` lines of `n` samples each, sample j of
// line l at offset (l × line + j × sample) pixels; writes m samples per line
// at the same layout in the output.
void convolve_axis(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, uint32_t n, uint32_t count,
          size_t in_line, size_t in_sample, size_t out_line, size_t out_sample,
          const std::vector<Weights>& table) {
    const int64_t half = int64_t(1) << (kFractionBits - 1);
    for (uint32_t l = 0; l < count; ++l) {
        const uint8_t* src = in.data() + size_t(l) * in_line * 4;
        uint8_t* dst = out.data() + size_t(l) * out_line * 4;
        for (size_t i = 0; i < table.size(); ++i) {
            const Weights& w = table[i];
            int64_t acc[4] = {half, half, half, half};
            // Stops at the last source sample. A start at or past n leaves no taps, and the output
            // byte is then 0.
            const size_t taps = w.start < n ? std::min<size_t>(w.taps.size(), n - w.start) : 0;
            for (size_t j = 0; j < taps; ++j) {
                const uint8_t* p = src + (w.start + j) * in_sample * 4;
                // Widened to 64 bits before multiplying, since a saturated 32-bit tap times 255
                // does not fit in 32 bits.
                const int64_t c = w.taps[j];
                acc[0] += c * p[0];
                acc[1] += c * p[1];
                acc[2] += c * p[2];
                acc[3] += c * p[3];
            }
            uint8_t* q = dst + i * out_sample * 4;
            for (int k = 0; k < 4; ++k) q[k] = accumulator_byte(acc[k]);
        }
    }
}

// The vertical pass, row by row so that every read runs along memory: an
// accumulator per byte of the output row.
void convolve_rows(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, uint32_t n, size_t row_bytes,
                   const std::vector<Weights>& table) {
    const int64_t half = int64_t(1) << (kFractionBits - 1);
    std::vector<int64_t> acc(row_bytes);
    for (size_t i = 0; i < table.size(); ++i) {
        const Weights& w = table[i];
        // The accumulator row is shared by all output rows, so it must be reset to the rounding
        // half before each one.
        std::fill(acc.begin(), acc.end(), half);
        const size_t taps = w.start < n ? std::min<size_t>(w.taps.size(), n - w.start) : 0;
        for (size_t j = 0; j < taps; ++j) {
            const uint8_t* src = in.data() + (w.start + j) * row_bytes;
            const int64_t c = w.taps[j];
            for (size_t k = 0; k < row_bytes; ++k) acc[k] += c * src[k];
        }
        uint8_t* dst = out.data() + i * row_bytes;
        for (size_t k = 0; k < row_bytes; ++k) dst[k] = accumulator_byte(acc[k]);
    }
}

}  // namespace

double kernel(Filter filter, double x) {
    const double t = std::fabs(x);
    switch (filter) {
        case Filter::bilinear: return std::max(1 - t, 0.0);
        // The cubic with parameter -0.5: it is 1 at 0, 0 at 1 and 2, and negative in between, for
        // example -0.0625 at 1.5.
        case Filter::bicubic:
            if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
            if (t < 2) return -0.5 * (((t - 5) * t + 8) * t - 4);
            return 0;
        case Filter::lanczos: {
            // The centre is answered apart because sin(0) / 0 is not a number.
            if (x == 0) return 1;
            if (!(t < 3)) return 0;
            const double a = kRecipePi * t;
            const double b = kRecipePi * t / 3;
            return (std::sin(a) / a) * (std::sin(b) / b);
        }
        case Filter::nearest: break;
    }
    return 0;
}

// Lists, for each output sample, the source samples under the kernel and their share. For n = 4, m
// = 2 and bilinear, s and f are 2 and the first centre is 1; sources 0, 1 and 2 get 0.75, 0.75 and
// 0.25, each then divided by their sum of 1.75.
std::vector<Weights> weights(uint32_t n, uint32_t m, Filter filter) {
    std::vector<Weights> out(m);
    const double s = double(n) / double(m);
    // The kernel widens when shrinking so that every source sample counts, and keeps its own width
    // when enlarging. The test for 0 / 0 comes first because std::max would pass the NaN through.
    const double f = std::isnan(s) ? 1.0 : std::max(s, 1.0);
    const double r = filter_radius(filter) * f;
    const double inverse = 1 / f;
    std::vector<double> w;
    for (uint32_t i = 0; i < m; ++i) {
        const double c = (i + 0.5) * s;
        const uint32_t a = numeric::whole<uint32_t>(std::max(c - r + 0.5, 0.0));
        const uint32_t b = std::min(n, numeric::whole<uint32_t>(c + r + 0.5));
        w.clear();
        // Negative zero is the exact neutral element of addition; starting at +0.0 would lose the
        // sign of a sum of negative zeros.
        double sum = -0.0;
        for (uint32_t k = a; k < b; ++k) {
            w.push_back(kernel(filter, ((double(k) - c) + 0.5) * inverse));
            sum += w.back();
        }
        Weights& o = out[i];
        o.start = a;
        o.taps.reserve(w.size());
        // Dividing by the sum makes up for taps cut off at the image border, so edges keep their
        // brightness.
        for (const double v : w) o.taps.push_back(numeric::saturate<int32_t>(v / sum * 4194304.0));
    }
    return out;
}

pixels::Image resize(const pixels::Image& image, std::array<uint32_t, 2> size, Filter filter) {
    const auto [w, h] = size;
    // Returning before premultiplication keeps every byte, including the colour of fully
    // transparent pixels.
    if (w == image.width && h == image.height) return image;
    pixels::Image out{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    if (image.width == 0 || image.height == 0 || w == 0 || h == 0) return out;

    if (filter == Filter::nearest) {
        const auto cols = nearest_sources(image.width, w);
        const auto rows = nearest_sources(image.height, h);
        uint8_t* dst = out.pixels.data();
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = image.pixels.data() + size_t(rows[y]) * image.width * 4;
            for (uint32_t x = 0; x < w; ++x, dst += 4) std::copy_n(row + size_t(cols[x]) * 4, 4, dst);
        }
        return out;
    }

    // Colour is weighted by alpha first, so that the hidden colour of transparent pixels does not
    // bleed into visible neighbours.
    std::vector<uint8_t> cur = image.pixels;
    for (size_t i = 0; i < cur.size(); i += 4) {
        const uint32_t a = cur[i + 3];
        // Adding 127 rounds to nearest. Colour 200 at alpha 128 becomes 100, and the table below
        // turns that into 199, so a round trip can lose a step.
        for (int k = 0; k < 3; ++k) cur[i + k] = uint8_t((cur[i + k] * a + 127) / 255);
    }
    uint32_t cw = image.width;
    const uint32_t ch = image.height;
    if (w != cw) {
        std::vector<uint8_t> next(size_t(w) * ch * 4);
        convolve_axis(cur, next, cw, ch, cw, 1, w, 1, weights(cw, w, filter));
        cur = std::move(next);
        cw = w;
    }
    // By now cw is the target width, so the row length matches the buffer the first pass left.
    if (h != ch) {
        std::vector<uint8_t> next(size_t(cw) * h * 4);
        convolve_rows(cur, next, ch, size_t(cw) * 4, weights(ch, h, filter));
        cur = std::move(next);
    }
    // min(⌊c × 255 / a⌋, 255) by alpha and byte: a division per byte
    // would cost as much as a pass.
    static const std::array<std::array<uint8_t, 256>, 256> undo = [] {
        // Built once, on the first call that gets here. Row 0 stays zero and is not read, because
        // the loop below skips alpha 0.
        std::array<std::array<uint8_t, 256>, 256> table{};
        for (uint32_t a = 1; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c) table[a][c] = uint8_t(std::min<uint32_t>(c * 255 / a, 255));
        return table;
    }();
    for (size_t i = 0; i < cur.size(); i += 4) {
        const uint32_t a = cur[i + 3];
        if (a == 0 || a == 255) continue;
        const auto& row = undo[a];
        for (int k = 0; k < 3; ++k) cur[i + k] = row[cur[i + k]];
    }
    out.pixels = std::move(cur);
    return out;
}

}  // namespace morvek_pc::visuals::texture_recipe::resize
