#include "core/morvek2/ai/sight.h"

#include <algorithm>
#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::ai::sight {

namespace {

namespace w = morvek_assets::wrap;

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

bool looks_up(const Observer& observer) { return ((observer.type >> 12) & 0xF) == 4; }

int32_t magnitude(int32_t v) { return v < 0 ? w::neg32(v) : v; }

Observation verdict(std::string_view reason, Visibility visibility, std::optional<Ray> ray = std::nullopt) {
    return Observation{.ray = std::move(ray), .reason = reason, .visibility = visibility};
}

}  // namespace

int32_t scale_range(int32_t range, uint16_t percent) {
    const int64_t scaled = int64_t(range) * std::min(percent, kPercentCap) / 100;
    return int32_t(std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

Result<Observation> Sight::observe(const std::optional<Target>& target, const Observer& observer, Context& context,
                                   Ranges& ranges, terrain::Cursor& cursor) {
    // Nobody to look for.
    if (!target) return verdict("No target", Visibility::Unchanged);

    // The measure, kept whatever ends the test.
    const int32_t dx = w::sub32(target->position.x, observer.position.x);
    const int32_t dy = w::sub32(target->position.y, observer.position.y);
    const int32_t dz = w::sub32(target->position.z, observer.position.z);
    distance = magnitude(dx) > kFarAxis || magnitude(dz) > kFarAxis ? kUnmeasured
                                                                    : context.math.length({dx, dy, dz});
    angle = MORVEK_TRY(steering::direction(context.math, dx, dz, observer.facing));
    player_angle = MORVEK_TRY(steering::direction(context.math, w::sub32(observer.position.x, context.reference.x),
                                                  w::sub32(observer.position.z, context.reference.z),
                                                  context.reference_facing));

    if (context.never_noticed) return verdict("Never noticed enabled", Visibility::Hidden);

    // Each guard looks once in 32 frames, at the frame its phase picks.
    const bool cadence = ((uint32_t(observer.phase) + context.frame) & kCadence) == 0;
    if (!cadence || observer.state == actor::State::Ledge || target->motion == kClimbingMotion ||
        target->motion == kHiddenMotion || (target->motion == kDroppingMotion && dy > 0))
        return verdict("Not a perception update / excluded motion", Visibility::Unchanged);

    if (target->state == actor::State::Ledge && dy >= 0)
        return verdict("Target hanging above observer", Visibility::Hidden);

    // The product wraps as the console's does.
    if (!looks_up(observer) && (dy < kHighest || int64_t(dy < 0 ? -int64_t(dy) : dy) >= w::mul32(3, distance) / 5))
        return verdict("Height outside sight range", Visibility::Hidden);

    const bool crouched = target->state == actor::State::Crouched || target->state == actor::State::Wall;
    const Thresholds& thresholds = crouched ? ranges.crouched : ranges.standing;
    if (distance >= scale_range(thresholds.forget, context.percent))
        return verdict("Beyond forget distance", Visibility::Hidden);

    const int32_t off = magnitude(angle);
    if (off > kViewCone || (crouched && off >= kCrouchedCone)) return verdict("Outside sight angle", Visibility::Unnoticed);

    if (target->motion == kSubmergedMotion && observer.state != actor::State::Swimming)
        return verdict("Target submerged", Visibility::Hidden);

    // The guard's own notice distance, closer for a crouched target in cover.
    ranges.standing.notice = observer.notice;
    ranges.crouched.notice = 7 * int32_t(observer.notice) / 10;
    if (crouched && context.cover && context.cover(target->position)) {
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
    if (target->raised != 0) {
        const bool surfaced = std::find(std::begin(kSurfaceMotions), std::end(kSurfaceMotions), target->motion) !=
                              std::end(kSurfaceMotions);
        offset = target->state == actor::State::Swimming && !surfaced ? 0 : kRaisedAim;
    } else {
        offset = target->state == actor::State::Crouched ? target->height >> 2 : target->height;
    }
    const Vector3<int32_t> aim{target->position.x, w::sub32(target->position.y, offset), target->position.z};
    const Vector3<int32_t> delta{w::sub32(aim.x, eye.x), w::sub32(aim.y, eye.y), w::sub32(aim.z, eye.z)};
    const std::optional<Vector3<int32_t>> blocked =
        MORVEK_TRY(terrain::segment(context.collision, cursor, eye, delta, context.math));
    if (blocked) return verdict("Terrain blocks sight", Visibility::Hidden, Ray{blocked, eye, aim});

    // Scripted scenes let only some kinds follow the target.
    if (context.script_state <= 1 || (context.script_state == 2 && (observer.kind & 0xE0) == 0xE0))
        destination = target->position;

    const int32_t seen = looks_up(observer) ? context.math.length({dx, 0, dz}) : distance;
    const int32_t recognize =
        looks_up(observer) ? w::sub32(thresholds.recognize, kUpwardRecognize) : thresholds.recognize;
    return verdict("Clear sight ray", seen < scale_range(recognize, context.percent) ? Visibility::Recognized
                                                                                       : Visibility::Suspicious,
                   Ray{std::nullopt, eye, aim});
}

Result<Visibility> Sight::check(const std::optional<Target>& target, const Observer& observer, Context& context,
                                Ranges& ranges, terrain::Cursor& cursor) {
    return MORVEK_TRY(observe(target, observer, context, ranges, cursor)).visibility;
}

}  // namespace morvek_core::morvek2::ai::sight
