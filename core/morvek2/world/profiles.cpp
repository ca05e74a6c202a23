/*
 * Decides which behaviour profile each guard runs and applies the settings for profiles, damage
 * escalation and player sheathing. configure_profiles stores the settings, works out whether
 * profiles are allowed at this point of the campaign and refreshes every slot. A refresh asks
 * profile_selection for the slot's idle and combat pair, which is none for an ineligible guard,
 * and resets the running behaviour only when that differs from the stored one. The other two
 * setters likewise compare the state before and after, and touch the actors only on a real change.
 */
#include <algorithm>

#include "assets/result.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;
namespace profiles = morvek_core::ai::profiles;

namespace {

// Actor flag bit of a layout program the profiles may replace.
constexpr uint32_t kProfileProgram = 0x10;
// The "mixed" pick: a golden-ratio spread of the slot, then one step of the
// console's generator.
constexpr uint32_t kSlotSpread = 0x9E3779B9u;
constexpr uint32_t kPickMultiplier = 1103515245u;
constexpr uint32_t kPickIncrement = 12345u;
constexpr uint32_t kMixedChoices = 5;  // coward to watchman
// With `progression`, the mission index from which profiles begin, by
// difficulty 1 (and any other), 2 and 3.
constexpr size_t kProgressionEasy = 2;
constexpr size_t kProgressionNormal = 4;
constexpr size_t kProgressionHard = 6;
// The player's speed factor without sheathed locomotion, percent.
constexpr uint16_t kFullSpeed = 100;

// Depends on nothing but slot, seed and kind, so a guard keeps its pick however often it is
// refreshed. Slot 0, seed 1, kind 0: the key is 1, r is 16838, 16838 % 5 = 3, and the result is
// profile 4.
profiles::Combat mixed_pick(size_t slot, uint16_t seed, int16_t kind) {
    const uint32_t key = uint32_t(slot) * kSlotSpread ^ uint32_t(seed) ^ (uint32_t(uint16_t(kind)) << 16);
    const uint32_t r = ((key * kPickMultiplier + kPickIncrement) >> 16) & 0x7FFF;
    return profiles::Combat(1 + r % kMixedChoices);
}

size_t progression_start(uint8_t difficulty) {
    if (difficulty == 3) return kProgressionHard;
    if (difficulty == 2) return kProgressionNormal;
    return kProgressionEasy;
}

uint16_t speed_factor(const actor::Actor& hero) {
    const auto sheathed = hero.sheathed_settings();
    return sheathed ? sheathed->speed : kFullSpeed;
}

}  // namespace

// `slot` must be a valid index into agents; refresh_profile checks this before it gets here.
bool World::profile_eligible(size_t slot) const {
    if (slot == player_id || !on_duty_guard(slot)) return false;
    if (!(agents[slot].actor.flags & kProfileProgram)) return false;
    const bool tracked = std::ranges::any_of(mission.targets, [&](const std::optional<size_t>& t) { return t == slot; });
    return !tracked && !script_hidden.contains(slot);
}

// A guard's own overrides win over the general settings, for idle and combat separately.
std::optional<ai::profiles::Selection> World::profile_selection(size_t slot) const {
    if (!ai.profiles_allowed || !mission_in_progress() || !profile_eligible(slot)) return std::nullopt;
    const profiles::Settings& settings = ai.profiles;
    const profiles::Overrides& overrides = agents[slot].behavior.profile.overrides;
    ai::profiles::Selection selection;
    selection.idle = overrides.idle.value_or(settings.idle);
    selection.combat = overrides.combat.value_or(settings.combat);
    // Mixed, from either source, is resolved here, so the stored selection names a concrete
    // profile and later refreshes can compare against it.
    if (selection.combat == profiles::Combat::Mixed)
        selection.combat = mixed_pick(slot, settings.seed, agents[slot].actor.kind);
    selection.actor = slot;
    selection.seed = settings.seed;
    return selection;
}

