/*
 * Builds whole applications from an ApplicationBuilder and checks the state they start in, how
 * notices come and go, and how a run in the event loop ends. A test first shapes the builder's
 * files, environment and start-up options, then calls build(), because start-up reads them at that
 * moment; later changes reach the application through its own members or the builder's hand-driven
 * clock. Front-end choices take two steps: an event is queued, then play.frontend_events() acts on
 * it. The restart tests destroy one application and build another from the same builder, so what
 * survives must have come from disk.
 */
#include "pc/window/application.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/campaign_saves/catalog.h"
#include "pc/settings/store.h"
#include "pc/settings/presets.h"
#include "pc/sheathing/imports.h"
#include "pc/storage/storage.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/application_builder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"

namespace morvek_pc::window {
namespace {

namespace fs = std::filesystem;
using morvek_core::ai::Difficulty;
using morvek_core::game::sheathing::UnarmedStyle;
using morvek_test::ApplicationBuilder;

// Compared as a whole with what print_help() prints for an ordinary run, so spacing and line ends
// count. Adjacent literals join with nothing between them, which is why a piece that breaks in
// mid-sentence ends in a space.
constexpr const char* kHelpLines =
    "Default keyboard: WASD/arrows move, Space jump, Shift crouch, J attack, E item, Q look, Z/C item selection, "
    "M/Tab map. P pause, F5 retry, Esc inventory.\n"
    "Default controller: D-pad/left stick move, south jump, west attack, east/R1 crouch, north item, L1 look, "
    "L2/R2 items, Select map, Start pause. Menus: south confirm, east back, west retry.\n"
    "Remap keyboard/controller inputs in F1 > General > Controls. Saved bindings override these defaults.\n"
    "Gameplay is still in development; an unsupported action pauses with a diagnostic.\n";

// The settings file holding `edit` of the plain defaults.
void write_settings(const ApplicationBuilder& b, const std::function<void(settings::Settings&)>& edit) {
    // Starts from Settings{}, not from first_run(), and the two differ. A caller that wants the
    // first-run values in the file assigns the whole document inside its edit.
    settings::Settings document;
    edit(document);
    // A fatal assertion in a helper returns from the helper alone. The calling test is marked
    // failed but carries on to its next statement.
    ASSERT_TRUE(settings::store::Store(b.settings_file()).write(document).ok());
}

// Reads the file afresh through a new Store, so it shows what is on disk and not what the
// application holds in memory. A failed load is recorded as a non-fatal failure and plain defaults
// are returned, so the caller's comparison still runs.
settings::Settings read_settings(const ApplicationBuilder& b) {
    auto loaded = settings::store::Store(b.settings_file()).load();
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? loaded.value() : settings::Settings{};
}

// The record as the progress file of the builder's home, its "Saved"
// line kept off the output.
testing::AssertionResult write_progress(const morvek_core::progress::save::Save& save) {
    // Storage::make() is given no path and finds the file through the environment. An
    // ApplicationBuilder must therefore be alive before this is called, or the record would not
    // land in the test's own home.
    const auto store = storage::Storage::make();
    if (!store.ok()) return testing::AssertionFailure() << store.error();
    testing::internal::CaptureStdout();
    const auto written = store.value().write(save);
    // The capture ends before the result is looked at, so the failure return below cannot leave it
    // running. GoogleTest allows one stdout capture at a time, so a caller must not be capturing
    // already.
    testing::internal::GetCapturedStdout();
    if (!written.ok()) return testing::AssertionFailure() << written.error();
    return testing::AssertionSuccess();
}

// Turns a failed start into a recorded failure and a null pointer, which is why callers follow it
// with ASSERT_TRUE(app). Tests that expect start-up to fail call b.build() directly and read the
// error themselves.
std::unique_ptr<Application> build(ApplicationBuilder& b) {
    auto app = b.build();
    EXPECT_TRUE(app.ok()) << app.error();
    return app.ok() ? std::move(app).value() : nullptr;
}

TEST(ApplicationStartup, InvalidSettingsGiveThePlainDefaultsALineAndTheNotice) {
    ApplicationBuilder b;
    // JSON cut off after a key: the file exists but cannot be parsed, which is a different case
    // from having no file.
    b.write_settings("{ \"volume\": ");
    testing::internal::CaptureStderr();
    auto app = build(b);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app);
    // rfind with position 0 can match only at the start, so this checks that the line begins with
    // the settings path. The parser's own message in the middle is left unchecked, and the next
    // check looks for the ending.
    EXPECT_EQ(err.rfind("Settings: " + b.settings_file().string() + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(". Using defaults.\n"), std::string::npos) << err;
    EXPECT_EQ(app->settings, settings::Settings{});
    // An unreadable file must not pass for a new installation: the plain defaults and the
    // first-run settings are different values, and the latter belong to a missing file.
    EXPECT_NE(app->settings, settings::store::first_run());
    EXPECT_EQ(app->menu.notice, "Settings file unreadable; using defaults");
    EXPECT_EQ(app->settings_path, b.settings_file());
}

TEST(ApplicationStartup, AMissingFileGivesTheFirstRunSettingsWithoutANotice) {
    ApplicationBuilder b;
    auto app = build(b);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->settings, settings::store::first_run());
    EXPECT_EQ(app->menu.notice, "");
    EXPECT_FALSE(fs::exists(b.settings_file()));  // nothing is written at start-up
}

// The view made on the software rasterizer (what the tests run on) turns a
// new installation's look to the retail one and says why; a settings file
// the player has keeps its look.
TEST(ApplicationStartup, TheFirstRunOnASoftwareRendererPlaysTheRetailLook) {
    for (const bool has_file : {false, true}) {
        SCOPED_TRACE(has_file ? "a settings file" : "a first run");
        ApplicationBuilder b;
        b.renderer_choice = true;
        // Both rounds begin with the same first-run values. The only difference is whether they
        // come from a file, so a different outcome can be put down to the file's presence alone.
        if (has_file) write_settings(b, [](settings::Settings& s) { s = settings::store::first_run(); });
        auto app = build(b);
        ASSERT_TRUE(app);
        std::string renderer;
        settings::Graphics drawn;
        // The choice depends on the renderer's name, so it is made when the view is created, after
        // build(). The callback copies the name and the graphics out because the view is reached
        // only inside it.
        ASSERT_TRUE(morvek_test::with_app_view(*app, [&](platform::ActiveEventLoop&) {
            renderer = app->view->renderer.device.info().name;
            drawn = app->view->graphics();
        }));
        // The rest of the test means something only on a software renderer. On other drivers it
        // stops here with the name, rather than failing later on a preset.
        ASSERT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
        if (has_file) {
            // The file was written from first_run(), so preset 11 is the look a new installation
            // begins with, kept here although the renderer is a software one.
            EXPECT_EQ(app->settings.graphics, settings::presets::preset(11));
            EXPECT_EQ(app->menu.notice, "");
        } else {
            EXPECT_EQ(app->settings.graphics, settings::presets::preset(0));
            EXPECT_EQ(drawn, settings::presets::preset(0)) << "the view is built with the chosen look";
            EXPECT_EQ(app->menu.notice, "Graphics preset Original: " + renderer +
                                            " is a software renderer, which draws the modern presets too slowly");
        }
        EXPECT_EQ(fs::exists(b.settings_file()), has_file) << "the choice writes no file";
    }
}

TEST(ApplicationStartup, UnusableImportedMovesFallBackWithoutReachingTheFile) {
    ApplicationBuilder b;
    // The file asks for the imported style, but no moves have been stored in this home, so
    // start-up has to fall back.
    write_settings(b, [](settings::Settings& s) { s.sheathing.unarmed_style = UnarmedStyle::Brennomar; });
    auto app = build(b);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->settings.sheathing.unarmed_style, UnarmedStyle::Murreth);
    EXPECT_EQ(app->menu.notice, "Import Brennomar's moves in F1 > Movement first: No such file or directory");
    // The settings being written hold Murreth at this point. The store must still put Brennomar
    // back in the file, so a fallback made for one run does not lose the player's choice once the
    // moves are imported.
    ASSERT_TRUE(app->store.write(app->settings).ok());
    EXPECT_EQ(read_settings(b).sheathing.unarmed_style, UnarmedStyle::Brennomar);
}

