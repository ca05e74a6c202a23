// The native window's save-state slots and its side of rewind, on the
// campaign fixture in a real window (SDL's off-screen driver, Mesa's GL).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/morvek2/native/window/application.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/pack_folder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"
#include "tests/support/test_paths.h"
#include "tests/support/view_loop.h"

namespace morvek_pc::morvek2::native::window::states_test {
namespace {

namespace platform = ::morvek_pc::host::platform;
using Clock = std::chrono::steady_clock;

// A real event loop on SDL's off-screen driver, for the length of `body`.
void with_loop(const std::function<void(platform::ActiveEventLoop&)>& body) {
    // SDL reads SDL_VIDEODRIVER when its video subsystem starts, so the variable is set before the
    // loop exists and lasts until this function returns.
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    const morvek_assets::Status ran = morvek_test::with_loop(body);
    // A failed ASSERT returns from this helper only. The calling test goes on after the call, and
    // an ASSERT inside `body` likewise leaves only the body.
    ASSERT_TRUE(ran.ok()) << ran.error();
}

// Nothing drawn through the visual environment: quick on the software
// rasterizer.
settings::Settings quick_settings() {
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

// The application in gameplay on the first hero's first area, with its own
// state folder and a clock the test moves.
struct Window {
    // The member order matters: `env` and `app` are built from folder.path(), and destruction runs
    // backwards, so the application goes first while its state folder and environment still stand.
    morvek_test::TempDir folder;
    morvek_test::ScopedEnv env{{{"MORVEK_STATES", (folder.path() / "states").string()},
                                {"MORVEK_M2_SAVE", (folder.path() / "progress.json").string()}}};
    // Stands still unless a test adds to it, so the time that passes between two frames is exactly
    // what the test chose.
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    Application app;

    Window()
        : app(morvek_test::session_playback(morvek_test::kSessionSequences[0]), quick_settings(),
              folder.path() / "settings.json", ::morvek_pc::controls::Controls{}, std::nullopt, preferences::Menu{},
              settings::library::Manager::make(folder.path() / "presets.json")) {
        // The lambda holds `this` and reads `now` afresh at each call, so a Window has to stay
        // where it was constructed; a copied or moved one would still read the old object's time.
        app.clock = [this] { return now; };
        app.last_frame = now;
    }
    // The window and its view.
    void open(platform::ActiveEventLoop& loop) {
        {
            morvek_test::DriverAllocations driver;
            app.resumed(loop);
        }
        ASSERT_TRUE(app.view.has_value()) << app.failure.value_or("");
        // Set again after the window is made, so that the first frame of run() measures its 17 ms
        // from the test's clock.
        app.last_frame = now;
    }
    // 17 ms is slightly more than a sixtieth of a second. Three frames add up to 51 ms, longer
    // than one thirtieth-of-a-second update.
    void run(platform::ActiveEventLoop& loop, int frames) {
        for (int i = 0; i < frames; ++i) {
            now += std::chrono::milliseconds(17);
            app.frame(loop);
        }
    }
    // Slot files count from 1, while the menu's savestate_slot counts from 0: slot index 4 belongs
    // to m2-jp-slot-5.mstate, slot index 0 to m2-jp-slot-1.mstate.
    std::filesystem::path slot_file(int number) const {
        return folder.path() / "states" / ("m2-jp-slot-" + std::to_string(number) + ".mstate");
    }
};

TEST(Morvek2NativeStates, SavingIsRefusedWithoutTheWindowAndBeforeTheCurrentScene) {
    {
        // No open() here, so the application has no view. Saving (true) and loading (false) are
        // both turned away with the same notice.
        Window w;
        w.app.controller().state(true);
        EXPECT_EQ(w.app.menu.message(), "Wait for the game window before using savestates");
        w.app.controller().state(false);
        EXPECT_EQ(w.app.menu.message(), "Wait for the game window before using savestates");
    }
    struct Case {
        const char* name;
        std::function<void(Application&)> setup;
    };
    // The view remembers the generation of the content it was built for. One generation less than
    // the playback's means that the picture and the game no longer belong together.
    const std::vector<Case> cases = {
        // A scene change, a failure and placed actors: the host-step table.
        {"a drawing of the previous content", [](Application& a) { a.view->built.generation = a.playback.generation - 1; }},
    };
    with_loop([&](platform::ActiveEventLoop& loop) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Window w;
            w.open(loop);
            c.setup(w.app);
            // Three seconds pass before the request. The last check of the loop then shows that
            // even a refused save moves last_frame up to the present, so the wait is not handed to
            // the next frame as game time.
            w.now += std::chrono::seconds(3);
            w.app.controller().state(true);
            EXPECT_EQ(w.app.menu.message(), "Wait for the current scene before saving a state");
            EXPECT_FALSE(std::filesystem::exists(w.slot_file(1)));
            EXPECT_EQ(w.app.last_frame, w.now);
        }
    });
}

TEST(Morvek2NativeStates, SlotsOneToFiveAndNoSixth) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Window w;
        w.open(loop);
        // The last valid index: 4 writes slot 5.
        w.app.menu.tools.debug.savestate_slot = 4;
        w.app.controller().state(true);
        EXPECT_EQ(w.app.menu.message(), "Saved M2 state 5");
        EXPECT_TRUE(std::filesystem::exists(w.slot_file(5)));
        // An empty slot: the reader's answer, nothing reset.
        w.app.menu.tools.debug.savestate_slot = 0;
        // Opened beforehand, so that finding it still open afterwards proves that the failed load
        // left the menu alone.
        w.app.menu.settings.open = true;
        w.app.controller().state(false);
        // Only the file name is looked for, because the rest of the message is the reader's own
        // wording.
        EXPECT_NE(w.app.menu.message().find(w.slot_file(1).filename().string()), std::string::npos)
            << w.app.menu.message();
        EXPECT_TRUE(w.app.menu.open());
        EXPECT_FALSE(w.app.paused);
        // One past the last index. The range is checked for saving and loading alike, and before
        // any slot file is named.
        w.app.menu.tools.debug.savestate_slot = 5;
        for (const bool save : {true, false}) {
            w.app.controller().state(save);
            EXPECT_EQ(w.app.menu.message(), "Invalid native M2 savestate slot");
        }
    });
}

