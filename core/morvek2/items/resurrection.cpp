/*
 * Brings a dying actor back under a sinking, rocking leaf, then closes the scene with a fade. The
 * sign of age selects the phase: it counts up from zero while the leaf acts, then jumps to -1 and
 * counts down during the closing. The leaf changes its owner and the shared return point directly,
 * and hands smoke, voice, fade and completion back in the step for the caller to carry out. The
 * return point's wait counter is cleared when the first phase ends, and its tick counter when the
 * leaf dies.
 */
#include "core/morvek2/items/resurrection.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"

namespace morvek_core::morvek2::items::resurrection {

namespace w = morvek_assets::wrap;
using morvek_assets::Result;

namespace {

constexpr int32_t kDescent = 60;
constexpr int16_t kRollLimit = 796;
constexpr int32_t kSmokeAge = 15;
constexpr int32_t kSmokeRise = 500;
constexpr int32_t kFadeStart = 45;
constexpr int32_t kRiseEnd = 108;
constexpr int32_t kCountdown = 15;
constexpr int32_t kLastAge = -63;
constexpr uint32_t kVoiceCadence = 15;  // low bits all set: every 16th update

uint8_t fade_level(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// Every 16th update of a leaf with an attacker, one chance in four that the
// attacker is heard at the leaf.
void listen(const Resurrection& leaf, ReturnPoint& point, ResurrectionStep& step, random::Random& random) {
    // Without an attacker neither the tick counter nor the random sequence advances. The first
    // draw comes when the old count is 15, the next at 31.
    if (!leaf.attacker) return;
    const uint32_t before = point.ticks;
    point.ticks = before + 1;
    if ((before & kVoiceCadence) != kVoiceCadence) return;
    const int32_t heard = random.next();
    if ((heard & 3) == 0) step.voice = leaf.transform.translation;
}

}  // namespace

Result<Resurrection> Resurrection::create(uint64_t owner, std::optional<uint64_t> attacker, const actor::Actor& dying,
                                          const morvek_assets::morvek2::collision::Collision& terrain,
                                          morvek2::terrain::Cursor& cursor, const math::Math& math,
                                          random::Random& random) {
    constexpr int32_t kAbove = 600;
    constexpr int16_t kTilt = 341;
    constexpr int16_t kRollStep = 45;
    // The side it rocks to.
    const int32_t side = random.next();
    const bool positive = (side & 1) != 0;  // bit 16 of the seed
    // Its start above the dying actor, and the floor under it.
    const Vector3<int32_t> start{dying.position.x, w::sub32(dying.position.y, kAbove), dying.position.z};
    const std::optional<int32_t> level = MORVEK_TRY(terrain::level(terrain, cursor, start, terrain::Lookup::Cached));
    Resurrection leaf;
    leaf.owner = owner;
    leaf.attacker = attacker;
    leaf.age = 0;
    leaf.rotation = {0, dying.rotation.y, positive ? kTilt : int16_t(-kTilt)};
    leaf.transform.rotation = math.rotate_yxz(leaf.rotation);
    leaf.transform.translation = start;
    leaf.roll_step = positive ? kRollStep : int16_t(-kRollStep);
    // With no floor found the leaf's own start height becomes its floor, so it rocks in place
    // instead of sinking.
    leaf.floor = level.value_or(start.y);
    return leaf;
}
ResurrectionStep Resurrection::advance(actor::Actor& owner_actor, ReturnPoint& point, bool transition_ready,
                                       const math::Math& math, random::Random& random) {
    ResurrectionStep step;
    if (age >= 0) {
        // The owner waits at the return point.
        owner_actor.health = std::max(owner_actor.health, int16_t(owner_actor.max_health / 2));
        owner_actor.position = point.position;
        // The attacker's voice.
        listen(*this, point, step, random);
        // Down to the floor, then rocking.
        age = w::add32(age, 1);
        const int32_t n = age;
        Vector3<int32_t>& at = transform.translation;
        // The 64-bit difference cannot overflow. A floor 600 below the start takes nine steps of
        // 60, and the tenth update lands exactly on it and begins the rocking.
        if (int64_t(floor) - int64_t(at.y) > kDescent) {
            at.y = w::add32(at.y, kDescent);
            transform.rotation = math.rotate_yxz(rotation);
        } else {
            at.y = floor;
            // The limit is tested before the step, so the roll overshoots it: from 341 by 45 it
            // reaches 791, still passes, and stops at 836.
            if (std::abs(int32_t(rotation.z)) < kRollLimit) {
                rotation.z = w::add16(rotation.z, roll_step);
                transform.rotation = math.rotate_yxz(rotation);
            }
        }
        // The smoke, the fade, the end of the rise.
        if (n > kRiseEnd) {
            age = -1;
            point.wait = 0;
            step.finished = true;
            step.fade = 255;
        } else if (n > kFadeStart) {
            step.fade = fade_level(4 * n - 180);
        } else if (n == kSmokeAge) {
            step.spawn = Vector3<int32_t>{at.x, w::sub32(at.y, kSmokeRise), at.z};
        }
        return step;
    }
    // The closing countdown.
    if (transition_ready) point.wait = w::add32(point.wait, 1);
    if (point.wait < kCountdown) {
        step.fade = 255;
        listen(*this, point, step, random);
        owner_actor.position = point.position;
        return step;
    }
    // Age drops by 2, so the fade runs 251, 243 and so on down to 3 at age -63. At -65 the clamp
    // gives 0 and the leaf ends, clearing the ticks for the next one.
    step.fade = fade_level(w::add32(w::mul32(4, age), 255));
    if (age < kLastAge) {
        step.alive = false;
        point.ticks = 0;
    }
    age = w::sub32(age, 2);
    return step;
}

Result<Vector3<int32_t>> destination(int32_t x, int32_t z, const Vector3<int32_t>& fallback,
                                     std::span<const std::optional<uint64_t>> markers, scene::Scene& scene) {
    uint32_t best = 0xFFFFFFFFu;
    Vector3<int32_t> answer = fallback;
    for (const std::optional<uint64_t>& marker : markers) {
        if (!marker) continue;
        const Vector3<int32_t> m = MORVEK_TRY(scene.world(size_t(*marker))).translation;
        // Gaps are cut to units of 256 before squaring: 1000 becomes 3 and -1000 becomes -4, whose
        // unsigned square is still 16. Markers at slightly different distances can therefore tie,
        // and the strict comparison keeps the earlier one.
        const uint32_t dx = uint32_t(w::sub32(m.x, x) >> 8);
        const uint32_t dz = uint32_t(w::sub32(m.z, z) >> 8);
        const uint32_t score = dx * dx + dz * dz;
        if (score < best) {
            best = score;
            answer = m;
        }
    }
    return answer;
}

}  // namespace morvek_core::morvek2::items::resurrection
