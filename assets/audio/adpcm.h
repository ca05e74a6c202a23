// The console's two ADPCM forms turned into signed 16-bit PCM: the sound
// processor's 16-byte blocks of 28 samples (bank samples) and CD-ROM XA's
// 128-byte sound groups (streamed music, voice and movie sound). Both share one
// two-tap predictor; they differ in layout and in how the prediction rounds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::audio::adpcm {

inline constexpr size_t kBlockBytes = 16;
inline constexpr size_t kBlockSamples = 28;
inline constexpr size_t kGroupBytes = 128;

// Left, right.
using StereoFrame = std::array<int16_t, 2>;

// The decoder's history: s1 the newest decoded sample, s2 the one before.
struct Predictor {
    int32_t s1 = 0;
    int32_t s2 = 0;

    // Decodes one sound block (the first 16 bytes of `block`) through this
    // predictor. A bad filter leaves the predictor as it was.
    Result<std::array<int16_t, kBlockSamples>> spu_block(ByteSpan block);

    bool operator==(const Predictor&) const = default;
    MORVEK_FIELDS(s1, s2)
};

// One decoded bank sample.
struct Sample {
    std::vector<int16_t> samples;
    // Where a repeating sample continues after its last value.
    std::optional<size_t> loop_start;

    // Decodes a whole run of sound blocks with a fresh predictor, up to the
    // first block flagged as the end.
    static Result<Sample> decode(ByteSpan bytes);

    Status validate() const;
    bool operator==(const Sample&) const = default;
    MORVEK_FIELDS(samples, loop_start)
};

// The ways a sound group is decoded. Both give the same samples and the same
// predictor afterwards; the plain way is the reference the other is checked
// against.
enum class Path : uint8_t {
    // One checked step at a time.
    Plain,
    // From a 16-bit history: each unit's code terms first, the steps without a
    // clamp (a unit whose samples leave 16 bits is decoded again with it), a
    // stereo group's two channels side by side. A history wider than 16 bits
    // (read back from a saved state) takes the plain way.
    Fast,
};

struct Xa {
    // Decodes one 128-byte sound group through a stream's predictor pair
    // (left, right): 224, 112, 112 or 56 frames for 4-bit mono, 4-bit stereo,
    // 8-bit mono and 8-bit stereo. Mono writes both channels.
    static Result<std::vector<StereoFrame>> group(std::array<Predictor, 2>& predictors, ByteSpan group,
                                                  bool stereo, bool eight_bit);
    // The same into a caller's buffer of exactly frames_per_group(...) frames.
    static Status group_into(std::array<Predictor, 2>& predictors, ByteSpan group, bool stereo, bool eight_bit,
                             std::span<StereoFrame> out);
    static Status group_into(std::array<Predictor, 2>& predictors, ByteSpan group, bool stereo, bool eight_bit,
                             std::span<StereoFrame> out, Path path);
    static constexpr size_t frames_per_group(bool stereo, bool eight_bit) {
        return (eight_bit ? 112 : 224) / (stereo ? 2 : 1);
    }
};

}  // namespace morvek_assets::audio::adpcm
