// Quick key taps in the editors of the main window on the kit: a key
// pressed and released between two frames, as a slow frame rate delivers
// it, reaches the overlay through its event handler and acts once.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"

namespace morvek_pc::window {
// Named: its batch holds other files' helpers of the same names.
namespace key_taps_test {

using morvek_test::ApplicationBuilder;

// Down and up of one key inside one frame, then that frame.
void tap(Application& app, SDL_Scancode code) {
    SDL_Window* window = app.view->window()->sdl();
    app.view->overlay->event(window, morvek_test::key_down(code));
    app.view->overlay->event(window, morvek_test::key_up(code));
    app.update_overlay();
}

TEST(KeyTaps, F5TappedInOneFrameStartsOnePlaytestOfTheStudio) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // Opened before the view, as the studio tests open it: the view would
    // load the body library of stages this kit does not hold.
    app->studio.act(app->studio_session, level_editor::Command{level_editor::Command::Open{}});
    ASSERT_TRUE(app->studio.editor.active) << app->studio.editor.status;
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
        app->update_overlay();  // the studio's first frame
        tap(*app, SDL_SCANCODE_F5);
        EXPECT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
        EXPECT_FALSE(app->studio.editor.active);
        // The held release reaches the next frame and asks for nothing.
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(app->play.game_tick(0));
        const uint64_t tick = app->campaign.game.tick;
        app->update_overlay();
        EXPECT_TRUE(app->studio.editor.testing);
        EXPECT_EQ(app->campaign.game.tick, tick) << "no second playtest restarted the run";
    });
    ASSERT_TRUE(ran) << "no game view";
}

TEST(KeyTaps, TheEscapeThatEndsAPlaytestIsNotTheStudiosEscapeToo) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->studio.act(app->studio_session, level_editor::Command{level_editor::Command::Open{}});
    ASSERT_TRUE(app->studio.editor.active) << app->studio.editor.status;
    constexpr uint8_t kPaint = 1;  // the studio's Escape would choose Select (0)
    app->studio.editor.tool = kPaint;
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop& loop) {
        app->update_overlay();
        tap(*app, SDL_SCANCODE_F5);
        ASSERT_TRUE(app->studio.editor.testing) << app->studio.editor.status;
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(app->play.game_tick(0));
        app->update_overlay();
        // Down and up inside one frame, through the window's handler.
        for (const bool pressed : {true, false}) {
            const SDL_Event sdl = pressed ? morvek_test::key_down(SDL_SCANCODE_ESCAPE)
                                          : morvek_test::key_up(SDL_SCANCODE_ESCAPE);
            app->window_event(loop, 0,
                              platform::WindowEvent{
                                  platform::event::KeyboardInput{controls::bindings::Key::Escape, pressed}, &sdl});
        }
        ASSERT_TRUE(app->studio.editor.active) << "Escape returns to editing";
        for (int frame = 0; frame < 2; ++frame) app->update_overlay();
        EXPECT_EQ(app->studio.editor.tool, kPaint);
    });
    ASSERT_TRUE(ran) << "no game view";
}

TEST(KeyTaps, F5AndEnterOnTheMissionsTabPlayTheTileMission) {
    struct Case {
        const char* name;
        SDL_Scancode key;
    };
    const Case cases[] = {{"F5", SDL_SCANCODE_F5}, {"Enter", SDL_SCANCODE_RETURN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
            app->tiles.open(app->tiles_session);
            ASSERT_TRUE(app->tiles.editor.open) << app->menu.notice;
            ASSERT_EQ(app->tiles.editor.tab, trial::Tab::Missions);
            app->update_overlay();
            tap(*app, c.key);
            EXPECT_FALSE(app->tiles.editor.open) << app->tiles.editor.status;
            EXPECT_TRUE(app->campaign.game.trial.has_value()) << "the tile mission runs";
            EXPECT_TRUE(campaign::on<campaign::screen::Playing>(app->campaign));
        });
        ASSERT_TRUE(ran) << "no game view";
    }
}

