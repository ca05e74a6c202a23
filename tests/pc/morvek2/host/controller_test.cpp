// The second game's host steps through both of its hosts: its own window
// (on the campaign fixture) and the main window hosting it (on the kit),
// each in a real window on SDL's off-screen driver. One table of the steps
// both share; the rows where the hosts differ on purpose say what each does.
#include "pc/morvek2/native/host/controller.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/cli.h"
#include "pc/debug/camera.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/view_loop.h"

namespace morvek_pc::morvek2::native::host {
namespace {

namespace platform = ::morvek_pc::host::platform;
using ::morvek_pc::controls::bindings::Key;
using Clock = std::chrono::steady_clock;

// One host as a player drives it: keys, frames, and what the steps left.
class Host {
public:
    virtual ~Host() = default;
    virtual const char* name() const = 0;
    // The controller is returned by value and the rows ask for it anew at each step, so what a
    // step did is read back through the accessors below and not from a kept controller.
    virtual Controller steps() = 0;
    // A press of `key` through the window's own key handling.
    virtual void key(Key key, bool control = false) = 0;
    // Its press or its release alone.
    virtual void key_event(Key key, bool pressed) = 0;
    // Both hosts take this as a frame of 33 ms on their own test clock. No real time passes, so
    // the results do not hang on the machine's speed.
    virtual void frame() = 0;
    virtual void frame(std::chrono::milliseconds elapsed) = 0;
    // The transport's record of the recent updates' inputs.
    virtual const ::morvek_pc::morvek2::native::diagnostics::Recent& recent() = 0;
    virtual campaign::Playback& playback() = 0;
    virtual preferences::Menu& menu() = 0;
    virtual settings::Settings& settings() = 0;
    virtual bool paused() = 0;
    virtual void set_paused(bool paused) = 0;
    virtual const std::optional<std::string>& failure() = 0;
    virtual rewind::Rewind& rewind() = 0;
    // The graphics the drawing was last built with.
    virtual settings::Graphics drawn_graphics() = 0;
    // The way out of a failed campaign that was entered at a sequence:
    // the native window ends, the hosted game gives the window back.
    virtual bool left() = 0;
    // The GUI pass's requests carried out as the window does after a pass.
    virtual void requests(preferences::Action action) = 0;
    // Why the model library could not load, kept between frames.
    virtual std::optional<std::string>& library_error() = 0;
    virtual bool library_loaded() = 0;
    // The window asked to end (the native window's F6); the hosted game
    // has nothing pending.
    virtual void ask_exit() {}
    // A frame's error stops play as the window's dispatch does; else it
    // fails the row.
    bool step_may_fail = false;
    // The number is the one the player reads, counted from 1, while the menu's savestate_slot
    // counts from 0: a savestate_slot of 2 is state 3 and the file m2-jp-slot-3.mstate.
    std::filesystem::path slot(int number) const {
        return states.path() / ("m2-jp-slot-" + std::to_string(number) + ".mstate");
    }

    // The folder must be declared before the variable that names it, as members are built in this
    // order. Being in the base class, both are in place before a derived host builds its
    // application, and outlast it.
    morvek_test::TempDir states;
    morvek_test::ScopedEnv env{{{"MORVEK_STATES", states.path().string()}}};
};

// Nothing drawn through the visual environment: quick on the software
// rasterizer.
settings::Settings quick_settings() {
    // Starts from the defaults and only switches things off. A row that needs more, such as the
    // rumble or a rewind history, sets that itself.
    settings::Settings s;
    settings::Graphics& graphics = s.graphics;
    graphics.weather.mode = settings::weather::WeatherMode::Original;
    graphics.weather.footprints = false;
    graphics.water.enabled = false;
    graphics.effects.sparks = graphics.effects.splashes = graphics.effects.scatter = graphics.effects.leaves = false;
    graphics.blood.amount = 0;
    graphics.lighting.shadows = false;
    return s;
}

morvek_assets::Bytes campaign_bytes(const campaign::Playback& playback) {
    // Comparing the serialised bytes compares the whole saved state at once. A snapshot that fails
    // is reported as a test failure and gives empty bytes, so the calling row still runs on.
    auto borrowed = playback.snapshot();
    EXPECT_TRUE(borrowed.ok()) << borrowed.error();
    return borrowed.ok() ? campaign::state::serialise(borrowed.value()) : morvek_assets::Bytes{};
}

class NativeHost final : public Host {
public:
    // The loop is kept by reference and must outlive the host. The steps of the body keep an
    // order: the test clock comes first, then the window is opened, then the frame time is set
    // again.
    NativeHost(platform::ActiveEventLoop& loop,
               campaign::Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]))
        : loop_(loop),
          app_(std::move(playback), quick_settings(),
               folder_.path() / "settings.json", ::morvek_pc::controls::Controls{}, std::nullopt, preferences::Menu{},
               settings::library::Manager::make(folder_.path() / "presets.json")) {
        // The application reads the time through this function, which holds the host's address.
        // The host must therefore stay where it was built.
        app_.clock = [this] { return now_; };
        app_.last_frame = now_;
        app_.controls.bindings = ::morvek_pc::controls::bindings::Bindings::defaults();  // as a first run's
        // This opens the window. Without a view the later frames have nothing to draw to, so the
        // line below reports the application's own failure text.
        app_.resumed(loop);
        EXPECT_TRUE(app_.view.has_value()) << app_.failure.value_or("");
        // Set again after the window has opened, so that the first frame counts just the time the
        // test gives it.
        app_.last_frame = now_;
    }
    const char* name() const override { return "native window"; }
    Controller steps() override { return app_.controller(); }
    void key(Key key, bool control) override {
        // Control is no part of the key event but a state of the window, so it is set for the
        // press and the release and cleared afterwards. Otherwise the next plain F12 would still
        // count as Control+F12.
        app_.modifiers = control ? platform::kControl : 0;
        app_.key_event(loop_, platform::event::KeyboardInput{key, true, false, false}, false);
        app_.key_event(loop_, platform::event::KeyboardInput{key, false, false, false}, false);
        app_.modifiers = 0;
    }
    void key_event(Key key, bool pressed) override {
        // The modifiers are left alone, and no release follows by itself: a row that presses a key
        // this way has to let it go again.
        app_.key_event(loop_, platform::event::KeyboardInput{key, pressed, false, false}, false);
    }
    void frame() override { frame(std::chrono::milliseconds(33)); }
    void frame(std::chrono::milliseconds elapsed) override {
        // The clock must move before the frame, which reads it to learn how much time has gone by.
        now_ += elapsed;
        app_.frame(loop_);
    }
    const ::morvek_pc::morvek2::native::diagnostics::Recent& recent() override { return app_.transport.recent; }
    campaign::Playback& playback() override { return app_.playback; }
    preferences::Menu& menu() override { return app_.menu; }
    settings::Settings& settings() override { return app_.settings; }
    bool paused() override { return app_.paused; }
    void set_paused(bool paused) override { app_.paused = paused; }
    const std::optional<std::string>& failure() override { return app_.failure; }
    rewind::Rewind& rewind() override { return app_.rewind; }
    settings::Graphics drawn_graphics() override { return app_.view->built.graphics; }
    // The same flag is set by ask_exit, so after that call left() is true here until something
    // takes the request back, as loading a state must do.
    bool left() override { return app_.exit_requested; }
    // Errors are not returned here, as they are by the hosted game. The application deals with
    // them itself, and a row sees them in failure() or in the menu's message.
    void requests(preferences::Action action) override { app_.carry_out(action, false); }
    void ask_exit() override { app_.exit_requested = true; }
    std::optional<std::string>& library_error() override { return app_.gallery_error; }
    bool library_loaded() override { return app_.gallery.has_value(); }
    // Read back from SDL and not from the application, so it is the title the window really
    // carries. It is no part of Host, and only a test that names NativeHost can ask for it.
    std::string title() { return SDL_GetWindowTitle(app_.view->window->sdl()); }

private:
    // The off-screen driver keeps a few allocations of each window it opens
    // and shuts; the same rows run through the hosted game with the check.
    morvek_test::DriverAllocations driver_;
    platform::ActiveEventLoop& loop_;
    // Declared before the variable and the application that use it, so the folder exists when
    // settings.json and presets.json are named and is removed after the application has gone.
    morvek_test::TempDir folder_;
    // Sends the campaign's progress to the temporary folder for as long as the host lives, so that
    // a row neither reads nor writes the player's own progress.
    morvek_test::ScopedEnv progress_{{{"MORVEK_M2_SAVE", (folder_.path() / "progress.json").string()}}};
    // Starting an hour after the clock's epoch leaves room for times somewhat earlier than now
    // without going below zero.
    Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
    // Last of the members, so it is built when all it uses is ready and destroyed first, while
    // now_ and the environment still stand.
    window::Application app_;
};

