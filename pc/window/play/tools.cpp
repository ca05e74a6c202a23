// The gameplay options and practice tools: each changes the setting and the
// game's copy together, clamped, and ends an input recording exactly when the
// game changes under it (a recording that ran on would no longer replay).
#include <algorithm>
#include <array>
#include <filesystem>

#include "core/game/game.h"
#include "pc/morvek2/menu/mode.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/sheathing/imports.h"
#include "pc/sheathing/sheathing.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"
#include "pc/walking/walking.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

using morvek_assets::fail;

namespace {

// Changes gameplay options on a running game, writing the saved choice in app_.settings and the
// live value in campaign.game. Most setters first compare the live value with the requested one
// and call stop_for_edit only on a difference; the comparison must come before the write, which
// would make the two equal. A preset runs through many of the single setters in turn, and steps
// that can fail leave early through MORVEK_TRY. The last two functions carry unarmed moves between
// the native file dialogs, the user's files and the sheathing group.
constexpr std::string_view kExperimentRefused = "Experiment controls require a living player outside a cutscene";
constexpr std::string_view kUnknownPreset = "Unknown gameplay preset";

using morvek_core::game::Game;
namespace bleeding = morvek_core::game::bleeding;
namespace dismemberment = morvek_core::game::dismemberment;
namespace sheathing_rules = morvek_core::game::sheathing;

// The settings store "no limit" as 0, the roster as an empty optional: 0 gives nullopt, 12 gives
// 12.
std::optional<size_t> limit_of(uint16_t limit) {
    return limit == 0 ? std::nullopt : std::optional<size_t>(limit);
}

// Whether the player's bleeding record already runs exactly this group.
bool bleeding_matches(const std::optional<bleeding::State>& record, const bleeding::Settings& group) {
    // Without a record a disabled group matches whatever its other fields hold; with one, the
    // whole group must be equal.
    if (!record) return !group.enabled;
    return record->settings == group;
}

}  // namespace

// Succeeds only on the Playing screen, outside a cinematic, with a player whose health is above 0.
// The null test must stay ahead of the health test, as the roster lookup can find no actor.
Status play::Controller::mission_edit() const {
    const Game& game = campaign.game;
    const auto* player = game.roster.get(game.player);
    if (std::holds_alternative<campaign::screen::Playing>(campaign.screen) && !game.cinematic.active &&
        player != nullptr && player->health > 0)
        return {};
    return fail(std::string(kExperimentRefused));
}

// Only switching on needs a living player in play; switching off is open at all times. The
// recording ends without a comparison, so setting the same value again ends it too.
Status play::Controller::set_stealth(bool on) {
    if (on)
        MORVEK_TRY(mission_edit());
    app_.recording.stop_for_edit(app_.menu.notice);
    Game& game = campaign.game;
    game.intelligence.ignore_player = on;
    // An alert already raised is dropped when stealth starts; switching stealth off leaves the
    // level as it stands.
    if (on) game.intelligence.alert = 0;
    app_.debug.stealth = on;
    return app_.debug.update(game);
}

// Gated like set_stealth: on needs mission_edit, off does not. The flag sits on the player's
// actor, and app_.debug keeps its own copy.
Status play::Controller::set_god_mode(bool on) {
    if (on)
        MORVEK_TRY(mission_edit());
    app_.recording.stop_for_edit(app_.menu.notice);
    Game& game = campaign.game;
    game.player_actor().invulnerable = on;
    app_.debug.god_mode = on;
    return app_.debug.update(game);
}

Status play::Controller::set_inventory(size_t slot, uint8_t count) {
    // Unlike the on/off tools, each inventory edit needs the mission, even one that sets a count
    // to 0.
    MORVEK_TRY(mission_edit());
    app_.recording.stop_for_edit(app_.menu.notice);
    Game& game = campaign.game;
    MORVEK_TRY(game.set_inventory(slot, count));
    // The tool's rows follow only after the game took the count, so a refused slot leaves them
    // unchanged. Rows are found by their slot field, not by their position.
    for (debug::InventorySlot& row : app_.debug.inventory)
        if (row.slot == slot) row.count = count;
    return app_.debug.update(game);
}

