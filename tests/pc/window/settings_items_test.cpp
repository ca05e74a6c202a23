// The settings menu items on the kit's mission, and the overlay round trip's
// response stage with responses built by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include <imgui.h>
#include <imgui_internal.h>

#include "assets/audio/voice.h"
#include "assets/weapon/equipment.h"
#include "core/game/game.h"
#include "core/game/moveset.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/sheathing/imports.h"
#include "pc/storage/storage.h"
#include "pc/visuals/appearance/library.h"
#include "pc/window/overlay/layout.h"
#include "pc/window/application.h"
#include "pc/window/overlay.h"
#include "tests/support/application_builder.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/driver_allocations.h"

namespace morvek_pc::window {
namespace {

using host::mode::notice_text;
using morvek_test::ApplicationBuilder;
using settings::menu::Item;
using settings::overlay::Edit;
using Kind = Item::Kind;

// Shared by the eight rows of the refusal table that act on the player or the player's inventory.
// The whole text is compared, so a change of wording has to be made here as well.
constexpr std::string_view kRefused = "Experiment controls require a living player outside a cutscene";

// Wraps an expected text so that it compares directly with what notice_text returns. There nullopt
// means the row was accepted without a refusal, which is a different result from an engaged but
// empty string.
std::optional<std::string> text(std::string_view t) { return std::string(t); }

// --- apply_item ------------------------------------------------------------------------

TEST(ApplyItem, SavestateSlotWrapsIntoFiveSlots) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // Each case is start slot, step and expected slot. The sum is reduced modulo five and kept
    // non-negative: 0 + 7 gives 2, and 2 plus the smallest int32 is -2147483646, whose C++
    // remainder by 5 is -1, so slot 4. A plain % would leave that negative value in an unsigned
    // slot number.
    const std::tuple<uint8_t, int32_t, uint8_t> cases[] = {
        {0, -1, 4}, {4, 1, 0}, {0, 7, 2}, {2, std::numeric_limits<int32_t>::min(), 4}};
    for (const auto& [from, direction, to] : cases) {
        app->debug.savestate_slot = from;
        EXPECT_EQ(notice_text(app->apply_item(Kind::SavestateSlot, direction)), std::nullopt);
        EXPECT_EQ(app->debug.savestate_slot, to) << int(from) << " " << direction;
    }
}

TEST(ApplyItem, StepsAreClampedInSixtyFourBits) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The step is a count of 25-point moves, so this asks for 100 + 2147483647 * 25, which does
    // not fit in 32 bits. Computed in 64 bits it clamps to 400; wrapped arithmetic could land on
    // some other value. The setting, the tools' copy and the game's copy must agree afterwards.
    EXPECT_EQ(notice_text(app->apply_item(Kind::EnemySightDistance, kMax)), std::nullopt);
    EXPECT_EQ(app->settings.sight_percent, 400);
    EXPECT_EQ(app->debug.sight_percent, 400);
    EXPECT_EQ(app->campaign.game.intelligence.sight_percent, 400);
    // Going down from the clamped value shows that the excess of the previous step was not kept:
    // 400 - 3 * 25 is 325.
    EXPECT_EQ(notice_text(app->apply_item(Kind::EnemySightDistance, -3)), std::nullopt);
    EXPECT_EQ(app->settings.sight_percent, 325);
    EXPECT_EQ(notice_text(app->apply_item(Kind::ReinforcementLimit, kMax)), std::nullopt);
    EXPECT_EQ(app->settings.reinforcement_limit, 1000);
    // The opposite end: a huge negative step stops at a count of 0 and does not go below it.
    EXPECT_EQ(notice_text(app->apply_item(Kind::ReinforcementCount, kMin)), std::nullopt);
    EXPECT_EQ(app->settings.reinforcement_call.count, 0);
    EXPECT_EQ(notice_text(app->apply_item(Kind::MaximumDetectionBonus, kMax)), std::nullopt);
    EXPECT_EQ(app->settings.damage_escalation.maximum, 400);
    EXPECT_EQ(notice_text(app->apply_item(Kind::RepeatDetectionDamage, 3)), std::nullopt);
    EXPECT_EQ(app->settings.damage_escalation.increment, 30);
    // The whole record is compared, so both the maximum and the increment set just above must have
    // reached the game, not only the settings.
    EXPECT_TRUE(app->campaign.game.intelligence.damage_escalation == app->settings.damage_escalation);
    EXPECT_EQ(notice_text(app->apply_item(Kind::SheathedDamage, kMax)), std::nullopt);
    EXPECT_EQ(app->settings.sheathing.damage, 400);
    // Sheathed speed has a floor of 25, not 0, so even the largest step down leaves some speed.
    // Its damage neighbour is checked at the other end, 400.
    EXPECT_EQ(notice_text(app->apply_item(Kind::SheathedSpeed, kMin)), std::nullopt);
    EXPECT_EQ(app->settings.sheathing.speed, 25);
}

TEST(ApplyItem, RefusalsAndTheirTexts) {
    ApplicationBuilder b;
    auto app = b.built();  // the title front end: no mission
    ASSERT_TRUE(app);
    using Action = Item::RumbleAction;
    // Each row is paired with its exact refusal. The plain Kind values convert to Item on their
    // own, while the rumble and inventory rows need their factory calls because they carry an
    // argument besides the kind.
    const std::pair<Item, std::string_view> cases[] = {
        {Item::rumble(Action::Carry), "This source vibration event is specific to native Morvek 2."},
        {Item::rumble(Action::Scenery), "This source vibration event is specific to native Morvek 2."},
        {Kind::SoundTriggers, "Sound-trigger inspection is available during native Morvek 2 Japan play."},
        {Kind::JpMissionSelection,
         "Available during native Morvek 2 Japan play. Use F6 to select an imported JP mission first."},
        {Kind::IntegrationDiagnostics,
         "Available during native Morvek 2 Japan play. Use F6 to select an imported JP mission first."},
        {Kind::FollowSelectedActor, "Start a mission before following an actor"},
        {Kind::PauseSimulation, "Simulation is not running"},
        {Kind::AdvanceOneTick, "Simulation is not running"},
        {Kind::PickTeleportDestination, "Start a mission before teleporting"},
        {Kind::PreviewModelShadows, "Start a mission to preview model shadows"},
        {Kind::InspectNearestLight, "No lantern emitters found in this mission"},
        {Kind::GodMode, kRefused},
        {Kind::NeverNoticed, kRefused},
        {Kind::ClickToTeleport, kRefused},
        {Kind::ClickToKill, kRefused},
        {Kind::ArmourProtection, kRefused},
        {Kind::CarriedBandages, kRefused},
        {Item::inventory(3), kRefused},
        {Kind::GiveAllEquipment, kRefused},
        {Kind::ClearEquipment, kRefused},
    };
    // Added before the tools are copied below, so the closing comparison counts this entry as
    // existing state and would show a refused inventory row that altered or removed it.
    app->debug.inventory.push_back({"Caltrops", 3, 2});
    // The three copies are taken by value before the first row runs. A refusal must leave
    // settings, game and tools as they were, and the loop checks only the texts, so a change made
    // by some row shows up in the comparisons after it without naming that row.
    const settings::Settings before = app->settings;
    const morvek_core::game::Game game_before = app->campaign.game;
    const debug::Debug tools_before = app->debug;
    for (const auto& [item, want] : cases) EXPECT_EQ(notice_text(app->apply_item(item, 1)), text(want)) << want;
    EXPECT_TRUE(app->settings == before);
    EXPECT_TRUE(app->campaign.game == game_before);
    EXPECT_TRUE(app->debug == tools_before);
}

