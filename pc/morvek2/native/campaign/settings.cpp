/*
 * Applies the user's settings to the playback and, when gameplay is live, to its session and
 * world. The playback's own members are set first, so they take effect even during a cutscene or
 * with no content, where the method stops early.
 */
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/settings/settings.h"

namespace morvek_pc::morvek2::native::campaign {

Status Playback::configure(const settings::Settings& settings) {
    hold.wait_after_death = settings.wait_after_death;
    hold.live_death_scene = settings.live_death_scene;
    // During a randomizer run the run's own rule decides, and the user's setting is ignored until
    // `configure` is called without one.
    keep_enemies_active =
        runtime.randomizer ? runtime.randomizer->run.document.rules.keep_active : settings.keep_enemies_active;
    circle_action = settings.circle_action;
    bleeding = settings.bleeding;
    // Bleeding carried along by the run is dropped when the feature is off; otherwise it would
    // stay in the carry.
    if (!bleeding.enabled) run.carry.bleeding.reset();
    auto* gameplay = std::get_if<content::Gameplay>(&content.value);
    if (!gameplay) return {};
    Session& session = gameplay->session;
    morvek_core::morvek2::world::World& world = session.world;
    // 5.1 and 5.2: the profiles' settings and activation, then every
    // actor's profile refreshed in order.
    world.configure_profiles(settings.behavior_profiles, session.assets);
    world.configure_reinforcements(settings.reinforcement_call, settings.reinforcement_limit);
    world.ai.quick_shuriken_dodge = settings.quick_shuriken_dodge;
    world.ai.strict_corpse_sight = settings.strict_corpse_sight;
    // 5.5. Switching escalation on or off resets every actor's encounters;
    // the values are clamped.
    world.set_damage_escalation(settings.damage_escalation.increment, settings.damage_escalation.maximum);
    world.controls.multi_target_attacks = settings.multi_target_attacks;
    world.controls.attack_assist = settings.attack_assist;
    world.controls.dismemberment = settings.dismemberment;
    // The director has a combat state of its own, separate from the world's controls, so the
    // switch must be set in both places.
    if (session.director) session.director->director.game.combat.dismemberment = settings.dismemberment;
    morvek_core::game::bleeding::Settings world_bleeding = settings.bleeding;
    world.set_bleeding(world_bleeding);
    MORVEK_TRY(session.configure_walking(disc, settings.walking.enabled));
    MORVEK_TRY(session.configure_brennomar(disc, settings.sheathing));
    morvek_core::game::sheathing::Settings sheathing = settings.sheathing;
    return world.set_player_sheathing(sheathing, session.assets);
}

}  // namespace morvek_pc::morvek2::native::campaign