Status play::Controller::set_walking(bool on) {
    Game& game = campaign.game;
    // game.walking is an optional whose presence means walking is on. If it already agrees with
    // the request, nothing is configured, the recording runs on and only the setting is written.
    if (game.walking.has_value() != on) {
        // Configured first: on failure the function returns with the recording, the controls and
        // the setting untouched.
        MORVEK_TRY(walking::configure(game, app_.assets, on));
        app_.recording.stop_for_edit(app_.menu.notice);
        app_.controls.clear();
    }
    app_.settings.walking.enabled = on;
    return {};
}

// The group is clamped in place, so the caller sees the values in force: a speed of 10 becomes 25
// and one of 250 becomes 200.
Status play::Controller::set_sheathing(sheathing_rules::Settings& group) {
    group.speed = std::clamp<uint16_t>(group.speed, 25, 200);
    group.visibility = std::clamp<uint16_t>(group.visibility, 25, 100);
    group.damage = std::clamp<uint16_t>(group.damage, 100, 400);
    Game& game = campaign.game;
    // Both are taken before configure, which works on the same game; read afterwards they could
    // not show a change.
    const auto moves_before = game.moveset;
    const size_t voices_before = game.assets.imported_voices.size();
    MORVEK_TRY(sheathing::configure(game, app_.assets, group));
    // A new moveset or the weapon sounds' borrowed voice changes the bank.
    const bool bank_changed =
        !(game.moveset == moves_before) || game.assets.imported_voices.size() != voices_before;
    // Without an audio object there is no bank to refresh, and the new group is still applied.
    if (bank_changed && app_.audio)
        MORVEK_TRY(app_.audio->refresh_actor_bank(app_.assets, campaign));
    // Compares the clamped group, so a requested speed of 250 over a stored 200 is no change. The
    // setting is written last, after each step that can fail.
    if (group != app_.settings.sheathing) {
        app_.recording.stop_for_edit(app_.menu.notice);
        app_.controls.clear();
    }
    app_.settings.sheathing = group;
    return {};
}

void play::Controller::set_bleeding(bleeding::Settings& group) {
    // Validated before use, so that the comparison, the setting and the game all work from the
    // same group.
    group.validate();
    Game& game = campaign.game;
    // Compared with the player's own bleeding record rather than the setting, since the record is
    // what the run is playing with.
    if (!bleeding_matches(game.player_actor().bleeding, group)) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.bleeding = group;
    game.set_bleeding(group);
}

void play::Controller::set_dismemberment(dismemberment::Settings& group) {
    // The list holds pointers, so the cap reaches the caller's group: 130 becomes 100. The fields
    // are unsigned and need no lower bound.
    for (uint16_t* percent : {&group.stealth_head, &group.dive_head, &group.arms, &group.right_arm, &group.player_head,
                              &group.player_arms, &group.player_right_arm})
        *percent = std::min<uint16_t>(*percent, 100);
    Game& game = campaign.game;
    // Tested after the cap, so asking for 150 where 100 is already in force does not end the
    // recording.
    if (group != game.combat.dismemberment) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.dismemberment = group;
    game.combat.dismemberment = group;
}

// Takes no value because Moveset is the only action it sets; a game already on it keeps its
// recording and its controls.
void play::Controller::set_circle_action() {
    using morvek_core::input::CircleAction;
    auto& ai = campaign.game.intelligence;
    if (ai.circle_action != CircleAction::Moveset) {
        app_.recording.stop_for_edit(app_.menu.notice);
        app_.controls.clear();
    }
    app_.settings.circle_action = CircleAction::Moveset;
    ai.circle_action = CircleAction::Moveset;
}

void play::Controller::set_guard_controls(bool on) {
    auto& ai = campaign.game.intelligence;
    if (ai.guard_controls != on) {
        app_.recording.stop_for_edit(app_.menu.notice);
        app_.controls.clear();
    }
    app_.settings.guard_controls = on;
    ai.guard_controls = on;
    // The draw choice is handed over from the settings on each call, whether or not the switch
    // itself changed.
    ai.guard_draw = app_.settings.guard_draw;
}

