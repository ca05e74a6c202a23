// Tests of a game view of the mission kit: the kit's disc read once per
// suite, SDL's off-screen driver and Mesa's software rasterizer.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "assets/game/game_assets.h"
#include "pc/campaign/campaign.h"
#include "pc/settings/settings.h"
#include "tests/support/env.h"
#include "tests/support/gpu_device.h"
#include "tests/support/mission_kit.h"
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

    ScopedEnv env_{{{"SDL_VIDEODRIVER", "offscreen"}}};
    static inline MissionKit* kit_ = nullptr;
    static inline morvek_assets::game::GameAssets* assets_ = nullptr;
};

}  // namespace morvek_test
