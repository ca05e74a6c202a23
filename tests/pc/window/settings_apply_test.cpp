// Settings application on the kit's mission: the re-application group by
// group, the one file write and its failures, value resets, and the
// gameplay setters and presets keeping settings and game equal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/game/game.h"
#include "pc/settings/store.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings_rows/rows.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

using host::mode::notice_text;
using morvek_test::ApplicationBuilder;
using Kind = settings::menu::Item::Kind;

// Copies the whole file through the stream buffer, so spaces and line breaks survive. A path that
// can't be opened gives an empty string instead of an error, so comparing the result with a
// non-empty text also proves the file is there.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- Re-application and the file ------------------------------------------------

TEST(ApplySettings, NothingChangedWritesNothingAndAChangeWritesOnce) {
    ApplicationBuilder b;
    auto app = b.playing();
    // Fatal, because the lines below dereference the application. The same guard opens the other
    // tests.
    ASSERT_TRUE(app);
    // A copy by value, so the comparison below covers the whole game state and not just chosen
    // fields.
    const morvek_core::game::Game before = app->campaign.game;
    // The argument is the settings as they were before an edit. Passing the current ones makes the
    // difference empty, which is the case that must leave the disk, the game and the notice
    // untouched.
    app->apply_settings(app->settings);
    EXPECT_FALSE(std::filesystem::exists(b.settings_file()));
    EXPECT_TRUE(app->campaign.game == before);
    EXPECT_EQ(app->menu.notice, "");

    // The calling pattern for the rest of the tests: copy the settings, edit them in place on the
    // application, then hand the copy to apply_settings. Copying after the edit would hide the
    // change from it.
    const settings::Settings previous = app->settings;
    app->settings.volume = 35;
    app->apply_settings(previous);
    ASSERT_TRUE(std::filesystem::exists(b.settings_file()));
    // A separate Store reads the file back, so the values compared come from disk and not from
    // memory.
    auto read = settings::store::Store(b.settings_file()).load();
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().volume, 35);
    EXPECT_TRUE(read.value() == app->settings);
}

// Out-of-range values are clamped during application, and the clamped value must land in the
// application's own settings as well as in the game. Arms asked as 250 read back as 100 on both
// sides, and 500 seconds as 120.
TEST(ApplySettings, GameplayGroupsReachTheGame) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    const settings::Settings previous = app->settings;
    app->settings.dismemberment.enabled = true;
    app->settings.dismemberment.arms = 250;  // clamped to 100
    app->settings.bleeding.enabled = true;
    app->settings.bleeding.seconds = 500;  // clamped to 120
    app->apply_settings(previous);
    const auto& game = app->campaign.game;
    EXPECT_EQ(app->settings.dismemberment.arms, 100);
    EXPECT_TRUE(game.combat.dismemberment == app->settings.dismemberment);
    // The bleeding record is optional and exists here because the group was switched on, so its
    // presence is asserted before it is dereferenced.
    ASSERT_TRUE(game.player_actor().bleeding);
    EXPECT_EQ(game.player_actor().bleeding->settings.seconds, 120);
    EXPECT_TRUE(game.player_actor().bleeding->settings == app->settings.bleeding);
}

// A changed length drops all recorded frames and any imported recording. With 20 seconds the seven
// old frames go and one new frame is recorded, leaving 1; with 0 rewinding is off and the history
// stays empty.
TEST(ApplySettings, RewindSecondsClearTheHistoryAndRecordAFirstFrame) {
    struct Case {
        uint16_t seconds;
        uint64_t frames;
    };
    for (const Case c : {Case{20, 1}, Case{0, 0}}) {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        // Set before the copy is taken, so both 20 and 0 count as a change from a known length of
        // 10.
        app->settings.rewind_seconds = 10;
        morvek_test::push_frames(app->rewind.history, {1, 2, 3, 4, 5, 6, 7});
        app->rewind.playback.imported = "old.mrec";
        const settings::Settings previous = app->settings;
        app->settings.rewind_seconds = c.seconds;
        app->apply_settings(previous);
        EXPECT_EQ(app->rewind.history.entries.size(), c.frames) << c.seconds;
        EXPECT_FALSE(app->rewind.playback.imported);
    }
}

// Orbit, steering and looking all start from values they don't have at rest, so a reset that
// missed one of them would show. Only the camera switch differs between the two settings.
TEST(ApplySettings, CameraRelativeResetsTheOrbitAndTheSteering) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->orbit.yaw = 1.5f;
    app->orbit.mouse_look = true;
    app->debug.looking = true;
    app->campaign.game.navigation.steer = 1024;
    const settings::Settings previous = app->settings;
    app->settings.navigation.camera_relative = true;
    app->apply_settings(previous);
    EXPECT_TRUE(app->orbit == navigation::Orbit{});
    EXPECT_FALSE(app->campaign.game.navigation.steer);
    EXPECT_FALSE(app->debug.looking);
}