// Also hands the stored reinforcement limit and call to the roster, so that they are in place
// whenever the switch is set.
void play::Controller::keep_enemies_active(bool on) {
    auto& roster = campaign.game.roster;
    if (roster.keep_all_active != on) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.keep_enemies_active = on;
    roster.keep_all_active = on;
    roster.reinforcement_limit = limit_of(app_.settings.reinforcement_limit);
    roster.reinforcement_call = app_.settings.reinforcement_call;
}

void play::Controller::set_damage_escalation(uint16_t increment, uint16_t maximum) {
    Game& game = campaign.game;
    // The setting keeps the capped pair: 150 and 500 are stored as 100 and 400.
    const uint16_t clamped_increment = std::min<uint16_t>(increment, 100);
    const uint16_t clamped_maximum = std::min<uint16_t>(maximum, 400);
    // A reference into the game, so it must be read before set_damage_escalation runs. Comparing
    // capped values lets a request of 150 and 500 pass as no change when 100 and 400 are running.
    const auto& current = game.intelligence.damage_escalation;
    if (current.increment != clamped_increment || current.maximum != clamped_maximum)
        app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.damage_escalation = {clamped_increment, clamped_maximum};
    // The game tests the values before it clamps them and resets the
    // encounters when escalation switches on or off.
    game.set_damage_escalation(increment, maximum);
}

void play::Controller::set_reinforcement_call(uint16_t count, bool random, bool witnessed_kills) {
    const morvek_core::roster::ReinforcementCall call{count, random, witnessed_kills};
    // The call counts as a change to the run only while enemies are kept active; otherwise the new
    // value is stored and the recording goes on.
    if (!(call == app_.settings.reinforcement_call) && app_.settings.keep_enemies_active) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.reinforcement_call = call;
    campaign.game.roster.reinforcement_call = call;
}

void play::Controller::set_reinforcement_limit(uint16_t limit) {
    // Same condition as for the call. The comparison uses the stored form, where 0 stands for no
    // limit.
    if (limit != app_.settings.reinforcement_limit && app_.settings.keep_enemies_active) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.reinforcement_limit = limit;
    campaign.game.roster.reinforcement_limit = limit_of(limit);
}

void play::Controller::enemy_tweaks_off() {
    auto& ai = campaign.game.intelligence;
    // Each pair holds the addresses of a setting and its live copy, so the writes in the loop
    // reach the originals and not the temporary pairs.
    for (auto [setting, copy] : {std::pair{&app_.settings.independent_attacks, &ai.independent_attacks},
                                 std::pair{&app_.settings.quick_shuriken_dodge, &ai.quick_shuriken_dodge},
                                 std::pair{&app_.settings.strict_corpse_sight, &ai.strict_corpse_sight}}) {
        // Tests the live copy, not the setting: a tweak that is off in the game costs no
        // recording, yet its setting is still cleared.
        if (*copy) app_.recording.stop_for_edit(app_.menu.notice);
        *setting = false;
        *copy = false;
    }
}

// Works as enemy_tweaks_off does, on the two switches that live in the combat state.
void play::Controller::attack_tweaks_off() {
    auto& combat = campaign.game.combat;
    for (auto [setting, copy] : {std::pair{&app_.settings.multi_target_attacks, &combat.multi_target_attacks},
                                 std::pair{&app_.settings.attack_assist, &combat.attack_assist}}) {
        if (*copy) app_.recording.stop_for_edit(app_.menu.notice);
        *setting = false;
        *copy = false;
    }
}