TEST(Morvek2NativeStates, RewindRequestsPauseExceptASelectionAndOnlyResumeResumes) {
    {
        Window w;
        // The pause comes even though the request cannot be carried out without a window.
        w.app.controller().rewind_command(rewind::PlayBackward{});
        EXPECT_EQ(w.app.menu.message(), "Wait for the game window before using rewind");
        EXPECT_TRUE(w.app.paused);
    }
    with_loop([&](platform::ActiveEventLoop& loop) {
        Window w;
        w.open(loop);
        // The ends are given high then low, 7 and 3, and are kept as 3 and 7. Choosing a range
        // leaves the game running.
        w.app.controller().rewind_command(rewind::Select{7, 3});
        EXPECT_FALSE(w.app.paused);
        EXPECT_EQ(w.app.rewind.selection, (std::pair<uint64_t, uint64_t>{3, 7}));

        w.app.menu.settings.open = true;
        // Two seconds go by before Resume. It has to bring last_frame up to the clock as well as
        // close the menu, or the next frame would count the time spent in the menu.
        w.now += std::chrono::seconds(2);
        w.app.controller().rewind_command(rewind::Resume{});
        EXPECT_FALSE(w.app.paused);
        EXPECT_FALSE(w.app.menu.open());
        EXPECT_EQ(w.app.last_frame, w.now);

        // Nothing recorded: the failure is the notice, the game paused,
        // the menu as it was.
        w.app.menu.settings.open = true;
        // Unlike Resume, a request that fails keeps the menu open, where the notice can be read.
        w.app.controller().rewind_command(rewind::PlayBackward{});
        EXPECT_TRUE(w.app.paused);
        EXPECT_TRUE(w.app.menu.open());
        EXPECT_FALSE(w.app.menu.message().empty());

        // The export's report is built, then the request goes on like the
        // others: paused, and without history the rewind's own answer.
        w.app.paused = false;
        // `paused` was taken back just above, so the pause seen below comes from the export and
        // not from the play back before it.
        w.app.controller().rewind_command(rewind::Export{});
        EXPECT_EQ(w.app.menu.message(), "No rewind history available");
        EXPECT_TRUE(w.app.paused);
    });
}