// Reload asset pack: the configured pack again (none here), installed in
// the view with its counts as the notice, then the front end's artwork with
// its count appended; without a view the pack is only loaded.
TEST(ApplyItem, ReloadAssetPackInstallsThePackInTheView) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // A starting text makes the appending visible. Without a view the pack contributes no counts
    // of its own, so the old notice stays and only the artwork count is added to it.
    app->menu.notice = "kept";
    ASSERT_TRUE(app->frontend);
    EXPECT_EQ(notice_text(app->apply_item(Kind::ReloadAssetPack, 1)), std::nullopt);
    EXPECT_EQ(app->menu.notice, "kept, 0 frontend images");

    // Keeps whatever is printed during the delivery out of the test's output. GoogleTest allows
    // one stdout capture at a time, so this needs the matching GetCapturedStdout after the
    // delivery, whose text is dropped.
    testing::internal::CaptureStdout();
    morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop&) {
        ASSERT_TRUE(app->view);
        morvek_test::DriverAllocations driver;
        // An error left by an earlier load, set by hand so that the successful reload has
        // something to clear.
        app->view->pack_error = "pack.json: unreadable";
        // Read before the reload because the old set is replaced in place. A different number
        // afterwards shows a rebuild even though the pack holds 0 textures and 0 model parts, so
        // the counts alone could not tell.
        const auto generation = app->view->models.generation;
        EXPECT_EQ(notice_text(app->apply_item(Kind::ReloadAssetPack, 1)), std::nullopt);
        EXPECT_EQ(app->menu.notice, "Loaded 0 textures, 0 model parts, 0 frontend images");
        EXPECT_FALSE(app->view->pack_error);
        EXPECT_NE(app->view->models.generation, generation) << "the set was rebuilt and bound";
        app->view.reset();  // released while its window lives
    }, KMOD_NONE, true, true);
    testing::internal::GetCapturedStdout();
}

TEST(ApplyItem, ARumbleRowOfTheFirstGameIsNotRefused) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // Only the one text is ruled out. The row may still be accepted or refused for another reason,
    // and the test holds either way; what matters is that a water entry is not answered like the
    // carry and scenery rows in the refusal table.
    const auto got = notice_text(app->apply_item(Item::rumble(Item::RumbleAction::WaterEntry), 1));
    EXPECT_NE(got, text("This source vibration event is specific to native Morvek 2."));
}

TEST(ApplyItem, StudioPlaytestsKeepNoStates) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // An opened Studio project is what turns the running mission into a playtest here. Saving,
    // loading and rewinding then share one refusal, so the three kinds are checked in one loop.
    app->studio.opened.emplace();
    for (const Kind kind : {Kind::SaveState, Kind::LoadState, Kind::Rewind})
        EXPECT_EQ(notice_text(app->apply_item(kind, 1)),
                  text("Save the Studio project to keep this mission; playtests restart from that project"));
}

TEST(ApplyItem, InventoryRows) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // A reference into the live actor, so the checks below read what each row wrote to the game
    // and not a copy held by the tools.
    auto& inventory = app->campaign.game.player_actor().inventory;
    // The tools list slots 0 to 18; slot 19 never has a row.
    EXPECT_EQ(notice_text(app->apply_item(Item::inventory(19), 1)), text("Invalid inventory slot"));
    // Written straight into the game, behind the tools' back. The update that follows brings the
    // tools in line with it before the row is used. The step is then 254 plus the largest int32,
    // which must end at the byte's top value of 255 and not wrap.
    inventory[4] = 254;
    ASSERT_TRUE(app->debug.update(app->campaign.game));
    EXPECT_EQ(notice_text(app->apply_item(Item::inventory(4), std::numeric_limits<int32_t>::max())), std::nullopt);
    EXPECT_EQ(inventory[4], 255);

    // Slot 0 is filled to 255 and slots 1 to 18 are set to 10. It assigns and does not raise: slot
    // 4 held 255 a moment ago and drops to 10. Clearing then covers the same 19 slots.
    EXPECT_EQ(notice_text(app->apply_item(Kind::GiveAllEquipment, 1)), std::nullopt);
    EXPECT_EQ(inventory[0], 255);
    for (size_t slot = 1; slot <= 18; ++slot) EXPECT_EQ(inventory[slot], 10) << slot;
    EXPECT_EQ(notice_text(app->apply_item(Kind::ClearEquipment, 1)), std::nullopt);
    for (size_t slot = 0; slot <= 18; ++slot) EXPECT_EQ(inventory[slot], 0) << slot;
}

TEST(ApplyItem, GameplayPresetWithoutAMatch) {
    // With no preset matching, a step forward enters the five at the first, index 0, and a step
    // back enters at the last, index 4.
    const std::pair<int32_t, size_t> cases[] = {{1, 0}, {-1, 4}};
    // A new application for each direction, since applying a preset leaves the settings with a
    // match and the second case would no longer start from none.
    for (const auto& [direction, preset] : cases) {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        app->settings.cutscene_speed = 8;  // no preset has it
        // Guards the premise. If some preset ever used this cutscene speed together with the other
        // values, the test would exercise the ordinary stepping and should stop here.
        ASSERT_FALSE(settings::gameplay::current(app->settings, app->debug));
        EXPECT_EQ(notice_text(app->apply_item(Kind::GameplayPreset, direction)), std::nullopt);
        EXPECT_EQ(settings::gameplay::current(app->settings, app->debug), std::optional(preset)) << direction;
    }
    // With a match it moves along the five, wrapping.
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    ASSERT_EQ(notice_text(app->play.set_gameplay_preset(4)), std::nullopt);
    // From index 4 two steps forward are 6, and 6 modulo 5 is index 1.
    EXPECT_EQ(notice_text(app->apply_item(Kind::GameplayPreset, 2)), std::nullopt);
    EXPECT_EQ(settings::gameplay::current(app->settings, app->debug), std::optional<size_t>(1));
}

TEST(ApplyItem, ChoiceListsCycleAndAnEmptyListKeepsTheValue) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The menu's moveset list has not been filled yet, so there is nothing to step through. The
    // row is still accepted, and the choice stays empty with the model moveset off.
    EXPECT_EQ(notice_text(app->apply_item(Kind::MovesetSource, 1)), std::nullopt);
    EXPECT_FALSE(app->settings.model_moveset);
    EXPECT_EQ(app->settings.moveset_model, "");

    app->menu.movesets = {{"", "Selected player body"}, {"disc:12", "Guard"}, {"disc:40", "Boss"}};
    // A key that is not in the list counts as the first entry. One step back from index 0 wraps to
    // index 2 of the three entries, which is the boss. Choosing a non-empty key also switches
    // model_moveset on.
    app->settings.moveset_model = "missing";
    EXPECT_EQ(notice_text(app->apply_item(Kind::MovesetSource, -1)), std::nullopt);
    EXPECT_EQ(app->settings.moveset_model, "disc:40");  // from the first entry, one back
    EXPECT_TRUE(app->settings.model_moveset);
    app->menu.voices = {{"", "Follow moveset"}, {"v1", "One"}};
    // With two entries, three steps from index 0 end at 3 modulo 2, which is index 1.
    EXPECT_EQ(notice_text(app->apply_item(Kind::PlayerVoice, 3)), std::nullopt);
    EXPECT_EQ(app->settings.voice_model, "v1");
    // No view: the body list is the view's.
    app->menu.bodies = {{"", "Original"}, {"disc:1", "One"}};
    // The menu's own list has a second body to move to, but the row takes its list from the view.
    // Without one, the press is accepted and the player model stays empty.
    EXPECT_EQ(notice_text(app->apply_item(Kind::PlayerBody, 1)), std::nullopt);
    EXPECT_EQ(app->settings.player_model, "");
}