Status play::Controller::set_gameplay_preset(uint64_t number) {
    // Presets are numbered from 0, so a number equal to the table's size is already refused. This
    // test and the mission test both come before the first write, so a preset refused here changes
    // nothing.
    if (number >= settings::gameplay::kPresets.size()) return fail(std::string(kUnknownPreset));
    const settings::gameplay::Preset& preset = settings::gameplay::kPresets[number];
    if (preset.practice_tools)
        MORVEK_TRY(mission_edit());
    Game& game = campaign.game;
    auto& ai = game.intelligence;
    auto& roster = game.roster;
    if (roster.keep_all_active != preset.keep_enemies_active) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.keep_enemies_active = preset.keep_enemies_active;
    roster.keep_all_active = preset.keep_enemies_active;
    roster.reinforcement_limit = limit_of(app_.settings.reinforcement_limit);
    roster.reinforcement_call = app_.settings.reinforcement_call;
    // From here on, what the preset does not name goes back to a fixed or default value.
    enemy_tweaks_off();
    set_guard_controls(false);
    set_circle_action();
    if (game.walking) {
        MORVEK_TRY(walking::configure(game, app_.assets, false));
        app_.recording.stop_for_edit(app_.menu.notice);
        app_.controls.clear();
    }
    app_.settings.walking.enabled = false;
    // A default-built group in a named variable, because set_sheathing takes a reference it can
    // write its clamped values to.
    sheathing_rules::Settings sheathing_group;
    MORVEK_TRY(set_sheathing(sheathing_group));
    bleeding::Settings bleeding_group;
    set_bleeding(bleeding_group);
    // Applied directly, as set_dismemberment wants a group it may modify and this one is const.
    const dismemberment::Settings dismemberment_group;
    if (game.combat.dismemberment != dismemberment_group) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.dismemberment = dismemberment_group;
    game.combat.dismemberment = dismemberment_group;
    const morvek_core::ai::escalation::Settings escalation;
    if (ai.damage_escalation != escalation) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.damage_escalation = escalation;
    game.set_damage_escalation(escalation.increment, escalation.maximum);
    attack_tweaks_off();
    set_behavior_profiles(morvek_core::ai::profiles::Settings{});
    // keep_all_active already holds the preset's value here. If the preset has just switched it
    // off, that change ended the recording earlier; if it was off all along, dropping a limit
    // alters nothing in the run.
    if (roster.reinforcement_limit && roster.keep_all_active) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.reinforcement_limit = 0;
    roster.reinforcement_limit.reset();
    const morvek_core::roster::ReinforcementCall call{};
    if (!(roster.reinforcement_call == call) && roster.keep_all_active) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.reinforcement_call = call;
    roster.reinforcement_call = call;
    // The sight value lives in three places, the settings, the debug tools and the game's
    // intelligence, and all three must be written together.
    if (app_.debug.sight_percent != preset.sight_percent) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.sight_percent = preset.sight_percent;
    app_.debug.sight_percent = preset.sight_percent;
    ai.sight_percent = preset.sight_percent;
    app_.settings.cutscene_speed = preset.cutscene_speed;
    app_.debug.simulation_speed_percent = 100;
    // The two practice switches follow the preset in both directions, so a preset without practice
    // tools also turns off god mode and stealth left on from before.
    MORVEK_TRY(set_god_mode(preset.practice_tools));
    MORVEK_TRY(set_stealth(preset.practice_tools));
    app_.debug.click_teleport = preset.practice_tools;
    app_.debug.click_kill = false;
    // The armour row gives no notice of its own.
    if (app_.debug.armor) MORVEK_TRY(app_.apply_item(settings::menu::Item::Kind::ArmourProtection, 1));
    return {};
}

// Brings the player's moves, weapons and voice in line with the chosen models. A randomized
// campaign, a randomized showcase player or a missing view leaves everything as it is.
Status play::Controller::sync_model_moveset() {
    if (campaign.randomized || (app_.showcase.player && app_.showcase.player->randomized) || !app_.view) return {};
    Game& game = campaign.game;
    // A player or moveset model counts only with model_moveset on, while a weapon or voice model
    // alone is enough to need the library.
    const bool needed = (app_.settings.model_moveset && (!app_.settings.player_model.empty() || !app_.settings.moveset_model.empty())) ||
                        !app_.settings.weapon_model.empty() || !app_.settings.voice_model.empty();
    // Loaded only on first need. Once present, the library is used even when nothing is needed any
    // more, so cleared choices pass through apply_player too.
    if (needed && !app_.view->library) MORVEK_TRY(app_.view->load_model_library(app_.assets, game, app_.settings));
    // A copy from before the change, compared afterwards to tell whether the weapon models were
    // replaced.
    const auto weapons = game.assets.weapons.imported_models;
    bool changed = false;
    if (app_.view->library) {
        auto applied = app_.view->library->apply_player(game, app_.settings);
        if (!applied) return fail(applied.error());
        changed = *applied;
    } else {
        // Read before the moveset is removed: only a moveset that had a key counts as a change.
        changed = game.moveset.key.has_value();
        const auto& options = app_.settings.model_moveset_options;
        MORVEK_TRY(game.set_player_moveset(std::nullopt, {}, options.player_movement, options.no_idle_taunts));
    }
    if (!changed) return {};
    // New weapon models need the view's actor assets rebuilt; a change of moves alone needs only
    // its interpolation reset.
    if (game.assets.weapons.imported_models != weapons) {
        MORVEK_TRY(app_.view->refresh_actor_assets(game, app_.settings));
    } else {
        app_.view->reset_interpolation(game);
    }
    app_.recording.stop_for_edit(app_.menu.notice);
    return {};
}

