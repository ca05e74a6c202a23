/*
 * Judges how visible a target is to a guard, in two stages. The measure first writes the distance
 * and both bearings into the Sight, directly or through a memo. A chain of checks then reads them
 * and returns at the first that fires, with the terrain ray as its last and the recognition
 * distance choosing the verdict on a clear one. The chain also writes to the caller's data on its
 * way: the notice distances, the ray cursor and the destination. Moving a check therefore changes
 * which of these are updated, not only the verdict.
 */
#include "core/morvek2/ai/sight.h"

#include <algorithm>
#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::ai::sight {

namespace {

namespace w = morvek_assets::wrap;
using morvek_assets::Status;

inline constexpr int32_t kFarAxis = 32766;          // beyond it on X or Z the distance is not measured
inline constexpr int32_t kUnmeasured = 2147483647;
inline constexpr uint16_t kPercentCap = 400;
inline constexpr uint32_t kCadence = 31;            // one perception update in 32 frames
inline constexpr int16_t kClimbingMotion = 1024;
inline constexpr int16_t kHiddenMotion = 2052;
inline constexpr int16_t kDroppingMotion = 1794;    // excluded only while below the guard
inline constexpr int16_t kSubmergedMotion = 1334;
inline constexpr int16_t kSurfaceMotions[] = {1280, 1281};
inline constexpr int32_t kHighest = -3500;          // the target at most this far above
inline constexpr int16_t kViewCone = 699;
inline constexpr int16_t kCrouchedCone = 350;       // exclusive
inline constexpr int32_t kRaisedAim = 1300;
inline constexpr int32_t kUpwardRecognize = 1500;   // less recognition reach for the type that looks up

// True for types 0x4000 to 0x4FFF. Such a guard skips the height check and is given a shorter
// recognition reach, compared with the horizontal distance.
bool looks_up(const Observer& observer) { return ((observer.type >> 12) & 0xF) == 4; }

int32_t magnitude(int32_t v) { return v < 0 ? w::neg32(v) : v; }

// The reason is only viewed, not copied, so it must outlive the observation; the string literals
// passed here do.
Observation verdict(std::string_view reason, Visibility visibility, std::optional<Ray> ray = std::nullopt) {
    return Observation{.ray = std::move(ray), .reason = reason, .visibility = visibility};
}

}  // namespace

