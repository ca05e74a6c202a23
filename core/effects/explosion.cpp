/*
 * Spawns explosions and embers into the effect slots and advances them one update at a time. Both
 * kinds count a life down and reload it when their phase changes; the last phase drops the record
 * when its life reaches 0. Each update moves the record before passing it to `sprite`, so the new
 * position is the one drawn. The spawns share the caller's random generator, so adding or
 * reordering a draw changes everything drawn after it.
 */
#include "core/effects/explosion.h"

#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;

namespace {

// The yellow sparks an explosion sprays.
constexpr blood::BleedSpec kSparks{30, 200, 20, {255, 255, 0}};

}  // namespace

// A fresh explosion, with life 5, is drawn 14 times: five growing, one pausing, three more growing
// and five shrinking. The eight growth steps take its scale from 4096 to 69632 before it shrinks.
Outcome Effects::update_explosion(explosion::Explosion& ex, bool ember, const Matrix& view) {
    Outcome outcome = Outcome::Keep;
    int32_t brightness = 128;
    FireImage graphic{1};
    if (ember) {
        // Full brightness until the life runs out, then 30 updates of fading.
        if (ex.phase == 0) {
            if (ex.life == 0) {
                ex.phase = 1;
                ex.life = 30;
            }
        } else {
            // 34953 / 8192 is about 128 / 30. The reload to 30 is decremented in the same update,
            // so the fade starts at life 29 with brightness 123 and ends at 0.
            brightness = (int32_t(ex.life) * 34953) >> 13;
            if (ex.life == 0) outcome = Outcome::Drop;
        }
        ex.velocity[1] = w::add16(ex.velocity[1], 5);
        ex.scale = w::add32(ex.scale, 3072);
        graphic = FireImage{2};
    } else if (ex.phase == 0) {
        // Grows for its life, then pauses one update.
        if (ex.life != 0) {
            ex.rotation = w::add32(ex.rotation, 409600);
            ex.scale = w::add32(ex.scale, 8192);
        } else {
            ex.phase = 1;
            ex.life = 3;
        }
        graphic = FireImage{0};
    } else if (ex.phase == 1) {
        if (ex.life == 0) {
            ex.phase = 2;
            ex.life = 5;
        }
        ex.rotation = w::add32(ex.rotation, 409600);
        ex.scale = w::add32(ex.scale, 8192);
    } else {
        // Shrinks and darkens to the end of its life.
        brightness = (int32_t(ex.life) * 26215) >> 10;
        ex.rotation = w::add32(ex.rotation, 368640);
        ex.scale = w::sub32(ex.scale, 819);
        if (ex.life == 0) outcome = Outcome::Drop;
    }
    // Runs after the phase change, so a life reloaded to 3 is 2 at the next update. A life of 0
    // has by now been reloaded or has dropped the record, so no later update sees it wrap to 255.
    ex.life = w::to_u8(int32_t(ex.life) - 1);
    ex.position = moved(ex.position, ex.velocity);
    sprite(graphic, ex.position, uint32_t(ex.scale), w::to_u8(brightness), ex.rotation, view);
    return outcome;
}

void Effects::explosion(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity,
                        random::Random& random) {
    const size_t slot = allocate();
    const int32_t r = random.next();
    slots[slot] = explosion::Explosion{position, velocity, (r % 360) * 4096, 4096, 5, 0};
    scatter_bleeds(position, 150, kSparks, random);
}

Status Effects::embers(const Vector3<int32_t>& position, const std::array<int16_t, 3>& ranges, int16_t count,
                       random::Random& random) {
    // Tested before the ranges, so asking for no embers succeeds even with a zero range. Otherwise
    // a zero range must fail, as each one is a divisor below.
    if (count <= 0) return {};
    const int16_t rx = ranges[0], ry = ranges[1], rz = ranges[2];
    if (rx == 0 || ry == 0 || rz == 0) return fail("Ember has zero velocity range");
    const int32_t hx = -(rx / 2), hy = -(ry / 2), hz = -(rz / 2);
    for (int32_t n = 0; n < count; ++n) {
        const size_t slot = allocate();
        // Separate statements fix the order of the six draws. With ranges of 100, a draw of 130
        // gives -50 + 30 = -20 on x but -50 - 30 = -80 on y.
        const int32_t r1 = random.next();
        const int32_t r2 = random.next();
        const int32_t r3 = random.next();
        const int32_t r4 = random.next();
        const int32_t r5 = random.next();
        const int32_t r6 = random.next();
        // Remainders of the 16-bit signed division: embers always start upward.
        const std::array<int16_t, 3> velocity{w::to_i16(hx + w::to_i16(r3) % rx), w::to_i16(hy - w::to_i16(r4) % ry),
                                              w::to_i16(hz + w::to_i16(r5) % rz)};
        explosion::Ember ember;
        ember.position = position;
        ember.velocity = velocity;
        ember.rotation = (r2 % 360) * 4096;
        ember.scale = 4096 + r1 % 4096;
        ember.life = uint8_t(15 + r6 % 15);
        ember.phase = 0;
        slots[slot] = ember;
    }
    return {};
}

}  // namespace morvek_core::effects