// Serves two sorts of row: the global profile rows, editable at any time, and the two guard
// overrides, which need a mission and a selected guard. A reset ignores step.
Status play::Controller::edit_behavior(settings::menu::Item::Kind item, int32_t step, bool reset) {
    using Kind = settings::menu::Item::Kind;
    namespace profiles = morvek_core::ai::profiles;
    morvek_core::game::Game& game = campaign.game;
    // (value + step) modulo the count, taken non-negative.
    const auto cycle = [&](int64_t value, int64_t count) { return ((value + step) % count + count) % count; };
    if (item != Kind::GuardCombatOverride && item != Kind::GuardIdleOverride) {
        // The edit is made on a copy, so the game still holds the old profiles for the comparison
        // that decides about the recording.
        profiles::Settings next = app_.settings.behavior_profiles;
        switch (item) {
            case Kind::BehaviorProfiles: next.enabled = !reset && !next.enabled; break;
            case Kind::LaterMissionProgression: next.progression = !reset && !next.progression; break;
            // Reset turns quick turns on, whereas it turns the other two switches off.
            case Kind::PatrolQuickTurns: next.quick_turns = reset || !next.quick_turns; break;
            case Kind::CombatProfile:
                // Seven values that wrap both ways: from 0 a step of -1 gives (-1 % 7 + 7) % 7 =
                // 6, and from 6 a step of 1 gives 0.
                next.combat = reset ? profiles::Combat::Mixed : profiles::Combat(cycle(int64_t(next.combat), 7));
                break;
            case Kind::UndetectedBehavior:
                next.idle = reset ? profiles::Idle::Original : profiles::Idle(cycle(int64_t(next.idle), 4));
                break;
            case Kind::AssignmentSeed:
                // The seed stops at its ends instead of wrapping. The sum is taken in 64 bits, so
                // 65535 plus 1 is clamped back to 65535 before it is narrowed.
                next.seed = reset ? uint16_t(1) : uint16_t(std::clamp<int64_t>(int64_t(next.seed) + step, 0, 65535));
                break;
            default: return {};
        }
        // 2 to 4.
        if (!(game.intelligence.behavior_profiles == next)) app_.recording.stop_for_edit(app_.menu.notice);
        app_.settings.behavior_profiles = next;
        game.set_behavior_profiles(next);
        (void)app_.debug.update(game);
        return {};
    }
    // The death hold counts as a mission here, while mission_edit accepts only Playing.
    const bool mission = campaign::on<campaign::screen::Playing>(campaign) ||
                         campaign::on<campaign::screen::DeathHold>(campaign);
    if (!mission || app_.showcase.player || app_.benchmarks.running()) return fail("Start a mission before editing guard behavior");
    (void)app_.debug.update(game);
    // Looked up after the debug update, so that the selection and its combat_override are judged
    // against the current game.
    const morvek_core::actor::Actor* actor = game.roster.get(app_.debug.selected_actor);
    if (app_.debug.combat_override == debug::Debug::kNotOverridable || !actor)
        return fail("Select an ordinary living guard; story actors, bosses, civilians and animals are protected");
    // The cycle: none ("Follow global"), then every value in order.
    profiles::Overrides overrides = actor->behavior_overrides;
    if (item == Kind::GuardCombatOverride) {
        // Position 0 is no override and value v sits at v + 1, giving 8 positions for 7 values.
        // From Combat 6, at position 7, a step of 1 reaches 0 and clears the override; from none,
        // a step of -1 reaches 7, Combat 6.
        const int64_t at = overrides.combat ? int64_t(*overrides.combat) + 1 : 0;
        const int64_t next = reset ? 0 : cycle(at, 8);
        overrides.combat = next == 0 ? std::nullopt : std::optional(profiles::Combat(next - 1));
    } else {
        // The same shift with 5 positions for the 4 idle values.
        const int64_t at = overrides.idle ? int64_t(*overrides.idle) + 1 : 0;
        const int64_t next = reset ? 0 : cycle(at, 5);
        overrides.idle = next == 0 ? std::nullopt : std::optional(profiles::Idle(next - 1));
    }
    // The game may still refuse the actor; then the recording continues and neither mark below is
    // set.
    if (const Status applied = game.set_actor_behavior(app_.debug.selected_actor, overrides); !applied.ok())
        return fail(applied.error());
    app_.recording.stop_for_edit(app_.menu.notice);
    app_.debug.actors_edited = true;
    app_.tiles.editor.records_allowed = false;
    (void)app_.debug.update(game);
    return {};
}

