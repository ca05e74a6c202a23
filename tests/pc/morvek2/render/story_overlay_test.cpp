// The cutscene overlay: the rectangles and images it adds for pictures,
// fades, portraits and the letterbox, in drawing order, and the caption.
#include "pc/morvek2/native/render/story/overlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pc/render_mesh/vertex.h"
#include "pc/renderer/renderer.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"

namespace {

namespace overlay = morvek_pc::morvek2::native::render::story::overlay;
namespace rm = morvek_pc::render_mesh;
namespace presentation = morvek_core::morvek2::story::presentation;
namespace commands = morvek_assets::morvek2::story::commands;
using morvek_assets::morvek2::story::resources::Picture;
using morvek_assets::morvek2::story::resources::Resources;

// Passed unchanged to each append here, so in the table of fades nothing but the fade itself
// differs from one frame to the next.
constexpr uint16_t kOverlayEvent = 17;

// Fills the picture with one opaque colour, four bytes a pixel, so 8 by 4 gives 128 bytes.
// Widening `width` to size_t before the product keeps large sizes from overflowing an int.
Picture overlay_picture(uint16_t width, uint16_t height, uint8_t red) {
    Picture p{width, height, {}};
    for (size_t i = 0; i < size_t(width) * height; ++i) p.pixels.insert(p.pixels.end(), {red, 10, 20, 255});
    return p;
}

// The tests pick entries by index: picture 1 is the 16 by 16 one, portrait 0 is 40 by 24, command
// 0 sets a caption and command 1 clears it. Indices 9, 3 and 7 are used elsewhere as ones past the
// end, so growing these lists can change what those cases mean.
Resources overlay_scene() {
    Resources r;
    r.pictures = {overlay_picture(8, 4, 200), overlay_picture(16, 16, 100)};
    r.portraits = {overlay_picture(40, 24, 50)};
    r.script.commands = {{0, commands::Caption{"Hello there", 30}}, {5, commands::ClearCaption{}}};
    return r;
}

// Averages all six corners of a quad. The two corners on the shared diagonal count twice, but
// their midpoint is the centre too, so the mean is still right: x values -10, 30, -10, 30, 30, -10
// give 60 / 6 = 10. A surface without vertices would divide by zero.
std::array<float, 2> overlay_centre(const morvek_pc::render_effects::Surface& s) {
    float x = 0, y = 0;
    for (const auto& v : s.vertices) {
        x += v.position[0];
        y += v.position[1];
    }
    return {x / float(s.vertices.size()), y / float(s.vertices.size())};
}

class GlMorvek2CutsceneOverlay : public morvek_test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the
        // frame would be built on an adapter that may not be there.
        if (IsSkipped()) return;
        frame_.emplace(adapter(), morvek_pc::renderer::Size{32, 32}, morvek_test::stage_vram());
    }
    // Valid only once SetUp has filled `frame_`; googletest does not run the body of a test whose
    // SetUp skipped.
    morvek_pc::renderer::Renderer& renderer() { return frame_->renderer; }
    std::optional<morvek_test::LitFrame> frame_;
};

// Builds vertices only and needs no device, hence a plain TEST outside the GPU fixture.
TEST(Morvek2CutsceneOverlay, RectanglesSpanTheirSizeAtTheirDepth) {
    std::vector<morvek_pc::render_effects::Surface> surfaces;
    // The result is held by reference and may lie inside `surfaces`, so everything about it is
    // checked before the next call can grow the vector and move its elements.
    const auto& wide = overlay::rectangle(surfaces, {10, -20}, {40, 8}, 48, {0.5f, 0.25f, 1}, 3, true);
    ASSERT_EQ(wide.vertices.size(), 6u);
    EXPECT_EQ(wide.depth, 48.0f);
    EXPECT_EQ(wide.blend, 3);
    // Centre plus and minus half the size: 10 ± 20 gives -10 and 30, -20 ± 4 gives -24 and -16.
    // Corners 0 and 4 are opposite ones, top left and bottom right, and the other tests subtract
    // them to measure a quad.
    const std::array<std::array<float, 2>, 6> corners{{{-10, -24}, {30, -24}, {-10, -16}, {30, -24}, {30, -16}, {-10, -16}}};
    for (size_t i = 0; i < 6; ++i) {
        const rm::Vertex& v = wide.vertices[i];
        EXPECT_EQ(v.position[0], corners[i][0]);
        EXPECT_EQ(v.position[1], corners[i][1]);
        // The whole-number depth stays on the surface, while each vertex gets it in millionths: 48
        // becomes a z of 0.000048.
        EXPECT_FLOAT_EQ(v.position[2], 48 * 0.000001f);
        EXPECT_EQ(v.color, (std::array<float, 3>{0.5f, 0.25f, 1}));
        EXPECT_EQ(v.flags, rm::SCREEN | rm::UI | rm::TRANSLUCENT | rm::SCREEN_WIDE);
        EXPECT_EQ(v.opacity, 1.0f);
    }
    // Blend 0 and a false last argument drop both extra flags, TRANSLUCENT and SCREEN_WIDE, that
    // the rectangle above carries.
    const auto& plain = overlay::rectangle(surfaces, {0, 0}, {2, 2}, 0, {0, 0, 0}, 0, false);
    EXPECT_EQ(plain.vertices[0].flags, rm::SCREEN | rm::UI);
}

