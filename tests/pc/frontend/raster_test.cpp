/*
 * Checks the software canvas through the pixels and text labels it leaves behind. The tests build
 * a small picture with known texel values, draw it on a cleared canvas 240 rows high, then read
 * pixels back or count those that were drawn. Sprite positions are measured from the canvas
 * centre, while triangle corners are in pixels from the top-left corner. Sizes are small enough to
 * work out by hand which pixel centres a shape covers, so an error of half a pixel changes a count
 * or a colour. A canvas that carries a frame records instead of painting, which is why its pixels
 * must stay untouched.
 */
#include "pc/frontend/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "assets/texture/vram.h"
#include "tests/support/canvas_probe.h"

namespace {

using morvek_pc::frontend::raster::Blend;
using morvek_pc::frontend::raster::Canvas;
using morvek_pc::frontend::raster::Hole;
using morvek_pc::frontend::raster::Sprite;
using morvek_pc::frontend::raster::Vertex;
using morvek_test::canvas_rgba;
using morvek_test::drawn_pixels;
using morvek_test::Rgba;
using morvek_test::word;
namespace raster = morvek_pc::frontend::raster;

// A fresh canvas has alpha 0, so the clear is needed before a test can expect opaque black behind
// its drawing.
Canvas cleared(uint32_t width = 320) {
    Canvas canvas = Canvas::create(width);
    canvas.clear();
    return canvas;
}

// Writes the red byte of one pixel and leaves the other three bytes alone. The row offset is
// computed as size_t, and nothing checks x or y, so callers must stay inside the canvas.
void set_red(Canvas& canvas, uint32_t x, uint32_t y, uint8_t red) { canvas.pixels[(size_t(y) * canvas.width + x) * 4] = red; }

using morvek_test::whole;

// Red carries each case while green and blue stay at light 128. The source is channel × 255 / 31 ×
// light / 128, so channel 16 gives 131.6, stored as 131. Over a destination of 100 that makes 115
// for the average, 231 for add, 0 for subtract and 132 for a quarter added. Without the texel's
// flag bit the blend mode is ignored and the texel replaces the pixel.
TEST(CanvasPixel, ModulatesAndBlendsAsTheConsole) {
    struct Case {
        const char* name;
        uint16_t colour;
        float light;
        Blend blend;
        uint8_t destination;
        uint8_t expected;
    };
    const uint16_t c16 = word(16, 16, 16);
    const uint16_t c16_flag = word(16, 16, 16, true);
    // Clamping comes after the blend: light -128 makes the source about -131, and its average with
    // 100 is below zero, hence 0. Clamping the source first would give 50. A light that is not a
    // number ends at 255. The word 0x0000 leaves the destination alone, while 0x8000 is a black
    // that does draw.
    const Case cases[] = {
        {"channel 16 neutral", c16, 128, Blend::Opaque, 0, 131},
        {"channel 16 light 255 clamps", c16, 255, Blend::Opaque, 0, 255},
        {"channel 31 neutral", word(31, 31, 31), 128, Blend::Opaque, 0, 255},
        {"average", c16_flag, 128, Blend::Average, 100, 115},
        {"add", c16_flag, 128, Blend::Add, 100, 231},
        {"subtract", c16_flag, 128, Blend::Subtract, 100, 0},
        {"add quarter", c16_flag, 128, Blend::AddQuarter, 100, 132},
        {"flag set, opaque", c16_flag, 128, Blend::Opaque, 100, 131},
        {"no flag, average", c16, 128, Blend::Average, 100, 131},
        {"no flag, add", c16, 128, Blend::Add, 100, 131},
        {"no flag, subtract", c16, 128, Blend::Subtract, 100, 131},
        {"no flag, add quarter", c16, 128, Blend::AddQuarter, 100, 131},
        {"transparent, opaque", 0x0000, 128, Blend::Opaque, 100, 100},
        {"transparent, add", 0x0000, 128, Blend::Add, 100, 100},
        {"transparent, subtract", 0x0000, 128, Blend::Subtract, 100, 100},
        {"flagged black, add", 0x8000, 128, Blend::Add, 100, 100},
        {"flagged black, opaque", 0x8000, 128, Blend::Opaque, 100, 0},
        {"light not a number", c16, std::numeric_limits<float>::quiet_NaN(), Blend::Opaque, 0, 255},
        {"negative light", c16, -1e30f, Blend::Opaque, 100, 0},
        {"negative light, average", c16_flag, -128, Blend::Average, 100, 0},
    };
    for (const auto& c : cases) {
        Canvas canvas = cleared();
        set_red(canvas, 5, 7, c.destination);
        canvas.pixel(5, 7, c.colour, {c.light, 128, 128}, c.blend);
        EXPECT_EQ(canvas_rgba(canvas, 5, 7)[0], c.expected) << c.name;
        // Alpha must still be the 255 left by the clear, even for texels that were skipped.
        EXPECT_EQ(canvas_rgba(canvas, 5, 7)[3], 255) << c.name;
    }
}

TEST(CanvasPixel, NeutralLightMatchesTheRgbaConversion) {
    Canvas canvas = cleared();
    for (uint16_t c = 0; c < 32; ++c) {
        // The 0x8000 bit matters for c = 0: without it the word would be the transparent one and
        // the pixel would be skipped rather than converted.
        canvas.pixel(c, 0, word(c, c, c) | 0x8000, {128, 128, 128}, Blend::Opaque);
        EXPECT_EQ(canvas_rgba(canvas, c, 0)[0], morvek_assets::texture::rgba8(word(c, 0, 0))[0]) << c;
    }
}

TEST(CanvasClear, NewIsZeroAndClearIsOpaqueBlack) {
    Canvas canvas = Canvas::create(320);
    EXPECT_EQ(canvas.pixels.size(), 320u * 240 * 4);
    EXPECT_EQ(canvas.height, 240u);
    // Counting zero bytes over the whole buffer also covers alpha, which separates a new canvas
    // from a cleared one.
    EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), 0), std::ptrdiff_t(canvas.pixels.size()));
    canvas.labels.push_back({});
    canvas.clear();
    EXPECT_TRUE(canvas.labels.empty());
    for (uint32_t i = 0; i < 320 * 240; ++i) ASSERT_EQ(canvas_rgba(canvas, i % 320, i / 320), (Rgba{0, 0, 0, 255}));

    // Drawing under every blend never touches alpha.
    const auto image = morvek_test::solid_picture(320, 240, word(31, 31, 31, true));
    // The picture's texels carry the flag, so the blend chosen here really takes effect, and the
    // picture covers the full 320 × 240.
    for (const Blend blend : {Blend::Opaque, Blend::Average, Blend::Add, Blend::Subtract, Blend::AddQuarter}) {
        Sprite s = whole(image);
        s.blend = blend;
        canvas.sprite(s);
    }
    // A negative level brightens by 200 here, and that must not spill into the alpha bytes.
    canvas.fade(-100);
    for (size_t i = 3; i < canvas.pixels.size(); i += 4) ASSERT_EQ(canvas.pixels[i], 255);
}

