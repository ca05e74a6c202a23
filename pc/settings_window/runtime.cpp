/*
 * Answers, for a settings row and the game now running, whether the row can be used and which help
 * text to show. Both questions split on the runtime first, then pick a text by the row's kind, and
 * vibration rows are split once more by their action. An empty optional means no special
 * treatment: the row stays usable, or keeps the help the caller passed in. The texts are views of
 * string constants, apart from the rewind help, which is built on first use and then kept. Refusal
 * and native help are looked up separately, so neither answer depends on the other.
 */
#include "pc/settings_window/runtime.h"

#include "assets/format.h"
#include "pc/rewind/history.h"
#include "pc/settings_window/overlay.h"

namespace morvek_pc::settings::runtime {

namespace {

using Kind = menu::Item::Kind;
using morvek_core::effects::RumbleAction;

// Reasons a row is unavailable.
constexpr std::string_view kNativeOnly =
    "Available during native Morvek 2 Japan play. Use F6 to select an imported JP mission first.";
// Given in the main game to the sound-trigger row alone, in place of the general native-only text
// with its advice to import a mission.
constexpr std::string_view kSoundTriggers =
    "Sound-trigger inspection is available during native Morvek 2 Japan play.";
// Covers the four vibration actions that the main-game lookup refuses. The native lookup refuses
// five others, and no action stands in both lists.
constexpr std::string_view kNativeVibration =
    "This source vibration event is specific to native Morvek 2.";
// Adjacent literals are joined with nothing between them, so every piece but the last carries its
// own trailing space. Without it the last word of one piece and the first word of the next would
// run together on screen. The same holds for the longer texts below.
constexpr std::string_view kGuardControls =
    "Native M2 already has its original guard/dodge stance. Use Shift / Circle action to choose Circle "
    "or R1; this extra M1 R1 controller does not apply.";
constexpr std::string_view kGuardDraw =
    "This automatic draw option belongs to M1's extra R1 guard controller. Native M2 keeps its original "
    "weapon state when guarding; draw with an attack before blocking.";
constexpr std::string_view kStaySheathed =
    "Native M2 already preserves the current weapon state after injury and knockdown. This option "
    "changes M1's automatic draw after recovery; it is not needed here.";
constexpr std::string_view kModernLightning =
    "This redraws Zeth-Ur's M1 lightning attack. Native M2 does not emit that effect; weather lightning "
    "is controlled separately under Weather.";
constexpr std::string_view kAlternateDeaths =
    "Native M2 already randomly chooses among five ordinary collapse motions for all three heroes. This "
    "option varies M1's fixed player collapse; M2 retains its original death selection, special deaths "
    "and RNG.";
constexpr std::string_view kShopLighting =
    "This relights the room in M1's equipment-screen artwork. Native M2 uses a different equipment "
    "screen without that room.";
// Belongs to the row of kind CustomMapTimer; the constant and the kind have different names, so
// search for both when changing it.
constexpr std::string_view kTrialTimer =
    "This controls the timer in M1's Mission editor challenges and custom maps. Native M2 does not use "
    "that timer.";
// Worded in the plural because three row kinds return it: the local burning sound, its volume and
// its hearing range. New wording has to fit all three.
constexpr std::string_view kBurningSound =
    "These controls change M1's repeating burning-body crackle. Native M2's burn effect does not emit "
    "that loop; its original fire and injury sounds are unchanged.";
// Five vibration actions share this text, so it says "this action" and leaves it to the row to
// show which one is meant.
constexpr std::string_view kVibrationNotEmitted =
    "Native M2 does not emit a vibration request for this action. Its original motor events are "
    "controlled by the other rows.";
constexpr std::string_view kIndependentAttacks =
    "Native M2 already gives each fighter its own attack cooldown. This option removes M1's shared "
    "cooldown and is not needed here.";
constexpr std::string_view kQuickTurns =
    "This changes M1's rapid turnaround command at a patrol loop boundary. Native M2 follows each "
    "authored waypoint turn at the actor's normal turn rate and has no corresponding command.";
// Names no feature because it answers for a kind value outside the declared table, not for a
// particular row.
constexpr std::string_view kNotImplemented =
    "Not implemented in native Morvek 2 JP yet. Available in Dravel; saved preferences are preserved.";
// Its wording is ours: the disc's title of the item is not quoted.
constexpr std::string_view kEnglishShuriken =
    "This corrects the English shop label of M1's throwing-star item to Shuriken. Native M2 uses its own "
    "Japanese item names, so the correction does not apply.";

// Native help that replaces a row's own.
constexpr std::string_view kHelpCircleAction =
    "Default keeps native M2 controls for every model and moveset: Circle holds the guard stance, "
    "directions dodge, and R1 crouches. Blocking needs a drawn weapon and a frontal attack. Crouch "
    "explicitly swaps Circle and R1. Rebind physical buttons under General > Controls.";
// Restates the default Circle and R1 roles given in the Circle action text above, so the two texts
// have to change together.
constexpr std::string_view kHelpCameraRelativeControls =
    "Camera-relative movement with full left-stick direction. Right stick / held right mouse orbits; "
    "click right stick to recenter. Attack + direction keeps the current facing for directional attacks. "
    "By default Circle guards and R1 crouches; Shift / Circle action can change this. Ledges, walls, "
    "underwater swimming and item aiming keep their original controls. Off restores classic controls.";
constexpr std::string_view kHelpCircleConfirms =
    "Circle / East confirms in F1, mission selection, results and retry/death prompts; Cross / South "
    "goes back. Off reverses them. Equipment uses confirm to add and back to remove; Start/Enter begins. "
    "Physical menu buttons ignore gameplay remapping. Enter/Esc keep their keyboard actions; gameplay "
    "and cutscene skip buttons retain their source controls.";
constexpr std::string_view kHelpWalking =
    "GAMEPLAY EDIT: lightly tilt the movement stick or hold the rebindable Walk modifier to use M2's "
    "original ninja/kunoichi walking cycle. Full tilt runs. Classic controls walk forward; "
    "camera-relative controls walk in any direction. Weapons, attacks, crouching, swimming and collision "
    "keep their native rules. Off restores the selected moveset's running clips.";
constexpr std::string_view kHelpWalkRunThreshold =
    "Stick travel after the circular deadzone. Below this walks, above it runs, with a small margin to "
    "prevent jitter. The Walk modifier always walks. Original M2 ninja/kunoichi speeds are 38/31 units "
    "per tick. No extra sight or damage bonus.";
// This option is the condition for five rows below: unarmed attacks, speed, detection, damage and
// one-hit death. Each of their texts names it again, because a lookup returns the text of one row
// with nothing from its neighbours.
constexpr std::string_view kHelpDrawSheathe =
    "GAMEPLAY EDIT: press Draw / sheathe (H by default; rebind under General > Controls) to play the "
    "active moveset's native draw/stow transition and weapon sounds. Available in grounded free stances; "
    "cannot cancel attacks, injuries, jumps or scripts. Enables the sheathed speed, detection and damage "
    "options. Off removes these edits and leaves M2's current weapon state and original controls intact.";
constexpr std::string_view kHelpUnarmedWhileSheathed =
    "GAMEPLAY EDIT: with Draw / sheathe enabled and weapons stowed, use the selected grounded "
    "punches/kicks and combos. Draw explicitly to use your armed moveset. Existing weapons, voices and "
    "source stealth kills are retained. Disabling lets the active attack finish. Off by default.";
constexpr std::string_view kHelpUnarmedStyle =
    "Brennomar uses the current Japanese M2 disc, including its original hit frames and striking limbs. "
    "Murreth uses your connected Dravel disc. The style changes after the active attack finishes; your "
    "armed moveset is retained.";
// The percent sign is written singly because this text is returned as it stands and does not pass
// through a formatter.
constexpr std::string_view kHelpSheathedSpeed =
    "With Draw / sheathe enabled and the weapon stowed, scale forward/backward running and optional "
    "walking. 100% keeps source speed. Turning, crouching, dodges, jumps, attacks and collision rules "
    "are unchanged.";
constexpr std::string_view kHelpSheathedDetection =
    "With Draw / sheathe enabled and the weapon stowed, scale direct player sight distances, including "
    "guards approaching bait. Stacks with enemy sight-distance settings. Shared alerts, corpse sight and "
    "line-of-sight rules are unchanged.";
constexpr std::string_view kHelpSheathedDamage =
    "With Draw / sheathe enabled and the weapon stowed, multiply health damage from melee and "
    "item/projectile hits. 100% keeps source damage. Recoil, falling and ongoing poison retain their "
    "original rules; God mode still protects you.";
// Has to agree with the damage text above. With a multiplier of 50% a hit costs half its health
// damage, but once this row is on the multiplier no longer counts and the same hit kills.
constexpr std::string_view kHelpSheathedOneHitDeath =
    "With Draw / sheathe enabled and the weapon stowed, any damaging melee or item/projectile hit is "
    "fatal. Replaces the damage multiplier; God mode and resurrection items retain their original rules.";
constexpr std::string_view kHelpOstravinDismemberment =
    "GAMEPLAY EDIT: adapts the optional Ostravin head/forearm rules to M2's skeleton and terrain. Rear "
    "stealth kills roll at their first authored blood event; combat deaths roll during recovery. "
    "Excludes bosses and animals. Changes gameplay RNG; off by default.";
// The 4% is part of the literal and is not read from the setting, so a different default needs a
// different text here.
constexpr std::string_view kHelpStealthKillHead =
    "Chance at the first source blood event in a rear stealth kill. Default 4%; other stealth-kill "
    "directions do not sever limbs.";
constexpr std::string_view kHelpDrelwinExecutionScene =
    "Only applies to Vendaryo's Drelwin execution in imported M1 Mission 5. Uses the existing OV "
    "camera/head sequence with Dravel dialogue and audio. Enable before the scene starts; native M2 "
    "campaign scenes are unchanged.";
constexpr std::string_view kHelpBehaviorProfiles =
    "GAMEPLAY EDIT: optional decisions for ordinary native guards, including on imported M1 stages. "
    "Bosses, story actors, civilians, animals and mission targets retain their native AI. Original AI is "
    "the default; native perception, attack motions, damage and collision remain.";
constexpr std::string_view kHelpCombatProfile =
    "Coward retreats and can call one reinforcement group per alert after reaching cover. Reckless "
    "closes in and attacks; Cautious retreats and waits for openings; Flanker uses available native "
    "sidesteps; Watchman adapts to health, distance and the target's attacks. Native weapon reach and "
    "combo frames apply. Profiles request no combat items; original injury cures remain.";
constexpr std::string_view kHelpUndetectedBehavior =
    "Keep the authored routine, follow an existing M2 patrol route (look out if none), look around from "
    "one spot, or turn toward the player. Sleeping, bait investigation and scripted actions retain their "
    "native behavior.";
// The starting missions are literal numbers as well. By this text, Mission 3 has profiles on Hard,
// where they start at 2, but not on Normal, where they start at 4.
constexpr std::string_view kHelpLaterMissionProgression =
    "Start applying profiles at Mission 6 on Easy, 4 on Normal or 2 on Hard in the current protagonist's "
    "campaign. Imported M1 stages use their original mission order. Off applies profiles from the start.";
// Zero means "no aid" here, while in the reinforcement limit text below zero means "no limit".
// Keep the two meanings apart when editing either one.
constexpr std::string_view kHelpReinforcementCount =
    "Optional aid for Coward profiles and witnessed kills: one group per placed guard per alert, only "
    "beyond 16,500 units and behind terrain cover. Recruits use the caller's native guard type and "
    "cannot call more guards. 0 disables aid. Original M2 has no reinforcement caller.";
// Quotes the label of the count row, which sets the upper end of the draw. With a count of 4 a
// successful call brings 1 to 4 guards; with a count of 0 there is nothing to draw and aid stays
// off.
constexpr std::string_view kHelpRandomReinforcementCount =
    "Choose between 1 and Guards per reinforcement call for each successful optional aid request. Off "
    "uses the fixed count; 0 still disables aid. Calls respect cover and capacity.";
constexpr std::string_view kHelpWitnessedKillAid =
    "With Keep all enemies active, the nearest eligible guard who sees an ordinary armed guard die "
    "retreats to seek aid. Requires range, facing and terrain sight. Paired kills, protected actors and "
    "recruits do not request aid. Off by default.";
// Describes two cases, since the row's own number counts only while all enemies are kept active. A
// value of 40 then stops aid at 40 actors, the player and corpses included; with normal activation
// the fixed limit of 30 applies to Coward calls instead.
constexpr std::string_view kHelpReinforcementLimit =
    "With Keep all enemies active, stop optional aid at this total actor count, including the player and "
    "corpses. 0 means unlimited. With normal activation, optional Coward calls retain a 30-actor limit. "
    "Kill-all missions also retain their native quota limit. Existing actors are kept.";
// The witnessed-kill and reinforcement limit texts quote this row's label as their condition, so a
// new label means changing those two texts as well.
constexpr std::string_view kHelpKeepEnemiesActive =
    "GAMEPLAY EDIT: keep all placed native actors simulating, patrolling and animating regardless of "
    "distance or the original activation budget. Scripted holds and deaths remain intact. Changes RNG "
    "and encounters; can cost more CPU. Off restores source distance/budget activation at its next check.";
constexpr std::string_view kHelpEnemySightDistance =
    "GAMEPLAY EDIT: scale native notice, recognition, forgetting and corpse-detection distances, "
    "including guards approaching bait. Sight angles, terrain checks and activation remain original. "
    "100% restores source ranges; resets on a new area.";
constexpr std::string_view kHelpQuickShurikenEvasion =
    "GAMEPLAY EDIT: alert armed enemies use their own sidestep as soon as the player aims a shuriken at "
    "them, at most once per second. Requires clear terrain sight and an available dodge; does not "
    "interrupt attacks, injuries, scripts or forced navigation. Off keeps M2's original chance to evade "
    "thrown projectiles.";
constexpr std::string_view kHelpStrictCorpseVisibility =
    "GAMEPLAY EDIT: corpse discoveries also require clear terrain sight from the guard's eye height to "
    "the animated corpse root. M2's original half-height-to-position ray, scan cadence, range, facing "
    "and shared alerts still apply. Off restores the original single ray.";
constexpr std::string_view kHelpMultiTargetAttacks =
    "GAMEPLAY EDIT: player melee swings can keep hitting new enemies throughout their active frames. "
    "Each striking limb can hit a given enemy once per swing. Damage, blocks, recoil, weapon clashes and "
    "swing timing stay native. Off restores M2's original hit consumption.";
constexpr std::string_view kHelpForwardMeleeAssist =
    "GAMEPLAY EDIT: prefer a nearby enemy in front with a clear terrain path and retain it through a "
    "combo. Turn only during the original wind-up; reach, damage and active frames stay native. Stealth, "
    "ranged, backward and airborne attacks keep their original controls. Off restores M2's original "
    "nearest-target selection and steering.";
constexpr std::string_view kHelpRepeatDetectionDamage =
    "GAMEPLAY EDIT: each guard's first direct sighting deals normal damage. After fully calming down, "
    "seeing the player again increases that guard's melee and projectile damage. Shared alarms and brief "
    "sight loss do not count. Turning this off, setting the maximum to zero, or starting a new area "
    "resets encounters.";
// Three texts describe resets of different reach, and players choose between them by what is kept.
// This one disables armour but keeps character overrides; the simulation reset keeps both;
// restoring defaults keeps armour but clears the overrides. A change to what one of these actions
// resets has to be carried into its text by hand.
constexpr std::string_view kHelpGameplayPreset =
    "During a mission, apply Original, Living world, Keen guards, Relaxed stealth or Practice to "
    "activation, sight, cutscene speed and practice tools. Resets other optional gameplay tweaks and "
    "disables armour. Keeps graphics, character overrides, inventory and mission progress. Sight and "
    "practice tools reset on a new area; activation and cutscene speed remain saved.";
constexpr std::string_view kHelpNeverNoticed =
    "Guards ignore the player and corpses and return to their original idle/patrol behavior. Already "
    "committed attacks and projectiles can still hurt; use God mode for protection. Scripted sequences "
    "and fights against other actors remain active. Resets on a new area.";
constexpr std::string_view kHelpResetSimulationTweaks =
    "Restore normal simulation speed, original sight and activation, native stance buttons, and disable "
    "optional walking/sheathing, dismemberment, enemy/combat tweaks, God mode, never noticed, bleeding "
    "and click tools. Keeps graphics, character overrides, armour, inventory and the current mission "
    "state.";
constexpr std::string_view kHelpRestoreDefaults =
    "Reset all saved preferences and debug tools, including character overrides and simulation tweaks. "
    "Keeps the current mission, armour and inventory; does not undo actor edits, kills or campaign "
    "progress.";
// The slot count is literal text, so it does not follow a change in the number of slots. The save
// and load texts below rely on the slot chosen in this row.
constexpr std::string_view kHelpSavestateSlot =
    "Select one of five native M2 save slots. These are separate from Dravel slots and require the same "
    "game version.";
constexpr std::string_view kHelpSaveState =
    "F11 saves native M2 gameplay or a 3D cutscene, including imported M1 stages. Overwrites the "
    "selected M2 slot, separate from Dravel slots. Retains campaign/retry context, overrides and "
    "presentation effects.";
// The F3 named here is also the key that the rewind help gives for resuming. Key names are spelled
// out in these texts and are not looked up from any binding.
constexpr std::string_view kHelpLoadState =
    "F12 loads the selected M2 state and pauses until F3. Open native M2 first; imported M1 states "
    "require the same stage, source character, layout and language. Current graphics remain in use. "
    "Loading does not write campaign progress.";
// A function rather than a constant because two of its numbers come from the rewind history's own
// limits, which keeps the help in step when those limits change. Two row kinds share it.
std::string_view help_rewind() {
    // The static string is built by the first call and reused by later ones, so a window asking
    // again each frame does not format the text again. The placeholders are filled in order,
    // seconds first and then memory. Shifting right by 20 divides by 1,048,576, turning bytes into
    // whole MiB: a budget of 268,435,456 bytes would read as 256, and a part of a MiB would be
    // dropped.
    static const std::string text = morvek_assets::format(
        "Record up to {} seconds of native M2 gameplay and 3D cutscenes, including imported M1 stages. "
        "Ctrl+F12 plays backward; the timeline seeks or plays forward, and F3 resumes from the selected "
        "state. Menus and movie playback are omitted. Export selected frames or import a M2 recording under "
        "General. History uses at most {} MiB and may be shorter for large scenes.",
        rewind::kMostSeconds, rewind::kMemoryBudget >> 20);
    // The result is a view into the static string, which lives until the program ends. With an
    // ordinary local string the view would dangle as soon as the function returned.
    return text;
}
constexpr std::string_view kHelpHighDefinitionText =
    "Sharp health, Ki and item digits, equipment counts, results numbers and clearer disc-derived "
    "briefing calligraphy. Story dialogue and menu descriptions already use outline text. HUD icons and "
    "menu artwork use the independent Replacement artwork switch and M2 pack.";
constexpr std::string_view kHelpBlobShadows =
    "M2's original ground shadow beneath living characters, shaped by their native foot contacts and "
    "floor heights. Also works on imported M1 stages and follows the authored rules in cutscenes. "
    "Separate from dynamic model shadows; changes drawing only.";
constexpr std::string_view kHelpDistantScenery =
    "Draw doors, training signs and other scenery outside the source camera's range when fog is disabled "
    "or extended, or while using a custom camera. Current positions and destroyed objects are respected. "
    "Collision, triggers and activation stay unchanged. Off restores source drawing.";
constexpr std::string_view kHelpDeathPoolBeneathPlayer =
    "Add a pool beneath the player's finished, grounded corpse when the native death has no pool. Uses "
    "the death style, size and retention settings. Existing source pools still follow Death pool / star; "
    "this option does not duplicate them.";
// This and the next two texts belong to vibration actions that neither runtime refuses. They say
// what the pulse stands for in native play, where it differs from the row's ordinary help.
constexpr std::string_view kHelpRumbleTargetHit =
    "Native M2's pulses when hitting animals or breakable scenery.";
constexpr std::string_view kHelpRumbleKnockdown =
    "Native M2's knockback, ground impact and damaging-fall pulses.";
constexpr std::string_view kHelpRumbleHeavyLanding =
    "Native M2's landing pulse after an aerial attack. Ordinary jumps and flips do not request vibration.";

// An edit without a row.
constexpr std::string_view kImportMoves =
    "This imports Brennomar moves into M1. Native M2 already reads them from the running JP disc; select "
    "Brennomar under Unarmed style. Export is available here for use in M1 on other devices.";

// Lists only the rows the main game refuses; a kind not named here counts as usable. A new row
// that needs native play therefore has to be added by hand, or the main game will offer it.
std::optional<std::string_view> unavailable_in_main(const menu::Item& item) {
    switch (item.kind()) {
        case Kind::JpMissionSelection:
        case Kind::IntegrationDiagnostics:
        case Kind::QuickLauncher:
            return kNativeOnly;
        case Kind::SoundTriggers:
            return kSoundTriggers;
        // Vibration rows share one kind and differ in their action, so the kind alone cannot
        // decide. The action is read only inside this case, where it is known that the row is a
        // vibration row.
        case Kind::Rumble:
            switch (item.action()) {
                case RumbleAction::Carry:
                case RumbleAction::Drowning:
                case RumbleAction::Scenery:
                case RumbleAction::Detection:
                    return kNativeVibration;
                // Returning here as well as in the named cases means that control cannot fall out
                // of the inner switch into the outer default.
                default:
                    return std::nullopt;
            }
        default:
            return std::nullopt;
    }
}

// The range test has to come before the switch. A value equal to or above the number of kinds
// would otherwise reach the default and be reported as usable. With 100 kinds the valid values run
// from 0 to 99, and 100 is already refused.
std::optional<std::string_view> unavailable_in_native(const menu::Item& item) {
    // Every kind is one the native window lists; a kind past the table
    // (none is declared) would be a row it does not have.
    if (static_cast<size_t>(item.kind()) >= menu::Item::kKinds) return kNotImplemented;
    switch (item.kind()) {
        case Kind::GuardControls:
            return kGuardControls;
        case Kind::GuardDrawsWeapon:
            return kGuardDraw;
        case Kind::StaySheathed:
            return kStaySheathed;
        case Kind::ModernLightning:
            return kModernLightning;
        case Kind::AlternatePlayerDeaths:
            return kAlternateDeaths;
        case Kind::ShopLighting:
            return kShopLighting;
        case Kind::CustomMapTimer:
            return kTrialTimer;
        // Three kinds fall through to one answer, because without the crackling loop there is
        // nothing for its switch, volume or range to act on.
        case Kind::LocalBurningSound:
        case Kind::BurningVolume:
        case Kind::BurningHearingRange:
            return kBurningSound;
        // The actions refused here are those for which native play sends no request. Carry, for
        // example, is refused in the main game but usable here, while WeaponClash is the other way
        // round.
        case Kind::Rumble:
            switch (item.action()) {
                case RumbleAction::WeaponClash:
                case RumbleAction::JumpCollision:
                case RumbleAction::Landing:
                case RumbleAction::FlipLanding:
                case RumbleAction::WaterEntry:
                    return kVibrationNotEmitted;
                default:
                    return std::nullopt;
            }
        case Kind::IndependentAttacks:
            return kIndependentAttacks;
        case Kind::PatrolQuickTurns:
            return kQuickTurns;
        case Kind::EnglishShuriken:
            return kEnglishShuriken;
        // In native play, too, a declared kind without a case is usable. The range test above does
        // not catch a newly added kind, so a row without meaning in native play needs its own case
        // here.
        default:
            return std::nullopt;
    }
}

// Looks up the replacement help for native play, with an empty result for rows whose ordinary help
// still fits. Kinds refused outright in native play have no case here, since their refusal text
// already explains the difference.
std::optional<std::string_view> native_help(const menu::Item& item) {
    switch (item.kind()) {
        case Kind::CircleAction:
            return kHelpCircleAction;
        case Kind::CameraRelativeControls:
            return kHelpCameraRelativeControls;
        case Kind::CircleConfirms:
            return kHelpCircleConfirms;
        case Kind::Walking:
            return kHelpWalking;
        case Kind::WalkRunThreshold:
            return kHelpWalkRunThreshold;
        case Kind::DrawSheathe:
            return kHelpDrawSheathe;
        case Kind::UnarmedWhileSheathed:
            return kHelpUnarmedWhileSheathed;
        case Kind::UnarmedStyle:
            return kHelpUnarmedStyle;
        case Kind::SheathedSpeed:
            return kHelpSheathedSpeed;
        case Kind::SheathedDetection:
            return kHelpSheathedDetection;
        case Kind::SheathedDamage:
            return kHelpSheathedDamage;
        case Kind::SheathedOneHitDeath:
            return kHelpSheathedOneHitDeath;
        case Kind::OstravinDismemberment:
            return kHelpOstravinDismemberment;
        case Kind::StealthKillHead:
            return kHelpStealthKillHead;
        case Kind::DrelwinExecutionScene:
            return kHelpDrelwinExecutionScene;
        case Kind::BehaviorProfiles:
            return kHelpBehaviorProfiles;
        case Kind::CombatProfile:
            return kHelpCombatProfile;
        case Kind::UndetectedBehavior:
            return kHelpUndetectedBehavior;
        case Kind::LaterMissionProgression:
            return kHelpLaterMissionProgression;
        case Kind::ReinforcementCount:
            return kHelpReinforcementCount;
        case Kind::RandomReinforcementCount:
            return kHelpRandomReinforcementCount;
        case Kind::WitnessedKillAid:
            return kHelpWitnessedKillAid;
        case Kind::ReinforcementLimit:
            return kHelpReinforcementLimit;
        case Kind::KeepEnemiesActive:
            return kHelpKeepEnemiesActive;
        case Kind::EnemySightDistance:
            return kHelpEnemySightDistance;
        case Kind::QuickShurikenEvasion:
            return kHelpQuickShurikenEvasion;
        case Kind::StrictCorpseVisibility:
            return kHelpStrictCorpseVisibility;
        case Kind::MultiTargetAttacks:
            return kHelpMultiTargetAttacks;
        case Kind::ForwardMeleeAssist:
            return kHelpForwardMeleeAssist;
        case Kind::RepeatDetectionDamage:
            return kHelpRepeatDetectionDamage;
        case Kind::GameplayPreset:
            return kHelpGameplayPreset;
        case Kind::NeverNoticed:
            return kHelpNeverNoticed;
        case Kind::ResetSimulationTweaks:
            return kHelpResetSimulationTweaks;
        case Kind::RestoreDefaults:
            return kHelpRestoreDefaults;
        case Kind::SavestateSlot:
            return kHelpSavestateSlot;
        case Kind::SaveState:
            return kHelpSaveState;
        case Kind::LoadState:
            return kHelpLoadState;
        // Rewind and RewindHistory both return the same view, so the two rows cannot drift apart
        // in what they promise about length and memory.
        case Kind::Rewind:
            return help_rewind();
        case Kind::HighDefinitionText:
            return kHelpHighDefinitionText;
        case Kind::BlobShadows:
            return kHelpBlobShadows;
        case Kind::DistantScenery:
            return kHelpDistantScenery;
        case Kind::DeathPoolBeneathPlayer:
            return kHelpDeathPoolBeneathPlayer;
        case Kind::RewindHistory:
            return help_rewind();
        // Only three actions have a native text. The five that native play refuses take the inner
        // default, so such a row still has its ordinary help beside the reason for the refusal.
        case Kind::Rumble:
            switch (item.action()) {
                case RumbleAction::TargetHit:
                    return kHelpRumbleTargetHit;
                case RumbleAction::Knockdown:
                    return kHelpRumbleKnockdown;
                case RumbleAction::HeavyLanding:
                    return kHelpRumbleHeavyLanding;
                default:
                    return std::nullopt;
            }
        // An empty result, not an empty text, is what lets the caller tell "keep the row's own
        // help" from a replacement.
        default:
            return std::nullopt;
    }
}

}  // namespace

// Anything other than Main takes the native lookup, so a third runtime value would be treated as
// native until it is given a branch of its own.
std::optional<std::string_view> unavailable(Runtime runtime, const menu::Item& item) {
    return runtime == Runtime::Main ? unavailable_in_main(item) : unavailable_in_native(item);
}

// Answers for edits as well as rows, so that an edit belonging to a refused row is refused with
// the same words as the row itself.
std::optional<std::string_view> unavailable_edit(Runtime runtime, const overlay::Edit& edit) {
    // When the edit carries a row, that row's answer is final, even when it is empty. The test
    // below is reached only by edits without a row.
    if (const auto item = edit.item()) return unavailable(runtime, *item);
    // The import has no row to look up, so it is recognised by the alternative held in the edit.
    // This needs the full definition of Edit, which the overlay header supplies; this module's own
    // header only declares the type.
    if (runtime == Runtime::Native && std::holds_alternative<overlay::Edit::ImportMoves>(edit.change))
        return kImportMoves;
    // Reached by the moves import in the main game and by the other edits without a row in either
    // runtime, all of which are allowed.
    return std::nullopt;
}

// The returned view may be the caller's own text, so it is valid only as long as the characters
// behind that argument are.
std::string_view help(Runtime runtime, const menu::Item& item, std::string_view ordinary) {
    // The main game shows each row's help unchanged, so the native table is not consulted at all.
    if (runtime == Runtime::Main) return ordinary;
    // Falls back to the caller's text when there is no replacement. Either way only a view is
    // handed back and no characters are copied.
    return native_help(item).value_or(ordinary);
}

}  // namespace morvek_pc::settings::runtime
