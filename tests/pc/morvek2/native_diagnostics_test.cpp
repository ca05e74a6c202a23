// The second game's diagnostic report: its sections by content, the recent
// inputs the transport records, the world's actors and items, and the
// native window's bytes and save.
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "pc/controls/controls.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/demo.h"
#include "pc/morvek2/native/diagnostics.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/settings/settings.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/env.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/python_json.h"
#include "tests/support/view_loop.h"

namespace {

using nlohmann::json;
namespace diagnostics = morvek_pc::morvek2::native::diagnostics;
namespace campaign = morvek_pc::morvek2::native::campaign;
namespace content = campaign::content;
namespace preferences = morvek_pc::morvek2::native::preferences;
using campaign::Playback;
using World = morvek_core::morvek2::world::World;

// Builds diagnostic reports from a playback and reads them back as JSON to check which sections
// appear and what they hold. Tests change the playback or its world directly and then ask for the
// report, with `Host` supplying the settings, menu and controls it also needs. Recent inputs live
// in a separate history that `record` fills and the report only receives. Later tests go through
// the window application, first without a view and then with one, and the built-in benchmark
// scenes are parsed in between.
struct Host {
    morvek_pc::settings::Settings settings;
    // Members are initialised in declaration order, so `settings` has to stay above `menu`, which
    // is created from it.
    preferences::Menu menu = preferences::Menu::create(settings);
    morvek_pc::controls::Controls controls = morvek_pc::controls::Controls::create();