// With a frame attached, clear drops the labels but does not write the pixel buffer, so alpha
// stays at the 0 it had on creation.
TEST(CanvasClear, RecordingLeavesThePixels) {
    Canvas canvas = Canvas::create(320);
    canvas.frame = morvek_pc::frontend::draw::Frame::create({320, 240}, nullptr);
    canvas.labels.push_back({});
    canvas.clear();
    EXPECT_TRUE(canvas.labels.empty());
    EXPECT_EQ(canvas_rgba(canvas, 0, 0), (Rgba{0, 0, 0, 0}));
}

// Texel i of a 4 × 2 picture has red i + 1.
morvek_assets::frontend::Image numbered() {
    std::vector<uint16_t> words;
    // Red starts at 1 so that no texel is the transparent word 0; all eight therefore count as
    // drawn.
    for (uint16_t i = 0; i < 8; ++i) words.push_back(word(i + 1, 0, 0));
    return morvek_test::picture(4, 2, words);
}
uint8_t red_of(uint16_t texel) { return morvek_assets::texture::rgba8(texel)[0]; }

TEST(CanvasSprite, SamplesPixelCentres) {
    const auto image = numbered();
    Canvas canvas = cleared();
    canvas.sprite(whole(image));
    // Centre (160, 120), half size (2, 1): columns 158-161, rows 119-120.
    EXPECT_EQ(drawn_pixels(canvas).size(), 8u);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas_rgba(canvas, 158 + x, 119 + y)[0], red_of(image.pixels[x + 4 * y]));
    }
}

