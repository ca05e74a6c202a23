// The kit mission's view hands the renderer the frame's lights: a burning
// prop's fire among them, drawn through the lit path, and the kit's
// lantern, which lights the floor about it and glows.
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
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace {

namespace view = morvek_pc::window::view;
using morvek_pc::lighting::Light;

// Adds nothing to the kit fixture; it gives these tests a suite name of their own.
class LitKitView : public morvek_test::KitViewTest {};

// Follows one prop from the game state through the view's update into its light list, then draws
// with that list. Putting the prop to sleep and updating again must take the light away.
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
    // Worked out from the prop and the settings: the fire sits 400 above a prop at y = 0, and a
    // radius setting of 12 becomes 12000 world units.
    const Light expected{0, {float(fire.position.x), -400, float(fire.position.z)}, {1.0f, 0.57f, 0.25f}, 12000,
                         true};
    auto debug = morvek_pc::debug::Debug::defaults();
    const morvek_pc::campaign::Screen playing = morvek_pc::campaign::screen::Playing{};
    with_view(
        [&](view::View& v) {
            morvek_test::DriverAllocations driver;  // llvmpipe's uploads
            v.update(on_screen(played, playing), settings, debug, std::nullopt, false, false, 60, 1.0f, true);
            // Compares the whole Light, so a wrong colour, radius or flame flag fails as surely as
            // a wrong position.
            EXPECT_NE(std::find(v.lights.begin(), v.lights.end(), expected), v.lights.end());
            const auto drawn = v.draw(played, playing, debug);
            EXPECT_TRUE(drawn) << drawn.error();

            // Asleep, the prop gives no light.
            played.misc.objects[0].dormant = true;
            // The light list is renewed by update, so the change to the prop shows only after this
            // second call.
            v.update(on_screen(played, playing), settings, debug, std::nullopt, false, false, 60, 1.0f, true);
            EXPECT_EQ(std::find(v.lights.begin(), v.lights.end(), expected), v.lights.end());
        },
        settings, &played);
}

// Pixels of `a` brighter than the same pixels of `b` by more than 12 in
// their channel sum, within the rectangle [x0, x1) × [y0, y1).
size_t brighter(const morvek_test::Picture& a, const morvek_test::Picture& b, uint32_t x0, uint32_t y0, uint32_t x1,
                uint32_t y1) {
    // Counts in one direction only, so callers swap the pictures to look for darkening. Both must
    // have the same size, since the index comes from the width of `a`, and the rectangle must lie
    // inside them. The margin is strict: 312 against 300 is not counted, 313 is.
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            // Rows follow one another with four values to a pixel: x = 3, y = 2 at width 10 gives
            // (20 + 3) * 4 = 92. Alpha is left out of the sums.
            const size_t i = (size_t(y) * a.width + x) * 4;
            const int sa = a.rgba[i] + a.rgba[i + 1] + a.rgba[i + 2], sb = b.rgba[i] + b.rgba[i + 1] + b.rgba[i + 2];
            if (sa > sb + 12) ++n;
        }
    return n;
}

// Updates run before any picture is taken, enough to leave the opening view behind.
constexpr int kSettleUpdates = 150;

// Takes three pictures of the same unmoving game: lamps on, lamps off, and lamps on without
// emission. The first pair isolates the light cast on the floor, the first and third the glow of
// the paper.
TEST_F(LitKitView, TheLanternLightsTheFloorAndItsPaperGlows) {
    morvek_core::game::Game played = game();
    // The lantern (placement 1) stands before the player, in the middle of
    // the picture.
    const auto* player = played.roster.get(played.player);
    ASSERT_TRUE(player);
    // Stops the test if the kit's placements change, before the next line moves some other part.
    ASSERT_EQ(played.assets.placements->at(1).part, 1u);
    played.assets.placements.edit()[1].position = {player->position.x - 2500, 0, player->position.z + 500};
    // Past the opening view from above, the camera behind the player shows
    // the lantern's paper sides.
    for (int i = 0; i < kSettleUpdates; ++i) ASSERT_TRUE(played.step(0).ok());
    morvek_pc::settings::Settings settings;
    auto& lighting = settings.graphics.lighting;
    lighting.enabled = true;
    lighting.lamps = true;
    // Fires stay off so that the lamps setting is the only light switch that differs between the
    // pictures.
    lighting.fires = false;
    lighting.count = 4;
    auto debug = morvek_pc::debug::Debug::defaults();
    const morvek_pc::campaign::Screen playing = morvek_pc::campaign::screen::Playing{};
    const auto out = morvek_test::output_dir();
    std::optional<morvek_test::Picture> lit, unlit, plain;
    with_view(
        [&](view::View& v) {
            morvek_test::DriverAllocations driver;  // llvmpipe's uploads
            // Updates, captures to a file and reads it back. The game is not stepped between
            // calls, so differences between pictures come from the settings or emitters alone.
            const auto frame = [&](const morvek_pc::settings::Settings& s, const char* name) {
                v.update(on_screen(played, playing), s, debug, std::nullopt, false, false, 60, 1.0f, true);
                const auto path = out / name;
                const auto done = v.capture(played, playing, debug, path);
                EXPECT_TRUE(done) << done.error();
                return morvek_test::read_png(path);
            };
            ASSERT_EQ(v.emitters.stage_sources.size(), 1u);
            lit = frame(settings, "lamps_lantern_lit.png");
            const auto& lamp_light = v.emitters.stage_sources[0].light;
            // Matched by position only, which is enough to show that the stage's lamp reached the
            // frame's lights.
            EXPECT_NE(std::find_if(v.lights.begin(), v.lights.end(),
                                   [&](const Light& l) { return l.position == lamp_light.position; }),
                      v.lights.end());
            auto off = settings;
            off.graphics.lighting.lamps = false;
            unlit = frame(off, "lamps_lantern_off.png");
            // The stage's lamps still light; only the paper's emission goes.
            v.emitters.region_emission.clear();
            v.emitters.texture_emission.clear();
            // Hands the emptied tables to the renderer; this has to come before the third picture
            // is taken.
            v.renderer.set_emitters(v.emitters);
            plain = frame(settings, "lamps_lantern_no_emission.png");
        },
        settings, &played);
    // An ASSERT inside the lambda leaves only the lambda, so the test must stop here itself before
    // it uses pictures that may never have been taken.
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(lit && unlit && plain);
    const uint32_t w = lit->width, h = lit->height;
    EXPECT_GT(brighter(*lit, *unlit, 0, 0, w, h), 2000u) << "the lamp lights the floor";
    EXPECT_EQ(brighter(*unlit, *lit, 0, 0, w, h), 0u) << "and darkens nothing";
    // Lamps are on in both pictures, so what differs is the emission.
    const size_t glowing = brighter(*lit, *plain, 0, 0, w, h);
    EXPECT_GT(glowing, 200u) << "the paper glows";
    // The same count within the middle half of the width and the upper two thirds of the height
    // means that no glowing pixel lies outside. For 640 by 480 that is x from 160 to 479 and y
    // from 0 to 319.
    EXPECT_EQ(brighter(*lit, *plain, w / 4, 0, 3 * w / 4, 2 * h / 3), glowing) << "about the lantern";
    EXPECT_EQ(brighter(*plain, *lit, 0, 0, w, h), 0u);
}

}  // namespace
