/*
 * Steps a guard that follows a lure and decides whether it walks on, stands, looks around or gives
 * up. update handles a running alarm first, then resets the verdict and, on the guard's own frame
 * of 32, calls look to test the player against ranges, view cones and a terrain ray. look writes
 * its findings into the context and also rewrites the notice ranges and the terrain cursor in the
 * shared facts. Its order of checks matters, since the first one that applies settles the verdict.
 */
#include "core/morvek2/ai/bait.h"

#include "assets/wrap.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::ai::bait {

namespace {

namespace w = morvek_assets::wrap;
using morvek_core::math::Vector3;
using sight::Visibility;

// A mask for the low five bits, so it has to stay one less than a power of two. A guard in slot 5
// looks at ticks 27, 59 and so on, where tick plus slot is a multiple of 32.
constexpr uint32_t kCadence = 31;
constexpr int16_t kHiddenMotion = 1024;
constexpr int16_t kDroppingMotion = 1794;
constexpr int16_t kClimbingMotion = 2052;
constexpr int16_t kSubmergedMotion = 1334;
// Caps the height difference beside the slope limit of three fifths of the ground distance. That
// slope reaches 5000 at a distance of 8334, and from there on this cap decides.
constexpr int32_t kHighest = 4999;
constexpr int32_t kViewCone = 699;
constexpr int32_t kCrouchedCone = 350;
constexpr int32_t kEyeRaise = 400;
constexpr int32_t kAtLure = 300;
constexpr int32_t kOtherLevel = 2001;
constexpr int32_t kNearLure = 4000;

int32_t magnitude(int32_t v) { return v < 0 ? -v : v; }

// Into -2047..2048.
int32_t wrap_turn(int32_t t) {
    // Corrects by one full turn at most, so the input has to lie within -6143..6144. For example,
    // 3000 becomes -1096.
    if (t > 2048) return t - 4096;
    if (t < -2047) return t + 4096;
    return t;
}

int32_t ground_length(const math::Math& math, int32_t dx, int32_t dz) {
    // These operations wrap at 32 bits, so the result is a true length only while the sum fits an
    // int32_t, up to 46340 units along one axis.
    const int32_t sum = w::add32(w::mul32(dx, dx), w::mul32(dz, dz));
    return sum == 0 ? 0 : math.square_root(sum);
}

// The look on the guard's frame: the verdict, and whether the guard stands
// still this frame (a blocked ray) or gives up the lure.
enum class Look { Walk, Stand, End };

Result<Look> look(combat::Context& context, runtime::Facts& facts) {
    const actor::Actor& guard = context.actor;
    const math::Math& math = context.assets.math;
    const int32_t dx = w::sub32(facts.player_position.x, guard.position.x);
    const int32_t dy = w::sub32(facts.player_position.y, guard.position.y);
    const int32_t dz = w::sub32(facts.player_position.z, guard.position.z);
    const int32_t l = ground_length(math, dx, dz);
    const int32_t a = MORVEK_TRY(math.atan2(dx, dz));
    // The half turn of 2048 lines the bearing up with the guard's rotation: bearing 0 at rotation
    // 2048 gives 0, dead ahead, and at rotation 0 it gives 2048, right behind. Written before the
    // checks, so it is fresh even when they end early.
    context.facing = magnitude(wrap_turn(a - int32_t(guard.rotation.y) + 2048));

    const actor::State state = facts.player_state;
    const bool crouched = state == actor::State::Crouched || state == actor::State::Wall;
    // A reference into the shared facts, not a copy. The notice fields written further down belong
    // to the same structures, while forget and recognize are left alone.
    const sight::Thresholds& thresholds = crouched ? facts.ranges.crouched : facts.ranges.standing;
    const int16_t motion = facts.player_motion;

    if (facts.script_state != 0 || facts.ignored) return context.visibility = Visibility::Hidden, Look::Walk;
    // These motions yield Unchanged where the other early exits yield Hidden.
    if (motion == kHiddenMotion || (motion == kDroppingMotion && dy > 0) || motion == kClimbingMotion)
        return context.visibility = Visibility::Unchanged, Look::Walk;
    if (state == actor::State::Ledge && dy >= 0) return context.visibility = Visibility::Hidden, Look::Walk;
    // The product wraps as the console's does.
    if (int64_t(magnitude(dy)) >= w::mul32(3, l) / 5 || magnitude(dy) > kHighest)
        return context.visibility = Visibility::Hidden, Look::Walk;
    // The crouched cone ends before its limit and the other one includes it: 349 and 699 are the
    // widest facings that still pass.
    if ((crouched && context.facing >= kCrouchedCone) || context.facing > kViewCone)
        return context.visibility = Visibility::Hidden, Look::Walk;
    if (l >= sight::scale_range(thresholds.forget, facts.sight_percent))
        return context.visibility = Visibility::Hidden, Look::Walk;
    if (motion == kSubmergedMotion && guard.state != actor::State::Swimming)
        return context.visibility = Visibility::Hidden, Look::Walk;

    // Rebuilt from the current sight range whenever the checks above are passed; a range of 10000
    // gives 7000 for a crouched player.
    facts.ranges.standing.notice = facts.sight_range;
    facts.ranges.crouched.notice = 7 * int32_t(facts.sight_range) / 10;
    const int32_t notice = crouched ? facts.ranges.crouched.notice : facts.ranges.standing.notice;
    if (l >= sight::scale_range(notice, facts.sight_percent))
        return context.visibility = Visibility::Unnoticed, Look::Walk;

    // The cursor is shared with other work, such as the pursuit in Behavior::decide, so its last
    // place is dropped before a new ray.
    facts.cursor.current.reset();
    const int32_t eye = guard.dimensions[1];
    const int32_t h = facts.player_eye_height;
    const int32_t c = state == actor::State::Crouched ? h >> 1 : 0;
    // Start and end of the ray are both shifted by kEyeRaise: it ends at the player's y minus the
    // eye height plus 400, and half the eye height lower when crouched.
    const Vector3<int32_t> from{guard.position.x, w::add32(w::sub32(guard.position.y, eye), kEyeRaise),
                                guard.position.z};
    const Vector3<int32_t> delta{dx, w::sub32(w::add32(w::add32(dy, eye), c), h), dz};
    const auto blocked = MORVEK_TRY(terrain::segment(facts.collision, facts.cursor, from, delta, math));
    if (blocked) return context.visibility = Visibility::Hidden, Look::Stand;

    // From here on, a player too far away to be recognized leaves the verdict at the Unnoticed
    // that update has set.
    context.sight.destination = facts.player_position;
    if (l < sight::scale_range(thresholds.recognize, facts.sight_percent))
        return context.visibility = Visibility::Recognized, Look::End;
    return Look::Walk;
}

}  // namespace

