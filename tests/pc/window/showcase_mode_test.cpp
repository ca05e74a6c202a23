// The showcase mode on the kit's mission: a clip started from its own
// settings and staged scene, driven tick by tick to its end, and steered by
// the overlay's actions and the showcase keys.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/game/game.h"
#include "pc/demo/overlay.h"
#include "pc/settings/presets.h"
#include "pc/window/application.h"
#include "pc/window/showcase.h"
#include "tests/support/application_builder.h"
#include "tests/support/demo_clip.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/files.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;
namespace catalog = demo::catalog;
using Name = catalog::Feature::Name;
using Code = demo::overlay::Action::Code;
using Key = controls::bindings::Key;

// The default title is the id plus " title", which the expected "Demo n/m: id — title" lines
// further down are built from. Each clip plays on mission 1. The seconds set the clip's length in
// ticks at 60 a second, so 8 gives 480 and 12 gives 720.
catalog::Clip showcase_clip(std::string id, Name feature, uint16_t seconds, catalog::Shot shot = catalog::Shot::Player) {
    catalog::Clip c = morvek_test::demo_clip(id, id + " title", seconds, {.name = feature});
    c.mission = 1;
    c.shot = shot;
    return c;
}

// Runs `body` with the application's view made under the test's display;
// false when there is none.
bool with_showcase_view(Application& app, const std::function<void()>& body) {
    // Stays false when no view could be made, and the callers turn that into a skipped test. It is
    // set before the body runs, so a body that stops early on a failed ASSERT still counts as run.
    // Such a failure returns only from the body's own lambda, and the view is still released after
    // it.
    bool ran = false;
    morvek_test::deliver(
        app, {},
        [&](platform::ActiveEventLoop&) {
            if (!app.view) return;
            ran = true;
            // Declared before the body and the view's release, so it outlives both and is
            // destroyed only when this callback returns.
            morvek_test::DriverAllocations driver;
            body();
            app.view.reset();  // released while its window lives
        },
        KMOD_NONE, true, true);
    return ran;
}

// Advances the clip by whole ticks, a tenth of a second at most a frame.
void advance_clip_ticks(Application& app, uint64_t ticks) {
    // A frame of 0.1 s is worth six ticks at 60 a second, and advance cuts longer frames down to
    // that, so a bigger step would lose ticks. For 467 ticks this makes 77 full frames, 462 ticks,
    // and leaves 5 for the last call.
    while (ticks >= 6) {
        app.showcase.advance(app.showcase_session, 0.1);
        ticks -= 6;
    }
    // The remainder is below six, so it fits one frame. When the count divides evenly there is no
    // extra call with a zero time.
    if (ticks) app.showcase.advance(app.showcase_session, double(ticks) / 60.0);
}