TEST(ApplyItem, UnarmedStyleNeedsTheImportedMoves) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    using morvek_core::game::sheathing::UnarmedStyle;
    // No moves file has been stored at this point, so the step to the imported style is refused
    // and the style stays at Murreth. The tail of the text is the system's message for a missing
    // file.
    EXPECT_EQ(notice_text(app->apply_item(Kind::UnarmedStyle, 1)),
              text("Import Brennomar's moves in F1 > Movement first: No such file or directory"));
    EXPECT_EQ(app->settings.sheathing.unarmed_style, UnarmedStyle::Murreth);
    // Back from the imported style needs nothing.
    app->settings.sheathing.unarmed_style = UnarmedStyle::Brennomar;
    EXPECT_EQ(notice_text(app->apply_item(Kind::UnarmedStyle, 1)), std::nullopt);
    EXPECT_EQ(app->settings.sheathing.unarmed_style, UnarmedStyle::Murreth);
    // With a stored moves file the imported style is taken.
    const auto stored = storage::UserFile::path(storage::UserFile::M2Moves);
    ASSERT_TRUE(stored.ok());
    // The same press as the refused one at the top, with the file as the only difference. The
    // earlier refusal is not remembered: the style can be taken within the same session as soon as
    // the file is there.
    ASSERT_TRUE(storage::atomic_write(*stored, sheathing::imports::encode(morvek_test::brennomar_moves()).value()).ok());
    EXPECT_EQ(notice_text(app->apply_item(Kind::UnarmedStyle, 1)), std::nullopt);
    EXPECT_EQ(app->settings.sheathing.unarmed_style, UnarmedStyle::Brennomar);
}

TEST(ApplyItem, ToggleRowsReachSettingsAndGame) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    auto& game = app->campaign.game;
    // One row to toggle with two readers. The first reads the value the row is meant to flip, the
    // second the place where the game keeps its own copy. Captureless lambdas convert to these
    // plain function pointers, so the readers may use only their argument.
    struct Case {
        Kind kind;
        bool (*setting)(const Application&);
        bool (*copy)(const Application&);
    };
    // Names can differ between the two sides: keep_enemies_active in the settings is
    // keep_all_active in the roster. God mode and never noticed are read from the tools instead of
    // the settings, and DrawSheathe has no second copy here, so both of its readers return the
    // same field.
    const Case cases[] = {
        {Kind::IndependentAttacks, [](const Application& a) { return a.settings.independent_attacks; },
         [](const Application& a) { return a.campaign.game.intelligence.independent_attacks; }},
        {Kind::QuickShurikenEvasion, [](const Application& a) { return a.settings.quick_shuriken_dodge; },
         [](const Application& a) { return a.campaign.game.intelligence.quick_shuriken_dodge; }},
        {Kind::StrictCorpseVisibility, [](const Application& a) { return a.settings.strict_corpse_sight; },
         [](const Application& a) { return a.campaign.game.intelligence.strict_corpse_sight; }},
        {Kind::MultiTargetAttacks, [](const Application& a) { return a.settings.multi_target_attacks; },
         [](const Application& a) { return a.campaign.game.combat.multi_target_attacks; }},
        {Kind::ForwardMeleeAssist, [](const Application& a) { return a.settings.attack_assist; },
         [](const Application& a) { return a.campaign.game.combat.attack_assist; }},
        {Kind::KeepEnemiesActive, [](const Application& a) { return a.settings.keep_enemies_active; },
         [](const Application& a) { return a.campaign.game.roster.keep_all_active; }},
        {Kind::GuardControls, [](const Application& a) { return a.settings.guard_controls; },
         [](const Application& a) { return a.campaign.game.intelligence.guard_controls; }},
        {Kind::GuardDrawsWeapon, [](const Application& a) { return a.settings.guard_draw; },
         [](const Application& a) { return a.campaign.game.intelligence.guard_draw; }},
        {Kind::RandomReinforcementCount, [](const Application& a) { return a.settings.reinforcement_call.random; },
         [](const Application& a) { return a.campaign.game.roster.reinforcement_call.random; }},
        {Kind::DrawSheathe, [](const Application& a) { return a.settings.sheathing.enabled; },
         [](const Application& a) { return a.settings.sheathing.enabled; }},
        {Kind::GodMode, [](const Application& a) { return a.debug.god_mode; },
         [](const Application& a) { return a.campaign.game.player_actor().invulnerable; }},
        {Kind::NeverNoticed, [](const Application& a) { return a.debug.stealth; },
         [](const Application& a) { return a.campaign.game.intelligence.ignore_player; }},
    };
    for (const Case& c : cases) {
        // Both directions must flip the value, so the sign of the step does not matter for a
        // toggle. The second press also puts the value back, which lets the following cases start
        // from the original state.
        for (const int32_t direction : {-1, 1}) {
            const bool was = c.setting(*app);
            EXPECT_EQ(notice_text(app->apply_item(c.kind, direction)), std::nullopt);
            EXPECT_NE(c.setting(*app), was) << int(c.kind);
            EXPECT_EQ(c.copy(*app), c.setting(*app)) << int(c.kind);
        }
    }
    // Armour: toggled, and a preset undoes the practice tool's change.
    const bool armour = game.combat.armor;
    // Armour is kept apart from the table because the value in the game belongs to a practice
    // tool. The original is remembered first, the toggle must differ from it, and applying a
    // preset must bring it back and leave the tool's own field false.
    EXPECT_EQ(notice_text(app->apply_item(Kind::ArmourProtection, 1)), std::nullopt);
    EXPECT_NE(game.combat.armor, armour);
    EXPECT_EQ(notice_text(app->play.set_gameplay_preset(1)), std::nullopt);
    EXPECT_EQ(game.combat.armor, armour);
    EXPECT_FALSE(app->debug.armor);
}

TEST(ApplyItem, PauseAdvanceAndScreenshotCloseTheWindow) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // Opened by hand before the rows that should close it. Each of them shuts the window, so
    // without opening it again the next check would pass without the row having done anything.
    app->menu.open = true;
    EXPECT_EQ(notice_text(app->apply_item(Kind::PauseSimulation, 1)), std::nullopt);
    EXPECT_TRUE(app->paused);
    EXPECT_TRUE(app->debug.pause_view);
    EXPECT_FALSE(app->menu.open);
    app->menu.open = true;
    // The simulation stays paused and nothing is advanced within the call. The row only records
    // one requested step for the simulation to take up later.
    EXPECT_EQ(notice_text(app->apply_item(Kind::AdvanceOneTick, 1)), std::nullopt);
    EXPECT_TRUE(app->paused);
    EXPECT_EQ(app->debug.steps_requested, 1u);
    EXPECT_FALSE(app->menu.open);
    // A halted application counts as not running even though a mission is loaded, so the pause row
    // answers as it does at the title. The screenshot row below still works in this state, and it
    // too only raises a request.
    app->halted = true;
    EXPECT_EQ(notice_text(app->apply_item(Kind::PauseSimulation, 1)), text("Simulation is not running"));
    app->menu.open = true;
    EXPECT_EQ(notice_text(app->apply_item(Kind::Screenshot, 1)), std::nullopt);
    EXPECT_TRUE(app->screenshot_requested);
    EXPECT_FALSE(app->menu.open);
}

