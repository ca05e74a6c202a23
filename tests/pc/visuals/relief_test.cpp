// Relief rules, surfaces and the relief maps of every mip level.
#include "pc/visuals/relief.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"
#include "tests/support/json_checks.h"
#include "tests/support/material_builder.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace relief = morvek_pc::visuals::relief;
namespace pixels = morvek_pc::visuals::pixels;
namespace codec = morvek_assets::codec;
using Sizes = std::vector<std::array<uint32_t, 2>>;

// Repeats one RGBA texel row by row. A width or height of zero gives an image without pixels.
pixels::Image filled(uint32_t width, uint32_t height, std::array<uint8_t, 4> texel) {
    pixels::Image image{width, height, {}};
    for (size_t i = 0; i < size_t(width) * height; ++i) image.pixels.insert(image.pixels.end(), texel.begin(), texel.end());
    return image;
}

// Reads the four bytes of one texel. Widening y before the multiplication keeps the index from
// wrapping at 32 bits.
std::array<uint8_t, 4> at(const pixels::Image& image, uint32_t x, uint32_t y) {
    std::array<uint8_t, 4> p;
    std::memcpy(p.data(), image.pixels.data() + (size_t(y) * image.width + x) * 4, 4);
    return p;
}

// A field whose values differ everywhere, from a fixed integer hash.
std::vector<float> varied_field(uint32_t width, uint32_t height) {
    // Values run from 0 to 1 inclusive in steps of 1/999. They depend on the index alone, so every
    // run sees the same field.
    std::vector<float> field(size_t(width) * height);
    for (size_t i = 0; i < field.size(); ++i) field[i] = float((i * 2654435761u >> 7) % 1000) / 999.0f;
    return field;
}

// Halves both sides, rounding down, until the level is 1 × 1. A side that reaches 1 stays there,
// so 5 × 3 is followed by 2 × 1 and 1 × 1, and 256 × 256 gives nine sizes.
Sizes chain(uint32_t width, uint32_t height) {
    Sizes sizes{{width, height}};
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        sizes.push_back({width, height});
    }
    return sizes;
}

// A missing key and a null both read as the field's default. In writing, every field appears, so a
// rule that was never filled in still shows all its keys.
TEST(ReliefRule, ReadsDefaultsAndRefusesUnknownAndRepeatedKeys) {
    const relief::Rule given{.height = "heights/a.png", .strength = 0.5f, .world_tile = std::pair{64.0f, 128.0f},
                             .uv_tile = true, .snow = false};
    morvek_test::expect_json_reads<relief::Rule>({
        {"{}", relief::Rule{}},
        {R"({"height": null, "world_tile": null, "snow": null})", relief::Rule{}},
        {R"({"height": "heights/a.png", "strength": 0.5, "world_tile": [64, 128], "uv_tile": true, "snow": false})",
         given},
    });
    // Columns count from 1 and point at the last character of the offending token. In the first
    // case the misspelt key's closing quote is the eleventh character; in the third the integer
    // itself is the thirteenth.
    morvek_test::expect_json_refused<relief::Rule>({
        {R"({"strenght": 1})",
         "unknown field `strenght`, expected one of `height`, `strength`, `world_tile`, `uv_tile`, `snow` at line 1 "
         "column 11"},
        {R"({"snow": true, "snow": false})", "duplicate field `snow` at line 1 column 21"},
        {R"({"uv_tile": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
    });
    EXPECT_EQ(codec::to_json_text(relief::Rule{}),
              "{\n  \"height\": null,\n  \"strength\": 1.0,\n  \"world_tile\": null,\n  \"uv_tile\": false,\n"
              "  \"snow\": null\n}");
}

TEST(ReliefSurface, BinaryFormIsTheFieldsInOrder) {
    // An absent option is a single 0 byte, and the four bytes after the first are 1.0 as a
    // little-endian float, the default strength. World tile, uv_tile and snow add one zero each.
    EXPECT_EQ(codec::encode(relief::Surface{}), (std::vector<uint8_t>{0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0}));

    relief::Surface full;
    full.height = std::make_shared<const pixels::Image>(filled(2, 1, {1, 2, 3, 4}));
    full.strength = 2.0f;
    full.world_tile = std::pair{1.0f, -2.0f};
    full.uv_tile = true;
    full.snow = true;
    // The height takes a tag, width, height, byte count and eight pixel bytes, which ends at
    // offset 11. Strength fills 12 to 15, the world tile's tag and two floats 16 to 24, uv_tile is
    // at 25 and snow's tag and value at 26 and 27. The refusals below use these offsets, so a
    // changed field order must change them too.
    const auto bytes = codec::encode(full);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 1, 8, 1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 0x40, 1, 0, 0, 0x80, 0x3F, 0, 0,
                                           0, 0xC0, 1, 1, 1}));
    const auto back = codec::decode<relief::Surface>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    // The height is an option around a shared pointer, so both layers are checked before the image
    // behind them is read.
    ASSERT_TRUE(back->height && *back->height);
    // Decoding builds an image of its own, so the texels are compared and not the pointers.
    EXPECT_EQ(**back->height, *full.height.value());
    EXPECT_EQ(back->strength, 2.0f);
    EXPECT_EQ(back->world_tile, full.world_tile);
    EXPECT_EQ(back->snow, std::optional<bool>(true));
    morvek_test::expect_truncations_end_early<relief::Surface>(bytes);
    // Each row overwrites one byte of the valid record and names the expected message. A tag or
    // bool may be only 0 or 1, and 2 is the smallest value that breaks this.
    morvek_test::expect_refused<relief::Surface>(bytes, {
                                                            {"height tag", 0, 2, "Invalid option byte 2"},
                                                            {"uv_tile", 25, 2, "Invalid bool byte 2"},
                                                            {"snow tag", 26, 2, "Invalid option byte 2"},
                                                            {"snow", 27, 2, "Invalid bool byte 2"},
                                                        });
}

