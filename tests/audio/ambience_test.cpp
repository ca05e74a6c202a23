/*
 * Tests a generated stereo bed steered by three levels: rain, wind and exposure. set stores
 * limited targets, and frame moves the current levels towards them while it produces sound, so the
 * fade and rain tests run many frames before they judge anything. The noise starts from a fixed
 * seed, which is why states, samples and whole renders can be compared exactly.
 */
#include "audio/ambience.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/sox_checks.h"
#include "tests/support/test_paths.h"

namespace morvek_audio::ambience {
namespace {

// The value is the top 24 bits of the new state, scaled by 2^-23 and lowered by 1. A float holds
// 24 bits exactly, so equality is fair, and the largest input, 0xFFFFFF, still lands just below 1.
TEST(BedNoise, XorshiftFromItsSeed) {
    // Stepped by hand: x ^= x << 13; x ^= x >> 17; x ^= x << 5.
    struct Step {
        uint32_t state;
        float value;
    } steps[] = {
        {0x5E86E5E9u, float(0x5E86E5u) * 0x1p-23f - 1.0f},
        {0xC54B1A74u, float(0xC54B1Au) * 0x1p-23f - 1.0f},
        {0x66BCE7B6u, float(0x66BCE7u) * 0x1p-23f - 1.0f},
    };
    uint32_t x = kNoiseSeed;
    for (const Step& s : steps) {
        // noise steps x in place, so each row of the table depends on the rows before it.
        const float v = noise(x);
        EXPECT_EQ(x, s.state);
        EXPECT_EQ(v, s.value);
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
    }
}

TEST(Bed, CoefficientsAtTheRate) {
    const Bed b = Bed::make(48000);
    EXPECT_EQ(b.rate, 48000.0f);
    EXPECT_EQ(b.seed, kNoiseSeed);
    EXPECT_NEAR(b.alphas[0], 1 - std::exp(-2 * M_PI * 130 / 48000), 1e-7);
    EXPECT_NEAR(b.alphas[2], 1 - std::exp(-2 * M_PI * 6500 / 48000), 1e-7);
    // A one-pole low-pass with coefficient a scales the variance of white noise by a / (2 - a).
    // The norm is the inverse square root of that, which brings the filtered noise back to its
    // input's RMS.
    EXPECT_NEAR(b.norms[1], std::sqrt((2 - b.alphas[1]) / b.alphas[1]), 1e-5);
    EXPECT_NEAR(b.fast_smoothing, 1 - std::exp(-1 / (0.35 * 48000)), 1e-9);
    EXPECT_NEAR(b.slow_smoothing, 1 - std::exp(-1 / (0.8 * 48000)), 1e-9);
}

TEST(Bed, SetLimitsEachLevelAndMapsNotANumberToZero) {
    Bed b = Bed::make(48000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    b.set({2.0f, -1.0f, 0.5f});
    EXPECT_EQ(b.targets, (Levels{1.0f, 0.0f, 0.5f}));
    // No frame runs between the two calls, so the first set moves only the targets. The levels are
    // still at rest here, and the frames below can be compared with exact zero.
    b.set({nan, nan, nan});
    EXPECT_EQ(b.targets, (Levels{0.0f, 0.0f, 0.0f}));
    // Not-a-number levels give silence, not a poisoned bed.
    for (int i = 0; i < 4800; ++i) {
        const Stereo s = b.frame();
        ASSERT_EQ(s, (Stereo{0.0f, 0.0f})) << i;
    }
}

TEST(Bed, FadesWithTheFastSmoothing) {
    Bed b = Bed::make(48000);
    b.set({0.5f, 1.0f, 1.0f});
    for (int i = 0; i < 48000; ++i) b.frame();
    b.set({0.0f, 0.0f, 1.0f});
    // Only the first two levels count for the fade: the third stays at 1 and must not keep the bed
    // from being reported as faded. From a level of 1, reaching 0.00001 takes ln(100000), about
    // 11.5 time constants of 0.35 s, or 4 s, well inside the 10 s cap.
    const float start = std::max(b.levels[0], b.levels[1]);
    // start x (1 - a)^n < 0.00001.
    const double expected =
        std::ceil(std::log(double(kSilentLevel) / double(start)) / std::log(1.0 - double(b.fast_smoothing)));
    int frames = 0;
    while (!b.faded() && frames < 10 * 48000) {
        b.frame();
        ++frames;
    }
    EXPECT_NEAR(frames, expected, 2.0 + expected * 1e-3);
}

std::vector<float> rain(float exposure) {
    Bed b = Bed::make(48000);
    b.set({1.0f, 0.0f, exposure});
    // The levels settle first (ten time constants).
    for (int i = 0; i < 48000 * 4; ++i) b.frame();
    std::vector<float> out;
    for (int i = 0; i < 48000 * 2; ++i) {
        const Stereo s = b.frame();
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

TEST(Bed, ShelteredRainIsQuieterAndDarkerThroughSox) {
    if (!morvek_test::have_tool("sox")) GTEST_SKIP() << "sox missing";
    morvek_test::TempDir dir;
    ASSERT_TRUE(morvek_test::write_wav(dir / "open.wav", 48000, 2, rain(1.0f)));
    ASSERT_TRUE(morvek_test::write_wav(dir / "sheltered.wav", 48000, 2, rain(0.0f)));
    const auto open = morvek_test::sox_stat(dir / "open.wav");
    const auto sheltered = morvek_test::sox_stat(dir / "sheltered.wav");
    ASSERT_TRUE(open.count("RMS amplitude") && sheltered.count("RMS amplitude"));
    EXPECT_LT(sheltered.at("RMS amplitude"), 0.5 * open.at("RMS amplitude"));
    // The share of the sound above 4 kHz.
    const auto open_high = morvek_test::sox_stat(dir / "open.wav", {"sinc", "4k"});
    const auto sheltered_high = morvek_test::sox_stat(dir / "sheltered.wav", {"sinc", "4k"});
    // Dividing by each file's own RMS removes the loudness difference, so this compares tone
    // colour alone.
    const double open_share = open_high.at("RMS amplitude") / open.at("RMS amplitude");
    const double sheltered_share = sheltered_high.at("RMS amplitude") / sheltered.at("RMS amplitude");
    EXPECT_LT(sheltered_share, 0.7 * open_share) << open_share << " " << sheltered_share;
}

TEST(Bed, WindWhistlesAndTheSameLevelsGiveTheSameSound) {
    auto render = [] {
        Bed b = Bed::make(44100);
        b.set({0.0f, 1.0f, 0.5f});
        std::vector<Stereo> out;
        for (int i = 0; i < 44100; ++i) out.push_back(b.frame());
        return out;
    };
    const std::vector<Stereo> a = render();
    EXPECT_EQ(a, render());
    double energy = 0;
    for (const Stereo& s : a) energy += double(s[0]) * s[0] + double(s[1]) * s[1];
    EXPECT_GT(energy, 0.0);
    for (const Stereo& s : a) ASSERT_TRUE(std::isfinite(s[0]) && std::isfinite(s[1]));
}

}  // namespace
}  // namespace morvek_audio::ambience