TEST(ApplicationStartup, StoredImportedMovesKeepTheirStyle) {
    ApplicationBuilder b;
    write_settings(b, [](settings::Settings& s) { s.sheathing.unarmed_style = UnarmedStyle::Brennomar; });
    const auto stored = storage::UserFile::path(storage::UserFile::M2Moves);
    ASSERT_TRUE(stored.ok());
    // The moves have to be in place before build(), since start-up decides there whether the style
    // can be used. With the same settings file and no moves, the previous test ends on Murreth.
    ASSERT_TRUE(storage::atomic_write(*stored, sheathing::imports::encode(morvek_test::brennomar_moves()).value()).ok());
    auto app = build(b);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->settings.sheathing.unarmed_style, UnarmedStyle::Brennomar);
}

TEST(ApplicationStartup, TheModelFolderVariableHoldsForTheRunOnly) {
    ApplicationBuilder b;
    write_settings(b, [](settings::Settings& s) { s.model_directory = "/mine"; });
    // Set before build() because the variable is read at start-up. It wins over the file's "/mine"
    // in both the settings and the menu's folder field.
    b.env.set("MORVEK_MODEL_DIR", "/x");
    auto app = build(b);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->settings.model_directory, "/x");
    EXPECT_EQ(app->menu.model_folder, "/x");
    // The settings in memory say "/x", yet the write must leave "/mine" in the file. Saving some
    // other setting during such a run would otherwise make the override permanent.
    ASSERT_TRUE(app->store.write(app->settings).ok());
    EXPECT_EQ(read_settings(b).model_directory, "/mine");
}