// The covered columns stay 158 to 161 and just the texel order flips: column 158 shows texel 3 and
// column 161 texel 0. A mirrored sprite must not vanish or slide sideways.
TEST(CanvasSprite, NegativeScaleMirrorsAboutTheCentre) {
    const auto image = numbered();
    Canvas canvas = cleared();
    Sprite s = whole(image);
    s.scale = {-1, 1};
    canvas.sprite(s);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(canvas_rgba(canvas, 158 + x, 119 + y)[0], red_of(image.pixels[3 - x + 4 * y])) << x << ',' << y;
        }
    }
}

// Positive angles turn clockwise on screen, since y grows downward. The 4 × 2 picture then covers
// 2 columns and 4 rows, 118 to 121, and its top row ends up on the right.
TEST(CanvasSprite, QuarterTurnRunsTheWidthDownward) {
    const auto image = numbered();
    Canvas canvas = cleared();
    Sprite s = whole(image);
    s.angle = std::numbers::pi_v<float> / 2;
    canvas.sprite(s);
    EXPECT_EQ(drawn_pixels(canvas).size(), 8u);
    // Texel row 0 runs down column 160, row 1 down column 159.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(canvas_rgba(canvas, 160, 118 + i)[0], red_of(image.pixels[i])) << i;
        EXPECT_EQ(canvas_rgba(canvas, 159, 118 + i)[0], red_of(image.pixels[4 + i])) << i;
    }
}

TEST(CanvasSprite, DrawsOnlyTexelsThatExist) {
    const auto image = numbered();
    Canvas canvas = cleared();
    Sprite s = whole(image);
    // The rectangle keeps its height of 2 and now asks for rows 1 and 2 of a two-row picture. Row
    // 1 is drawn on canvas row 119; row 2 would start at texel 8, past the last index 7, and must
    // be skipped rather than read.
    s.source_y = 1;  // the second row of the rectangle lies past the pixel list
    canvas.sprite(s);
    const auto drawn = drawn_pixels(canvas);
    ASSERT_EQ(drawn.size(), 4u);
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas_rgba(canvas, 158 + x, 119)[0], red_of(image.pixels[4 + x]));
}

// Zero scale leaves no area to invert, and huge or non-finite numbers cannot be turned into pixel
// bounds. These inputs must end in an untouched canvas, and one zero axis is enough, even when the
// sprite is rotated.
TEST(CanvasSprite, DegenerateAndOffCanvasDrawNothing) {
    const auto image = morvek_test::solid_picture(16, 16, word(31, 31, 31));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::array<float, 2> scale;
        std::array<float, 2> position;
        float angle;
    };
    const Case cases[] = {
        {"scale 0", {0, 0}, {0, 0}, 0},
        {"scale 0 across", {0, 1}, {0, 0}, 0},
        {"scale 0 down", {1, 0}, {0, 0}, 0.3f},
        {"far right", {1, 1}, {1e9f, 0}, 0},
        {"far above", {1, 1}, {0, -1e9f}, 0},
        {"position not a number", {1, 1}, {nan, 0}, 0},
        {"infinite angle", {1, 1}, {0, 0}, inf},
    };
    for (const auto& c : cases) {
        Canvas canvas = cleared();
        Sprite s = whole(image);
        s.scale = c.scale;
        s.position = c.position;
        s.angle = c.angle;
        canvas.sprite(s);
        EXPECT_TRUE(drawn_pixels(canvas).empty()) << c.name;
    }
}

TEST(CanvasSprite, ClipsAtTheEdges) {
    const auto image = morvek_test::solid_picture(16, 16, word(31, 0, 0));
    Canvas canvas = cleared();
    Sprite s = whole(image);
    // Half of 16 is 8, so columns and rows -8 to 7 are asked for and 0 to 7 remain: 8 × 8 = 64
    // pixels. The checks at (7, 7) and (8, 8) fix the far corner.
    s.position = {-160, -120};  // centred on the top-left corner
    canvas.sprite(s);
    EXPECT_EQ(drawn_pixels(canvas).size(), 64u);
    EXPECT_EQ(canvas_rgba(canvas, 7, 7)[0], 255);
    EXPECT_EQ(canvas_rgba(canvas, 8, 8)[0], 0);
}

