// The offscreen capture of a gameplay frame: a 1280 × 720 PNG of the drawn
// session, the HUD only when shown, and the summary line only after the
// picture was written.
#include "pc/morvek2/native/render/capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/morvek2/hud.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "tests/support/gpu_device.h"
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
                    const std::filesystem::path& path) {
    testing::internal::CaptureStderr();
    Captured out{render::capture(session, settings, path.string()), testing::internal::GetCapturedStderr(), {}};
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

TEST_F(GlNativeCapture, AFailedWriteHasNoSummary) {
    const morvek_test::TempDir dir;
    Session session = morvek_test::drawn_session();
    const Captured shot = capture_to(session, retail_settings(), dir / "missing" / "frame.png");
    ASSERT_FALSE(shot.status.ok());
    EXPECT_FALSE(shot.status.error().empty());
    EXPECT_EQ(shot.err.find("Native JP tick"), std::string::npos) << shot.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