// Returns null for a slot past the agents, otherwise a pointer into that agent's entry. The
// profile is returned even when its selection is none.
const ai::profiles::Profile* World::refresh_profile(size_t slot) {
    if (slot >= agents.size()) return nullptr;
    const std::optional<ai::profiles::Selection> selection = profile_selection(slot);
    ai::behavior::Behavior& behavior = agents[slot].behavior;
    ai::profiles::Profile& profile = behavior.profile;
    // A pending call for reinforcements survives only where it can still
    // be answered.
    if (profile.recruitment == morvek_core::ai::Recruitment::Requested) {
        const auto& calls = ai.reinforcements.settings;
        const bool coward = selection && selection->combat == profiles::Combat::Coward;
        const bool wanted = coward || (keep_all_active && calls.witnessed_kills);
        // Only a Requested call is withdrawn here; the states Called and Reinforcement are left as
        // they are.
        const bool answerable = calls.count != 0 && mission_in_progress() && profile_eligible(slot);
        if (!wanted || !answerable) profile.recruitment = morvek_core::ai::Recruitment::Available;
    }
    // A new pair restarts what the old one was running.
    if (selection == profile.selection) return &profile;
    // Also reached when the selection becomes none, so a guard that loses its profile drops the
    // running behaviour as well.
    profile.selection = selection;
    profile.last_attack.reset();
    behavior.active = ai::behavior::active::None{};
    behavior.recovering_confusion = false;
    behavior.patrol.turning = 0;
    return &profile;
}

void World::configure_profiles(const morvek_core::ai::profiles::Settings& settings, const assets::Assets& assets) {
    ai.profiles = settings;
    // An imported main-game stage counts its stage number as the mission.
    bool allowed = settings.enabled;
    if (allowed && settings.progression) {
        // A mission that is not found counts as index 0, which lies below every start, so profiles
        // stay off. On difficulty 2, index 3 is refused and index 4 allowed.
        const size_t mission_index = assets.level.stage ? size_t(assets.level.stage->index)
                                                        : assets.campaign.mission(assets.hero, assets.sequence).value_or(0);
        allowed = mission_index >= progression_start(difficulty);
    }
    // Must be set before the loop, because profile_selection reads it; when it is false, the
    // refresh clears every selection.
    ai.profiles_allowed = allowed;
    for (size_t slot = 0; slot < agents.size(); ++slot) refresh_profile(slot);
}

uint16_t World::set_damage_escalation(uint16_t increment, uint16_t maximum) {
    const bool on = increment != 0 && maximum != 0;
    // Compared before the new values are stored. Encounters are reset only when escalation goes on
    // or off; changing one nonzero increment to another keeps them.
    if (on != ai.damage_escalation.active())
        for (ai::runtime::Agent& agent : agents) agent.actor.encounters.reset();
    ai.damage_escalation.increment = increment;
    ai.damage_escalation.maximum = maximum;
    ai.damage_escalation.validate();
    // Read back after validate, so the caller gets the maximum really in force.
    return ai.damage_escalation.maximum;
}

// `settings` is validated in place, so the caller sees any adjustment, even when there is no
// player and the call fails.
Status World::set_player_sheathing(morvek_core::game::sheathing::Settings& settings, const assets::Assets& assets) {
    settings.validate();
    actor::Actor* hero = player();
    if (!hero) return fail("Missing Morvek 2 player");
    // Taken before the settings change; the comparison below needs the old factor.
    const uint16_t before = speed_factor(*hero);
    // The latched request and the carried state outlive a change of
    // settings.
    if (!settings.enabled)
        hero->sheathing.reset();
    else if (hero->sheathing)
        hero->sheathing->settings = settings;
    else
        hero->sheathing = sheathing::State{.settings = settings};
    // With the player's idle program disabled, the new settings are stored but the current
    // velocity is left alone.
    const bool controlled = agents[player_id].behavior.programs.idle != ai::Program::Disabled;
    if (!mission_in_progress() || !controlled || speed_factor(*hero) == before) return {};
    if (!actor::walk_or_run(hero->motion.action)) return {};
    // Only a walk or run under way needs its speed refreshed at once. The base velocity is
    // recomputed first, and the sheathed step then works on that result.
    MORVEK_TRY(hero->update_velocity(2, assets.resources));
    return hero->sheathed_velocity(assets.resources);
}

}  // namespace morvek_core::morvek2::world