// Builds a save whose random state depends on the mission, so saves for different missions differ
// in two fields. Mission 2 gives 0x4321 + 2 = 0x4323; everything else keeps its default.
morvek_core::progress::save::Save checkpoint(uint8_t mission) {
    morvek_core::progress::save::Save s;
    s.mission = mission;
    s.rng = 0x4321u + mission;
    return s;
}

// Switching the wait off while the death screen is held acts like confirming that screen: the
// mission ends at once and the pending checkpoint is used up. Auto-save decides only whether that
// checkpoint becomes the saved one and reaches the disk.
TEST(ApplySettings, LeavingTheDeathWaitConfirmsAndSavesOnlyWithAutoSave) {
    for (const bool auto_save : {true, false}) {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        app->settings.wait_after_death = true;
        app->settings.frontend.auto_save = auto_save;
        // The 77 carried by the hold screen must turn up as the game's random seed once the hold
        // is left.
        app->campaign.screen = campaign::screen::DeathHold{77};
        app->campaign.pending = checkpoint(2);
        // Taken before the change, because without auto-save the stored checkpoint has to stay
        // exactly this.
        const auto saved = app->campaign.saved;
        const settings::Settings previous = app->settings;
        app->settings.wait_after_death = false;
        // Keeps whatever is printed during the confirmation out of the test log; the captured text
        // is thrown away.
        testing::internal::CaptureStdout();
        app->apply_settings(previous);
        testing::internal::GetCapturedStdout();
        // The living player has no death countdown: confirm ends the mission.
        EXPECT_TRUE(std::holds_alternative<campaign::screen::GameOver>(app->campaign.screen)) << auto_save;
        EXPECT_EQ(app->campaign.game.random.seed, 77u);
        EXPECT_FALSE(app->campaign.pending);
        // The save file must exist in the auto-save round and be absent in the other, so the flag
        // itself is the expected value.
        EXPECT_EQ(std::filesystem::exists(app->storage.path), auto_save);
        EXPECT_EQ(app->campaign.saved, auto_save ? std::optional(checkpoint(2)) : saved);
        EXPECT_FALSE(app->halted);
    }
}

// The view's model set built beside fails (a scenery item no stage object
// answers): until then the change stands and the old set draws; with the
// error the settings return to the previous ones, the gameplay groups
// already given to the game follow them back, and the file holds them.
TEST(ApplySettings, AFailedModelBuildRollsBack) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // Set only once the callback gets past its view check. Without it, a machine that can't
    // provide a view would pass this test without checking anything.
    bool ran = false;
    testing::internal::CaptureStdout();
    // The checks run inside the event loop callback, since they need a live view. A failing ASSERT
    // in there leaves the lambda only, and the test then goes on after deliver.
    morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop&) {
        if (!app->view) return;
        ran = true;
        morvek_test::DriverAllocations driver;
        auto& v = *app->view;
        v.scenery_materials = {{"broken", "Broken", nullptr, nullptr, 1u << 20}};
        const settings::Settings previous = app->settings;
        // Identifies the model set in use. It must be unchanged after the refused build and
        // different after the accepted one.
        const auto generation = v.models.generation;
        // Negated instead of set to a fixed value, so it is a real change whatever the default is.
        app->settings.graphics.smooth_models = !previous.graphics.smooth_models;  // a models rebuild
        app->settings.dismemberment.enabled = !previous.dismemberment.enabled;     // reaches the game first
        app->settings.volume = 35;
        // Kept apart from previous, so the test can tell "the change still stands" from "the
        // change was rolled back".
        const settings::Settings asked = app->settings;
        app->apply_settings(previous);
        // apply_settings returns while the build is still running. At this point there is no error
        // to report, and the new settings are in force.
        EXPECT_EQ(app->menu.notice, "");
        EXPECT_TRUE(app->settings == asked);
        EXPECT_TRUE(v.building_models());
        // Waiting finishes the build but changes nothing on the application. The result, good or
        // bad, is taken over by install_built_models, so the notice and the rollback are checked
        // after that call.
        v.wait_for_models();
        app->install_built_models();
        EXPECT_EQ(app->menu.notice, "Missing scenery mesh");
        EXPECT_TRUE(app->settings == previous);
        // This group had already been handed to the game before the build failed, so putting back
        // the settings alone would leave the two disagreeing.
        EXPECT_TRUE(app->campaign.game.combat.dismemberment == previous.dismemberment);
        EXPECT_EQ(v.models.generation, generation);
        EXPECT_FALSE(v.building_models());
        // The file must match the rolled-back settings too; otherwise the next start would load
        // the change that was refused.
        const auto stored = settings::store::Store(b.settings_file()).load();
        ASSERT_TRUE(stored.ok()) << stored.error();
        EXPECT_TRUE(stored.value() == previous);

        // Without the refusal the same change is applied, written and put in.
        v.scenery_materials.clear();
        // Notices stay until replaced, so the old failure text has to go before an empty notice
        // can mean success.
        app->menu.notice.clear();
        // The rollback undid this edit, so it is made again. Dismemberment and volume stay at
        // their previous values this time.
        app->settings.graphics.smooth_models = !previous.graphics.smooth_models;
        app->apply_settings(previous);
        v.wait_for_models();
        app->install_built_models();
        EXPECT_EQ(app->menu.notice, "");
        EXPECT_EQ(v.model_options.smooth_models, !previous.graphics.smooth_models);
        EXPECT_NE(v.models.generation, generation);
        EXPECT_TRUE(settings::store::Store(b.settings_file()).load().value() == app->settings);
        app->view.reset();  // released while its window lives
    }, KMOD_NONE, true, true);
    testing::internal::GetCapturedStdout();
    // Reached after the capture has ended, so the skip doesn't leave standard output redirected.
    if (!ran) GTEST_SKIP() << "No view";
}