using morvek_test::at;

TEST(CanvasTriangles, SkipsTinyAreasAndDrawsEitherWinding) {
    const auto image = morvek_test::solid_picture(1, 1, word(31, 31, 31));
    Canvas tiny = cleared();
    // Area 0.005: a sliver that still spans pixel centres.
    const std::array<Vertex, 3> sliver{at(10, 10.5f), at(20, 10.5f), at(20, 10.5005f)};
    // The sliver lies along the pixel centres of row 10, at y 10.5, so coverage alone could light
    // pixels there. The empty result depends on the minimum area.
    tiny.image_triangles(image, sliver, 3, Blend::Opaque);
    EXPECT_TRUE(drawn_pixels(tiny).empty());

    Canvas forward = cleared();
    Canvas reversed = cleared();
    const std::array<Vertex, 3> triangle{at(3.2f, 4.1f), at(40.7f, 9.3f), at(12.5f, 30.9f)};
    // Same corners in reverse order, which flips the sign of the area. Both orders must cover the
    // same pixels, so there is no back-face culling at this level.
    const std::array<Vertex, 3> backward{triangle[2], triangle[1], triangle[0]};
    forward.image_triangles(image, triangle, 3, Blend::Opaque);
    reversed.image_triangles(image, backward, 3, Blend::Opaque);
    EXPECT_GT(drawn_pixels(forward).size(), 300u);
    EXPECT_EQ(drawn_pixels(forward), drawn_pixels(reversed));
}

TEST(CanvasTriangles, SharedEdgesAreDrawnByBoth) {
    const auto image = morvek_test::solid_picture(1, 1, word(4, 4, 4, true));  // 32 per channel
    Canvas canvas = cleared();
    // The diagonal is opposite the second corner of each triangle; the
    // weight of the third corner is 1 minus the others and misses edge
    // pixels by rounding.
    const std::array<Vertex, 6> square{at(10, 10), at(20, 10), at(20, 20), at(20, 20), at(10, 20), at(10, 10)};
    // Additive blending makes overlap visible: a pixel drawn once reads 32 and one drawn twice
    // reads 64. Pixels with x equal to y have their centre exactly on the shared diagonal and
    // belong to both triangles. A fill rule that gave the edge to one side would break this.
    canvas.image_triangles(image, square, 6, Blend::Add);
    for (uint32_t y = 10; y < 20; ++y) {
        for (uint32_t x = 10; x < 20; ++x) EXPECT_EQ(canvas_rgba(canvas, x, y)[0], x == y ? 64 : 32) << x << ',' << y;
    }
    EXPECT_EQ(drawn_pixels(canvas).size(), 100u);
}

TEST(CanvasTriangles, IgnoresARemainderAndClampsFetches) {
    // Column u of the 4 × 1 picture has red u + 1; uv beyond it clamp.
    const auto image = morvek_test::picture(4, 1, {word(1, 0, 0), word(2, 0, 0), word(3, 0, 0), word(4, 0, 0)});
    const std::array<Vertex, 7> seven{at(0, 0, -50, -9), at(8, 0, -50, -9), at(0, 8, -50, -9),
                                      at(100, 0, 90, 9), at(108, 0, 90, 9), at(100, 8, 90, 9),
                                      at(200, 0)};
    Canvas canvas = cleared();
    // Seven vertices make two triangles and one left over. The leftover must change nothing, so
    // the picture is compared byte for byte with the six-vertex one.
    canvas.image_triangles(image, seven, 7, Blend::Opaque);
    // A u of -50 is held at column 0 and a u of 90 at column 3, so fetches neither wrap nor leave
    // the picture.
    EXPECT_EQ(canvas_rgba(canvas, 1, 1)[0], red_of(image.pixels[0]));
    EXPECT_EQ(canvas_rgba(canvas, 101, 1)[0], red_of(image.pixels[3]));
    Canvas six = cleared();
    six.image_triangles(image, seven, 6, Blend::Opaque);
    EXPECT_EQ(canvas.pixels, six.pixels);
    Canvas three = cleared();
    // The count decides how much of the array is used: with 3, the second triangle at x 100 must
    // not appear although its vertices are there.
    three.image_triangles(image, seven, 3, Blend::Opaque);
    EXPECT_EQ(canvas_rgba(three, 101, 1)[0], 0);
}