class HostedHost final : public Host {
public:
    // The kit's campaign is put into the main window while the members are set up, and the
    // settings are replaced after that. The first frame, which each_host draws, is the first to
    // see the quick settings.
    HostedHost(morvek_test::ApplicationBuilder& b, ::morvek_pc::window::Application& app)
        : b_(b), app_(app), native_(morvek_test::host_kit(app)) {
        app_.settings = quick_settings();
    }
    const char* name() const override { return "hosted"; }
    Controller steps() override { return app_.hosted.controller(); }
    void key(Key key, bool control) override {
        app_.modifiers = control ? platform::kControl : 0;
        // The press and the release go through the same event path. An error of either is handed
        // to failed() while the campaign is still there, as the window's dispatch would do.
        for (const bool pressed : {true, false}) {
            const platform::WindowEvent event{platform::event::KeyboardInput{key, pressed, false, false}, nullptr};
            const Status handled = app_.hosted.event(event);
            if (!handled.ok() && app_.native) app_.hosted.failed(handled.error());
            // A press can end the hosted game, as Enter on a failure does. The release then has no
            // campaign to go to and is not sent.
            if (!app_.native) break;
        }
        app_.modifiers = 0;
    }
    void key_event(Key key, bool pressed) override {
        const Status handled =
            app_.hosted.event(platform::WindowEvent{platform::event::KeyboardInput{key, pressed, false, false}, nullptr});
        // Unlike in key(), an error fails the test here: the rows that hold or tap a key expect
        // none. The assertion leaves this function only, and the row goes on.
        ASSERT_TRUE(handled.ok()) << handled.error();
    }
    void frame() override { frame(std::chrono::milliseconds(33)); }
    void frame(std::chrono::milliseconds elapsed) override {
        // The builder's clock stands for the main window's time and must move before the redraw
        // event, which is what makes the hosted game run its frame.
        b_.clock.advance(elapsed);
        const platform::WindowEvent redraw{platform::event::RedrawRequested{}, nullptr};
        const Status drawn = app_.hosted.event(redraw);
        // A row that expects a failing frame sets the flag first, and the error then stops play as
        // it would in the window. The native host does not look at the flag, since its frame
        // returns nothing.
        if (step_may_fail)
            dispatched(drawn);
        else
            ASSERT_TRUE(drawn.ok()) << drawn.error();
    }
    campaign::Playback& playback() override { return native_.playback; }
    preferences::Menu& menu() override { return native_.menu; }
    settings::Settings& settings() override { return app_.settings; }
    bool paused() override { return app_.paused; }
    void set_paused(bool paused) override {
        app_.paused = paused;
        // The pause belongs to the main window, so writing its flag is followed by this call. In
        // the native window the one field is enough.
        app_.sync_pause();
    }
    const std::optional<std::string>& failure() override { return native_.error; }
    rewind::Rewind& rewind() override { return native_.rewind; }
    settings::Graphics drawn_graphics() override { return native_.built.graphics; }
    // The main window holding no campaign is what leaving means here. Once this is true, a row
    // must read nothing more through native_, which was bound when the campaign was put in.
    bool left() override { return !app_.native; }
    void requests(preferences::Action action) override {
        // The state before a GUI pass is what requests() compares with. No pass runs here, so the
        // state is taken just before the call, while the action has not yet changed the settings,
        // the menu or the pause.
        const ::morvek_pc::window::morvek2::native::BeforePass before{app_.settings, native_.menu_busy(),
                                                                      native_.menu.modal_open(), app_.paused};
        dispatched(app_.hosted.requests(action, before));
    }
    std::optional<std::string>& library_error() override { return native_.library_error; }
    bool library_loaded() override { return app_.view->library != nullptr; }
    const ::morvek_pc::morvek2::native::diagnostics::Recent& recent() override { return native_.transport.recent; }

private:
    // A returned error as the main window's dispatch takes it.
    void dispatched(const Status& handled) {
        // The first condition lets a success through untouched. The second drops an error that
        // came while the game was being left, as no campaign remains to show it.
        if (!handled.ok() && app_.native) app_.hosted.failed(handled.error());
    }

    morvek_test::ApplicationBuilder& b_;
    ::morvek_pc::window::Application& app_;
    ::morvek_pc::window::morvek2::native::Native& native_;
};