TEST(ReliefSurface, StoredImageMustHoldItsPixels) {
    // 2 × 2 with 15 pixel bytes instead of 16.
    std::vector<uint8_t> bytes{1, 2, 2, 15};
    bytes.resize(bytes.size() + 15, 9);
    // Completes the record with strength 1.0 and three empty fields, so the wrong pixel count is
    // its only error.
    for (uint8_t b : {0x00, 0x00, 0x80, 0x3F, 0, 0, 0}) bytes.push_back(b);
    EXPECT_EQ(codec::decode<relief::Surface>(bytes).error(), "Image pixel bytes do not match its size");
    // Here the 15 announced bytes are not there at all, and the early end is reported instead of
    // the size mismatch. An image of 0 × 0 with no bytes matches its size and is accepted.
    EXPECT_EQ(codec::decode<pixels::Image>(std::vector<uint8_t>{2, 2, 15}).error(), "Binary record ends early");
    EXPECT_TRUE(codec::decode<pixels::Image>(std::vector<uint8_t>{0, 0, 0}).ok());
}

// Each pass takes the mean of 2r + 1 values and repeats the edge value beyond the border. For 0,
// 0, 3 the last place sees 0, 3, 3 and gives 2; with zeros outside the border it would give 1. The
// pass across the one-wide direction averages equal values and changes nothing.
TEST(ReliefBlur, RowsThenColumnsWithEdgesRepeated) {
    EXPECT_EQ(relief::blur({0, 0, 3}, 3, 1, 1), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(relief::blur({0, 0, 3}, 1, 3, 1), (std::vector<float>{0, 1, 2}));
    // A lone 9 spreads over the 3 × 3 around it; the input is untouched.
    std::vector<float> field(25, 0.0f);
    field[12] = 9.0f;
    const auto copy = field;
    const auto out = relief::blur(field, 5, 5, 1);
    EXPECT_EQ(field, copy);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(out[y * 5 + x], (x >= 1 && x <= 3 && y >= 1 && y <= 3) ? 1.0f : 0.0f) << x << "," << y;
    // With radius 0 each mean covers one value, so the field comes back exactly.
    EXPECT_EQ(relief::blur(field, 5, 5, 0), field);
}

TEST(ReliefInferred, TheLocalDetailOfTheBrightness) {
    auto dot = filled(21, 21, {0, 0, 0, 255});
    dot.pixels[(10 * 21 + 10) * 4 + 0] = dot.pixels[(10 * 21 + 10) * 4 + 1] = dot.pixels[(10 * 21 + 10) * 4 + 2] = 255;
    const auto h = relief::inferred(dot);
    ASSERT_EQ(h.size(), 21u * 21u);
    const float centre = (1.0f / 9 - 1.0f / 121) * 1.5f + 0.5f;
    const float ring = 0.5f - 1.5f / 121;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            const int d = std::max(std::abs(x - 10), std::abs(y - 10));
            // Up to distance 1 both means see the dot, up to 4 only the wide one, and beyond 6
            // neither does. Distances 5 and 6, between the ring and the flat field, have no fixed
            // value here.
            const float expected = d <= 1 ? centre : d <= 4 ? ring : d > 6 ? 0.5f : h[y * 21 + x];
            EXPECT_NEAR(h[y * 21 + x], expected, 1e-6) << x << "," << y;
        }
    }
    EXPECT_NEAR(ring, 0.488f, 0.001f);
    // An even colour has no detail at all: exactly one half.
    for (const float v : relief::inferred(filled(9, 7, {90, 20, 200, 255}))) EXPECT_EQ(v, 0.5f);
}

