// The prologue's, the introduction's and the results screen's recorded
// pictures replayed on Mesa, as the native window paints them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pc/frontend/gpu.h"
#include "pc/morvek2/native/film/film.h"
#include "pc/morvek2/native/presentation/film/drawing.h"
#include "pc/morvek2/native/presentation/results/drawing.h"
#include "pc/renderer/overlay.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native {
namespace {

namespace fgpu = frontend::gpu;
namespace overlay = renderer::overlay;
using morvek_test::CampaignDisc;

class GlMorvek2Film : public morvek_test::GlTest {
protected:
    // The frame replayed into a 320 × 240 target cleared to opaque black.
    morvek_test::Pixels replay(const presentation::SharedFrame& frame) {
        const auto format = gpu::TextureFormat::Rgba8Unorm;
        const uint32_t w = uint32_t(frame->size[0]), h = uint32_t(frame->size[1]);
        const auto target = device().create_texture({"Target", {w, h, 1}, 1, 1, gpu::TextureDimension::D2, format,
                                                     gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        overlay::Resources resources;
        fgpu::register_target(resources, format);
        auto encoder = device().create_command_encoder("Replay");
        const fgpu::Paint paint{0, frame};
        paint.prepare(device(), device().queue(), {w, h, 1}, encoder, resources);
        {
            auto pass = encoder.begin_render_pass(
                {"Replay", {{target.create_view(), std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 1}}}, std::nullopt});
            paint.paint(pass, resources);
            pass.end();
        }
        device().queue().submit(encoder.finish());
        return morvek_test::read_texture(device(), target);
    }
};

// Sheet A's column k white at x = k within it.
morvek_assets::frontend::Image lined(size_t columns, size_t height) {
    std::vector<uint16_t> words(columns * 16 * height, 0);
    for (size_t k = 0; k < columns; ++k)
        for (size_t y = 0; y < height; ++y) words[y * columns * 16 + k * 16 + k % 16] = morvek_test::word(31, 31, 31);
    return morvek_test::picture(columns * 16, height, words);
}

TEST_F(GlMorvek2Film, PrologueColumnsLandAtTheirOffsetsAndTheFadeDarkensThem) {
    film::Prologue prologue = film::Prologue::load(CampaignDisc::shared().input()).value();
    prologue.assets.columns = lined(16, 40);
    prologue.assets.columns_tail = lined(4, 40);
    prologue.state.lines = {{0, 40, 128}, {16, -60, 128}};
    prologue.state.fade_level = 0;
    const auto bright = replay(presentation::film::prologue(prologue, nullptr, presentation::no_artwork()));
    bright.write_png("morvek2_prologue_columns");
    // Column 0 is sheet A's last strip (its line at 15), centred at x = 200;
    // column 16 sheet B's last (its line at 3), centred at x = 100.
    EXPECT_TRUE(bright.near(200 - 8 + 15, 120, {255, 255, 255, 255}, 8));
    EXPECT_TRUE(bright.near(100 - 8 + 3, 120, {255, 255, 255, 255}, 8));
    EXPECT_TRUE(bright.near(200, 120, {0, 0, 0, 255}));
    // The background, katari.tim, is the small picture at the centre.
    EXPECT_NE(bright.rgba(160, 120), (std::array<uint8_t, 4>{0, 0, 0, 255}));

    prologue.state.fade_level = 255;  // a fade of 128: black
    const auto dark = replay(presentation::film::prologue(prologue, nullptr, presentation::no_artwork()));
    dark.write_png("morvek2_prologue_faded");
    EXPECT_TRUE(dark.near(200 - 8 + 15, 120, {0, 0, 0, 255}));
    prologue.state.fade_level = 64;  // a fade of 32: a channel of 248 loses 64
    const auto half = replay(presentation::film::prologue(prologue, nullptr, presentation::no_artwork()));
    EXPECT_TRUE(half.near(200 - 8 + 15, 120, {184, 184, 184, 255}, 8));
}

// Three bands of `height` rows: band `row` in `colour` (its lower half in
// `lower` when given), the others green.
morvek_assets::frontend::Image banded(size_t width, size_t height, size_t row, uint16_t colour, uint16_t lower) {
    std::vector<uint16_t> words(width * height * 3, morvek_test::word(0, 31, 0));
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) words[(row * height + y) * width + x] = y < height / 2 ? colour : lower;
    return morvek_test::picture(width, height * 3, words);
}

TEST_F(GlMorvek2Film, TheIntroductionsTitleShowsItsRowOfPictureBAndTheTopOfPictureAAbove) {
    film::Introduction intro =
        film::Introduction::load(CampaignDisc::shared().input(), morvek_test::kCampaignSharedIntroduction).value();
    const size_t n = intro.assets.sheet_row;
    const uint16_t red = morvek_test::word(31, 0, 0), blue = morvek_test::word(0, 0, 31);
    // Picture B's third: 160 × 60 at the centre. Picture A's: 200 × 80, its
    // upper 40 rows centred 0.25 × 80 + 50 = 70 above the centre.
    intro.assets.title_sheet_small = banded(160, 60, n, red, red);
    intro.assets.title_sheet = banded(200, 80, n, blue, morvek_test::word(31, 31, 31));
    intro.state.fade_level = 0;
    const auto title = replay(presentation::film::introduction(intro, nullptr, presentation::no_artwork()));
    title.write_png("morvek2_introduction_title");
    EXPECT_TRUE(title.near(160, 120, {255, 0, 0, 255}, 8));
    EXPECT_TRUE(title.near(81, 91, {255, 0, 0, 255}, 8));
    EXPECT_TRUE(title.near(78, 120, {0, 0, 0, 255}));
    EXPECT_TRUE(title.near(160, 50, {0, 0, 255, 255}, 8));
    EXPECT_TRUE(title.near(61, 31, {0, 0, 255, 255}, 8));
    EXPECT_TRUE(title.near(258, 68, {0, 0, 255, 255}, 8));
    // Neither the lower half of A's third nor another band is drawn.
    EXPECT_TRUE(title.near(160, 75, {0, 0, 0, 255}));
    EXPECT_TRUE(title.near(160, 25, {0, 0, 0, 255}));
    EXPECT_TRUE(title.near(160, 160, {0, 0, 0, 255}));

    intro.state.fade_level = 256;  // the start: black
    const auto black = replay(presentation::film::introduction(intro, nullptr, presentation::no_artwork()));
    EXPECT_TRUE(black.near(160, 120, {0, 0, 0, 255}));
    EXPECT_TRUE(black.near(160, 50, {0, 0, 0, 255}));
}

TEST_F(GlMorvek2Film, TheResultsSheetLiesOverTheGreyBackdrop) {
    morvek_core::morvek2::progress::Results record;
    record.record.time_tenths = 12345;
    const results::Results screen =
        results::Results::load(CampaignDisc::shared().input(), record).value();
    const auto backdrop = std::make_shared<const morvek_assets::frontend::Image>(
        morvek_test::solid_picture(320, 240, uint16_t(10 * 0x0421)));
    const auto built = presentation::results::build(screen, backdrop, false, screen.sheets.result,
                                                     presentation::no_artwork());
    const auto pixels = replay(built.frame);
    pixels.write_png("morvek2_results");
    // Outside the 224-pixel sheet only the backdrop: level 10 of 31.
    EXPECT_TRUE(pixels.near(10, 10, {82, 82, 82, 255}, 3));
    EXPECT_TRUE(pixels.near(310, 230, {82, 82, 82, 255}, 3));
    // The sheet at half light: its texel (112, 200), index 8, is opaque and
    // replaces the backdrop; its flagged index 15 at (103, 200) adds to it.
    EXPECT_TRUE(pixels.near(160, 200, {33, 33, 33, 255}, 3));
    const auto added = pixels.rgba(151, 200);
    EXPECT_GT(added[0], 120);
    EXPECT_EQ(added[0], added[2]);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native
