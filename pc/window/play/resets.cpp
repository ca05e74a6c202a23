// The main game's gameplay values back to their defaults, and again from the
// settings after a refused change: in settings and game together.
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

// Hands the setter a local copy, not the stored settings themselves.
void play::Controller::apply_dismemberment() {
    auto group = app_.settings.dismemberment;
    set_dismemberment(group);
}

// Writes the stored settings into the running game. Where a value is compared first, the recording
// stops only on a difference, so a resync that changes none of those does not end it through these
// checks.
void play::Controller::resync_gameplay() {
    morvek_core::game::Game& game = campaign.game;
    auto& ai = game.intelligence;
    auto& roster = game.roster;
    roster.keep_all_active = app_.settings.keep_enemies_active;
    // A stored 0 means no limit and becomes an empty optional; 5 becomes a limit of 5.
    roster.reinforcement_limit =
        app_.settings.reinforcement_limit == 0 ? std::nullopt : std::optional<size_t>(app_.settings.reinforcement_limit);
    roster.reinforcement_call = app_.settings.reinforcement_call;
    // The comparison must come before the assignment, which makes both sides equal. The percentage
    // lives in settings, debug state and game, and all three have to agree.
    if (app_.debug.sight_percent != app_.settings.sight_percent) app_.recording.stop_for_edit(app_.menu.notice);
    app_.debug.sight_percent = app_.settings.sight_percent;
    ai.sight_percent = app_.settings.sight_percent;
    // Each pair holds the wanted value and a pointer to the game's copy, so the loop compares and
    // then writes through the pointer.
    for (auto [setting, copy] : {std::pair{app_.settings.independent_attacks, &ai.independent_attacks},
                                 std::pair{app_.settings.quick_shuriken_dodge, &ai.quick_shuriken_dodge},
                                 std::pair{app_.settings.strict_corpse_sight, &ai.strict_corpse_sight}}) {
        if (*copy != setting) app_.recording.stop_for_edit(app_.menu.notice);
        *copy = setting;
    }
    // A new control scheme also clears the controls, so that input held under the old one does not
    // carry over into it.
    if (ai.guard_controls != app_.settings.guard_controls) {
        app_.recording.stop_for_edit(app_.menu.notice);
        app_.controls.clear();
    }
    ai.guard_controls = app_.settings.guard_controls;
    ai.guard_draw = app_.settings.guard_draw;
    if (ai.circle_action != app_.settings.circle_action) {
        app_.recording.stop_for_edit(app_.menu.notice);
        app_.controls.clear();
    }
    ai.circle_action = app_.settings.circle_action;
    // configure runs only when the game and the setting differ. If it fails, the recording and
    // controls are left alone and the next resync tries again.
    if (game.walking.has_value() != app_.settings.walking.enabled &&
        walking::configure(game, app_.assets, app_.settings.walking.enabled).ok()) {
        app_.recording.stop_for_edit(app_.menu.notice);
        app_.controls.clear();
    }
    // The result is dropped on purpose: a sheathing failure must not keep the groups below from
    // being synced.
    auto sheathing_group = app_.settings.sheathing;
    (void)set_sheathing(sheathing_group);
    auto bleeding_group = app_.settings.bleeding;
    set_bleeding(bleeding_group);
    apply_dismemberment();
    const uint16_t increment = app_.settings.damage_escalation.increment;
    const uint16_t maximum = app_.settings.damage_escalation.maximum;
    set_damage_escalation(increment, maximum);
    for (auto [setting, copy] : {std::pair{app_.settings.multi_target_attacks, &game.combat.multi_target_attacks},
                                 std::pair{app_.settings.attack_assist, &game.combat.attack_assist}}) {
        if (*copy != setting) app_.recording.stop_for_edit(app_.menu.notice);
        *copy = setting;
    }
    if (!(ai.behavior_profiles == app_.settings.behavior_profiles)) app_.recording.stop_for_edit(app_.menu.notice);
    game.set_behavior_profiles(app_.settings.behavior_profiles);
    (void)app_.debug.update(game);
    (void)sync_model_moveset();
}

// God mode goes first because it can fail; then the other tools stay as they were.
Status play::Controller::practice_tools_off() {
    morvek_core::game::Game& game = campaign.game;
    MORVEK_TRY(set_god_mode(false));
    app_.recording.stop_for_edit(app_.menu.notice);
    // The game's flag and the debug state's stealth are cleared together so that they do not
    // disagree.
    game.intelligence.ignore_player = false;
    app_.debug.stealth = false;
    (void)app_.debug.update(game);
    return {};
}

// Runs each group through its own setter with default values. Walking and sheathing can fail, and
// a failure returns at once: groups before it are already reset, those after it keep their values.
Status play::Controller::gameplay_groups_to_defaults() {
    keep_enemies_active(false);
    enemy_tweaks_off();
    set_guard_controls(false);
    set_circle_action();
    MORVEK_TRY(set_walking(false));
    morvek_core::game::sheathing::Settings sheathing_group;
    MORVEK_TRY(set_sheathing(sheathing_group));
    morvek_core::game::bleeding::Settings bleeding_group;
    set_bleeding(bleeding_group);
    morvek_core::game::dismemberment::Settings dismemberment_group;
    set_dismemberment(dismemberment_group);
    set_damage_escalation(0, 100);
    attack_tweaks_off();
    set_behavior_profiles(morvek_core::ai::profiles::Settings{});
    return {};
}

// Resets the practice tools, then the simulation values, then the gameplay groups. The first error
// ends it, with the earlier steps left in effect.
Status play::Controller::reset_simulation_tweaks() {
    morvek_core::game::Game& game = campaign.game;
    MORVEK_TRY(practice_tools_off());
    app_.debug.click_teleport = false;
    app_.debug.click_kill = false;
    app_.debug.simulation_speed_percent = 100;
    // Tested before the three copies are set: 150 stops the recording, 100 does not.
    if (app_.debug.sight_percent != 100) app_.recording.stop_for_edit(app_.menu.notice);
    app_.settings.sight_percent = 100;
    app_.debug.sight_percent = 100;
    game.intelligence.sight_percent = 100;
    MORVEK_TRY(gameplay_groups_to_defaults());
    if (app_.settings.reinforcement_limit != 0 && app_.settings.keep_enemies_active) app_.recording.stop_for_edit(app_.menu.notice);
    // Zero in the settings and an empty optional in the roster both mean no limit, the same
    // pairing resync_gameplay uses.
    app_.settings.reinforcement_limit = 0;
    game.roster.reinforcement_limit.reset();
    set_reinforcement_call(1, false, false);
    return {};
}

}  // namespace morvek_pc::window
