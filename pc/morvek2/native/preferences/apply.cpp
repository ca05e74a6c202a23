// What the native settings menu does with one edit of the settings window:
// settings stepped or reset in place, tool rows handed to the practice
// tools, and requests recorded in the frame's Action for the window.
#include <algorithm>
#include <cstdlib>

#include "assets/format.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/preferences_action.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings/library.h"
#include "pc/settings_window/runtime.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::preferences {

namespace {

using Kind = settings::menu::Item::Kind;
using Item = settings::menu::Item;
using Edit = settings::overlay::Edit;
using settings::runtime::Runtime;

// The bound holds for both signs, so a typed coordinate of 400000 is stored as 320000 and -400000
// as -320000.
constexpr int32_t kTeleportLimit = 320000;
// Slots are stored counting from zero, so the valid values are 0 to 4.
constexpr size_t kSlots = 5;
constexpr std::string_view kInvalidCoordinate = "Invalid coordinate";
constexpr std::string_view kNoGallery =
    "Open through play with the Dravel disc to load the cross-game model gallery.";
constexpr std::string_view kEmptyChoices = "Load the model gallery first.";
constexpr std::string_view kUnknownPreset = "Unknown gameplay preset";
constexpr std::string_view kPreviewReady = "Preview ready: close F1; move or attack";
constexpr std::string_view kFolderModels = " folder models loaded";
// A player model key that starts with this names a body from the model folder; the rest of the key
// is the body's name within the pack.
constexpr std::string_view kPackPrefix = "pack:";

// (value + step) modulo count, never negative.
int64_t wrap(int64_t value, int64_t step, int64_t count) {
    // The remainder takes the sign of the dividend, so stepping back from 0 in a list of 5 gives
    // -1 here and 4 after the correction below. The count must not be zero, which is why callers
    // with a list test for an empty one first.
    const int64_t moved = (value + step) % count;
    return moved < 0 ? moved + count : moved;
}

// Callers do the sum in 64 bits and narrow it only here, after clamping. Adding in uint16_t
// instead would turn 0 - 1 into 65535 and land on the wrong end of the range. Both bounds have to
// fit T.
template <class T>
T clamped(int64_t value, int64_t low, int64_t high) {
    return T(std::clamp(value, low, high));
}

// The row whose availability an edit without a row of its own shares.
std::optional<std::string_view> unavailable(const Edit& edit) {
    using settings::runtime::unavailable;
    // Most edits carry no menu row, so each is tested against the row that governs it; an empty
    // result means the edit may go ahead. The branches return early, and an edit matched by none
    // of them reaches the general test at the end.
    return std::visit(
        [&](const auto& change) -> std::optional<std::string_view> {
            using T = std::decay_t<decltype(change)>;
            // Preference edits are tied to the player body row: when that row is refused, so is
            // every edit of this type.
            if constexpr (std::is_same_v<T, Edit::Preference>) return unavailable(Runtime::Native, Kind::PlayerBody);
            if constexpr (std::is_same_v<T, Edit::GameplayPreset>)
                return unavailable(Runtime::Native, Kind::GameplayPreset);
            if constexpr (std::is_same_v<T, Edit::TeleportAxis>)
                return unavailable(Runtime::Native, Item::teleport(change.axis));
            if constexpr (std::is_same_v<T, Edit::ToggleRandomizer>)
                return unavailable(Runtime::Native, Kind::Randomizer);
            // The timeline edits stand or fall together with the Rewind row. A new rewind edit has
            // to be added to this list to share its availability.
            if constexpr (std::is_same_v<T, Edit::SeekRewind> || std::is_same_v<T, Edit::Resume> ||
                          std::is_same_v<T, Edit::PlayRewindForward> || std::is_same_v<T, Edit::RewindRange> ||
                          std::is_same_v<T, Edit::ExportRewind> || std::is_same_v<T, Edit::ImportRewind> ||
                          std::is_same_v<T, Edit::RecordedView>)
                return unavailable(Runtime::Native, Kind::Rewind);
            return settings::runtime::unavailable_edit(Runtime::Native, edit);
        },
        edit.change);
}

// The position of `current` in a list (0 when absent), moved by `step`.
template <class List, class Equal>
size_t cycled(const List& list, int32_t step, Equal&& equal) {
    // A value that is not in the list counts as the first entry. In a list of 4, a step forward
    // from an unlisted value therefore gives position 1 and a step back gives 3.
    size_t position = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (equal(list[i])) {
            // The search stops at the first match, so a duplicate further down does not affect the
            // position.
            position = i;
            break;
        }
    // The size is the divisor inside wrap, so the list must hold at least one entry.
    return size_t(wrap(int64_t(position), step, int64_t(list.size())));
}

// Moves a model choice through its list; false with an empty list.
bool cycle_model(std::string& value, const std::vector<settings::menu::Entry>& list, int32_t step) {
    // Guards the modulo in cycled. The value is left untouched, and the false result lets the
    // caller explain why nothing moved.
    if (list.empty()) return false;
    value = list[cycled(list, step, [&](const settings::menu::Entry& entry) { return entry.key == value; })].key;
    return true;
}

// The settings "Reset simulation tweaks" returns to their defaults.
void reset_simulation(settings::Settings& s) {
    // The defaults come from a freshly built Settings, so a default changed there takes effect
    // here too. The fields are listed one by one, however: a new simulation setting is not reset
    // until it is added below. Graphics, model choices and cutscene speed are left as they are.
    const settings::Settings d;
    s.keep_enemies_active = d.keep_enemies_active;
    s.circle_action = d.circle_action;
    s.walking = d.walking;
    s.sheathing = d.sheathing;
    s.dismemberment = d.dismemberment;
    s.bleeding = d.bleeding;
    s.sight_percent = d.sight_percent;
    s.quick_shuriken_dodge = d.quick_shuriken_dodge;
    s.strict_corpse_sight = d.strict_corpse_sight;
    s.multi_target_attacks = d.multi_target_attacks;
    s.attack_assist = d.attack_assist;
    s.damage_escalation = d.damage_escalation;
    s.behavior_profiles = d.behavior_profiles;
    s.reinforcement_call = d.reinforcement_call;
    s.reinforcement_limit = d.reinforcement_limit;
}

// A sheathing slider moved by whole slider steps within its range.
void slide(uint16_t& value, const Item& item, int32_t step) {
    // A row that has no slider leaves the value unchanged.
    const std::optional<settings::menu::Slider> slider = item.slider();
    if (!slider) return;
    // The step counts slider notches, not units. With a notch of 5 and a maximum of 100, three
    // steps up from 90 ask for 105 and are held at 100.
    value = clamped<uint16_t>(int64_t(value) + int64_t(step) * slider->step, slider->minimum, slider->maximum);
}

// The fields the rows without a reset of their own return to.
bool reset_field(settings::Settings& s, Kind kind) {
    const settings::Settings d;
    // True tells reset_row that the row is dealt with; false lets it go on to its own cases. Each
    // case restores one field, where reset_simulation restores the whole group: resetting the
    // Walking row touches only its switch, not the rest of the walking settings.
    switch (kind) {
        case Kind::SeveredHeadRestingPose: s.dismemberment.head_rest = d.dismemberment.head_rest; return true;
        case Kind::Walking: s.walking.enabled = d.walking.enabled; return true;
        case Kind::DrawSheathe: s.sheathing.enabled = d.sheathing.enabled; return true;
        case Kind::UnarmedWhileSheathed: s.sheathing.unarmed = d.sheathing.unarmed; return true;
        case Kind::UnarmedStyle: s.sheathing.unarmed_style = d.sheathing.unarmed_style; return true;
        case Kind::SheathedSpeed: s.sheathing.speed = d.sheathing.speed; return true;
        case Kind::SheathedDetection: s.sheathing.visibility = d.sheathing.visibility; return true;
        case Kind::SheathedDamage: s.sheathing.damage = d.sheathing.damage; return true;
        case Kind::SheathedOneHitDeath: s.sheathing.one_hit = d.sheathing.one_hit; return true;
        case Kind::EdgeAntiAliasing: s.graphics.samples = d.graphics.samples; return true;
        case Kind::KeepEnemiesActive: s.keep_enemies_active = d.keep_enemies_active; return true;
        case Kind::QuickShurikenEvasion: s.quick_shuriken_dodge = d.quick_shuriken_dodge; return true;
        case Kind::StrictCorpseVisibility: s.strict_corpse_sight = d.strict_corpse_sight; return true;
        case Kind::RepeatDetectionDamage: s.damage_escalation.increment = d.damage_escalation.increment; return true;
        case Kind::MaximumDetectionBonus: s.damage_escalation.maximum = d.damage_escalation.maximum; return true;
        case Kind::MultiTargetAttacks: s.multi_target_attacks = d.multi_target_attacks; return true;
        case Kind::ForwardMeleeAssist: s.attack_assist = d.attack_assist; return true;
        default: return false;
    }
}

}  // namespace

