/*
 * Decides when an area ends and with what outcome. create() takes the objective and links from a
 * campaign sequence, initialize() adds what depends on the placed actors, and update() then runs
 * once a step. The phase moves one way, from Playing through Ending to Finished. While playing,
 * update() asks the objective for an outcome, falls back on a pending one, and either holds it or
 * starts the countdown. The returned flags cover just that step, while phase and fade persist.
 */
#include "core/morvek2/mission.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"

namespace morvek_core::morvek2::mission {

namespace {

namespace campaign = morvek_assets::morvek2::campaign;
using morvek_assets::wrap::to_i16;
using morvek_assets::wrap::to_u16;
using morvek_assets::wrap::to_u8;

// Control states the rules look at.
constexpr uint8_t kSwimming = 5;
constexpr uint8_t kAttack = 9;

// Countdowns of the ending, in frames.
constexpr uint16_t kDeadWithoutFailure = 300;
constexpr uint16_t kDeadWithFailure = 100;
constexpr uint16_t kDetectedCountdown = 200;
constexpr uint16_t kSuccessCountdown = 100;
// A success before a results screen hands over this many frames early.
constexpr uint16_t kResultsLead = 16;
// Only the last frames of the ending fade the area out.
constexpr uint16_t kFadeFrames = 64;
constexpr int32_t kAlarmBeat = 30;
// Region coordinates are in thousands of world units; the height band is
// fixed.
constexpr int32_t kRegionUnit = 1000;
constexpr int32_t kRegionHeight = 2;

// Tests a square box rather than a circle. Coordinates are divided with truncation towards zero:
// with center 3 and radius 2, x = 5999 becomes 5 and is inside, while 6000 becomes 6 and is
// outside. All of -999 to 999 counts as 0.
bool inside(const campaign::Region& region, const math::Vector3<int32_t>& position) {
    const auto distance = [&](int32_t coordinate, size_t axis) {
        return std::abs(int32_t(to_i16(coordinate / kRegionUnit)) - int32_t(region.center[axis]));
    };
    return distance(position.y, 1) <= kRegionHeight && distance(position.x, 0) <= region.radius &&
           distance(position.z, 2) <= region.radius;
}

std::optional<Outcome> objective_outcome(const Mission& mission, const Input& input, phase::Playing& playing,
                                         Flags& flags) {
    return std::visit(
        [&](const auto& objective) -> std::optional<Outcome> {
            using O = std::decay_t<decltype(objective)>;
            if constexpr (std::is_same_v<O, campaign::Reach>) {
                // Detection is only made pending here, so arriving in the same step still wins:
                // update() takes the returned outcome before it looks at the pending one.
                if (objective.unseen && input.detections != 0) {
                    playing.pending = Outcome::Detected;
                    flags.spotted = true;
                }
                if (input.state != kSwimming && inside(objective.region, input.position)) return Outcome::Arrived;
                return std::nullopt;
            } else if constexpr (std::is_same_v<O, campaign::Weaken>) {
                const std::optional<Vitals>& boss = input.targets[0];
                // The half is a whole number and must be undercut: with a maximum of 101 the boss
                // has to fall to 49. An absent boss is not weakened.
                if (boss && boss->health < boss->max_health / 2) return Outcome::BossWeakened;
                return std::nullopt;
            } else if constexpr (std::is_same_v<O, campaign::Defeat>) {
                // An empty target slot counts as down, so only targets that are present can hold
                // the mission open.
                const bool all_down = std::ranges::all_of(
                    input.targets, [](const std::optional<Vitals>& t) { return !t || t->health == 0; });
                if (all_down) return Outcome::TargetsDefeated;
                return std::nullopt;
            } else if constexpr (std::is_same_v<O, campaign::EliminateUnseen>) {
                // Unlike the reach objective, detection is tested first and returned, so it beats
                // a quota met in the same step.
                if (input.detections != 0) {
                    flags.spotted = true;
                    return Outcome::Detected;
                }
                if (int32_t(input.killed) >= int32_t(objective.count)) return Outcome::QuotaReached;
                return std::nullopt;
            } else if constexpr (std::is_same_v<O, campaign::EliminateAll>) {
                // Both counters are bytes; their sum is not.
                const int32_t present = int32_t(mission.population.bosses) + int32_t(mission.population.guards);
                // Civilians are left out of the sum. With no bosses or guards counted, zero kills
                // already clear the area.
                if (int32_t(input.killed) >= present) return Outcome::AreaCleared;
                return std::nullopt;
            } else {
                return std::nullopt;  // scripted areas end only by their pending outcome
            }
        },
        mission.objective);
}

uint16_t countdown(Outcome outcome, bool has_failure) {
    switch (outcome) {
        case Outcome::Dead: return has_failure ? kDeadWithFailure : kDeadWithoutFailure;
        case Outcome::Detected: return kDetectedCountdown;
        default: return kSuccessCountdown;
    }
}

}  // namespace

morvek_assets::Result<Mission> Mission::create(const campaign::Sequence& sequence,
                                               const campaign::SequenceKind* following, size_t player) {
    const auto* gameplay = std::get_if<campaign::kind::Gameplay>(&sequence.kind);
    if (!gameplay) return morvek_assets::fail("Not a Morvek 2 gameplay sequence");
    Mission mission;
    mission.objective = gameplay->objective;
    mission.targets = {player, std::nullopt, std::nullopt};
    mission.next = sequence.next;
    mission.failure = sequence.failure;
    mission.phase = phase::Playing{};
    // A null `following` means there is no results screen, and the ending then runs its full
    // countdown.
    mission.results_next = following && std::holds_alternative<campaign::kind::Results>(*following);
    return mission;
}

// Call this once per mission: the counts are added to what is already there, so a second call
// would count the actors twice.
void Mission::initialize(std::span<const Member> actors, uint16_t player_hero) {
    const bool weaken = std::holds_alternative<campaign::Weaken>(objective);
    const std::array<int16_t, kTargets>* codes = nullptr;
    if (const auto* w = std::get_if<campaign::Weaken>(&objective)) codes = &w->targets;
    if (const auto* d = std::get_if<campaign::Defeat>(&objective)) codes = &d->targets;
    for (size_t slot = 0; slot < actors.size(); ++slot) {
        const Member& actor = actors[slot];
        if (actor.health < 0) continue;
        const uint16_t code = actor.role.value_or(actor.definition);
        if (codes) {
            // A zero code marks an unused target. The scan does not stop at a match, so the last
            // matching actor takes the target, and a match for the first one replaces the player
            // put there by create().
            for (size_t k = 0; k < kTargets; ++k)
                if ((*codes)[k] != 0 && to_u16((*codes)[k]) == code) targets[k] = slot;
        }
        // The second hex digit of the code is its group: 0x25 is in group 2, a guard. Bosses are
        // not counted under a weaken objective, nor is the player's own hero code.
        switch ((code >> 4) & 0xF) {
            case 0:
                if (!weaken && code != player_hero) population.bosses = to_u8(population.bosses + 1);
                break;
            case 1:
            case 6: population.civilians = to_u8(population.civilians + 1); break;
            case 2:
            case 3:
            case 4:
            case 5:
            case 10:
            case 11:
            case 12:
            case 13: population.guards = to_u8(population.guards + 1); break;
            case 14:
            case 15:
                if (!weaken) population.bosses = to_u8(population.bosses + 1);
                break;
            default: break;  // 7 to 9 are not counted
        }
    }
}

Flags Mission::update(const Input& input) {
    Flags flags;
    if (auto* playing = std::get_if<phase::Playing>(&phase)) {
        std::optional<Outcome> outcome;
        if (std::holds_alternative<campaign::Scripted>(objective)) {
            // the director of an imported stage sets the pending outcome
        } else if (input.health == 0 || input.now >= kTimeLimit) {
            // With no health or no time left the objective is no longer consulted, and the outcome
            // waits until the death is registered. A pending outcome can still end the area
            // meanwhile.
            if (input.death != 0) outcome = Outcome::Dead;
        } else {
            outcome = objective_outcome(*this, input, *playing, flags);
        }
        if (!outcome) outcome = playing->pending;
        if (!outcome) return flags;
        // An attack is allowed to finish first. The outcome is kept as pending, which also shuts
        // off input through input_allowed(), and is picked up by a later step outside this state.
        if (input.state == kAttack) {
            playing->pending = outcome;
            return flags;
        }
        phase = phase::Ending{*outcome, countdown(*outcome, failure.has_value()), input.now};
        flags.ended = true;
        return flags;
    }
    if (auto* ending = std::get_if<phase::Ending>(&phase)) {
        flags.alarm = ending->outcome == Outcome::Detected && input.now % kAlarmBeat == 0;
        const uint16_t n = to_u16(ending->remaining - 1);
        const uint16_t threshold = !is_failure(ending->outcome) && results_next ? kResultsLead : 0;
        // A countdown of 100 finishes on its 100th update, or on the 84th, at n = 16, when a
        // successful ending leads to results.
        if (n <= threshold) {
            // Health is looked at again on the finishing step, so a player without health turns
            // even a success into Dead.
            const Outcome outcome = input.health == 0 ? Outcome::Dead : ending->outcome;
            phase = phase::Finished{outcome, ending->finished_at};
            return flags;
        }
        ending->remaining = n;
        // The result wraps in a byte and rises by 4 a frame: n = 63 gives 4 - 256 = -252, stored
        // as 4, and n = 1 gives 252.
        if (n < kFadeFrames) fade = to_u8(4 - 4 * (int32_t(n) + 1));
        return flags;
    }
    return flags;  // finished: nothing changes
}

bool Mission::input_allowed() const {
    const auto* playing = std::get_if<phase::Playing>(&phase);
    return playing && !playing->pending;
}

}  // namespace morvek_core::morvek2::mission