TEST(ApplyItem, BandageRows) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    EXPECT_EQ(notice_text(app->apply_item(Kind::CarriedBandages, 1)), text("Enable Player bleeding first"));
    EXPECT_EQ(notice_text(app->apply_item(Kind::UseBandage, 1)), text("Enable Player bleeding first"));
    // Bleeding is switched on with no bandages, so that the two remaining refusals can be reached
    // one after the other.
    morvek_core::game::bleeding::Settings on;
    on.enabled = true;
    on.bandages = 0;
    app->play.set_bleeding(on);
    // The bleeding record is there only while the feature is on, so it must not be dereferenced
    // before set_bleeding has run. The reference lets the test set a wound and watch the stock
    // directly.
    auto& record = *app->campaign.game.player_actor().bleeding;
    // The wound is checked before the stock. With no wound and no bandages the answer is about the
    // wound, and only once the record is active does the empty stock become the reason.
    EXPECT_EQ(notice_text(app->apply_item(Kind::UseBandage, 1)), text("No bleeding to treat"));
    record.active = true;
    EXPECT_EQ(notice_text(app->apply_item(Kind::UseBandage, 1)), text("No bandages left"));
    // From 0 the largest step clamps to 99 bandages. With a wound and a stock the next use is
    // accepted, and it sets a request on the record.
    EXPECT_EQ(notice_text(app->apply_item(Kind::CarriedBandages, std::numeric_limits<int32_t>::max())), std::nullopt);
    EXPECT_EQ(record.bandages, 99);
    EXPECT_EQ(notice_text(app->apply_item(Kind::UseBandage, 1)), std::nullopt);
    EXPECT_TRUE(record.requested);
}

TEST(ApplyItem, ClickModesExcludeEachOther) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The first mode is set directly, the next two through their rows. Each row switches its own
    // mode on and the one before it off, since they all give a meaning to the same click.
    app->debug.place_actor = true;
    EXPECT_EQ(notice_text(app->apply_item(Kind::ClickToKill, 1)), std::nullopt);
    EXPECT_TRUE(app->debug.click_kill);
    EXPECT_FALSE(app->debug.place_actor);
    EXPECT_EQ(notice_text(app->apply_item(Kind::ClickToTeleport, 1)), std::nullopt);
    EXPECT_TRUE(app->debug.click_teleport);
    EXPECT_FALSE(app->debug.click_kill);
}

TEST(ApplyItem, PreviewModelShadowsSetsTheLighting) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // Switched on first so that the preview has something to turn off: it replaces the blob
    // shadows with cast ones.
    app->settings.graphics.blob_shadows = true;
    // The debug tools place the light, and the confirmation is given.
    EXPECT_EQ(notice_text(app->apply_item(Kind::PreviewModelShadows, 1)), std::nullopt);
    const auto& l = app->settings.graphics.lighting;
    // The preview turns lighting and shadows on, but fires and lamps off, with a single
    // shadow-casting light left. The ambient level and the notice are fixed values of the row.
    EXPECT_TRUE(l.enabled && l.shadows);
    EXPECT_FALSE(l.fires || l.lamps);
    EXPECT_EQ(l.shadow_count, 1);
    EXPECT_EQ(l.ambient, 25);
    EXPECT_FALSE(app->settings.graphics.blob_shadows);
    EXPECT_EQ(app->menu.notice, "Preview ready: close F1; move or attack");
}

// Everything the two sequences reset, away from its default first.
void tweak(Application& app) {
    // Fatal assertions need a function returning void, and a failing one leaves only this helper.
    // The calling test would go on with just part of the changes made.
    ASSERT_TRUE(app.play.set_god_mode(true).ok());
    ASSERT_TRUE(app.play.set_stealth(true).ok());
    app.debug.click_kill = true;
    app.debug.simulation_speed_percent = 300;
    // Two steps of 25 from the default, so 150. The value reaches the settings, the tools and the
    // game, and the reset has to undo all three.
    ASSERT_EQ(notice_text(app.apply_item(Kind::EnemySightDistance, 2)), std::nullopt);
    app.play.keep_enemies_active(true);
    ASSERT_EQ(notice_text(app.apply_item(Kind::IndependentAttacks, 1)), std::nullopt);
    ASSERT_EQ(notice_text(app.apply_item(Kind::MultiTargetAttacks, 1)), std::nullopt);
    app.play.set_guard_controls(true);
    // The action is written to the settings and to the game by hand so that both agree, as they
    // would after a normal change. Setting only one would leave the reset of the other unproved.
    app.settings.circle_action = morvek_core::input::CircleAction::Guard;
    app.campaign.game.intelligence.circle_action = morvek_core::input::CircleAction::Guard;
    ASSERT_EQ(notice_text(app.apply_item(Kind::SheathedSpeed, 4)), std::nullopt);
    morvek_core::game::bleeding::Settings on;
    on.enabled = true;
    app.play.set_bleeding(on);
    ASSERT_EQ(notice_text(app.apply_item(Kind::SeveredHeadRestingPose, 1)), std::nullopt);
    app.play.set_damage_escalation(30, 300);
    app.play.set_reinforcement_limit(50);
    app.play.set_reinforcement_call(7, true, true);
    // These two are not gameplay values. They tell the two sequences apart: restoring the defaults
    // must clear them, while resetting the simulation must leave 20 and the chosen model in place.
    app.settings.volume = 20;
    app.settings.player_model = "disc:3";
}

void expect_gameplay_defaults(const Application& app) {
    const auto& game = app.campaign.game;
    // Records are compared with a default-constructed settings object and so follow any change of
    // its defaults. The plain literals, such as 100 percent for sight and speed, have to be kept
    // in step by hand.
    const settings::Settings d;
    EXPECT_FALSE(game.player_actor().invulnerable);
    EXPECT_FALSE(game.intelligence.ignore_player);
    EXPECT_EQ(game.intelligence.sight_percent, 100);
    EXPECT_EQ(app.settings.sight_percent, 100);
    EXPECT_FALSE(game.roster.keep_all_active);
    EXPECT_FALSE(game.roster.reinforcement_limit);
    EXPECT_TRUE(game.roster.reinforcement_call == d.reinforcement_call);
    EXPECT_FALSE(game.intelligence.independent_attacks);
    EXPECT_FALSE(game.combat.multi_target_attacks);
    EXPECT_FALSE(game.intelligence.guard_controls);
    EXPECT_EQ(game.intelligence.circle_action, morvek_core::input::CircleAction::Moveset);
    // There must be no bleeding record at all, not merely one that is inactive, because its
    // presence is what makes the bandage rows work.
    EXPECT_FALSE(game.player_actor().bleeding);
    EXPECT_TRUE(game.combat.dismemberment == d.dismemberment);
    EXPECT_TRUE(game.intelligence.damage_escalation == d.damage_escalation);
    EXPECT_TRUE(game.intelligence.behavior_profiles == d.behavior_profiles);
    EXPECT_TRUE(app.settings.sheathing == d.sheathing);
    EXPECT_TRUE(app.settings.bleeding == d.bleeding);
    EXPECT_FALSE(app.debug.click_kill);
    EXPECT_EQ(app.debug.simulation_speed_percent, 100);
}

TEST(ApplyItem, RestoreDefaultsReturnsEverythingToAFreshDefault) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    tweak(*app);
    // A copy from before the row runs. apply_settings compares the current settings with it, and
    // that second stage brings the settings file up to date, as the read-back at the end shows.
    const settings::Settings previous = app->settings;
    EXPECT_EQ(notice_text(app->apply_item(Kind::RestoreDefaults, 1)), std::nullopt);
    app->apply_settings(previous);
    EXPECT_TRUE(app->settings == settings::Settings{});
    expect_gameplay_defaults(*app);
    // New tools made from the same game serve as the reference. Comparing them whole also covers
    // tool fields that the shared helper does not name.
    auto fresh = debug::Debug::create(app->campaign.game);
    ASSERT_TRUE(fresh.ok());
    EXPECT_TRUE(app->debug == fresh.value());
    auto written = settings::store::Store(b.settings_file()).load();
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_TRUE(written.value() == settings::Settings{});
}