// While a showcase or a studio playtest is active, changes still take effect in memory but must
// not reach the user's settings file.
TEST(ApplySettings, NoWriteDuringAShowcaseOrAStudioPlaytest) {
    // Lambdas without captures convert to plain function pointers, so each mode is a name for
    // failure messages plus the one step that switches it on.
    const std::pair<const char*, void (*)(Application&)> cases[] = {
        {"showcase", [](Application& a) { a.showcase.player = demo::Player{}; }},
        {"studio playtest", [](Application& a) { a.studio.opened.emplace(); }},
    };
    for (const auto& [name, set] : cases) {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        set(*app);
        const settings::Settings previous = app->settings;
        app->settings.volume = 10;
        app->settings.sight_percent = 150;
        app->apply_settings(previous);
        EXPECT_FALSE(std::filesystem::exists(b.settings_file())) << name;
        // Guards against passing the test by ignoring the change altogether: the volume must
        // really be 10.
        EXPECT_EQ(app->settings.volume, 10) << name;
    }
}

// A failed write is reported in two places, details on the error stream and a short notice in the
// menu, and it does not roll the change back. The player keeps the new volume for this session.
TEST(ApplySettings, AFailedWriteKeepsTheSettingsAndSaysSo) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    std::filesystem::create_directories(b.settings_file());  // nothing can be renamed onto it
    const settings::Settings previous = app->settings;
    app->settings.volume = 40;
    testing::internal::CaptureStderr();
    app->apply_settings(previous);
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the message must begin with this text, not merely contain it.
    EXPECT_EQ(err.rfind("Settings: ", 0), 0u) << err;
    EXPECT_EQ(app->menu.notice, "Could not save settings; see terminal");
    EXPECT_EQ(app->settings.volume, 40);
}

TEST(ApplySettings, TheUnreadableFileIsKeptAsideAndNamed) {
    ApplicationBuilder b;
    // JSON cut off before its value. It is written before the application is built, because
    // loading happens during that step and the notice is expected right after it.
    b.write_settings("{ \"volume\": ");
    auto app = b.playing();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->menu.notice, "Settings file unreadable; using defaults");
    const settings::Settings previous = app->settings;
    // Any real change will do here, since it is the write that triggers moving the unreadable file
    // aside.
    app->settings.volume = 55;
    testing::internal::CaptureStderr();
    app->apply_settings(previous);
    const std::string err = testing::internal::GetCapturedStderr();
    // The suffix is appended to the full name, not swapped for the extension: settings.json
    // becomes settings.json.bad.
    const std::filesystem::path kept = b.settings_file().string() + ".bad";
    EXPECT_NE(err.find("Settings: kept the unreadable file as " + kept.string()), std::string::npos) << err;
    EXPECT_EQ(app->menu.notice, "Unreadable settings kept as settings.json.bad");
    // The kept copy must hold the original text unchanged, so a user can still repair it by hand.
    EXPECT_EQ(file_text(kept), "{ \"volume\": ");
    // The old name is in use again, now for the newly written settings.
    EXPECT_TRUE(std::filesystem::exists(b.settings_file()));
}