TEST(ApplicationStartup, TheFrontEndOfEachKindOfRun) {
    const struct {
        const char* name;
        std::function<void(ApplicationBuilder&)> setup;
        bool frontend;
        // These are indices into the event variant, so inserting or reordering its alternatives
        // shifts the numbers in the table even when behaviour is unchanged.
        std::vector<size_t> events;  // the queued events' variant positions
        bool use_launcher;
    } cases[] = {
        // The menu bank, then the opening movie stops the music.
        {"title", [](ApplicationBuilder&) {}, true, {1, 2}, false},
        {"quick", [](ApplicationBuilder& b) { b.startup.quick = true; }, true, {10}, true},
        {"benchmark", [](ApplicationBuilder& b) { b.startup.benchmark = benchmark::Options{}; }, false, {}, true},
        {"showcase", [](ApplicationBuilder& b) { b.showcase = demo::Player{}; }, false, {}, true},
        {"showcase with a front-end scene",
         [](ApplicationBuilder& b) {
             // The player has to be created before its flag is set through the optional. With the
             // flag this showcase gets a front end; the row above, without it, gets none.
             b.showcase = demo::Player{};
             b.showcase->front_end_scene = true;
         },
         true, {1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        c.setup(b);
        auto app = build(b);
        ASSERT_TRUE(app);
        // Fatal, because the block below reads the events through the optional front end.
        ASSERT_EQ(app->frontend.has_value(), c.frontend);
        if (c.frontend) {
            std::vector<size_t> kinds;
            for (const auto& event : app->frontend->events) kinds.push_back(event.value.index());
            EXPECT_EQ(kinds, c.events);
        }
        EXPECT_EQ(app->campaign.use_launcher, c.use_launcher);
        // A quick run counts as a title run here: it has a front end and no showcase player. Its
        // screen is still Frontend after build(), since the queued event has not been handled yet
        // and the launcher opens only when frontend_events() runs.
        const bool title = c.frontend && !app->showcase.player;
        EXPECT_EQ(app->campaign.ending_available, title);
        if (title) {
            EXPECT_EQ(app->campaign.screen, campaign::Screen(campaign::screen::Frontend{}));
        }
    }
}

TEST(ApplicationStartup, ACommandLineDifficultyWinsOverTheSavedOne) {
    // The order of preference is the command line, then the saved record, then the options' own
    // value. In the first row saved Hard, command line Easy and own Normal give Easy; take the
    // command line away and Hard wins; with neither, the own value stands.
    const struct {
        const char* name;
        std::optional<Difficulty> saved;
        std::optional<Difficulty> command_line;
        Difficulty own;
        Difficulty expected;
    } cases[] = {
        {"command line over saved", Difficulty::Hard, Difficulty::Easy, Difficulty::Normal, Difficulty::Easy},
        {"saved", Difficulty::Hard, std::nullopt, Difficulty::Normal, Difficulty::Hard},
        {"command line", std::nullopt, Difficulty::Hard, Difficulty::Easy, Difficulty::Hard},
        {"neither", std::nullopt, std::nullopt, Difficulty::Easy, Difficulty::Easy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        if (c.saved) {
            // The record is written only for rows that have a saved difficulty, so the other rows
            // start with no progress file, and campaign.saved is checked against that below.
            morvek_core::progress::save::Save save;
            save.difficulty = uint8_t(*c.saved);
            save.mission = uint8_t(morvek_test::kKitStage);
            ASSERT_TRUE(write_progress(save));
        }
        // The command-line choice travels apart from the options. Were it merged into
        // options.difficulty, start-up could not tell an explicit choice from the default that a
        // saved record may replace.
        b.startup.difficulty = c.command_line;
        b.options.difficulty = c.own;
        auto app = build(b);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->campaign.options.difficulty, c.expected);
        EXPECT_EQ(app->campaign.saved.has_value(), c.saved.has_value());
    }
}

// `play --quick` opens the launcher on the saved campaign's row only when
// the command line chose nothing; options of its own start on Start, so
// that Enter plays what they select.
TEST(ApplicationStartup, TheQuickLaunchersFirstRow) {
    const struct {
        const char* name;
        bool saved;
        uint64_t mission;
        std::optional<Difficulty> command_line;
        bool named;  // the command line named options (`--mission 1` too)
        uint64_t row;
    } cases[] = {
        {"saved, no options", true, 1, std::nullopt, false, campaign::kContinueRow},
        {"saved, a mission chosen", true, 3, std::nullopt, true, campaign::kStartRow},
        {"saved, the first mission named", true, 1, std::nullopt, true, campaign::kStartRow},
        {"saved, a difficulty chosen", true, 1, Difficulty::Hard, true, campaign::kStartRow},
        {"nothing saved", false, 1, std::nullopt, false, campaign::kStartRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        if (c.saved) {
            morvek_core::progress::save::Save save;
            save.mission = uint8_t(morvek_test::kFirstStage);
            save.difficulty = uint8_t(Difficulty::Hard);  // the saved difficulty is not a choice
            ASSERT_TRUE(write_progress(save));
        }
        b.startup.quick = true;
        b.startup.difficulty = c.command_line;
        // Passed separately because the mission number cannot show it: the first and third rows
        // both have mission 1 and a saved campaign, yet the first opens on Continue and the third
        // on Start.
        b.startup.options_named = c.named;
        b.options.mission = c.mission;
        auto app = build(b);
        ASSERT_TRUE(app);
        // Start-up only queues the launcher's opening. The screen and its cursor are set when the
        // event is handled here.
        app->play.frontend_events();
        ASSERT_TRUE(campaign::on<campaign::screen::Launcher>(app->campaign));
        EXPECT_EQ(app->campaign.cursor, c.row);
        // Only the first opening: F6 later puts it on the saved row again.
        app->frontend->quick_launcher();
        app->play.frontend_events();
        // From the second opening the command line no longer counts. The row "saved, a mission
        // chosen" opens on Start first and on Continue now, while the row with nothing saved stays
        // on Start.
        EXPECT_EQ(app->campaign.cursor, c.saved ? campaign::kContinueRow : campaign::kStartRow);
    }
}

// A notice is shown from the frame it changes for five seconds and printed
// once, then cleared, so that the same text set again shows again; a new
// text shows at once, an emptied one at once goes.
TEST(ApplicationNotice, ShownForFiveSecondsAndPrintedOnce) {
    ApplicationBuilder b;
    auto app = build(b);
    ASSERT_TRUE(app);
    // Capturing begins after build(), so the comparison at the end covers only what track_notice()
    // prints.
    testing::internal::CaptureStdout();
    app->menu.notice = "Saved state 1 \u00b7 M3 \u00b7 tick 90";
    EXPECT_EQ(app->track_notice(), app->menu.notice);
    b.clock.advance(std::chrono::milliseconds(4900));
    EXPECT_EQ(app->track_notice(), app->menu.notice);
    // 4900 ms and 100 ms make exactly 5000 ms, so the notice is already gone at the five-second
    // mark itself, not just after it.
    b.clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(app->track_notice(), "");
    EXPECT_EQ(app->menu.notice, "");
    // The same text counts as new because the expiry emptied menu.notice first. That is why the
    // expected output holds this line twice, followed by the loaded-state line once.
    app->menu.notice = "Saved state 1 \u00b7 M3 \u00b7 tick 90";
    EXPECT_EQ(app->track_notice(), app->menu.notice);
    // Replaces a notice whose five seconds are not over. The clock has not moved since the last
    // one was set, so the change of text alone makes it show and print.
    app->menu.notice = "Loaded state 1 \u00b7 F3 to resume";
    EXPECT_EQ(app->track_notice(), app->menu.notice);
    app->menu.notice.clear();
    EXPECT_EQ(app->track_notice(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Saved state 1 \u00b7 M3 \u00b7 tick 90\nSaved state 1 \u00b7 M3 \u00b7 tick 90\n"
              "Loaded state 1 \u00b7 F3 to resume\n");
}

// While the settings window is open its status line keeps the notice until
// an edit replaces it; its five seconds over the game start once the
// window closes.
TEST(ApplicationNotice, KeptWhileTheSettingsWindowIsOpen) {
    ApplicationBuilder b;
    auto app = build(b);
    ASSERT_TRUE(app);
    testing::internal::CaptureStdout();
    app->menu.open = true;
    app->menu.notice = "Enter a coordinate within +/-320000";
    // Six rounds of one second take the clock to six seconds, past the five that would clear the
    // notice if the window were closed.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(app->track_notice(), app->menu.notice);
        b.clock.advance(std::chrono::seconds(1));
    }
    EXPECT_EQ(app->track_notice(), "Enter a coordinate within +/-320000");
    app->menu.open = false;
    // This call is the first to see the window closed, and the five seconds count from it. The
    // 4900 ms and 100 ms steps below then find the same exact limit as over the game.
    EXPECT_EQ(app->track_notice(), app->menu.notice);
    b.clock.advance(std::chrono::milliseconds(4900));
    EXPECT_EQ(app->track_notice(), app->menu.notice);
    b.clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(app->track_notice(), "");
    // Printing is tied to the text changing, not to the timer starting, so closing the window
    // restarts the display time without a second line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Enter a coordinate within +/-320000\n");
}

// Why a first run took its look is on the settings window's status line
// the first time the window opens, also after its five seconds over the
// game have gone; printed once, and not brought back after that.
TEST(ApplicationNotice, TheFirstRunsLookIsExplainedWhenTheSettingsWindowFirstOpens) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "opened after five seconds" : "opened at once");
        ApplicationBuilder b;
        b.renderer_choice = true;
        auto app = build(b);
        ASSERT_TRUE(app);
        // The callback does nothing: creating the view is what picks the look and sets the notice.
        ASSERT_TRUE(morvek_test::with_app_view(*app, [](platform::ActiveEventLoop&) {}));
        // A copy, because the menu's own string is cleared when the notice expires and the later
        // checks need the text.
        const std::string note = app->menu.notice;
        ASSERT_NE(note.find("is a software renderer"), std::string::npos) << note;
        testing::internal::CaptureStdout();
        EXPECT_EQ(app->track_notice(), note);
        if (late) {
            b.clock.advance(std::chrono::seconds(5));
            EXPECT_EQ(app->track_notice(), "");
            EXPECT_EQ(app->menu.notice, "");
        }
        app->menu.open = true;
        // In the late round the notice has already expired and been emptied, so opening the window
        // has to bring it back from somewhere other than menu.notice. In the other round it is
        // simply still there.
        EXPECT_EQ(app->track_notice(), note);
        EXPECT_EQ(app->menu.notice, note);
        app->menu.open = false;
        b.clock.advance(std::chrono::seconds(5));
        EXPECT_EQ(app->track_notice(), "");
        // The explanation was used up by the first opening. If it came back on later ones, it
        // would take the status line again each time the player opened the window.
        app->menu.open = true;
        EXPECT_EQ(app->track_notice(), "");
        EXPECT_EQ(app->menu.notice, "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), note + "\n");
    }
}

// A mission chosen on the title, as the front end raises it: its checkpoint
// auto-saved, the "Saved {path}" line kept off the output.
void choose_mission(Application& app) {
    // Needs an application that has a front end, since the optional is dereferenced unchecked. The
    // event is pushed directly, which skips the title pages a player would go through.
    app.frontend->events.push_back(frontend::Event{frontend::Event::PrepareMission{}});
    testing::internal::CaptureStdout();
    app.play.frontend_events();
    testing::internal::GetCapturedStdout();
}

// The kit mission won on the application's campaign, as the window plays it.
testing::AssertionResult win_kit_mission(Application& app) {
    if (const auto started = morvek_test::start_playing(app); !started.ok()) return testing::AssertionFailure() << started.error();
    // A limit on updates, so a mission that cannot be won fails the test instead of hanging it.
    // Results is looked for before each tick, so the last look comes after 1499 ticks and a win on
    // the 1500th would not be noticed.
    for (int update = 0; update < 1500; ++update) {
        if (campaign::on<campaign::screen::Results>(app.campaign)) return testing::AssertionSuccess();
        const auto ticked =
            app.campaign.tick(morvek_test::steer(app.campaign.game.player_actor(), morvek_test::kInEndArea));
        if (!ticked.ok()) return testing::AssertionFailure() << ticked.error();
    }
    return testing::AssertionFailure() << "the kit mission was not won";
}

// A campaign won partly, the program started again on the same profile and
// a mission chosen from the title: the start carries the active campaign
// on, so the save point stores the cleared mission rather than a fresh
// campaign over it. Both the default slot and one chosen in the saves window.
TEST(ApplicationStartup, AStartCarriesOnTheActiveCampaignAndItsSavePointKeepsIt) {
    for (const uint64_t slot : {uint64_t(0), uint64_t(2)}) {
        SCOPED_TRACE(slot);
        ApplicationBuilder b;
        if (slot != 0) {
            // The catalog is loaded by the default progress file's path in both setups; the active
            // slot in its index then decides which file is used. Slot 0 needs no index entry, so
            // that round leaves the catalog untouched.
            auto catalog = campaign_saves::Catalog::load(b.data() / "progress.sav");
            ASSERT_TRUE(catalog.ok()) << catalog.error();
            campaign_saves::Index index = catalog.value().index;
            index.slots.push_back({slot, "Evening"});
            index.active = slot;
            // Keeps the next number above the slot in use: with slot 2 active, next becomes 3.
            index.next = slot + 1;
            fs::create_directories(catalog.value().dir);
            ASSERT_TRUE(catalog.value().store(index).ok());
        }
        // Declared outside the block because it must outlive the first application, which is
        // destroyed there before the second one is built on the same home.
        morvek_core::progress::save::Save won;
        {
            auto first = build(b);
            ASSERT_TRUE(first);
            ASSERT_TRUE(win_kit_mission(*first));
            ASSERT_EQ(first->campaign.progress.mission_progress[0], int16_t(morvek_test::MissionKit::kMission));
            // Winning leaves the campaign on its results screen. This puts it back on the front
            // end, from where a mission can be chosen.
            first->campaign.screen = campaign::screen::Frontend{};
            choose_mission(*first);
            ASSERT_FALSE(first->halted) << first->pause_diagnostic.value_or("");
            ASSERT_TRUE(first->campaign.saved);
            // The checkpoint taken when the mission was chosen, which carries the cleared mission.
            // It is the reference for everything the restarted application should hold.
            won = *first->campaign.saved;
        }
        auto again = build(b);
        ASSERT_TRUE(again);
        // The second start has to follow the catalog's active slot by itself: slot 2 lives in
        // "2.sav", while the default campaign keeps "progress.sav".
        EXPECT_EQ(again->storage.path.filename(), slot == 0 ? fs::path("progress.sav") : fs::path("2.sav"));
        EXPECT_EQ(again->campaign.progress, won.progress) << "the title offers what was cleared";
        EXPECT_EQ(again->campaign.starting_seed, won.rng);
        EXPECT_EQ(again->campaign.saved, won);
        // This is the write that could lose the campaign: the checkpoint goes into the same file
        // the first run left, so a start with fresh progress would replace the win.
        choose_mission(*again);
        ASSERT_FALSE(again->halted) << again->pause_diagnostic.value_or("");
        // Loads from disk again, because campaign.saved in memory would look right even if the
        // file had been written wrongly.
        const auto stored = again->storage.load();
        ASSERT_TRUE(stored.ok()) << stored.error();
        ASSERT_TRUE(stored.value());
        EXPECT_EQ(stored.value()->progress, won.progress);
        EXPECT_EQ(stored.value()->progress.mission_progress[0], int16_t(morvek_test::MissionKit::kMission));
    }
}

// Missions 1 to 3 won, the program closed and started again: the hero
// chosen on the title's "Begin mission", the missions page opens on
// mission 1 as the game's own does, and Down reaches mission 4, the next
// to play, and no further; confirming it chooses mission 4.
TEST(ApplicationStartup, AfterARestartTheMissionsPageReachesTheNextMissionToPlay) {
    using Tag = frontend::Page::Tag;
    ApplicationBuilder b;
    {
        auto first = build(b);
        ASSERT_TRUE(first);
        ASSERT_TRUE(win_kit_mission(*first));
        // The kit mission is the third, and winning it marks missions 1 to 3 as cleared for this
        // hero, which is what makes mission 4 the next one to play.
        ASSERT_EQ(first->campaign.progress.mission_progress[0], 3);
        first->campaign.screen = campaign::screen::Frontend{};
        choose_mission(*first);
        ASSERT_FALSE(first->halted) << first->pause_diagnostic.value_or("");
    }
    auto again = build(b);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->frontend);
    frontend::Frontend& f = *again->frontend;
    // Advances the front end alone in steps of a sixtieth of a second, so 0.25 means 15 steps and
    // 1.5 means 90. It stops at the first failing step and hands back that status.
    const auto run = [&](double seconds) {
        for (int i = 0; i < int(seconds * 60); ++i)
            if (const Status ran = f.advance(1.0 / 60, false, again->campaign, again->assets); !ran.ok()) return ran;
        return Status{};
    };
    // An action may only queue an event, so each press also handles the queue. Output is held back
    // because handling can print, and no other capture may be active during a press.
    const auto press = [&](campaign::Command command) {
        again->play.frontend_action(command);
        testing::internal::CaptureStdout();
        again->play.frontend_events();
        testing::internal::GetCapturedStdout();
    };
    ASSERT_TRUE(f.enter_title(again->assets).ok());
    press(campaign::Command::Confirm);  // "Begin mission"
    // Page changes take time, so the page is polled: up to 40 rounds of a quarter second, ten
    // seconds in all. If it never arrives, the assertion after the loop reports the page it stuck
    // on.
    for (int i = 0; i < 40 && f.page.tag != Tag::Character; ++i) ASSERT_TRUE(run(0.25).ok());
    ASSERT_EQ(f.page.tag, Tag::Character);
    ASSERT_TRUE(run(0.5).ok());
    press(campaign::Command::Confirm);  // Vendaryo
    for (int i = 0; i < 40 && f.page.tag != Tag::Missions; ++i) ASSERT_TRUE(run(0.25).ok());
    ASSERT_EQ(f.page.tag, Tag::Missions);
    EXPECT_EQ(f.mission, 1u);
    ASSERT_TRUE(run(1.5).ok());  // past the page's 31 ticks
    // The last 4 is the point of the list: a fourth Down must leave the selection where it is
    // rather than move on to mission 5 or wrap to 1.
    for (const uint64_t expected : {2, 3, 4, 4}) {
        press(campaign::Command::Down);
        EXPECT_EQ(f.mission, expected);
    }
    // Confirmed, mission 4 is the campaign's (the builder's disc holds the
    // kit's stage alone, so its preparation is not followed here).
    again->play.frontend_action(campaign::Command::Confirm);
    // Comparing the whole vector also shows that nothing else is waiting: press() emptied the
    // queue after each earlier key, so the event can only come from this Confirm.
    EXPECT_EQ(again->frontend->events, std::vector<frontend::Event>{frontend::Event{frontend::Event::PrepareMission{}}});
    EXPECT_EQ(again->campaign.options.mission, 4u);
}