TEST(ShowcaseStaging, TeleportCoordinatesDirectionsAndBodyChoices) {
    // Halves round away from zero on both sides, 2.5 to 3 and -2.5 to -3. A value beyond the
    // integer range, such as 3e9 or infinity, stops at the largest int32_t, and NaN becomes 0
    // instead of reaching an undefined conversion.
    const struct {
        float v;
        int32_t expected;
    } coordinates[] = {
        {2.5f, 3},
        {-2.5f, -3},
        {1499.4f, 1499},
        {3e9f, std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : coordinates) EXPECT_EQ(showcase::coordinate(c.v), c.expected) << c.v;

    // Standing on the light's vertical gives no direction, so the first two
    // spots are the light's own.
    EXPECT_EQ(showcase::direction({100, -40, 200}, {100, -900, 200}), (std::array<float, 2>{0, 0}));
    // The result points from the second position to the first in the horizontal plane and has
    // length one. Here x differs by 300 and z by -400, the length is 500, and so the parts are 0.6
    // and -0.8. The 900 of height between them has no effect.
    const auto d = showcase::direction({400, 0, -400}, {100, -900, 0});
    EXPECT_FLOAT_EQ(d[0], 0.6f);
    EXPECT_FLOAT_EQ(d[1], -0.8f);

    std::vector<std::pair<std::string, std::string>> bodies = {
        {"resource:a.obj", "Plain"}, {"disc:12", "Own"}, {"pack:hero", "Pack"}, {"", "Original"}};
    // The entry "disc:12" goes because its number equals the second argument. The others are
    // reordered in place: the empty key first, then the pack, then the resource, whatever order
    // they came in.
    showcase::sort_bodies(bodies, 12);
    EXPECT_EQ(bodies, (std::vector<std::pair<std::string, std::string>>{
                          {"", "Original"}, {"pack:hero", "Pack"}, {"resource:a.obj", "Plain"}}));
}

// Subjects in roster order 0 to 3 at squared distances 10, 30, 20 and 10.
TEST(ShowcaseStaging, SubjectsAreTriedInTheirFeaturesOrder) {
    using Name = demo::catalog::Feature::Name;
    // EnemySimulation takes the farthest first, GuardControls and Blood the nearest first, and the
    // last two keep roster order. Subjects 0 and 3 share the distance 10, so they also check that
    // a tie falls back to roster order in both sort directions.
    const struct {
        Name feature;
        std::vector<size_t> order;
    } cases[] = {
        {Name::EnemySimulation, {1, 2, 0, 3}},
        {Name::GuardControls, {0, 3, 2, 1}},
        {Name::Blood, {0, 3, 2, 1}},
        {Name::WoundSpurts, {0, 1, 2, 3}},
        {Name::WeaponFinishes, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        // Built anew for each case because order_subjects sorts the vector in place, and a list
        // left over from the case before would hide a feature that should keep roster order.
        std::vector<std::pair<float, size_t>> candidates = {{10.0f, 0}, {30.0f, 1}, {20.0f, 2}, {10.0f, 3}};
        showcase::order_subjects(candidates, c.feature);
        std::vector<size_t> order;
        for (const auto& candidate : candidates) order.push_back(candidate.second);
        EXPECT_EQ(order, c.order) << int(c.feature);
    }
}

TEST(ShowcaseMode, AClipBeforeTheWindowFailsWithTheHistoryCleared) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->showcase.player = demo::Player::create({showcase_clip("lanterns", Name::Lanterns, 12, catalog::Shot::Lamp)});
    morvek_test::push_frames(app->rewind.history, {1, 2, 3});
    // Guards the later check: without entries here, an empty history after the failed start would
    // prove nothing.
    ASSERT_FALSE(app->rewind.history.entries.empty());
    // Called outside with_showcase_view, so the application has no view yet. The failure comes
    // back as a Status with a message, and the rewind history is emptied even though no clip
    // began.
    const Status started = app->showcase.start(app->showcase_session);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "Demo window is not ready");
    EXPECT_TRUE(app->rewind.history.entries.empty());

    // Without a player there is nothing to start.
    app->showcase.player.reset();
    EXPECT_TRUE(app->showcase.start(app->showcase_session).ok());
}

