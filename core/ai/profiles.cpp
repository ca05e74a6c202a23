/*
 * Decides which guards the behaviour profiles may steer and picks each one's combat and idle
 * profile. Mission::of gathers the kinds a mission names, eligible tests a guard against them, and
 * Settings::applies adds the on switch and the campaign progression. In combat and idle a guard's
 * own override wins over the shared settings. apply and apply_overrides store a changed record
 * before they reset pads and brains, and both need the Mission built from the running mission's
 * assets.
 */
#include "core/ai/profiles.h"

#include "assets/stage/mission_assets.h"
#include "core/actor/actor.h"
#include "core/ai/intelligence.h"
#include "core/roster/roster.h"

namespace morvek_core::ai::profiles {

using morvek_assets::fail;

namespace {

// The kinds of ordinary guards.
constexpr int16_t kFirstGuard = 7;
constexpr int16_t kLastGuard = 127;
// Mission::named has two 64-bit words, so this cannot grow unless that array does.
constexpr size_t kKinds = 128;
constexpr uint32_t kMixing = 0x9E3779B9;
constexpr uint32_t kMultiplier = 1103515245;
constexpr uint32_t kIncrement = 12345;
constexpr uint32_t kProfiles = 5;  // "coward" to "watchman"
constexpr uint16_t kRouteEnd = 0xF000;

bool guard_kind(int16_t kind) { return kind >= kFirstGuard && kind <= kLastGuard; }

// Starts the guard's new behaviour from rest.
void rest(actor::Actor& actor) {
    actor.pad = input::Pad{};
    actor.brain = Brain{};
}

}  // namespace

Mission Mission::of(const morvek_assets::stage::MissionAssets& assets) {
    Mission mission;
    auto name = [&mission](int32_t kind) {
        // Kinds outside 0 to 127 are dropped, since they would index past the two words. Kind 70
        // sets bit 6 of word 1.
        if (kind >= 0 && size_t(kind) < kKinds) mission.named[size_t(kind) / 64] |= uint64_t(1) << (kind % 64);
    };
    for (const auto& story : assets.story_actors) name(story.kind);
    // An event's actor 255 names no actor: it lies outside the kinds.
    for (const auto& event : assets.scripts->events) name(event.actor);
    mission.number = assets.stage.mission;
    mission.campaign = !assets.trial_setup;
    return mission;
}

bool Mission::names(int16_t kind) const {
    if (kind < 0 || size_t(kind) >= kKinds) return false;
    return (named[size_t(kind) / 64] >> (kind % 64)) & 1;
}

bool eligible(const actor::Actor& actor, const Mission& mission, size_t player) {
    // The actor's own kind and the one a script gives it must both be a guard's; the mission's
    // names are compared with the script's.
    const int16_t effective = actor.script_kind.value_or(actor.kind);
    return guard_kind(actor.kind) && guard_kind(effective) && actor.id != player && actor.health > 0 &&
           !actor.scripted && (actor.attribute & actor::kSightOn) &&
           actor.think.combat >= programs::Combat::CallAid && !mission.names(effective);
}

bool Settings::applies(const actor::Actor& actor, const Mission& mission, size_t player,
                       Difficulty difficulty) const {
    if (!enabled) return false;
    // Missions 6, 4 and 2 on and after by difficulty.
    const int32_t first = 6 - 2 * int32_t(difficulty);
    if (progression && mission.campaign && mission.number < first) return false;
    return eligible(actor, mission, player);
}

Combat combat(const Settings& settings, const actor::Actor& actor) {
    const Combat chosen = actor.behavior_overrides.combat.value_or(settings.combat);
    if (chosen != Combat::Mixed) return chosen;
    // The choice is a pure hash of kind, id and seed, so a guard gets the same profile on each
    // call without storing it. Kind 7, id 0 and seed 1 give 0x66C17EA6 after the step below; 26305
    // % 5 + 1 is 1, Coward.
    uint32_t h = ((uint32_t(uint16_t(actor.kind)) << 16) | settings.seed) ^ uint32_t(uint64_t(actor.id) * kMixing);
    h = h * kMultiplier + kIncrement;
    return Combat(((h >> 16) & 0x7FFF) % kProfiles + 1);
}

Idle idle(const Settings& settings, const actor::Actor& actor) {
    return actor.behavior_overrides.idle.value_or(settings.idle);
}

uint16_t quick_turn(const Settings& settings, uint16_t pad) {
    return pad == kRouteEnd && !settings.quick_turns ? 0 : pad;
}

void apply(Intelligence& intelligence, roster::Roster& roster, const Settings& settings, const Mission& mission,
           size_t player) {
    if (settings == intelligence.behavior_profiles) return;
    // Worked out before the old record is overwritten, because switching profiles off must also
    // reset the guards they steered.
    const bool involved = intelligence.behavior_profiles.enabled || settings.enabled;
    intelligence.behavior_profiles = settings;
    if (!involved) return;
    for (auto& slot : roster.slots)
        if (slot && eligible(*slot, mission, player)) rest(*slot);
}

morvek_assets::Status apply_overrides(const Intelligence& intelligence, roster::Roster& roster, size_t index,
                                      const Overrides& overrides, const Mission& mission, size_t player,
                                      bool cutscene) {
    if (cutscene) return fail("Wait for the cutscene to finish before editing guard behavior");
    actor::Actor* actor = roster.get_mut(index);
    if (!actor) return fail("Actor no longer exists");
    if (!eligible(*actor, mission, player))
        return fail("Behavior overrides are available for ordinary living guards, outside scripted scenes");
    if (actor->behavior_overrides == overrides) return {};
    // Stored even while profiles do not steer this guard, so the overrides are ready when they
    // begin to.
    actor->behavior_overrides = overrides;
    if (intelligence.behavior_profiles.applies(*actor, mission, player, intelligence.difficulty)) rest(*actor);
    return {};
}

}  // namespace morvek_core::ai::profiles
