/*
 * Lets guards call in reinforcements, either as witnesses of a kill or under the coward profile.
 * Each update first records who has died, then turns the nearest guard able to see a fresh victim
 * into a requester, and last goes through the requesters and places recruits where the player
 * cannot see them. The recruitment state carries a guard from Available through Requested to
 * Called, and back to Available when a call lapses or is refused. The witness step comes before
 * the calls, so a new request can be answered in the same update. Capacity is tested before every
 * placement.
 */
#include "core/morvek2/world/reinforcements.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;
using morvek_core::ai::Recruitment;
namespace wrap = morvek_assets::wrap;

namespace {

// Actor flags: engaged with a target (0x01 and 0x02), a kill counting as a
// combat kill, and awake (set from the layout program).
constexpr uint32_t kEngaged = 0x03;
constexpr uint32_t kCombatKill = 0x40;
constexpr uint32_t kAwake = 0x10;
// The player's stealth-kill motions.
constexpr int16_t kFirstStealthKill = 0x920;
constexpr int16_t kLastStealthKill = 0x92F;
constexpr int16_t kStillStand = 0x0700;
constexpr uint8_t kMotionFromClip = 2;
constexpr uint8_t kDrawWeapon = 0;
constexpr uint8_t kAlertStrength = 2;
// A witness looks from 300 below the top of its body.
constexpr int32_t kEyeDrop = 300;
// Spawn floors are sought from this far above the caller.
constexpr int32_t kSpawnLift = 1000;
// Highest count of bosses and guards at which an eliminate-all mission still takes a recruit.
constexpr uint8_t kQuotaMax = 254;

Vector3<int32_t> difference(const Vector3<int32_t>& to, const Vector3<int32_t>& from) {
    return {wrap::sub32(to.x, from.x), wrap::sub32(to.y, from.y), wrap::sub32(to.z, from.z)};
}

// Y grows downward, so a positive `by` moves the point up.
Vector3<int32_t> lifted(const Vector3<int32_t>& p, int32_t by) { return {p.x, wrap::sub32(p.y, by), p.z}; }

bool eliminate_all(const mission::Mission& m) {
    return std::holds_alternative<morvek_assets::morvek2::campaign::EliminateAll>(m.objective);
}

// Empty target entries never match, since the slot is compared as a filled optional.
bool mission_target(const mission::Mission& m, size_t slot) {
    return std::find(m.targets.begin(), m.targets.end(), std::optional<size_t>(slot)) != m.targets.end();
}

// What a profile change resets of a behaviour (its last strike stays).
void reset_running_state(ai::behavior::Behavior& b) {
    b.active = ai::behavior::active::None{};
    b.recovering_confusion = false;
}

}  // namespace

// Splits a line into pieces of at most kCoverSegment along its longest axis and returns the end of
// each. Equal points give an empty list.
std::vector<Vector3<int32_t>> reinforcements::cover_segments(const Vector3<int32_t>& from,
                                                             const Vector3<int32_t>& to) {
    const int64_t d[3] = {int64_t(to.x) - from.x, int64_t(to.y) - from.y, int64_t(to.z) - from.z};
    const int64_t m = std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
    std::vector<Vector3<int32_t>> ends;
    if (m == 0) return ends;
    // Rounds up: a line of two and a half segments becomes three pieces, one of exactly two stays
    // at two.
    const int64_t w = (m + kCoverSegment - 1) / kCoverSegment;
    ends.reserve(size_t(w));
    // Each end is computed from the original start, so rounding does not add up and the last end
    // is exactly `to`. An offset of 10 in three pieces gives 3, 6 and 10.
    for (int64_t r = 1; r <= w; ++r)
        ends.push_back({int32_t(from.x + d[0] * r / w), int32_t(from.y + d[1] * r / w),
                        int32_t(from.z + d[2] * r / w)});
    return ends;
}

void World::configure_reinforcements(const morvek_core::roster::ReinforcementCall& call, uint16_t limit) {
    ai::profiles::Reinforcements& r = ai.reinforcements;
    // Switching witnessed kills off drops the life record. Switching them on takes a new one, so
    // guards already dead do not count as fresh victims.
    if (!call.witnessed_kills) {
        r.alive.clear();
    } else if (r.alive.empty()) {
        // An existing record is kept when the settings change, so a death since the last update is
        // still noticed.
        for (const ai::runtime::Agent& agent : agents) r.alive.push_back(agent.actor.health > 0);
    }
    r.settings = call;
    // The clamp has to follow the copy of the whole call, which would otherwise put the unclamped
    // count back.
    r.settings.count = std::min(call.count, reinforcements::kMaxCount);
    // A limit of 0 means no limit of its own; the other caps still hold.
    r.limit = limit == 0 ? std::nullopt : std::optional<uint64_t>(limit);
}