TEST(ShowcaseMode, EachClipStartsFromItsOwnSettingsAndScene) {
    ApplicationBuilder b;
    // Chosen to differ from what the first clip must show: the HUD is off and sharp text on here,
    // and both are reversed once the clip starts. The volume of 40 is the value that has to
    // survive. The exact text is kept for comparison with the file at the end.
    const std::string user = "{\n  \"volume\": 40,\n  \"show_hud\": false,\n  \"sharp_text\": true\n}\n";
    b.write_settings(user);
    auto app = b.built();
    ASSERT_TRUE(app);
    catalog::Clip lanterns = showcase_clip("lanterns", Name::Lanterns, 12, catalog::Shot::Lamp);
    lanterns.preset = 10;
    lanterns.hud = true;
    catalog::Clip moon = showcase_clip("moon", Name::Moon, 14, catalog::Shot::Lamp);
    moon.title = "Moonlight, from zero to full";
    moon.preset = 7;
    catalog::Clip fire = showcase_clip("fire", Name::FireLights, 10, catalog::Shot::Fire);
    // Changed in memory after the settings were loaded, so these values are not in the file. Snow
    // shows whether a preset replaces the weather mode, and the limit of 3 shows that starting a
    // clip resets it to 0.
    app->settings.graphics.weather.mode = settings::weather::WeatherMode::Snow;
    app->settings.reinforcement_limit = 3;
    const bool ran = with_showcase_view(*app, [&] {
        app->showcase.player = demo::Player::create({lanterns, moon, fire});
        testing::internal::CaptureStdout();
        const Status started = app->showcase.start(app->showcase_session);
        // The capture is closed before the ASSERT below can leave the body, since the test library
        // allows only one capture of stdout at a time. A start that fails is expected to print
        // nothing.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), started.ok() ? "Demo 1/3: lanterns \u2014 lanterns title\n" : "");
        ASSERT_TRUE(started.ok()) << started.error();
        // The clip's own text settings win; the user's volume stays; a modern
        // preset keeps the weather mode it found.
        EXPECT_TRUE(app->settings.show_hud);
        EXPECT_FALSE(app->settings.sharp_text);
        EXPECT_EQ(app->settings.volume, 40);
        EXPECT_EQ(app->settings.graphics.weather.mode, settings::weather::WeatherMode::Snow);
        EXPECT_EQ(app->settings.reinforcement_limit, 0);
        // The limit must be gone from the running game's roster as well as from the settings,
        // since the two hold it separately.
        EXPECT_FALSE(app->campaign.game.roster.reinforcement_limit);
        EXPECT_TRUE(campaign::on<campaign::screen::Playing>(app->campaign));
        EXPECT_FALSE(app->campaign.pending);
        // The player waits 2200 from the lamp, the orbit between the two.
        const auto lamp = app->view->nearest_lamp(app->campaign.game, app->showcase.player->scene.current);
        ASSERT_TRUE(lamp);
        const auto& l = lamp->light.position;
        const auto& p = app->campaign.game.player_actor().position;
        // The distance is measured in the horizontal plane, leaving height out. The tolerance of 2
        // leaves room for positions rounded to whole units.
        EXPECT_NEAR(std::hypot(p.x - l[0], p.z - l[2]), 2200.0, 2.0);
        EXPECT_EQ(app->showcase.player->scene.origin, p);
        // The focus lies 65 percent of the way from the lamp to the player. With the lamp at x
        // 1000 and the player at x 3200, it is 350 plus 2080, which is 2430.
        EXPECT_NEAR(app->showcase.player->scene.focus[0], 0.35f * l[0] + 0.65f * float(p.x), 1.0f);
        EXPECT_FALSE(app->paused || app->halted || app->menu.open);

        // The next clip: a classic preset takes the preset's weather mode.
        testing::internal::CaptureStdout();
        // NextClip both moves the position and starts the clip, so the banner, the settings and
        // the scene are all renewed by this one action.
        app->showcase.act(app->showcase_session, {Code::NextClip});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Demo 2/3: moon \u2014 Moonlight, from zero to full\n");
        EXPECT_FALSE(app->halted) << app->pause_diagnostic.value_or("");
        EXPECT_EQ(app->settings.graphics.weather.mode, settings::presets::preset(7).weather.mode);
        // The first clip turned the HUD on, so this also shows that one clip's display settings do
        // not leak into the next.
        EXPECT_FALSE(app->settings.show_hud);
        EXPECT_EQ(app->showcase.player->position, 1u);

        // The kit burns no fire.
        app->showcase.player->reset(2);
        testing::internal::CaptureStdout();
        const Status refused = app->showcase.start(app->showcase_session);
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "Demo 'fire' needs its light source in this stage");
    });
    if (!ran) GTEST_SKIP() << "No view";
    // The user's settings file is never written.
    EXPECT_EQ(morvek_test::read_text(b.settings_file()), user);
}