namespace behavior {

// Stepping and resetting share one switch so that a row cannot have one without the other. With
// reset set, the step is ignored. The on/off rows ignore it as well, so a step back flips them
// just as a step forward does.
bool change(settings::Settings& s, const Item& item, int32_t step, bool reset) {
    using morvek_core::ai::profiles::Combat;
    using morvek_core::ai::profiles::Idle;
    const settings::Settings d;
    auto& profiles = s.behavior_profiles;
    auto& call = s.reinforcement_call;
    switch (item.kind()) {
        case Kind::BehaviorProfiles:
            profiles.enabled = reset ? d.behavior_profiles.enabled : !profiles.enabled;
            return true;
        case Kind::CombatProfile:
            // The choice goes round its seven values, 0 to 6: a step forward from 6 gives 0 and a
            // step back from 0 gives 6. The 7 has to follow the enumeration if a profile is added.
            profiles.combat = reset ? d.behavior_profiles.combat : Combat(wrap(int64_t(profiles.combat), step, 7));
            return true;
        case Kind::UndetectedBehavior:
            // Goes round in the same way, over four values.
            profiles.idle = reset ? d.behavior_profiles.idle : Idle(wrap(int64_t(profiles.idle), step, 4));
            return true;
        case Kind::LaterMissionProgression:
            profiles.progression = reset ? d.behavior_profiles.progression : !profiles.progression;
            return true;
        case Kind::AssignmentSeed:
            // Unlike the profiles, the seed stops at its ends: a step forward from 65535 stays
            // there instead of returning to 0.
            profiles.seed =
                reset ? d.behavior_profiles.seed : clamped<uint16_t>(int64_t(profiles.seed) + step, 0, 65535);
            return true;
        case Kind::ReinforcementCount:
            call.count = reset ? d.reinforcement_call.count : clamped<uint16_t>(int64_t(call.count) + step, 0, 32);
            return true;
        case Kind::RandomReinforcementCount:
            call.random = reset ? d.reinforcement_call.random : !call.random;
            return true;
        case Kind::WitnessedKillAid:
            call.witnessed_kills = reset ? d.reinforcement_call.witnessed_kills : !call.witnessed_kills;
            return true;
        case Kind::ReinforcementLimit:
            // Moves in tens and stops at the ends, so 995 goes to 1000 rather than 1005, and the
            // next step down gives 990.
            s.reinforcement_limit = reset ? d.reinforcement_limit
                                          : clamped<uint16_t>(int64_t(s.reinforcement_limit) + 10 * int64_t(step),
                                                              0, 1000);
            return true;
        default:
            return false;
    }
}

}  // namespace behavior