// True when terrain blocks the line between the points, at the first segment that hits. Equal
// points have no segments and count as uncovered.
Result<bool> World::reinforcement_cover(const Vector3<int32_t>& from, const Vector3<int32_t>& to,
                                        const math::Math& math) const {
    terrain::Cursor walk;
    Vector3<int32_t> current = from;
    for (const Vector3<int32_t>& end : reinforcements::cover_segments(from, to)) {
        // The step of each segment fits 16 bits; what its halving loses is
        // not walked, the next segment starting from the exact end.
        if (MORVEK_TRY(terrain::segment(stage_collision, walk, current, difference(end, current), math)))
            return true;
        current = end;
    }
    return false;
}

// Tells whether one more recruit may be placed. A count of 0 turns reinforcements off altogether.
bool World::reinforcement_capacity() const {
    const ai::profiles::Reinforcements& r = ai.reinforcements;
    if (r.settings.count == 0 || agents.size() > reinforcements::kMaxAgents) return false;
    // With all agents kept active, the configured limit applies if there is one; otherwise the
    // fixed quiet cap does.
    if (keep_all_active) {
        if (r.limit && agents.size() >= *r.limit) return false;
    } else if (agents.size() >= reinforcements::kQuietCap) {
        return false;
    }
    const mission::Population& p = mission.population;
    // Only eliminate-all missions have this quota: a sum of 254 passes, 255 does not.
    return !eliminate_all(mission) || int(p.bosses) + int(p.guards) <= kQuotaMax;
}