// Drives the menu through its commands instead of calling setters, so selection, value stepping,
// application and saving are covered together.
TEST(SettingsAction, DownThenRightOnGeneralChangesTheMasterVolume) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->menu.open = true;
    app->settings.volume = 50;
    // Built from the same page and state as the open menu, so an index found in this list is also
    // valid for the menu's selection.
    const std::vector<settings::menu::Row> list =
        settings::menu::rows(settings::menu::Page::General, app->settings, app->debug, app->paused);
    size_t volume = 0;
    while (volume < list.size() && list[volume].item != settings::menu::Item(Kind::MasterVolume)) ++volume;
    // The search runs off the end when the row is missing, which this catches. The next check
    // makes sure there is a row above it, as volume - 1 would wrap around for an unsigned 0.
    ASSERT_LT(volume, list.size());
    ASSERT_GT(volume, 0u);
    app->menu.selected = volume - 1;

    app->settings_action(std::nullopt);  // no command: nothing
    EXPECT_EQ(app->menu.selected, volume - 1);
    // Down moves the selection by one row and must leave the value alone.
    app->settings_action(controls::MenuInput{campaign::Command::Down});
    EXPECT_EQ(app->menu.selected, volume);
    EXPECT_EQ(app->settings.volume, 50);
    // One step is 5: Right takes 50 to 55, and the two Lefts below go through 50 to 45.
    app->settings_action(controls::MenuInput{campaign::Command::Right});
    EXPECT_EQ(app->settings.volume, 55);
    app->settings_action(controls::MenuInput{campaign::Command::Left});
    app->settings_action(controls::MenuInput{campaign::Command::Left});
    EXPECT_EQ(app->settings.volume, 45);
    EXPECT_TRUE(app->menu.open);
    // Each step is applied and saved as it happens, so the file already holds the last value while
    // the menu is still open.
    auto read = settings::store::Store(b.settings_file()).load();
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().volume, 45);
    app->settings_action(controls::MenuInput{campaign::Command::Back});
    EXPECT_FALSE(app->menu.open);
}

// --- Value resets -----------------------------------------------------------------

TEST(ResetItem, PauseSimulationWhileHaltedHasNoValue) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The simulation is paused and halted together. A reset must be refused here and leave the
    // pause in place, while the same call works once the halt is lifted.
    app->paused = true;
    app->halted = true;
    EXPECT_EQ(notice_text(app->reset_item(Kind::PauseSimulation)), std::optional<std::string>("This action has no value to reset"));
    EXPECT_TRUE(app->paused);
    app->halted = false;
    EXPECT_EQ(notice_text(app->reset_item(Kind::PauseSimulation)), std::nullopt);
    EXPECT_FALSE(app->paused);
}

// The sight distance is held in the settings, in the debug state and in the game. The preset moves
// it to 125, and one reset has to bring all three back to 100.
TEST(ResetItem, SightDistanceReturnsTo100AfterAPreset) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    ASSERT_EQ(notice_text(app->play.set_gameplay_preset(2)), std::nullopt);  // Keen guards: 125 %
    ASSERT_EQ(app->debug.sight_percent, 125);
    EXPECT_EQ(notice_text(app->reset_item(Kind::EnemySightDistance)), std::nullopt);
    EXPECT_EQ(app->settings.sight_percent, 100);
    EXPECT_EQ(app->debug.sight_percent, 100);
    EXPECT_EQ(app->campaign.game.intelligence.sight_percent, 100);
}