// The guard clips pose the hero at its partner; the guard-controls clip
// then lets the two spar a few seconds, so the hero is only somewhere in
// front of its partner, within a fight's reach.
TEST(ShowcaseMode, GuardClipsPoseTheirPartner) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = with_showcase_view(*app, [&] {
        app->showcase.player = demo::Player::create({showcase_clip("death-gush", Name::DeathGush, 14, catalog::Shot::Guard),
                                              showcase_clip("guard-controls", Name::GuardControls, 16, catalog::Shot::Guard),
                                              showcase_clip("blood", Name::Blood, 20, catalog::Shot::Guard)});
        testing::internal::CaptureStdout();
        // The index picks the clip and also the expectations: 0 is the gush, 1 the sparring clip
        // and 2 the plain guard clip. Reordering the clips above means changing each comparison
        // with it below.
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            app->showcase.player->reset(i);
            const Status started = app->showcase.start(app->showcase_session);
            ASSERT_TRUE(started.ok()) << started.error();
            const auto& game = app->campaign.game;
            const auto& scene = app->showcase.player->scene;
            // Must hold before the partner's index is used to look up its actor in the roster.
            ASSERT_TRUE(scene.partner);
            const auto& partner = *game.roster.get(*scene.partner);
            const auto& player = game.player_actor();
            EXPECT_EQ(app->debug.selected_actor, *scene.partner);
            EXPECT_FALSE(app->settings.graphics.fog);
            // Behind the partner for the gush, in front of it otherwise.
            const int16_t along = i == 0 ? -800 : 1500;
            // Turns a length along the partner's heading into an x and z offset. A negative length
            // points backwards, so -800 gives a spot behind the partner and 1500 one in front of
            // it.
            const auto step = game.math.velocity(partner.rotation[1], along, 0);
            if (i != 1) {
                EXPECT_EQ(player.position.x, partner.position.x + step.x);
                EXPECT_EQ(player.position.z, partner.position.z + step.z);
            } else {
                // Widened to 64 bits because squares of world distances can pass the 32-bit limit:
                // 50000 squared is 2.5 billion.
                const int64_t dx = player.position.x - partner.position.x, dz = player.position.z - partner.position.z;
                // A positive dot product with the forward offset means the hero is in the half
                // plane ahead of the partner. If the partner faces along z, step is (0, 1500), and
                // a hero at (400, 1200) from it gives 1,800,000. Its squared distance of 1,600,000
                // is also under the limit of 9,000,000.
                EXPECT_GT(dx * step.x + dz * step.z, 0) << "the hero is behind its partner";
                EXPECT_LT(dx * dx + dz * dz, int64_t(3000) * 3000) << "the hero is out of the fight";
            }
            if (i == 1) {
                // The sparring hero is given a large health pool instead of invulnerability, and
                // that pool is full when start returns.
                EXPECT_EQ(player.health, 9999);
                EXPECT_EQ(player.max_health, 9999);
                EXPECT_FALSE(player.invulnerable);
            }
            // Only the plain guard clip keeps every enemy active.
            EXPECT_EQ(app->settings.keep_enemies_active, i == 2);
            EXPECT_EQ(game.roster.keep_all_active, i == 2);
        }
        testing::internal::GetCapturedStdout();
    });
    if (!ran) GTEST_SKIP() << "No view";
}

