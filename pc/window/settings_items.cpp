// The settings menu items: one row's change in a direction, handed to the
// generic editor, the debug tools or the shell's own rows, in that order.
#include <algorithm>
#include <array>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/settings/edit.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings_rows/tool_rows.h"
#include "pc/sheathing/imports.h"
#include "pc/sheathing/sheathing.h"
#include "pc/window/application.h"
#include "pc/window/rewind.h"
#include "pc/window/settings_refusals.h"

namespace morvek_pc::window {

namespace {

using Kind = settings::menu::Item::Kind;
using morvek_core::game::Game;
using settings::menu::Entry;

constexpr std::string_view kNoEditableValue = "This control has no editable value";
constexpr std::string_view kNoBleeding = "Enable Player bleeding first";
constexpr std::string_view kNotSimulating = "Simulation is not running";
constexpr std::string_view kNoLamps = "No lantern emitters found in this mission";

// current + step × direction, clamped: the direction is a pointer's signed
// 32-bit step count, so the sum is taken in 64 bits first.
template <class T>
T stepped(T current, int64_t step, int32_t direction, int64_t minimum, int64_t maximum) {
    // Both bounds must fit T, since the cast comes after the clamp. With bounds 0 and 99, 0
    // stepped by -1 stays 0 instead of wrapping to 65535, and 95 stepped by 10 gives 99.
    return static_cast<T>(std::clamp<int64_t>(int64_t(current) + step * int64_t(direction), minimum, maximum));
}

// The position of `key` in `list` (0 when absent) moved by `direction`,
// modulo the length; the list must not be empty.
const std::string& cycled_key(const std::vector<Entry>& list, const std::string& key, int32_t direction) {
    size_t at = 0;
    while (at < list.size() && list[at].key != key) ++at;
    // An absent key counts as entry 0 before the move, so a step of 1 lands on entry 1, not on
    // entry 0.
    if (at == list.size()) at = 0;
    const auto length = static_cast<int64_t>(list.size());
    const int64_t moved = (static_cast<int64_t>(at) + direction) % length;
    // The remainder keeps the sign of the dividend: in a list of four, entry 0 moved by -1 gives
    // -1, then 3. The returned reference points into the list and lasts no longer than its entry.
    return list[static_cast<size_t>(moved < 0 ? moved + length : moved)].key;
}

// The death hold is a screen of its own and does not count as playing; a row that also works there
// has to test for it separately.
bool on_playing(const campaign::Campaign& campaign) {
    return std::holds_alternative<campaign::screen::Playing>(campaign.screen);
}

// Must match the switch in shell_row, whose default branch serves ForwardMeleeAssist. A kind added
// here without its own case there would flip attack_assist.
bool toggles(Kind kind) {
    return kind == Kind::IndependentAttacks || kind == Kind::QuickShurikenEvasion ||
           kind == Kind::StrictCorpseVisibility || kind == Kind::MultiTargetAttacks ||
           kind == Kind::ForwardMeleeAssist;
}

}  // namespace

// Refusals come first, before the row has changed anything. The row then goes to change_setting,
// change_tool and shell_row until one handles it. An empty result is a silent success, a text is a
// notice to show, and a failure is a refusal.
host::mode::Told Application::apply_item(const settings::menu::Item& item, int32_t direction) {
    Game& game = campaign.game;
    const Kind kind = item.kind();
    if (studio.open() && (kind == Kind::SaveState || kind == Kind::LoadState || kind == Kind::Rewind))
        return fail("Save the Studio project to keep this mission; playtests restart from that project");
    MORVEK_TRY(second_game_refusal(item));
    // Following is accepted both while playing and during the death hold.
    if (kind == Kind::FollowSelectedActor && !on_playing(campaign) &&
        !std::holds_alternative<campaign::screen::DeathHold>(campaign.screen))
        return fail("Start a mission before following an actor");
    if (item.change_setting(settings, direction)) {
        // The circle action also lives in the game's intelligence state. The comparison must
        // precede the assignment below, so that the recording is stopped and the controls cleared
        // just when the live value really changes.
        if (kind == Kind::CircleAction) {
            if (game.intelligence.circle_action != settings.circle_action) {
                recording.stop_for_edit(menu.notice);
                controls.clear();
            }
            game.intelligence.circle_action = settings.circle_action;
        }
        return std::nullopt;
    }
    // Three outcomes: an error refuses the row, true means a tool took it, and false passes it on
    // to shell_row.
    auto tool = settings::change_tool(debug, debug::inspection::GameScene(game), item, direction);
    if (!tool.ok()) return fail(tool.error());
    if (tool.value()) {
        if (kind == Kind::SaveCameraBookmark) menu.notice = "Camera bookmark saved";
        return std::nullopt;
    }
    return shell_row(item, direction);
}

// Handles the rows that need the application itself. Many cases write just to settings and leave
// the effect to apply_settings, which settings_action calls afterwards; others also update the
// live game, directly or through play.
host::mode::Told Application::shell_row(const settings::menu::Item& item, int32_t direction) {
    Game& game = campaign.game;
    auto& ai = game.intelligence;
    const Kind kind = item.kind();
    using Sheathing = morvek_core::game::sheathing::Settings;
    // Edits a copy of the group and hands it to play.set_sheathing. Nothing is written to settings
    // here, so the outcome of an edit, refusal included, is decided by that call.
    auto sheathing_edit = [&](auto&& change) {
        Sheathing group = settings.sheathing;
        change(group);
        return host::mode::told(play.set_sheathing(group));
    };

    // These switches exist twice, as the stored setting and as the value the running game reads,
    // and both are written. The direction is ignored: a step either way flips the switch.
    if (toggles(kind)) {
        bool* setting = nullptr;
        bool* copy = nullptr;
        switch (kind) {
            case Kind::IndependentAttacks:
                setting = &settings.independent_attacks, copy = &ai.independent_attacks;
                break;
            case Kind::QuickShurikenEvasion:
                setting = &settings.quick_shuriken_dodge, copy = &ai.quick_shuriken_dodge;
                break;
            case Kind::StrictCorpseVisibility:
                setting = &settings.strict_corpse_sight, copy = &ai.strict_corpse_sight;
                break;
            case Kind::MultiTargetAttacks:
                setting = &settings.multi_target_attacks, copy = &game.combat.multi_target_attacks;
                break;
            // Reached by ForwardMeleeAssist, the one kind toggles accepts that has no case above.
            default:
                setting = &settings.attack_assist, copy = &game.combat.attack_assist;
                break;
        }
        // The new value comes from the setting, while the recording depends on the game's copy.
        // With the setting off and the copy already on, both end up on and the recording goes on,
        // because the game does not change.
        const bool next = !*setting;
        if (*copy != next) recording.stop_for_edit(menu.notice);
        *setting = next;
        *copy = next;
        return std::nullopt;
    }
    // Relies on the declaration order of Kind: an enumerator placed between these two is sent to
    // edit_behavior and does not reach the switch below.
    if (kind >= Kind::BehaviorProfiles && kind <= Kind::GuardIdleOverride)
        return host::mode::told(play.edit_behavior(kind, direction, false));

    switch (kind) {
        // --- Game and practice ------------------------------------------------
        case Kind::SeveredHeadRestingPose: {
            using morvek_core::game::dismemberment::HeadRest;
            static constexpr std::array<HeadRest, 5> kPoses = {HeadRest::Tumble, HeadRest::FaceUp, HeadRest::Left,
                                                               HeadRest::Right, HeadRest::Varied};
            // The group is changed as a copy and passed on whole, so its other dismemberment
            // choices are kept.
            auto group = settings.dismemberment;
            group.head_rest = settings::edit::cycle<HeadRest>(group.head_rest, kPoses, direction);
            play.set_dismemberment(group);
            return std::nullopt;
        }
        case Kind::CarriedBandages: {
            MORVEK_TRY(play.mission_edit());
            // The record is optional and is tested before stop_for_edit, so the refusal for a
            // missing record comes before that call.
            auto& record = game.player_actor().bleeding;
            if (!record) return fail(std::string(kNoBleeding));
            recording.stop_for_edit(menu.notice);
            record->bandages = stepped<uint16_t>(record->bandages, 1, direction, 0, 99);
            // The debug tools keep their own count, which must follow the one in the player's
            // record.
            debug.bandages = record->bandages;
            return std::nullopt;
        }
        // Only files a request: neither the count nor the bleeding changes here. The checks run
        // from general to specific, so the player reads the reason that applies: tools
        // unavailable, no record, no active bleeding, then no bandages. An open Studio skips the
        // availability check.
        case Kind::UseBandage: {
            if (!studio.open())
                if (const Status refused = play.state_tools_available(); !refused.ok()) return fail(refused.error());
            auto& record = game.player_actor().bleeding;
            if (!record) return fail(std::string(kNoBleeding));
            if (!record->active) return fail("No bleeding to treat");
            if (record->bandages == 0) return fail("No bandages left");
            record->requested = true;
            return std::nullopt;
        }
        case Kind::SavestateSlot: {
            // Slots run from 0 to 4 and wrap both ways: 4 moved by 1 gives 0, and 0 moved by -1
            // gives -1, then 4.
            const int64_t moved = (int64_t(debug.savestate_slot) + direction) % 5;
            debug.savestate_slot = static_cast<uint8_t>(moved < 0 ? moved + 5 : moved);
            return std::nullopt;
        }
        // The flag passed to state_action selects loading. After a load, settings_action skips
        // apply_settings, so the restored settings are not treated as an edit.
        case Kind::SaveState:
            return play.state_action(false);
        case Kind::LoadState:
            return play.state_action(true);
        case Kind::Rewind: {
            RewindSession session(*this);
            return rewind.toggle(session);
        }
        case Kind::GuardControls:
            play.set_guard_controls(!settings.guard_controls);
            return std::nullopt;
        case Kind::GuardDrawsWeapon:
            recording.stop_for_edit(menu.notice);
            settings.guard_draw = !settings.guard_draw;
            // The game reads its own copy, so it is set together with the setting.
            ai.guard_draw = settings.guard_draw;
            return std::nullopt;
        case Kind::Walking:
            return host::mode::told(play.set_walking(!settings.walking.enabled));
        case Kind::RecenterBehindPlayer:
            play.recenter_orbit();
            return std::nullopt;
        case Kind::Randomizer:
            randomizer.toggle(randomizer_session);
            return std::nullopt;
        case Kind::GodMode:
            return host::mode::told(play.set_god_mode(!debug.god_mode));
        case Kind::NeverNoticed:
            return host::mode::told(play.set_stealth(!debug.stealth));
        case Kind::ClickToTeleport:
            MORVEK_TRY(play.mission_edit());
            debug.click_teleport = !debug.click_teleport;
            // Teleporting, killing and placing by click exclude one another, so a click in the
            // scene has one meaning. The other two are cleared whichever way this one is switched.
            debug.click_kill = false;
            debug.place_actor = false;
            return std::nullopt;
        case Kind::InventorySlot: {
            // The payload is a slot number and not a position in debug.inventory, so the entry has
            // to be searched for.
            const auto row = std::find_if(debug.inventory.begin(), debug.inventory.end(),
                                          [&](const debug::InventorySlot& s) { return s.slot == item.payload(); });
            if (row == debug.inventory.end()) return fail("Invalid inventory slot");
            // The bounds are the full range of the 8-bit count: 255 stepped up stays 255 and does
            // not wrap to 0.
            return host::mode::told(play.set_inventory(row->slot, stepped<uint8_t>(row->count, 1, direction, 0, 255)));
        }
        case Kind::GiveAllEquipment:
        case Kind::ClearEquipment: {
            const bool give = kind == Kind::GiveAllEquipment;
            // Covers slots 0 to 18 inclusive. Giving puts 255 in slot 0 and 10 in each of the
            // others; clearing puts 0 in all of them. A refused slot ends the loop, and the slots
            // before it keep their new counts.
            for (size_t slot = 0; slot <= 18; ++slot) {
                const uint8_t count = !give ? 0 : slot == 0 ? 255 : 10;
                MORVEK_TRY(play.set_inventory(slot, count));
            }
            return std::nullopt;
        }
        case Kind::ArmourProtection:
            MORVEK_TRY(play.mission_edit());
            recording.stop_for_edit(menu.notice);
            // Both flags are flipped, not copied from one another, because they mean different
            // things: one is the armour state, the other whether this tool changed it. Starting
            // from on and false, one press gives off and true, and a second press restores both.
            game.combat.armor = !game.combat.armor;
            debug.armor = !debug.armor;  // the practice tool's change, undone by the presets
            (void)debug.update(game);
            return std::nullopt;
        case Kind::GameplayPreset: {
            const auto current = settings::gameplay::current(settings, debug);
            constexpr int64_t kCount = static_cast<int64_t>(settings::gameplay::kPresets.size());
            // When the current values match no preset, stepping forward starts at the first and
            // stepping back at the last. From a match the step wraps: of four presets, 0 moved by
            // -1 gives 3.
            uint64_t next = direction < 0 ? kCount - 1 : 0;
            if (current) {
                const int64_t moved = (int64_t(*current) + direction) % kCount;
                next = static_cast<uint64_t>(moved < 0 ? moved + kCount : moved);
            }
            return host::mode::told(play.set_gameplay_preset(next));
        }
        case Kind::RestoreDefaults:
            return host::mode::told(restore_defaults());
        case Kind::TeleportPlayer:
            return host::mode::told(play.teleport());
        case Kind::PickTeleportDestination:
            return host::mode::told(play.pick_teleport_destination());
        case Kind::PlaceNewActor:
        case Kind::MoveSelectedHere:
        case Kind::RemoveSelected:
        case Kind::KillSelectedActor:
        case Kind::CopySelectedPosition:
        case Kind::PickPointOnFloor:
            return host::mode::told(play.edit_actor(kind));
        case Kind::ClickToKill:
            MORVEK_TRY(play.mission_edit());
            debug.click_kill = !debug.click_kill;
            debug.click_teleport = false;
            // A teleport that was already armed is dropped too, so it cannot take the click meant
            // for a kill.
            debug.teleport_armed = false;
            debug.place_actor = false;
            return std::nullopt;
        case Kind::PauseSimulation:
        case Kind::AdvanceOneTick:
            if (!play.simulating() || halted) return fail(std::string(kNotSimulating));
            // Pausing toggles, but advancing a tick always leaves the game paused. From a running
            // game, one advance sets paused and adds one requested step; repeated advances add up
            // in the counter.
            paused = kind == Kind::PauseSimulation ? !paused : true;
            if (kind == Kind::AdvanceOneTick) ++debug.steps_requested;
            debug.pause_view = true;
            // Closing the menu shows the scene; settings_action calls sync_pause after this
            // returns, so the new pause state is taken up there.
            menu.open = false;
            return std::nullopt;
        case Kind::Screenshot:
            // Only raises a flag; no picture is taken at this point, and the menu is closed in the
            // meantime.
            screenshot_requested = true;
            menu.open = false;
            return std::nullopt;
        case Kind::ResetSimulationTweaks:
            return host::mode::told(play.reset_simulation_tweaks());

        // --- Enemy options -------------------------------------------------------
        case Kind::EnemySightDistance: {
            // Steps from the value in debug, which may differ from the stored setting, then writes
            // the result to all three holders so that they agree. At 400 a further step up changes
            // nothing and leaves the recording running.
            const uint16_t sight = stepped<uint16_t>(debug.sight_percent, 25, direction, 0, 400);
            if (sight != debug.sight_percent) recording.stop_for_edit(menu.notice);
            settings.sight_percent = sight;
            debug.sight_percent = sight;
            ai.sight_percent = sight;
            return std::nullopt;
        }
        case Kind::KeepEnemiesActive:
            play.keep_enemies_active(!settings.keep_enemies_active);
            return std::nullopt;
        case Kind::RepeatDetectionDamage:
            // The call takes increment and maximum as a pair, so this row and the next each pass
            // the other's value through unchanged.
            play.set_damage_escalation(stepped<uint16_t>(settings.damage_escalation.increment, 10, direction, 0, 100),
                                  settings.damage_escalation.maximum);
            return std::nullopt;
        case Kind::MaximumDetectionBonus:
            play.set_damage_escalation(settings.damage_escalation.increment,
                                  stepped<uint16_t>(settings.damage_escalation.maximum, 25, direction, 0, 400));
            return std::nullopt;
        case Kind::ReinforcementCount: {
            // The three reinforcement call rows share one setter: each changes its own value and
            // repeats the other two, which would otherwise be overwritten.
            const auto& call = settings.reinforcement_call;
            play.set_reinforcement_call(stepped<uint16_t>(call.count, 1, direction, 0, 32), call.random,
                                   call.witnessed_kills);
            return std::nullopt;
        }
        case Kind::RandomReinforcementCount: {
            const auto& call = settings.reinforcement_call;
            play.set_reinforcement_call(call.count, !call.random, call.witnessed_kills);
            return std::nullopt;
        }
        case Kind::WitnessedKillAid: {
            const auto& call = settings.reinforcement_call;
            play.set_reinforcement_call(call.count, call.random, !call.witnessed_kills);
            return std::nullopt;
        }
        case Kind::ReinforcementLimit:
            // Moves in tens and stops at the bounds: 995 stepped up gives 1000, not 1005.
            play.set_reinforcement_limit(stepped<uint16_t>(settings.reinforcement_limit, 10, direction, 0, 1000));
            return std::nullopt;

        // --- Sheathing -------------------------------------------------------------
        case Kind::DrawSheathe:
            return sheathing_edit([](Sheathing& g) { g.enabled = !g.enabled; });
        case Kind::UnarmedWhileSheathed:
            return sheathing_edit([](Sheathing& g) { g.unarmed = !g.unarmed; });
        case Kind::UnarmedStyle: {
            using morvek_core::game::sheathing::UnarmedStyle;
            // A switch away from Murreth leads to Brennomar, so the imports are tried beforehand
            // and a failure refuses the row while the old style still stands. The way back needs
            // no such check.
            if (settings.sheathing.unarmed_style == UnarmedStyle::Murreth) {
                // Only checked here: configure loads the moves it installs.
                if (auto moves = sheathing::imports::load(); !moves.ok()) return fail(moves.error());
            }
            return sheathing_edit([](Sheathing& g) {
                g.unarmed_style =
                    g.unarmed_style == UnarmedStyle::Murreth ? UnarmedStyle::Brennomar : UnarmedStyle::Murreth;
            });
        }
        // The bounds of the next three rows differ on purpose of range: speed may go to either
        // side of 100, visibility cannot rise above 100, and damage cannot fall below it.
        case Kind::SheathedSpeed:
            return sheathing_edit([&](Sheathing& g) { g.speed = stepped<uint16_t>(g.speed, 5, direction, 25, 200); });
        case Kind::SheathedDetection:
            return sheathing_edit(
                [&](Sheathing& g) { g.visibility = stepped<uint16_t>(g.visibility, 5, direction, 25, 100); });
        case Kind::SheathedDamage:
            return sheathing_edit(
                [&](Sheathing& g) { g.damage = stepped<uint16_t>(g.damage, 25, direction, 100, 400); });
        case Kind::SheathedOneHitDeath:
            return sheathing_edit([](Sheathing& g) { g.one_hit = !g.one_hit; });
        case Kind::StaySheathed:
            return sheathing_edit([](Sheathing& g) { g.stay_sheathed = !g.stay_sheathed; });

        // --- Appearance, presets and visuals -----------------------------------------
        case Kind::ClearFootprints:
            if (view) view->footprints.clear();
            return std::nullopt;
        case Kind::ClearBlood:
            if (view) view->blood.clear();
            return std::nullopt;
        case Kind::ClearWeather:
            // Unlike the footprints and blood above, weather is also a setting. The mode is
            // changed even without a view, and the view is then cleared of what it already shows.
            settings.graphics.weather.mode = settings::weather::WeatherMode::Clear;
            if (view) view->clear_weather();
            return std::nullopt;
        // Writes just the choice. apply_settings notices the difference, brings the moves and
        // models into line, and restores the old choice if that is refused. The test for an empty
        // list keeps the precondition of cycled_key, here and in the three rows below.
        case Kind::PlayerBody:
            if (view && !menu.bodies.empty())
                settings.player_model = cycled_key(menu.bodies, settings.player_model, direction);
            return std::nullopt;
        case Kind::MovesetSource:
            if (!menu.movesets.empty()) {
                settings.moveset_model = cycled_key(menu.movesets, settings.moveset_model, direction);
                // Choosing a source also switches the model moveset on, so the choice takes effect
                // without a second row.
                settings.model_moveset = true;
            }
            return std::nullopt;
        case Kind::WeaponEquipment:
            if (!menu.equipment_sets.empty())
                settings.weapon_model = cycled_key(menu.equipment_sets, settings.weapon_model, direction);
            return std::nullopt;
        case Kind::PlayerVoice:
            if (!menu.voices.empty())
                settings.voice_model = cycled_key(menu.voices, settings.voice_model, direction);
            return std::nullopt;
        case Kind::ReloadModelFolder: {
            if (!view) return std::nullopt;
            // Loading comes before the settings are touched, so a folder that fails to load leaves
            // the chosen body and the stored directory as they were.
            if (const Status loaded = view->load_bodies(menu.model_folder, game, settings); !loaded.ok())
                return fail(loaded.error());
            const auto& bodies = view->choices;
            // The reloaded folder may lack the chosen body. Its name is then cleared, so settings
            // do not keep a choice that is not in the list.
            if (std::none_of(bodies.begin(), bodies.end(),
                             [&](const auto& choice) { return choice.first == settings.player_model; }))
                settings.player_model.clear();
            settings.model_directory = menu.model_folder;
            // One entry of the list is not counted as a body, so four entries are reported as
            // three. The test for an empty list is needed because 0 - 1 would wrap to a huge
            // unsigned number.
            menu.notice = morvek_assets::format("{} player bodies available",
                                                bodies.empty() ? size_t{0} : bodies.size() - 1);
            return std::nullopt;
        }
        case Kind::VisualPreset: {
            const settings::library::Library& library = presets.library;
            const auto choices = library.choices();
            if (choices.empty()) return std::nullopt;
            const auto current = library.current(settings);
            const auto length = static_cast<int64_t>(choices.size());
            // This starting position also stands when current names a preset that is not among the
            // choices, because the search below then ends without changing it.
            size_t next = direction < 0 ? choices.size() - 1 : 0;
            if (current) {
                size_t at = 0;
                while (at < choices.size() && !(choices[at].first == *current)) ++at;
                if (at < choices.size()) {
                    const int64_t moved = (static_cast<int64_t>(at) + direction) % length;
                    next = static_cast<size_t>(moved < 0 ? moved + length : moved);
                }
            }
            // Applying writes into settings alone; the visible change follows when apply_settings
            // compares them with the previous ones.
            if (const Status applied = library.apply(choices[next].first, settings); !applied.ok())
                return fail(applied.error());
            return std::nullopt;
        }
        case Kind::EdgeAntiAliasing: {
            if (!view || view->renderer.sample_counts.empty()) return std::nullopt;
            const std::vector<uint32_t>& counts = view->renderer.sample_counts;
            const auto found = std::find(counts.begin(), counts.end(), settings.graphics.samples);
            const auto length = static_cast<int64_t>(counts.size());
            // A sample count the renderer does not list is treated as position 0. With counts 1, 2
            // and 4, a step up from 4 computes (2 + 1) % 3 = 0 and selects 1; a step down from 1
            // gives -1, then 2, and selects 4.
            const int64_t moved = (static_cast<int64_t>(found == counts.end() ? 0 : found - counts.begin()) +
                                   direction) % length;
            settings.graphics.samples = counts[static_cast<size_t>(moved < 0 ? moved + length : moved)];
            return std::nullopt;
        }
        case Kind::InspectNearestLight: {
            if (!view) return fail(std::string(kNoLamps));
            // The search starts from the point cosmetic_eye derives from the debug tools and the
            // game's view, so "nearest" is measured from there.
            const std::array<float, 3> point = view::cosmetic_eye(debug, game.view);
            const std::optional<lighting::Source> lamp = view->nearest_lamp(game, point);
            if (!lamp) return fail(std::string(kNoLamps));
            if (const Status focused_on = debug.focus_light(debug::inspection::GameScene(game), *lamp);
                !focused_on.ok())
                return fail(focused_on.error());
            // Markers are switched on only once the light has been found and focused; a refusal
            // above leaves the lighting settings alone.
            settings.graphics.lighting.markers = true;
            const auto& at = lamp->light.position;
            menu.notice = morvek_assets::format("{} at [{}, {}, {}]", lamp->label, at[0], at[1], at[2]);
            return std::nullopt;
        }
        case Kind::PreviewModelShadows: {
            // Stricter than following an actor: the death hold is refused here as well.
            if (!on_playing(campaign)) return fail("Start a mission to preview model shadows");
            // Changes settings before the light is placed through a nested apply_item, which runs
            // that row's own refusals and routing. The closing notice is written only when the
            // nested row has nothing to say.
            settings.shadow_preview();
            // A refusal or a notice of the light's placing is the row's answer.
            if (host::mode::Told placed = apply_item(Kind::PlaceLightAbovePlayer, 1); !placed.ok() || *placed)
                return placed;
            menu.notice = "Preview ready: close F1; move or attack";
            return std::nullopt;
        }
        case Kind::ReloadAssetPack: {
            // The pack is read in full before anything is replaced, so a pack that cannot be read
            // leaves both the view and the front end with their present artwork.
            auto loaded = visuals::pack::Pack::from_env(campaign.game.assets);
            if (!loaded) return fail(loaded.error());
            if (view) {
                if (const Status installed = view->load_pack(std::move(loaded).value(), campaign.game, settings);
                    !installed.ok())
                    return fail(installed.error());
                // Counted from the view's pack, because the loaded one has been moved into the
                // view by now.
                menu.notice = morvek_assets::format("Loaded {} textures, {} model parts", view->pack->textures.size(),
                                                    view->pack->models.size());
            }
            if (frontend) {
                if (const Status reloaded = frontend->reload_artwork(); !reloaded.ok()) return fail(reloaded.error());
                // Having no replacements object counts as zero images. The text is appended, so
                // the view's counts stay in the notice.
                const size_t images = frontend->replacements ? frontend->replacements->size() : 0;
                menu.notice += morvek_assets::format(", {} frontend images", images);
            }
            return std::nullopt;
        }
        // Rows that neither the generic editor, the debug tools nor a case above handles end here
        // with a refusal.
        default:
            return fail(std::string(kNoEditableValue));
    }
}

// Works from the outside in: practice tools, gameplay groups, the settings, the game's own copies,
// then the debug state. A failure returns at that step and keeps what was already reset.
Status Application::restore_defaults() {
    Game& game = campaign.game;
    auto& ai = game.intelligence;
    // Runs while the old settings and debug state are still in place; both are replaced further
    // down.
    MORVEK_TRY(play.practice_tools_off());
    // 2 to 6.
    MORVEK_TRY(play.gameplay_groups_to_defaults());
    // Must read debug.sight_percent before debug is replaced. The recording is stopped here only
    // if the sight distance is not already the 100 written below.
    if (debug.sight_percent != 100) recording.stop_for_edit(menu.notice);
    // Replaces every setting, graphics and model choices included. The copy settings_action took
    // beforehand lets apply_settings work out the differences, and return to it if a model or view
    // step is refused.
    settings = settings::Settings{};
    // The roster holds its own copies, so they are refilled from the fresh settings. The limit is
    // emptied instead of copied.
    game.roster.keep_all_active = settings.keep_enemies_active;
    game.roster.reinforcement_call = settings.reinforcement_call;
    game.roster.reinforcement_limit.reset();
    ai.sight_percent = 100;
    // The debug state is created from the game, so this comes after the game's values are back at
    // their defaults. The old state is replaced only if creation succeeds.
    auto fresh = debug::Debug::create(game);
    if (!fresh.ok()) return fail(fresh.error());
    debug = std::move(fresh).value();
    return {};
}

}  // namespace morvek_pc::window
