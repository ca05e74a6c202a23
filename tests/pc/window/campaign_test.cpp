// The shell's campaign glue on the kit's application: menu commands into the
// campaign, the recording's start or refusal, the reload of a new game with
// the user's options, the randomizer menu's refusals and campaign switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "pc/audio/audio.h"
#include "pc/campaign_saves/catalog.h"
#include "pc/savestate/container.h"
#include "pc/window/application.h"
#include "pc/window/savestate/state.h"
#include "tests/support/application_builder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

using host::mode::notice_text;
using campaign::Command;
using morvek_test::ApplicationBuilder;
using morvek_test::Heard;
namespace screen = campaign::screen;

// Tests only which alternative the variant holds, not its fields: a DeathHold with a different
// number inside would still give true. Where the number matters, as in TheRandomizerRouting, the
// whole screen is compared instead.
template <class S>
bool on(const Application& app) {
    return std::holds_alternative<S>(app.campaign.screen);
}

// The campaign action with standard output (its "Saved" lines) and standard
// error kept; the error text is returned.
std::string act(Application& app, Command code) {
    // GoogleTest permits one capture per stream at a time, so a caller must end its own capture
    // before calling act(). Both captures are also closed here before returning, which keeps
    // repeated calls in a loop legal.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    app.play.campaign_action(code);
    testing::internal::GetCapturedStdout();
    return testing::internal::GetCapturedStderr();
}

// Each row makes one change to an otherwise default application and states whether
// gameplay_modified() should then report true. The false rows matter as much as the true ones:
// they pin down settings that have no effect on their own.
TEST(CampaignGlue, GameplayModifiedTest) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->play.gameplay_modified());
    // One change and its expected verdict. The change receives the whole application because the
    // answer depends on the running game as well as on the settings.
    struct Row {
        const char* name;
        std::function<void(Application&)> change;
        bool modified;
    };
    // The two sight rows show where the value is read: 75 in the game counts, while 75 in the
    // settings alone does not. Dismemberment chances count for nothing while the feature is off,
    // and escalation needs both numbers above zero: {10, 50} modifies the game, {0, 50} and {10,
    // 0} do not.
    const Row rows[] = {
        {"sight 75 in the game", [](Application& a) { a.campaign.game.intelligence.sight_percent = 75; }, true},
        {"sight 75 only in the settings", [](Application& a) { a.settings.sight_percent = 75; }, false},
        {"keep enemies active", [](Application& a) { a.settings.keep_enemies_active = true; }, true},
        {"independent attacks", [](Application& a) { a.settings.independent_attacks = true; }, true},
        {"quick shuriken dodge", [](Application& a) { a.settings.quick_shuriken_dodge = true; }, true},
        {"strict corpse sight", [](Application& a) { a.settings.strict_corpse_sight = true; }, true},
        {"guard controls", [](Application& a) { a.settings.guard_controls = true; }, true},
        {"multi-target attacks", [](Application& a) { a.settings.multi_target_attacks = true; }, true},
        {"attack assist", [](Application& a) { a.settings.attack_assist = true; }, true},
        {"model moveset", [](Application& a) { a.settings.model_moveset = true; }, true},
        {"circle action guard",
         [](Application& a) { a.settings.circle_action = morvek_core::input::CircleAction::Guard; }, true},
        {"walking", [](Application& a) { a.settings.walking.enabled = true; }, true},
        {"sheathing", [](Application& a) { a.settings.sheathing.enabled = true; }, true},
        {"bleeding", [](Application& a) { a.settings.bleeding.enabled = true; }, true},
        {"behaviour profiles", [](Application& a) { a.settings.behavior_profiles.enabled = true; }, true},
        {"dismemberment", [](Application& a) { a.settings.dismemberment.enabled = true; }, true},
        {"player dismemberment", [](Application& a) { a.settings.dismemberment.player = true; }, true},
        {"execution scene", [](Application& a) { a.settings.dismemberment.execution_scene = true; }, true},
        {"dismemberment chances alone", [](Application& a) { a.settings.dismemberment.arms = 90; }, false},
        {"escalation on", [](Application& a) { a.settings.damage_escalation = {10, 50}; }, true},
        {"escalation with no increment", [](Application& a) { a.settings.damage_escalation = {0, 50}; }, false},
        {"escalation with no maximum", [](Application& a) { a.settings.damage_escalation = {10, 0}; }, false},
    };
    // One application serves the whole table, so the settings and the game's sight are both kept
    // here and put back before each row. Without that, the first true row would make the later
    // false rows fail.
    const settings::Settings defaults = app->settings;
    const uint16_t sight = app->campaign.game.intelligence.sight_percent;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app->settings = defaults;
        // The sight lives in the game, so restoring the settings alone would leave the 75 from the
        // first row in place.
        app->campaign.game.intelligence.sight_percent = sight;
        row.change(*app);
        EXPECT_EQ(app->play.gameplay_modified(), row.modified);
    }
}