TEST_F(GlMorvek2CutsceneOverlay, PictureFadesAsATable) {
    struct Case {
        int16_t fade;
        float backdrop;
        float image;
    };
    // The backdrop takes twice the fade over 255, clamped: 64 gives 128 / 255, while 128 gives 256
    // and stops at 1. The image takes the fade over 128 with no upper clamp, so 200 gives 1.5625.
    // A negative fade counts as 0 in both.
    const Case cases[] = {{64, 128.0f / 255, 0.5f}, {200, 1.0f, 200.0f / 128}, {128, 1.0f, 1.0f}, {-3, 0.0f, 0.0f}};
    const Resources r = overlay_scene();
    std::optional<uint32_t> slot;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        presentation::PresentationFrame frame;
        // Index 1 is the 16 by 16 picture; the corner positions checked below follow from that
        // size.
        frame.picture = presentation::ShownPicture{1, c.fade};
        std::vector<morvek_pc::render_effects::Surface> surfaces;
        // No caption is set in this frame, so no text comes back.
        EXPECT_TRUE(overlay::append(surfaces, r, frame, renderer(), kOverlayEvent).empty());
        // Reversed: the bars, then the picture, then its backdrop.
        ASSERT_EQ(surfaces.size(), 4u);
        const auto& image = surfaces[2];
        const auto& backdrop = surfaces[3];
        EXPECT_EQ(backdrop.depth, 48.0f);
        EXPECT_EQ(backdrop.blend, 3);
        EXPECT_FLOAT_EQ(backdrop.vertices[0].color[0], c.backdrop);
        EXPECT_TRUE(backdrop.vertices[0].flags & rm::SCREEN_WIDE);
        EXPECT_EQ(image.depth, 32.0f);
        EXPECT_FLOAT_EQ(image.vertices[0].color[1], c.image);
        EXPECT_TRUE(image.vertices[0].flags & rm::TEXTURED);
        EXPECT_NE(image.vertices[0].material, 0u);
        // Every frame binds the same key again: one entry, not one a frame.
        if (slot) {
            EXPECT_EQ(image.vertices[0].material, *slot);
        }
        slot = image.vertices[0].material;
        // 16 texels at 1.25 make 20 units, the coordinates running -0.5 to 0.5.
        EXPECT_EQ(image.vertices[0].position[0], -10.0f);
        EXPECT_EQ(image.vertices[4].position[1], 10.0f);
        EXPECT_EQ(image.vertices[0].uv, (std::array<float, 2>{-0.5f, -0.5f}));
        EXPECT_EQ(image.vertices[4].uv, (std::array<float, 2>{0.5f, 0.5f}));
    }
}

TEST_F(GlMorvek2CutsceneOverlay, ScreenRectanglesClampTheirColours) {
    presentation::PresentationFrame frame;
    // Each channel is clamped to 0..255 and divided by 255: -5 gives 0, 300 gives 1 and 51 gives
    // 0.2. The second entry sets the flag, and its blend of 0 then comes out as 3.
    frame.overlays = {{{-5, 300, 51}, false, 2}, {{255, 0, 0}, true, 0}};
    std::vector<morvek_pc::render_effects::Surface> surfaces;
    (void)overlay::append(surfaces, overlay_scene(), frame, renderer(), kOverlayEvent);
    // Two rectangles and the two letterbox bars, which are added even when a frame sets no
    // letterbox offset.
    ASSERT_EQ(surfaces.size(), 4u);
    const auto& first = surfaces[3];  // reversed
    EXPECT_EQ(first.vertices[0].color, (std::array<float, 3>{0.0f, 1.0f, 0.2f}));
    EXPECT_EQ(first.depth, 32.0f);
    EXPECT_EQ(first.blend, 2);
    EXPECT_EQ(surfaces[2].blend, 3);
    EXPECT_TRUE(first.vertices[0].flags & rm::SCREEN_WIDE);
}