// Red and green hold the slopes in x and y with 128 as level, blue holds the height and alpha is
// 255. A flat 0.5 gives 127.5 in blue, which rounds up to 128.
TEST(ReliefMips, TheLevelsOfTheListedCases) {
    // Black: every level flat at mid height.
    const auto black = relief::mips(filled(16, 16, {0, 0, 0, 255}), nullptr, chain(16, 16));
    ASSERT_EQ(black.size(), 5u);
    for (const auto& level : black) {
        ASSERT_EQ(level.pixels.size(), size_t(level.width) * level.height * 4);
        for (uint32_t i = 0; i < level.width * level.height; ++i)
            EXPECT_EQ(at(level, i % level.width, i / level.width), (std::array<uint8_t, 4>{128, 128, 128, 255}));
    }

    // A spike in the height image.
    auto spike = filled(64, 64, {0, 0, 0, 255});
    // Sets red only, since the height is read from that channel.
    spike.pixels[(10 * 64 + 10) * 4] = 255;
    relief::Surface surface;
    surface.height = std::make_shared<const pixels::Image>(spike);
    // A slope is half the difference of the two neighbours, times the level's size over 32. Left
    // of the spike that is 0.5 · 64 / 32 = 1, stored as 127 + 128 = 255, and right of it -1,
    // stored as 1. The spike itself has equal neighbours, so it reads as level with full height.
    const auto levels = relief::mips(morvek_test::image(64, 64), &surface, {{64, 64}});
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(at(levels[0], 10, 10), (std::array<uint8_t, 4>{128, 128, 255, 255}));
    EXPECT_EQ(at(levels[0], 9, 10)[0], 255);
    EXPECT_EQ(at(levels[0], 11, 10)[0], 1);
    EXPECT_EQ(at(levels[0], 10, 9)[1], 255);
    EXPECT_EQ(at(levels[0], 10, 11)[1], 1);
    EXPECT_EQ(at(levels[0], 30, 30), (std::array<uint8_t, 4>{128, 128, 0, 255}));

    // One-wide and one-high levels have no slope across.
    const auto field = varied_field(16, 16);
    // On a level one texel wide both x neighbours clamp to the texel itself, so the difference is
    // zero whatever the field holds.
    const auto tall = relief::level(field, 16, 16, 1, 8);
    const auto wide = relief::level(field, 16, 16, 8, 1);
    for (uint32_t y = 0; y < 8; ++y) EXPECT_EQ(at(tall, 0, y)[0], 128);
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(at(wide, x, 0)[1], 128);
    // A zero width must give an image without pixels instead of a division by zero.
    const auto none = relief::level(field, 16, 16, 0, 4);
    EXPECT_TRUE(none.pixels.empty());
}