// Start on the results screen leads back to the inventory. The twelve frames pushed beforehand
// make the empty history meaningful, since frames of the finished attempt must not be reachable
// from the new one.
TEST(CampaignGlue, StartOnResultsRetriesTheMissionAndClearsTheRewind) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The screen is assigned directly, so the test needs no mission played to its end.
    app->campaign.screen = screen::Results{};
    morvek_test::push_frames(app->rewind.history, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    act(*app, Command::Start);
    EXPECT_TRUE(on<screen::Inventory>(*app)) << campaign::report_name(app->campaign.screen);
    EXPECT_TRUE(app->rewind.history.entries.empty());
}

// Starting the mission from the shop: the recording starts from the shop's
// start record, is refused for a modified game, or is not asked for.
TEST(CampaignGlue, TheRecordingOfAStartedMission) {
    // Two inputs and the two places a message can appear. A refusal shows up in both, while a
    // successful start writes only to standard error.
    struct Row {
        const char* name;
        bool folder;
        bool modified;
        const char* notice;  // the settings window's
        const char* error;   // a line on standard error
    };
    // The modified game without a folder stays silent: a refusal is reported only when a recording
    // was asked for.
    const Row rows[] = {
        {"modified with a folder", true, true, "Recording disabled: gameplay modified",
         "Recording disabled: gameplay modified\n"},
        {"modified without a folder", false, true, "", ""},
        {"unmodified without a folder", false, false, "", ""},
        // The recorder is made from the start record: its file's path.
        {"unmodified with a folder", true, false, "", "Recording: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ApplicationBuilder b;
        // The folder is given before built(), because the application is made from the builder's
        // values. Each row has its own builder, so no recording carries over to the next.
        if (row.folder) b.record_path = b.home / "recordings";
        auto app = b.built();
        ASSERT_TRUE(app);
        app->settings.model_moveset = row.modified;
        // Cleared so that the notice compared below can come only from the start of the mission.
        app->menu.notice.clear();
        // Puts the campaign on the shop screen, from which Confirm starts the mission.
        app->campaign.inventory();
        const std::string error = act(*app, Command::Confirm);
        ASSERT_TRUE(on<screen::Playing>(*app));
        EXPECT_EQ(app->menu.notice, row.notice);
        // True for the last row only: a folder is set and the game is unmodified.
        const bool recorded = row.folder && !row.modified;
        EXPECT_EQ(app->recording.active(), recorded);
        // Without a recording the error text is fixed and compared whole. The recorded row's text
        // holds a time and a process number, so only its beginning and end can be checked.
        if (!recorded) {
            EXPECT_EQ(error, row.error);
            continue;
        }
        // "Recording: {folder}/mission3-{time}-{process}.inputs", its
        // header already in the file.
        const std::string prefix = "Recording: " + (b.home / "recordings").string() + "/mission3-";
        // This has to be an assertion that stops the test: the substr below throws if the text is
        // shorter than 11 characters.
        ASSERT_TRUE(error.starts_with(prefix) && error.ends_with(".inputs\n")) << error;
        // "Recording: " is 11 characters and the newline is one more, so the path is the size less
        // 12. For "Recording: /a.inputs\n", 21 characters long, that takes 9 characters from
        // position 11: "/a.inputs".
        const std::filesystem::path file = error.substr(11, error.size() - 12);
        const std::string header = morvek_test::read_text(file);
        EXPECT_TRUE(header.starts_with("# morvek-recording 1\n# options --character vendaryo --mission 3 ")) << header;
        // Finishing closes the recording without adding to it when no update was played, so the
        // file must still equal the header read before.
        app->recording.finish();
        EXPECT_FALSE(app->recording.active());
        EXPECT_EQ(morvek_test::read_text(file), header) << "no update played";
    }
}

// Checks which effect a menu command plays, and that it plays exactly one. Moves expect effect 11,
// Start and Back effect 10.
TEST(CampaignGlue, TheMenuSounds) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    // Set once, before the loop. The rows share one application and the screen is not put back
    // between them, so their order counts: Back acts on whatever screen Start has left.
    app->campaign.screen = screen::Launcher{};
    app->campaign.use_launcher = true;
    struct Row {
        Command code;
        int64_t effect;
    };
    for (const Row row : {Row{Command::Down, 11}, Row{Command::Up, 11}, Row{Command::Right, 11},
                          Row{Command::Start, 10}, Row{Command::Back, 10}}) {
        SCOPED_TRACE(int(row.code));
        // The result is dropped on purpose: it takes away what was heard before this row, so that
        // only the sound of the coming command is counted.
        heard.entries();
        act(*app, row.code);
        // Collecting all plays, rather than looking for one, makes a missing or doubled sound fail
        // the comparison.
        std::vector<int64_t> played;
        for (const auto& entry : heard.entries())
            if (entry.kind == morvek_test::command::kPlay)
                played.push_back(entry.detail[0] * 1000000 + entry.detail[1] * 1000 + entry.detail[2]);
        // The three detail values are packed into one number, three decimal digits for each of the
        // last two, so a single comparison covers them all. Effect 11 gives 11126064 and effect 10
        // gives 10126064.
        EXPECT_EQ(played, std::vector<int64_t>{row.effect * 1000000 + 126 * 1000 + 64});
    }
}