TEST(ShowcaseMode, ClipsRunTheirTicksEndAndHalt) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = with_showcase_view(*app, [&] {
        app->showcase.player = demo::Player::create({showcase_clip("first", Name::Interface, 8), showcase_clip("second", Name::Interface, 8)});
        app->showcase.player->exit = true;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(app->showcase.start(app->showcase_session).ok());
        demo::Player& player = *app->showcase.player;
        // Game ticks are counted from here, so whatever ran while the scene was staged does not
        // enter the sums below.
        const uint64_t start = app->campaign.game.tick;
        // A long frame adds a tenth of a second: six ticks.
        app->showcase.advance(app->showcase_session, 0.5);
        EXPECT_EQ(player.ticks, 6u);
        EXPECT_EQ(player.updates, 3u);
        app->showcase.advance(app->showcase_session, 0.1);
        EXPECT_EQ(player.ticks, 12u);
        // 8 s at full speed: 240 updates over 480 ticks, then the next clip.
        advance_clip_ticks(*app, 479 - 12);
        EXPECT_EQ(player.ticks, 479u);
        EXPECT_EQ(player.updates, 239u);
        EXPECT_EQ(app->campaign.game.tick, start + 239);
        EXPECT_EQ(player.position, 0u);
        // The 480th tick ends the clip and starts the next one within the same advance call, with
        // both counters back at zero.
        advance_clip_ticks(*app, 1);
        EXPECT_EQ(player.position, 1u);
        EXPECT_EQ(player.ticks, 0u);
        EXPECT_EQ(player.updates, 0u);
        EXPECT_FALSE(app->halted) << app->pause_diagnostic.value_or("");
        // The end of an order that does not loop halts the player.
        advance_clip_ticks(*app, 480);
        EXPECT_TRUE(player.halted);
        // The position stays on the last clip instead of running past the order, so it remains a
        // valid index after the halt.
        EXPECT_EQ(player.position, 1u);
        EXPECT_EQ(player.clock, 0u);
        // Two banners for two starts: halting at the end prints nothing.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "Demo 1/2: first \u2014 first title\nDemo 2/2: second \u2014 second title\n");
        // A halted player runs nothing more.
        const uint64_t tick = app->campaign.game.tick;
        app->showcase.advance(app->showcase_session, 0.1);
        EXPECT_EQ(app->campaign.game.tick, tick);
    });
    if (!ran) GTEST_SKIP() << "No view";
}