TEST(CanvasTriangles, InterpolatesUvAndLightInScreenSpace) {
    // u runs 0 to 8 across a 8 × 1 ramp; light halves toward the right.
    std::vector<uint16_t> ramp;
    // Green is 31 throughout, which keeps the first ramp entry from being the transparent word and
    // lets the green channel show the light by itself.
    for (uint16_t i = 0; i < 8; ++i) ramp.push_back(word(i * 4, 31, 0));
    const auto image = morvek_test::picture(8, 1, ramp);
    Canvas canvas = cleared();
    // The third corner shares u and light with the first, so both values change along x alone. In
    // row 0 the centre of column 3 lies at 3.5: u is 3.5, hence texel 3, and green light is 128 -
    // 64 × 3.5 / 8 = 100, which shows as 199.
    const std::array<Vertex, 3> triangle{at(0, 0, 0, 0, {128, 128, 128}), at(8, 0, 8, 0, {128, 64, 128}),
                                         at(0, 16, 0, 0, {128, 128, 128})};
    canvas.image_triangles(image, triangle, 3, Blend::Opaque);
    for (uint32_t x = 0; x < 7; ++x) {
        EXPECT_EQ(canvas_rgba(canvas, x, 0)[0], red_of(ramp[x])) << x;
        const float light = 128 - 64 * (x + 0.5f) / 8;
        EXPECT_EQ(canvas_rgba(canvas, x, 0)[1], uint8_t(31 * 255.0f / 31 * light / 128)) << x;
    }
}

TEST(CanvasModel, UntexturedTrianglesShowTheirLight) {
    Canvas canvas = cleared();
    const morvek_assets::texture::Vram vram;
    const std::array<float, 3> light{64, 128, 255};
    // A texture word of 0 means no texture, and the empty video memory does not matter. The
    // triangle acts as if every texel were white: light 64 gives 255 × 64 / 128 = 127.5, stored as
    // 127, and light 255 clamps at 255.
    canvas.model_triangle(vram, 0, {at(0, 0, 0, 0, light), at(30, 0, 0, 0, light), at(0, 30, 0, 0, light)}, Blend::Opaque);
    EXPECT_EQ(canvas_rgba(canvas, 5, 5), (Rgba{127, 255, 255, 255}));
}