// A cursor move on a menu screen leaves an error's halt; a new game ends it.
TEST(CampaignGlue, AHaltEndsWithANewGameNotWithACursorMove) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->campaign.screen = screen::Launcher{};
    app->campaign.use_launcher = true;
    // The capture keeps the error's text out of the test output and is closed before act() opens
    // its own.
    testing::internal::CaptureStderr();
    app->pause_error("Broken");
    testing::internal::GetCapturedStderr();
    act(*app, Command::Down);
    EXPECT_TRUE(app->halted && app->paused);
    // The Down above has moved the cursor, so it is set to the start row explicitly before
    // Confirm.
    app->campaign.cursor = campaign::kStartRow;
    act(*app, Command::Confirm);
    ASSERT_TRUE(on<screen::Inventory>(*app));
    // All three parts of the halt must go together: a diagnostic left behind would still describe
    // an error of the abandoned game.
    EXPECT_FALSE(app->halted || app->paused || app->pause_diagnostic);
}

// For each option the test shows three things in turn: changing the settings does not touch the
// running game, a reload that keeps the game's values does not either, and a plain reload copies
// the option over.
TEST(CampaignGlue, TheReloadCopiesEveryGameplayOption) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    using Game = morvek_core::game::Game;
    // The option is written on the settings side and looked for on the game side, often under
    // another name or in another part: keep_enemies_active, for example, arrives as
    // roster.keep_all_active.
    struct Row {
        const char* name;
        std::function<void(settings::Settings&)> set;
        std::function<bool(const Game&)> found;
    };
    // The values differ from the defaults so that a copy can be told from no copy. The guard draw
    // row flips the default instead of naming a value, so it holds whichever way the default is
    // set.
    const Row rows[] = {
        {"sight", [](settings::Settings& s) { s.sight_percent = 75; },
         [](const Game& g) { return g.intelligence.sight_percent == 75; }},
        {"keep enemies active", [](settings::Settings& s) { s.keep_enemies_active = true; },
         [](const Game& g) { return g.roster.keep_all_active; }},
        {"reinforcement limit", [](settings::Settings& s) { s.reinforcement_limit = 3; },
         [](const Game& g) { return g.roster.reinforcement_limit == std::optional<size_t>(3); }},
        {"reinforcement call", [](settings::Settings& s) { s.reinforcement_call = {4, true, true}; },
         [](const Game& g) { return g.roster.reinforcement_call == morvek_core::roster::ReinforcementCall{4, true, true}; }},
        {"independent attacks", [](settings::Settings& s) { s.independent_attacks = true; },
         [](const Game& g) { return g.intelligence.independent_attacks; }},
        {"quick shuriken dodge", [](settings::Settings& s) { s.quick_shuriken_dodge = true; },
         [](const Game& g) { return g.intelligence.quick_shuriken_dodge; }},
        {"strict corpse sight", [](settings::Settings& s) { s.strict_corpse_sight = true; },
         [](const Game& g) { return g.intelligence.strict_corpse_sight; }},
        {"guard controls", [](settings::Settings& s) { s.guard_controls = true; },
         [](const Game& g) { return g.intelligence.guard_controls; }},
        {"guard draw", [](settings::Settings& s) { s.guard_draw = !settings::Settings{}.guard_draw; },
         [](const Game& g) { return g.intelligence.guard_draw != settings::Settings{}.guard_draw; }},
        {"circle action", [](settings::Settings& s) { s.circle_action = morvek_core::input::CircleAction::Guard; },
         [](const Game& g) { return g.intelligence.circle_action == morvek_core::input::CircleAction::Guard; }},
        {"bleeding, capped", [](settings::Settings& s) { s.bleeding = {true, 500, 10, 1, 3, true}; },
         [](const Game& g) {
             // The state is optional, so its presence is checked before its fields. The chance of
             // 500 in the settings must arrive as 100.
             const auto& state = g.player_actor().bleeding;
             return state.has_value() && state->settings.enabled && state->settings.chance == 100;
         }},
        {"dismemberment", [](settings::Settings& s) { s.dismemberment.enabled = true; },
         [](const Game& g) { return g.combat.dismemberment.enabled; }},
        {"escalation, clamped", [](settings::Settings& s) { s.damage_escalation = {150, 999}; },
         [](const Game& g) {
             // Both numbers are out of range on the settings side and are limited separately: 150
             // becomes 100 and 999 becomes 400.
             return g.intelligence.damage_escalation == morvek_core::ai::escalation::Settings{100, 400};
         }},
        {"multi-target attacks", [](settings::Settings& s) { s.multi_target_attacks = true; },
         [](const Game& g) { return g.combat.multi_target_attacks; }},
        {"attack assist", [](settings::Settings& s) { s.attack_assist = true; },
         [](const Game& g) { return g.combat.attack_assist; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh game, as the campaign builds one.
        testing::internal::CaptureStdout();
        // Retry replaces the game, which removes the option the previous row copied into it.
        ASSERT_TRUE(app->campaign.action(Command::Retry, app->assets).ok());
        testing::internal::GetCapturedStdout();
        app->settings = settings::Settings{};
        row.set(app->settings);
        // Copied after the settings were changed, to prove that setting an option is not enough by
        // itself. It also guards the row: if the fresh game already had the value, the later check
        // would prove nothing.
        const Game before = app->campaign.game;
        ASSERT_FALSE(row.found(before));
        // Kept: the game's own values stay.
        ASSERT_TRUE(app->play.reload_game_with_preview(nullptr, true).ok());
        EXPECT_FALSE(row.found(app->campaign.game));
        // The same call with false as its second argument takes the options from the settings.
        const Result<bool> reloaded = app->play.reload_game_with_preview(nullptr, false);
        ASSERT_TRUE(reloaded.ok()) << reloaded.error();
        // The value tells whether the terrain was refreshed in place. No earlier game was passed
        // in, so there was nothing to refresh from and it is false.
        EXPECT_FALSE(reloaded.value());
        EXPECT_TRUE(row.found(app->campaign.game));
    }
}

// A reload forces the run's body on the view: none without a run, the
// default one for a run without a player model, else the plan's key.
TEST(CampaignGlue, AReloadForcesTheRunsBody) {
    // The same three cases are run twice, once through a plain reload and once through a snapshot
    // and its restore, because both paths must set the view's forced body.
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    testing::internal::CaptureStdout();
    // The work runs inside the event loop callback, where the view exists. A failing ASSERT in
    // here leaves only the lambda, not the test function.
    morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop&) {
        ASSERT_TRUE(app->view) << "the resume made the view";
        struct Case {
            const char* name;
            // Two levels of optional keep three cases apart: the outer one empty means no run, the
            // inner one empty means a run that names no player model, and both filled gives the
            // model's key.
            std::optional<std::optional<std::string>> run_model;  // none: no run
            std::optional<std::string> forced;
        };
        // The empty optional string fills the outer level, while nullopt leaves it empty. The
        // expected results differ too: an empty string is a forced default body, nullopt is no
        // forcing at all.
        const Case cases[] = {
            {"a run with a body", std::optional<std::string>("disc:0"), "disc:0"},
            {"a run without one", std::optional<std::string>(), ""},
            {"no run", std::nullopt, std::nullopt},
        };
        // The old run is dropped first, so the case without a run really has none and the others
        // start from a newly made one.
        const auto hold = [&](const Case& c) {
            app->campaign.randomized.reset();
            if (!c.run_model) return;
            app->campaign.randomized.emplace();
            app->campaign.randomized->plan.player_model = *c.run_model;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            hold(c);
            const Result<bool> reloaded = app->play.reload_game_with_preview(nullptr, false);
            ASSERT_TRUE(reloaded.ok()) << reloaded.error();
            EXPECT_EQ(app->view->forced_model, c.forced);
        }
        // A restored state forces the body of the run it carries.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("restored: ") + c.name);
            hold(c);
            // Taken while the case's run is still held, so the run travels inside the snapshot.
            auto live = app->play.snapshot();
            ASSERT_TRUE(live.ok()) << live.error();
            // Encoding and decoding proves that the run survives the stored form, not only a copy
            // in memory.
            auto state = morvek_pc::savestate::decode<savestate::State>(morvek_pc::savestate::encode(*live).value());
            ASSERT_TRUE(state.ok()) << state.error();
            // The campaign loses its run and the view gets a wrong key, so the expected body can
            // come only from the restored state.
            app->campaign.randomized.reset();
            app->view->forced_model = "stale";
            ASSERT_TRUE(app->play.restore_snapshot(std::move(state).value(), false).ok());
            EXPECT_EQ(app->view->forced_model, c.forced);
        }
        app->view.reset();  // released while its window lives
    }, KMOD_NONE, true, true);
    testing::internal::GetCapturedStdout();
}