// Runs each row over each host with its window open and a first frame
// drawn: a fresh host a row, the native ones in one event loop. The native
// window plays the campaign fixture, or with `kit` the kit's lone area as
// the hosted game does.
template <class Row>
void each_host(const std::vector<Row>& rows, bool kit = false) {
    {
        // Set for the native half alone and put before the loop is made, since SDL picks its video
        // driver when video starts. The closing brace of this block ends it before the hosted
        // rows.
        morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
        const Status ran = morvek_test::with_loop([&](platform::ActiveEventLoop& loop) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string("native window: ") + row.name);
                // The host lives for one row, so settings, history, saved slots and the campaign
                // start anew and a row cannot lean on the one before it.
                NativeHost host(loop, kit ? morvek_test::kit_campaign(1).value()
                                          : morvek_test::session_playback(morvek_test::kSessionSequences[0]));
                // Draws once before the row, so that the drawing has been built and no scene waits
                // to be shown. A save right at the start of a row relies on this.
                host.frame();
                // A failed assertion inside a row returns from the row alone. The rows after it
                // still run, and the trace above says which row and which host failed.
                row.run(host);
            }
        });
        // If the loop itself could not run, the function ends here and the hosted rows are not
        // tried.
        ASSERT_TRUE(ran.ok()) << ran.error();
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("hosted: ") + row.name);
        // The builder comes first as the application is made from it and its clock drives the
        // frames. The host is built inside the call below and is gone before either of them.
        morvek_test::ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        const bool ran = morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
            HostedHost host(b, *app);
            host.frame();
            row.run(host);
        });
        // The call answers false when there was no view to run in. Without this check a row that
        // never ran would pass.
        ASSERT_TRUE(ran) << "no game view";
    }
}

