// Sound as ffmpeg decodes it (48 kHz stereo floats), and how far one decode
// is from another over a range of frames: for encodes that should sound the
// same although their packets differ.
//
//     const Decoded a = ffmpeg_decoded({"-i", "a.webm"}), b = ffmpeg_decoded({"-i", "b.webm"});
//     const Difference d = difference(a.samples, b.samples, 0, a.frames());
//     EXPECT_GT(d.snr_db, 60);
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace morvek_test {

struct Decoded {
    std::vector<float> samples;  // interleaved left, right
    std::string error;           // ffmpeg's, when it failed
    size_t frames() const { return samples.size() / 2; }
};

// ffmpeg's decode of the first sound stream of the input `input` names
// (its arguments, "-i" and the file included), at 48 kHz stereo.
Decoded ffmpeg_decoded(const std::vector<std::string>& input);

struct Difference {
    double snr_db = 0;  // the reference's energy over the difference's; 999 when equal
    double peak = 0;    // the largest difference of one sample
    double rms = 0;     // of the difference
};

// `other` against `reference` over frames [from, to) of both (clipped to the
// shorter).
Difference difference(std::span<const float> reference, std::span<const float> other, size_t from, size_t to);

// A sound encoded in segments (`joined`) against its unsplit encode, both
// decoded, and the source they were made from: the same length, sample for
// sample; over the whole stream and in a window around each seam (a frame
// number), the difference at least `margin_db` under the unsplit encode's
// own error against the source there, no sample of it above that error's
// largest there (where a click would show), and the joined encode's error
// against the source within half a decibel of the unsplit one's. The
// figures are printed.
void expect_joined_sound(const Decoded& source, const Decoded& unsplit, const Decoded& joined,
                         std::span<const size_t> seams, double margin_db);

}  // namespace morvek_test