// A studio terrain refreshed in place spares the view's reload; one that
// cannot be refreshed reloads it.
TEST(CampaignGlue, AStudioTerrainRefreshedInPlaceSkipsTheViewReload) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    testing::internal::CaptureStdout();
    morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop&) {
        ASSERT_TRUE(app->view) << "the resume made the view";
        morvek_test::DriverAllocations driver;
        view::View& v = *app->view;
        // Copied before the Retry, since that replaces the campaign's game. The copy then serves
        // as the earlier game whose terrain the view already shows.
        const morvek_core::game::Game played = app->campaign.game;
        ASSERT_TRUE(app->campaign.action(Command::Retry, app->assets).ok());
        // Used as a marker: a view reload clears this field, so finding "kept" afterwards shows
        // that the view was not reloaded.
        v.pack_error = "kept";
        const Result<bool> refreshed = app->play.reload_game_with_preview(&played, false);
        ASSERT_TRUE(refreshed.ok()) << refreshed.error();
        EXPECT_TRUE(refreshed.value());
        EXPECT_EQ(v.pack_error, std::optional<std::string>("kept"));

        morvek_core::game::Game repainted = played;
        // Flipping the lowest bit changes the pixel whatever its value was: 0 becomes 1 and 1
        // becomes 0. This single difference in video memory is enough to rule out the refresh in
        // place.
        repainted.assets.vram.pixels.set(0, uint16_t(repainted.assets.vram.pixels[0] ^ 1));
        // A fresh game again, so the second reload starts from the same point as the first and
        // differs only in the earlier game passed in.
        ASSERT_TRUE(app->campaign.action(Command::Retry, app->assets).ok());
        const Result<bool> reloaded = app->play.reload_game_with_preview(&repainted, false);
        ASSERT_TRUE(reloaded.ok()) << reloaded.error();
        EXPECT_FALSE(reloaded.value());
        // The marker is gone, which confirms the full reload that the false value reports.
        EXPECT_FALSE(v.pack_error);
        app->view.reset();  // released while its window lives
    }, KMOD_NONE, true, true);
    testing::internal::GetCapturedStdout();
}