// The shell's own keys are events too: F4 right after F12 steps the loaded
// state once, and F7 tapped twice opens and closes the randomizer, each key
// pressed and released before the next frame.
TEST(KeyTaps, F4AfterF12StepsTheLoadedStateOnce) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(app->play.game_tick(0));
    morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F11), morvek_test::key_up(SDL_SCANCODE_F11)});
    ASSERT_TRUE(app->menu.notice.starts_with("Saved state 1")) << app->menu.notice;
    const uint64_t saved = app->campaign.game.tick;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(app->play.game_tick(0));

    morvek_test::deliver(*app, {morvek_test::key_down(SDL_SCANCODE_F12), morvek_test::key_up(SDL_SCANCODE_F12),
                                morvek_test::key_down(SDL_SCANCODE_F4), morvek_test::key_up(SDL_SCANCODE_F4)});
    EXPECT_TRUE(app->paused);
    app->advance_simulation(1.0 / 30);
    EXPECT_EQ(app->campaign.game.tick, saved + 1) << app->menu.notice;
    app->advance_simulation(1.0 / 30);
    EXPECT_EQ(app->campaign.game.tick, saved + 1) << "one step for one press";

    // Three taps before one slow frame: three updates, the game still paused.
    std::vector<SDL_Event> taps;
    for (int i = 0; i < 3; ++i)
        for (const SDL_Event& e : {morvek_test::key_down(SDL_SCANCODE_F4), morvek_test::key_up(SDL_SCANCODE_F4)})
            taps.push_back(e);
    morvek_test::deliver(*app, taps);
    app->advance_simulation(1.0);
    EXPECT_EQ(app->campaign.game.tick, saved + 4) << app->menu.notice;
    EXPECT_TRUE(app->paused);
    app->advance_simulation(1.0);
    EXPECT_EQ(app->campaign.game.tick, saved + 4);
}

TEST(KeyTaps, F7TappedTwiceOpensAndClosesTheRandomizer) {
    const auto f7 = [](Application& app) {
        morvek_test::deliver(app, {morvek_test::key_down(SDL_SCANCODE_F7), morvek_test::key_up(SDL_SCANCODE_F7)});
    };
    {
        SCOPED_TRACE("at the title");
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        f7(*app);
        EXPECT_TRUE(app->randomizer.editor.open);
        f7(*app);
        EXPECT_FALSE(app->randomizer.editor.open);
    }
    SCOPED_TRACE("with a run loaded");
    ApplicationBuilder b;
    b.kit.library = true;  // every stage, which a run's rounds may choose
    auto app = b.built();
    ASSERT_TRUE(app);
    const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop& loop) {
        // Down and up between two frames, through the window's handler.
        const auto tap = [&] {
            for (const bool pressed : {true, false})
                app->window_event(loop, 0,
                                  platform::WindowEvent{platform::event::KeyboardInput{controls::bindings::Key::F7,
                                                                                       pressed}});
        };
        tap();
        ASSERT_TRUE(app->randomizer.editor.open);
        app->randomizer.act(app->randomizer_session, randomizer::menu::Event::start({}));
        ASSERT_TRUE(app->campaign.randomized.has_value()) << app->randomizer.editor.notice;
        ASSERT_FALSE(app->randomizer.editor.open) << "the run starts with the menu shut";
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(app->play.game_tick(0));
        tap();
        EXPECT_TRUE(app->randomizer.editor.open);
        tap();
        EXPECT_FALSE(app->randomizer.editor.open);
        EXPECT_TRUE(app->campaign.randomized.has_value()) << "closing the menu keeps the run";
    });
    ASSERT_TRUE(ran) << "no game view";
}

// A text field with the keyboard focus takes Escape: the editor around it
// stays, and the next Escape, with no field focused, closes it.
TEST(KeyTaps, EscapeInAFocusedTextFieldLeavesTheEditorOpen) {
    struct Case {
        const char* name;
        std::function<void(Application&)> open;
        std::function<bool(const Application&)> is_open;
    };
    const Case cases[] = {
        {"the tile-mission editor", [](Application& a) { a.tiles.open(a.tiles_session); },
         [](const Application& a) { return a.tiles.editor.open; }},
        {"the randomizer", [](Application& a) { a.randomizer.toggle(a.randomizer_session); },
         [](const Application& a) { return a.randomizer.editor.open; }},
        {"the second-game launcher", [](Application& a) { a.launcher.menu.connecting = true; },
         [](const Application& a) { return a.launcher.menu.connecting; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop& loop) {
            c.open(*app);
            ASSERT_TRUE(c.is_open(*app));
            app->update_overlay();
            const auto escape = [&] {
                for (const bool pressed : {true, false})
                    app->window_event(loop, 0,
                                      platform::WindowEvent{
                                          platform::event::KeyboardInput{controls::bindings::Key::Escape, pressed}});
            };
            // As the last frame left it while a field had the focus.
            app->view->overlay->context->IO.WantTextInput = true;
            escape();
            EXPECT_TRUE(c.is_open(*app)) << "the field's Escape";
            app->view->overlay->context->IO.WantTextInput = false;
            escape();
            EXPECT_FALSE(c.is_open(*app)) << "the window's Escape";
        });
        ASSERT_TRUE(ran) << "no game view";
    }
}

}  // namespace key_taps_test
}  // namespace morvek_pc::window