TEST(CanvasModel, PaletteTexelsFetchThroughThePalette) {
    // Page at word 64 of row 0; palette at row 480. Texel (u, v) holds palette
    // index (u + 3 v) mod 16 (4-bit) or (5 u + v) mod 256 (8-bit).
    constexpr uint16_t kPaletteWord = 480 << 6;
    constexpr uint16_t kPage4 = 1;
    constexpr uint16_t kPage8 = 1 | 1 << 7;
    for (const bool eight : {false, true}) {
        morvek_assets::texture::Vram vram;
        // Red and blue add up to 31 in each entry, so no palette colour is the transparent word,
        // and green tells the groups of 32 apart. A wrong index therefore shows as a wrong colour.
        for (uint32_t i = 0; i < 256; ++i) vram.pixels.set(480 * 1024 + i, word(i % 32, (i / 32) * 4, 31 - i % 32));
        for (uint32_t v = 0; v < 32; ++v) {
            for (uint32_t u = 0; u < 32; ++u) {
                if (eight) {
                    const uint16_t index = (5 * u + v) % 256;
                    // Two 8-bit texels share a word, with the even u in the low byte. For u = 3
                    // the index goes to the high byte of word 65.
                    uint16_t& w = vram.pixels.all()[v * 1024 + 64 + u / 2];
                    w = static_cast<uint16_t>((u & 1) ? (w & 0x00FF) | index << 8 : (w & 0xFF00) | index);
                } else {
                    const uint16_t index = (u + 3 * v) % 16;
                    // Four 4-bit texels share a word, lowest bits first. For u = 5 the index goes
                    // to bits 4 to 7 of word 65.
                    uint16_t& w = vram.pixels.all()[v * 1024 + 64 + u / 4];
                    w = static_cast<uint16_t>((w & ~(0xF << (u % 4 * 4))) | index << (u % 4 * 4));
                }
            }
        }
        Canvas canvas = cleared();
        const uint64_t texture = raster::texture_word(eight ? kPage8 : kPage4, kPaletteWord);
        canvas.model_triangle(vram, texture, {at(0, 0, 0, 0), at(32, 0, 32, 0), at(0, 32, 0, 32)}, Blend::Opaque);
        size_t checked = 0;
        for (uint32_t y = 0; y < 31; ++y) {
            // Pixels with x + y = 31 have their centre exactly on the long edge, where rounding
            // decides, so they are left out. What remains is 31 + 30 + ... + 1 = 496 pixels.
            for (uint32_t x = 0; x + y < 31; ++x) {
                const uint32_t index = eight ? (5 * x + y) % 256 : (x + 3 * y) % 16;
                const auto expected = morvek_assets::texture::rgba8(vram.pixels[480 * 1024 + index]);
                const Rgba got = canvas_rgba(canvas, x, y);
                ASSERT_TRUE(got[0] == expected[0] && got[1] == expected[1] && got[2] == expected[2])
                    << (eight ? "8-bit " : "4-bit ") << x << ',' << y;
                ++checked;
            }
        }
        EXPECT_EQ(checked, 496u);
    }
}