// A randomizer run keeps its sight and enemy options; the debug tools take
// the run's sight.
TEST(CampaignGlue, ARunKeepsItsSightAndEnemyOptions) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->campaign.randomized.emplace();
    // Three different sights tell the sources apart: 150 in the run's game, 75 in the settings and
    // 100 in the debug tools. After the reload both the game and the debug tools must show 150.
    app->campaign.game.intelligence.sight_percent = 150;
    app->settings.sight_percent = 75;
    app->settings.keep_enemies_active = true;
    app->settings.independent_attacks = true;
    app->debug.sight_percent = 100;
    app->paused = app->halted = true;
    morvek_test::push_frames(app->rewind.history, {1, 2, 3});
    ASSERT_TRUE(app->play.reload_game_with_preview(nullptr, false).ok());
    EXPECT_EQ(app->campaign.game.intelligence.sight_percent, 150);
    EXPECT_EQ(app->debug.sight_percent, 150);
    EXPECT_FALSE(app->campaign.game.roster.keep_all_active);
    // Not all options are locked by a run: independent attacks still come from the settings, while
    // keep_enemies_active is ignored.
    EXPECT_TRUE(app->campaign.game.intelligence.independent_attacks);
    // A reload also ends a pause and a halt and empties the rewind history, whose frames belong to
    // the game before it.
    EXPECT_FALSE(app->paused || app->halted);
    EXPECT_TRUE(app->rewind.history.entries.empty());
}

