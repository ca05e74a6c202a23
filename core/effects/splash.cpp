/*
 * Spawns a water ring and steps it through waiting, opening and closing. Each update first queues
 * a billboard, then projects the ring; only when the depth is large enough does it advance the
 * counter and queue the screen drawing. The counter runs through the duration twice, and the end
 * of the second run drops the effect.
 */
#include "core/effects/splash.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;

namespace {

constexpr Colour kGrey{128, 128, 128};
// The drops a ring throws up when it is first seen.
constexpr blood::BleedSpec kWaterDrops{30, 100, 6, {144, 152, 160}};

}  // namespace

Result<Outcome> Effects::update_splash(splash::Splash& splash, random::Random& random, const View& view) {
    const int32_t width = splash.width, height = splash.height;
    const int32_t duration = splash.duration, counter = splash.counter;
    uint8_t mode = splash.mode;

    // With height 400 and duration 8, count 2 gives 100 while opening and 300 while closing.
    int32_t tall = height;
    if (mode == 1 && duration != 0)
        tall = height * counter / duration;
    else if (mode == 2 && duration != 0)
        tall = height * (duration - counter) / duration;
    else if (mode == 0)
        tall = 0;
    push_billboard(RingImage{}, splash.position, {mode == 2 ? width / 2 : width, tall}, kGrey, 0);

    // Out of range the ring waits: it neither opens nor throws its drops.
    const View::Projection at = view.project(splash.position);
    // Leaving here also freezes the counter of a ring already opening or closing, and keeps a zero
    // depth out of the divisions below.
    if (at.depth4 < 37) return Outcome::Keep;
    const int32_t pw = w::to_i16(w::div32(width * 300, at.depth4));
    const int32_t ph = w::to_i16(w::div32(height * 300, at.depth4));

    // The local mode changes along with the stored one, so opening begins in this same update, at
    // count 0.
    if (mode == 0) {
        splash.counter = 0;
        splash.mode = mode = 1;
        bleeds(splash.position, {0, -20, 0}, kWaterDrops, random);
    }
    int32_t dw = pw + 1, dh = ph + 1;
    if ((mode == 1 || mode == 2) && duration == 0) return fail("Zero splash duration");
    Outcome outcome = Outcome::Keep;
    if (mode == 1) {
        // The size uses the count from before this update's step: for a dh of 40 and duration 4,
        // opening draws 0, 10, 20, 30 and closing 40, 30, 20, 10.
        dh = dh * counter / duration;
        splash.counter = w::to_u8(counter + 1);
        if (counter + 1 >= duration) {
            splash.counter = 0;
            splash.mode = 2;
        }
    } else if (mode == 2) {
        dh = (duration - counter) * dh / duration;
        dw /= 2;
        splash.counter = w::to_u8(counter + 1);
        if (counter + 1 >= duration) outcome = Outcome::Drop;
    }
    const int16_t depth = int16_t(std::min<int32_t>(at.depth4 / 4, 1249));
    push_drawing(RingImage{}, at.screen, {dw, dh}, kGrey, 0, depth);
    return outcome;
}

void Effects::splash(const Vector3<int32_t>& position, int16_t width, int16_t height, uint8_t duration) {
    const size_t slot = allocate();
    slots[slot] = splash::Splash{position, width, height, duration, 0, 0};
}

}  // namespace morvek_core::effects
