// The mode a window reports active, and keys reaching only it: with a
// rewind history kept, Ctrl+F12 starts playback from play and from no mode
// drawn over it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "pc/window/application.h"
#include "tests/support/application_builder.h"

namespace morvek_pc::window {
namespace mode_test {

using host::mode::Kind;
using morvek_test::ApplicationBuilder;

TEST(WindowMode, TheRewindKeyReachesRewindOnlyFromPlay) {
    struct Case {
        const char* name;
        std::function<void(Application&)> enter;
        Kind active;
    };
    const Case cases[] = {
        {"play", [](Application&) {}, Kind::Play},
        {"the tile-mission editor", [](Application& a) { a.tiles.editor.open = true; }, Kind::TileMissions},
        {"the studio workspace", [](Application& a) { a.studio.editor.active = true; }, Kind::Studio},
        {"the second-game launcher", [](Application& a) { a.launcher.menu.connecting = true; }, Kind::Launcher},
        {"the randomizer menu", [](Application& a) { a.randomizer.editor.open = true; }, Kind::Randomizer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        app->settings.rewind_seconds = 30;
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(app->game_tick(0));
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

}  // namespace mode_test
}  // namespace morvek_pc::window