TEST(CampaignGlue, TheRandomizerMenuRefusals) {
    struct Row {
        const char* name;
        std::function<void(Application&)> set;
        const char* notice;
    };
    // An application from built() has no view, so the last row needs no change. The first two lack
    // a view as well and still report the demo or benchmark, which shows that this check comes
    // before the one for the renderer.
    const Row rows[] = {
        {"a showcase", [](Application& a) { a.showcase.player.emplace(); }, "Finish the demo or benchmark first"},
        {"the tile-mission editor", [](Application& a) { a.tiles.editor.open = true; },
         "Finish the demo or benchmark first"},
        {"no view", [](Application&) {}, "Renderer is not ready"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ApplicationBuilder b;
        auto app = b.built();
        ASSERT_TRUE(app);
        row.set(*app);
        // A full copy, compared after the refusal, so that a partly started run would be noticed.
        const campaign::Campaign before = app->campaign;
        app->randomizer.act(app->randomizer_session, randomizer::menu::Event::start({}));
        EXPECT_EQ(app->randomizer.editor.notice, row.notice);
        // The editor must be open after a refusal, because its notice is where the reason is
        // shown.
        EXPECT_TRUE(app->randomizer.editor.open);
        EXPECT_TRUE(app->campaign == before);
        EXPECT_FALSE(app->menu.open);
    }
}

// During a randomizer run the campaign's menus are bypassed: Back opens the
// randomizer menu, a round that cannot advance says why there, the next
// round and a retry start a round (refused here: no view), and the death
// hold keeps its own commands.
TEST(CampaignGlue, TheRandomizerRouting) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    app->campaign.randomized.emplace();
    // The largest 32-bit round, 4294967295, has no successor: adding one would wrap to 0.
    // Advancing must therefore be refused.
    app->campaign.randomized->run.round = std::numeric_limits<uint32_t>::max();
    app->campaign.screen = screen::Results{};
    const campaign::Campaign before = app->campaign;
    act(*app, Command::Back);
    EXPECT_TRUE(app->randomizer.editor.open);
    EXPECT_TRUE(app->campaign == before);
    // Closed by hand before the next command, here and below, so that an open editor proves that
    // this very command opened it.
    app->randomizer.editor.open = false;
    act(*app, Command::Confirm);
    EXPECT_TRUE(app->randomizer.editor.open);
    EXPECT_EQ(app->randomizer.editor.notice, "Randomizer round limit reached");
    EXPECT_TRUE(app->campaign == before);
    app->randomizer.editor.open = false;
    // From round 4 an advance is possible, so Confirm gets past the limit and is stopped by the
    // missing view instead.
    app->campaign.randomized->run.round = 4;
    act(*app, Command::Confirm);
    EXPECT_EQ(app->randomizer.editor.notice, "Renderer is not ready");
    EXPECT_TRUE(app->randomizer.editor.open);
    app->randomizer.editor.open = false;
    // Back at the limit, Retry must not report it: a retry repeats the round and needs no higher
    // number, so the view is again what stops it.
    app->campaign.randomized->run.round = std::numeric_limits<uint32_t>::max();
    act(*app, Command::Retry);
    EXPECT_EQ(app->randomizer.editor.notice, "Renderer is not ready");
    EXPECT_TRUE(app->randomizer.editor.open);
    app->randomizer.editor.open = false;
    // Commands without a meaning for the run are swallowed: neither the editor nor the campaign
    // reacts.
    act(*app, Command::Up);
    EXPECT_FALSE(app->randomizer.editor.open);
    EXPECT_TRUE(app->campaign == before);

    // The screen is compared with its number below, so the Down must leave both the death hold and
    // its 7 unchanged.
    app->campaign.screen = screen::DeathHold{7};
    act(*app, Command::Down);
    EXPECT_EQ(app->campaign.screen, campaign::Screen(screen::DeathHold{7}));
    act(*app, Command::Back);
    EXPECT_FALSE(app->randomizer.editor.open) << "the death hold's Back is the campaign's";
}

