// Resampling: the weights, the nearest path, the premultiplied fixed-point
// passes, and a byte-for-byte check against an independent python3 script.
#include "pc/visuals/texture_recipe/resize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process.h"

// Named: its batch holds other files' helpers of the same names.
namespace resize_test {

namespace resize = morvek_pc::visuals::texture_recipe::resize;
using morvek_pc::visuals::pixels::Image;
using morvek_pc::visuals::texture_recipe::Filter;
using Pixel = std::array<uint8_t, 4>;

constexpr Filter kAll[] = {Filter::nearest, Filter::bilinear, Filter::bicubic, Filter::lanczos};

// One pixel high, so a resize to height 1 changes only the width and runs a single pass.
Image row(const std::vector<Pixel>& pixels) {
    Image image{uint32_t(pixels.size()), 1, {}};
    for (const auto& p : pixels) image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    return image;
}

Image pattern(uint32_t w, uint32_t h, uint32_t seed) {
    Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    uint32_t x = seed;
    for (auto& b : image.pixels) {
        // Unsigned arithmetic wraps, so a seed gives the same bytes on every platform. The byte is
        // taken from bit 16 up because the low bits of such a generator repeat after few steps.
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    // Some fully transparent and fully opaque pixels, the premultiplication's
    // two skipped cases.
    for (size_t i = 3; i < image.pixels.size(); i += 28) image.pixels[i] = 0;
    // Both steps are multiples of 4 and start on an alpha byte, so only alpha is touched: every
    // seventh pixel becomes transparent and every ninth, from the second on, opaque. Where they
    // meet, as at byte 115, the later loop wins and the pixel is opaque.
    for (size_t i = 7; i < image.pixels.size(); i += 36) image.pixels[i] = 255;
    return image;
}

Pixel at(const Image& image, uint32_t x, uint32_t y) {
    // Rows are stored one after another, four bytes a pixel; x and y must lie inside the image.
    const size_t i = (size_t(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

TEST(ResizeWeights, BilinearMatchesTheFixedPointTable) {
    const auto down = resize::weights(4, 2, Filter::bilinear);
    ASSERT_EQ(down.size(), 2u);
    // The scale is 2, so sample 0 is centred at 1 and the kernel is stretched to reach 2 each
    // side. Pixels 0, 1 and 2 weigh 0.75, 0.75 and 0.25; divided by their sum 1.75 and multiplied
    // by 2^22 they give 1797559, 1797559 and 599186.
    EXPECT_EQ(down[0], (resize::Weights{0, {1797559, 1797559, 599186}}));
    EXPECT_EQ(down[1], (resize::Weights{1, {599186, 1797559, 1797559}}));

    const auto up = resize::weights(2, 4, Filter::bilinear);
    ASSERT_EQ(up.size(), 4u);
    // Enlarging does not narrow the kernel. Sample 0 is centred at 0.25 and its range ends at
    // ⌊0.25 + 1 + 0.5⌋ = 1, so one pixel takes the whole weight. Sample 1, at 0.75, reaches both,
    // with 0.75 and 0.25.
    EXPECT_EQ(up[0], (resize::Weights{0, {4194304}}));
    EXPECT_EQ(up[1], (resize::Weights{0, {3145728, 1048576}}));
    EXPECT_EQ(up[2], (resize::Weights{0, {1048576, 3145728}}));
    EXPECT_EQ(up[3], (resize::Weights{1, {4194304}}));
}

TEST(ResizeWeights, LanczosDownscaleWidensTheSupportByTheScale) {
    const auto table = resize::weights(1024, 256, Filter::lanczos);
    ASSERT_EQ(table.size(), 256u);
    // Centre of sample 100 is 402; support 12 each side.
    EXPECT_EQ(table[100].start, 390u);
    EXPECT_EQ(table[100].taps.size(), 24u);
    // Cut off at the left edge: from 0 to ⌊2 + 12 + 0.5⌋.
    EXPECT_EQ(table[0].start, 0u);
    EXPECT_EQ(table[0].taps.size(), 14u);
    for (const auto& w : table) {
        int64_t sum = 0;
        for (const int32_t t : w.taps) sum += t;
        // Each weight is rounded on its own and may be off by a half, so 24 of them can miss 2^22
        // by up to 12.
        EXPECT_NEAR(double(sum), 4194304.0, 16.0);
    }
}

TEST(ResizeKernel, ValuesAtTheKnots) {
    EXPECT_EQ(resize::kernel(Filter::bilinear, -0.25), 0.75);
    EXPECT_EQ(resize::kernel(Filter::bilinear, 1.5), 0.0);
    EXPECT_EQ(resize::kernel(Filter::bicubic, 0), 1.0);
    EXPECT_EQ(resize::kernel(Filter::bicubic, 1), 0.0);
    // -0.5 × (((1.5 - 5) × 1.5 + 8) × 1.5 - 4) = -0.5 × 0.125, with every step exact in binary, so
    // equality can be asked for.
    EXPECT_EQ(resize::kernel(Filter::bicubic, 1.5), -0.0625);
    EXPECT_EQ(resize::kernel(Filter::bicubic, 2), 0.0);
    EXPECT_EQ(resize::kernel(Filter::lanczos, 0), 1.0);
    // The sine of the double nearest to π is not quite 0, hence a tolerance here; at 3 the cut-off
    // returns a plain 0. At a half the value is (2/π) × (3/π) = 6/π².
    EXPECT_NEAR(resize::kernel(Filter::lanczos, 1), 0.0, 1e-15);
    EXPECT_NEAR(resize::kernel(Filter::lanczos, -0.5), 0.6079271018540267, 1e-12);
    EXPECT_EQ(resize::kernel(Filter::lanczos, 3), 0.0);
}

TEST(Resize, SameSizeIsAnExactCopyForEveryFilter) {
    const Image image = pattern(7, 5, 3);
    // An equal size has to bypass premultiplication, which loses precision: the pattern's partly
    // transparent pixels would not all come back unchanged.
    for (const Filter f : kAll) EXPECT_EQ(resize::resize(image, {7, 5}, f), image);
}

TEST(Resize, OnePixelGrowsIntoCopiesThroughThePremultiplication) {
    for (const Filter f : kAll) {
        const Image opaque = resize::resize(row({{100, 50, 25, 255}}), {4, 4}, f);
        // 100 at alpha 128 becomes (12800 + 127) / 255 = 50 and comes back as 50 × 255 / 128 = 99,
        // both rounded down. 50 goes through 25 to 49, while 25 goes through 13 and survives. At
        // alpha 255 nothing is lost.
        const Image half = resize::resize(row({{100, 50, 25, 128}}), {4, 4}, f);
        ASSERT_EQ(opaque.width, 4u);
        ASSERT_EQ(opaque.height, 4u);
        // Nearest copies bytes; the filters premultiply: 100 → 50 → 99.
        const Pixel expect = f == Filter::nearest ? Pixel{100, 50, 25, 128} : Pixel{99, 49, 25, 128};
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                EXPECT_EQ(at(opaque, x, y), (Pixel{100, 50, 25, 255}));
                EXPECT_EQ(at(half, x, y), expect) << int(f);
            }
    }
}

TEST(Resize, NearestReadsThePositionsOfRepeatedSteps) {
    const Image four = row({{0, 0, 0, 255}, {1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}});
    // The first position is half a step and each later one adds a whole step, rounded down to a
    // pixel. From 4 to 2 the step is 2, giving 1 and 3; from 2 to 4 it is 0.5, giving 0.25, 0.75,
    // 1.25 and 1.75, so pixels 0, 0, 1, 1.
    const Image down = resize::resize(four, {2, 1}, Filter::nearest);
    EXPECT_EQ(at(down, 0, 0)[0], 1);
    EXPECT_EQ(at(down, 1, 0)[0], 3);
    const Image up = resize::resize(row({{0, 0, 0, 9}, {1, 0, 0, 9}}), {4, 1}, Filter::nearest);
    EXPECT_EQ(up.pixels, (std::vector<uint8_t>{0, 0, 0, 9, 0, 0, 0, 9, 1, 0, 0, 9, 1, 0, 0, 9}));
}

TEST(Resize, BilinearKeepsColourBesideTransparentPixels) {
    // Both pixels weigh a half. Premultiplied red and alpha each average to 127.5, rounded to 128,
    // and dividing by alpha restores 255. Averaging plain colour would give a red of 128, darkened
    // by a pixel nobody can see.
    const Image out = resize::resize(row({{0, 0, 0, 0}, {255, 0, 0, 255}}), {1, 1}, Filter::bilinear);
    EXPECT_EQ(out.pixels, (std::vector<uint8_t>{255, 0, 0, 128}));
}

TEST(Resize, OvershootAtAHardEdgeIsClamped) {
    std::vector<Pixel> edge;
    for (int i = 0; i < 8; ++i) edge.push_back(i < 4 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255});
    for (const Filter f : {Filter::bicubic, Filter::lanczos}) {
        const Image out = resize::resize(row(edge), {32, 1}, f);
        // The ringing goes below 0 before the edge and above 255 after it;
        // unclamped it would wrap to the other end of the byte.
        for (uint32_t x = 0; x < 12; ++x) EXPECT_LT(at(out, x, 0)[0], 16) << x;
        // The edge falls at x = 16 in the output; the samples from 12 to 19, where the value
        // climbs, are left unchecked.
        for (uint32_t x = 20; x < 32; ++x) EXPECT_GT(at(out, x, 0)[0], 239) << x;
        // The outermost samples reach at most three source pixels, all on one side of the edge, so
        // they keep the flat value exactly.
        EXPECT_EQ(at(out, 0, 0)[0], 0);
        EXPECT_EQ(at(out, 31, 0)[0], 255);
    }
}

TEST(Resize, AHalfAccumulatorRoundsUp) {
    // Bilinear 2 → 1 of opaque 127 and 128: 127.5 before the shift.
    const Image out = resize::resize(row({{127, 0, 0, 255}, {128, 0, 0, 255}}), {1, 1}, Filter::bilinear);
    // The accumulator starts at 2^21, a half in this scale. 127 × 2^21 + 128 × 2^21 + 2^21 is
    // exactly 128 × 2^22, so the shift gives 128; without the added half it would give 127.
    EXPECT_EQ(out.pixels[0], 128);
}

TEST(Resize, OnlyTheChangedAxisIsFiltered) {
    // A height-only change leaves every column's own values: a vertical
    // stripe pattern stays exact.
    Image stripes{3, 2, {}};
    for (int y = 0; y < 2; ++y)
        for (uint8_t v : {10, 200, 90}) stripes.pixels.insert(stripes.pixels.end(), {v, v, v, 255});
    const Image out = resize::resize(stripes, {3, 5}, Filter::lanczos);
    // Each column is constant and its weights sum to nearly 2^22, so rounding returns the same
    // value. Any mixing between columns would show at once, as 10, 200 and 90 lie far apart.
    for (uint32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(at(out, 0, y)[0], 10);
        EXPECT_EQ(at(out, 1, y)[0], 200);
        EXPECT_EQ(at(out, 2, y)[0], 90);
    }
}

// The same rules written again in python3, from the description alone.
constexpr const char* kScript = R"PY(
import math, sys
data = sys.stdin.buffer.read()
w, h, tw, th, filt = (int.from_bytes(data[i*4:i*4+4], 'little') for i in range(5))
px = list(data[20:])
R = {1: 1, 2: 2, 3: 3}
def kernel(f, x):
    t = abs(x)
    if f == 1: return max(1 - t, 0.0)
    if f == 2:
        if t < 1: return (1.5 * t - 2.5) * t * t + 1
        if t < 2: return -0.5 * (((t - 5) * t + 8) * t - 4)
        return 0.0
    if x == 0: return 1.0
    if not t < 3: return 0.0
    a = 3.141592653589793 * t
    b = 3.141592653589793 * t / 3
    return (math.sin(a) / a) * (math.sin(b) / b)
def rnd(x):
    t = math.trunc(x)
    if abs(x - t) >= 0.5: t += 1 if x > 0 else -1
    return max(-2**31, min(2**31 - 1, t))
def weights(n, m, f):
    s = n / m
    fs = max(s, 1.0)
    r = R[f] * fs
    out = []
    for i in range(m):
        c = (i + 0.5) * s
        a = int(max(c - r + 0.5, 0.0))
        b = min(n, int(c + r + 0.5))
        ws = [kernel(f, ((k - c) + 0.5) * (1 / fs)) for k in range(a, b)]
        total = -0.0
        for v in ws: total += v
        out.append((a, [rnd(v / total * 4194304.0) for v in ws]))
    return out
def nearest(n, m):
    s = n / m
    p = s / 2
    out = []
    for i in range(m):
        out.append(min(int(p), n - 1))
        p += s
    return out
def conv(img, n, lines, get, m, table):
    out = [[None] * m for _ in range(lines)]
    for l in range(lines):
        for i, (a, taps) in enumerate(table):
            acc = [2097152] * 4
            for j, t in enumerate(taps):
                if a + j >= n: break
                p = get(img, l, a + j)
                for k in range(4): acc[k] += t * p[k]
            out[l][i] = [max(0, min(255, v >> 22)) for v in acc]
    return out
pix = [px[i*4:i*4+4] for i in range(w * h)]
if (w, h) == (tw, th):
    res = pix
elif filt == 0:
    cols, rows = nearest(w, tw), nearest(h, th)
    res = [pix[rows[y] * w + cols[x]] for y in range(th) for x in range(tw)]
else:
    pm = [[(p[0] * p[3] + 127) // 255, (p[1] * p[3] + 127) // 255, (p[2] * p[3] + 127) // 255, p[3]] for p in pix]
    grid = [pm[y * w:(y + 1) * w] for y in range(h)]
    cw = w
    if tw != w:
        grid = conv(grid, w, h, lambda g, l, j: g[l][j], tw, weights(w, tw, filt))
        cw = tw
    if th != h:
        cols = conv(grid, h, cw, lambda g, l, j: g[j][l], th, weights(h, th, filt))
        grid = [[cols[x][y] for x in range(cw)] for y in range(th)]
    res = []
    for r in grid:
        for p in r:
            a = p[3]
            if a not in (0, 255):
                p = [min(p[k] * 255 // a, 255) for k in range(3)] + [a]
            res.append(p)
sys.stdout.write(bytes(b for p in res for b in p).hex())
)PY";

// The input is five 32-bit numbers, low byte first, then the pixels from byte 20 on. The filter
// goes over as its enum value, which the script reads as 0 nearest, 1 bilinear, 2 bicubic and 3
// lanczos, so the enum's order has to match.
std::string run_script(const Image& image, std::array<uint32_t, 2> size, Filter f) {
    std::string input;
    for (const uint32_t v : {image.width, image.height, size[0], size[1], uint32_t(f)})
        for (int k = 0; k < 4; ++k) input.push_back(char((v >> (8 * k)) & 0xff));
    input.append(image.pixels.begin(), image.pixels.end());
    const auto result = morvek_test::run({"python3", "-c", kScript}, {.input = input});
    // A failed run, for instance without python3, is reported with its error text; the test then
    // goes on with whatever output there was.
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Two digits and the terminating zero.
    char buf[3];
    for (const uint8_t b : bytes) {
        // Padding to two lowercase digits matches Python's bytes.hex(), so 5 becomes 05 and the
        // strings stay aligned.
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

TEST(Resize, MatchesAnIndependentScriptByteForByte) {
    const Image image = pattern(37, 23, 11);
    // The sizes enlarge both axes, shrink both, and keep the width so that only the vertical pass
    // runs. When both run, the horizontal one must come first: its result is rounded to bytes in
    // between, so the order can change the output.
    for (const std::array<uint32_t, 2> size : {std::array<uint32_t, 2>{64, 48}, {13, 7}, {37, 9}})
        for (const Filter f : kAll) {
            const Image out = resize::resize(image, size, f);
            EXPECT_EQ(hex(out.pixels), run_script(image, size, f))
                << "filter " << int(f) << " to " << size[0] << " × " << size[1];
        }
}

}  // namespace resize_test
