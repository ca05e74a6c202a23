// The mode a window reports active, and keys reaching only it: with a
// rewind history kept, Ctrl+F12 starts playback from play and from no mode
// drawn over it; the main game's own keys (F11 saves a state, F2 the free
// camera) reach its play controller only while no other mode holds the keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <variant>
#include <vector>

#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/files.h"

namespace morvek_pc::window {
namespace mode_test {

using host::mode::Kind;
using morvek_test::ApplicationBuilder;

// Play and each mode that can stand over it, as the window enters them.
struct ModeCase {
    const char* name;
    void (*enter)(Application&);
    Kind active;
};
const ModeCase kModes[] = {
    {"play", [](Application&) {}, Kind::Play},
    {"the tile-mission editor", [](Application& a) { a.tiles.editor.open = true; }, Kind::TileMissions},
    {"the studio workspace", [](Application& a) { a.studio.editor.active = true; }, Kind::Studio},
    {"the second-game launcher", [](Application& a) { a.launcher.menu.connecting = true; }, Kind::Launcher},
    {"the randomizer menu", [](Application& a) { a.randomizer.editor.open = true; }, Kind::Randomizer},
};

TEST(WindowMode, TheRewindKeyReachesRewindOnlyFromPlay) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        app->settings.rewind_seconds = 30;
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(app->play.game_tick(0));
        ASSERT_EQ(app->rewind.history.entries.size(), 20u);
        c.enter(*app);
        EXPECT_EQ(app->active(), c.active);
        morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F12)}, {}, KMOD_LCTRL);
        const bool reached = c.active == Kind::Play;
        EXPECT_EQ(app->rewind.playback.playing, reached);
        EXPECT_EQ(app->active(), reached ? Kind::Rewind : c.active);
        EXPECT_EQ(app->rewind.history.entries.size(), 20u) << "the key touched no history";
    }
}

// On a mission's results, a front-end page, the rewind key's playback
// moved nothing: the frame stepped the front end instead, so the panel said
// "playing backward" over the results until F3 found no simulation.
TEST(WindowMode, ARewindFromTheResultsPlaysBackIntoTheMission) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->settings.rewind_seconds = 30;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(app->play.game_tick(0));
    const uint64_t last = app->campaign.game.tick;
    app->campaign.screen = campaign::screen::Results{};
    ASSERT_TRUE(app->play.frontend_screen());
    morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F12)}, {}, KMOD_LCTRL);
    ASSERT_TRUE(app->rewind.playback.playing);
    app->last_frame = b.clock.now();
    b.clock.advance(std::chrono::milliseconds(100));
    morvek_test::deliver(
        *app, {},
        [&](platform::ActiveEventLoop& loop) {
            app->window_event(loop, 0, platform::WindowEvent{platform::event::RedrawRequested{}, nullptr});
        },
        KMOD_NONE, false);
    EXPECT_TRUE(std::holds_alternative<campaign::screen::Playing>(app->campaign.screen)) << "back in the mission";
    EXPECT_LT(app->campaign.game.tick, last) << "an earlier update shown";
}

TEST(WindowMode, ThePlayKeysReachPlayOnlyWhenNoModeIsOverIt) {
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        morvek_test::TempDir states;
        b.env.set("MORVEK_STATES", states.path().string());
        auto app = b.playing();
        ASSERT_TRUE(app);
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(app->play.game_tick(0));
        c.enter(*app);
        ASSERT_EQ(app->active(), c.active);
        const bool reached = c.active == Kind::Play;
        morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F11), morvek_test::key_up(SDL_SCANCODE_F11)});
        EXPECT_EQ(std::filesystem::exists(states / "slot-1.mstate"), reached);
        EXPECT_EQ(app->menu.notice.starts_with("Saved state 1"), reached) << app->menu.notice;
        morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F2), morvek_test::key_up(SDL_SCANCODE_F2)});
        EXPECT_EQ(app->debug.free_camera.has_value(), reached);
        EXPECT_EQ(app->active(), c.active);
    }
}

// Key frames with the check on: each update between keys is replayed from
// its key at once and compared with the whole capture of its update. A
// change from outside the update between two updates, through the window,
// a settings change or a marked tool, starts a key; one nothing marks is
// a frame never played, which the check catches and rewind refuses.
TEST(WindowRewindReplay, FramesBetweenKeysAreThePlayedOnesAndAnUnmarkedChangeIsCaught) {
    const auto god_mode = [](Application& a) {
        ASSERT_TRUE(a.play.set_god_mode(!a.campaign.game.player_actor().invulnerable).ok());
    };
    struct Case {
        const char* name;
        std::function<void(Application&)> between;  // before every fifth update
        bool caught;
    };
    const std::vector<Case> cases = {
        {"the updates alone", [](Application&) {}, false},
        {"a tool, marked", [&](Application& a) { god_mode(a); a.rewind.touch(); }, false},
        {"a tool, then input through the window",
         [&](Application& a) {
             god_mode(a);
             morvek_test::deliver(a, {morvek_test::mouse_button(SDL_BUTTON_LEFT, true)});
         },
         false},
        {"a tool, then a settings change applied",
         [&](Application& a) {
             god_mode(a);
             const settings::Settings before = a.settings;
             a.settings.navigation.camera_relative = !a.settings.navigation.camera_relative;
             a.apply_settings(before);
         },
         false},
        {"a tool nothing marks", [&](Application& a) { god_mode(a); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        app->rewind.check = true;
        app->rewind_session.keys = true;
        app->settings.rewind_seconds = 30;
        for (int i = 0; i < 40; ++i) {
            if (i % 5 == 3) c.between(*app);
            (void)app->play.game_tick(uint16_t(i % 9 < 5 ? 0x1000 : 0));
        }
        EXPECT_EQ(!app->rewind.mismatched.empty(), c.caught);
        if (c.caught) {
            EXPECT_EQ(app->settings.rewind_seconds, 0) << "rewind is off";
            continue;
        }
        auto& entries = app->rewind.history.entries;
        ASSERT_EQ(entries.size(), 40u);
        const auto between = std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.key(); });
        EXPECT_GT(between, 10);
        // Shown between keys and played on from there: that entry becomes a
        // key, and the updates after it replay from it.
        size_t shown = entries.size() - 8;
        while (entries[shown].key()) --shown;
        const uint64_t tick = entries[shown].tick;
        ASSERT_TRUE(app->rewind.seek(app->rewind_session, tick).ok());
        EXPECT_EQ(app->campaign.game.tick, tick);
        for (int i = 0; i < 12; ++i) (void)app->play.game_tick(0x1000);
        EXPECT_TRUE(app->rewind.mismatched.empty());
        ASSERT_EQ(entries.size(), shown + 13);
        EXPECT_TRUE(entries[shown].key());
        EXPECT_FALSE(entries.back().key());
    }
}

}  // namespace mode_test
}  // namespace morvek_pc::window