Status World::update_reinforcements(const assets::Assets& assets) {
    const math::Math& math = assets.resources.math;
    const actor::Resources& resources = assets.resources;
    ai::profiles::Reinforcements& r = ai.reinforcements;
    const bool witnessed = r.settings.witnessed_kills;

    // Witness bookkeeping, over every agent.
    std::vector<size_t> newly_dead;
    // Runs before the early return below, so a kill made during a script or outside free play is
    // recorded then and not reported as new once play resumes.
    if (witnessed) {
        for (size_t i = 0; i < agents.size() && i < r.alive.size(); ++i) {
            const bool was = r.alive[i];
            const bool alive = agents[i].actor.health > 0;
            r.alive[i] = alive;
            if (was && !alive) newly_dead.push_back(i);
        }
        if (r.alive.size() > agents.size()) r.alive.resize(agents.size());
        // Agents added since the last update enter with their present state, so one that arrives
        // dead is not a fresh victim.
        for (size_t i = r.alive.size(); i < agents.size(); ++i) r.alive.push_back(agents[i].actor.health > 0);
    }

    // Nothing more outside free play with a living player.
    const actor::Actor* player = this->player();
    // A stealth-kill motion of the player also holds back both witnesses and calls for as long as
    // it plays.
    if (script != 0 || !free_play() || ai.ignore_player || player == nullptr || player->health < 1 ||
        (player->motion.action >= kFirstStealthKill && player->motion.action <= kLastStealthKill))
        return {};
    const Vector3<int32_t> player_at = player->position;
    ai::status::Alert& alert = ai.global.perception.alert;
    const std::array<int16_t, 3>& durations = assets.combat_rules.alert_raise;

    // Witnessed kills.
    if (keep_all_active && witnessed && reinforcement_capacity()) {
        // The sight setting can shorten a witness's reach but not raise it above kWitnessPercent.
        // A notice range of 6000 at 50 percent gives 3000.
        const int64_t percent = std::min(ai.sight_percent, reinforcements::kWitnessPercent);
        const int32_t reach = int32_t(std::clamp(int64_t(ai.ranges.standing.notice) * percent / 100,
                                                 int64_t(INT32_MIN), int64_t(INT32_MAX)));
        for (const size_t victim : newly_dead) {
            if (victim == player_id) continue;
            const ai::runtime::Agent& dead = agents[victim];
            // The victim must be a guard with health of exactly 0 and the combat-kill flag,
            // neither protected nor a mission target.
            if (dead.actor.health != 0 || !is_guard(victim) || !(dead.actor.flags & kCombatKill) ||
                dead.behavior.profile.protected_ || mission_target(mission, victim))
                continue;
            // The sight line ends at half the victim's height above its position.
            const Vector3<int32_t> body = lifted(dead.actor.position, dead.actor.dimensions[1] / 2);
            std::optional<size_t> witness;
            // Starts at the reach and shrinks with each witness found, so the nearest one wins; at
            // equal distance the lower index stays.
            int32_t best = reach;
            for (size_t j = 0; j < agents.size(); ++j) {
                if (j == victim || j == player_id || mission_target(mission, j) || script_hidden.count(j)) continue;
                const ai::runtime::Agent& candidate = agents[j];
                const actor::Actor& c = candidate.actor;
                // The Available test also keeps a guard who became a requester for one victim from
                // being chosen for another in the same update.
                if (!on_duty_guard(j) || !(c.flags & kAwake) || (c.flags & activation::kInactive) ||
                    (c.state != actor::State::Normal && c.state != actor::State::Ready) ||
                    candidate.behavior.profile.recruitment != Recruitment::Available)
                    continue;
                const int32_t distance = math.length_wide(difference(dead.actor.position, c.position));
                if (distance >= best) continue;
                const Vector3<int32_t> offset = difference(dead.actor.position, c.position);
                const int16_t turn =
                    MORVEK_TRY(ai::steering::direction(math, offset.x, offset.z, uint16_t(c.rotation.y)));
                if (std::abs(int32_t(turn)) > reinforcements::kWitnessAngle) continue;
                const Vector3<int32_t> eye = lifted(c.position, c.dimensions[1] - kEyeDrop);
                // The terrain walk comes last, so it is made only for candidates already near
                // enough and facing the body.
                if (MORVEK_TRY(reinforcement_cover(eye, body, math))) continue;
                witness = j;
                best = distance;
            }
            if (!witness) continue;
            const Vector3<int32_t> seen_at = dead.actor.position;
            ai::runtime::Agent& w = agents[*witness];
            w.actor.target = player_id;
            const bool engaged = w.actor.flags & kCombatKill;
            w.actor.flags |= kEngaged;
            // A witness that already has the kCombatKill flag keeps its current motion.
            if (!engaged) MORVEK_TRY(w.actor.change_motion(kStillStand, kMotionFromClip, resources));
            // Picked up by the call loop below, which still applies its own tests of state,
            // distance and place.
            w.behavior.profile.recruitment = Recruitment::Requested;
            w.behavior.remember(seen_at);
            reset_running_state(w.behavior);
            MORVEK_TRY(alert.raise(kAlertStrength, difficulty, durations));
            alert.position = seen_at;
        }
    }

    // Calls, in index order; recruits placed here are `Reinforcement`
    // and never call.
    for (size_t f = 0; f < agents.size(); ++f) {
        // Only a called or requested guard has anything to do here: the
        // tests below only ever skip the others.
        Recruitment& recruitment = agents[f].behavior.profile.recruitment;
        if (recruitment != Recruitment::Called && recruitment != Recruitment::Requested) continue;
        // Guards skipped here keep their state, so a request can still be answered once they
        // qualify again.
        if (f == player_id || !on_duty_guard(f) || !(agents[f].actor.flags & kAwake) || mission_target(mission, f) ||
            script_hidden.count(f))
            continue;
        // A guard no longer engaged, with the alert run out, becomes Available again and may call
        // another time.
        if (!(agents[f].actor.flags & kEngaged) && alert.remaining == 0) {
            if (recruitment == Recruitment::Called || recruitment == Recruitment::Requested)
                recruitment = Recruitment::Available;
            continue;
        }
        if (recruitment != Recruitment::Requested) continue;
        const auto& selection = agents[f].behavior.profile.selection;
        const bool eligible = (keep_all_active && witnessed) ||
                              (selection && selection->combat == morvek_core::ai::profiles::Combat::Coward);
        // A refusal here ends the request. The later tests of distance, floor, room and sight
        // merely skip the guard, which stays Requested and is tried again at the next update.
        if (!reinforcement_capacity() || !eligible) {
            recruitment = Recruitment::Available;
            continue;
        }
        // A copy, because place_actor adds to agents and may move them; a reference held across it
        // could dangle. For the same reason `recruitment` is not used after a placement, and
        // agents[f] is indexed anew.
        const actor::Actor caller = agents[f].actor;
        if (caller.state != actor::State::Ready ||
            math.length_wide(difference(player_at, caller.position)) < reinforcements::kMinCallerDistance)
            continue;

        terrain::Cursor ground;
        const auto floor = MORVEK_TRY(terrain::level(stage_collision, ground, lifted(caller.position, kSpawnLift),
                                                     terrain::Lookup::Fresh));
        // Refuses a missing floor, a floor with any of the low four attribute bits set, and one
        // too far above or below the caller.
        if (!floor || (ground.attributes & 0xF) != 0 ||
            std::abs(int64_t(*floor) - caller.position.y) > reinforcements::kSpawnFloorReach)
            continue;
        const int16_t height = caller.dimensions[1];
        const Vector3<int32_t> spawn{caller.position.x, *floor, caller.position.z};
        terrain::probe::Probe room;
        // Probed at the top of the body with the caller's own width, as recruits share its kind;
        // one blocked direction is enough to refuse the place.
        MORVEK_TRY(room.sample(stage_collision, ground, assets.collision_rules, lifted(spawn, height),
                               caller.dimensions[0], false, false));
        if (room.blocked != 0) continue;

        const actor::Actor& hero = agents[player_id].actor;
        const Vector3<int32_t> eye = lifted(hero.position, hero.dimensions[1]);
        bool hidden = true;
        // Feet, middle and top must all be covered from the top of the player's body; a single
        // visible point rejects the spot.
        for (const int32_t above : {0, height / 2, int32_t(height)})
            if (!MORVEK_TRY(reinforcement_cover(eye, lifted(spawn, above), math))) hidden = false;
        if (!hidden) continue;

        const uint16_t count = r.settings.count;
        uint16_t group = count;
        // The generator advances only when there is a size to draw. With a count of 3, a draw of 7
        // gives 7 % 3 + 1 = 2; the group is never empty.
        if (count >= 2 && r.settings.random) {
            const int32_t draw = random.next();
            group = uint16_t(draw % count + 1);
        }
        const Vector3<int32_t> toward = difference(player_at, spawn);
        // Measured against a yaw of 0, so the result serves as the recruits' own facing toward the
        // player.
        const int16_t facing = MORVEK_TRY(ai::steering::direction(math, toward.x, toward.z, 0));
        const int16_t definition = caller.kind;
        const int16_t kind = caller.definition_kind();

        // Each placement uses up room, so a group may end smaller than drawn. All its recruits
        // share one spawn point.
        for (uint16_t n = 0; n < group && reinforcement_capacity(); ++n) {
            Placement request;
            request.position = spawn;
            request.definition = definition;
            request.kind = kind;
            request.program = reinforcements::kRecruitProgram;
            request.facing = facing;
            request.snap = true;
            const size_t recruit = MORVEK_TRY(place_actor(request, assets));
            ai::runtime::Agent& agent = agents[recruit];
            // The outer loop reaches the new agents too, as agents.size() is read on each pass;
            // this state makes it skip them.
            agent.behavior.profile.recruitment = Recruitment::Reinforcement;
            agent.behavior.profile.recruited_by = f;
            // Marks the request as answered, so the caller does not place another group at the
            // next update.
            agents[f].behavior.profile.recruitment = Recruitment::Called;
            agent.actor.target = player_id;
            agent.actor.flags |= kEngaged;
            MORVEK_TRY(agent.actor.change_motion(actor::kDrawnIdle, kMotionFromClip, resources));
            MORVEK_TRY(agent.actor.set_weapon(instances[recruit].rig, recruit, collision, resources, kDrawWeapon));
            agent.behavior.remember(player_at);
            agent.sight.destination = player_at;
            // Published last, once target, motion, weapon and remembered position are set.
            MORVEK_TRY(publish(recruit, assets));
        }
        MORVEK_TRY(alert.raise(kAlertStrength, difficulty, durations));
        // The alert points to where the recruits appeared, while the recruits themselves remember
        // the player's position.
        alert.position = spawn;
    }
    return {};
}

}  // namespace morvek_core::morvek2::world
