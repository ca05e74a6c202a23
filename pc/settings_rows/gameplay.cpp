/*
 * Recognises which built-in gameplay preset the live state amounts to, without a stored preset
 * number. States with an extra rule or tool in use are ruled out first; then the first table entry
 * that agrees in activation, sight, cutscene speed and practice tools wins.
 */
#include "pc/settings_rows/gameplay.h"

#include "pc/debug/debug.h"
#include "pc/settings/settings.h"

namespace morvek_pc::settings::gameplay {

namespace {

bool optional_rules_off(const Settings& s) {
    return !s.independent_attacks && !s.quick_shuriken_dodge && !s.strict_corpse_sight && !s.guard_controls &&
           !s.multi_target_attacks && !s.attack_assist &&
           s.circle_action == morvek_core::input::CircleAction::Moveset && !s.bleeding.enabled &&
           !s.sheathing.enabled && !s.walking.enabled && !s.behavior_profiles.enabled && !s.dismemberment.enabled &&
           !s.dismemberment.player && !s.dismemberment.execution_scene &&
           (s.damage_escalation.increment == 0 || s.damage_escalation.maximum == 0);
}

bool reinforcements_at_preset(const Settings& s) {
    return s.reinforcement_call.count == 1 && !s.reinforcement_call.random && !s.reinforcement_call.witnessed_kills &&
           s.reinforcement_limit == 0;
}

}  // namespace

std::optional<size_t> current(const Settings& settings, const debug::Debug& tools) {
    if (!optional_rules_off(settings)) return std::nullopt;
    // Reinforcement values count only while enemies are kept active. With that rule off, a call
    // count of 3 can still match Original.
    if (settings.keep_enemies_active && !reinforcements_at_preset(settings)) return std::nullopt;
    if (tools.simulation_speed_percent != 100 || tools.click_kill || tools.armor) return std::nullopt;

    // Two flags rather than one: with one or two of the three tools on, both are false and no
    // entry can match.
    const bool all_tools = tools.god_mode && tools.stealth && tools.click_teleport;
    const bool no_tools = !tools.god_mode && !tools.stealth && !tools.click_teleport;
    for (size_t i = 0; i < kPresets.size(); ++i) {
        const Preset& p = kPresets[i];
        if (p.keep_enemies_active == settings.keep_enemies_active && p.sight_percent == tools.sight_percent &&
            p.cutscene_speed == settings.cutscene_speed && (p.practice_tools ? all_tools : no_tools))
            return i;
    }
    return std::nullopt;
}

}  // namespace morvek_pc::settings::gameplay