// Each case puts a value away from its default, resets one menu row and checks the result. Several
// cases also check that neighbouring values in the same group survive, because a reset covers one
// row and not its whole group.
TEST(ResetItem, TheTable) {
    using morvek_core::game::dismemberment::HeadRest;
    // The name is used only in failure messages. The set function prepares the state and the reset
    // function tells whether it is back as expected.
    struct Case {
        const char* name;
        settings::menu::Item item;
        void (*set)(Application&);
        bool (*reset)(const Application&);
    };
    const Case cases[] = {
        {"head rest", Kind::SeveredHeadRestingPose,
         [](Application& a) { a.settings.dismemberment.head_rest = HeadRest::Left; },
         [](const Application& a) {
             return a.settings.dismemberment.head_rest == HeadRest::Varied &&
                    a.campaign.game.combat.dismemberment.head_rest == HeadRest::Varied;
         }},
        {"guard controls", Kind::GuardControls,
         [](Application& a) {
             // Written to both sides directly, so a reset that cleared the settings but forgot the
             // game would fail.
             a.settings.guard_controls = true;
             a.campaign.game.intelligence.guard_controls = true;
         },
         [](const Application& a) {
             return !a.settings.guard_controls && !a.campaign.game.intelligence.guard_controls;
         }},
        {"guard draw", Kind::GuardDrawsWeapon,
         [](Application& a) {
             a.settings.guard_draw = true;
             a.campaign.game.intelligence.guard_draw = true;
         },
         [](const Application& a) { return !a.settings.guard_draw && !a.campaign.game.intelligence.guard_draw; }},
        {"sheathed speed", Kind::SheathedSpeed,
         [](Application& a) {
             // Both fields are changed but only the speed row is reset, so one_hit must still be
             // true afterwards.
             a.settings.sheathing.speed = 150;
             a.settings.sheathing.one_hit = true;
         },
         [](const Application& a) { return a.settings.sheathing.speed == 100 && a.settings.sheathing.one_hit; }},
        {"independent attacks", Kind::IndependentAttacks,
         [](Application& a) {
             a.settings.independent_attacks = true;
             a.campaign.game.intelligence.independent_attacks = true;
         },
         [](const Application& a) {
             return !a.settings.independent_attacks && !a.campaign.game.intelligence.independent_attacks;
         }},
        {"attack assist", Kind::ForwardMeleeAssist,
         [](Application& a) {
             a.settings.attack_assist = true;
             a.campaign.game.combat.attack_assist = true;
         },
         [](const Application& a) { return !a.settings.attack_assist && !a.campaign.game.combat.attack_assist; }},
        {"escalation increment", Kind::RepeatDetectionDamage,
         [](Application& a) { a.play.set_damage_escalation(30, 200); },
         [](const Application& a) {
             // Resetting the increment alone turns (30, 200) into (0, 200), in the settings and in
             // the game.
             const auto& e = a.campaign.game.intelligence.damage_escalation;
             return a.settings.damage_escalation.increment == 0 && a.settings.damage_escalation.maximum == 200 &&
                    e.increment == 0 && e.maximum == 200;
         }},
        {"escalation maximum", Kind::MaximumDetectionBonus,
         [](Application& a) { a.play.set_damage_escalation(30, 200); },
         [](const Application& a) {
             // The counterpart of the case above: resetting the maximum turns (30, 200) into (30,
             // 100).
             return a.settings.damage_escalation.increment == 30 && a.settings.damage_escalation.maximum == 100 &&
                    a.campaign.game.intelligence.damage_escalation.maximum == 100;
         }},
        {"reinforcement count", Kind::ReinforcementCount,
         [](Application& a) { a.play.set_reinforcement_call(9, true, true); },
         [](const Application& a) {
             // The count drops from 9 to 1, while the two flags set in the same call stay on.
             const auto& c = a.campaign.game.roster.reinforcement_call;
             return a.settings.reinforcement_call.count == 1 && c.count == 1 && c.random && c.witnessed_kills;
         }},
        {"reinforcement limit", Kind::ReinforcementLimit, [](Application& a) { a.play.set_reinforcement_limit(40); },
         [](const Application& a) {
             // "No limit" is written as 0 in the settings but as an empty optional in the roster,
             // so the two are checked differently.
             return a.settings.reinforcement_limit == 0 && !a.campaign.game.roster.reinforcement_limit;
         }},
        {"keep active", Kind::KeepEnemiesActive, [](Application& a) { a.play.keep_enemies_active(true); },
         [](const Application& a) { return !a.settings.keep_enemies_active && !a.campaign.game.roster.keep_all_active; }},
        {"player body", Kind::PlayerBody, [](Application& a) { a.settings.player_model = "morvek2/actors/x"; },
         [](const Application& a) { return a.settings.player_model.empty(); }},
        {"anti-aliasing", Kind::EdgeAntiAliasing, [](Application& a) { a.settings.graphics.samples = 4; },
         [](const Application& a) { return a.settings.graphics.samples == 1; }},
        {"click to kill", Kind::ClickToKill, [](Application& a) { a.debug.click_kill = true; },
         [](const Application& a) { return !a.debug.click_kill; }},
        {"god mode", Kind::GodMode, [](Application& a) { (void)a.play.set_god_mode(true); },
         [](const Application& a) { return !a.campaign.game.player_actor().invulnerable && !a.debug.god_mode; }},
        {"never noticed", Kind::NeverNoticed, [](Application& a) { (void)a.play.set_stealth(true); },
         [](const Application& a) { return !a.campaign.game.intelligence.ignore_player && !a.debug.stealth; }},
    };
    for (const Case& c : cases) {
        // A new application per case, so nothing set by one row can affect the next.
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        c.set(*app);
        EXPECT_EQ(notice_text(app->reset_item(c.item)), std::nullopt) << c.name;
        EXPECT_TRUE(c.reset(*app)) << c.name;
    }
}

// Rows that can't be reset answer with their own text. The settings are compared once after all of
// them, so a change made by any refused reset would show.
TEST(ResetItem, RefusalsAndRowsWithoutAValue) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    using Action = settings::menu::Item::RumbleAction;
    const std::pair<settings::menu::Item, const char*> cases[] = {
        {settings::menu::Item::rumble(Action::Carry), "This source vibration event is specific to native Morvek 2."},
        {settings::menu::Item::rumble(Action::Detection),
         "This source vibration event is specific to native Morvek 2."},
        {Kind::SoundTriggers, "Sound-trigger inspection is available during native Morvek 2 Japan play."},
        {Kind::QuickLauncher,
         "Available during native Morvek 2 Japan play. Use F6 to select an imported JP mission first."},
        {Kind::Screenshot, "This action has no value to reset"},
        {Kind::RestoreDefaults, "This action has no value to reset"},
    };
    const settings::Settings before = app->settings;
    for (const auto& [item, text] : cases) EXPECT_EQ(notice_text(app->reset_item(item)), std::optional<std::string>(text)) << text;
    EXPECT_TRUE(app->settings == before);
}