TEST(ApplyItem, ResetSimulationTweaksKeepsEveryOtherSetting) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    tweak(*app);
    // No apply_settings call follows here, so the row itself must already have put the defaults
    // into settings, tools and game.
    EXPECT_EQ(notice_text(app->apply_item(Kind::ResetSimulationTweaks, 1)), std::nullopt);
    expect_gameplay_defaults(*app);
    EXPECT_EQ(app->settings.volume, 20);
    EXPECT_EQ(app->settings.player_model, "disc:3");
}

// --- The overlay round trip's response stage ---------------------------------------------

overlay::Outcome edits(std::vector<Edit> list) {
    // An outcome with nothing but edits, so no mode action, Studio command or launcher action from
    // the pass can interfere with them.
    overlay::Outcome outcome;
    outcome.edits = std::move(list);
    return outcome;
}

Edit apply(Item item, int32_t step) { return Edit{Edit::Apply{item, step}}; }

TEST(OverlayRoundTrip, NothingWhileASecondGameSessionIsHosted) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // With another game's session hosted, update_overlay must return before doing any work. The
    // state set up below would otherwise be touched: elsewhere in these tests a showcase without a
    // randomizer document shuts the randomizer window during the preparation.
    morvek_test::host_kit(*app);
    app->settings.model_moveset = true;
    app->menu.notice = "kept";
    app->menu.movesets = {{"", "Selected player body"}};
    app->randomizer.editor.open = true;
    app->showcase.player = demo::Player{};
    const settings::menu::Menu menu = app->menu;
    app->update_overlay();
    EXPECT_TRUE(app->menu == menu);
    EXPECT_TRUE(app->randomizer.editor.open);
}

TEST(OverlayRoundTrip, AStudioActionDuringAShowcaseIsDropped) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->showcase.player = demo::Player{};
    // The response stage works on differences, so the state from before the pass is recorded first
    // and handed back together with the outcome.
    const auto before = app->prepare_overlay();
    overlay::Outcome outcome = edits({apply(Kind::EnemySightDistance, 1)});
    // The outcome carries both a Studio command and an ordinary edit. Only the command is dropped;
    // the edit still counts and moves sight from 100 to 125. A mode action behaves differently and
    // discards the edits too.
    outcome.studio_command = level_editor::Command{level_editor::Command::Open{}};
    app->apply_overlay(before, outcome);
    EXPECT_FALSE(app->studio.editor.active);
    EXPECT_EQ(app->settings.sight_percent, 125);
}

TEST(OverlayRoundTrip, AModeActionDiscardsThePassEdits) {
    // Each function sets a single field of the outcome, so every case shows on its own that this
    // one action is enough to discard the edits.
    const std::pair<const char*, void (*)(overlay::Outcome&)> cases[] = {
        {"trial", [](overlay::Outcome& o) { o.trial_action = 0; }},
        {"launcher", [](overlay::Outcome& o) { o.menu_action = morvek_pc::morvek2::menu::Action{}; }},
        {"randomizer", [](overlay::Outcome& o) { o.randomizer_event = randomizer::menu::Event{}; }},
        {"benchmark cancel", [](overlay::Outcome& o) { o.benchmark_cancelled = true; }},
    };
    for (const auto& [name, set] : cases) {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        const auto before = app->prepare_overlay();
        // Applied alone, this edit would turn the value on in both the settings and the roster.
        // Finding both still off afterwards means it never ran.
        overlay::Outcome outcome = edits({apply(Kind::KeepEnemiesActive, 1)});
        set(outcome);
        app->apply_overlay(before, outcome);
        EXPECT_FALSE(app->settings.keep_enemies_active) << name;
        EXPECT_FALSE(app->campaign.game.roster.keep_all_active) << name;
    }
    // The launcher's refusal lands in its own notice and opens it.
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    overlay::Outcome outcome;
    using Action = morvek_pc::morvek2::menu::Action;
    // Selecting an edition whose disc is not connected is the refused action here. Its text goes
    // to the launcher's menu, not to the settings menu's notice, and the connection part of the
    // launcher opens with it.
    outcome.menu_action = Action{Action::SelectGame{morvek_assets::morvek2::edition::Edition::Japan}};
    app->apply_overlay(app->prepare_overlay(), outcome);
    EXPECT_EQ(app->launcher.menu.notice, "Connect this edition's disc first");
    EXPECT_TRUE(app->launcher.menu.connecting);
}

TEST(OverlayRoundTrip, ClosingTheWindowWithoutEditsStillAppliesAndClears) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->menu.open = true;
    app->controls.editor.open = true;
    // A death wait switched off earlier: the re-application leaves it.
    app->campaign.screen = campaign::screen::DeathHold{5};
    // Must be taken while the window is still open. Closing it first would leave no change to
    // notice, and the stage would be skipped as in the next test.
    const auto before = app->prepare_overlay();
    app->menu.open = false;  // the pass closed the window
    app->apply_overlay(before, overlay::Outcome{});
    // Nothing was edited and no tick was run, so the hold can only have ended because closing the
    // window applied the settings again. The control editor is shut by the same change.
    EXPECT_TRUE(std::holds_alternative<campaign::screen::GameOver>(app->campaign.screen));
    EXPECT_FALSE(app->controls.editor.open);
}

TEST(OverlayRoundTrip, NoEditsAndNoWindowChangeSkipTheEditsStage) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The death hold serves as a probe. The previous test shows the edits stage turning it into
    // the game-over screen, so finding it still held here means the stage did not run.
    app->campaign.screen = campaign::screen::DeathHold{5};
    app->apply_overlay(app->prepare_overlay(), overlay::Outcome{});
    EXPECT_TRUE(std::holds_alternative<campaign::screen::DeathHold>(app->campaign.screen));
}

TEST(OverlayRoundTrip, TheLastEditsTextStays) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // The refusal comes first and the accepted edit second, so the accepted one leaves the notice
    // empty. In the reversed order below the refusal's text remains. A refusal does not stop the
    // list: sight goes to 125 here and to 150 in the second pass.
    app->apply_overlay(app->prepare_overlay(),
                       edits({apply(Kind::SoundTriggers, 1), apply(Kind::EnemySightDistance, 1)}));
    EXPECT_EQ(app->menu.notice, "");
    EXPECT_EQ(app->settings.sight_percent, 125);
    app->apply_overlay(app->prepare_overlay(),
                       edits({apply(Kind::EnemySightDistance, 1), apply(Kind::SoundTriggers, 1)}));
    EXPECT_EQ(app->menu.notice, "Sound-trigger inspection is available during native Morvek 2 Japan play.");
    EXPECT_EQ(app->settings.sight_percent, 150);
}

TEST(OverlayRoundTrip, AStateRestoreIsTheNewBase) {
    // Changed before the restore: not compared, so not written.
    {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        // The load moves the base of the comparison past the sight change. No edit follows it, so
        // no difference is found and no settings file is written. This holds although the load
        // itself fails for want of a state file.
        app->apply_overlay(app->prepare_overlay(),
                           edits({apply(Kind::EnemySightDistance, 1), apply(Kind::LoadState, 1)}));
        EXPECT_FALSE(std::filesystem::exists(b.settings_file()));
        EXPECT_EQ(app->menu.notice,
                  "Load " + (b.data() / "states" / "slot-1.mstate").string() + ": No such file or directory");
    }
    {
        ApplicationBuilder b;
        auto app = b.playing();
        ASSERT_TRUE(app);
        // The reverse order. The seek sets the new base first, the sight change then differs from
        // it, and the settings file is written.
        app->apply_overlay(app->prepare_overlay(),
                           edits({Edit{Edit::SeekRewind{3}}, apply(Kind::EnemySightDistance, 1)}));
        EXPECT_TRUE(std::filesystem::exists(b.settings_file()));
    }
}