void play::Controller::set_behavior_profiles(const morvek_core::ai::profiles::Settings& profiles) {
    morvek_core::game::Game& game = campaign.game;
    // The comparison keeps a recording alive when a preset brings in profiles that are already
    // running.
    if (!(game.intelligence.behavior_profiles == profiles)) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.behavior_profiles = profiles;
    game.set_behavior_profiles(profiles);
    (void)app_.debug.update(game);
}

// The settings window's status line shows the refusal or the notice.
host::mode::Told play::Controller::import_unarmed() {
    namespace imports = morvek_pc::sheathing::imports;
    const std::array<startup::FileFilter, 2> filters = {morvek_pc::morvek2::menu::mode::second_disc_filter(),
                                                        startup::FileFilter{"Exported moves", {imports::kExtension}}};
    auto chosen = startup::native_dialogs().open_file("Import Brennomar moves from your Morvek 2 disc", filters);
    if (!chosen.ok()) return fail(chosen.error());
    // A closed dialog is no error: an empty result gives neither a refusal nor a notice.
    if (!chosen.value()) {
        app_.reset_frame_clock();
        return std::nullopt;
    }
    // 2 to 4.
    const Status stored = [&]() -> Status {
        // MORVEK_TRY returns from the lambda, so a failure in reading, encoding, finding the path
        // or writing ends up in stored and is reported in one place.
        const morvek_assets::morvek2::Moves moves = MORVEK_TRY(imports::from_path(*chosen.value()));
        const morvek_assets::Bytes bytes = MORVEK_TRY(imports::encode(moves));
        const std::filesystem::path file = MORVEK_TRY(storage::UserFile::path(storage::UserFile::M2Moves));
        return storage::atomic_write(file, bytes);
    }();
    if (!stored.ok()) return fail(stored.error());
    // Starts from the current group, so speed, visibility and damage keep the user's values and
    // only the three fields below change.
    morvek_core::game::sheathing::Settings group = app_.settings.sheathing;
    group.enabled = true;
    group.unarmed = true;
    group.unarmed_style = morvek_core::game::sheathing::UnarmedStyle::Brennomar;
    MORVEK_TRY(set_sheathing(group));
    // The settings are written to disk at once, except while the studio is open; then the change
    // stays in memory here.
    if (!app_.studio.open())
        if (auto written = app_.store.write(app_.settings); !written.ok()) return fail(written.error());
    // The time the dialog was open is not simulated.
    app_.reset_frame_clock();
    return host::mode::Notice{"Imported Brennomar punches and kicks. Sheathe your weapons to use them (H by default)."};
}

host::mode::Told play::Controller::export_unarmed() {
    namespace imports = morvek_pc::sheathing::imports;
    // Exports the moves that load returns, so a failed load is reported before a dialog opens.
    const Result<morvek_assets::morvek2::Moves> moves = imports::load();
    if (!moves.ok()) return fail(moves.error());
    const Result<bool> written = imports::export_moves(*moves, startup::native_dialogs());
    // Reset before the result is looked at, so that it also covers a failed or abandoned export.
    app_.reset_frame_clock();
    if (!written.ok()) return fail(written.error());
    if (!*written) return std::nullopt;
    return host::mode::Notice{"Exported imported game data for personal use on your other devices."};
}

}  // namespace morvek_pc::window