TEST(Morvek2HostSteps, TheStepsBothHostsShare) {
    struct Row {
        const char* name;
        std::function<void(Host&)> run;
    };
    const std::vector<Row> rows = {
        {"F8's retro look is what the drawing is built with",
         [](Host& h) {
             // F8 toggles, so the row must start with the look switched off for one press to
             // switch it on.
             ASSERT_FALSE(h.settings().retro);
             h.key(Key::F8);
             // The key only changes the setting. The drawing is rebuilt by the next frame, so
             // drawn_graphics() would still show the old look without it.
             h.frame();
             EXPECT_TRUE(h.settings().retro);
             const settings::Graphics retro = frame_graphics(h.settings());
             // If both sets of graphics were equal, the last check would hold even with a drawing
             // that was never rebuilt.
             ASSERT_FALSE(retro == h.settings().graphics) << "the retro preset draws otherwise";
             EXPECT_TRUE(h.drawn_graphics() == retro);
         }},
        {"no rumble at a speed of 0 %",
         [](Host& h) {
             // The rumble has to be allowed in the settings, or it would be missing at both speeds
             // and the speed would prove nothing.
             h.settings().frontend.rumble = true;
             h.set_paused(false);
             // The normal speed comes first as the counterpart: the same campaign and the same 33
             // ms must give a rumble at 100 and none at 0.
             for (const uint16_t speed : {uint16_t(100), uint16_t(0)}) {
                 h.menu().tools.debug.simulation_speed_percent = speed;
                 Tick tick;
                 tick.elapsed = std::chrono::milliseconds(33);
                 const Result<Ticked> ticked = h.steps().advance(tick);
                 ASSERT_TRUE(ticked.ok()) << ticked.error();
                 EXPECT_EQ(ticked->rumble, speed != 0) << speed;
             }
         }},
        {"a save is refused while a scene change waits or a failed step stands",
         [](Host& h) {
             // A waiting action means that the scene on the screen is about to be replaced, so a
             // state saved now would not match it.
             h.playback().action = campaign::action::Continue{};
             h.key(Key::F11);
             EXPECT_EQ(h.menu().message(), kWaitForScene);
             // The message alone could be right while a file was written all the same, so the
             // folder is looked at too.
             EXPECT_FALSE(std::filesystem::exists(h.slot(1)));
             // Takes the waiting scene change away, so that the failure set next is the one reason
             // left for the second refusal.
             h.playback().action.reset();
             h.steps().failed("broken");
             h.key(Key::F11);
             EXPECT_EQ(h.menu().message(), kWaitForScene);
             EXPECT_FALSE(std::filesystem::exists(h.slot(1)));
         }},
        {"a save is written once the scene is the current one",
         [](Host& h) {
             h.key(Key::F11);
             EXPECT_EQ(h.menu().message(), "Saved M2 state 1");
             EXPECT_TRUE(std::filesystem::exists(h.slot(1)));
         }},
        {"a saved slot loads back paused with no failure, the menu closed and the history gone",
         [](Host& h) {
             // The history records with this setting, and it must hold something before the load.
             // Otherwise finding it empty at the end would say nothing.
             h.settings().rewind_seconds = 5;
             h.set_paused(false);
             for (int i = 0; i < 10; ++i) h.frame();
             h.menu().tools.debug.savestate_slot = 2;
             // Taken right before the save with no frame between, so these bytes are the state F11
             // writes.
             const morvek_assets::Bytes saved = campaign_bytes(h.playback());
             h.key(Key::F11);
             EXPECT_EQ(h.menu().message(), "Saved M2 state 3");
             ASSERT_TRUE(std::filesystem::exists(h.slot(3)));
             // Play on, then break what the load must reset.
             for (int i = 0; i < 10; ++i) h.frame();
             // Ten more frames must have changed the state, or the comparison after the load would
             // hold without anything having been loaded.
             ASSERT_NE(campaign_bytes(h.playback()), saved);
             ASSERT_FALSE(h.rewind().history.entries.empty());
             // The load must work while a failure stands, though a save is refused then: loading
             // is a way out of a broken state.
             h.steps().failed("broken");
             // Asks the native window to end. The load must withdraw that, or the window would
             // close on the state just loaded.
             h.ask_exit();
             h.menu().settings.open = true;
             h.menu().changed = true;
             h.key(Key::F12);
             EXPECT_EQ(h.menu().message(), "Loaded M2 state 3 \u00b7 F3 to resume");
             EXPECT_EQ(campaign_bytes(h.playback()), saved);
             EXPECT_TRUE(h.paused());
             EXPECT_FALSE(h.failure());
             EXPECT_FALSE(h.left());
             EXPECT_FALSE(h.menu().open());
             EXPECT_FALSE(h.menu().changed);
             EXPECT_TRUE(h.rewind().history.entries.empty());
             // Paused: the next frames take no tick.
             const uint64_t tick = h.playback().content.tick();
             for (int i = 0; i < 5; ++i) h.frame();
             EXPECT_EQ(h.playback().content.tick(), tick);
             EXPECT_FALSE(h.failure());
         }},
        {"Escape closes the innermost thing first, and at the mission selection leaves it",
         [](Host& h) {
             // The menu is closed by the first Escape and the free camera by the second, each
             // opened just before its key, so one press undoes one thing.
             h.menu().settings.open = true;
             h.key(Key::Escape);
             EXPECT_FALSE(h.menu().open());
             h.menu().tools.debug.free_camera = ::morvek_pc::debug::camera::Camera{};
             h.key(Key::Escape);
             EXPECT_FALSE(h.menu().tools.debug.free_camera);
             auto selection = selection::Selection::load(morvek_test::CampaignDisc::shared().input(),
                                                         morvek_core::morvek2::progress::Progress{}, false);
             ASSERT_TRUE(selection.ok()) << selection.error();
             // The content is put in place by hand, without a scene change, so that Escape finds
             // the selection at once.
             h.playback().content.value = campaign::content::MissionSelection{std::move(selection).value()};
             h.key(Key::Escape);
             // Escape queues the action and a later frame carries it out, so neither host has been
             // left yet.
             EXPECT_FALSE(h.left());
             ASSERT_TRUE(h.playback().action);
             EXPECT_TRUE(std::holds_alternative<campaign::action::Leave>(*h.playback().action));
         }},
        {"rewind commands by their kind",
         [](Host& h) {
             struct Command {
                 const char* name;
                 rewind::Action action;
                 bool pauses;
                 bool closes_menu;
             };
             // The two flags say what each command does to the pause and to the menu. Resume
             // closes the menu, selecting a range changes neither, and a seek pauses even when
             // there is no frame to go to.
             const Command commands[] = {
                 {"resume", rewind::Resume{}, false, true},
                 {"select", rewind::Select{1, 3}, false, false},
                 {"seek", rewind::Seek{4}, true, false},  // no history: refused, the menu stays
             };
             for (const Command& c : commands) {
                 // Pause and menu are set again for each command, since the one before may have
                 // changed them.
                 h.set_paused(false);
                 h.menu().settings.open = true;
                 h.steps().rewind_command(c.action);
                 EXPECT_EQ(h.paused(), c.pauses) << c.name;
                 EXPECT_EQ(h.menu().open(), !c.closes_menu) << c.name;
             }
             // Control+F12 asks for the backward play-back.
             h.set_paused(false);
             // F12 without Control loads a slot. With it, play must stop and no slot may be
             // touched.
             h.key(Key::F12, true);
             EXPECT_TRUE(h.paused());
             EXPECT_FALSE(std::filesystem::exists(h.slot(1))) << "Control+F12 loads nothing";
         }},
        {"a cancelled export says so, its name carrying the program's version",
         [](Host& h) {
             h.settings().rewind_seconds = 5;
             h.set_paused(false);
             // Four frames give the history something to export. With nothing recorded the command
             // might end before it asks for a file name.
             for (int i = 0; i < 4; ++i) h.frame();
             // Stands in for the file dialog and ends with status 1, the way zenity reports a
             // cancelled choice. It must stay alive until the command has run and its arguments
             // have been read.
             morvek_test::FakeZenity zenity("exit 1");
             h.steps().rewind_command(rewind::Export{});
             EXPECT_EQ(h.menu().message(), "Export cancelled");
             // The version is followed by a dash here, so a version that is merely the beginning
             // of a longer one would not match.
             EXPECT_NE(zenity.args().find(std::string("morvek2-jp-rewind-") + program_version() + "-"),
                       std::string::npos)
                 << zenity.args();
         }},
        {"an actor the tools placed is drawn by the next frame, which may then be saved",
         [](Host& h) {
             h.menu().changed = true;  // what a placed actor leaves
             // The flag means that the drawing does not yet show the actor, so the save is refused
             // with the same message as for a waiting scene.
             h.key(Key::F11);
             EXPECT_EQ(h.menu().message(), kWaitForScene);
             // This frame rebuilds the drawing and clears the flag, and that alone turns the
             // refusal into a save: nothing else changes between the two presses of F11.
             h.frame();
             EXPECT_FALSE(h.menu().changed) << "the frame rebuilt the drawing with the actor";
             h.key(Key::F11);
             EXPECT_TRUE(std::filesystem::exists(h.slot(1))) << h.menu().message();
         }},
        {"the pad's Start pauses gameplay and a pad that went away pauses",
         [](Host& h) {
             // The row checks what Start does in gameplay, so it makes sure that this is the
             // content the host begins with.
             ASSERT_EQ(h.playback().content.kind(), Content::Gameplay);
             h.set_paused(false);
             const uint16_t start = 0x0800;  // the polled bits carry the console's two bytes exchanged
             // The second argument says whether the window has the focus. With it Start toggles
             // the pause, without it the same bits are ignored, and in the third call they toggle
             // again and play goes on.
             h.steps().pad(::morvek_pc::controls::Polled{start, 0, false}, true);
             EXPECT_TRUE(h.paused());
             h.steps().pad(::morvek_pc::controls::Polled{start, 0, false}, false);
             EXPECT_TRUE(h.paused()) << "not without the focus";
             h.steps().pad(::morvek_pc::controls::Polled{start, 0, false}, true);
             EXPECT_FALSE(h.paused());
             // No button is down here. The third field alone, for a pad that went away, must
             // pause, so that the hero does not play on with nobody at the controls.
             h.steps().pad(::morvek_pc::controls::Polled{0, 0, true}, true);
             EXPECT_TRUE(h.paused());
         }},
        {"Control+F12's play-back steps back through the recorded frames each frame",
         [](Host& h) {
             h.settings().rewind_seconds = 5;
             h.set_paused(false);
             for (int i = 0; i < 12; ++i) h.frame();
             // Four frames of play-back follow, so at least four recorded entries are needed for
             // each of them to have somewhere to go.
             ASSERT_GE(h.rewind().history.entries.size(), 4u);
             const uint64_t newest = h.playback().content.tick();
             h.key(Key::F12, true);
             // The play-back must really have started. A refusal also pauses, and its reason would
             // then be in the menu's message.
             ASSERT_TRUE(h.rewind().playing) << h.menu().message();
             for (int i = 0; i < 4; ++i) h.frame();
             // Only the direction is checked, not the number of ticks gone back, as how many
             // entries a frame steps over is not this row's matter.
             EXPECT_LT(h.playback().content.tick(), newest);
             EXPECT_TRUE(h.paused());
         }},
        {"a recording is written and read beside the window, each answer with a later frame",
         [](Host& h) {
             h.settings().rewind_seconds = 5;
             h.set_paused(false);
             for (int i = 0; i < 6; ++i) h.frame();
             morvek_test::TempDir dir;
             const std::filesystem::path path = dir / "take.mreplay";
             // Prints the path the way zenity prints a chosen file. The single quotes keep the
             // shell from splitting it, and the doubled backslash leaves printf its own line
             // break.
             morvek_test::FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
             // The job runs beside the window in real time, so the test clock cannot hurry it.
             // Each turn sleeps 5 ms and draws a frame, since the frame collects the answer. After
             // 400 turns, at least two seconds of sleep, it gives up and returns false.
             const auto answered = [&h] {
                 for (int i = 0; i < 400 && h.rewind().files; ++i) {
                     std::this_thread::sleep_for(std::chrono::milliseconds(5));
                     h.frame();
                 }
                 return !h.rewind().files;
             };
             h.steps().rewind_command(rewind::Export{});
             // Once the command returns the job must still be there, even if the file is already
             // written, as its answer waits for a frame.
             ASSERT_TRUE(h.rewind().files) << "the write is a job: " << h.menu().message();
             ASSERT_TRUE(answered());
             EXPECT_TRUE(std::filesystem::exists(path));
             // rfind with position 0 can match at the start alone, so this tests for a beginning
             // and leaves the tick numbers open.
             EXPECT_EQ(h.menu().message().rfind("Exported ticks ", 0), 0u) << h.menu().message();
             // A second command while none runs starts again; the import's
             // answer shows the recording's oldest frame.
             h.steps().rewind_command(rewind::Import{});
             ASSERT_TRUE(h.rewind().files) << h.menu().message();
             ASSERT_TRUE(answered());
             EXPECT_EQ(h.menu().message().rfind("Loaded ", 0), 0u) << h.menu().message();
             // An imported recording is for looking at: the recorded view is on and play is
             // paused, so no update runs on from its oldest frame by accident.
             EXPECT_TRUE(h.rewind().reviewing);
             EXPECT_EQ(h.rewind().recorded_view, rewind::kViewOn);
             EXPECT_TRUE(h.paused());
         }},
        {"the presentation's own sounds are silent while paused and at a speed of 0 %",
         [](Host& h) {
             struct Case {
                 bool paused;
                 uint16_t speed;
                 bool muted;
             };
             // The first case is the audible one. The other two change one thing each, the pause
             // or the speed, so each is shown to silence the sounds alone.
             for (const Case c : {Case{false, 100, false}, Case{true, 100, true}, Case{false, 0, true}}) {
                 h.set_paused(c.paused);
                 h.menu().tools.debug.simulation_speed_percent = c.speed;
                 Tick tick;
                 tick.elapsed = std::chrono::milliseconds(33);
                 // The pause is told to the step through the tick as well, because advance() is
                 // called here directly and not by a frame that would fill it in.
                 tick.halted = c.paused;
                 const Result<Ticked> ticked = h.steps().advance(tick);
                 ASSERT_TRUE(ticked.ok()) << ticked.error();
                 EXPECT_EQ(ticked->muted, c.muted) << c.paused << " " << c.speed;
             }
         }},
        {"a randomizer whose run cannot be dressed stops play with its message",
         [](Host& h) {
             // The hosted frame returns the error, and without this flag its check would fail the
             // row before the failure could be looked at.
             h.step_may_fail = true;
             h.set_paused(false);
             // A run is marked active while the resources it needs are taken away on the next
             // line. The frame then has to dress actors it has no catalog for.
             h.playback().runtime.randomizer = randomizer::Active{};
             h.playback().runtime.resources.reset();  // its catalog never loaded
             h.frame();
             ASSERT_TRUE(h.failure());
             EXPECT_EQ(*h.failure(), "Load the native randomizer catalog first");
             EXPECT_TRUE(h.paused());
         }},
        {"a model library that could not load is not tried again",
         [](Host& h) {
             // Set beforehand, as an earlier failed attempt would have left it. The error itself
             // is the mark that no further attempt is to be made.
             h.library_error() = "no library";
             h.settings().player_model = "stranger";  // a body the content does not wear
             // A marker: if a frame tried again and failed, the notice would replace this text.
             h.menu().notice("before");
             // Three frames, because a new attempt in each frame is what the kept error has to
             // prevent.
             for (int i = 0; i < 3; ++i) h.frame();
             EXPECT_FALSE(h.library_loaded());
             EXPECT_EQ(h.library_error(), std::optional<std::string>("no library"));
             EXPECT_EQ(h.menu().message(), "before") << "the failure was shown once, when it happened";
             EXPECT_FALSE(h.failure());
         }},
        {"a randomizer setup that cannot open is a notice from F7 and from the menu; play goes on",
         [](Host& h) {
             // The four variables are unset for this row, so the setup finds no place to read from
             // or write to and must say so.
             morvek_test::ScopedEnv nowhere{{{"HOME", std::nullopt},
                                             {"XDG_CONFIG_HOME", std::nullopt},
                                             {"MORVEK_M2_RANDOMIZER", std::nullopt},
                                             {"MORVEK_LAST_DISC", std::nullopt}}};
             h.set_paused(false);
             h.key(Key::F7);
             EXPECT_EQ(h.menu().message().rfind("Set HOME", 0), 0u) << h.menu().message();
             EXPECT_FALSE(h.failure());
             EXPECT_FALSE(h.paused());
             // Overwrites the notice that F7 left, so the second check cannot be met by the first
             // one's message.
             h.menu().notice("before");
             preferences::Action action;
             action.toggle_randomizer = true;
             // Takes the menu's path to the same setup. In the hosted game an error returned from
             // here would stop play, so the absence of a failure shows that it was turned into a
             // notice.
             h.requests(action);
             EXPECT_EQ(h.menu().message().rfind("Set HOME", 0), 0u) << h.menu().message();
             EXPECT_FALSE(h.failure());
             EXPECT_FALSE(h.paused());
             EXPECT_FALSE(h.menu().randomizer_open());
         }},
        {"the menu's mission selection queues it, closes the menu and lets play run",
         [](Host& h) {
             // Paused and with the menu open, so that both changes the request has to make can be
             // seen.
             h.set_paused(true);
             h.menu().settings.open = true;
             preferences::Action action;
             action.mission_selection = true;
             h.requests(action);
             // The action is only queued at this point. The first half guards the second, which
             // would read an empty optional.
             EXPECT_TRUE(h.playback().action &&
                         std::holds_alternative<campaign::action::ToMissionSelection>(*h.playback().action));
             EXPECT_FALSE(h.menu().open());
             EXPECT_FALSE(h.paused());
         }},
        {"a failed step stops play with its first message until Enter leaves it",
         [](Host& h) {
             h.set_paused(false);
             // The second failure must not replace the first, as the first tells what went wrong
             // and later ones are often its consequence.
             h.steps().failed("broken");
             h.steps().failed("later");
             EXPECT_EQ(h.failure(), std::optional<std::string>("broken"));
             EXPECT_TRUE(h.paused());
             // Taken after the failure, so that the frame below is the only thing that could move
             // it.
             const uint64_t tick = h.playback().content.tick();
             h.frame();
             EXPECT_EQ(h.playback().content.tick(), tick) << "no tick while the failure stands";
             // A campaign entered at a sequence is left: the native window
             // ends, the hosted game gives the main window back.
             h.key(Key::Enter);
             EXPECT_TRUE(h.left());
         }},
        {"a failed step whose title cannot be shown is left too",
         [](Host& h) {
             // Entered at the title, the campaign goes back there; the
             // map sandbox's disc has none.
             h.playback().origin = campaign::Origin::Menu;
             // The disc is changed under a running campaign. From now on the origin speaks for the
             // title, but loading the title from this disc fails.
             h.playback().disc = morvek_test::Morvek2Sandbox::shared().input();
             h.steps().failed("broken");
             // The panel's line and the Enter key must agree, so the question is asked before the
             // key is pressed and has to answer no.
             EXPECT_FALSE(h.steps().failure_to_title()) << "the panel would promise the title";
             h.key(Key::Enter);
             EXPECT_TRUE(h.left());
         }},
    };
    each_host(rows);
}