TEST(CampaignGlue, TheRandomizerToggle) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // Opening the randomizer has to close the menu and end the debug look, so both are switched on
    // first.
    app->menu.open = true;
    app->debug.looking = true;
    app->randomizer.toggle(app->randomizer_session);
    EXPECT_TRUE(app->randomizer.editor.open);
    EXPECT_FALSE(app->menu.open || app->debug.looking);
    app->randomizer.toggle(app->randomizer_session);
    EXPECT_FALSE(app->randomizer.editor.open);
    // With the tile editor open the toggle does nothing, and the randomizer stays closed.
    app->tiles.editor.open = true;
    app->randomizer.toggle(app->randomizer_session);
    EXPECT_FALSE(app->randomizer.editor.open);
    // The hosted toggle reports an error until a second game is running. After host_kit the same
    // call succeeds and acts on that game's own menu.
    EXPECT_EQ(app->hosted.toggle_randomizer().error(), "Morvek 2 is not running");
    // Hosted, the second game's own setup opens and closes.
    morvek_test::host_kit(*app);
    EXPECT_TRUE(app->hosted.toggle_randomizer().ok());
    EXPECT_TRUE(app->native->menu.randomizer_open());
    EXPECT_TRUE(app->hosted.toggle_randomizer().ok());
    EXPECT_FALSE(app->native->menu.randomizer_open());
}

TEST(CampaignSwitch, RefusalsLeaveTheCampaign) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    const campaign::Campaign before = app->campaign;
    EXPECT_EQ(notice_text(app->play.select_campaign(1)), std::optional<std::string>("Campaign catalog unavailable"));
    // The catalog is still missing at this point, yet the demo is what gets reported: that check
    // comes before the catalog is looked at.
    app->showcase.player.emplace();
    EXPECT_EQ(notice_text(app->play.select_campaign(1)),
              std::optional<std::string>("Finish the demo or benchmark before switching campaigns"));
    // Ended before the next refusal, so that the Level Studio message is not hidden behind this
    // one.
    app->showcase.player.reset();
    app->studio.opened.emplace();
    EXPECT_EQ(notice_text(app->play.select_campaign(1)),
              std::optional<std::string>("Return from Level Studio before switching campaigns"));
    EXPECT_TRUE(app->campaign == before);
}

// A checkpoint that cannot be written stops the switch: the running
// campaign goes on with its checkpoint still pending.
TEST(CampaignSwitch, AFailedCheckpointWriteStopsTheSwitch) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->settings.frontend.auto_save = true;
    // Leaves a checkpoint pending and unwritten, which the switch must store before it may let the
    // campaign go.
    app->campaign.checkpoint(app->campaign.options);
    ASSERT_TRUE(app->campaign.pending);
    const morvek_test::TempDir temp;
    // A plain file stands where the save path needs a folder, so the write fails whatever
    // permissions the test runs with.
    std::ofstream(temp / "file") << "x";
    app->storage.path = temp / "file" / "progress.sav";
    // The catalog has a valid path of its own, so the checkpoint is the only thing that can stop
    // the switch.
    auto catalog = campaign_saves::Catalog::load(temp / "progress.sav");
    ASSERT_TRUE(catalog.ok());
    app->menu.campaign_saves.catalog = catalog.value();
    const campaign::Campaign before = app->campaign;
    const std::optional<std::string> error = notice_text(app->play.select_campaign(0));
    ASSERT_TRUE(error);
    // The expected text comes from repeating the same write, because the system's wording of the
    // failure varies between platforms.
    EXPECT_EQ(*error, app->storage.write(*before.pending).error());
    EXPECT_TRUE(app->campaign == before);
    // Still pending, so the progress is not lost and can be written later.
    EXPECT_TRUE(app->campaign.pending);
    EXPECT_FALSE(app->halted);
    EXPECT_EQ(app->menu.campaign_saves.catalog->index.active, 0u);
}