// A level moves each colour channel by minus twice its value and clamps. Level 64 takes 128 away,
// so 100 becomes 0 and 200 becomes 72; level -64 turns them into 228 and 255.
TEST(CanvasFade, DarkensBrightensAndMakesLabelsOpaque) {
    struct Case {
        int32_t level;
        uint8_t from_100;
        uint8_t from_200;
    };
    for (const Case c : {Case{0, 100, 200}, Case{64, 0, 72}, Case{-64, 228, 255}, Case{128, 0, 0}, Case{-128, 255, 255}}) {
        Canvas canvas = cleared();
        set_red(canvas, 0, 0, 100);
        set_red(canvas, 1, 0, 200);
        canvas.text_label(Sprite{.width = 10, .height = 10}, "A", 0x40'C8'64'0A);  // alpha 0x40
        canvas.fade(c.level);
        const auto from_0 = uint8_t(std::clamp(-2 * c.level, 0, 255));
        EXPECT_EQ(canvas_rgba(canvas, 0, 0), (Rgba{c.from_100, from_0, from_0, 255})) << c.level;
        EXPECT_EQ(canvas_rgba(canvas, 1, 0)[0], c.from_200) << c.level;
        const auto clamp = [&](int v) { return uint8_t(std::clamp(v - 2 * c.level, 0, 255)); };
        // Labels get the same shift as the pixels, so text fades with the picture. Their alpha
        // becomes 255 even at level 0, whatever it was before.
        EXPECT_EQ(canvas.labels.at(0).color, (std::array<uint8_t, 4>{clamp(10), clamp(100), clamp(200), 255})) << c.level;
    }
}

// The same call either draws the sprite's own artwork or records a line of text in its place,
// never both.
TEST(CanvasLabels, TextModeChoosesTheFont) {
    const auto image = morvek_test::solid_picture(40, 10, word(31, 31, 31));
    Sprite s = whole(image);
    s.position = {100, 20};

    Canvas art = cleared();
    art.label(s, "START", 0xFFFFFFFF);
    EXPECT_TRUE(art.labels.empty());
    EXPECT_EQ(drawn_pixels(art).size(), 400u);

    Canvas wide = cleared(640);
    wide.text_mode = true;
    s.scale = {2, -1.5f};
    wide.label(s, "START", 0x80'30'20'10);
    EXPECT_TRUE(drawn_pixels(wide).empty());
    ASSERT_EQ(wide.labels.size(), 1u);
    const auto& run = wide.labels[0];
    EXPECT_EQ(run.text, "START");
    // Label coordinates are in units of a 320-wide screen: on a 640 canvas x 100 becomes 50, and
    // the width 40 × 2 becomes 40. Vertically the height is 10 × 1.5 = 15 with the sign of the
    // scale dropped, which gives the size 0.8 × 15 = 12 and lifts y by 0.6 × 15 = 9.
    EXPECT_FLOAT_EQ(run.x, 50);
    EXPECT_FLOAT_EQ(run.y, 20 - 0.6f * 15);
    EXPECT_EQ(run.color, (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 0x80}));
    EXPECT_FLOAT_EQ(run.size, 12);
    EXPECT_FLOAT_EQ(run.max_width, 40);
    EXPECT_TRUE(run.centred);

    // text_label records whatever the mode; the size is capped at 14.
    art.text_label(Sprite{.height = 30}, "tall", 0);
    // A scale that is not a number must also end at the cap, so that no such size reaches the text
    // drawing.
    art.text_label(Sprite{.height = 30, .scale = {1, std::numeric_limits<float>::quiet_NaN()}}, "nan", 0);
    ASSERT_EQ(art.labels.size(), 2u);
    EXPECT_FLOAT_EQ(art.labels[0].size, 14);
    EXPECT_FLOAT_EQ(art.labels[1].size, 14);
}

TEST(CanvasLabels, ColorAndLightMakeCopies) {
    const Sprite s{.light = {1, 2, 3}};
    // The lowest byte is red, so 0xFF302010 gives light 16, 32, 48; the top byte plays no part in
    // the light.
    EXPECT_EQ(s.color(0xFF'30'20'10).light, (std::array<float, 3>{16, 32, 48}));
    EXPECT_EQ(s.light_level(300).light, (std::array<float, 3>{255, 255, 255}));
    EXPECT_EQ(s.light_level(-4).light, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(s.light_level(77).light, (std::array<float, 3>{77, 77, 77}));
    // The calls return changed copies, so one sprite can serve as a template for several draws.
    EXPECT_EQ(s.light, (std::array<float, 3>{1, 2, 3}));
}

// The picture is drawn as bands around the hole. Comparing with a full drawing proves that the
// bands keep their place, and the counts prove that they neither overlap the hole nor leave gaps.
TEST(CanvasBackground, DrawsAroundTheHole) {
    // Texel i of an 8 × 6 picture has red i % 31 + 1, so the bands land where
    // the whole picture would.
    std::vector<uint16_t> words;
    for (uint16_t i = 0; i < 48; ++i) words.push_back(word(i % 31 + 1, 0, 0));
    const auto image = morvek_test::picture(8, 6, words);
    Canvas full = cleared();
    full.sprite(whole(image));

    struct Case {
        const char* name;
        Hole hole;
        size_t drawn;
    };
    // The hole is clipped to the picture before it is subtracted. At (6, 2) with size 5 × 2 just
    // columns 6 and 7 exist, so 4 of 48 pixels go and 44 stay; at row 4 with height 9 two rows of
    // 8 go and 32 stay.
    const Case cases[] = {
        {"covers the image", {0, 0, 8, 6}, 0},
        {"empty at the origin", {0, 0, 0, 0}, 48},
        {"inside", {2, 1, 3, 2}, 42},
        {"at the right edge", {5, 2, 3, 2}, 42},
        {"past the right edge", {6, 2, 5, 2}, 44},
        {"past the bottom", {0, 4, 8, 9}, 32},
    };
    for (const auto& c : cases) {
        Canvas canvas = cleared();
        canvas.background_without(image, c.hole);
        const auto drawn = drawn_pixels(canvas);
        EXPECT_EQ(drawn.size(), c.drawn) << c.name;
        for (const auto& [x, y] : drawn) {
            EXPECT_EQ(canvas_rgba(canvas, x, y), canvas_rgba(full, x, y)) << c.name;
            // The 8 × 6 picture is centred on (160, 120), so its top-left pixel is (156, 117);
            // subtracting that turns canvas positions back into picture coordinates.
            const uint32_t u = x - 156, v = y - 117;
            EXPECT_FALSE(u >= c.hole.x && u < c.hole.x + c.hole.width && v >= c.hole.y && v < c.hole.y + c.hole.height)
                << c.name;
        }
    }
}

}  // namespace