// The hovered row decides what is reset, even while a text edit is open on another row. The edit
// is dropped and the result is saved.
TEST(ResetSelectedSetting, TheHoveredItemAndItsNotice) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->menu.editing = settings::menu::Editing{settings::menu::Item::teleport(0), "12"};
    app->menu.hovered = Kind::EnemySightDistance;
    // Both copies are changed by hand, so the row starts from a consistent 200.
    app->debug.sight_percent = 200;
    app->settings.sight_percent = 200;
    app->reset_selected_setting();
    EXPECT_EQ(app->menu.notice, "Value reset to default");
    EXPECT_EQ(app->settings.sight_percent, 100);
    EXPECT_FALSE(app->menu.editing);
    EXPECT_TRUE(std::filesystem::exists(b.settings_file()));

    // A row without a value replaces the earlier success notice with its refusal.
    app->menu.hovered = Kind::Screenshot;
    app->reset_selected_setting();
    EXPECT_EQ(app->menu.notice, "This action has no value to reset");
}

// --- The gameplay setters -------------------------------------------------------------

TEST(SetBleeding, DisabledWithoutARecordChangesNothing) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The case depends on there being no record yet; with one present, the call would have
    // something to update.
    ASSERT_FALSE(app->campaign.game.player_actor().bleeding);
    const morvek_core::game::Game before = app->campaign.game;
    morvek_core::game::bleeding::Settings off;
    // A value that can be recognised later: the settings must remember 90 even though bleeding is
    // off and the game gets nothing.
    off.chance = 90;
    app->play.set_bleeding(off);
    EXPECT_TRUE(app->campaign.game == before);
    EXPECT_EQ(app->settings.bleeding.chance, 90);
}

TEST(SetBleeding, ANewRecordIsSeededOnceAndSecondsRestartOnlyWhileBleeding) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    auto& game = app->campaign.game;
    morvek_core::game::bleeding::Settings on;
    on.enabled = true;
    on.bandages = 150;  // clamped to 99
    app->play.set_bleeding(on);
    // The setter clamps its argument in place, so the caller's own struct changes from 150 to 99
    // as well.
    EXPECT_EQ(on.bandages, 99);
    ASSERT_TRUE(game.player_actor().bleeding);
    auto& record = *game.player_actor().bleeding;
    // The record gets its own random generator, derived from the game's seed. The same game seed
    // therefore gives the same bleeding rolls.
    EXPECT_EQ(record.random, morvek_core::random::Random(game.random.seed ^ 0x626C6564u));
    EXPECT_EQ(record.bandages, 99);
    EXPECT_FALSE(record.active);
    EXPECT_EQ(record.remaining, 0u);

    // The second time keeps the running record.
    record.bandages = 4;
    record.random = morvek_core::random::Random(5);
    app->play.set_bleeding(on);
    EXPECT_EQ(game.player_actor().bleeding->bandages, 4);
    EXPECT_EQ(game.player_actor().bleeding->random, morvek_core::random::Random(5));

    // A new duration while not bleeding leaves the remaining time.
    game.player_actor().bleeding->remaining = 17;
    on.seconds = 20;
    app->play.set_bleeding(on);
    EXPECT_EQ(game.player_actor().bleeding->remaining, 17u);
    // While bleeding it restarts.
    game.player_actor().bleeding->active = true;
    on.seconds = 40;
    app->play.set_bleeding(on);
    // Remaining time is counted in ticks, 30 to the second: 40 seconds give 1200.
    EXPECT_EQ(game.player_actor().bleeding->remaining, 40u * 30u);
    EXPECT_TRUE(game.player_actor().bleeding->settings == app->settings.bleeding);
}

// Going from an increment of 0 to a positive one starts the encounter counts afresh, while
// changing an increment that is already positive keeps them.
TEST(SetDamageEscalation, SwitchingOnResetsEncountersRaisingDoesNot) {
    ApplicationBuilder b(true);
    auto app = b.playing();
    ASSERT_TRUE(app);
    auto& slots = app->campaign.game.roster.slots;
    // Gives each occupied slot a state that is clearly not fresh: three detections and not ready.
    auto mark = [&] {
        for (auto& slot : slots)
            if (slot) slot->encounters = {3, false};
    };
    // Empty slots are skipped, so a roster without guards would count as reset. The later check
    // that expects false therefore also proves that at least one slot is occupied.
    auto all_reset = [&] {
        for (const auto& slot : slots)
            if (slot && !(slot->encounters.detections == 0 && slot->encounters.ready)) return false;
        return true;
    };
    mark();
    app->play.set_damage_escalation(10, 100);  // (0, 100) was off
    EXPECT_TRUE(all_reset());
    // Marked again because the call above has just wiped the counts.
    mark();
    // 10 to 20 is a raise from an active setting, so the marks must survive.
    app->play.set_damage_escalation(20, 100);
    EXPECT_FALSE(all_reset());
    EXPECT_EQ(app->campaign.game.intelligence.damage_escalation.increment, 20);
    app->play.set_damage_escalation(500, 900);  // clamped in both places
    EXPECT_EQ(app->settings.damage_escalation.increment, 100);
    EXPECT_EQ(app->settings.damage_escalation.maximum, 400);
    EXPECT_TRUE(app->campaign.game.intelligence.damage_escalation == app->settings.damage_escalation);
}