TEST(OverlayRoundTrip, EditsOfTheRecords) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->menu.open = true;
    app->paused = true;
    const auto before = app->prepare_overlay();
    // The edits run in list order, and several checks rely on it. The second one, with axis 7,
    // must leave the -4200 just stored on axis 1 alone. The preset comes before the reset of one
    // of its values, and resume comes last to close the window and lift the pause.
    app->apply_overlay(before, edits({
                                   Edit{Edit::TeleportAxis{1, -4200}},
                                   Edit{Edit::TeleportAxis{7, 1}},
                                   Edit{Edit::OpenPresets{}},
                                   Edit{Edit::OpenBenchmarks{}},
                                   Edit{Edit::RewindRange{10, 90}},
                                   Edit{Edit::RecordedView{true}},
                                   Edit{Edit::GameplayPreset{1}},
                                   Edit{Edit::Reset{Kind::KeepEnemiesActive}},
                                   Edit{Edit::Resume{}},
                               }));
    EXPECT_EQ(app->debug.target[1], -4200);
    EXPECT_TRUE(app->presets.open);
    EXPECT_TRUE(app->benchmarks.state.open);
    // The range is stored as sent, and the recorded-view flag becomes one of the values of an
    // enum, with true meaning On.
    EXPECT_EQ(app->rewind.playback.range, (std::pair<uint64_t, uint64_t>{10, 90}));
    EXPECT_EQ(app->rewind.playback.recorded_view, morvek_pc::rewind::RecordedView::On);
    EXPECT_EQ(app->settings.cutscene_speed, 4);     // the preset applied
    EXPECT_FALSE(app->settings.keep_enemies_active);  // then reset
    EXPECT_FALSE(app->menu.open);
    EXPECT_FALSE(app->paused);
}

// --- With the game view ----------------------------------------------------------------

// Runs `body` with the kit application's view inside a real loop.
void with_app_view(Application& app, const std::function<void(view::View&)>& body) {
    // A failed assertion in this lambda leaves only the lambda, so without a view the body is
    // skipped while the calling test continues. The allocation guard is declared before the body
    // runs and is still alive when the view is released.
    morvek_test::deliver(app, {}, [&](platform::ActiveEventLoop&) {
        ASSERT_TRUE(app.view);
        morvek_test::DriverAllocations driver;
        body(*app.view);
        app.view.reset();  // released while its window lives
    }, KMOD_NONE, true, true);
}

// A library of five bodies: a main-game body with moves, voice and
// equipment; a second-game model with a character row only; a second-game
// body with an imported moveset; a main-game body with no row; a sword.
visuals::appearance::library::Library five_bodies() {
    using visuals::appearance::library::Body;
    // Empty objects are enough, because the library's lists depend on whether a voice set or
    // equipment is present and not on what is in it.
    auto voice = std::make_shared<const morvek_assets::audio::voice::VoiceSet>();
    auto equipment = std::make_shared<const morvek_assets::weapon::Equipment>();
    auto imported = std::make_shared<morvek_core::game::moveset::Imported>();
    // The imported moves carry the voice themselves. The second-game body that uses them gets no
    // voice of its own below, yet it still appears among the voice choices.
    imported->voice = voice;
    visuals::appearance::library::Library library;
    const auto body = [](std::string key, std::string label, std::string path,
                         std::optional<morvek_assets::executable::Character> row,
                         std::shared_ptr<const morvek_core::game::moveset::Imported> moves,
                         std::shared_ptr<const morvek_assets::audio::voice::VoiceSet> voiced,
                         std::shared_ptr<const morvek_assets::weapon::Equipment> weapons) {
        Body b;
        b.key = std::move(key);
        b.label = std::move(label);
        b.model_path = std::move(path);
        b.character = std::move(row);
        b.imported = std::move(moves);
        b.voice = std::move(voiced);
        b.equipment = std::move(weapons);
        return b;
    };
    library.bodies = {
        body("disc:12", "Guard", "HUMAN/GUARD.MAD", morvek_assets::executable::Character{}, nullptr, voice, equipment),
        body("morvek2:kit", "Kit", "morvek2/actors/kit", morvek_assets::executable::Character{}, nullptr, nullptr,
             nullptr),
        body("morvek2:vorhal", "Vorhal", "morvek2/actors/vorhal", std::nullopt, imported, nullptr, equipment),
        body("disc:13", "Crate", "HUMAN/CRATE.MAD", std::nullopt, nullptr, nullptr, nullptr),
    };
    // The index maps each key to a position in the list, so it is filled after the list is
    // complete. Reordering the bodies would need it built again.
    for (size_t i = 0; i < library.bodies.size(); ++i) library.index[library.bodies[i].key] = i;
    return library;
}

using Entries = std::vector<settings::menu::Entry>;

TEST(AppearanceLibrary, MovesetsAndTheChoiceLists) {
    const auto library = five_bodies();
    // Moves come either from the character row of a main-game body or from an imported set. The
    // crate has neither, so it is left out of the moveset list.
    EXPECT_TRUE(library.bodies[0].has_moveset());
    EXPECT_FALSE(library.bodies[1].has_moveset()) << "a second-game model's own row gives no moves";
    EXPECT_TRUE(library.bodies[2].has_moveset());
    EXPECT_FALSE(library.bodies[3].has_moveset());
    using Choices = visuals::appearance::library::Choices;
    // Two of the four bodies carry equipment, which makes three entries with the leading one. That
    // first entry has an empty key, the value that stands for no choice of its own.
    EXPECT_EQ(library.equipment_choices(),
              (Choices{{"", "Follow moveset"}, {"disc:12", "Guard"}, {"morvek2:vorhal", "Vorhal \u00b7 Dual katana"}}));
    // A main-game voice gives five entries: the game language under the body's plain key and four
    // fixed languages under keys such as voice:fr:disc:12. The second-game voice gives one. With
    // the leading entry that is 1 + 5 + 1, the seven the view test counts later.
    EXPECT_EQ(library.voice_choices(), (Choices{{"", "Follow moveset"},
                                                {"disc:12", "Guard \u00b7 Game language"},
                                                {"voice:en:disc:12", "Guard \u00b7 English"},
                                                {"voice:fr:disc:12", "Guard \u00b7 French"},
                                                {"voice:it:disc:12", "Guard \u00b7 Italian"},
                                                {"voice:ja:disc:12", "Guard \u00b7 Japanese"},
                                                {"morvek2:vorhal", "Vorhal"}}));
    // Even a library without bodies offers the leading entry, so the list is not empty once a
    // library has been read.
    EXPECT_EQ(visuals::appearance::library::Library{}.voice_choices(), (Choices{{"", "Follow moveset"}}));
}

