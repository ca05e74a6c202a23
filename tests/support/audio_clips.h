// Decoded clips for the mixer's tests, made in code:
//
//     auto music = sine_clip(37800, 441, 37800, 0.5);  // 1 s of 441 Hz
//     auto steps = ramp_clip(44100, 100);              // frame i holds (100 i, -100 i)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "assets/audio/stream.h"

namespace morvek_test {

// A sine of `hz` at `rate` on both channels, `amplitude` of full scale.
std::shared_ptr<const morvek_assets::audio::stream::Clip> sine_clip(uint32_t rate, double hz, size_t frames,
                                                                    double amplitude);
// Frame i is (step x i, -step x i), wrapping in 16 bits.
std::shared_ptr<const morvek_assets::audio::stream::Clip> ramp_clip(uint32_t rate, size_t frames, int step = 100);
// Every frame at one value on both channels.
std::shared_ptr<const morvek_assets::audio::stream::Clip> level_clip(uint32_t rate, size_t frames, int16_t value);

}  // namespace morvek_test