// The call is stored alike in settings and roster, but the limit differs in form: 30 becomes a
// filled optional in the roster, and 0 empties it.
TEST(SetReinforcement, StoredInSettingsAndRoster) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    ASSERT_FALSE(app->settings.keep_enemies_active);
    app->play.set_reinforcement_call(5, true, false);
    app->play.set_reinforcement_limit(30);
    EXPECT_EQ(app->settings.reinforcement_call.count, 5);
    EXPECT_TRUE(app->campaign.game.roster.reinforcement_call == app->settings.reinforcement_call);
    EXPECT_EQ(app->campaign.game.roster.reinforcement_limit, std::optional<size_t>(30));
    app->play.set_reinforcement_limit(0);
    EXPECT_FALSE(app->campaign.game.roster.reinforcement_limit);
}

// Walks one application through three states: on the title screen the tools are refused, in a
// running mission they are allowed, and with the player's health at 0 they are refused again.
TEST(PracticeTools, RefusedOutsideALivingPlayableMission) {
    ApplicationBuilder b;
    auto app = b.built();  // on the title front end
    ASSERT_TRUE(app);
    const std::string refused = "Experiment controls require a living player outside a cutscene";
    EXPECT_EQ(app->play.mission_edit().error(), refused);
    EXPECT_EQ(app->play.set_god_mode(true).error(), refused);
    EXPECT_EQ(app->play.set_stealth(true).error(), refused);
    EXPECT_EQ(app->play.set_inventory(1, 5).error(), refused);
    EXPECT_TRUE(app->play.set_stealth(false).ok());  // turning off needs nothing

    // The same application goes on into a mission, so the difference in the answers comes from the
    // state and not from a new setup.
    ASSERT_TRUE(morvek_test::start_playing(*app).ok());
    EXPECT_TRUE(app->play.mission_edit().ok());
    app->campaign.game.player_actor().health = 0;
    EXPECT_EQ(app->play.mission_edit().error(), refused);
}

TEST(PracticeTools, GodModeStealthAndInventoryReachTheGame) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    auto& game = app->campaign.game;
    // Raised beforehand so that the drop to 0 can be seen after the switches are turned on.
    game.intelligence.alert = 300;
    EXPECT_TRUE(app->play.set_god_mode(true).ok());
    EXPECT_TRUE(app->play.set_stealth(true).ok());
    EXPECT_TRUE(game.player_actor().invulnerable);
    EXPECT_TRUE(game.intelligence.ignore_player);
    EXPECT_EQ(game.intelligence.alert, 0);
    EXPECT_TRUE(app->play.set_inventory(2, 7).ok());
    EXPECT_EQ(game.player_actor().inventory[2], 7);
    // Slot 19 is outside the editable range, so the call returns an error instead of writing to
    // it.
    EXPECT_EQ(app->play.set_inventory(19, 1).error(), "Only equipment slots can be edited");
}

// A refused preset must be refused before anything is applied. Index 4 exists but needs a living
// player, and 5 is past the last preset.
TEST(GameplayPreset, UnknownAndPracticeOutsideAMissionChangeNothing) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    // Moves the settings away from their defaults, so a preset that began to apply itself and then
    // gave up would leave a trace.
    app->settings.independent_attacks = true;
    const settings::Settings settings_before = app->settings;
    const morvek_core::game::Game game_before = app->campaign.game;
    EXPECT_EQ(notice_text(app->play.set_gameplay_preset(5)), std::optional<std::string>("Unknown gameplay preset"));
    EXPECT_EQ(notice_text(app->play.set_gameplay_preset(4)),
              std::optional<std::string>("Experiment controls require a living player outside a cutscene"));
    EXPECT_TRUE(app->settings == settings_before);
    EXPECT_TRUE(app->campaign.game == game_before);
}