// A progress file that cannot be read ends the start with its error, which
// names the file, and stays as it was: nothing is stored over it.
TEST(ApplicationStartup, AnUnreadableProgressFileEndsTheStartAndStaysAsItWas) {
    ApplicationBuilder b;
    fs::create_directories(b.data());
    const fs::path file = b.data() / "progress.sav";
    ASSERT_TRUE(morvek_test::write_text(file, "not a progress file"));
    // Uses b.build() and not build(), since the helper would record the expected error as a test
    // failure.
    auto app = b.build();
    ASSERT_FALSE(app.ok());
    EXPECT_EQ(app.error().rfind(file.string() + ": ", 0), 0u) << app.error();
    EXPECT_EQ(morvek_test::read_text(file), "not a progress file");
}

TEST(ApplicationStartup, AShowcaseReadsNoProgressAndAMutedOneIsSilent) {
    ApplicationBuilder b;
    fs::create_directories(b.data());
    morvek_test::write_text(b.data() / "progress.sav", "not a progress file");
    // Shows first that this file really does stop a run. The same builder is then given a
    // showcase, so the later success can only come from not reading it.
    EXPECT_FALSE(b.build().ok());  // an ordinary run reads the damaged file
    b.showcase = demo::Player{};
    b.showcase->muted = true;
    auto app = build(b);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->settings.volume, 0);
    EXPECT_FALSE(app->campaign.saved);
}

