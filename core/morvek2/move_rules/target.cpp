/*
 * Searches the actors of one control step in rising index order, so first matches and ties go to
 * the lower index. The general search is driven by its packed options alone. The melee side rests
 * on one check of a single candidate: selection runs it over the actors and scores those that
 * pass, and steering runs it again on the target the attacker already holds. Selection only
 * returns an index and leaves the attacker unchanged; steering may clear the target or change the
 * yaw and velocity.
 */
#include "core/morvek2/move_rules/target.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::control {

namespace {

namespace w = morvek_assets::wrap;
using math::Vector3;

// The largest offset a search measures on either ground axis.
constexpr int64_t kSearchSpan = 32767;
// A flag of actors that melee attacks never turn toward.
constexpr uint32_t kNoMeleeTarget = 0x10;

Vector3<int32_t> offset_between(const Vector3<int32_t>& from, const Vector3<int32_t>& to) {
    return {w::sub32(to.x, from.x), w::sub32(to.y, from.y), w::sub32(to.z, from.z)};
}

// Widened before taking the absolute value, because that of the lowest int32_t does not fit in 32
// bits.
int64_t magnitude(int32_t v) { return std::abs(int64_t(v)); }

std::optional<size_t> first_of_kind_index(size_t count, ai::runtime::Others& others, const actor::Actor& actor,
                                          size_t index, int16_t kind) {
    for (size_t i = 0; i < count; ++i) {
        const actor::Actor* candidate = step_actor(others, actor, index, i);
        if (candidate && candidate->kind == kind) return i;
    }
    return std::nullopt;
}

}  // namespace

std::optional<size_t> find_target(size_t count, ai::runtime::Others& others, const actor::Actor& actor, size_t index,
                                  bool exclude_second, size_t second, uint64_t options, const math::Math& math) {
    // Options 0x0500 look for kind 5. The byte is zero-extended, so only kinds 0 to 255 can match,
    // and hidden or dead actors are returned as well.
    if ((options & kNearestMode) == 0)
        return first_of_kind_index(count, others, actor, index, int16_t(uint8_t(options >> 8)));
    if (index >= count) return std::nullopt;
    const bool hostile = (options & kHostileOnly) != 0;
    const int32_t range = int32_t(uint32_t(options >> 32));
    std::optional<size_t> kept;
    int32_t kept_distance = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i == index) continue;
        const actor::Actor* candidate = step_actor(others, actor, index, i);
        if (!candidate || (candidate->flags & actor::kHidden)) continue;
        if (hostile && ((exclude_second && i == second) || candidate->health <= 0 ||
                        !targetable_group(candidate->kind)))
            continue;
        const Vector3<int32_t> d = offset_between(actor.position, candidate->position);
        // Height is not bounded here, but it still counts in the distance below.
        if (magnitude(d.x) > kSearchSpan || magnitude(d.z) > kSearchSpan) continue;
        const int32_t distance = math.length(d);
        if (!kept || distance < kept_distance) {
            kept = i;
            kept_distance = distance;
        }
    }
    // Testing the nearest alone is enough, since the others are no closer. With a range of 3000, a
    // nearest actor at 3000 is accepted and one at 3001 gives none.
    if (kept && kept_distance <= range) return kept;
    return std::nullopt;
}

Result<std::optional<MeleeTarget>> melee_target(ai::runtime::Others& others, const actor::Actor& attacker,
                                                size_t self_index, size_t index, SightLine sight,
                                                const math::Math& math) {
    using Answer = std::optional<MeleeTarget>;
    if (index == self_index) return Answer{};
    const actor::Actor* candidate = step_actor(others, attacker, self_index, index);
    if (!candidate) return Answer{};
    const int16_t attacker_height = attacker.dimensions[1];
    if ((attacker.flags & actor::kNoBandage) || !attacker.terrain.floor || attacker.terrain.height > attacker_height)
        return Answer{};
    if (candidate->health <= 0 || candidate->state == actor::State::Dead ||
        (candidate->flags & (actor::kHidden | kNoMeleeTarget)) || !targetable_group(candidate->kind))
        return Answer{};
    const Vector3<int32_t> d = offset_between(attacker.position, candidate->position);
    // A box test ahead of the costlier steps. Its corners still fail the reach test below: 2500 on
    // both x and z is about 3535 across the ground.
    if (magnitude(d.y) > kMeleeRise || magnitude(d.x) > kMeleeReach || magnitude(d.z) > kMeleeReach)
        return Answer{};
    const int32_t distance = math.length_wide({d.x, 0, d.z});
    const int16_t angle =
        MORVEK_TRY(ai::steering::direction(math, d.x, d.z, uint16_t(attacker.rotation.y)));
    if (distance > kMeleeReach || std::abs(int32_t(angle)) > kMeleeAngle) return Answer{};
    // Half the height is subtracted because up is negative Y: a height of 1600 at Y 0 puts the
    // line's start at -800.
    const int32_t from_y = w::sub32(attacker.position.y, attacker_height / 2);
    const int32_t to_y = w::sub32(candidate->position.y, candidate->dimensions[1] / 2);
    const Vector3<int32_t> from{attacker.position.x, from_y, attacker.position.z};
    // The Y part is taken anew, as actors of different heights have their middles further apart or
    // closer than their positions.
    const Vector3<int32_t> delta{d.x, w::sub32(to_y, from_y), d.z};
    const auto blocked = MORVEK_TRY(terrain::segment(sight.level, sight.cursor, from, delta, math));
    if (blocked) return Answer{};
    return Answer{MeleeTarget{distance, angle}};
}

Result<std::optional<size_t>> select_melee_target(ai::runtime::Others& others, const actor::Actor& attacker,
                                                  size_t self_index, SightLine sight, const math::Math& math) {
    std::optional<size_t> best;
    int64_t best_score = 0;
    for (size_t i = 0; i < others.len(); ++i) {
        const auto candidate = MORVEK_TRY(melee_target(others, attacker, self_index, i, sight, math));
        if (!candidate) continue;
        // The current target wins before any score is compared, so a better-placed actor at a
        // lower index cannot take over while it still qualifies.
        if (attacker.target == i) return std::optional<size_t>{i};
        // Facing outweighs nearness: an angle of 100 at distance 1000 scores 1300 and beats an
        // actor straight ahead at 1400.
        const int64_t score = 3 * std::abs(int64_t(candidate->angle)) + candidate->distance;
        if (!best || score < best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

Status steer_melee_target(ai::runtime::Others& others, actor::Actor& attacker, size_t self_index, SightLine sight,
                          const actor::Resources& resources) {
    if (!attacker.target) return {};
    const auto candidate =
        MORVEK_TRY(melee_target(others, attacker, self_index, *attacker.target, sight, resources.math));
    // Losing the target leaves the yaw and velocity as they were.
    if (!candidate) {
        attacker.target.reset();
        return {};
    }
    if (candidate->angle == 0) return {};
    // An angle of 300 is closed in steps of 136, 136 and 28 if neither actor moves.
    const int16_t turn = std::clamp(candidate->angle, int16_t(-kMeleeSteer), kMeleeSteer);
    attacker.rotation.y = w::add16(attacker.rotation.y, turn);
    // Comes after the yaw is written, so the velocity is recomputed with the new facing.
    return attacker.update_velocity(2, resources);
}

}  // namespace morvek_core::morvek2::control
