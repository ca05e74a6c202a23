/*
 * Advances two screens by one frame per step call, rebuilding `lines` and `fade_level` from
 * counters kept between calls. Introduction runs its title on one signed countdown, then starts
 * the narration lines one by one beside a separate fade; a title cut short skips the narration.
 * Prologue ends only through its fade-out. In both, a confirm press counts only if the pad was
 * empty the frame before.
 */
#include "core/morvek2/introduction.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/input.h"

namespace morvek_core::morvek2::introduction {

namespace {

namespace wrap = morvek_assets::wrap;

using input::kCircle;
using input::kStart;
constexpr int16_t kTitleEnd = -256;
constexpr int32_t kLineInterval = 40;
constexpr int16_t kLineMiddle = 160;
constexpr int16_t kLineEnd = 321;
constexpr int16_t kFadeOut = 256;
constexpr int16_t kFadeBias = 260;
constexpr int16_t kFadeRate = 4;
constexpr uint32_t kPrologueInterval = 30;
constexpr uint32_t kPrologueStarts = 600;
constexpr int16_t kPrologueStart = -160;
constexpr int16_t kPrologueLast = 159;
constexpr int16_t kPrologueFade = 8;
constexpr int16_t kPrologueFadeEnd = -240;

bool confirm(uint16_t pad) { return (pad & (kCircle | kStart)) != 0; }

int16_t magnitude(int16_t v) { return wrap::to_i16(std::abs(int32_t{v})); }

// Opaque in the middle of the screen, fading over the last 32 steps at
// either edge.
uint8_t alpha(int32_t distance) {
    // A distance of 144 gives 128 - 4 × 16 = 64 and 160 gives 0; the callers stay within 160, so
    // the value never drops below zero.
    return wrap::to_u8(128 - 4 * std::max(std::abs(distance) - 128, 0));
}

}  // namespace

Introduction Introduction::make(int16_t countdown, int16_t fade, bool has_narration) {
    Introduction intro;
    intro.countdown = countdown;
    intro.fade = fade;
    intro.has_narration = has_narration;
    return intro;
}

void Introduction::step(uint16_t pad, bool narration_done) {
    const bool fresh = confirm(pad) && previous == 0;
    previous = pad;
    lines.clear();
    if (phase == Phase::Finished) return;

    if (phase == Phase::Title) {
        if ((fresh || pad == kSkipPad) && countdown > 0) {
            // Turning the sign keeps the fade level where it is: 100 becomes -100 and then runs on
            // to -256, where the phase changes.
            countdown = wrap::neg16(countdown);
            interrupted = true;
            if (pad == kSkipPad) skipped = true;
        }
        title_visible = true;
        fade_level = magnitude(countdown);
        countdown = wrap::sub16(countdown, 1);
        if (countdown <= kTitleEnd) phase = has_narration && !interrupted ? Phase::Narration : Phase::Finished;
        return;
    }

    title_visible = false;
    if (fresh || narration_done || pad == kSkipPad) {
        skipped = pad == kSkipPad;
        // A fade-in caught at 100 becomes -156, and the level goes on from there at 108. The sign
        // test keeps a second press from starting the fade-out again.
        if (fade >= 0) fade = wrap::sub16(fade, kFadeOut);
    }

    for (size_t i = 0; i < kNarrationLines; ++i) {
        if (frames == kLineInterval * static_cast<int32_t>(i + 1)) counters[i] = 1;
        const int16_t c = counters[i];
        if (c == 0) continue;
        const int32_t distance = int32_t{c} - kLineMiddle;
        lines.push_back({i, wrap::to_i16(distance), alpha(distance)});
        const int16_t next = wrap::add16(c, 1);
        counters[i] = next == kLineEnd ? int16_t{0} : next;
    }

    if (fade > 0) {
        fade = wrap::sub16(fade, kFadeRate);
        fade_level = fade;
    } else if (fade < 0) {
        // Tested before the addition, since -4 becomes 0, which the next frame would read as no
        // fade at all.
        const bool last = fade >= -kFadeRate;
        fade = wrap::add16(fade, kFadeRate);
        fade_level = wrap::add16(fade, kFadeBias);
        if (last) phase = Phase::Finished;
    } else {
        fade_level = 0;
    }
    frames = wrap::add32(frames, 1);
}

void Prologue::step(uint16_t pad, bool skip) {
    if (done) return;

    if (fade != 0) {
        fade = wrap::sub16(fade, kPrologueFade);
        // After the press the fade runs from -16 down to -240; the step after that sets `done` and
        // leaves lines and level as they were.
        if (fade < kPrologueFadeEnd) {
            done = true;
            return;
        }
        fade_level = magnitude(fade);
    } else {
        if (skip || (confirm(pad) && previous == 0)) fade = -kPrologueFade;
        fade_level = 0;
    }

    lines.clear();
    if (frames < kPrologueStarts && frames % kPrologueInterval == 0) counters[frames / kPrologueInterval] = kPrologueStart;
    for (size_t i = 0; i < kPrologueLines; ++i) {
        const int16_t c = counters[i];
        if (c == kHidden) continue;
        lines.push_back({i, c, alpha(c)});
        counters[i] = c >= kPrologueLast ? kHidden : wrap::add16(c, 1);
    }

    previous = pad;
    frames += 1;
}

}  // namespace morvek_core::morvek2::introduction