Result<Outcome> update(const Vector3<int32_t>& position, combat::Context& context, const status::Alert& alert,
                       runtime::Facts& facts) {
    if (alert.remaining != 0) {
        context.visibility = Visibility::Suspicious;
        return Outcome{Ended{}};
    }
    // The default for this frame, which stands on the frames without a look.
    context.visibility = Visibility::Unnoticed;
    // Each guard looks once in 32 frames, at the frame its phase picks.
    if (((facts.tick + uint32_t(uint16_t(facts.slot))) & kCadence) == 0) {
        const Look seen = MORVEK_TRY(look(context, facts));
        if (seen == Look::Stand) return Outcome{behavior::Decision{}};
        if (seen == Look::End) return Outcome{Ended{}};
    }
    const actor::Actor& guard = context.actor;
    const int32_t dx = w::sub32(position.x, guard.position.x);
    const int32_t dz = w::sub32(position.z, guard.position.z);
    const int32_t s = ground_length(context.assets.math, dx, dz);
    // Tested before the height, so a guard within 300 on the ground stands still even if the lure
    // is on another level.
    if (s == 0 || s < kAtLure) return Outcome{behavior::Decision{}};
    // From 4000 on, the height is ignored and the guard keeps walking.
    if (magnitude(w::sub32(position.y, guard.position.y)) >= kOtherLevel && s < kNearLure)
        return Outcome{LookAround{}};
    return Outcome{MORVEK_TRY(context.steer_to(dx, dz))};
}

}  // namespace morvek_core::morvek2::ai::bait
