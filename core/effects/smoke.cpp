/*
 * Spawns smoke puffs and advances them until their life runs out. A puff carries an `event` value,
 * and when its falling life meets that value it grows, may slow down and picks its next event.
 * `smoke` and `smoke_single` both build their puffs through `new_smoke`, while `smoke_burst` fills
 * its slots itself with short-lived puffs.
 */
#include "core/effects/smoke.h"

#include <cstdio>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;

// A puff is drawn once more than its life, the last time at brightness 0. Events can follow one
// another on successive updates, since the next is set 1 to 5 below the current life for a draw of
// 0 or more. Near the end that can wrap to a high value, which the falling life no longer meets.
Outcome Effects::update_smoke(smoke::Smoke& smoke, random::Random& random, const View& view) {
    if (smoke.life == smoke.event) {
        auto& v = smoke.velocity;
        // A puff rising fast is slowed as it grows.
        if (v[1] <= -21) {
            // A velocity of {50, -60, -25} becomes {40, -30, -20}, and the next event halves the
            // rise again to -15, after which this branch no longer applies.
            v[0] = w::to_i16(int32_t(v[0]) * 80 / 100);
            v[2] = w::to_i16(int32_t(v[2]) * 80 / 100);
            v[1] = w::to_i16(-(-int32_t(v[1]) / 2));
        }
        const int32_t r = random.next();
        smoke.scale = w::add32(smoke.scale, 1024);
        smoke.event = w::to_u8(int32_t(smoke.life) - 1 - r % 5);
    }
    smoke.position = moved(smoke.position, smoke.velocity);
    // The switch at 26 keeps the product within a byte: life 25 gives 125, and anything longer
    // stays at 128.
    const uint8_t brightness = smoke.life >= 26 ? 128 : uint8_t(smoke.life * 5);
    sprite(SmokeImage{smoke.image}, smoke.position, uint32_t(smoke.scale), brightness, smoke.rotation, view.matrix);
    // Read before the decrement, which wraps a life of 0 to 255.
    const bool keep = smoke.life != 0;
    smoke.life = w::to_u8(int32_t(smoke.life) - 1);
    return keep ? Outcome::Keep : Outcome::Drop;
}

Status Effects::new_smoke(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, int16_t interval,
                          bool jitter, random::Random& random) {
    // The interval is a divisor for the first event, so zero is refused before a slot or a random
    // number is taken.
    if (interval == 0) return fail("Smoke has a zero random-event interval");
    const size_t slot = allocate();
    const int32_t r1 = random.next();
    const int32_t r2 = random.next();
    std::array<int16_t, 3> v = velocity;
    int32_t extra = 0;
    // Jitter costs four extra draws, so the two kinds of puff advance the generator by seven and
    // three.
    if (jitter) {
        const int32_t rx = random.next();
        const int32_t ry = random.next();
        const int32_t rz = random.next();
        v[0] = w::to_i16(int32_t(v[0]) + rx % 100 - 50);
        v[1] = w::to_i16(int32_t(v[1]) + ry % 100 - 50);
        v[2] = w::to_i16(int32_t(v[2]) + rz % 100 - 50);
        const int32_t r6 = random.next();
        extra = r6 % 160;
    }
    const int32_t re = random.next();
    const uint8_t life = w::to_u8(int32_t(interval) + extra);
    // With interval 20, no extra life and a draw of 47, the event is 20 - 1 - 7 - 10 = 2, so the
    // puff first grows when its life is down to 2.
    const uint8_t event = w::to_u8(int32_t(life) - 1 - w::rem32(re, interval) - interval / 2);
    slots[slot] = smoke::Smoke{position, v, 4096 + r1 % 8192, life, event, 0, (r2 % 360) * 4096};
    return {};
}

Status Effects::smoke(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, int16_t count,
                      int16_t interval, random::Random& random) {
    // A zero interval fails on the first puff, so no partial group is left; a count of 0 or less
    // succeeds without checking it.
    for (int32_t n = count; n > 0; --n) MORVEK_TRY(new_smoke(position, velocity, interval, true, random));
    return {};
}

Status Effects::smoke_single(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity,
                             int16_t interval, random::Random& random) {
    return new_smoke(position, velocity, interval, false, random);
}

void Effects::smoke_burst(const Vector3<int32_t>& position, int16_t spread, int16_t divisor, int16_t count,
                          random::Random& random) {
    // Stops the program even when `count` is 0, since the test comes before the loop.
    if (divisor == 0) {
        std::fprintf(stderr, "morvek: smoke burst with a zero divisor\n");
        std::abort();
    }
    for (int32_t n = 0; n < count; ++n) {
        const size_t slot = allocate();
        int32_t ox = 0, oz = 0;
        // A spread of 10 and a draw of 33 give an offset of 13 - 10 = 3. The velocity is this
        // offset over `divisor`, so puffs drift away from the centre. Without a spread the two
        // draws are skipped and puffs have no sideways motion.
        if (spread > 0) {
            const int32_t r1 = random.next();
            const int32_t r2 = random.next();
            ox = r1 % (2 * int32_t(spread)) - spread;
            oz = r2 % (2 * int32_t(spread)) - spread;
        }
        const int32_t rs = random.next();
        const int32_t re = random.next();
        // An event past 7 wraps to 249..255 and never meets the life: that puff never grows.
        slots[slot] = smoke::Smoke{{w::add32(position.x, ox), w::sub32(position.y, 5), w::add32(position.z, oz)},
                                   {w::to_i16(w::div32(ox, divisor)), w::to_i16(w::div32(-5, divisor)),
                                    w::to_i16(w::div32(oz, divisor))},
                                   4096 + rs % 8192,
                                   15,
                                   w::to_u8(7 - re % 15),
                                   1,
                                   0};
    }
}

}  // namespace morvek_core::effects