// F12 reads Control from the modifiers its own key event came with, not
// from the keys held: a quick Ctrl+F12 rewinds, a plain F12 loads.
TEST(Morvek2NativeStates, F12RewindsWithTheControlModifierOfItsKeyEvent) {
    namespace ev = platform::event;
    using ::morvek_pc::controls::bindings::Key;
    with_loop([&](platform::ActiveEventLoop& loop) {
        Window w;
        w.open(loop);
        // Sends events through window_event(), the entry the real loop uses, because the modifiers
        // arrive as an event of their own before the key.
        const auto send = [&](platform::WindowEventKind kind) {
            w.app.window_event(loop, 0, platform::WindowEvent{std::move(kind), nullptr});
        };
        send(ev::ModifiersChanged{platform::kControl});
        send(ev::KeyboardInput{Key::F12, true, false, false});
        // Kept for two comparisons: it must not name slot 1's file, as a load of that empty slot
        // would, and it must equal the answer to a PlayBackward asked for directly.
        const std::string answered = w.app.menu.message();
        EXPECT_TRUE(w.app.paused);
        EXPECT_EQ(answered.find(w.slot_file(1).filename().string()), std::string::npos) << answered;
        w.app.controller().rewind_command(rewind::PlayBackward{});
        EXPECT_EQ(w.app.menu.message(), answered) << "the rewind's own answer";
        // F12 is let go, so that the press further down is a new one.
        send(ev::KeyboardInput{Key::F12, false, false, false});
        // Control still down as a key, but the F12 event carries no modifier.
        w.app.paused = false;
        // The two sources now disagree: the controls say Control is held, the modifiers say it is
        // not. The missing slot file in the message shows that the modifiers won and a load was
        // tried.
        w.app.controls.key(Key::ControlLeft, true);
        send(ev::ModifiersChanged{0});
        send(ev::KeyboardInput{Key::F12, true, false, false});
        EXPECT_NE(w.app.menu.message().find(w.slot_file(1).filename().string()), std::string::npos)
            << w.app.menu.message();
    });
}

TEST(Morvek2NativeStates, AFailedRewindStepStopsThePlayBackAndMayForceARebuild) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Window w;
        w.open(loop);
        // Set by hand, since nothing is recorded; only the answer to a failed step is of interest
        // here.
        w.app.rewind.playing = true;
        // With the second field false the game is as it was before the step, so the drawing's
        // generation still matches and nothing is rebuilt.
        w.app.controller().rewind_result(savestate::Failure{"gone", false});
        EXPECT_FALSE(w.app.rewind.playing);
        EXPECT_EQ(w.app.menu.message(), "gone");
        EXPECT_EQ(w.app.view->built.generation, w.app.playback.generation);

        // With the second field true the view forgets its generation. An empty one matches no
        // playback, which is what makes the next frame build the drawing anew.
        w.app.controller().rewind_result(savestate::Failure{"half restored", true});
        EXPECT_FALSE(w.app.view->built.generation) << "the next frame rebuilds the drawing";
    });
}

TEST(Morvek2NativeStates, ARestoredGenerationIsAdoptedWithTheMenuLeftAsItWas) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Window w;
        w.open(loop);
        // Puts the view out of step with the playback, as after a step that restored other
        // content. The difference is what makes rewind_result() adopt the content.
        w.app.view->built.generation = w.app.playback.generation + 5;
        w.app.failure = "broken";
        w.app.menu.settings.open = true;
        w.app.menu.changed = true;
        // A successful step may carry a message, which becomes the notice. Adoption also clears
        // the old failure and the menu's `changed` mark, but leaves the menu open.
        w.app.controller().rewind_result(std::optional<std::string>{"At tick 4"});
        EXPECT_EQ(w.app.view->built.generation, w.app.playback.generation);
        EXPECT_FALSE(w.app.failure);
        EXPECT_TRUE(w.app.menu.open());
        EXPECT_FALSE(w.app.menu.changed);
        EXPECT_EQ(w.app.menu.message(), "At tick 4");
    });
}

