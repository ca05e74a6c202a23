/*
 * Checks how paint calls on a recording canvas turn into a Frame. Each call adds vertices in clip
 * space and a batch that covers their range, and the batch names its picture by a key that also
 * leads to the frame's images and smooth set. Keys come from a picture's content, so the tests
 * compute the expected ones with the same identity function, and one test compares that function
 * with a hash made in Python. Most tests paint a call or two and read the frame back, while the
 * last ones repaint a whole title screen to check batch order and the picture cache.
 */
#include "pc/frontend/draw.h"

#include <gtest/gtest.h>

#include <sstream>

#include "assets/texture/vram.h"
#include "pc/frontend/raster.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace {

using morvek_pc::frontend::draw::Frame;
using morvek_pc::frontend::draw::GpuVertex;
using morvek_pc::frontend::raster::Blend;
using morvek_pc::frontend::raster::Canvas;
using morvek_pc::frontend::raster::Sprite;
using morvek_pc::frontend::raster::Vertex;
using morvek_test::word;
namespace draw = morvek_pc::frontend::draw;
namespace raster = morvek_pc::frontend::raster;
namespace pixels = morvek_pc::visuals::pixels;

using morvek_test::at;
using morvek_test::whole;

TEST(DrawFrame, SpritesOfOneImageShareItsEntry) {
    const auto image = morvek_test::solid_picture(8, 8, word(31, 0, 0));
    Canvas canvas = morvek_test::recording_canvas();
    canvas.sprite(whole(image));
    Sprite second = whole(image);
    second.blend = Blend::Add;
    canvas.sprite(second);
    const Frame& frame = *canvas.frame;
    // The picture is shared but the batches are not: the blend belongs to the batch. Ranges are
    // half-open, so the first sprite's six vertices are 0-5 and the second starts at 6.
    ASSERT_EQ(frame.batches.size(), 2u);
    EXPECT_EQ(frame.images.size(), 1u);
    const std::string id = draw::identity(draw::pixels(image));
    EXPECT_EQ(frame.batches[0], (draw::Batch{id, 0, 6, Blend::Opaque}));
    EXPECT_EQ(frame.batches[1], (draw::Batch{id, 6, 12, Blend::Add}));
    EXPECT_EQ(*frame.images.at(id), draw::pixels(image));
    EXPECT_TRUE(frame.smooth.empty());
}

TEST(DrawFrame, SpriteCornersAndTexelRange) {
    // Texels 16-47 of a 64-wide picture, drawn at scale 2 on a 640-wide
    // canvas, 30 pixels right of the centre.
    const auto image = morvek_test::solid_picture(64, 4, word(0, 31, 0));
    Canvas canvas = morvek_test::recording_canvas(640);
    // The position is the sprite's centre, measured from the canvas centre. 32 texels at scale 2
    // are 64 wide, centred on 320 + 30 = 350, so x runs from 318 to 382. The height of 8 around
    // 120 gives 116 to 124.
    canvas.sprite(Sprite{.source_x = 16, .width = 32, .height = 4, .position = {30, 0}, .scale = {2, 2}, .image = &image,
                         .light = {64, 128, 256}});
    const auto& v = canvas.frame->vertices;
    ASSERT_EQ(v.size(), 6u);
    // Corner order 0, 1, 2, 0, 2, 3 of (0,0), (w,0), (w,h), (0,h).
    const std::array<std::array<float, 2>, 6> canvas_xy{{{318, 116}, {382, 116}, {382, 124}, {318, 116}, {382, 124}, {318, 124}}};
    // Texture coordinates are fractions of the whole picture: 16 / 64 = 0.25 and (16 + 32) / 64 =
    // 0.75.
    const std::array<std::array<float, 2>, 6> uv{{{0.25f, 0}, {0.75f, 0}, {0.75f, 1}, {0.25f, 0}, {0.75f, 1}, {0.25f, 1}}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].position[0], canvas_xy[i][0] / 640 * 2 - 1) << i;
        // Canvas y grows downwards and clip y upwards, hence the minus sign.
        EXPECT_FLOAT_EQ(v[i].position[1], -(canvas_xy[i][1] / 240 * 2 - 1)) << i;
        EXPECT_FLOAT_EQ(v[i].uv[0], uv[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].uv[1], uv[i][1]) << i;
        // Every corner carries the range of the part drawn, so sampling can be kept from reaching
        // the texels beside it.
        EXPECT_EQ(v[i].uv_bounds, (std::array<float, 4>{0.25f, 0, 0.75f, 1})) << i;
        // Light 128 is neutral and becomes 1. 256 becomes 2 and is not cut off, so a sprite can be
        // drawn brighter than its picture.
        EXPECT_EQ(v[i].color, (std::array<float, 3>{0.5f, 1, 2})) << i;
        EXPECT_EQ(v[i].room, 0);
    }
}