// Preparation 1.6 to 1.10 on the kit's view, then one GUI pass.
TEST(OverlayRoundTripView, TheListsAreFilledOnceAndThePassRuns) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    with_app_view(*app, [&](view::View& v) {
        // Not needed: nothing is loaded, no notice.
        v.library.reset();
        app->prepare_choices();
        EXPECT_EQ(app->menu.notice, "");
        EXPECT_TRUE(app->menu.movesets.empty());
        // Needed by the model page: the load's text in both notices.
        app->menu.open = true;
        // The open window on the model page is what makes the library needed. The attempt fails on
        // the kit's disc, and the failure must leave the choice lists empty while its text goes to
        // both menus.
        app->menu.page = settings::menu::Page::PlayerModel;
        app->prepare_choices();
        // The kit's disc lacks stages the library loads.
        EXPECT_TRUE(app->menu.notice.starts_with("Missing AFS asset ")) << app->menu.notice;
        EXPECT_EQ(app->randomizer.editor.notice, app->menu.notice);
        EXPECT_TRUE(app->menu.movesets.empty());

        // A ready library is put in the view by hand, so the next preparation has no load to make.
        // The old notice is cleared so that it does not linger from the failed attempt.
        v.library = std::make_shared<const morvek_pc::visuals::appearance::library::Library>(five_bodies());
        v.choices = {{"", "Original"}, {"disc:12", "Guard"}};
        app->menu.notice.clear();
        app->prepare_choices();
        // The bodies are copied from the view's choices, not from the library. That is why Kit,
        // Vorhal and Crate are absent here although the library has them.
        EXPECT_EQ(app->menu.bodies, (Entries{{"", "Original"}, {"disc:12", "Guard"}}));
        EXPECT_EQ(app->menu.movesets,
                  (Entries{{"", "Selected player body"}, {"disc:12", "Guard"}, {"morvek2:vorhal", "Vorhal"}}));
        EXPECT_EQ(app->menu.equipment_sets.size(), 3u);
        EXPECT_EQ(app->menu.voices.size(), 7u);
        EXPECT_EQ(app->menu.artwork_status, v.artwork_status());
        EXPECT_FALSE(app->menu.artwork_status.empty());

        // A reloaded library changes neither list; the bodies follow the view.
        auto reloaded = *v.library;
        // Only the guard is left. Lists built from this library would have two movesets and six
        // voices, so the counts of three and seven below prove that the filled lists were kept.
        reloaded.bodies.resize(1);
        v.library = std::make_shared<const morvek_pc::visuals::appearance::library::Library>(std::move(reloaded));
        v.choices.pop_back();
        app->prepare_choices();
        EXPECT_EQ(app->menu.movesets.size(), 3u);
        EXPECT_EQ(app->menu.voices.size(), 7u);
        EXPECT_EQ(app->menu.bodies, (Entries{{"", "Original"}}));

        // The GUI pass on the launcher shows the tools strip; closing the
        // settings window discards the primitives of the pass.
        app->menu.open = false;
        app->campaign.screen = campaign::screen::Launcher{};
        app->update_overlay();
        app->update_overlay();  // an auto-sized window shows from its second frame
        // ImGui looks windows up in its current context, which is global state. The overlay's own
        // context is made current only for the lookup, and the caller's is put back before the
        // assertion, so a failure cannot leave the wrong one behind.
        ImGuiContext* const caller = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(v.overlay->context.get());
        ImGuiWindow* strip = ImGui::FindWindowByName(overlay::layout::kToolsStrip);
        ImGui::SetCurrentContext(caller);
        ASSERT_NE(strip, nullptr);
        // ImGui keeps a window after it stops being shown, so finding it by name is not enough.
        // Its last active frame must be the context's current one.
        EXPECT_EQ(strip->LastFrameActive, v.overlay->context->FrameCount);
        EXPECT_FALSE(v.overlay->primitives.empty());
        auto before = app->prepare_overlay();
        // The menu is closed at this point, so marking the earlier state as open makes the
        // response see a window that closed during the pass.
        before.settings_open = true;
        app->apply_overlay(before, overlay::Outcome{});
        EXPECT_TRUE(v.overlay->primitives.empty());
    });
}

// The tools strip over the front end's screens, but not over the results
// sheet, whose top left it covered at every window size.
TEST(OverlayRoundTripView, TheToolsStripKeepsOffTheResultsSheet) {
    ApplicationBuilder b;
    auto app = b.built();  // the title front end
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->frontend);
    with_app_view(*app, [&](view::View& v) {
        const struct {
            const char* name;
            campaign::Screen screen;
            bool strip;
        } cases[] = {
            {"the title", campaign::screen::Frontend{}, true},
            {"the results sheet", campaign::screen::Results{}, false},
            {"the launcher", campaign::screen::Launcher{}, true},
        };
        // The same application goes through the screens in turn, so the strip made on the title
        // still exists when the results sheet is tested. There it is found by name, but its last
        // active frame is an older one, and the comparison gives false.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            app->campaign.screen = c.screen;
            app->update_overlay();
            app->update_overlay();  // an auto-sized window shows from its second frame
            ImGuiContext* const caller = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(v.overlay->context.get());
            const ImGuiWindow* strip = ImGui::FindWindowByName(overlay::layout::kToolsStrip);
            ImGui::SetCurrentContext(caller);
            EXPECT_EQ(strip && strip->LastFrameActive == v.overlay->context->FrameCount, c.strip);
        }
    });
}

TEST(OverlayRoundTripView, ViewRows) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    with_app_view(*app, [&](view::View& v) {
        // Edge anti-aliasing through the device's counts.
        v.renderer.sample_counts = {1, 4};
        app->settings.graphics.samples = 1;
        EXPECT_EQ(notice_text(app->apply_item(Kind::EdgeAntiAliasing, 1)), std::nullopt);
        EXPECT_EQ(app->settings.graphics.samples, 4u);
        EXPECT_EQ(notice_text(app->apply_item(Kind::EdgeAntiAliasing, 1)), std::nullopt);
        EXPECT_EQ(app->settings.graphics.samples, 1u);
        app->settings.graphics.samples = 2;  // not offered: from the first, one back
        EXPECT_EQ(notice_text(app->apply_item(Kind::EdgeAntiAliasing, -1)), std::nullopt);
        EXPECT_EQ(app->settings.graphics.samples, 4u);

        // Load / reload folder: a missing folder refuses and changes nothing.
        app->settings.player_model = "disc:99";
        app->settings.model_directory = "old";
        app->menu.model_folder = (b.home.path() / "no-such-folder").string();
        const auto refused = notice_text(app->apply_item(Kind::ReloadModelFolder, 1));
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->empty());
        EXPECT_EQ(app->settings.model_directory, "old");
        EXPECT_EQ(app->settings.player_model, "disc:99");
        // The empty folder clears the custom bodies: an unknown key goes.
        app->menu.model_folder.clear();
        app->menu.notice.clear();
        EXPECT_EQ(notice_text(app->apply_item(Kind::ReloadModelFolder, 1)), std::nullopt);
        EXPECT_EQ(app->settings.model_directory, "");
        EXPECT_EQ(app->settings.player_model, "");
        // The first choice is the original body, which is not counted. The size is unsigned, so
        // the empty list is handled apart; subtracting one from it would give a huge number.
        EXPECT_EQ(app->menu.notice,
                  morvek_assets::format("{} player bodies available", v.choices.empty() ? 0 : v.choices.size() - 1));

        // Inspect nearest light: from the free camera, the nearer lamp.
        v.emitters.stage_sources.clear();
        EXPECT_EQ(notice_text(app->apply_item(Kind::InspectNearestLight, 1)), text("No lantern emitters found in this mission"));
        lighting::Source far{"Brazier", {}};
        far.light.position = {900, 0, 0};
        lighting::Source near{"Lantern", {}};
        near.light.position = {10, -20.5f, 30};
        // The far light is put first on purpose: taking the first entry instead of the nearest
        // would give the wrong name.
        v.emitters.stage_sources = {far, near};
        app->debug.free_camera = debug::camera::Camera{};
        // From the origin the lantern is about 37.7 away and the brazier 900, so the lantern is
        // reported. After the camera moves to x = 850 the brazier is 50 away and the lantern about
        // 841, and the answer changes. Whole coordinates are printed without decimals, while -20.5
        // keeps its fraction.
        app->debug.free_camera->position = {0, 0, 0};
        app->settings.graphics.lighting.markers = false;
        EXPECT_EQ(notice_text(app->apply_item(Kind::InspectNearestLight, 1)), std::nullopt);
        EXPECT_EQ(app->menu.notice, "Lantern at [10, -20.5, 30]");
        EXPECT_TRUE(app->settings.graphics.lighting.markers);
        app->debug.free_camera->position = {850, 0, 0};
        EXPECT_EQ(notice_text(app->apply_item(Kind::InspectNearestLight, 1)), std::nullopt);
        EXPECT_EQ(app->menu.notice, "Brazier at [900, 0, 0]");

        // Clear weather now: the setting and the view's weather.
        app->settings.graphics.weather.mode = settings::weather::WeatherMode{};
        EXPECT_EQ(notice_text(app->apply_item(Kind::ClearWeather, 1)), std::nullopt);
        EXPECT_EQ(app->settings.graphics.weather.mode, settings::weather::WeatherMode::Clear);
        EXPECT_EQ(notice_text(app->apply_item(Kind::ClearFootprints, 1)), std::nullopt);
        EXPECT_TRUE(v.footprints.marks.empty());
        EXPECT_EQ(notice_text(app->apply_item(Kind::ClearBlood, 1)), std::nullopt);

        // The weather preview's seek edit reaches the view, which builds the
        // stage surfaces it runs over.
        v.surfaces.reset();
        app->apply_overlay(app->prepare_overlay(), edits({Edit{Edit::SeekWeather{3}}}));
        EXPECT_TRUE(v.surfaces.has_value());

        // The model sync: a weapon choice needs the library, whose load
        // refuses; with none needed the hero's own moves come back and the
        // interpolation restarts.
        v.library.reset();
        // An engaged frame is the marker for what the sync did: it must survive a failed sync and
        // one that changes nothing, and be emptied only when the hero's moves really change.
        v.frame = visuals::interpolation::Frame{};
        app->settings.weapon_model = "disc:12";
        const Status synced = app->play.sync_model_moveset();
        ASSERT_FALSE(synced.ok());
        EXPECT_TRUE(synced.error().starts_with("Missing AFS asset ")) << synced.error();
        EXPECT_TRUE(v.frame.has_value());
        app->settings.weapon_model.clear();
        EXPECT_TRUE(app->play.sync_model_moveset().ok());
        EXPECT_TRUE(v.frame.has_value()) << "nothing changed";
        // Pretends that the game is running moves taken from another body. No setting asks for
        // them, so the sync returns to the hero's own, which have no key, and drops the frame so
        // that nothing is blended across the change.
        app->campaign.game.moveset.key = 12;
        EXPECT_TRUE(app->play.sync_model_moveset().ok());
        EXPECT_FALSE(app->campaign.game.moveset.key);
        EXPECT_FALSE(v.frame.has_value());
    });
}