// An edit either changes the settings, tools or menu state at once, or only records a request in
// the action for the window to carry out afterwards. Work that belongs to the window, such as
// rewinding or switching campaign, must take the second way.
void Menu::apply(const Edit& edit, Services& services, Action& action) {
    settings::Settings& s = services.settings;
    // Cleared before the availability test so that a message from an earlier edit is not taken for
    // the outcome of this one. A successful status leaves the line blank unless the step itself
    // wrote something.
    settings.notice.clear();
    // A refused edit changes nothing but the message line.
    if (const std::optional<std::string_view> refused = unavailable(edit)) {
        settings.notice = std::string(*refused);
        return;
    }
    const auto report = [&](const Status& status) {
        if (!status.ok()) settings.notice = status.error();
    };
    std::visit(
        [&](const auto& change) {
            using T = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<T, Edit::Preference>) {
                // The visited edit is const while apply is called on an expiring value, so it
                // works on a copy.
                settings::edit::Preference copy = change.preference;
                std::move(copy).apply(s);
            } else if constexpr (std::is_same_v<T, Edit::SeekWeather>) {
                action.weather = change.seconds;
            } else if constexpr (std::is_same_v<T, Edit::SelectCampaign>) {
                action.campaign = change.campaign;
            } else if constexpr (std::is_same_v<T, Edit::Apply>) {
                step_row(change.item, change.step, services, action);
            } else if constexpr (std::is_same_v<T, Edit::VisualPreset>) {
                report(services.presets.library.apply(change.choice, s));
            } else if constexpr (std::is_same_v<T, Edit::GameplayPreset>) {
                report(gameplay_preset(change.preset, s, services.controls));
            } else if constexpr (std::is_same_v<T, Edit::Reset>) {
                reset_row(change.item, services);
            } else if constexpr (std::is_same_v<T, Edit::TeleportAxis>) {
                // The axis indexes the three target coordinates, so it is checked before the
                // write; 0, 1 and 2 are valid.
                if (change.axis > 2)
                    settings.notice = std::string(kInvalidCoordinate);
                else
                    tools.debug.target[change.axis] = std::clamp(change.coordinate, -kTeleportLimit, kTeleportLimit);
            } else if constexpr (std::is_same_v<T, Edit::OpenBenchmarks>) {
                // The benchmark prompt takes the place of the settings window, and the controls
                // are cleared so that input held at the switch does not carry over.
                benchmark.shared.open = true;
                settings.open = false;
                services.controls.clear();
            } else if constexpr (std::is_same_v<T, Edit::OpenPresets>) {
                services.presets.open = true;
            } else if constexpr (std::is_same_v<T, Edit::OpenControls>) {
                services.controls.editor.open = true;
                services.controls.clear();
            } else if constexpr (std::is_same_v<T, Edit::ToggleRandomizer>) {
                action.toggle_randomizer = true;
            } else if constexpr (std::is_same_v<T, Edit::SaveDiagnostics>) {
                action.save_diagnostics = true;
            } else if constexpr (std::is_same_v<T, Edit::SeekRewind>) {
                // The rewind edits share one field of the action, so a later one recorded on the
                // same action replaces the earlier.
                action.rewind = rewind::Action{rewind::Seek{change.tick}};
            } else if constexpr (std::is_same_v<T, Edit::Resume>) {
                action.rewind = rewind::Action{rewind::Resume{}};
            } else if constexpr (std::is_same_v<T, Edit::PlayRewindForward>) {
                action.rewind = rewind::Action{rewind::PlayForward{}};
            } else if constexpr (std::is_same_v<T, Edit::RewindRange>) {
                action.rewind = rewind::Action{rewind::Select{change.start, change.end}};
            } else if constexpr (std::is_same_v<T, Edit::ExportRewind>) {
                action.rewind = rewind::Action{rewind::Export{}};
            } else if constexpr (std::is_same_v<T, Edit::ImportRewind>) {
                action.rewind = rewind::Action{rewind::Import{}};
            } else if constexpr (std::is_same_v<T, Edit::RecordedView>) {
                action.rewind = rewind::Action{rewind::RecordedView{change.recorded}};
            } else if constexpr (std::is_same_v<T, Edit::ExportMoves>) {
                action.export_unarmed = true;
            }
            // The moves import never gets here: native play refuses it above.
        },
        edit.change);
}