TEST(DrawFrame, ClipPositionsFollowTheFrameSize) {
    Frame frame = Frame::create({640, 240}, nullptr);
    // Coordinates passed here are already fractions and go through unchanged, and the bounds are
    // the whole picture, where a sprite's are its source part.
    frame.textured("white", std::make_shared<const pixels::Image>(pixels::Image{1, 1, {255, 255, 255, 255}}),
                   {at(320, 120, 0.3f, 0.7f), at(0, 0, 1, 1), at(640, 240)}, Blend::Average);
    ASSERT_EQ(frame.vertices.size(), 3u);
    EXPECT_EQ(frame.vertices[0].position, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(frame.vertices[1].position, (std::array<float, 2>{-1, 1}));
    EXPECT_EQ(frame.vertices[2].position, (std::array<float, 2>{1, -1}));
    EXPECT_EQ(frame.vertices[0].uv, (std::array<float, 2>{0.3f, 0.7f}));
    EXPECT_EQ(frame.vertices[0].uv_bounds, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(frame.batches.at(0), (draw::Batch{"white", 0, 3, Blend::Average}));
    EXPECT_EQ(frame.size, (std::array<float, 2>{640, 240}));
}

TEST(DrawFrame, TexturedKeepsTheFirstImageOfAKey) {
    Frame frame = Frame::create({320, 240}, nullptr);
    const auto first = std::make_shared<const pixels::Image>(pixels::Image{1, 1, {1, 2, 3, 4}});
    const auto second = std::make_shared<const pixels::Image>(pixels::Image{1, 1, {5, 6, 7, 8}});
    frame.textured("picker", first, {at(0, 0), at(1, 0), at(0, 1)}, Blend::Opaque);
    frame.textured("picker", second, {at(0, 0), at(1, 0), at(0, 1)}, Blend::Opaque);
    // The pointers are compared, so the first picture itself must be kept. The second call still
    // gets its batch but is drawn with the first picture; whoever picks the keys must use a new
    // one when the content changes.
    EXPECT_EQ(frame.images.at("picker"), first);
    EXPECT_EQ(frame.batches.size(), 2u);
}

TEST(DrawFrame, ReplacementsAreKeyedHdAndSmooth) {
    const auto image = morvek_test::solid_picture(64, 4, word(0, 0, 31));
    const std::string id = draw::identity(draw::pixels(image));
    const auto hd = std::make_shared<const pixels::Image>(pixels::Image{2, 2, std::vector<uint8_t>(16, 200)});
    // Replacements are looked up by the identity of the original picture's pixels.
    auto replacements = std::make_shared<const draw::Replacements>(draw::Replacements{{id, hd}});
    Canvas canvas = morvek_test::recording_canvas(320, replacements);
    canvas.sprite(Sprite{.source_x = 16, .width = 32, .height = 4, .image = &image});
    const Frame& frame = *canvas.frame;
    // The suffix keeps the replacement apart from the original, which is not stored in the frame
    // when it is replaced.
    EXPECT_EQ(frame.batches.at(0).key, id + ":hd");
    EXPECT_EQ(frame.smooth, (std::set<std::string>{id + ":hd"}));
    ASSERT_EQ(frame.images.size(), 1u);
    EXPECT_EQ(frame.images.at(id + ":hd"), hd);
    // The fractions still come from the original's 64 texels, 16 / 64 and 48 / 64, although the
    // replacement is 2 wide. The same part is shown at whatever size the replacement has.
    EXPECT_FLOAT_EQ(frame.vertices.at(0).uv[0], 0.25f);
    EXPECT_FLOAT_EQ(frame.vertices.at(1).uv[0], 0.75f);

    // A picture the map lacks is not replaced.
    const auto other = morvek_test::solid_picture(4, 4, word(0, 9, 31));
    canvas.sprite(whole(other));
    EXPECT_EQ(frame.batches.at(1).key, draw::identity(draw::pixels(other)));
    EXPECT_EQ(frame.smooth.size(), 1u);
}

TEST(DrawFrame, OneSmoothSpriteSmoothsTheImage) {
    const auto image = morvek_test::solid_picture(8, 8, word(3, 3, 3));
    Canvas canvas = morvek_test::recording_canvas();
    canvas.sprite(whole(image));
    Sprite smooth = whole(image);
    smooth.smooth = true;
    canvas.sprite(smooth);
    canvas.sprite(whole(image));
    const auto id = draw::identity(draw::pixels(image));
    // Smoothing is stored per picture and not per batch, so the sprites before and after the
    // smooth one are smoothed too.
    EXPECT_EQ(canvas.frame->smooth, (std::set<std::string>{id}));
}

TEST(DrawFrame, ImageTrianglesKeepTheirRemainder) {
    const auto image = morvek_test::solid_picture(10, 20, word(3, 3, 3));
    Canvas canvas = morvek_test::recording_canvas();
    // Seven vertices make two triangles and one left over. The last one has the smallest u and the
    // largest v of the call: without it the bounds would start at 1 / 10 and end at 18 / 20, with
    // it they start at 0 and end at 1.
    const std::array<Vertex, 7> seven{at(0, 0, 1, 2), at(8, 0, 9, 2), at(0, 8, 1, 18), at(1, 1, 5, 5),
                                      at(2, 2, 5, 5), at(3, 1, 5, 5), at(7, 7, 0, 20)};
    canvas.image_triangles(image, seven, 7, Blend::AddQuarter);
    const Frame& frame = *canvas.frame;
    ASSERT_EQ(frame.vertices.size(), 7u);
    EXPECT_EQ(frame.batches.at(0).end, 7u);
    EXPECT_EQ(frame.batches.at(0).blend, Blend::AddQuarter);
    // Bounds span every vertex of the call, the remainder's too.
    EXPECT_EQ(frame.vertices[0].uv_bounds, (std::array<float, 4>{0, 0.1f, 0.9f, 1}));
    EXPECT_FLOAT_EQ(frame.vertices[1].uv[0], 0.9f);
    EXPECT_FLOAT_EQ(frame.vertices[2].uv[1], 0.9f);
}

TEST(DrawFrame, FadesSubtractTwiceTheLevel) {
    struct Case {
        int32_t level;
        size_t vertices;
        float color;
    };
    // Level 32 subtracts 64, which as a colour is 64 / 255, about 0.25. Level 200 would subtract
    // 400 and is held at 255, colour 1. Levels of 0 and below paint nothing.
    for (const Case c : {Case{0, 0, 0}, Case{-64, 0, 0}, Case{32, 6, 64 * 128.0f / 255 / 128}, Case{200, 6, 1.0f}}) {
        Canvas canvas = morvek_test::recording_canvas(640);
        // The label starts at 0x64, which is 100 per channel. It is not part of the frame's
        // vertices, so the fade has to darken it separately.
        canvas.text_label(Sprite{.height = 10}, "A", 0x00'64'64'64);
        canvas.fade(c.level);
        const Frame& frame = *canvas.frame;
        EXPECT_EQ(canvas.labels.at(0).color[3], 255) << c.level;
        // Level 32 gives 100 - 64 = 36 and level 200 is held at 0. Level -64 brightens the label
        // to 228 although no quad is painted for it.
        EXPECT_EQ(canvas.labels.at(0).color[0], std::clamp(100 - 2 * c.level, 0, 255)) << c.level;
        ASSERT_EQ(frame.vertices.size(), c.vertices) << c.level;
        if (c.vertices == 0) continue;
        const std::string key = draw::identity(pixels::Image{1, 1, {255, 255, 255, 128}});
        EXPECT_EQ(frame.batches.at(0), (draw::Batch{key, 0, 6, Blend::Subtract}));
        EXPECT_EQ(*frame.images.at(key), (pixels::Image{1, 1, {255, 255, 255, 128}}));
        // The quad covers all of clip space, so it fits a canvas of any width.
        const std::array<std::array<float, 2>, 6> clip{{{-1, 1}, {1, 1}, {1, -1}, {-1, 1}, {1, -1}, {-1, -1}}};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(frame.vertices[i].position, clip[i]) << i;
            EXPECT_EQ(frame.vertices[i].uv, (std::array<float, 2>{0, 0}));
            EXPECT_FLOAT_EQ(frame.vertices[i].color[2], c.color) << c.level;
        }
    }
}

TEST(DrawFrame, ModelTrianglesKeyTheirRegionOnce) {
    // A 15-bit 16 × 16 picture at word 64 of row 0: page 1, texels 0-15.
    constexpr uint16_t kDirectPage = 1 | 2 << 7;
    const auto vram = morvek_test::vram_with({{.x = 64, .y = 0, .width = 16, .height = 16, .fill = 0x0421}});
    Canvas canvas = morvek_test::recording_canvas();
    const uint64_t texture = raster::texture_word(kDirectPage, 0);
    for (int i = 0; i < 10; ++i) {
        const float o = float(i);
        // The corners move with i, but the texture box stays inside the one uploaded picture, so
        // the ten triangles share a single region: the whole 16 × 16 picture and not their own
        // smaller boxes. Batches are not merged, even with equal key and blend.
        canvas.model_triangle(vram, texture, {at(o, 0, 2 + o * 0.5f, 4), at(o + 9, 0, 8, 4), at(o, 9, 2, 12)}, Blend::Add);
    }
    const Frame& frame = *canvas.frame;
    ASSERT_EQ(frame.regions.size(), 1u);
    const auto& [region, key] = *frame.regions.begin();
    EXPECT_EQ(region.width, 16);
    EXPECT_EQ(region.height, 16);
    EXPECT_EQ(frame.images.size(), 1u);
    EXPECT_EQ(key, draw::identity(pixels::Image{16, 16, region.original_pixels(vram)}));
    ASSERT_EQ(frame.batches.size(), 10u);
    for (const auto& batch : frame.batches) EXPECT_EQ(batch.key, key);
    // Normalised to the region; the bounds are the whole region.
    EXPECT_FLOAT_EQ(frame.vertices[0].uv[0], 2.0f / 16);
    EXPECT_FLOAT_EQ(frame.vertices[1].uv[0], 0.5f);
    EXPECT_FLOAT_EQ(frame.vertices[2].uv[1], 0.75f);
    EXPECT_EQ(frame.vertices[0].uv_bounds, (std::array<float, 4>{0, 0, 1, 1}));

    // Untextured: the white pixel sampled at its centre.
    canvas.model_triangle(vram, 0, {at(0, 0), at(9, 0), at(0, 9)}, Blend::Opaque);
    const std::string white = draw::identity(pixels::Image{1, 1, {255, 255, 255, 255}});
    EXPECT_EQ(frame.batches.back(), (draw::Batch{white, 30, 33, Blend::Opaque}));
    EXPECT_EQ(frame.vertices.back().uv, (std::array<float, 2>{0.5f, 0.5f}));
}

TEST(DrawFrame, ModelBoxOutsideAnyPictureIsItsOwnRegion) {
    constexpr uint16_t kDirectPage = 1 | 2 << 7;
    const morvek_assets::texture::Vram vram;
    Frame frame = Frame::create({320, 240}, nullptr);
    // u beyond the page caps the box's minimum at 255.
    frame.model(vram, raster::texture_word(kDirectPage, 0), {at(0, 0, 300, 2), at(9, 0, 301, 2), at(0, 9, 300, 5)},
                Blend::Opaque);
    ASSERT_EQ(frame.regions.size(), 1u);
    const auto& region = frame.regions.begin()->first;
    EXPECT_EQ(region.u, 255);
    EXPECT_EQ(region.v, 2);
    EXPECT_EQ(region.width, 301 - 255 + 1);
    EXPECT_EQ(region.height, 4);
}

TEST(DrawIdentity, MatchesPython) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "no python3";
    std::vector<uint16_t> words;
    for (uint32_t i = 0; i < 15; ++i) words.push_back(static_cast<uint16_t>(i * 0x1357 + (i % 3 == 0 ? 0x8000 : 0)));
    // These three words make sure every kind of alpha occurs: 0 is fully transparent, a word with
    // the top bit set gets 128, and any other gets 255. 0x8000 and 0 are both black and differ in
    // alpha alone.
    words[4] = 0x0000;
    words[5] = 0x8000;
    words[6] = 0x7FFF;
    const auto image = morvek_test::picture(5, 3, words);
    std::ostringstream list;
    for (const auto w : words) list << w << ',';
    // The script builds the identity on its own: width and height as little-endian 16-bit numbers,
    // then four bytes per pixel, hashed with SHA-256 and cut to 32 hex digits. The size is part of
    // the hash, so equal pixels in another shape get another key.
    const std::string script =
        "import hashlib, struct\n"
        "words = [" + list.str() + "]\n"
        "def channel(c): return c * 255 // 31\n"
        "out = bytearray(struct.pack('<HH', 5, 3))\n"
        "for w in words:\n"
        "    a = 0 if w == 0 else (128 if w & 0x8000 else 255)\n"
        "    out += bytes([channel(w & 31), channel((w >> 5) & 31), channel((w >> 10) & 31), a])\n"
        "print(hashlib.sha256(bytes(out)).hexdigest()[:32])\n";
    const auto result = morvek_test::run({"python3", "-c", script});
    ASSERT_EQ(result.status, 0) << result.err;
    // Python's print ends the line, hence the added newline.
    EXPECT_EQ(draw::identity(draw::pixels(image)) + "\n", result.out);
}

// A title-like repaint: a background, a recoloured logo and a few sprites.
struct Title {
    morvek_assets::frontend::Image background = morvek_test::solid_picture(320, 240, word(2, 4, 8));
    morvek_assets::frontend::Image logo;
    morvek_assets::frontend::Image glyphs = morvek_test::solid_picture(64, 16, word(31, 31, 0, true));

    Title() {
        // A 4-bit palette picture whose entries the title recolours.
        auto parsed = morvek_assets::frontend::Image::parse(morvek_test::tim(
            8 | 0, {{.x = 0, .y = 480, .width = 16, .height = 1, .fill = 0x0100},
                    {.x = 0, .y = 0, .width = 4, .height = 8, .fill = 0x3210}}));
        // An ASSERT cannot be used in a constructor because it returns from the function. The
        // failure is recorded here, and the check below keeps a failed result from being read.
        EXPECT_TRUE(parsed) << parsed.error();
        if (parsed) logo = std::move(*parsed);
    }

    // Recording and painting canvases both go through this function, and the tests rely on its
    // order: the logo is the second call, so it is batch 1.
    void paint(Canvas& canvas) const {
        canvas.clear();
        canvas.sprite(whole(background));
        Sprite l = whole(logo);
        l.position = {0, -40};
        canvas.sprite(l);
        // The four glyphs are different parts of one picture, at x -60, -20, 20 and 60, so they
        // share a key but make four batches.
        for (int i = 0; i < 4; ++i) {
            Sprite g{.source_x = uint32_t(16 * i), .width = 16, .height = 16, .position = {-60.0f + 40 * i, 60},
                     .image = &glyphs, .blend = Blend::Add};
            canvas.sprite(g);
        }
        canvas.image_triangles(glyphs, std::array<Vertex, 3>{at(10, 10, 0, 0), at(50, 10, 63, 0), at(10, 50, 0, 15)}, 3,
                               Blend::Average);
        canvas.fade(20);
    }
};

TEST(DrawRecording, OneBatchPerPaintingCallInOrder) {
    const Title title;
    Canvas canvas = morvek_test::recording_canvas();
    title.paint(canvas);
    const Frame& frame = *canvas.frame;
    const std::string background = draw::identity(draw::pixels(title.background));
    const std::string logo = draw::identity(draw::pixels(title.logo));
    const std::string glyphs = draw::identity(draw::pixels(title.glyphs));
    const std::string fade = draw::identity(pixels::Image{1, 1, {255, 255, 255, 128}});
    std::vector<std::pair<std::string, Blend>> got;
    for (const auto& b : frame.batches) got.emplace_back(b.key, b.blend);
    const std::vector<std::pair<std::string, Blend>> expected{
        {background, Blend::Opaque}, {logo, Blend::Opaque},  {glyphs, Blend::Add},       {glyphs, Blend::Add},
        {glyphs, Blend::Add},        {glyphs, Blend::Add},   {glyphs, Blend::Average}, {fade, Blend::Subtract}};
    EXPECT_EQ(got, expected) << morvek_test::batch_dump(frame);
    // Six sprites of six vertices, one triangle and the fade's quad: 36 + 3 + 6 = 45. The four
    // images are the background, the logo, the glyphs and the fade's pixel.
    EXPECT_EQ(frame.vertices.size(), 6u * 6 + 3 + 6);
    EXPECT_EQ(frame.images.size(), 4u);
    // Recording left the pixels as they were.
    EXPECT_EQ(morvek_test::canvas_rgba(canvas, 10, 10), (morvek_test::Rgba{0, 0, 0, 0}));

    // Without a frame the same calls paint pixels. The background's blue, 8 of 31, is about 65 and
    // fade(20) takes away 40, so this point must not come out black.
    Canvas painting = Canvas::create(320);
    title.paint(painting);
    EXPECT_NE(morvek_test::canvas_rgba(painting, 160, 230), (morvek_test::Rgba{0, 0, 0, 255}));
}

TEST(DrawRecording, TheIdentityCacheChangesNoRecordedByte) {
    Title title;
    Canvas cached = Canvas::create(320);
    Canvas plain = Canvas::create(320);
    plain.pictures.enabled = false;
    // Each repaint starts with a new frame, while the picture cache belongs to the canvas and
    // lives on. The second repaint of a canvas is therefore the one that can use cached pictures.
    const auto repaint = [&](Canvas& canvas) {
        canvas.frame = Frame::create({320, 240}, nullptr);
        title.paint(canvas);
        return std::move(*canvas.frame);
    };
    const Frame first = repaint(cached);
    const Frame again = repaint(cached);
    EXPECT_TRUE(morvek_test::same_frame(first, repaint(plain)));
    EXPECT_TRUE(morvek_test::same_frame(again, first));
    // A steady screen keeps the very pictures.
    for (const auto& batch : first.batches) {
        // The fade's pixel is not one of the title's pictures, so it is not held to the same rule.
        // For the others the pointers are compared: equal content in a new copy would fail.
        if (batch.blend == Blend::Subtract) continue;
        EXPECT_EQ(again.images.at(batch.key), first.images.at(batch.key)) << batch.key;
    }

    // Recolouring one palette entry gives the logo a new key, and only it.
    title.logo.recolor(1, word(31, 0, 31));
    const Frame recoloured = repaint(cached);
    EXPECT_TRUE(morvek_test::same_frame(recoloured, repaint(plain)));
    const std::string old_logo = first.batches[1].key;
    const std::string new_logo = recoloured.batches[1].key;
    EXPECT_NE(new_logo, old_logo);
    EXPECT_EQ(new_logo, draw::identity(draw::pixels(title.logo)));
    for (size_t i = 0; i < first.batches.size(); ++i) {
        if (i == 1) continue;
        EXPECT_EQ(recoloured.batches[i].key, first.batches[i].key) << i;
    }
    // The background is still the same object, so recolouring the logo did not throw the other
    // cached pictures away.
    EXPECT_EQ(recoloured.images.at(first.batches[0].key), first.images.at(first.batches[0].key));
}

}  // namespace
