// Tests of a game view of the mission kit: the kit's disc read once per
// suite, SDL's off-screen driver and Mesa's software rasterizer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "assets/game/game_assets.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"
#include "tests/support/env.h"
#include "tests/support/gpu_device.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_loop.h"

namespace morvek_test {

class KitViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kit_ = new MissionKit();
        auto assets = kit_->game_assets();
        ASSERT_TRUE(assets) << assets.error();
        assets_ = new morvek_assets::game::GameAssets(std::move(assets).value());
    }
    static void TearDownTestSuite() {
        delete assets_;
        delete kit_;
    }
    void SetUp() override { pin_software_driver(); }

    // A view of `played` (the shared kit game without one) inside a loop;
    // the test is skipped without SDL video.
    void with_view(const std::function<void(morvek_pc::window::view::View&)>& body,
                   const morvek_pc::settings::Settings& settings = {}, const morvek_core::game::Game* played = nullptr) {
        const auto ran = morvek_test::with_view(*assets_, played ? *played : game(), settings, body);
        ASSERT_TRUE(ran) << ran.error();
        if (!*ran) GTEST_SKIP() << "No SDL video";
    }
    static const morvek_core::game::Game& game() { return MissionKit::shared(); }
    // What the view's update reads: a campaign of a copy of the game on
    // that screen.
    static morvek_pc::campaign::Campaign on_screen(const morvek_core::game::Game& game,
                                                   const morvek_pc::campaign::Screen& screen) {
        morvek_pc::campaign::Campaign c;
        c.game = game;
        c.screen = screen;
        return c;
    }

    // The view's picture of `played` on `screen` after an update under the
    // settings, written to the test output as `name` and read back.
    static std::optional<Picture> capture(morvek_pc::window::view::View& v, const morvek_core::game::Game& played,
                                          const morvek_pc::campaign::Screen& screen,
                                          const morvek_pc::settings::Settings& settings,
                                          morvek_pc::debug::Debug debug, const std::string& name) {
        v.update(on_screen(played, screen), settings, debug, std::nullopt, false, false, 60, 1.0f, true);
        testing::internal::CaptureStderr();
        const auto path = output_dir() / name;
        const auto captured = v.capture(played, screen, debug, path);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(captured) << captured.error();
        return read_png(path);
    }

    ScopedEnv env_{{{"SDL_VIDEODRIVER", "offscreen"}}};
    static inline MissionKit* kit_ = nullptr;
    static inline morvek_assets::game::GameAssets* assets_ = nullptr;
};

}  // namespace morvek_test