// A model folder with the one body "ronin", read back as a pack.
std::shared_ptr<const visuals::pack::Pack> ronin_pack(const std::filesystem::path& folder) {
    morvek_test::PackFolder pack(folder / "bodies");
    // One triangle with legs of 100 units. Its material name, "plain", is the key entered in the
    // manifest below.
    pack.text("part.obj", "v 0 0 0\nv 100 0 0\nv 0 100 0\nusemtl plain\nf 1 2 3\n");
    pack.manifest["materials"] = {{"plain", nlohmann::json::object()}};
    nlohmann::json parts = nlohmann::json::array();
    // Fifteen parts share the one file and form a chain: part 0 has no parent, part 1 hangs on 0,
    // and so on up to part 14 on 13.
    for (int i = 0; i < 15; ++i) {
        nlohmann::json part = {{"file", "part.obj"}, {"position", {0, 0, 0}}};
        if (i) part["parent"] = i - 1;
        parts.push_back(part);
    }
    pack.manifest["player_models"] = {{"ronin", {{"name", "Ronin"}, {"parts", parts}}}};
    pack.write();
    auto loaded = visuals::pack::Pack::load(pack.root());
    // ASSERT cannot be used in a function that returns a value. A failed load is therefore
    // reported here and answered with an empty pack, so the error is not dereferenced.
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return std::make_shared<const visuals::pack::Pack>(loaded.ok() ? std::move(*loaded) : visuals::pack::Pack{});
}

// A restored player override with its own bodies hands them to the gallery,
// whose cards go, after a rewind step to another content. (A load takes
// the same step; a folder body the second game's hero rig accepts is more
// than this fixture makes.)
TEST(Morvek2NativeStates, RestoredBodiesReachTheGalleryAndClearItsCards) {
    with_loop([&](platform::ActiveEventLoop& loop) {
        Window w;
        w.open(loop);
        w.run(loop, 3);
        ASSERT_FALSE(w.app.failure) << *w.app.failure;
        auto* gameplay = std::get_if<campaign::content::Gameplay>(&w.app.playback.content.value);
        ASSERT_NE(gameplay, nullptr);
        // The override is written straight into the running session, which then looks like one
        // restored from a state that carries its own bodies.
        gameplay->session.player_model.custom = models::Custom{.name = "ronin", .pack = ronin_pack(w.folder.path())};

        const auto other = [] {
            visuals::pack::Pack changed;
            changed.materials["elsewhere"] = {};
            return std::make_shared<const visuals::pack::Pack>(std::move(changed));
        };
        // Fills the gallery with what the step must replace (another pack and a stale card) and
        // with what it must keep, the search text.
        const auto changed = [&] {
            w.app.gallery.emplace();
            w.app.gallery->bodies = other();
            w.app.gallery->picker.search = "kept";
            w.app.gallery->picker.previews.emplace("pack:old", morvek_assets::fail("stale"));
        };
        const auto gallery_took_the_state = [&] {
            const auto own = w.app.playback.content.embedded_bodies();
            ASSERT_TRUE(own.has_value());
            EXPECT_EQ(w.app.gallery->bodies, *own);
            EXPECT_TRUE(w.app.gallery->bodies->player_models.contains("ronin"));
            EXPECT_TRUE(w.app.gallery->picker.previews.empty());
            EXPECT_EQ(w.app.gallery->picker.search, "kept");
        };
        changed();
        // Another generation again, so that the step counts as new content and the gallery is
        // refreshed.
        w.app.view->built.generation = w.app.playback.generation + 5;
        w.app.controller().rewind_result(std::optional<std::string>{});
        gallery_took_the_state();

        // The same content again: nothing to take.
        changed();
        // The step above left the view at the playback's generation. With no difference this time,
        // the stale card stays, which gives the count of 1.
        w.app.controller().rewind_result(std::optional<std::string>{});
        EXPECT_EQ(w.app.gallery->picker.previews.size(), 1u);
    });
}

TEST(Morvek2NativeStates, DuringPlayBackTheAudioRestartIsRecordedOncePerGeneration) {
    Window w;
    w.app.rewind.reviewing = true;
    // A remainder that is clearly not zero, so that the reset under `reviewing` can be seen. With
    // `reviewing` off the same call leaves the 9 as it is.
    w.app.transport.accumulator = 12345;
    w.app.controller().rewind_result(std::optional<std::string>{});
    EXPECT_EQ(w.app.transport.accumulator, 0u);
    EXPECT_EQ(w.app.transport.audio_sync, w.app.playback.generation);
    w.app.rewind.reviewing = false;
    w.app.transport.accumulator = 9;
    w.app.controller().rewind_result(std::optional<std::string>{});
    EXPECT_EQ(w.app.transport.accumulator, 9u);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::window::states_test