// A cinematics clip is staged again a third and two thirds through, with
// its counters kept, and ends at its length.
TEST(ShowcaseMode, ACinematicsClipRestagesAtItsThirds) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = with_showcase_view(*app, [&] {
        app->showcase.player = demo::Player::create({showcase_clip("cut", Name::Cinematics, 12, catalog::Shot::Cinematic)});
        demo::Player& player = *app->showcase.player;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(app->showcase.start(app->showcase_session).ok());
        const std::string line = "Demo 1/1: cut \u2014 cut title\n";
        // The clip lasts 12 s, or 720 ticks, so its thirds fall at 240 and 480. One tick before
        // the first of them, only the banner from the start has been printed.
        advance_clip_ticks(*app, 239);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        // A fresh capture for each stretch ties the repeated banner to the exact tick that caused
        // it. Staging again prints the same line as a start, but the tick count goes on from 240
        // instead of returning to zero.
        testing::internal::CaptureStdout();
        advance_clip_ticks(*app, 1);
        EXPECT_EQ(player.ticks, 240u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        testing::internal::CaptureStdout();
        advance_clip_ticks(*app, 240);
        EXPECT_EQ(player.ticks, 480u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        EXPECT_FALSE(player.halted);
        testing::internal::CaptureStdout();
        // Reaches 720, where the clip ends instead of being staged a third time, so no banner
        // appears. The halted player keeps its final tick count.
        advance_clip_ticks(*app, 240);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(player.halted);
        EXPECT_EQ(player.ticks, 720u);
    });
    if (!ran) GTEST_SKIP() << "No view";
}

TEST(ShowcaseMode, ActionsAndKeysMoveThroughTheOrder) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = with_showcase_view(*app, [&] {
        app->showcase.player = demo::Player::create({showcase_clip("a", Name::Interface, 8), showcase_clip("b", Name::Interface, 8),
                                              showcase_clip("c", Name::Interface, 8)});
        demo::Player& player = *app->showcase.player;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(app->showcase.start(app->showcase_session).ok());
        // "from" is the position before the action, and the last three fields are the state
        // expected after it. A position indexes the order, not the catalog: playing clip 2 alone
        // makes the order [2] and the position 0.
        const struct {
            const char* name;
            demo::overlay::Action action;
            bool loop;
            size_t from;
            size_t position;
            std::vector<size_t> order;
            bool halted;
        } cases[] = {
            {"previous on the first restarts it", {Code::PreviousClip}, false, 0, 0, {0, 1, 2}, false},
            {"previous", {Code::PreviousClip}, false, 2, 1, {0, 1, 2}, false},
            {"next", {Code::NextClip}, false, 0, 1, {0, 1, 2}, false},
            {"next at the end loops", {Code::NextClip}, true, 2, 0, {0, 1, 2}, false},
            {"next at the end halts", {Code::NextClip}, false, 2, 2, {0, 1, 2}, true},
            {"restart", {Code::Restart}, false, 1, 1, {0, 1, 2}, false},
            {"play one", {Code::PlayClip, 2}, false, 0, 0, {2}, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The order is restored on each pass because PlayClip replaces it. The ticks, picker
            // and menu are then set to values a restart has to clear, so that a start which left
            // them alone would be noticed.
            player.order = {0, 1, 2};
            player.loop = c.loop;
            player.reset(c.from);
            player.ticks = 77;
            player.picker = true;
            app->menu.open = true;
            app->showcase.act(app->showcase_session, c.action);
            EXPECT_EQ(player.position, c.position);
            EXPECT_EQ(player.order, c.order);
            EXPECT_EQ(player.halted, c.halted);
            // A restart clears the counters, the picker and the settings window.
            if (!c.halted) {
                EXPECT_EQ(player.ticks, 0u);
                EXPECT_FALSE(player.picker || app->menu.open);
                EXPECT_FALSE(app->halted) << app->pause_diagnostic.value_or("");
            }
        }
        // Play selected: the checked clips in catalog order.
        player.checked = {true, false, true};
        app->showcase.act(app->showcase_session, {Code::PlaySelected});
        EXPECT_EQ(player.order, (std::vector<size_t>{0, 2}));
        // The only clip of [2] ends: the player halts.
        app->showcase.act(app->showcase_session, {Code::PlayClip, 2});
        // Looping is still off from the last case above, so 8 s of ticks bring the order to its
        // end. The player stays halted for the rest of the test, and the keys below still work on
        // it.
        advance_clip_ticks(*app, 480);
        EXPECT_TRUE(player.halted);
        testing::internal::GetCapturedStdout();

        // Keys: none while the settings window is open, a release consumed.
        app->menu.open = true;
        // A false result means the key was not consumed, leaving it to the settings window that is
        // open.
        EXPECT_FALSE(app->showcase.key(app->showcase_session, Key::Tab, true));
        app->menu.open = false;
        EXPECT_TRUE(app->showcase.key(app->showcase_session, Key::Tab, false));
        EXPECT_FALSE(player.picker);
        EXPECT_TRUE(app->showcase.key(app->showcase_session, Key::Tab, true));
        EXPECT_TRUE(player.picker);
        // The open picker alone suspends the application, before the pause key has been pressed.
        EXPECT_TRUE(app->is_suspended());
        EXPECT_TRUE(app->showcase.key(app->showcase_session, Key::KeyH, true));
        EXPECT_FALSE(player.captions);
        EXPECT_TRUE(app->showcase.key(app->showcase_session, Key::KeyV, true));
        EXPECT_FALSE(player.transport);
        EXPECT_TRUE(app->showcase.key(app->showcase_session, Key::KeyQ, true));  // consumed, nothing done
        // Space and P act on the same pause state: the first sets it here and the second clears
        // it.
        EXPECT_TRUE(app->showcase.key(app->showcase_session, Key::Space, true));
        EXPECT_TRUE(app->paused);
        EXPECT_TRUE(app->showcase.key(app->showcase_session, Key::KeyP, true));
        EXPECT_FALSE(app->paused);
        EXPECT_FALSE(app->exit_requested);
        EXPECT_TRUE(app->showcase.key(app->showcase_session, Key::Escape, true));
        EXPECT_TRUE(app->exit_requested);
    });
    if (!ran) GTEST_SKIP() << "No view";
}

}  // namespace
}  // namespace morvek_pc::window