// Enter on a failure goes back to the title only where the title loads, so
// that the panel's line says what Enter does: the map sandbox's disc has
// none.
TEST(Morvek2HostSteps, AFailureLeadsToTheTitleOnlyWhereOneCanBeShown) {
    // Loaded once for all rows. It is const, so a row that uses it works on a copy.
    const auto kit = campaign::Playback::load(morvek_test::Morvek2Kit::shared().input(), 28, 2, 1, std::nullopt,
                                              std::nullopt);
    ASSERT_TRUE(kit.ok()) << kit.error();
    // titleless has a default and comes last, so the rows whose disc keeps its title can leave it
    // out.
    struct Row {
        const char* name;
        bool kit;
        campaign::Origin origin;
        bool to_title;
        bool titleless = false;
    };
    const std::vector<Row> rows{
        {"entered at the title", false, campaign::Origin::Title, true},
        {"entered at the menu", false, campaign::Origin::Menu, true},
        {"entered at a sequence", false, campaign::Origin::Sequence, false},
        {"the kit at the menu", true, campaign::Origin::Menu, true},
        {"the kit entered at a sequence", true, campaign::Origin::Sequence, false},
        {"at the menu on a disc without a title", true, campaign::Origin::Menu, false, true},
    };
    for (const Row& row : rows) {
        // Each row gets a playback of its own, so the disc and the origin written below do not
        // reach the next row.
        campaign::Playback playback =
            row.kit ? kit.value() : morvek_test::campaign_playback(morvek_test::kCampaignFirstArea);
        if (row.titleless) playback.disc = morvek_test::Morvek2Sandbox::shared().input();
        playback.origin = row.origin;
        // Two things must hold for the title: the origin is the title or the menu, and the disc
        // has a title to show. The fourth and sixth rows differ in the disc alone, and the answer
        // changes.
        EXPECT_EQ(title_after_failure(playback), row.to_title) << row.name;
    }
}

