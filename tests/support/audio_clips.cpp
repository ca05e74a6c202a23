/*
 * Computes stereo 16-bit clips from formulas, so a test can work out any frame's value without an
 * audio file.
 */
#include "tests/support/audio_clips.h"

#include <cmath>
#include <numbers>

namespace morvek_test {

namespace stream = morvek_assets::audio::stream;

std::shared_ptr<const stream::Clip> sine_clip(uint32_t rate, double hz, size_t frames, double amplitude) {
    stream::Clip c;
    c.rate = rate;
    for (size_t i = 0; i < frames; ++i) {
        // An amplitude from 0 to 1 keeps the rounded value within 16 bits; 0.5 peaks at about
        // 16384.
        const auto v =
            int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate)));
        c.frames.push_back({v, v});
    }
    return std::make_shared<const stream::Clip>(std::move(c));
}

std::shared_ptr<const stream::Clip> ramp_clip(uint32_t rate, size_t frames, int step) {
    stream::Clip c;
    c.rate = rate;
    // Going through uint16_t makes large products wrap instead of saturating: with step 100, frame
    // 328 is 32800, stored as -32736 on the left.
    for (size_t i = 0; i < frames; ++i)
        c.frames.push_back({int16_t(uint16_t(step * int(i))), int16_t(uint16_t(-step * int(i)))});
    return std::make_shared<const stream::Clip>(std::move(c));
}

std::shared_ptr<const stream::Clip> level_clip(uint32_t rate, size_t frames, int16_t value) {
    stream::Clip c;
    c.rate = rate;
    c.frames.assign(frames, {value, value});
    return std::make_shared<const stream::Clip>(std::move(c));
}

}  // namespace morvek_test
