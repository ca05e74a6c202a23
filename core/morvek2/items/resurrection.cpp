#include "core/morvek2/items/resurrection.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"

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
    if (!leaf.attacker) return;
    const uint32_t before = point.ticks;
    point.ticks = before + 1;
    if ((before & kVoiceCadence) != kVoiceCadence) return;
    const int32_t heard = random.next();
    if ((heard & 3) == 0) step.voice = leaf.transform.translation;
}

}  // namespace

Result<Resurrection> Resurrection::create(uint64_t, std::optional<uint64_t>, const actor::Actor&,
                                          const morvek_assets::morvek2::collision::Collision&,
                                          morvek2::terrain::Cursor&, const math::Math&, random::Random&) {
    return morvek_assets::fail("Morvek 2 resurrection start not built");
}

ResurrectionStep Resurrection::advance(actor::Actor& owner_actor, ReturnPoint& point, bool transition_ready,
                                       const math::Math& math, random::Random& random) {
    ResurrectionStep step;
    if (age >= 0) {
        // 1. The owner waits at the return point.
        owner_actor.health = std::max(owner_actor.health, int16_t(owner_actor.max_health / 2));
        owner_actor.position = point.position;
        // 2. The attacker's voice.
        listen(*this, point, step, random);
        // 3. Down to the floor, then rocking.
        age = w::add32(age, 1);
        const int32_t n = age;
        Vector3<int32_t>& at = transform.translation;
        if (int64_t(floor) - int64_t(at.y) > kDescent) {
            at.y = w::add32(at.y, kDescent);
            transform.rotation = math.rotate_yxz(rotation);
        } else {
            at.y = floor;
            if (std::abs(int32_t(rotation.z)) < kRollLimit) {
                rotation.z = w::add16(rotation.z, roll_step);
                transform.rotation = math.rotate_yxz(rotation);
            }
        }
        // 4. The smoke, the fade, the end of the rise.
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
    step.fade = fade_level(w::add32(w::mul32(4, age), 255));
    if (age < kLastAge) {
        step.alive = false;
        point.ticks = 0;
    }
    age = w::sub32(age, 2);
    return step;
}

}  // namespace morvek_core::morvek2::items::resurrection