TEST_F(GlMorvek2CutsceneOverlay, PortraitsSitOnTheirDarkening) {
    presentation::PresentationFrame frame;
    frame.portraits = {{0, {{30, -40}, 5}, 204}, {3, {{0, 0}, 5}, 255}};  // the second has no picture
    std::vector<morvek_pc::render_effects::Surface> surfaces;
    (void)overlay::append(surfaces, overlay_scene(), frame, renderer(), kOverlayEvent);
    // Portrait 0 brings a shade and an image and the bars bring two more; index 3 has no picture
    // and adds neither surface, not even its shade.
    ASSERT_EQ(surfaces.size(), 4u);
    const auto& image = surfaces[2];
    const auto& shade = surfaces[3];
    EXPECT_EQ(shade.depth, 64.0f);
    EXPECT_EQ(shade.blend, 3);
    // The shade divides 204 by 255, giving 0.8, while the image below divides the same 204 by 128,
    // giving about 1.59.
    EXPECT_FLOAT_EQ(shade.vertices[0].color[0], 0.8f);
    EXPECT_EQ(overlay_centre(shade), (std::array<float, 2>{30, -40}));
    // The shade stands 32 high against the picture's 24 but keeps its width of 40, so it shows
    // above and below the portrait only.
    EXPECT_EQ(shade.vertices[4].position[1] - shade.vertices[0].position[1], 32.0f);
    EXPECT_EQ(shade.vertices[4].position[0] - shade.vertices[0].position[0], 40.0f);
    EXPECT_FALSE(shade.vertices[0].flags & rm::SCREEN_WIDE);
    EXPECT_EQ(image.depth, 48.0f);
    EXPECT_FLOAT_EQ(image.vertices[0].color[0], 204.0f / 128);
    EXPECT_EQ(image.vertices[4].position[1] - image.vertices[0].position[1], 24.0f);
}

TEST_F(GlMorvek2CutsceneOverlay, LetterboxBarsAndNothingElse) {
    for (const int16_t offset : {int16_t(0), int16_t(40)}) {
        SCOPED_TRACE(offset);
        presentation::PresentationFrame frame;
        frame.letterbox = offset;
        frame.picture = presentation::ShownPicture{9, 128};  // past the pictures
        // The reversal must touch only the surfaces this call adds, so the empty one has to remain
        // at index 0.
        std::vector<morvek_pc::render_effects::Surface> surfaces(1);  // there before: keeps its place
        (void)overlay::append(surfaces, overlay_scene(), frame, renderer(), kOverlayEvent);
        ASSERT_EQ(surfaces.size(), 3u);
        EXPECT_TRUE(surfaces[0].vertices.empty());
        // The bars are 32 high and centred 104 from the middle, so at offset 0 the lower one
        // covers 88 to 120, the screen's edge. At 40 its centre is 144 and its top 128, wholly
        // outside.
        const float d = float(offset) + 104;
        EXPECT_EQ(overlay_centre(surfaces[1]), (std::array<float, 2>{0, d}));
        EXPECT_EQ(overlay_centre(surfaces[2]), (std::array<float, 2>{0, -d}));
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(surfaces[i].blend, 0);
            EXPECT_EQ(surfaces[i].depth, 0.0f);
            EXPECT_EQ(surfaces[i].vertices[0].color, (std::array<float, 3>{0, 0, 0}));
            EXPECT_EQ(surfaces[i].vertices[4].position[1] - surfaces[i].vertices[0].position[1], 32.0f);
        }
        if (offset == 40) {
            EXPECT_GE(surfaces[1].vertices[0].position[1], 120.0f);  // off screen
        }
    }
}

TEST_F(GlMorvek2CutsceneOverlay, CaptionsAsATable) {
    struct Case {
        std::optional<size_t> caption;
        bool text;
    };
    // The value is an index into the script's commands. Index 1 is the clearing command and 7 is
    // past the end; both give no text, as having no index does.
    const Case cases[] = {{std::nullopt, false}, {0, true}, {1, false}, {7, false}};
    for (const Case& c : cases) {
        // 99 only labels the trace of the case without a caption and is never used as an index.
        SCOPED_TRACE(c.caption.value_or(99));
        presentation::PresentationFrame frame;
        frame.caption = c.caption;
        std::vector<morvek_pc::render_effects::Surface> surfaces;
        const auto texts = overlay::append(surfaces, overlay_scene(), frame, renderer(), kOverlayEvent);
        ASSERT_EQ(texts.size(), c.text ? 1u : 0u);
        if (!c.text) continue;
        EXPECT_EQ(texts[0], (morvek_pc::fonts::Text{"Hello there", 0.0f, 90.0f, {255, 255, 255, 255}, 14.0f, 300.0f, true}));
    }
}

}  // namespace

