// The arithmetic of the fixed step, apart from the application so that it
// can be checked on its own: the time accumulator, rewind playback's pace,
// and the walking and stick rules of the pad mask.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/walking/walking.h"

namespace morvek_pc::audio {
class Audio;
}

namespace morvek_pc::host::fixed_step {

// One update's share of the accumulator: nanoseconds × 30 per update.
inline constexpr unsigned __int128 kUpdateUnits = 1'000'000'000;
// A frame's updates stop at this wall time after the loop starts, or count.
inline constexpr int64_t kDeadlineNanoseconds = 8'000'000;
inline constexpr uint32_t kMaxUpdates = 2048;
// A frame counts at most this much time, and the accumulator keeps at most
// this much scaled time: a longer wait (a load, a shader build, a dialog, a
// suspended machine) is not worked off afterwards in fast-forward.
inline constexpr double kFrameLimit = 1.0;
// Rewind playback counts at most this much of a frame.
inline constexpr double kRewindFrameLimit = 0.1;

// The pad bits the shell keeps for itself.
inline constexpr uint16_t kWalkBit = walking::kWalkBit;
inline constexpr uint16_t kSheatheBit = 0x0400;
inline constexpr uint16_t kGameBits = 0xF9FF;
inline constexpr uint16_t kDirectionBits = 0xF000;
inline constexpr uint16_t kL1 = 0x0004;
inline constexpr uint16_t kR1 = 0x0008;

// `seconds` × `percent` × `factor` ÷ 100 of scaled time in accumulator
// units, saturating; NaN and negatives add nothing.
unsigned __int128 scaled_units(double seconds, uint16_t percent, uint16_t factor);
unsigned __int128 accumulate(unsigned __int128 accumulator, double seconds, uint16_t percent, uint16_t factor);
// The window's accumulation: `seconds` counted up to kFrameLimit and the
// sum held to kFrameLimit of scaled time.
unsigned __int128 accumulate_frame(unsigned __int128 accumulator, double seconds, uint16_t percent, uint16_t factor);
// What carries over to the next frame: at most kFrameLimit of scaled time.
unsigned __int128 carried(unsigned __int128 accumulator, uint16_t percent, uint16_t factor);

// Rewind playback: adds `speed` × min(seconds, 0.1) × 30 ÷ 100 updates to
// `accumulator` and takes its whole part out, saturating to 64 bits.
uint64_t rewind_updates(double& accumulator, uint16_t speed, double seconds);
// The update playback moves to from `current`: forwards saturating,
// backwards stopping at 0.
uint64_t rewind_target(uint64_t current, uint64_t updates, bool backward);

// The analogue magnitude of a stick of length `length` past the dead zone
// clamp(deadzone, 5, 40) %: 0 inside it or when not finite, NaN as 1.
float stick_magnitude(float length, uint16_t deadzone);
// Each default-scheme bit group of `mask` moved to the chosen scheme's, in
// order, every group read from the mask as it was before.
uint16_t remap(uint16_t mask, const std::array<std::array<uint16_t, 8>, 4>& schemes, uint8_t scheme);

// A tile mission's music number, looked up in the catalogue and handed to
// `audio` only when it differs from the track asked for last: a hand-over
// restarts its track at 0 s, so once per update would restart it 30 times
// a second.
void tile_music(audio::Audio& audio, std::optional<uint8_t> number);

}  // namespace morvek_pc::host::fixed_step