TEST(ApplicationStartup, TheGameTakesTheGameplaySettings) {
    ApplicationBuilder b;
    write_settings(b, [](settings::Settings& s) {
        // The values are set in the file and looked up in the game's own parts after build(), so a
        // setting that was loaded but not passed on shows up here.
        s.keep_enemies_active = true;
        s.reinforcement_limit = 5;
        s.sight_percent = 80;
        s.independent_attacks = true;
        s.guard_draw = true;
        s.circle_action = morvek_core::input::CircleAction::Guard;
        s.multi_target_attacks = true;
        s.attack_assist = true;
    });
    auto app = build(b);
    ASSERT_TRUE(app);
    // Bound by reference, so the checks read the campaign's live game and not a copy of it.
    const auto& game = app->campaign.game;
    EXPECT_TRUE(game.roster.keep_all_active);
    EXPECT_EQ(game.roster.reinforcement_limit, std::optional<size_t>(5));
    EXPECT_EQ(game.intelligence.sight_percent, 80);
    EXPECT_TRUE(game.intelligence.independent_attacks);
    EXPECT_TRUE(game.intelligence.guard_draw);
    EXPECT_EQ(game.intelligence.circle_action, morvek_core::input::CircleAction::Guard);
    EXPECT_TRUE(game.combat.multi_target_attacks);
    EXPECT_TRUE(game.combat.attack_assist);
    // The debug tools start on the player.
    EXPECT_EQ(app->debug.selected_actor, game.player);
    EXPECT_EQ(app->debug.sight_percent, 80);
    EXPECT_EQ(app->debug.trail_tick, game.tick);

    ApplicationBuilder unlimited;
    write_settings(unlimited, [](settings::Settings& s) { s.reinforcement_limit = 0; });
    auto plain = build(unlimited);
    ASSERT_TRUE(plain);
    // In the settings a limit of 0 means unlimited, while the game expresses that as an empty
    // optional. Passing the 0 straight through would instead be a limit of no reinforcements.
    EXPECT_EQ(plain->campaign.game.roster.reinforcement_limit, std::nullopt);
}