// A showcase stages the randomizer menu only with a randomizer document
// whose clip shows a tab (none here: the window stays shut); a change of
// its clip picker in the pass re-derives the pause.
TEST(OverlayRoundTrip, TheShowcaseDecidesTheRandomizerMenuAndItsPickerThePause) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // A showcase without a randomizer document. The window opened below must be shut by the
    // preparation, and it is opened again by hand before the second case, which adds a document
    // whose clip shows no tab.
    app->showcase.player = demo::Player{};
    app->randomizer.editor.open = true;
    app->prepare_overlay();
    EXPECT_FALSE(app->randomizer.editor.open);
    app->showcase.player->randomized = campaign::Randomized{};
    app->randomizer.editor.open = true;
    app->prepare_overlay();
    EXPECT_FALSE(app->randomizer.editor.open);

    app->randomizer.editor.open = false;
    app->showcase.player->randomized.reset();
    auto before = app->prepare_overlay();
    // Any value other than 0 would do. Deriving the pause again clears the accumulator, so 5 left
    // in place means that this did not happen.
    app->step_accumulator = 5;
    app->apply_overlay(before, overlay::Outcome{});
    EXPECT_EQ(app->step_accumulator, 5u) << "nothing changed";
    // The earlier record is used again and still has the picker closed, so this difference alone
    // makes the response derive the pause anew.
    app->showcase.player->picker = true;  // the pass opened the clip picker
    app->apply_overlay(before, overlay::Outcome{});
    EXPECT_EQ(app->step_accumulator, 0u);
}

// The front end's vibration choice follows a rumble change of the settings.
TEST(OverlayRoundTrip, TheVibrationChoiceFollowsTheSetting) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->frontend);
    // The vibration choice is page 6. The cursor and the repaint flag are set to known values so
    // that the changes made by apply_settings can be seen.
    app->frontend->set_page(frontend::Page::choice(6));
    app->frontend->value_cursor = 0;
    app->frontend->repaint = false;
    const settings::Settings previous = app->settings;
    // Flipped relative to its current value, so the test does not depend on the default. On this
    // page cursor 0 stands for on and 1 for off: switching from on to off moves the cursor to 1.
    app->settings.frontend.rumble = !previous.frontend.rumble;
    app->apply_settings(previous);
    EXPECT_EQ(app->frontend->preferences.rumble, app->settings.frontend.rumble);
    EXPECT_EQ(app->frontend->value_cursor, app->settings.frontend.rumble ? 0u : 1u);
    EXPECT_TRUE(app->frontend->repaint);
    // On another choice the cursor stays.
    app->frontend->set_page(frontend::Page::choice(8));
    // The setting is flipped once more while page 8 is shown. The cursor there belongs to another
    // choice, so it must stay at 0 whichever way the flip went.
    app->frontend->value_cursor = 0;
    const settings::Settings again = app->settings;
    app->settings.frontend.rumble = !again.frontend.rumble;
    app->apply_settings(again);
    EXPECT_EQ(app->frontend->value_cursor, 0u);
}

// In a mission the tools' rows act on the game's scene: F10's photo view,
// F2's free camera at the game's view, the bookmark with its notice and the
// light placed at the eye.
TEST(ApplyItem, ToolRowsInAMission) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    EXPECT_EQ(notice_text(app->apply_item(Kind::CleanPhotoView, 1)), std::nullopt);
    EXPECT_TRUE(app->debug.photo_mode);
    // A toggle: this press creates the camera from the game's view, and the second press further
    // down removes it. No tick runs in between, so a camera built afresh from the game compares
    // equal.
    EXPECT_EQ(notice_text(app->apply_item(Kind::FreeCamera, 1)), std::nullopt);
    ASSERT_TRUE(app->debug.free_camera);
    EXPECT_EQ(*app->debug.free_camera, debug::camera::Camera::from_game(app->campaign.game));
    app->menu.notice.clear();
    EXPECT_EQ(notice_text(app->apply_item(Kind::SaveCameraBookmark, 1)), std::nullopt);
    EXPECT_EQ(app->menu.notice, "Camera bookmark saved");
    // The bookmark and the light are both taken from the free camera as it stands. The light gets
    // the position only, while the bookmark holds the whole camera.
    EXPECT_EQ(app->debug.bookmark, app->debug.free_camera);
    EXPECT_EQ(notice_text(app->apply_item(Kind::PlaceLightAtCamera, 1)), std::nullopt);
    EXPECT_EQ(app->debug.light, app->debug.free_camera->position);
    EXPECT_EQ(notice_text(app->apply_item(Kind::CopyCameraPosition, 1)), std::nullopt);
    EXPECT_EQ(notice_text(app->apply_item(Kind::FreeCamera, 1)), std::nullopt);
    EXPECT_FALSE(app->debug.free_camera);
    // Copying the position needs the free camera. The same row was accepted while the camera was
    // on and is refused now that it has been switched off.
    EXPECT_EQ(notice_text(app->apply_item(Kind::CopyCameraPosition, 1)), std::string("Enable free camera first"));
}

}  // namespace
}  // namespace morvek_pc::window