// ---- Drawn over a grey scene ----------------------------------------------

#include "tests/support/vertex_builder.h"

namespace {

// A 16 × 16 picture: red on the left half, blue on the right.
Picture overlay_halves() {
    // Two halves rather than one colour, so the drawn frame shows whether the picture is mirrored.
    Picture p{16, 16, {}};
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 16; ++x)
            p.pixels.insert(p.pixels.end(), {uint8_t(x < 8 ? 255 : 0), 0, uint8_t(x < 8 ? 0 : 255), 255});
    return p;
}

TEST_F(GlMorvek2CutsceneOverlay, DrawnOverTheScene) {
    // At 320 by 240 one overlay unit is one pixel and the origin falls on (160, 120). The
    // picture's 20 units therefore cover columns 150 to 170, and the portrait at (-100, 60) is
    // centred on pixel (60, 180).
    morvek_test::LitFrame frame(adapter(), {320, 240}, morvek_test::stage_vram());
    morvek_test::VertexBuilder grey;
    // The grey quad fills the screen at z 0.9, far behind the overlay's millionths, and is double
    // sided so its winding does not matter.
    grey.flags(rm::SCREEN | rm::SCREEN_WIDE | rm::DOUBLE_SIDED).color({0.5f, 0.5f, 0.5f});
    auto scene = frame.renderer.upload(
        grey.quad({-160, -120, 0.9f}, {160, -120, 0.9f}, {160, 120, 0.9f}, {-160, 120, 0.9f}).build());

    Resources r;
    r.pictures = {overlay_halves()};
    Picture green{40, 20, {}};
    for (size_t i = 0; i < 40 * 20; ++i) green.pixels.insert(green.pixels.end(), {0, 255, 0, 255});
    r.portraits = {green};
    presentation::PresentationFrame shown;
    // At fade 128 both factors are exactly 1, so the backdrop works at full strength and the
    // picture keeps its own colours.
    shown.picture = presentation::ShownPicture{0, 128};
    shown.overlays = {{{255, 0, 0}, false, 1}};
    shown.portraits = {{0, {{-100, 60}, 5}, 128}};
    std::vector<morvek_pc::render_effects::Surface> surfaces;
    (void)overlay::append(surfaces, r, shown, frame.renderer, kOverlayEvent);
    // The surfaces are moved away here and must not be read afterwards.
    auto effects = frame.renderer.upload_effects(morvek_pc::render_effects::surface_geometry(std::move(surfaces)));
    const auto pixels = frame.draw(morvek_test::stage_camera(320.0f / 240.0f), {{&scene}, {}, {}}, &effects);
    pixels.write_png("morvek2_cutscene_overlay");

    const auto at = [&](uint32_t x, uint32_t y) { return pixels.rgba(x, y); };
    // The letterbox bars.
    for (const uint32_t y : {0u, 15u, 31u, 208u, 239u})
        for (const uint32_t x : {0u, 160u, 319u}) EXPECT_TRUE(pixels.near(x, y, {0, 0, 0, 255}, 2)) << x << " " << y;
    // The picture at 1.25 times its size around the centre (20 pixels
    // wide), red then blue; the red rectangle, in front of it, adds red.
    EXPECT_GT(at(151, 120)[0], 200);
    EXPECT_LT(at(151, 120)[2], 60);
    EXPECT_GT(at(168, 120)[2], 200);
    // The picture has no red in this half, so the red must come from the rectangle in front.
    EXPECT_GT(at(168, 120)[0], 200);
    EXPECT_LT(at(172, 120)[2], 60);  // past its right edge
    // Column 148 lies just left of the picture's edge at 150.
    EXPECT_LT(at(148, 110)[2], 60);
    // Beside it the backdrop took the grey away and the red rectangle tints
    // what is left.
    const auto beside = at(250, 60);
    EXPECT_GT(beside[0], 200);
    EXPECT_LT(beside[1], 40);
    EXPECT_LT(beside[2], 40);
    // The portrait shares the backdrop's depth and is drawn before it, so
    // under a picture it is darkened away with the scene.
    EXPECT_LT(at(60, 180)[1], 40);
}

}  // namespace