TEST(ApplicationStartup, StepFailuresEndStartUpWithTheirText) {
    const struct {
        const char* name;
        std::function<void(ApplicationBuilder&)> setup;
        // A function rather than a string because the first two rows ask UserFile for its error,
        // which depends on the environment. It must be called after the row's setup, while the
        // builder still holds the changed variables.
        std::function<std::string()> expected;
    } cases[] = {
        {"no base folder for the studio, after the campaign",
         [](ApplicationBuilder& b) {
             // Gives these files a path of their own, so start-up gets past them without a base
             // folder. The studio library has no such variable here and is the one that fails.
             for (const char* v : {"MORVEK_SAVE", "MORVEK_SETTINGS", "MORVEK_PRESETS", "MORVEK_RANDOMIZER",
                                   "MORVEK_TRIALS", "MORVEK_CONTROLS"})
                 b.env.set(v, (b.home / v).string());
             for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) b.env.set(v, std::nullopt);
         },
         [] { return storage::UserFile::path(storage::UserFile::Studio).error(); }},
        {"no base folder at all", [](ApplicationBuilder& b) { b.env.set("HOME", std::nullopt);
                                                              b.env.set("XDG_CONFIG_HOME", std::nullopt);
                                                              b.env.set("XDG_DATA_HOME", std::nullopt); },
         [] { return storage::UserFile::path(storage::UserFile::Save).error(); }},
        {"sandbox",
         [](ApplicationBuilder& b) {
             // Reading the sandbox succeeds, as value() requires; the refusal comes later, from
             // start-up. The expected text below splits its literal after the dash because a hex
             // escape takes in the hex digits that follow, and would swallow the "20".
             b.startup.sandbox = morvek_pc::morvek2::Sandbox::read(morvek_test::Morvek2Sandbox::shared().input(),
                                                                   "/discs/morvek2.cue", std::nullopt,
                                                                   morvek_test::kSandboxSequence, int16_t(19))
                                     .value();
         },
         [] { return std::string("Sandbox guards must be Dravel kinds 16\xE2\x80\x93" "20"); }},
        {"second-game disc", [](ApplicationBuilder& b) { b.startup.morvek2 = {{"/m2.cue", 7}}; },
         [] { return std::string("/m2.cue: No such file or directory"); }},
        {"unknown mission", [](ApplicationBuilder& b) { b.options.mission = 9; }, [] { return std::string(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        c.setup(b);
        testing::internal::CaptureStdout();
        auto app = b.build();
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_FALSE(app.ok());
        // The text is compared only where the row supplies one. The unknown mission is held only
        // to failing without output.
        if (const std::string want = c.expected(); !want.empty()) {
            EXPECT_EQ(app.error(), want);
        }
        EXPECT_EQ(out, "");  // no help text for a run that does not start
    }
}

TEST(ApplicationStartup, TheHelpTextOfEachRun) {
    const struct {
        const char* name;
        std::optional<demo::Player> showcase;
        std::string expected;
    } cases[] = {
        {"play", std::nullopt, kHelpLines},
        {"showcase", demo::Player{},
         "Showcase: Space pauses, Left/Right change clip, Home restarts, Tab opens the picker, H toggles captions, "
         "V toggles controls, F1 inspects temporary settings, F9 saves a PNG, Esc exits. Saves and preferences are "
         "unchanged.\n"},
        {"export",
         [] {
             // A video path is what turns a showcase into an export, which changes both the help
             // text and the handling of sound below.
             demo::Player exporting;
             exporting.video = fs::path("/out.mp4");
             return exporting;
         }(),
         "Offline 4K/60 export. Every frame is rendered; host speed only affects completion time. Esc cancels.\n"},
    };
    // An audio driver SDL does not have: start-up goes on silent, whatever
    // sound the machine has.
    morvek_test::ScopedEnv no_audio{{{"SDL_AUDIODRIVER", "none"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationBuilder b;
        b.showcase = c.showcase;
        testing::internal::CaptureStderr();
        auto app = build(b);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(app);
        // An export mixes its own sound and starts no engine.
        const bool exports = c.showcase && c.showcase->exports();
        EXPECT_EQ(err, exports ? "" : "Audio unavailable: Audio target 'none' not available\n");
        EXPECT_FALSE(app->audio);
        // Captured apart from the build, so the comparison sees print_help() alone.
        testing::internal::CaptureStdout();
        app->print_help();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST(ApplicationStartup, StartValues) {
    ApplicationBuilder b;
    // A folder inside the test's home that does not exist yet, so any early write by the recorder
    // would show up as a new directory.
    b.record_path = b.home / "recordings";
    b.startup.benchmark = benchmark::Options{};
    b.startup.benchmark->seconds = 5;
    auto app = build(b);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->disc_path, b.disc_path);
    // The exact comparison works because the builder's clock moves only when a test advances it.
    EXPECT_EQ(app->last_frame, b.clock.now());
    EXPECT_EQ(app->recording.folder, b.record_path);
    EXPECT_FALSE(app->recording.active());
    EXPECT_FALSE(fs::exists(*b.record_path));  // nothing until a campaign mission starts
    ASSERT_TRUE(app->benchmarks.state.queued);
    EXPECT_EQ(app->benchmarks.state.queued->seconds, 5);
    EXPECT_EQ(app->benchmarks.state.description, kBenchmarkDescription);
    // Presets and randomizer settings live under the config folder; trials, the studio library and
    // progress live under the data folder. Swapping the two would make existing files look
    // missing.
    EXPECT_EQ(app->presets.path, b.config() / "presets.json");
    EXPECT_EQ(app->randomizer.editor.path, b.config() / "randomizer.json");
    EXPECT_EQ(app->tiles.editor.library_path, b.data() / "trials.json");
    EXPECT_EQ(app->studio.editor.library_path, b.data() / "level-studio.json");
    EXPECT_EQ(app->storage.path, b.data() / "progress.sav");
    EXPECT_TRUE(app->focused);
    EXPECT_FALSE(app->paused || app->halted || app->exit_requested || app->screenshot_requested);
    EXPECT_EQ(app->step_accumulator, 0u);
    // What is still absent at this point is created later, the view for instance only once an
    // event loop runs.
    EXPECT_FALSE(app->view || app->native || app->video_export || app->tiles.parked || app->studio.open());
    EXPECT_FALSE(app->pause_diagnostic || app->exit_error || app->report_save);
}

// --- In the event loop --------------------------------------------------------------

struct Offscreen {
    // SDL reads this variable when its video part starts, so an Offscreen must be declared before
    // the event loop is created. Being declared first in its test, it is also destroyed last and
    // outlives the loop.
    morvek_test::ScopedEnv env{{{"SDL_VIDEODRIVER", "offscreen"}}};
};

TEST(ApplicationLoop, ACloseRequestEndsTheLoopAndExitingReleasesInOrder) {
    Offscreen offscreen;
    ApplicationBuilder b;
    b.record_path = b.home / "recordings";
    auto app = build(b);
    ASSERT_TRUE(app);
    // Wrapped in a lambda so that the allocation guard covers the creation alone and ends before
    // the loop is used.
    auto loop = [] {
        morvek_test::DriverAllocations driver;
        return platform::EventLoop::create();
    }();
    ASSERT_TRUE(loop.ok()) << loop.error();
    // Clears events left from earlier work in this process, so the quit request pushed below is
    // the one that ends the run.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Moves the clock off the value build() stored in last_frame. Without this gap the later check
    // that the first resume resets the frame clock would pass even if nothing had been reset.
    b.clock.advance(std::chrono::seconds(3));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Queued before run() starts, because run() holds this thread until the loop ends and nothing
    // could push it afterwards.
    SDL_PushEvent(&quit);
    {
        // The window's GL driver, loaded and unloaded inside the run.
        morvek_test::DriverAllocations driver;
        ASSERT_TRUE(loop.value().run(*app).ok());
    }
    // The first resume reset the frame clock.
    EXPECT_EQ(app->last_frame, b.clock.now());
    EXPECT_FALSE(app->exit_error);
    // The application object still exists here, so these members were let go by the exit itself
    // and not by its destructor.
    EXPECT_FALSE(app->frontend);
    EXPECT_FALSE(app->audio || app->recording.active() || app->view);
    // Recording was configured, but no campaign mission started, so even a full run and exit
    // leaves the folder uncreated.
    EXPECT_FALSE(fs::exists(*b.record_path));
}

}  // namespace
}  // namespace morvek_pc::window