// A row is offered in turn to the settings' own stepping, the behaviour rows, the cases below and
// at last the practice tools. The first to accept it ends the search, so a case added below has no
// effect for a row that change_setting already handles.
void Menu::step_row(const Item& item, int32_t step, Services& services, Action& action) {
    settings::Settings& s = services.settings;
    // Also returns whether the status was good, so that a case can tie a follow-up, such as
    // closing the window, to success.
    const auto report = [&](const Status& status) {
        if (!status.ok()) settings.notice = status.error();
        return status.ok();
    };
    if (item.kind() == Kind::Randomizer) {
        action.toggle_randomizer = true;
        return;
    }
    if (item.change_setting(s, step) || behavior::change(s, item, step, false)) return;
    // Only the direction is kept, and a step of 0 counts as forward. The savestate slot uses it,
    // so a step of 3 still moves by one slot.
    const int32_t sign = step < 0 ? -1 : 1;
    switch (item.kind()) {
        case Kind::JpMissionSelection: action.mission_selection = true; return;
        case Kind::IntegrationDiagnostics:
            diagnostics = true;
            settings.open = false;
            return;
        case Kind::QuickLauncher: action.quick_launcher = true; return;
        case Kind::SeveredHeadRestingPose:
            // Goes round five resting poses, so a step back from 0 gives 4.
            s.dismemberment.head_rest =
                morvek_core::game::dismemberment::HeadRest(wrap(int64_t(s.dismemberment.head_rest), step, 5));
            return;
        case Kind::SavestateSlot:
            // The remainder brings an out-of-range slot back into the five before it moves: a
            // stored 7 is read as 2, and a step forward gives 3.
            tools.debug.savestate_slot = uint8_t(wrap(int64_t(tools.debug.savestate_slot % kSlots), sign, kSlots));
            return;
        // Saving and loading share one field, true for a save and false for a load, so the later
        // request on the same action wins.
        case Kind::SaveState: action.state = true; return;
        case Kind::LoadState: action.state = false; return;
        case Kind::Rewind: action.rewind = rewind::Action{rewind::PlayBackward{}}; return;
        case Kind::Walking: s.walking.enabled = !s.walking.enabled; return;
        case Kind::DrawSheathe: s.sheathing.enabled = !s.sheathing.enabled; return;
        case Kind::UnarmedWhileSheathed: s.sheathing.unarmed = !s.sheathing.unarmed; return;
        case Kind::UnarmedStyle: {
            using morvek_core::game::sheathing::UnarmedStyle;
            // With two styles to choose from, the direction of the step makes no difference.
            s.sheathing.unarmed_style =
                s.sheathing.unarmed_style == UnarmedStyle::Murreth ? UnarmedStyle::Brennomar : UnarmedStyle::Murreth;
            return;
        }
        case Kind::SheathedOneHitDeath: s.sheathing.one_hit = !s.sheathing.one_hit; return;
        case Kind::SheathedSpeed: slide(s.sheathing.speed, item, step); return;
        case Kind::SheathedDetection: slide(s.sheathing.visibility, item, step); return;
        case Kind::SheathedDamage: slide(s.sheathing.damage, item, step); return;
        case Kind::ClearFootprints: action.clear_footprints = true; return;
        case Kind::ClearWeather:
            // The mode is changed in the settings here, while the request in the action leaves the
            // rest of the clearing to the window.
            s.graphics.weather.mode = settings::weather::WeatherMode::Clear;
            action.clear_weather = true;
            return;
        case Kind::ClearBlood: action.clear_blood = true; return;
        case Kind::PlayerBody:
            // The row opens the picker instead of stepping through bodies, and the picker needs
            // the gallery the host may not have lent.
            if (!services.gallery)
                settings.notice = std::string(kNoGallery);
            else
                settings.picker_open = true;
            return;
        case Kind::MovesetSource:
            if (!cycle_model(s.moveset_model, settings.movesets, step)) {
                settings.notice = std::string(kEmptyChoices);
                return;
            }
            // Choosing a source also switches the model moveset on. This comes after the early
            // return above, so an empty list changes neither the choice nor the switch.
            s.model_moveset = true;
            return;
        case Kind::WeaponEquipment:
            if (!cycle_model(s.weapon_model, settings.equipment_sets, step))
                settings.notice = std::string(kEmptyChoices);
            return;
        case Kind::PlayerVoice:
            if (!cycle_model(s.voice_model, settings.voices, step)) settings.notice = std::string(kEmptyChoices);
            return;
        case Kind::ReloadModelFolder: report(reload_models(s, action)); return;
        case Kind::VisualPreset: {
            const settings::library::Library& library = services.presets.library;
            const std::vector<std::pair<settings::library::Choice, std::string>> choices = library.choices();
            // Without this the wrap below would divide by zero.
            if (choices.empty()) return;
            const std::optional<settings::library::Choice> current = library.current(s);
            const auto found = std::find_if(choices.begin(), choices.end(),
                                            [&](const auto& entry) { return current && entry.first == *current; });
            size_t next = 0;
            // When the settings match no listed choice, the first step forward takes the first
            // entry and the first step back the last. Of 4 choices, that is 0 or 3.
            if (found == choices.end())
                next = step < 0 ? choices.size() - 1 : 0;
            else
                next = size_t(wrap(int64_t(found - choices.begin()), step, int64_t(choices.size())));
            report(library.apply(choices[next].first, s));
            return;
        }
        case Kind::GameplayPreset: {
            const std::optional<size_t> current = settings::gameplay::current(s, tools.debug);
            // Follows the same rule as the visual presets: with no current preset, a step back
            // starts at 4 and a step forward at 0. From 4, a step forward wraps to 0. The 5 and
            // the 4 must agree with the size of the preset table.
            const size_t next = current ? size_t(wrap(int64_t(*current), step, 5)) : step < 0 ? 4 : 0;
            report(gameplay_preset(next, s, services.controls));
            return;
        }
        case Kind::RestoreDefaults:
            // Assigned in place, so references to the settings held elsewhere stay valid. The
            // model folder text and the fast-forward switch belong to the menu, not to the
            // settings, and have to be reset separately.
            s = settings::Settings{};
            settings.model_folder.clear();
            fast_forward = false;
            tools.restore_defaults(true);
            services.controls.clear();
            return;
        // Narrower than restoring defaults: graphics, model choices, the model folder text and the
        // fast-forward switch keep their values.
        case Kind::ResetSimulationTweaks:
            reset_simulation(s);
            tools.restore_defaults(false);
            services.controls.clear();
            return;
        case Kind::EdgeAntiAliasing: {
            const std::vector<uint32_t>& counts = services.sample_counts;
            if (counts.empty()) return;
            // A sample count the GPU does not list is treated as the first entry. With 1, 2 and 4
            // listed and 8 set, a step forward gives 2 and a step back gives 4.
            s.graphics.samples = counts[cycled(counts, step, [&](uint32_t count) { return count == s.graphics.samples; })];
            return;
        }
        case Kind::PlaceNewActor: {
            // Resolved before the request is built, so a bad choice only sets the message and no
            // spawn is recorded.
            Result<spawning::Source> source = spawning::Source::selected(settings.spawn_key);
            if (!source.ok()) {
                settings.notice = source.error();
                return;
            }
            spawning::Request request;
            request.source = std::move(source).value();
            // The new actor goes to the teleport target, the same three coordinates that the
            // teleport rows edit.
            request.destination = {tools.debug.target[0], tools.debug.target[1], tools.debug.target[2]};
            // Converts degrees to a turn of 4096 units: 90 becomes 1024 and 270 becomes 3072. The
            // product is taken in 32 bits because 270 * 4096 is 1105920, far beyond 16 bits, and
            // the division drops any fraction, so 1 degree gives 11.
            request.facing = int16_t(int32_t(settings.spawn_facing) * 4096 / 360);
            request.snap = tools.debug.snap_to_floor;
            action.spawn = std::move(request);
            return;
        }
        case Kind::MoveSelectedHere:
        case Kind::RemoveSelected:
        case Kind::CopySelectedPosition:
        case Kind::PickPointOnFloor:
            // The tool runs for all four rows. Only picking a point closes the window, and only
            // once the tool has accepted it, since the next thing needed is a view of the floor;
            // on failure the window stays open with the error.
            if (report(tools.edit_actor(item, settings.spawn_facing)) && item.kind() == Kind::PickPointOnFloor)
                settings.open = false;
            return;
        case Kind::PauseSimulation:
            services.paused = !services.paused;
            settings.open = false;
            return;
        case Kind::AdvanceOneTick:
            // Sets the pause instead of toggling it, so asking for one tick while the game is
            // running leaves it paused afterwards.
            services.paused = true;
            action.advance = true;
            settings.open = false;
            return;
        case Kind::KeepEnemiesActive: s.keep_enemies_active = !s.keep_enemies_active; return;
        case Kind::QuickShurikenEvasion: s.quick_shuriken_dodge = !s.quick_shuriken_dodge; return;
        case Kind::StrictCorpseVisibility: s.strict_corpse_sight = !s.strict_corpse_sight; return;
        case Kind::RepeatDetectionDamage:
            s.damage_escalation.increment =
                clamped<uint16_t>(int64_t(s.damage_escalation.increment) + 10 * int64_t(step), 0, 100);
            return;
        case Kind::MaximumDetectionBonus:
            // Moves in steps of 25 up to 400: from 390 a step forward is held at 400, and a step
            // back from there gives 375.
            s.damage_escalation.maximum =
                clamped<uint16_t>(int64_t(s.damage_escalation.maximum) + 25 * int64_t(step), 0, 400);
            return;
        case Kind::MultiTargetAttacks: s.multi_target_attacks = !s.multi_target_attacks; return;
        case Kind::ForwardMeleeAssist: s.attack_assist = !s.attack_assist; return;
        case Kind::Screenshot:
            // The next frame is the one captured, so the window is closed along with setting the
            // flag.
            screenshot = true;
            settings.open = false;
            return;
        case Kind::InspectNearestLight:
            // The light markers are switched on only when the tool succeeded; otherwise the
            // lighting settings stay as they were.
            if (report(tools.change(item, step))) s.graphics.lighting.markers = true;
            return;
        case Kind::PreviewModelShadows: {
            // The light is placed first because this is the step that can fail. On an error the
            // return leaves the lighting settings below unchanged.
            if (!report(tools.change(Kind::PlaceLightAbovePlayer, 1))) return;
            settings::Lighting& lighting = s.graphics.lighting;
            // Raises the count to at least one and keeps a higher one: 0 becomes 1, while 3 stays
            // 3.
            lighting.count = std::max<uint16_t>(lighting.count, 1);
            lighting.enabled = true;
            lighting.shadows = true;
            // Fires, lamps and, further down, the blob shadows are turned off so that they do not
            // mix with the shadows of the placed light. The previous lighting values are
            // overwritten, not kept for later.
            lighting.fires = false;
            lighting.lamps = false;
            lighting.shadow_count = 1;
            lighting.ambient = 25;
            lighting.resolution = 1024;
            lighting.radius = 3072;
            lighting.intensity = 250;
            s.graphics.blob_shadows = false;
            settings.notice = std::string(kPreviewReady);
            return;
        }
        case Kind::ReloadAssetPack:
            // The old status is dropped so that it is not read as the result of the reload now
            // requested.
            settings.artwork_status.clear();
            action.reload_artwork = true;
            return;
        default:
            // Rows not named above belong to the practice tools, which also supply the error text.
            // A new tool row needs a case here only if it has to do something beyond the tool's
            // own change.
            if (report(tools.change(item, step)) && item.kind() == Kind::PickTeleportDestination)
                settings.open = false;
            return;
    }
}

