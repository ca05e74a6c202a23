// The offscreen capture of a gameplay frame: a 1280 × 720 PNG of the drawn
// session, the HUD only when shown, and the summary line only after the
// picture was written.
#include "pc/morvek2/native/render/capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

#include "core/morvek2/hud.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "pc/render_effects/hud_layout.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
using morvek_pc::morvek2::native::Session;

class GlNativeCapture : public morvek_test::GlTest {};

// The retail look without the artwork pack.
morvek_pc::settings::Settings retail_settings() {
    morvek_pc::settings::Settings settings;
    settings.graphics = morvek_pc::settings::presets::preset(0);
    settings.graphics.asset_pack = false;
    return settings;
}

struct Captured {
    morvek_assets::Status status;
    std::string err;
    std::optional<morvek_test::Picture> picture;
};

Captured capture_to(Session& session, const morvek_pc::settings::Settings& settings,
                    const std::filesystem::path& path, morvek_pc::renderer::Size size = render::kCaptureSize) {
    testing::internal::CaptureStderr();
    Captured out{render::capture(session, settings, path.string(), size), testing::internal::GetCapturedStderr(),
                 {}};
    out.picture = morvek_test::read_png(path);
    return out;
}

std::array<uint8_t, 4> pixel(const morvek_test::Picture& picture, const Session& session, std::array<float, 3> at) {
    const auto [x, y] = morvek_test::drawn_pixel(session.world.camera.view, at, picture.width, picture.height);
    const size_t i = (size_t(y) * picture.width + size_t(x)) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]};
}