    // Tests that don't look at recent inputs leave the history out and get an empty one.
    json of(const Playback& playback, const diagnostics::Recent& history = {}) const {
        return diagnostics::report(playback, history, menu, settings, controls);
    }
};

// The result refers into the playback, so a write to it shows in the next report. `std::get`
// throws when the content isn't gameplay, and the reference dies once the content is replaced.
World& world_of(Playback& p) { return std::get<content::Gameplay>(p.content.value).session.world; }

// A gameplay playback turned into another content, keeping its run.
Playback with(campaign::Content c) {
    // Starting from a real session gives the playback a run, whose sequence the file name needs
    // even on screens without a world.
    Playback p = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    p.content = std::move(c);
    return p;
}

TEST(Morvek2NativeDiagnostics, SectionsAndTickFollowTheContent) {
    Host host;
    // Loading the story can fail, so it is checked here, before its value is moved into the table.
    auto story = morvek_test::story_playback();
    ASSERT_TRUE(story.ok()) << story.error();
    struct Case {
        const char* name;
        Playback playback;
        const char* screen;
        // `game` also stands for the two sections that come and go with it, `pending_integration`
        // and `model_override`.
        bool game, story;
    };
    // The array isn't const because `world_of` takes the playback by mutable reference.
    Case cases[] = {
        {"title", with({content::Title{}}), "title", false, false},
        {"results", with({content::Results{}}), "results", false, false},
        {"failed", with({content::MissionFailed{}}), "failed", false, false},
        {"complete", with({content::CampaignComplete{}}), "complete", false, false},
        {"gameplay", morvek_test::session_playback(morvek_test::kSessionSequences[0]), "playing", true, false},
        {"story", std::move(story).value(), "story", false, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json r = host.of(c.playback);
        EXPECT_EQ(r["engine"], "morvek2-jp");
        EXPECT_EQ(r["disc"]["edition"], "VKRM-93815");
        EXPECT_EQ(r["runtime"]["screen"], c.screen);
        EXPECT_EQ(r.contains("game"), c.game);
        EXPECT_EQ(r.contains("pending_integration"), c.game);
        EXPECT_EQ(r.contains("model_override"), c.game);
        EXPECT_FALSE(r.contains("dravel"));
        EXPECT_EQ(r.contains("story"), c.story);
        EXPECT_TRUE(r["randomizer"].is_null());
        EXPECT_TRUE(r["session"]["results"].is_null());
        // The tick is read from the report and compared with `content_tick`, then reused for the
        // file name, so all three have to agree.
        const int64_t tick = r["runtime"]["tick"];
        EXPECT_EQ(tick, diagnostics::content_tick(c.playback.content));
        const std::string name = diagnostics::filename(c.playback);
        // A run with sequence 9 at tick 0 would be named morvek-report-0.35.1-m2jp-s9-tick0.json.
        // The version is part of the expected text, so a new version number has to be entered here
        // too.
        EXPECT_EQ(name, "morvek-report-0.35.1-m2jp-s" + std::to_string(c.playback.run.sequence) + "-tick" +
                            std::to_string(tick) + ".json");
        // `screen` is a C string, and wrapping it in `std::string` makes `==` compare the text
        // instead of the pointers. These three screens have no clock of their own and report tick
        // 0.
        if (std::string(c.screen) == "results" || std::string(c.screen) == "failed" ||
            std::string(c.screen) == "complete") {
            EXPECT_EQ(tick, 0);
        }
        if (c.game) {
            EXPECT_EQ(r["game"]["tick"], world_of(c.playback).tick);
            // The exact number of keys is pinned, so a key added to or removed from the game
            // section fails here until the count is updated.
            EXPECT_EQ(r["game"].size(), 29u);
            EXPECT_EQ(r["game"]["actors"].size(), world_of(c.playback).agents.size());
            EXPECT_EQ(r["game"]["actors"][0].size(), 32u);  // the pairs of the table count as two keys each
        }
        if (c.story) {
            // A cutscene has no world tick, so its frame serves as the runtime tick.
            EXPECT_EQ(r["story"]["frame"], r["runtime"]["tick"]);
        }
    }
}

TEST(Morvek2NativeDiagnostics, ADeathHoldNamesTheScreen) {
    Host host;
    Playback p = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    // Filling the optional is enough to put the death on hold. The content is still gameplay, so
    // without the hold the screen would read "playing".
    p.hold.pending.emplace();
    // This flag is set apart from the pending hold and has its own key in the report.
    p.hold.live_death_scene = true;
    const json r = host.of(p);
    EXPECT_EQ(r["runtime"]["screen"], "death-hold");
    EXPECT_EQ(r["runtime"]["death_hold"], true);
    EXPECT_EQ(r["runtime"]["live_death_scene"], true);
}

TEST(Morvek2NativeDiagnostics, TheHistoryKeepsTheNewest600OfOneContent) {
    Playback p = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    diagnostics::Recent history;
    World& world = world_of(p);
    const uint32_t start = world.tick;
    // One update more than the history holds: ticks start to start + 600, with the loop index as
    // buttons. The oldest, with buttons 0, must drop out, which leaves start + 1 with buttons 1 at
    // the front.
    for (uint32_t i = 0; i < 601; ++i) {
        world.tick = start + i;
        diagnostics::record(history, p, uint16_t(i));
    }
    ASSERT_EQ(history.inputs.size(), 600u);
    EXPECT_EQ(history.inputs.front().tick_before, int64_t(start) + 1);
    EXPECT_EQ(history.inputs.front().buttons, 1);
    // The player is optional in an input, so it is checked before its health is read.
    ASSERT_TRUE(history.inputs.back().player);
    EXPECT_EQ(history.inputs.back().player->health, world.agents[world.player_id].actor.health);
    // The history remembers the generation of the playback it was recorded from.
    EXPECT_EQ(history.scene, p.generation);

    // A rewind by one second: the next update starts over.
    world.tick = start + 600 - 30;
    // The tick is now start + 570, behind the last recorded start + 600. The history is emptied
    // first, so one input remains instead of 600.
    diagnostics::record(history, p, 0);
    EXPECT_EQ(history.inputs.size(), 1u);

    // The title adds nothing and keeps what gameplay recorded.
    p.content.value = content::Title{};
    // Replacing the content destroyed the gameplay that `world` refers to, so `world` must not be
    // used from here on.
    diagnostics::record(history, p, 0);
    EXPECT_EQ(history.inputs.size(), 1u);
    Host host;
    const json r = host.of(p, history);
    ASSERT_EQ(r["recent_inputs"]["inputs"].size(), 1u);
    const json& input = r["recent_inputs"]["inputs"][0];
    // This is the input recorded after the rewind: 600 - 30 = 570 ticks past the start.
    EXPECT_EQ(input["tick_before"], int64_t(start) + 570);
    EXPECT_TRUE(input["player"].is_object());
    EXPECT_EQ(input["observing_death"], false);
}

TEST(Morvek2NativeDiagnostics, ACutscenesInputsHaveNoNavigationOrPlayer) {
    auto story = morvek_test::story_playback();
    ASSERT_TRUE(story.ok()) << story.error();
    Playback p = std::move(story).value();
    diagnostics::Recent history;
    ASSERT_TRUE(p.step(0).ok());  // past frame -1, which counts as 0 like the first
    // Each input is recorded before its step, so it carries the frame that the step starts from.
    for (int i = 0; i < 3; ++i) {
        diagnostics::record(history, p, 0x10);
        ASSERT_TRUE(p.step(0).ok());
    }
    Host host;
    const json r = host.of(p, history);
    ASSERT_EQ(r["recent_inputs"]["inputs"].size(), 3u);
    for (const json& input : r["recent_inputs"]["inputs"]) {
        EXPECT_TRUE(input["navigation"].is_null());
        EXPECT_TRUE(input["player"].is_null());
        EXPECT_EQ(input["buttons"], 0x10);
    }
    EXPECT_EQ(r["story"]["frame"], r["runtime"]["tick"]);
}

// The rows follow one rule: the first detection is free and each later one adds the increment, up
// to the maximum. Four detections at 50 give 3 * 50 = 150, and three at 200 give 400, cut to the
// maximum of 90. Ten at 100 would give 900, under the maximum of 1000, yet 400 is expected, so 400
// is a ceiling of its own. The last row puts the count at the top of its 16-bit range.
TEST(Morvek2NativeDiagnostics, DamageBonusByDetections) {
    struct Case {
        uint16_t increment, maximum, detections, bonus;
    } cases[] = {
        {50, 250, 0, 0}, {50, 250, 1, 0}, {50, 250, 4, 150}, {100, 1000, 10, 400}, {200, 90, 3, 90},
        {100, 400, 65535, 400},
    };
    Playback p = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    World& world = world_of(p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detections);
        world.ai.damage_escalation = {c.increment, c.maximum};
        // Agent 0 is changed because the check reads the first entry of the report's actors, which
        // follow the order of the agents.
        world.agents[0].actor.encounters.detections = c.detections;
        EXPECT_EQ(diagnostics::world(world)["actors"][0]["damage_bonus_percent"], c.bonus);
    }
}

TEST(Morvek2NativeDiagnostics, AnItemPastTheSceneModelsHasNoTransform) {
    Playback p = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    World& world = world_of(p);
    // With the mission's own items gone, the two added below are entries 0 and 1 of the report.
    world.items.entries.clear();
    // The casts go through `decltype`, so the helper keeps working if the entry's fields change
    // their integer types.
    const auto entry = [](auto model, auto slot) {
        morvek_core::morvek2::items::Entry e{};
        e.model = decltype(e.model)(model);
        e.slot = decltype(e.slot)(slot);
        return e;
    };
    world.items.entries.push_back(entry(0, 3));
    // The number of models is one past the last valid index. Such an item must still be listed
    // with its slot, and only its transform is null.
    world.items.entries.push_back(entry(world.scene.models.size(), 4));
    const json items = diagnostics::world(world)["items"];
    ASSERT_EQ(items.size(), 2u);
    // Either JSON form of a transform is accepted; what matters is that it isn't null.
    EXPECT_TRUE(items[0]["transform"].is_array() || items[0]["transform"].is_object());
    EXPECT_EQ(items[1]["slot"], 4);
    EXPECT_TRUE(items[1]["transform"].is_null());
}

// The native window's bytes: before the view exists no renderer section;
// sorted keys, one trailing newline, the folders of the user hidden.
TEST(Morvek2NativeDiagnosticsSave, BytesAndTheSaveDialog) {
    morvek_test::TempDir home;
    // HOME points at a temporary folder, so the path that the report has to hide is one the test
    // knows.
    morvek_test::ScopedEnv env{{{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", std::nullopt}}};
    morvek_pc::settings::Settings settings;
    settings.check_for_updates = false;
    auto application = morvek_pc::morvek2::native::window::Application::assemble(
        morvek_test::session_playback(morvek_test::kSessionSequences[0]), settings, {});
    ASSERT_TRUE(application.ok()) << application.error();
    // The first star opens the result and the second the pointer it holds. `app` is only a
    // reference, so `application` must live to the end of the test.
    auto& app = **application;
    // Puts the home path into the menu's notice, so the search for it in the bytes below has
    // something to catch.
    app.menu.notice("saved in " + (home.path() / "slots").string());
    app.step_failed("Broken");

    // The argument is the suspended state that the report shows; the save further down passes
    // false and expects false in the file.
    const auto bytes = app.diagnostic_report(true);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    ASSERT_FALSE(bytes->empty());
    EXPECT_EQ(bytes->back(), '\n');
    // Drops the last byte and looks at the one before it, so a second trailing newline would fail.
    EXPECT_NE(bytes->substr(0, bytes->size() - 1).back(), '\n');
    EXPECT_EQ(bytes->find(home.path().string()), std::string::npos);
    const json r = json::parse(*bytes);
    // No view has been created yet, so everything that comes from the renderer is absent, not
    // null.
    EXPECT_FALSE(r.contains("renderer"));
    EXPECT_FALSE(r.contains("effective_graphics"));
    EXPECT_FALSE(r["runtime"].contains("performance"));
    EXPECT_EQ(r["runtime"]["suspended"], true);
    EXPECT_EQ(r["runtime"]["error"], "Broken");
    EXPECT_EQ(r["runtime"]["paused"], app.paused);
    EXPECT_EQ(r["runtime"]["audio_active"], app.audio.has_value());
    // python's reading with the sorted keys gives the same text back.
    EXPECT_EQ(morvek_test::python_json_dump(*bytes, true) + "\n", *bytes);

    const std::filesystem::path target = home.path() / "out.json";
    // The fake dialog answers by printing the target path, as if the user had picked that file.
    // The inner quotes keep a path with spaces in one piece for the shell.
    morvek_test::FakeZenity zenity("printf '%s\\n' '" + target.string() + "'");
    app.controls.clear();
    // Any value other than zero would do. It lets the check after the save show that the
    // accumulator was reset, so time spent in the dialog isn't made up in game updates.
    app.transport.accumulator = 12345;
    // No value means no immediate error. The dialog runs on, and its outcome is collected from
    // `report_save` later.
    EXPECT_EQ(app.save_diagnostics(false), std::nullopt);
    ASSERT_TRUE(app.report_save);
    EXPECT_EQ(app.transport.accumulator, 0u);
    std::optional<morvek_pc::diagnostics::environment::Outcome> outcome;
    // Asks up to 500 times with 10 ms between, about five seconds, so a dialog that never finishes
    // fails the assertion below instead of hanging the test.
    for (int i = 0; i < 500 && !outcome; ++i) {
        outcome = morvek_pc::diagnostics::environment::Save::poll(app.report_save);
        if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(std::holds_alternative<morvek_pc::diagnostics::environment::Saved>(*outcome));
    const std::string args = zenity.args();
    EXPECT_NE(args.find("Save diagnostic report"), std::string::npos);
    EXPECT_NE(args.find(diagnostics::filename(app.playback)), std::string::npos) << args;
    // The file is read only after the outcome says it was saved; before that it might not exist or
    // be incomplete.
    const std::string written = morvek_test::read_text(target);
    EXPECT_EQ(json::parse(written)["runtime"]["suspended"], false);
}

}  // namespace

namespace {

namespace demo = morvek_pc::morvek2::native::demo;

TEST(Morvek2NativeBenchmarkScenes, TheBuiltInListHoldsFourScenes) {
    // The size of the built-in list is pinned separately from the parsed clips, so an edit that
    // changes its length has to be entered here as well.
    EXPECT_EQ(demo::kScenes.size(), 432u);
    const auto clips = demo::clips();
    ASSERT_TRUE(clips.ok()) << clips.error();
    ASSERT_EQ(clips->size(), 4u);
    EXPECT_EQ((*clips)[0], (demo::Clip{"m2-vendaryo-close", "Vendaryo \u00b7 close view", 9, 5000.0f, -0.25f}));
    EXPECT_EQ((*clips)[3], (demo::Clip{"m2-brennomar-close", "Brennomar \u00b7 close view", 189, 6500.0f, -0.3f}));
    std::vector<uint64_t> sequences;
    for (const auto& c : *clips) sequences.push_back(c.sequence);
    // The clips keep the order of the list, which here is also rising by sequence.
    EXPECT_EQ(sequences, (std::vector<uint64_t>{9, 28, 134, 189}));
}

TEST(Morvek2NativeBenchmarkScenes, AnUnknownOrMissingKeyIsRefused) {
    // In order: a key too many, `pitch` missing, a negative value for the unsigned sequence, and
    // an object where a list is expected.
    const char* refused[] = {
        R"([{"id":"a","title":"b","sequence":1,"distance":2.0,"pitch":0.0,"speed":1}])",
        R"([{"id":"a","title":"b","sequence":1,"distance":2.0}])",
        R"([{"id":"a","title":"b","sequence":-1,"distance":2.0,"pitch":0.0}])",
        R"({"id":"a"})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        const auto clips = demo::clips(text);
        ASSERT_FALSE(clips.ok());
        EXPECT_NE(clips.error().find("line 1"), std::string::npos) << clips.error();
    }
    // A list without scenes is valid and gives no clips, unlike the malformed texts above.
    const auto empty = demo::clips("[]");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

}  // namespace

namespace {

namespace platform = morvek_pc::host::platform;

// With the view: the renderer with its lights and frame rate, the
// performance snapshot and the graphics the renderer was configured with.
TEST(Morvek2NativeDiagnosticsView, TheRendererSectionOnceTheViewExists) {
    // The offscreen driver lets SDL make a window without a display. It is set before the loop
    // starts, because SDL reads it when video is initialised.
    morvek_test::ScopedEnv offscreen{{{"SDL_VIDEODRIVER", "offscreen"}}};
    // A failed ASSERT inside the lambda leaves only the lambda, not the test.
    const auto ran = morvek_test::with_loop([](platform::ActiveEventLoop& l) {
        // Declared before the application and therefore destroyed after it, so it covers the
        // application's whole life.
        morvek_test::DriverAllocations driver;
        morvek_test::TempDir folder;
        auto made = Playback::create(morvek_test::Morvek2Kit::shared().input(), true, morvek_test::kKitSequence, 2, 1,
                                     std::nullopt, std::nullopt);
        ASSERT_TRUE(made.ok()) << made.error();
        ASSERT_TRUE(made->load_current().ok());
        // The settings and presets files lie in the temporary folder, so the user's own are not
        // touched.
        morvek_pc::morvek2::native::window::Application app(
            std::move(made).value(), morvek_pc::settings::Settings{}, folder.path() / "settings.json",
            morvek_pc::controls::Controls{}, std::nullopt, preferences::Menu{},
            morvek_pc::settings::library::Manager::make(folder.path() / "presets.json"));
        // Resuming is what creates the view; the renderer checks below depend on it.
        app.resumed(l);
        ASSERT_TRUE(app.view.has_value()) << app.failure.value_or("");
        struct Case {
            float fps;
            json expected;
        };
        // JSON has no way to write NaN or infinity, so both frame rates have to come out as null,
        // while 30 stays a number.
        const Case cases[] = {{std::nanf(""), json(nullptr)},
                              {std::numeric_limits<float>::infinity(), json(nullptr)},
                              {30.0f, json(30.0)}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fps);
            app.fps = c.fps;
            const auto bytes = app.diagnostic_report(false);
            ASSERT_TRUE(bytes.ok()) << bytes.error();
            const json r = json::parse(*bytes);
            ASSERT_TRUE(r.contains("renderer"));
            EXPECT_EQ(r["renderer"]["fps"], c.expected);
            ASSERT_TRUE(r["renderer"]["lights"].is_number_unsigned());
            // The expected count is asked of the same view with the same lighting settings, so it
            // doesn't depend on the scene chosen.
            EXPECT_EQ(r["renderer"]["lights"],
                      app.view->drawing.light_count(app.settings.graphics.lighting));
            EXPECT_TRUE(r["runtime"].contains("performance"));
            // Both sides are parsed values, so key order and spacing in the text don't matter.
            EXPECT_EQ(r["effective_graphics"], json::parse(morvek_assets::codec::to_json_text(app.view->built.graphics)));
            EXPECT_EQ(r["runtime"]["screen"], "playing");
        }
        // Lets go of the view while the event loop is still active, ahead of the rest of the
        // application.
        app.view.reset();
    });
    ASSERT_TRUE(ran.ok()) << ran.error();
}

}  // namespace