// Tries the owners of a row in the same order as step_row, with the practice tools last. It takes
// no action because a reset works directly on the settings and tools and asks nothing of the
// window.
void Menu::reset_row(const Item& item, Services& services) {
    settings::Settings& s = services.settings;
    if (item.reset_setting(s) || behavior::change(s, item, 0, true)) return;
    if (reset_field(s, item.kind())) return;
    switch (item.kind()) {
        case Kind::SavestateSlot: tools.debug.savestate_slot = 0; return;
        case Kind::VisualPreset: {
            s.graphics.set_preset(0);  // keeps the artwork pack switch
            // These two switches lie outside the graphics settings, so the graphics preset does
            // not reach them.
            s.retro = false;
            s.sharp_text = false;
            return;
        }
        case Kind::GameplayPreset:
            // Resetting this row applies the first preset in full, including the settings that
            // gameplay_preset returns to their defaults.
            if (const Status applied = gameplay_preset(0, s, services.controls); !applied.ok())
                settings.notice = applied.error();
            return;
        default:
            if (const Status reset = tools.reset(item); !reset.ok()) settings.notice = reset.error();
            return;
    }
}

Status Menu::gameplay_preset(uint64_t index, settings::Settings& s, ::morvek_pc::controls::Controls& controls) {
    // The index comes straight from the edit and may be any 64-bit number, so it is checked before
    // it reaches the table.
    if (index >= settings::gameplay::kPresets.size()) return morvek_assets::fail(std::string(kUnknownPreset));
    const settings::gameplay::Preset& preset = settings::gameplay::kPresets[index];
    // The tools go first because their step can fail. An error returns from here before any of the
    // settings below is written.
    MORVEK_TRY(tools.gameplay_preset(preset));
    // Sight, cutscene speed and keeping enemies active come from the preset; the other settings
    // listed return to their defaults. Choosing a preset thus also undoes individual tweaks, such
    // as a changed seed or reinforcement limit.
    const settings::Settings d;
    s.sight_percent = preset.sight_percent;
    s.cutscene_speed = preset.cutscene_speed;
    s.keep_enemies_active = preset.keep_enemies_active;
    s.independent_attacks = d.independent_attacks;
    s.quick_shuriken_dodge = d.quick_shuriken_dodge;
    s.strict_corpse_sight = d.strict_corpse_sight;
    s.guard_controls = d.guard_controls;
    s.circle_action = d.circle_action;
    s.walking = d.walking;
    s.sheathing = d.sheathing;
    s.bleeding = d.bleeding;
    s.dismemberment = d.dismemberment;
    s.damage_escalation = d.damage_escalation;
    s.multi_target_attacks = d.multi_target_attacks;
    s.attack_assist = d.attack_assist;
    s.behavior_profiles = d.behavior_profiles;
    s.reinforcement_call = d.reinforcement_call;
    s.reinforcement_limit = d.reinforcement_limit;
    fast_forward = false;
    controls.clear();
    return {};
}

Status Menu::reload_models(settings::Settings& s, Action& action) {
    // A folder that cannot be loaded returns its error here, so the worn body, the stored folder
    // and the current pack all stay as they were.
    const std::shared_ptr<const visuals::pack::Pack> pack =
        MORVEK_TRY(visuals::pack::Pack::bodies(std::filesystem::path(settings.model_folder)));
    // A folder body that the new pack lacks is no longer worn.
    if (s.player_model.starts_with(kPackPrefix)) {
        // The name is a view into the player model string, so it must be used before that string
        // is cleared. For "pack:guard" it is "guard".
        const std::string_view name = std::string_view(s.player_model).substr(kPackPrefix.size());
        if (!pack->player_models.contains(std::string(name))) s.player_model.clear();
    }
    // Stored only after the pack has loaded, so the settings do not pick up a folder that failed.
    s.model_directory = settings.model_folder;
    // The suffix begins with its own space: a pack of 3 bodies reads "3 folder models loaded".
    settings.notice = morvek_assets::format("{}{}", pack->player_models.size(), kFolderModels);
    action.pack = pack;
    return {};
}

}  // namespace morvek_pc::morvek2::native::preferences