// A texture needs at least four texels on each side and no texel with alpha 0. Partial
// transparency is accepted, even over the whole image.
TEST(ReliefMips, RefusedTexturesAndTheOrderOfSizes) {
    const Sizes sizes{{4, 4}};
    auto holed = morvek_test::image(8, 8);
    // Clears the alpha of the texel at x = 5, y = 3. One such texel is enough to refuse the
    // texture.
    holed.pixels[(3 * 8 + 5) * 4 + 3] = 0;
    struct Case {
        const char* what;
        pixels::Image texture;
        size_t levels;
    };
    const Case cases[] = {
        {"three wide", morvek_test::image(3, 64), 0},
        {"three high", morvek_test::image(64, 3), 0},
        {"one hole", holed, 0},
        {"all semi-transparent", morvek_test::image(8, 8, morvek_test::Alpha::Semi), 1},
        {"four by four", morvek_test::image(4, 4), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(relief::mips(c.texture, nullptr, sizes).size(), c.levels) << c.what;

    const auto texture = morvek_test::image(32, 32);
    // The sizes are neither sorted nor a halving chain. Levels must come back in the order asked
    // for, each worked out from the full field, so an odd size like 5 × 3 cannot disturb its
    // neighbours.
    const Sizes order{{8, 8}, {32, 32}, {5, 3}, {16, 16}};
    const auto levels = relief::mips(texture, nullptr, order);
    ASSERT_EQ(levels.size(), 4u);
    const auto field = relief::inferred(texture);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(levels[i], relief::level(field, 32, 32, order[i][0], order[i][1])) << i;
    EXPECT_TRUE(relief::mips(texture, nullptr, {}).empty());

    // A stored height image without texels gives nothing, and no read.
    relief::Surface empty;
    empty.height = std::make_shared<const pixels::Image>(pixels::Image{0, 5, {}});
    EXPECT_TRUE(relief::mips(texture, &empty, order).empty());
}

// The ratio chooses the method: equal sizes copy, whole power-of-two ratios average blocks, and
// anything else takes bilinear samples. An output x lands at (x + 0.5) · ratio - 0.5. For 64 →
// 256, x = 255 lands at 63.375, and both texels it would mix clamp to the last one, 63.
TEST(ReliefResample, ChoosesCopyBlockMeanOrBilinear) {
    // 64 → 256 and 128: one bilinear sample; v = x along each row.
    std::vector<float> ramp(64 * 64);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i % 64);
    const auto up4 = relief::resample(ramp, 64, 64, 256, 256);
    EXPECT_EQ(up4[0], 0.0f);     // (0.5 / 4) - 0.5 clamps to the edge
    EXPECT_EQ(up4[2], 0.125f);   // 2.5 / 4 - 0.5
    EXPECT_EQ(up4[255], 63.0f);
    const auto up2 = relief::resample(ramp, 64, 64, 128, 128);
    EXPECT_EQ(up2[1], 0.25f);
    EXPECT_EQ(relief::resample(ramp, 64, 64, 64, 64), ramp);

    // 256 → 128: the mean of each 2 × 2 block; 64 → 16: of each 4 × 4.
    const auto field = varied_field(256, 256);
    const auto half = relief::resample(field, 256, 256, 128, 128);
    for (uint32_t y : {0u, 77u, 127u}) {
        for (uint32_t x : {0u, 5u, 127u}) {
            const size_t i = size_t(2 * y) * 256 + 2 * x;
            // The comparison is exact, so the sum starts at zero and adds row by row as the
            // resampler does. Another order could round differently in the last bit.
            const float sum = (((0.0f + field[i]) + field[i + 1]) + field[i + 256]) + field[i + 257];
            EXPECT_EQ(half[size_t(y) * 128 + x], sum / 4);
        }
    }
    // 300 → 100: nine samples on whole texel positions, so the 3 × 3 mean.
    const auto odd = varied_field(300, 300);
    // Three is not a power of two, so this takes the bilinear path with three samples per axis.
    // They land at 3x, 3x + 1 and 3x + 2, where nothing is mixed. The positions are rounded on the
    // way, hence the tolerance.
    const auto third = relief::resample(odd, 300, 300, 100, 100);
    for (uint32_t y : {0u, 50u, 99u}) {
        for (uint32_t x : {1u, 64u, 99u}) {
            float sum = 0;
            for (uint32_t n = 0; n < 3; ++n)
                for (uint32_t k = 0; k < 3; ++k) sum += odd[size_t(3 * y + n) * 300 + 3 * x + k];
            EXPECT_NEAR(third[size_t(y) * 100 + x], sum / 9, 1e-4) << x << "," << y;
        }
    }
    // 64 height texels for a 256 texture: each level from the full field.
    auto height = filled(64, 64, {0, 0, 0, 255});
    // The product wraps to a byte, which makes neighbouring heights jump and shows any blur or
    // shift.
    for (size_t i = 0; i < 64 * 64; ++i) height.pixels[i * 4] = uint8_t(i * 37);
    relief::Surface surface;
    surface.height = std::make_shared<const pixels::Image>(height);
    const auto levels = relief::mips(morvek_test::image(256, 256), &surface, chain(256, 256));
    ASSERT_EQ(levels.size(), 9u);
    std::vector<float> heights(64 * 64);
    for (size_t i = 0; i < heights.size(); ++i) heights[i] = float(height.pixels[i * 4]) / 255.0f;
    // Level 0 enlarges the 64 × 64 heights four times and the last level reduces them to one
    // texel. Comparing each with a direct call shows that no level is built from the one before
    // it.
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(levels[i], relief::level(heights, 64, 64, levels[i].width, levels[i].height)) << i;
    // Level 2 is 64 × 64, the size of the height image itself. The copy path leaves the heights
    // alone, so blue must be the stored red byte.
    EXPECT_EQ(at(levels[2], 7, 9)[2], height.pixels[(9 * 64 + 7) * 4]);
}

// An independent computation in python3, each operation rounded to single
// precision through struct, gives the same bytes.
TEST(ReliefResample, MatchesAnIndependentScript) {
    // Without the tool there is nothing to compare with, so the test is skipped and does not fail.
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const uint32_t w = 37, h = 23;
    const auto field = varied_field(w, h);
    std::ostringstream input;
    input << w << ' ' << h;
    // Sends the floats as their bit patterns, so no decimal text can round them on the way to the
    // script.
    for (const float v : field) input << ' ' << std::bit_cast<uint32_t>(v);
    // None of the ratios from 37 × 23 is whole, so all three sizes use bilinear samples. The first
    // enlarges with one sample per axis, 16 × 9 takes three per axis and 12 × 7 takes four, since
    // the counts are 37/12 and 23/7 rounded up.
    const Sizes sizes{{64, 48}, {16, 9}, {12, 7}};
    for (const auto& [x, y] : sizes) input << ' ' << x << ' ' << y;
    // Reads the size, the field and then pairs of output sizes, and prints four numbers per texel,
    // level after level. Python computes in double precision, so each step goes through f() to
    // round as a float would. The order of the operations matters as much as the formula:
    // regrouping one side alone can change a byte.
    const char* script = R"(
import math, struct, sys
def f(x): return struct.unpack('<f', struct.pack('<f', x))[0]
words = sys.stdin.read().split()
W, H = int(words[0]), int(words[1])
field = [struct.unpack('<f', struct.pack('<I', int(t)))[0] for t in words[2:2 + W * H]]
rest = [int(t) for t in words[2 + W * H:]]
def resample(w, h):
    if (w, h) == (W, H): return list(field)
    c, e = W // w, H // h
    if W % w == 0 and H % h == 0 and c & (c - 1) == 0 and e & (e - 1) == 0:
        out = []
        for y in range(h):
            for x in range(w):
                s = 0.0
                for j in range(e):
                    for i in range(c): s = f(s + field[(y * e + j) * W + x * c + i])
                out.append(f(s / (c * e)))
        return out
    rx, ry = f(W / w), f(H / h)
    sx, sy = max(1, math.ceil(rx)), max(1, math.ceil(ry))
    v = lambda x, y: field[min(max(y, 0), H - 1) * W + min(max(x, 0), W - 1)]
    out = []
    for y in range(h):
        for x in range(w):
            s = 0.0
            for n in range(sy):
                fy = f(f(f(f(n + 0.5) / sy) + y) * ry - 0.5)
                y0 = math.floor(fy); ty = f(fy - y0)
                for k in range(sx):
                    fx = f(f(f(f(k + 0.5) / sx) + x) * rx - 0.5)
                    x0 = math.floor(fx); tx = f(fx - x0)
                    top = f(f(f(1 - tx) * v(x0, y0)) + f(tx * v(x0 + 1, y0)))
                    bottom = f(f(f(1 - tx) * v(x0, y0 + 1)) + f(tx * v(x0 + 1, y0 + 1)))
                    s = f(s + f(f(f(1 - ty) * top) + f(ty * bottom)))
            out.append(f(s / (sx * sy)))
    return out
def byte(x): return min(255, max(0, math.floor(x + 0.5)))
out = []
for i in range(0, len(rest), 2):
    w, h = rest[i], rest[i + 1]
    v = resample(w, h)
    for y in range(h):
        for x in range(w):
            l, r = max(x - 1, 0), min(x + 1, w - 1)
            u, d = max(y - 1, 0), min(y + 1, h - 1)
            gx = f(f(f(f(v[y * w + r] - v[y * w + l]) * 0.5) * w) * 0.03125)
            gy = f(f(f(f(v[d * w + x] - v[u * w + x]) * 0.5) * h) * 0.03125)
            out += [byte(f(f(gx * 127) + 128)), byte(f(f(gy * 127) + 128)), byte(f(v[y * w + x] * 255)), 255]
print(' '.join(map(str, out)))
)";
    const auto run = morvek_test::run({"python3", "-c", script}, {.input = input.str()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream expected(run.out);
    for (const auto& [x, y] : sizes) {
        // The sizes are walked in the order they were sent, because the script's output is one
        // unbroken run of numbers.
        const auto level = relief::level(field, w, h, x, y);
        ASSERT_EQ(level.pixels.size(), size_t(x) * y * 4);
        size_t differing = 0;
        for (const uint8_t b : level.pixels) {
            // Starts at -1, which no byte equals, so output that ends too soon counts as a
            // difference.
            int e = -1;
            expected >> e;
            differing += e != b;
        }
        EXPECT_EQ(differing, 0u) << x << " x " << y;
    }
}

}  // namespace
