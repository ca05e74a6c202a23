/*
 * Checks what the settings window is told about each row and edit under the two runtimes, Main and
 * Native: whether it is refused and with which text, and which help text is shown. Three tables
 * hold the expected answers, a helper builds a wide set of items, and a lookup turns a table into
 * the same optional form that the functions under test return. The table tests walk the whole item
 * set, so a row missing from the implementation fails just as an extra one does. Later tests build
 * on this by checking that answers keep the same address and that edits follow their row. The
 * tests share only constant tables, so they can run in any order.
 */
#include "pc/settings_window/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/settings_window/overlay.h"

namespace morvek_pc::settings::runtime {
namespace {

using menu::Item;
using overlay::Edit;
using Kind = Item::Kind;
using morvek_core::effects::RumbleAction;

// One expected answer, keyed by item. The text is only a view, so a table entry must be given
// something that outlives the tests; the string literals used below have static storage and meet
// this.
struct Text {
    // Compared as a whole in the lookup, payload included. That is what lets one rumble action be
    // listed while another of the same kind is not.
    Item item;
    // Long texts are written as adjacent literals, which the compiler joins with nothing between
    // them. Each piece except the last therefore has to end in its own space, or two words run
    // together and the exact comparison fails.
    std::string_view text;
};

// Transcribed on their own from the availability and help rules, so a typo
// on either side shows.
const std::vector<Text> kMainUnavailable = {
        {Item(Kind::JpMissionSelection),
         "Available during native Morvek 2 Japan play. Use F6 to select an imported JP mission first."},
        {Item(Kind::IntegrationDiagnostics),
         "Available during native Morvek 2 Japan play. Use F6 to select an imported JP mission first."},
        {Item(Kind::QuickLauncher),
         "Available during native Morvek 2 Japan play. Use F6 to select an imported JP mission first."},
        {Item(Kind::SoundTriggers),
         "Sound-trigger inspection is available during native Morvek 2 Japan play."},
        {Item::rumble(RumbleAction::Carry),
         "This source vibration event is specific to native Morvek 2."},
        {Item::rumble(RumbleAction::Drowning),
         "This source vibration event is specific to native Morvek 2."},
        {Item::rumble(RumbleAction::Scenery),
         "This source vibration event is specific to native Morvek 2."},
        {Item::rumble(RumbleAction::Detection),
         "This source vibration event is specific to native Morvek 2."},
};

// Refusals expected under Native. No item here also stands in the Main table, so a listed row is
// refused in at most one of the two runtimes. EnglishShuriken is refused under Native too but is
// left out on purpose, because its test checks a few phrases instead of the full text. Rows that
// share a text, such as the three burning-sound rows, still need an entry each, since the lookup
// matches single items.
const std::vector<Text> kNativeUnavailable = {
        {Item(Kind::GuardControls),
         "Native M2 already has its original guard/dodge stance. Use Shift / Circle action to choose "
         "Circle or R1; this extra M1 R1 controller does not apply."},
        {Item(Kind::GuardDrawsWeapon),
         "This automatic draw option belongs to M1's extra R1 guard controller. Native M2 keeps its "
         "original weapon state when guarding; draw with an attack before blocking."},
        {Item(Kind::StaySheathed),
         "Native M2 already preserves the current weapon state after injury and knockdown. This option "
         "changes M1's automatic draw after recovery; it is not needed here."},
        {Item(Kind::ModernLightning),
         "This redraws Zeth-Ur's M1 lightning attack. Native M2 does not emit that effect; weather "
         "lightning is controlled separately under Weather."},
        {Item(Kind::AlternatePlayerDeaths),
         "Native M2 already randomly chooses among five ordinary collapse motions for all three heroes. "
         "This option varies M1's fixed player collapse; M2 retains its original death selection, "
         "special deaths and RNG."},
        {Item(Kind::ShopLighting),
         "This relights the room in M1's equipment-screen artwork. Native M2 uses a different equipment "
         "screen without that room."},
        {Item(Kind::CustomMapTimer),
         "This controls the timer in M1's Mission editor challenges and custom maps. Native M2 does not "
         "use that timer."},
        {Item(Kind::LocalBurningSound),
         "These controls change M1's repeating burning-body crackle. Native M2's burn effect does not "
         "emit that loop; its original fire and injury sounds are unchanged."},
        {Item(Kind::BurningVolume),
         "These controls change M1's repeating burning-body crackle. Native M2's burn effect does not "
         "emit that loop; its original fire and injury sounds are unchanged."},
        {Item(Kind::BurningHearingRange),
         "These controls change M1's repeating burning-body crackle. Native M2's burn effect does not "
         "emit that loop; its original fire and injury sounds are unchanged."},
        {Item::rumble(RumbleAction::WeaponClash),
         "Native M2 does not emit a vibration request for this action. Its original motor events are "
         "controlled by the other rows."},
        {Item::rumble(RumbleAction::JumpCollision),
         "Native M2 does not emit a vibration request for this action. Its original motor events are "
         "controlled by the other rows."},
        {Item::rumble(RumbleAction::Landing),
         "Native M2 does not emit a vibration request for this action. Its original motor events are "
         "controlled by the other rows."},
        {Item::rumble(RumbleAction::FlipLanding),
         "Native M2 does not emit a vibration request for this action. Its original motor events are "
         "controlled by the other rows."},
        {Item::rumble(RumbleAction::WaterEntry),
         "Native M2 does not emit a vibration request for this action. Its original motor events are "
         "controlled by the other rows."},
        {Item(Kind::IndependentAttacks),
         "Native M2 already gives each fighter its own attack cooldown. This option removes M1's shared "
         "cooldown and is not needed here."},
        {Item(Kind::PatrolQuickTurns),
         "This changes M1's rapid turnaround command at a patrol loop boundary. Native M2 follows each "
         "authored waypoint turn at the actor's normal turn rate and has no corresponding command."},
};

// Help texts that take the place of a row's own help under Native; Main has no such table because
// it is expected to hand back the caller's text for each item. None of these rows appears in the
// Native refusal table, so a row gets either a refusal text or a replaced help text from these
// tables, not both. A row added here must also be added to the implementation with the same
// characters, and the other way round.
const std::vector<Text> kNativeHelp = {
        {Item(Kind::CircleAction),
         "Default keeps native M2 controls for every model and moveset: Circle holds the guard stance, "
         "directions dodge, and R1 crouches. Blocking needs a drawn weapon and a frontal attack. Crouch "
         "explicitly swaps Circle and R1. Rebind physical buttons under General > Controls."},
        {Item(Kind::CameraRelativeControls),
         "Camera-relative movement with full left-stick direction. Right stick / held right mouse "
         "orbits; click right stick to recenter. Attack + direction keeps the current facing for "
         "directional attacks. By default Circle guards and R1 crouches; Shift / Circle action can "
         "change this. Ledges, walls, underwater swimming and item aiming keep their original controls. "
         "Off restores classic controls."},
        {Item(Kind::CircleConfirms),
         "Circle / East confirms in F1, mission selection, results and retry/death prompts; Cross / "
         "South goes back. Off reverses them. Equipment uses confirm to add and back to remove; "
         "Start/Enter begins. Physical menu buttons ignore gameplay remapping. Enter/Esc keep their "
         "keyboard actions; gameplay and cutscene skip buttons retain their source controls."},
        {Item(Kind::Walking),
         "GAMEPLAY EDIT: lightly tilt the movement stick or hold the rebindable Walk modifier to use "
         "M2's original ninja/kunoichi walking cycle. Full tilt runs. Classic controls walk forward; "
         "camera-relative controls walk in any direction. Weapons, attacks, crouching, swimming and "
         "collision keep their native rules. Off restores the selected moveset's running clips."},
        {Item(Kind::WalkRunThreshold),
         "Stick travel after the circular deadzone. Below this walks, above it runs, with a small margin "
         "to prevent jitter. The Walk modifier always walks. Original M2 ninja/kunoichi speeds are 38/31 "
         "units per tick. No extra sight or damage bonus."},
        {Item(Kind::DrawSheathe),
         "GAMEPLAY EDIT: press Draw / sheathe (H by default; rebind under General > Controls) to play "
         "the active moveset's native draw/stow transition and weapon sounds. Available in grounded free "
         "stances; cannot cancel attacks, injuries, jumps or scripts. Enables the sheathed speed, "
         "detection and damage options. Off removes these edits and leaves M2's current weapon state and "
         "original controls intact."},
        {Item(Kind::UnarmedWhileSheathed),
         "GAMEPLAY EDIT: with Draw / sheathe enabled and weapons stowed, use the selected grounded "
         "punches/kicks and combos. Draw explicitly to use your armed moveset. Existing weapons, voices "
         "and source stealth kills are retained. Disabling lets the active attack finish. Off by default."},
        {Item(Kind::UnarmedStyle),
         "Brennomar uses the current Japanese M2 disc, including its original hit frames and striking "
         "limbs. Murreth uses your connected Dravel disc. The style changes after the active attack "
         "finishes; your armed moveset is retained."},
        {Item(Kind::SheathedSpeed),
         "With Draw / sheathe enabled and the weapon stowed, scale forward/backward running and optional "
         "walking. 100% keeps source speed. Turning, crouching, dodges, jumps, attacks and collision "
         "rules are unchanged."},
        {Item(Kind::SheathedDetection),
         "With Draw / sheathe enabled and the weapon stowed, scale direct player sight distances, "
         "including guards approaching bait. Stacks with enemy sight-distance settings. Shared alerts, "
         "corpse sight and line-of-sight rules are unchanged."},
        {Item(Kind::SheathedDamage),
         "With Draw / sheathe enabled and the weapon stowed, multiply health damage from melee and "
         "item/projectile hits. 100% keeps source damage. Recoil, falling and ongoing poison retain "
         "their original rules; God mode still protects you."},
        {Item(Kind::SheathedOneHitDeath),
         "With Draw / sheathe enabled and the weapon stowed, any damaging melee or item/projectile hit "
         "is fatal. Replaces the damage multiplier; God mode and resurrection items retain their "
         "original rules."},
        {Item(Kind::OstravinDismemberment),
         "GAMEPLAY EDIT: adapts the optional Ostravin head/forearm rules to M2's skeleton and terrain. "
         "Rear stealth kills roll at their first authored blood event; combat deaths roll during "
         "recovery. Excludes bosses and animals. Changes gameplay RNG; off by default."},
        {Item(Kind::StealthKillHead),
         "Chance at the first source blood event in a rear stealth kill. Default 4%; other stealth-kill "
         "directions do not sever limbs."},
        {Item(Kind::DrelwinExecutionScene),
         "Only applies to Vendaryo's Drelwin execution in imported M1 Mission 5. Uses the existing OV "
         "camera/head sequence with Dravel dialogue and audio. Enable before the scene starts; native M2 "
         "campaign scenes are unchanged."},
        {Item(Kind::BehaviorProfiles),
         "GAMEPLAY EDIT: optional decisions for ordinary native guards, including on imported M1 stages. "
         "Bosses, story actors, civilians, animals and mission targets retain their native AI. Original "
         "AI is the default; native perception, attack motions, damage and collision remain."},
        {Item(Kind::CombatProfile),
         "Coward retreats and can call one reinforcement group per alert after reaching cover. Reckless "
         "closes in and attacks; Cautious retreats and waits for openings; Flanker uses available native "
         "sidesteps; Watchman adapts to health, distance and the target's attacks. Native weapon reach "
         "and combo frames apply. Profiles request no combat items; original injury cures remain."},
        {Item(Kind::UndetectedBehavior),
         "Keep the authored routine, follow an existing M2 patrol route (look out if none), look around "
         "from one spot, or turn toward the player. Sleeping, bait investigation and scripted actions "
         "retain their native behavior."},
        {Item(Kind::LaterMissionProgression),
         "Start applying profiles at Mission 6 on Easy, 4 on Normal or 2 on Hard in the current "
         "protagonist's campaign. Imported M1 stages use their original mission order. Off applies "
         "profiles from the start."},
        {Item(Kind::ReinforcementCount),
         "Optional aid for Coward profiles and witnessed kills: one group per placed guard per alert, "
         "only beyond 16,500 units and behind terrain cover. Recruits use the caller's native guard type "
         "and cannot call more guards. 0 disables aid. Original M2 has no reinforcement caller."},
        {Item(Kind::RandomReinforcementCount),
         "Choose between 1 and Guards per reinforcement call for each successful optional aid request. "
         "Off uses the fixed count; 0 still disables aid. Calls respect cover and capacity."},
        {Item(Kind::WitnessedKillAid),
         "With Keep all enemies active, the nearest eligible guard who sees an ordinary armed guard die "
         "retreats to seek aid. Requires range, facing and terrain sight. Paired kills, protected actors "
         "and recruits do not request aid. Off by default."},
        {Item(Kind::ReinforcementLimit),
         "With Keep all enemies active, stop optional aid at this total actor count, including the "
         "player and corpses. 0 means unlimited. With normal activation, optional Coward calls retain a "
         "30-actor limit. Kill-all missions also retain their native quota limit. Existing actors are "
         "kept."},
        {Item(Kind::KeepEnemiesActive),
         "GAMEPLAY EDIT: keep all placed native actors simulating, patrolling and animating regardless "
         "of distance or the original activation budget. Scripted holds and deaths remain intact. "
         "Changes RNG and encounters; can cost more CPU. Off restores source distance/budget activation "
         "at its next check."},
        {Item(Kind::EnemySightDistance),
         "GAMEPLAY EDIT: scale native notice, recognition, forgetting and corpse-detection distances, "
         "including guards approaching bait. Sight angles, terrain checks and activation remain "
         "original. 100% restores source ranges; resets on a new area."},
        {Item(Kind::QuickShurikenEvasion),
         "GAMEPLAY EDIT: alert armed enemies use their own sidestep as soon as the player aims a "
         "shuriken at them, at most once per second. Requires clear terrain sight and an available "
         "dodge; does not interrupt attacks, injuries, scripts or forced navigation. Off keeps M2's "
         "original chance to evade thrown projectiles."},
        {Item(Kind::StrictCorpseVisibility),
         "GAMEPLAY EDIT: corpse discoveries also require clear terrain sight from the guard's eye height "
         "to the animated corpse root. M2's original half-height-to-position ray, scan cadence, range, "
         "facing and shared alerts still apply. Off restores the original single ray."},
        {Item(Kind::MultiTargetAttacks),
         "GAMEPLAY EDIT: player melee swings can keep hitting new enemies throughout their active "
         "frames. Each striking limb can hit a given enemy once per swing. Damage, blocks, recoil, "
         "weapon clashes and swing timing stay native. Off restores M2's original hit consumption."},
        {Item(Kind::ForwardMeleeAssist),
         "GAMEPLAY EDIT: prefer a nearby enemy in front with a clear terrain path and retain it through "
         "a combo. Turn only during the original wind-up; reach, damage and active frames stay native. "
         "Stealth, ranged, backward and airborne attacks keep their original controls. Off restores M2's "
         "original nearest-target selection and steering."},
        {Item(Kind::RepeatDetectionDamage),
         "GAMEPLAY EDIT: each guard's first direct sighting deals normal damage. After fully calming "
         "down, seeing the player again increases that guard's melee and projectile damage. Shared "
         "alarms and brief sight loss do not count. Turning this off, setting the maximum to zero, or "
         "starting a new area resets encounters."},
        {Item(Kind::GameplayPreset),
         "During a mission, apply Original, Living world, Keen guards, Relaxed stealth or Practice to "
         "activation, sight, cutscene speed and practice tools. Resets other optional gameplay tweaks "
         "and disables armour. Keeps graphics, character overrides, inventory and mission progress. "
         "Sight and practice tools reset on a new area; activation and cutscene speed remain saved."},
        {Item(Kind::NeverNoticed),
         "Guards ignore the player and corpses and return to their original idle/patrol behavior. "
         "Already committed attacks and projectiles can still hurt; use God mode for protection. "
         "Scripted sequences and fights against other actors remain active. Resets on a new area."},
        {Item(Kind::ResetSimulationTweaks),
         "Restore normal simulation speed, original sight and activation, native stance buttons, and "
         "disable optional walking/sheathing, dismemberment, enemy/combat tweaks, God mode, never "
         "noticed, bleeding and click tools. Keeps graphics, character overrides, armour, inventory and "
         "the current mission state."},
        {Item(Kind::RestoreDefaults),
         "Reset all saved preferences and debug tools, including character overrides and simulation "
         "tweaks. Keeps the current mission, armour and inventory; does not undo actor edits, kills or "
         "campaign progress."},
        {Item(Kind::SavestateSlot),
         "Select one of five native M2 save slots. These are separate from Dravel slots and require the "
         "same game version."},
        {Item(Kind::SaveState),
         "F11 saves native M2 gameplay or a 3D cutscene, including imported M1 stages. Overwrites the "
         "selected M2 slot, separate from Dravel slots. Retains campaign/retry context, overrides and "
         "presentation effects."},
        {Item(Kind::LoadState),
         "F12 loads the selected M2 state and pauses until F3. Open native M2 first; imported M1 states "
         "require the same stage, source character, layout and language. Current graphics remain in use. "
         "Loading does not write campaign progress."},
        {Item(Kind::RewindHistory),
         "Record up to 30 seconds of native M2 gameplay and 3D cutscenes, including imported M1 stages. "
         "Ctrl+F12 plays backward; the timeline seeks or plays forward, and F3 resumes from the selected "
         "state. Menus and movie playback are omitted. Export selected frames or import a M2 recording "
         "under General. History uses at most 96 MiB and may be shorter for large scenes."},
        {Item(Kind::Rewind),
         "Record up to 30 seconds of native M2 gameplay and 3D cutscenes, including imported M1 stages. "
         "Ctrl+F12 plays backward; the timeline seeks or plays forward, and F3 resumes from the selected "
         "state. Menus and movie playback are omitted. Export selected frames or import a M2 recording "
         "under General. History uses at most 96 MiB and may be shorter for large scenes."},
        {Item(Kind::HighDefinitionText),
         "Sharp health, Ki and item digits, equipment counts, results numbers and clearer disc-derived "
         "briefing calligraphy. Story dialogue and menu descriptions already use outline text. HUD icons "
         "and menu artwork use the independent Replacement artwork switch and M2 pack."},
        {Item(Kind::BlobShadows),
         "M2's original ground shadow beneath living characters, shaped by their native foot contacts "
         "and floor heights. Also works on imported M1 stages and follows the authored rules in "
         "cutscenes. Separate from dynamic model shadows; changes drawing only."},
        {Item(Kind::DistantScenery),
         "Draw doors, training signs and other scenery outside the source camera's range when fog is "
         "disabled or extended, or while using a custom camera. Current positions and destroyed objects "
         "are respected. Collision, triggers and activation stay unchanged. Off restores source drawing."},
        {Item(Kind::DeathPoolBeneathPlayer),
         "Add a pool beneath the player's finished, grounded corpse when the native death has no pool. "
         "Uses the death style, size and retention settings. Existing source pools still follow Death "
         "pool / star; this option does not duplicate them."},
        {Item::rumble(RumbleAction::TargetHit),
         "Native M2's pulses when hitting animals or breakable scenery."},
        {Item::rumble(RumbleAction::Knockdown),
         "Native M2's knockback, ground impact and damaging-fall pulses."},
        {Item::rumble(RumbleAction::HeavyLanding),
         "Native M2's landing pulse after an aerial attack. Ordinary jumps and flips do not request "
         "vibration."},
};

// Every kind, each payload kind with a few payloads (every rumble action).
std::vector<Item> every_item() {
    // The list may hold equal items, for instance if a payload kind built plainly matches one
    // built with its factory below. That does no harm, as the tests only ask questions about each
    // item and change nothing.
    std::vector<Item> items;
    // Relies on the kinds being numbered from 0 up to kKinds - 1 without gaps. A kind numbered
    // outside that range would be skipped silently, so its row would go untested unless it is
    // added by hand.
    for (size_t k = 0; k < Item::kKinds; ++k) items.push_back(Item(static_cast<Kind>(k)));
    // The counter is eight bits wide, so kRumbleActions has to stay at 255 or below. With a larger
    // bound the counter would wrap from 255 to 0 and the loop would not end.
    for (uint8_t a = 0; a < morvek_core::effects::kRumbleActions; ++a)
        items.push_back(Item::rumble(static_cast<RumbleAction>(a)));
    // Axes 0, 1 and 2, each for a teleport row and a light row, which adds six items. None of them
    // is in a table, so they must be available in both runtimes and keep their own help.
    for (uint64_t axis = 0; axis < 3; ++axis) {
        items.push_back(Item::teleport(axis));
        items.push_back(Item::light(axis));
    }
    // Two inventory arguments at opposite ends: a small one and one that needs more than 32 bits.
    // Cut to 32 bits, 1 << 50 would become 0, so the second keeps a wide payload in the set. The
    // ull suffix is required because shifting a plain int by 50 places is undefined.
    items.push_back(Item::inventory(1));
    items.push_back(Item::inventory(1ull << 50));
    return items;
}

// Gives the table's answer in the shape the tests compare against: the text if the item is listed,
// empty if not. For Carry the Main table yields its vibration text, while for Landing it yields
// nothing. The search is linear and stops at the first match, so a second entry for the same item
// would be ignored without notice.
std::optional<std::string_view> listed(const std::vector<Text>& table, const Item& item) {
    for (const Text& t : table)
        if (t.item == item) return t.text;
    // Empty is a real expectation here, not an error: it means the row must be available, or must
    // keep its own help.
    return std::nullopt;
}

// Label for failure messages, made of the kind's number and the payload. Kind 12 with payload 3
// reads "12/3". The number is the enumerator's value, the same one the loop in every_item counts
// through, so a failing row can be found from it.
std::string name(const Item& item) {
    return std::to_string(static_cast<unsigned>(item.kind())) + "/" + std::to_string(item.payload());
}

TEST(RuntimeUnavailable, MainGameRefusesOnlyItsListedRows) {
    // Comparing the two optionals checks both directions at once. Two empty values are equal, an
    // empty one never equals a text, and two texts are compared by their characters. A row refused
    // without being listed, a listed row that is allowed, and a changed word each fail.
    for (const Item& item : every_item())
        EXPECT_EQ(unavailable(Runtime::Main, item), listed(kMainUnavailable, item)) << name(item);
}

TEST(RuntimeUnavailable, NativePlayRefusesOnlyItsListedRows) {
    for (const Item& item : every_item()) {
        // The table has no entry for this row, so the lookup would return empty while Native does
        // refuse it. Without the skip the comparison would fail; the checks after the loop cover
        // the row instead. The Main test needs no such skip because the row is available there.
        if (item.kind() == Kind::EnglishShuriken) continue;
        EXPECT_EQ(unavailable(Runtime::Native, item), listed(kNativeUnavailable, item)) << name(item);
    }
    // Its wording is the implementer's: two sentences, the label correction
    // and the native game's own item names.
    const auto shuriken = unavailable(Runtime::Native, Item(Kind::EnglishShuriken));
    // Must be an ASSERT: the lines below dereference the optional, which is undefined when it is
    // empty, so the test has to stop here if there is no refusal.
    ASSERT_TRUE(shuriken);
    // The search is case sensitive and returns npos when the phrase is absent. The rest of the
    // sentence may be reworded freely as long as this phrase and the next one survive.
    EXPECT_NE(shuriken->find("English shop label"), std::string_view::npos);
    EXPECT_NE(shuriken->find("Japanese item names"), std::string_view::npos);
    // Sentences are counted by their full stops, so an abbreviation, a decimal point or an
    // ellipsis in the text would raise the count above 2 and fail the test.
    EXPECT_EQ(std::count(shuriken->begin(), shuriken->end(), '.'), 2);
    EXPECT_FALSE(unavailable(Runtime::Main, Item(Kind::EnglishShuriken)));
}

// Takes one rumble action from each refusal table and asks about it in both runtimes. Landing is
// refused only under Native and Carry only under Main, so the answer has to depend on the payload
// as well as on the runtime. A rule that looked at the kind alone would give both actions the same
// answer and fail. These expectations are written out by hand and do not go through the tables.
TEST(RuntimeUnavailable, VibrationRowsOfOneGameOnly) {
    const Item landing = Item::rumble(RumbleAction::Landing);
    const Item carry = Item::rumble(RumbleAction::Carry);
    EXPECT_FALSE(unavailable(Runtime::Main, landing));
    EXPECT_TRUE(unavailable(Runtime::Native, landing));
    EXPECT_TRUE(unavailable(Runtime::Main, carry));
    EXPECT_FALSE(unavailable(Runtime::Native, carry));
}

TEST(RuntimeHelp, NativePlayReplacesTheListedRowsOnly) {
    // Kept as a named string outside the loop so that its buffer stays alive and at one address.
    // The pointer comparisons below depend on both.
    const std::string ordinary = "the row's own help";
    for (const Item& item : every_item()) {
        // Adds the item's label to any failure in this pass of the loop, so the expectations below
        // need no message of their own.
        SCOPED_TRACE(name(item));
        // Compares addresses, not characters: Main must hand back a view of the caller's own
        // buffer. A copy with equal text would fail.
        EXPECT_EQ(help(Runtime::Main, item, ordinary).data(), ordinary.data());
        const std::string_view shown = help(Runtime::Native, item, ordinary);
        // The table decides which check applies. CircleAction, for example, is listed and must
        // show the replacement, while GodMode is not and must fall through to the caller's text.
        if (const auto replaced = listed(kNativeHelp, item)) {
            // Compared by characters, because the expected text is a literal of this test and need
            // not share an address with the implementation's constant.
            EXPECT_EQ(shown, *replaced);
        } else {
            EXPECT_EQ(shown.data(), ordinary.data());
        }
    }
}

// The window asks for every visible row each frame: the answers are views
// of the same constant texts every time, never of a copy.
TEST(RuntimeTexts, AnswersAreViewsOfConstants) {
    const std::string ordinary = "own";
    for (const Item& item : every_item()) {
        for (Runtime runtime : {Runtime::Main, Runtime::Native}) {
            const auto first = unavailable(runtime, item);
            const auto second = unavailable(runtime, item);
            // Has to stop the test on a mismatch, since the check below dereferences both answers
            // after testing only the first one. Two empty answers pass and leave nothing more to
            // compare.
            ASSERT_EQ(first.has_value(), second.has_value());
            if (first) {
                // Equal addresses from two calls show that the text was not built afresh for each
                // call, which comparing characters could not tell.
                EXPECT_EQ(first->data(), second->data()) << name(item);
            }
        }
        const std::string_view replaced = help(Runtime::Native, item, ordinary);
        // A result that starts at a different address than the caller's buffer is taken as a
        // replacement, so the help table is not consulted here. Rows that keep their own help are
        // skipped, as their address follows whatever text is passed in.
        if (replaced.data() != ordinary.data()) {
            // Asks again with a different fallback text. The address must not change, which shows
            // that a replacement depends on the runtime and item and not on the text it replaces.
            EXPECT_EQ(replaced.data(), help(Runtime::Native, item, "another").data()) << name(item);
        }
    }
}

// An edit that names a row must get exactly the answer the row itself gets. The four rows cover
// the possible cases: GuardControls and Landing are refused under Native only, SoundTriggers under
// Main only, and GodMode in neither. With two runtimes and two kinds of edit that makes 16
// comparisons.
TEST(RuntimeUnavailableEdit, RowEditsAnswerAsTheirRow) {
    const Item rows[] = {Item(Kind::GuardControls), Item(Kind::SoundTriggers), Item::rumble(RumbleAction::Landing),
                         Item(Kind::GodMode)};
    for (const Item& row : rows)
        for (Runtime runtime : {Runtime::Main, Runtime::Native}) {
            // The edit passes -1 here and 1 in the check after the loop; the refusal has to come
            // from the row, whichever number is carried.
            EXPECT_EQ(unavailable_edit(runtime, Edit{Edit::Apply{row, -1}}), unavailable(runtime, row)) << name(row);
            EXPECT_EQ(unavailable_edit(runtime, Edit{Edit::Reset{row}}), unavailable(runtime, row)) << name(row);
        }
    // The comparisons in the loop would also hold if both functions returned empty for everything.
    // These two lines rule that out by demanding an actual refusal, one for Apply and one for
    // Reset, each in the runtime that lists the row.
    EXPECT_TRUE(unavailable_edit(Runtime::Native, Edit{Edit::Apply{Item(Kind::GuardControls), 1}}));
    EXPECT_TRUE(unavailable_edit(Runtime::Main, Edit{Edit::Reset{Item(Kind::SoundTriggers)}}));
}

// Covers edits that are not an Apply or Reset of a row, so there is no row answer to borrow. The
// 19 samples must be allowed in both runtimes, and their member values are just examples.
// ExportMoves is among them although ImportMoves is refused under Native, which agrees with the
// refusal text saying that export is available. A new edit type without a row belongs in this list
// if it should be allowed in both.
TEST(RuntimeUnavailableEdit, OnlyTheMovesImportIsRefusedWithoutARow) {
    const Edit others[] = {
        {Edit::SeekWeather{3}},      {Edit::SelectCampaign{1}},  {Edit::Preference{}},     {Edit::VisualPreset{}},
        {Edit::GameplayPreset{4}},   {Edit::TeleportAxis{0, 5}}, {Edit::OpenBenchmarks{}}, {Edit::OpenPresets{}},
        {Edit::OpenControls{}},      {Edit::ToggleRandomizer{}}, {Edit::SaveDiagnostics{}}, {Edit::SeekRewind{9}},
        {Edit::Resume{}},            {Edit::PlayRewindForward{}}, {Edit::RewindRange{1, 2}}, {Edit::ExportRewind{}},
        {Edit::ImportRewind{}},      {Edit::ExportMoves{}},      {Edit::RecordedView{true}},
    };
    // On failure the message prints the index of the alternative held in the edit's change member,
    // since these edits have no item from which to make a label.
    for (const Edit& edit : others)
        for (Runtime runtime : {Runtime::Main, Runtime::Native})
            EXPECT_FALSE(unavailable_edit(runtime, edit)) << edit.change.index();
    const Edit import{Edit::ImportMoves{}};
    EXPECT_FALSE(unavailable_edit(Runtime::Main, import));
    // No ASSERT is needed before this comparison: an empty optional compared with a text is simply
    // unequal, so a missing refusal fails here without being dereferenced. The text is written out
    // in place because the tables are keyed by item and this edit has none.
    EXPECT_EQ(unavailable_edit(Runtime::Native, import),
              "This imports Brennomar moves into M1. Native M2 already reads them from the running JP disc; "
              "select Brennomar under Unarmed style. Export is available here for use in M1 on other devices.");
}

}  // namespace
}  // namespace morvek_pc::settings::runtime