// The preset that turns everything off needs no mission, so it works from the title screen. The
// setup first switches on a wide range of options to make sure each has something to undo.
TEST(GameplayPreset, OriginalOutsideAMissionTurnsEverythingOff) {
    ApplicationBuilder b;
    auto app = b.built();
    ASSERT_TRUE(app);
    auto& game = app->campaign.game;
    // Written directly, because the setters for these flags refuse to turn them on outside a
    // mission.
    game.player_actor().invulnerable = true;
    game.intelligence.ignore_player = true;
    app->debug.god_mode = true;
    app->debug.stealth = true;
    app->debug.click_kill = true;
    app->debug.simulation_speed_percent = 50;
    app->settings.cutscene_speed = 8;
    app->play.keep_enemies_active(true);
    app->play.set_reinforcement_limit(20);
    app->play.set_guard_controls(true);
    app->play.set_damage_escalation(20, 300);
    // One assignment fills the settings and the game together, so both sides begin equal.
    game.combat.multi_target_attacks = app->settings.multi_target_attacks = true;
    game.intelligence.quick_shuriken_dodge = app->settings.quick_shuriken_dodge = true;

    EXPECT_EQ(notice_text(app->play.set_gameplay_preset(0)), std::nullopt);
    EXPECT_FALSE(game.player_actor().invulnerable);
    EXPECT_FALSE(game.intelligence.ignore_player);
    EXPECT_FALSE(game.roster.keep_all_active);
    EXPECT_FALSE(game.roster.reinforcement_limit);
    EXPECT_FALSE(game.intelligence.guard_controls);
    EXPECT_FALSE(game.combat.multi_target_attacks);
    EXPECT_FALSE(game.intelligence.quick_shuriken_dodge);
    // An increment of 0 with a maximum of 100 is the switched-off state; the (20, 300) set above
    // must be gone from both fields.
    EXPECT_EQ(game.intelligence.damage_escalation, (morvek_core::ai::escalation::Settings{0, 100}));
    EXPECT_EQ(app->settings.cutscene_speed, 1);
    EXPECT_EQ(app->debug.simulation_speed_percent, 100);
    // The current preset is worked out from the settings and debug values, so a leftover in either
    // of them would stop 0 from being recognised.
    EXPECT_EQ(settings::gameplay::current(app->settings, app->debug), std::optional<size_t>(0));
}

// For each preset, applying it must make it the recognised one, must not touch what the player
// carries, and must change nothing in the game when repeated.
TEST(GameplayPreset, EachPresetIsCurrentAfterwardsAndKeepsTheInventory) {
    for (uint64_t n = 0; n < settings::gameplay::kPresets.size(); ++n) {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        // A chosen amount in one slot, so that a preset which refilled or cleared the inventory
        // would be caught.
        ASSERT_TRUE(app->play.set_inventory(3, 9).ok());
        const auto inventory = app->campaign.game.player_actor().inventory;
        EXPECT_EQ(notice_text(app->play.set_gameplay_preset(n)), std::nullopt) << n;
        EXPECT_EQ(settings::gameplay::current(app->settings, app->debug), std::optional<size_t>(n));
        EXPECT_EQ(app->campaign.game.player_actor().inventory, inventory);
        const auto& p = settings::gameplay::kPresets[n];
        EXPECT_EQ(app->campaign.game.roster.keep_all_active, p.keep_enemies_active);
        EXPECT_EQ(app->campaign.game.intelligence.sight_percent, p.sight_percent);
        EXPECT_EQ(app->debug.click_teleport, p.practice_tools);
        // Applied again, nothing in the game changes.
        const morvek_core::game::Game once = app->campaign.game;
        // Needed because choosing the active preset again in the menu must not restart counters or
        // draw new random values in a running game.
        EXPECT_EQ(notice_text(app->play.set_gameplay_preset(n)), std::nullopt);
        EXPECT_TRUE(app->campaign.game == once) << n;
    }
}

// Two separate applications go through the same edits and must end with equal games. State that
// leaked in from outside the game, such as the clock or an unseeded generator, would break this.
TEST(GameplayPreset, EditsAreDeterministic) {
    auto run = [](ApplicationBuilder& b) {
        auto app = b.playing();
        EXPECT_TRUE(app);
        // The lambda returns a value, so a fatal assertion can't be used in it; a failed setup is
        // reported and yields an empty game.
        if (!app) return morvek_core::game::Game{};
        EXPECT_EQ(notice_text(app->play.set_gameplay_preset(2)), std::nullopt);
        settings::Settings other;
        other.bleeding.enabled = true;
        other.dismemberment.enabled = true;
        other.damage_escalation = {20, 200};
        other.guard_controls = true;
        // The first round makes the changes and the second repeats them with equal settings, so
        // the path where nothing differs is part of the comparison too.
        for (int i = 0; i < 2; ++i) {
            const settings::Settings previous = app->settings;
            // Replaces the whole struct, so the values stored by preset 2 are overwritten by the
            // defaults in other, apart from the fields set above.
            app->settings = other;
            app->apply_settings(previous);
            app->play.set_damage_escalation(other.damage_escalation.increment, other.damage_escalation.maximum);
            app->play.set_guard_controls(other.guard_controls);
        }
        return app->campaign.game;
    };
    ApplicationBuilder a;
    ApplicationBuilder b;
    const morvek_core::game::Game first = run(a);
    const morvek_core::game::Game second = run(b);
    EXPECT_TRUE(first == second);
    // Two empty games from failed runs would also be equal. The bleeding record shows that the
    // edits really reached the game.
    EXPECT_TRUE(first.player_actor().bleeding);
}

}  // namespace
}  // namespace morvek_pc::window