TEST(Morvek2HostSteps, TheFailurePanelSaysWhereEnterLeads) {
    morvek_test::GuiHarness gui(1280, 720);
    const std::optional<std::string> failure("Missing disc file MORVEK2/MENU.EXE");
    // Draws the panel once in the harness and returns the text found in it, each piece ended by a
    // line break, so the order of the lines is checked as well.
    const auto shown = [&](const std::optional<std::string>& f, bool quit_asked, std::string_view way) {
        return gui.text([&] { question_area(*gui.context(), f, quit_asked, way); });
    };
    EXPECT_EQ(shown(failure, false, kFailureToLauncher),
              "The game stopped\nMissing disc file MORVEK2/MENU.EXE\nEnter: back to the quick launcher\n");
    EXPECT_EQ(shown(failure, false, kFailureToTitle),
              "The game stopped\nMissing disc file MORVEK2/MENU.EXE\nEnter: back to the title\n");
    // Without a failure the way out is not printed: the question stands alone, whatever text was
    // passed for it.
    EXPECT_EQ(shown(std::nullopt, true, kFailureQuit), std::string(kQuitQuestion) + "\n");
    // With neither a failure nor a question nothing at all may be drawn, since the panel would lie
    // over the game.
    EXPECT_EQ(shown(std::nullopt, false, kFailureQuit), "");
}

// Where a content has a clock the title shows its tick; the panels after an
// area have none, and a frozen "tick 0" read as a restarted area.
TEST(Morvek2HostSteps, TheTitleNamesThePanelsAfterAnAreaAndShowsTheTickElsewhere) {
    struct Case {
        const char* name;
        campaign::Content content;
        const char* title;
    };
    campaign::Content movie{campaign::content::Movie{}};
    // The count is set in place inside the content. 37 is not a default, so finding it in the
    // title shows that it was read from this movie.
    std::get<campaign::content::Movie>(movie.value).movie.counter = 37;
    const Case cases[] = {
        {"results", campaign::Content{campaign::content::Results{}}, "Game \u00b7 sequence 28 \u00b7 results"},
        {"mission failed", campaign::Content{campaign::content::MissionFailed{}},
         "Game \u00b7 sequence 28 \u00b7 mission failed"},
        {"campaign complete", campaign::Content{campaign::content::CampaignComplete{}},
         "Game \u00b7 sequence 28 \u00b7 campaign complete"},
        {"a movie keeps its count", std::move(movie), "Game \u00b7 sequence 28 \u00b7 tick 37"},
    };
    // The name and the sequence are the same in each case, so the last part of the title depends
    // on the content alone.
    for (const Case& c : cases) EXPECT_EQ(window_title("Game", 28, c.content), c.title) << c.name;
}

