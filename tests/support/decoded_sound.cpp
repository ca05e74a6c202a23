/*
 * Runs ffmpeg to turn an input into raw floats, measures how far two such decodes differ, and
 * builds the test of a joined encode on those measurements. Failures of ffmpeg travel in
 * Decoded::error, which the test checks before it looks at any samples.
 */
#include "tests/support/decoded_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include <gtest/gtest.h>

#include "assets/format.h"

#include "tests/support/process.h"

namespace morvek_test {

Decoded ffmpeg_decoded(const std::vector<std::string>& input) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error"};
    // The caller's arguments must come after the global options and before the output options,
    // since ffmpeg applies options to the file that follows them. The final "-" sends the samples
    // to standard output, where r.out collects them.
    argv.insert(argv.end(), input.begin(), input.end());
    argv.insert(argv.end(), {"-map", "0:a:0", "-f", "f32le", "-ac", "2", "-ar", "48000", "-"});
    RunOptions o;
    o.timeout_seconds = 300;
    const RunResult r = run(argv, o);
    Decoded out;
    if (r.status != 0) {
        // An empty error means success to callers, so a failure without a message needs this
        // substitute.
        out.error = r.err.empty() ? "ffmpeg failed" : r.err;
        return out;
    }
    // The division drops an incomplete float at the end of the output.
    out.samples.resize(r.out.size() / sizeof(float));
    std::memcpy(out.samples.data(), r.out.data(), out.samples.size() * sizeof(float));
    return out;
}

Difference difference(std::span<const float> reference, std::span<const float> other, size_t from, size_t to) {
    // Frames become interleaved samples, two to a frame. A range that starts at or beyond the end
    // compares nothing and yields rms 0 and 999 dB.
    const size_t end = std::min({to * 2, reference.size(), other.size()});
    double signal = 0, noise = 0, peak = 0;
    size_t count = 0;
    for (size_t i = from * 2; i < end; ++i, ++count) {
        const double d = double(other[i]) - double(reference[i]);
        signal += double(reference[i]) * double(reference[i]);
        noise += d * d;
        peak = std::max(peak, std::fabs(d));
    }
    Difference out;
    out.peak = peak;
    out.rms = count ? std::sqrt(noise / double(count)) : 0;
    // With a signal of 1 and a noise of 0.001 this gives 30 dB. A silent reference with any noise
    // gives minus infinity.
    out.snr_db = noise > 0 ? 10 * std::log10(signal / noise) : 999;
    return out;
}

void expect_joined_sound(const Decoded& source, const Decoded& unsplit, const Decoded& joined,
                         std::span<const size_t> seams, double margin_db) {
    ASSERT_EQ(source.error, "");
    ASSERT_EQ(unsplit.error, "");
    ASSERT_EQ(joined.error, "");
    ASSERT_GT(unsplit.frames(), 0u);
    EXPECT_EQ(joined.frames(), unsplit.frames());
    // 20 ms before a seam to half a second after it: where the joined
    // encoder's state differs from the unsplit one's.
    constexpr size_t kBefore = 960, kAfter = 24'000;
    // The unsplit encode's own error sets the limit for each range. If it lies 20 dB under the
    // source and the margin is 10, the joined sound must match the unsplit one to at least 30 dB.
    const auto check = [&](const std::string& where, size_t from, size_t to) {
        const Difference coding = difference(source.samples, unsplit.samples, from, to);
        const Difference joined_coding = difference(source.samples, joined.samples, from, to);
        const Difference seam = difference(unsplit.samples, joined.samples, from, to);
        const std::string figures = morvek_assets::format(
            "{}: against the unsplit {:.1f} dB (peak {:.5f}); against the source {:.2f} dB, the unsplit {:.2f} dB "
            "(peak {:.5f})",
            where, seam.snr_db, seam.peak, joined_coding.snr_db, coding.snr_db, coding.peak);
        std::cout << figures << '\n';
        EXPECT_GE(seam.snr_db, coding.snr_db + margin_db) << figures;
        EXPECT_LE(seam.peak, coding.peak) << figures;
        EXPECT_GE(joined_coding.snr_db, coding.snr_db - 0.5) << figures;
    };
    check("whole", 0, unsplit.frames());
    // The start stops at frame 0 because the subtraction is unsigned: a seam at 500 would
    // otherwise wrap around. A seam at 48,000 checks frames 47,040 to 72,000, and difference()
    // clips an end beyond the sound.
    for (const size_t at : seams)
        check(morvek_assets::format("seam at {:.2f} s", double(at) / 48'000.0), at - std::min(at, kBefore),
              at + kAfter);
}

}  // namespace morvek_test