// A range of 8000 at 150 percent gives 12000; at 500 percent the cap makes it 32000. The product
// is formed in 64 bits, so a large range cannot overflow before the clamp.
int32_t scale_range(int32_t range, uint16_t percent) {
    const int64_t scaled = int64_t(range) * std::min(percent, kPercentCap) / 100;
    return int32_t(std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

namespace {

// The distance of an offset as the test measures it.
int32_t distance_of(const math::Math& math, const Vector3<int32_t>& d) {
    // X and Z are tested separately and Y not at all: an X offset of 32766 is still measured,
    // while 32767 gives kUnmeasured whatever Z is.
    return magnitude(d.x) > kFarAxis || magnitude(d.z) > kFarAxis ? kUnmeasured : math.length(d);
}

Vector3<int32_t> offset_of(const Target& target, const Observer& observer) {
    return {w::sub32(target.position.x, observer.position.x), w::sub32(target.position.y, observer.position.y),
            w::sub32(target.position.z, observer.position.z)};
}

// Off the guard's frame of 32, or a motion the test never looks at.
bool resting(const Target& target, const Observer& observer, const Context& context, int32_t dy) {
    // A guard with phase 5 looks at frames 27, 59 and 91, where the sum is a multiple of 32. A
    // wrapping frame counter keeps the rhythm, since 2^32 is itself a multiple of 32.
    const bool cadence = ((uint32_t(observer.phase) + context.frame) & kCadence) == 0;
    return !cadence || observer.state == actor::State::Ledge || target.motion == kClimbingMotion ||
           target.motion == kHiddenMotion || (target.motion == kDroppingMotion && dy > 0);
}

// The chain of checks after the measure, which `sight` holds.
Result<Observation> judge(Sight& sight, const Target& target, const Observer& observer, Context& context,
                          Ranges& ranges, terrain::Cursor& cursor) {
    const int32_t distance = sight.distance;
    const int32_t dx = w::sub32(target.position.x, observer.position.x);
    // Y grows downward, as the eye is placed by subtracting its height, so a negative dy is a
    // target above the guard. The height limit below is three fifths of the distance: at 5000, a
    // difference of 3000 either way hides the target; at 10000, it takes 6000 below but only more
    // than 3500 above.
    const int32_t dy = w::sub32(target.position.y, observer.position.y);
    const int32_t dz = w::sub32(target.position.z, observer.position.z);
    if (context.never_noticed) return verdict("Never noticed enabled", Visibility::Hidden);

    // Each guard looks once in 32 frames, at the frame its phase picks.
    if (resting(target, observer, context, dy))
        return verdict("Not a perception update / excluded motion", Visibility::Unchanged);

    if (target.state == actor::State::Ledge && dy >= 0)
        return verdict("Target hanging above observer", Visibility::Hidden);

    // The product wraps as the console's does.
    if (!looks_up(observer) && (dy < kHighest || int64_t(dy < 0 ? -int64_t(dy) : dy) >= w::mul32(3, distance) / 5))
        return verdict("Height outside sight range", Visibility::Hidden);

    // A target at a wall shares the crouched ranges and the narrower cone, yet without a raised
    // weapon it is aimed at over its full height, as only Crouched lowers the aim point.
    const bool crouched = target.state == actor::State::Crouched || target.state == actor::State::Wall;
    const Thresholds& thresholds = crouched ? ranges.crouched : ranges.standing;
    // An unmeasured target never gets past this check: its distance is the largest 32-bit value,
    // and the scaled limit is clamped to that same value.
    if (distance >= scale_range(thresholds.forget, context.percent))
        return verdict("Beyond forget distance", Visibility::Hidden);

    // With 4096 units to a full turn, the cone reaches about 61 degrees to each side, and about 31
    // for a crouched target. An offset of 699 still passes for a standing target, while 350
    // already fails for a crouched one.
    const int32_t off = magnitude(sight.angle);
    if (off > kViewCone || (crouched && off >= kCrouchedCone)) return verdict("Outside sight angle", Visibility::Unnoticed);

    if (target.motion == kSubmergedMotion && observer.state != actor::State::Swimming)
        return verdict("Target submerged", Visibility::Hidden);

    // The guard's own notice distance, closer for a crouched target in cover.
    ranges.standing.notice = observer.notice;
    // A notice distance of 6000 gives 4200 here, and 2100 once halved for cover. Both values stay
    // in the caller's ranges even if the test ends just after; a test that ended earlier leaves
    // the previous ones.
    ranges.crouched.notice = 7 * int32_t(observer.notice) / 10;
    // The cover callback may be empty, so it is tested before the call, and it is asked only about
    // crouched targets.
    if (crouched && context.cover && context.cover(target.position)) {
        ranges.standing.notice >>= 1;
        ranges.crouched.notice >>= 1;
    }
    const int32_t notice = crouched ? ranges.crouched.notice : ranges.standing.notice;
    if (distance >= w::mul32(notice, std::min(context.percent, kPercentCap)) / 100)
        return verdict("Beyond notice distance", Visibility::Unnoticed);

    // The sight ray from the eye to the aim point.
    cursor.current.reset();
    const Vector3<int32_t> eye{observer.position.x, w::sub32(observer.position.y, observer.eye_height),
                               observer.position.z};
    int32_t offset = 0;
    if (target.raised != 0) {
        const bool surfaced = std::find(std::begin(kSurfaceMotions), std::end(kSurfaceMotions), target.motion) !=
                              std::end(kSurfaceMotions);
        offset = target.state == actor::State::Swimming && !surfaced ? 0 : kRaisedAim;
    } else {
        // A height of 1600 puts the aim point 400 up for a crouched target and 1600 up for others.
        offset = target.state == actor::State::Crouched ? target.height >> 2 : target.height;
    }
    const Vector3<int32_t> aim{target.position.x, w::sub32(target.position.y, offset), target.position.z};
    const Vector3<int32_t> delta{w::sub32(aim.x, eye.x), w::sub32(aim.y, eye.y), w::sub32(aim.z, eye.z)};
    const std::optional<Vector3<int32_t>> blocked =
        MORVEK_TRY(terrain::segment(context.collision, cursor, eye, delta, context.math));
    // Reaching the ray is not enough to move the destination: a blocked one returns here, so the
    // last clear sighting is kept.
    if (blocked) return verdict("Terrain blocks sight", Visibility::Hidden, Ray{blocked, eye, aim});

    // Scripted scenes let only some kinds follow the target.
    if (context.script_state <= 1 || (context.script_state == 2 && (observer.kind & 0xE0) == 0xE0))
        sight.destination = target.position;

    // Both axes are within the measurable limit by now, since farther targets ended at the forget
    // check. For the type that looks up, a recognition range of 4000 becomes 2500 before the
    // percentage is applied.
    const int32_t seen = looks_up(observer) ? context.math.length({dx, 0, dz}) : distance;
    const int32_t recognize =
        looks_up(observer) ? w::sub32(thresholds.recognize, kUpwardRecognize) : thresholds.recognize;
    return verdict("Clear sight ray", seen < scale_range(recognize, context.percent) ? Visibility::Recognized
                                                                                       : Visibility::Suspicious,
                   Ray{std::nullopt, eye, aim});
}

}  // namespace

Status Sight::measure(const Target& target, const Observer& observer, const Context& context) {
    const Vector3<int32_t> d = offset_of(target, observer);
    const int32_t rx = w::sub32(observer.position.x, context.reference.x);
    const int32_t rz = w::sub32(observer.position.z, context.reference.z);
    // The memo receives the same offsets and yields the same three values, so the checks need not
    // know which path ran.
    if (context.measures)
        return context.measures->measure(*this, context.slot, d, observer.facing, rx, rz, context.reference_facing,
                                         context.math);
    distance = distance_of(context.math, d);
    angle = MORVEK_TRY(steering::direction(context.math, d.x, d.z, observer.facing));
    // The offset runs from the reference to the guard, the opposite sense to the one above, which
    // runs from the guard to the target.
    player_angle = MORVEK_TRY(steering::direction(context.math, rx, rz, context.reference_facing));
    return {};
}

// Without a target the stored measure and destination stay as they were. A failed angle lookup
// returns before any check runs.
Result<Observation> Sight::observe(const std::optional<Target>& target, const Observer& observer, Context& context,
                                   Ranges& ranges, terrain::Cursor& cursor) {
    // Nobody to look for.
    if (!target) return verdict("No target", Visibility::Unchanged);
    // The measure, kept whatever ends the test.
    MORVEK_TRY(measure(*target, observer, context));
    return judge(*this, *target, observer, context, ranges, cursor);
}

// The shortcuts must keep the order and conditions of the first two checks in judge, or this would
// disagree with observe. judge tests them again, harmlessly, on the frames that get that far.
Result<Visibility> Sight::check(const std::optional<Target>& target, const Observer& observer, Context& context,
                                Ranges& ranges, terrain::Cursor& cursor) {
    if (!target) return Visibility::Unchanged;
    MORVEK_TRY(measure(*target, observer, context));
    // The two verdicts of most updates, in the chain's order, without
    // building their observation.
    if (context.never_noticed) return Visibility::Hidden;
    if (resting(*target, observer, context, w::sub32(target->position.y, observer.position.y)))
        return Visibility::Unchanged;
    return MORVEK_TRY(judge(*this, *target, observer, context, ranges, cursor)).visibility;
}

void MeasureMemo::clear() {
    entries_.clear();
    tables_.reset();
}

Status MeasureMemo::measure(Sight& sight, size_t slot, const Vector3<int32_t>& offset, uint16_t facing,
                            int32_t reference_dx, int32_t reference_dz, uint16_t reference_facing,
                            const math::Math& math) {
    // Angles and lengths depend on the math tables, so other tables drop the entries of every
    // guard, not just this slot.
    if (tables_ != math.shared_tables()) {
        clear();
        tables_ = math.shared_tables();
    }
    if (slot >= entries_.size()) entries_.resize(slot + 1);
    Entry& e = entries_[slot];
    // The distance depends on the offset alone, the angle on offset and facing, and the player
    // angle on the reference values only. A guard turning on the spot therefore repeats just the
    // angle lookup.
    const bool same_offset = e.set && e.offset == offset;
    const bool same_reference =
        e.set && e.reference_dx == reference_dx && e.reference_dz == reference_dz && e.reference_facing == reference_facing;
    // Forgotten until every part is measured again.
    const bool same_facing = same_offset && e.facing == facing;
    if (same_facing && same_reference) {
        sight.distance = e.distance;
        sight.angle = e.angle;
        sight.player_angle = e.player_angle;
        return {};
    }
    // The comparisons are already made, so the old values can still be read below. If a lookup
    // fails, the early return leaves the entry unset and the next call measures everything.
    e.set = false;
    sight.distance = same_offset ? e.distance : distance_of(math, offset);
    sight.angle = same_facing ? e.angle : MORVEK_TRY(steering::direction(math, offset.x, offset.z, facing));
    sight.player_angle = same_reference ? e.player_angle
                                        : MORVEK_TRY(steering::direction(math, reference_dx, reference_dz,
                                                                         reference_facing));
    e = Entry{.set = true,
              .offset = offset,
              .facing = facing,
              .reference_facing = reference_facing,
              .reference_dx = reference_dx,
              .reference_dz = reference_dz,
              .distance = sight.distance,
              .angle = sight.angle,
              .player_angle = sight.player_angle};
    return {};
}

}  // namespace morvek_core::morvek2::ai::sight