// Keys reach the updates as the player pressed them, whatever the frame
// rate: a key pressed and released between two frames is held for exactly
// one update, also when the next frame runs none or several; a key held
// over a frame of several updates is held in each of them.
TEST(Morvek2HostSteps, KeysReachTheUpdatesAsPressed) {
    using std::chrono::milliseconds;
    using Pads = std::vector<uint16_t>;
    constexpr uint16_t kRight = 0x0020;  // the arrow key's pad bit
    // Right as each update of a frame of `elapsed` was given it.
    const auto frame_pads = [](Host& h, milliseconds elapsed) {
        // The record is read from its old end onwards, which gives one entry for each update this
        // frame ran. This relies on the record growing at its end and dropping nothing during the
        // frame.
        const size_t before = h.recent().inputs.size();
        h.frame(elapsed);
        Pads pads;
        // The other bits are masked away, so an entry is either kRight or 0.
        for (size_t k = before; k < h.recent().inputs.size(); ++k)
            pads.push_back(uint16_t(h.recent().inputs[k].buttons & kRight));
        return pads;
    };
    // A paused frame empties the clock: the next frame's time is all it has.
    const auto settle = [](Host& h) {
        // The pause is lifted afterwards without a frame, so the row's first frame starts from an
        // empty clock and an empty set of taps.
        h.set_paused(true);
        h.frame();
        h.set_paused(false);
    };
    const auto tap = [](Host& h) {
        // Press and release come with no frame between them, so looking only at which keys are
        // down when a frame begins would miss the tap.
        h.key_event(Key::ArrowRight, true);
        h.key_event(Key::ArrowRight, false);
    };
    struct Row {
        const char* name;
        std::function<void(Host&)> run;
    };
    const std::vector<Row> rows = {
        {"a tap between frames of one update each",
         [&](Host& h) {
             settle(h);
             // Pads{0} is one update without the key, while Pads{} is no update at all. The 40 ms
             // are enough for one update and leave a rest, so that the frames of 33 ms after it
             // hold one each.
             EXPECT_EQ(frame_pads(h, milliseconds(40)), Pads{0});
             tap(h);
             EXPECT_EQ(frame_pads(h, milliseconds(33)), Pads{kRight});
             EXPECT_EQ(frame_pads(h, milliseconds(33)), Pads{0});
         }},
        {"a tap before a frame without an update reaches the next update",
         [&](Host& h) {
             settle(h);
             tap(h);
             // 10 ms are too short for an update, so the tap has to be kept. With the next 30 ms
             // the clock stands at 40 ms, one update runs, and it gets the key.
             EXPECT_EQ(frame_pads(h, milliseconds(10)), Pads{});
             EXPECT_EQ(frame_pads(h, milliseconds(30)), Pads{kRight});
             EXPECT_EQ(frame_pads(h, milliseconds(33)), Pads{0});
         }},
        {"a tap before a frame of three updates is held for the first",
         [&](Host& h) {
             settle(h);
             tap(h);
             // 100 ms hold three updates, and only the first may see the tap. The brackets round
             // the list are needed, as the macro would otherwise take its commas for the ends of
             // arguments.
             EXPECT_EQ(frame_pads(h, milliseconds(100)), (Pads{kRight, 0, 0}));
         }},
        {"a key held over frames of three updates is held in each",
         [&](Host& h) {
             settle(h);
             h.key_event(Key::ArrowRight, true);
             EXPECT_EQ(frame_pads(h, milliseconds(100)), (Pads{kRight, kRight, kRight}));
             // No event arrives between the two frames, so the key must be remembered as down and
             // not just given to the updates after its press.
             EXPECT_EQ(frame_pads(h, milliseconds(100)), (Pads{kRight, kRight, kRight}));
             h.key_event(Key::ArrowRight, false);
             EXPECT_EQ(frame_pads(h, milliseconds(100)), (Pads{0, 0, 0}));
         }},
        {"a tap while paused is not taken by the first update after",
         [&](Host& h) {
             settle(h);
             // The tap falls into the pause, and the paused frame after it must throw it away.
             // Otherwise the hero would step aside as soon as play goes on.
             h.set_paused(true);
             tap(h);
             h.frame();
             h.set_paused(false);
             EXPECT_EQ(frame_pads(h, milliseconds(40)), Pads{0});
         }},
    };
    each_host(rows);
}

// The rule itself, film pace included: a film or cinematic off its own pace
// is silent, gameplay fast-forwarded is not.
TEST(Morvek2HostSteps, PresentationMute) {
    // The last field is the expected answer and the six before it are the inputs. The other
    // options keep their defaults.
    struct Case {
        const char* name;
        bool paused;
        bool reviewing;
        uint16_t percentage;
        bool fast_forward;
        uint16_t multiplier;
        bool film;
        bool muted;
    };
    // After the plain case the rows differ from it in a few inputs at most. The two fast-forwarded
    // rows differ in film alone, which shows that the pace matters for a film and not for
    // gameplay.
    const Case cases[] = {
        {"playing", false, false, 100, false, 1, false, false},
        {"paused", true, false, 100, false, 1, false, true},
        {"reviewing", false, true, 100, false, 1, false, true},
        {"speed 0", false, false, 0, false, 1, false, true},
        {"gameplay fast-forwarded", false, false, 100, true, 1, false, false},
        {"film fast-forwarded", false, false, 100, true, 1, true, true},
        {"film at another multiplier", false, false, 100, false, 2, true, true},
        {"film at its own pace", false, false, 100, false, 1, true, false},
    };
    for (const Case& c : cases) {
        transport::Options options;
        options.percentage = c.percentage;
        options.fast_forward = c.fast_forward;
        options.multiplier = c.multiplier;
        EXPECT_EQ(presentation_muted(c.paused, c.reviewing, options, c.film), c.muted) << c.name;
    }
}