TEST_F(GlNativeCapture, WritesTheSessionsFrameThenItsSummary) {
    const morvek_test::TempDir dir;
    Session session = morvek_test::drawn_session();
    const uint32_t tick = session.world.tick;
    const Captured shot = capture_to(session, retail_settings(), dir / "frame.png");
    ASSERT_TRUE(shot.status.ok()) << shot.status.error();
    ASSERT_TRUE(shot.picture);
    std::filesystem::copy_file(dir / "frame.png", morvek_test::output_dir() / "morvek2_native_capture.png",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(shot.picture->width, 1280u);
    EXPECT_EQ(shot.picture->height, 720u);
    // The session was not advanced.
    EXPECT_EQ(session.world.tick, tick);

    // The floor away from the actors, in the stage ramp's green.
    const auto floor = pixel(*shot.picture, session, {-2500, 0, 4000});
    EXPECT_GT(floor[1], floor[0] + 40) << int(floor[0]) << " " << int(floor[1]) << " " << int(floor[2]);

    // The summary last, after the readback's own line.
    const auto& player = session.world.agents[session.world.player_id].actor.position;
    const std::string summary = "Native JP tick " + std::to_string(tick) + ": position (" + std::to_string(player.x) +
                                ", " + std::to_string(player.y) + ", " + std::to_string(player.z) + "); " +
                                std::to_string(session.world.agents.size()) + " actors; radar ";
    const size_t at = shot.err.find(summary);
    ASSERT_NE(at, std::string::npos) << shot.err;
    EXPECT_LT(shot.err.find("Saved"), at) << shot.err;
    EXPECT_TRUE(shot.err.ends_with("; pending []\n")) << shot.err;
}

TEST_F(GlNativeCapture, TheHudIsDrawnOnlyWhenShown) {
    const morvek_test::TempDir dir;
    Session bare = morvek_test::drawn_session();
    Session session = morvek_test::drawn_session();
    // The breath bar and its text-free frame: drawn only with the HUD.
    session.world.controls.hud.frame.push_back(morvek_core::morvek2::hud::Breath{100});
    morvek_pc::settings::Settings settings = retail_settings();
    const Captured shown = capture_to(session, settings, dir / "hud.png");
    settings.show_hud = false;
    const Captured hidden = capture_to(session, settings, dir / "plain.png");
    const Captured without = capture_to(bare, settings, dir / "bare.png");
    ASSERT_TRUE(shown.status.ok()) << shown.status.error();
    ASSERT_TRUE(hidden.status.ok()) << hidden.status.error();
    ASSERT_TRUE(shown.picture && hidden.picture && without.picture);
    EXPECT_NE(shown.picture->rgba, hidden.picture->rgba);
    EXPECT_EQ(hidden.picture->rgba, without.picture->rgba);
}

// The kit's health digits as a player reads them at 1280 × 720 and at
// 1920 × 1080, where the screen plane is 4.5 pixels a line: each glyph lies
// inside the picture, at least 16 rows tall, in whole pixels per texel (so
// every one of its five texel rows is the same height), and equal digits
// look alike.
TEST_F(GlNativeCapture, TheKitsHealthDigitsReadAtBothSizes) {
    namespace m2hud = morvek_core::morvek2::hud;
    const morvek_test::TempDir dir;
    auto loaded = Session::load(morvek_test::Morvek2Kit::shared().input(), morvek_test::kKitSequence, 1);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    Session session = std::move(*loaded);
    for (int tick = 0; tick < 30; ++tick) ASSERT_TRUE(session.step(0).ok());
    ASSERT_EQ(session.world.player()->health, 100);
    for (const morvek_pc::renderer::Size size : {morvek_pc::renderer::Size{1280, 720}, {1920, 1080}}) {
        const std::string name = std::to_string(size.height) + " lines";
        const Captured shot = capture_to(session, retail_settings(), dir / (name + ".png"), size);
        ASSERT_TRUE(shot.status.ok()) << shot.status.error();
        ASSERT_TRUE(shot.picture);
        std::filesystem::copy_file(dir / (name + ".png"),
                                   morvek_test::output_dir() / ("morvek2_kit_hud_" + std::to_string(size.height) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
        const auto& picture = *shot.picture;
        const auto layout = morvek_pc::render_effects::HudLayout::spread(size.width, size.height);

        // The health's glyphs (the lit ones, not their shadows) at y 96.
        struct Glyph {
            uint8_t digit;
            std::vector<int> row_heights;  // of each run of lit rows
            std::vector<bool> lit;
        };
        std::vector<Glyph> glyphs;
        for (const auto& primitive : session.world.controls.hud.frame) {
            const auto* sprite = std::get_if<m2hud::Sprite>(&primitive);
            if (!sprite || sprite->position[1] != 96 || sprite->color == std::array<uint8_t, 3>{}) continue;
            const auto* digit = std::get_if<m2hud::image::Digit>(&sprite->image);
            if (!digit) continue;
            // The glyph's 4 × 5 cell around its point, a texel of margin
            // above and below (its neighbours touch it at the sides).
            const float x = sprite->position[0], y = sprite->position[1];
            const auto top_left = layout.place({x - 2, y - 4}, {x, y});
            const auto bottom_right = layout.place({x + 2, y + 3}, {x, y});
            const int left = int(std::floor(top_left[0] * layout.unit + float(size.width) / 2));
            const int top = int(std::floor(top_left[1] * layout.unit + float(size.height) / 2));
            const int right = int(std::ceil(bottom_right[0] * layout.unit + float(size.width) / 2));
            const int bottom = int(std::ceil(bottom_right[1] * layout.unit + float(size.height) / 2));
            Glyph glyph{digit->digit, {}, {}};
            int run = 0;
            for (int py = top; py < bottom; ++py) {
                bool any = false;
                for (int px = left; px < right; ++px) {
                    ASSERT_TRUE(px >= 0 && py >= 0 && px < int(picture.width) && py < int(picture.height))
                        << name << ": " << px << ", " << py;
                    const uint8_t* p = &picture.rgba[(size_t(py) * picture.width + size_t(px)) * 4];
                    const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
                    glyph.lit.push_back(white);
                    any = any || white;
                }
                if (any) ++run;
                else if (run) glyph.row_heights.push_back(std::exchange(run, 0));
            }
            if (run) glyph.row_heights.push_back(run);
            glyphs.push_back(std::move(glyph));
        }
        ASSERT_EQ(glyphs.size(), 3u) << name << ": the health's 1, 0 and 0";
        for (const Glyph& a : glyphs) {
            ASSERT_EQ(a.row_heights.size(), 1u) << name << ": digit " << int(a.digit) << " in one piece";
            EXPECT_GE(a.row_heights[0], 16) << name << ": digit " << int(a.digit);
            EXPECT_EQ(a.row_heights[0] % int(layout.step), 0) << name << ": whole pixels per texel";
            for (const Glyph& b : glyphs) EXPECT_EQ(a.digit == b.digit, a.lit == b.lit) << name;
        }
    }
}

TEST_F(GlNativeCapture, AFailedWriteHasNoSummary) {
    const morvek_test::TempDir dir;
    // A folder that is a file: the picture cannot be saved below it.
    ASSERT_TRUE(morvek_test::write_text(dir / "file", "x"));
    Session session = morvek_test::drawn_session();
    const std::filesystem::path below = dir / "file" / "frame.png";
    const Captured shot = capture_to(session, retail_settings(), below);
    ASSERT_FALSE(shot.status.ok());
    EXPECT_EQ(shot.status.error(), "Save " + below.string() + ": Not a directory");
    EXPECT_EQ(shot.err.find("Native JP tick"), std::string::npos) << shot.err;
    EXPECT_EQ(morvek_test::read_text(dir / "file"), "x");
}

}  // namespace
