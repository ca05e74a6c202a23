// The arithmetic of the fixed 30 Hz step that both windows share: elapsed
// time into whole updates, rewind playback's pace and the pad mask's rules.
#include "pc/host/fixed_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pc/audio/audio.h"
#include "pc/numeric/saturate.h"

namespace morvek_pc::host::fixed_step {

using numeric::saturating_add;
using numeric::whole;

unsigned __int128 scaled_units(double seconds, uint16_t percent, uint16_t factor) {
    // In double: an integer percent × factor ÷ 100 would stall below 100.
    const double scaled = seconds * (double(percent) * double(factor) / 100.0);
    const auto nanoseconds = whole<unsigned __int128>(scaled * 1e9);
    const unsigned __int128 max = ~(unsigned __int128)0;
    // The bound is tested before multiplying, so the product cannot wrap. One second at percent
    // 100 and factor 1 is 1e9 ns, thus 3e10 units or 30 updates.
    return nanoseconds > max / 30 ? max : nanoseconds * 30;
}

unsigned __int128 accumulate(unsigned __int128 accumulator, double seconds, uint16_t percent, uint16_t factor) {
    return saturating_add(accumulator, scaled_units(seconds, percent, factor));
}

// The cap scales with speed: at percent 200 and factor 1 it is 60 updates. A percent or factor of
// 0 makes it 0 and empties the accumulator.
unsigned __int128 carried(unsigned __int128 accumulator, uint16_t percent, uint16_t factor) {
    return std::min(accumulator, scaled_units(kFrameLimit, percent, factor));
}

unsigned __int128 accumulate_frame(unsigned __int128 accumulator, double seconds, uint16_t percent, uint16_t factor) {
    // std::min would pass a NaN first argument through, so it is replaced beforehand.
    const double counted = std::isnan(seconds) ? 0.0 : std::min(seconds, kFrameLimit);
    return carried(accumulate(accumulator, counted, percent, factor), percent, factor);
}

uint64_t rewind_updates(double& accumulator, uint16_t speed, double seconds) {
    const double counted = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, kRewindFrameLimit);
    accumulator += double(speed) * counted * 30.0 / 100.0;
    const uint64_t n = whole<uint64_t>(accumulator);
    // The fraction stays for the next call: from 0, speed 100 over 0.05 s adds 1.5, returns 1 and
    // leaves 0.5.
    if (n != 0) accumulator = std::max(0.0, accumulator - double(n));
    return n;
}

uint64_t rewind_target(uint64_t current, uint64_t updates, bool backward) {
    if (backward) return current > updates ? current - updates : 0;
    return saturating_add(current, updates);
}

float stick_magnitude(float length, uint16_t deadzone) {
    const float dz = float(std::clamp<uint16_t>(deadzone, 5, 40)) / 100.0f;
    if (!std::isfinite(length) || length <= dz) return 0;
    // Rescaled to start from 0 at the dead zone's edge: with 20 %, a length of 0.6 gives 0.5.
    const float m = (length - dz) / (1.0f - dz);
    return std::isnan(m) ? 1.0f : std::min(1.0f, m);
}

uint16_t remap(uint16_t mask, const std::array<std::array<uint16_t, 8>, 4>& schemes, uint8_t scheme) {
    const uint16_t before = mask;
    const auto& chosen = schemes[std::min<size_t>(scheme, 3)];
    // One held bit of a default group sets the whole chosen group. Where chosen groups overlap the
    // later one wins, and bits in no chosen group keep their value.
    for (size_t i = 0; i < 8; ++i) {
        if (before & schemes[0][i])
            mask |= chosen[i];
        else
            mask &= uint16_t(~chosen[i]);
    }
    return mask;
}

void tile_music(audio::Audio& audio, std::optional<uint8_t> number) {
    std::optional<audio::Track> track;
    if (number) track = audio.catalog.music(*number);
    // Without a number the track is empty, and is still handed over if `requested` differs.
    if (track == audio.requested) return;
    audio.track(std::move(track));
}

}  // namespace morvek_pc::host::fixed_step