// A player on the panel after the kit's lone area picks "Mission
// selection": the selection screen opens on the kit's missions, every one
// open; Down moves to the guarded corner and Enter chooses it; the first
// hero's prologue plays (nothing of the hero is recorded) until its Skip
// button ends it, and the corner's area plays: its two guards on their patrol and the
// hero walking forward from the start.
TEST(Morvek2HostSteps, TheKitsPanelLeadsThroughTheSelectionToAMissionPlaying) {
    struct Row {
        const char* name;
        std::function<void(Host&)> run;
    };
    // Frames until `reached` holds, at most `limit`.
    const auto until = [](Host& h, const std::function<bool()>& reached, int limit) {
        // The condition is tested before each frame, so nothing is drawn if it already holds.
        // Running out of frames or a failure just ends the wait, so the caller must check again
        // what it waited for.
        for (int k = 0; k < limit && !reached(); ++k) {
            h.frame();
            if (h.failure()) return;
        }
    };
    const std::vector<Row> rows = {
        {"the panel's mission selection to the corner's area",
         [&](Host& h) {
             campaign::Playback& p = h.playback();
             // The panel is put in place directly instead of playing the area to its end. The
             // generation is raised with it to mark the content as a new one, and the frame after
             // that shows it.
             p.content.value = campaign::content::CampaignComplete{};
             ++p.generation;
             h.frame();
             p.action = campaign::action::ToMissionSelection{};  // the panel's button
             h.frame();
             // The check also guards the next line, whose pointer would be null for any other
             // content. Its message is the host's failure, the likeliest reason for not getting
             // here.
             ASSERT_EQ(p.content.kind(), Content::MissionSelection) << h.failure().value_or("");
             const auto* shown = std::get_if<campaign::content::MissionSelection>(&p.content.value);
             // Refers into the content itself, so it follows the frames without being fetched
             // again. It is valid only while the selection is shown, so the wait after Enter looks
             // at the content's kind and not at the screen.
             const selection::Selection& screen = shown->screen;
             EXPECT_EQ(screen.hero(), 0u);
             EXPECT_TRUE(screen.open(0) && screen.open(1)) << "the panel's selection opens every offered mission";
             // Two missions are offered, 0 and 1, so the third number has to be closed even though
             // this selection opens all it offers.
             EXPECT_FALSE(screen.open(2));
             EXPECT_EQ(screen.resources.rules.texts[1][0], "Two guards patrol a walled corner.");
             // Keys are sent only when the fade has reached 0. The limit of 60 frames keeps a fade
             // that never ends from hanging the test.
             until(h, [&] { return screen.state.fade == 0; }, 60);
             ASSERT_EQ(screen.state.fade, 0) << "the screen faded in";
             h.key(Key::ArrowDown);
             // The key is taken up by the frame, so the chosen mission is read after one: from 0
             // to 1.
             h.frame();
             EXPECT_EQ(screen.mission(), 1u);
             h.key(Key::Enter);
             // The way out of the selection takes several frames. Any other content ends the wait,
             // and the next line then insists on the prologue.
             until(h, [&] { return p.content.kind() != Content::MissionSelection; }, 120);
             ASSERT_EQ(p.content.kind(), Content::Prologue) << h.failure().value_or("");
             // Skipped once it has faded in, as the game takes a skip.
             const auto& prologue = std::get<campaign::content::Prologue>(p.content.value).prologue;
             until(h, [&] { return prologue.state.fade == 0; }, 60);
             // Put straight into the playback in place of a click on the button, and carried out
             // by the frames that follow.
             p.action = campaign::action::Continue{};  // the prologue's Skip button
             until(h, [&] { return p.content.kind() == Content::Gameplay; }, 200);
             ASSERT_EQ(p.content.kind(), Content::Gameplay) << h.failure().value_or("");
             const auto& session = std::get<campaign::content::Gameplay>(p.content.value).session;
             EXPECT_EQ(session.world.sequence, morvek_test::kKitPatrolSequence);
             ASSERT_NE(session.world.player(), nullptr);
             // Copied as a number before the walk, so that it stays the starting point while the
             // world moves on.
             const int32_t start = session.world.player()->position.z;
             // Held down over 30 frames and then let go, as a tap would reach a single update and
             // hardly move the hero.
             h.key_event(Key::ArrowUp, true);
             for (int k = 0; k < 30; ++k) h.frame();
             h.key_event(Key::ArrowUp, false);
             // Fetched again after the frames. Had the content been replaced in the meantime, the
             // earlier reference would be stale, and std::get would throw if gameplay had ended.
             const auto& world = std::get<campaign::content::Gameplay>(p.content.value).session.world;
             ASSERT_NE(world.player(), nullptr);
             EXPECT_EQ(world.player()->health, 100);
             // A distance of more than 500 tells a walk from a small shift at the start, such as
             // settling on the ground.
             EXPECT_GT(world.player()->position.z, start + 500) << "the hero walked forward";
             size_t guards = 0;
             for (const auto& agent : world.agents)
                 if (agent.actor.kind == morvek_test::kAreaGuard && agent.actor.health > 0) ++guards;
             EXPECT_EQ(guards, 2u);
             EXPECT_FALSE(h.failure()) << *h.failure();
         }},
    };
    // With the kit asked for, the native window plays the same missions as the hosted game, so the
    // texts, the numbers and the guards above hold for both.
    each_host(rows, true);
}

// play-m2-jp's start on the second kit's patrolled area, left alone, as
// the native window runs it: its frames (here three updates each), each
// update ticking the drawing and the rewind's record, the drawing updated
// and drawn. The guards strike the hero down as they do headless, the
// death hold waits, and Enter leads to the failure panel.
TEST(Morvek2HostSteps, AnIdleHeroOnTheKitsPatrolAreaIsStruckDownInTheNativeWindow) {
    // This test does not go through each_host, so it has to choose the driver itself, and again
    // before the loop exists.
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    const Status ran = morvek_test::with_loop([&](platform::ActiveEventLoop& loop) {
        auto loaded = campaign::Playback::load(morvek_test::Morvek2Kit::shared().input(),
                                               morvek_test::kKitPatrolSequence, 2, 1, std::nullopt, std::nullopt);
        // The assertion returns from the lambda only. The loop then ends as usual, and the failure
        // has already been recorded.
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        NativeHost host(loop, std::move(loaded).value());
        campaign::Playback& p = host.playback();
        host.settings().wait_after_death = true;  // the death hold waits for Enter
        int16_t health = 100;
        int frame = 0;
        // The loop ends as soon as the death hold waits. The limit of 1000 frames of 100 ms is 100
        // seconds of play, about 3000 updates, after which the hero counts as still standing.
        for (; frame < 1000 && !p.hold.pending; ++frame) {
            host.frame(std::chrono::milliseconds(100));
            const auto* gameplay = std::get_if<campaign::content::Gameplay>(&p.content.value);
            // The content is fetched in every frame and must still be gameplay: with the hold
            // switched on, the death may not lead to the panel by itself.
            ASSERT_NE(gameplay, nullptr) << "frame " << frame;
            const auto& world = gameplay->session.world;
            // The hero is one of the agents, found by player_id. The health is kept outside the
            // loop for the message and the check below.
            health = world.agents[world.player_id].actor.health;
            ASSERT_FALSE(host.failure()) << *host.failure();
        }
        ASSERT_TRUE(p.hold.pending) << "the hero still stands after " << frame << " frames with health " << health;
        EXPECT_EQ(health, 0);
        // Enter releases the hold. The panel comes a little later, so up to 30 more frames are
        // given for the content to change.
        host.key(Key::Enter, false);
        for (int more = 0; more < 30 && p.content.kind() == Content::Gameplay; ++more) host.frame();
        EXPECT_TRUE(std::holds_alternative<campaign::content::MissionFailed>(p.content.value))
            << "content " << int(p.content.tag());
        // One more frame with the panel as the content, so that the window's title has been set
        // for it before it is read.
        host.frame();
        // The panel has no tick, so the title ends with its name. The sequence is the one the test
        // loaded.
        EXPECT_EQ(host.title(), morvek_assets::format("{} \u00b7 sequence {} \u00b7 mission failed", window::kTitle,
                                                      morvek_test::kKitPatrolSequence));
    });
    ASSERT_TRUE(ran.ok()) << ran.error();
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::host
