// The kit mission's view hands the renderer the frame's lights: a burning
// prop's fire among them, drawn through the lit path.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/mission_kit.h"

namespace {

namespace view = morvek_pc::window::view;
using morvek_pc::lighting::Light;

class LitKitView : public morvek_test::KitViewTest {};

TEST_F(LitKitView, AnAwakeFirePropLightsTheFrame) {
    morvek_core::game::Game played = game();
    const auto* player = played.roster.get(played.player);
    ASSERT_TRUE(player);
    morvek_core::misc::Object fire;
    fire.position = {player->position.x - 1500, 0, player->position.z};
    fire.kind = morvek_assets::misc::kind::Plain{};
    fire.dormant = false;
    played.misc.objects = {fire};
    morvek_pc::settings::Settings settings;
    auto& lighting = settings.graphics.lighting;
    lighting.enabled = true;
    lighting.count = 4;
    lighting.fires = true;
    lighting.radius = 12;
    const Light expected{0, {float(fire.position.x), -400, float(fire.position.z)}, {1.0f, 0.57f, 0.25f}, 12000,
                         true};
    const auto debug = morvek_pc::debug::Debug::defaults();
    const morvek_pc::campaign::Screen playing = morvek_pc::campaign::screen::Playing{};
    with_view(
        [&](view::View& v) {
            morvek_test::DriverAllocations driver;  // llvmpipe's uploads
            v.update(on_screen(played, playing), settings, debug, std::nullopt, false, false, 60, 1.0f, true);
            EXPECT_NE(std::find(v.lights.begin(), v.lights.end(), expected), v.lights.end());
            const auto drawn = v.draw(played, playing, debug);
            EXPECT_TRUE(drawn) << drawn.error();

            // Asleep, the prop gives no light.
            played.misc.objects[0].dormant = true;
            v.update(on_screen(played, playing), settings, debug, std::nullopt, false, false, 60, 1.0f, true);
            EXPECT_EQ(std::find(v.lights.begin(), v.lights.end(), expected), v.lights.end());
        },
        settings, &played);
}

}  // namespace