TEST(CampaignSwitch, TheNewCampaignReplacesTheOld) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    const morvek_test::TempDir temp;
    auto catalog = campaign_saves::Catalog::load(temp / "progress.sav");
    ASSERT_TRUE(catalog.ok());
    // The slot is added to the index by hand, and the next number is raised to 3 so that it stays
    // above the one in use.
    catalog.value().index.slots.push_back({2, "Second"});
    catalog.value().index.next = 3;
    app->menu.campaign_saves.catalog = catalog.value();
    app->menu.campaign_saves.visible = true;
    const std::filesystem::path slot = app->menu.campaign_saves.catalog->path(2).value();
    // The slot's progress: a save of its own.
    morvek_core::progress::save::Save record;
    // The seed and the stock entry mark this save, so the checks below can tell that the campaign
    // was read from the slot's file and not carried over from the running one.
    record.rng = 0x1234;
    record.progress = app->campaign.progress;
    record.progress.stock.at(0).at(3) = 7;
    std::filesystem::create_directories(slot.parent_path());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(storage::Storage{slot}.write(record).ok());
    testing::internal::GetCapturedStdout();
    // State left over from the old campaign: a halt, two open windows and rewind frames. The
    // switch has to clear all of it.
    app->paused = app->halted = true;
    app->randomizer.editor.open = app->menu.open = true;
    morvek_test::push_frames(app->rewind.history, {1, 2, 3, 4});

    testing::internal::CaptureStdout();
    const std::optional<std::string> error = notice_text(app->play.select_campaign(2));
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(error) << *error;
    EXPECT_TRUE(on<screen::Frontend>(*app));
    EXPECT_TRUE(app->campaign.ending_available);
    EXPECT_FALSE(app->campaign.use_launcher);
    EXPECT_EQ(app->campaign.progress, record.progress);
    // The save's rng value becomes the new campaign's starting seed.
    EXPECT_EQ(app->campaign.starting_seed, 0x1234u);
    EXPECT_EQ(app->storage.path, slot);
    EXPECT_EQ(app->menu.campaign_saves.catalog->index.active, 2u);
    EXPECT_FALSE(app->menu.campaign_saves.visible);
    // Loaded again from disk, because the check on the catalog in memory would pass even if the
    // choice had never been stored.
    EXPECT_EQ(campaign_saves::Catalog::load(temp / "progress.sav").value().index.active, 2u) << "stored";
    ASSERT_TRUE(app->frontend);
    EXPECT_EQ(app->frontend->page.tag, frontend::Page::Tag::Title);
    EXPECT_FALSE(app->paused || app->halted || app->randomizer.editor.open || app->menu.open);
    EXPECT_TRUE(app->rewind.history.entries.empty());
}

// A campaign carried on from the progress file, then "New campaign" and
// "Use selected campaign" in the saves window: the new slot starts fresh,
// its first save point goes to its own file, and the old slot keeps its own.
TEST(CampaignSwitch, ANewSlotFromTheSavesWindowStartsFresh) {
    ApplicationBuilder b;
    morvek_core::progress::save::Save record;
    record.mission = uint8_t(morvek_test::kKitStage);
    record.rng = 0x4321;
    // Makes the progress differ from a default one, so a fresh slot and the old one cannot be
    // confused.
    record.progress.mission_progress[0] = 3;
    // Written before built(), since the application reads its progress file while it is being
    // made.
    const std::filesystem::path old_file = b.data() / "progress.sav";
    std::filesystem::create_directories(b.data());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(storage::Storage{old_file}.write(record).ok());
    testing::internal::GetCapturedStdout();
    auto app = b.built();
    ASSERT_TRUE(app);
    ASSERT_EQ(app->campaign.progress, record.progress) << "carried on at the start";

    auto& saves = app->menu.campaign_saves;
    ASSERT_TRUE(saves.open(campaign_saves::Game::Main).ok());
    saves.name = "Fresh";
    // Creating a slot only selects it in the window and returns nothing to switch to. The switch
    // is the separate select_campaign() call below.
    const std::optional<uint64_t> chosen =
        saves.apply({std::nullopt, campaign_saves::menu::Action::Create, std::nullopt});
    EXPECT_FALSE(chosen);
    ASSERT_EQ(saves.message, "");
    const uint64_t slot = saves.selected;
    // Slot 0 is the active one in a newly loaded catalog, so the new slot must have another
    // number.
    ASSERT_NE(slot, 0u);
    testing::internal::CaptureStdout();
    const std::optional<std::string> error = notice_text(app->play.select_campaign(slot));
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(app->campaign.progress, morvek_core::progress::Progress{});
    EXPECT_FALSE(app->campaign.saved);

    // The event is queued by hand in place of the frontend's pages. Handling it reaches the first
    // save point, which writes to the storage path chosen by the switch.
    app->frontend->events.push_back(frontend::Event{frontend::Event::PrepareMission{}});
    testing::internal::CaptureStdout();
    app->play.frontend_events();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(app->halted) << app->pause_diagnostic.value_or("");
    EXPECT_NE(app->storage.path, old_file);
    const auto fresh = app->storage.load();
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    // A load can succeed and still hold no save, so the optional inside is checked before it is
    // read.
    ASSERT_TRUE(fresh.value());
    EXPECT_EQ(fresh.value()->progress, morvek_core::progress::Progress{});
    const auto kept = storage::Storage{old_file}.load();
    ASSERT_TRUE(kept.ok()) << kept.error();
    // The whole record is compared, including mission and seed, so even a partial overwrite of the
    // old slot would fail.
    EXPECT_EQ(kept.value(), record);
}

}  // namespace
}  // namespace morvek_pc::window
