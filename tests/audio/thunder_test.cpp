/*
 * Checks the synthesised thunder clap, from its cue record to the rendered stereo frames. A
 * ThunderCue is tested first as data, in JSON and in binary, then as the source of the left and
 * right gains. The later tests build a generator from a cue and a sample rate and pull frames from
 * it one by one. Random draws are compared with a local xorshift, which ties their number and
 * order to the seed.
 */
#include "audio/thunder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "audio/thunder/rolling.h"

namespace morvek_audio::thunder {
namespace {

namespace codec = morvek_assets::codec;

TEST(ThunderStyleJson, NamesReadBackAndOtherCasesFail) {
    for (ThunderStyle style : {ThunderStyle::Simple, ThunderStyle::Rolling, ThunderStyle::Retro, ThunderStyle::Natural}) {
        const std::string text = codec::to_json_text(style);
        EXPECT_EQ(codec::read_json<ThunderStyle>(std::string_view(text)).value_or(ThunderStyle::Simple), style) << text;
    }
    EXPECT_EQ(codec::to_json_text(ThunderStyle::Natural), "\"natural\"");
    EXPECT_EQ(codec::read_json<ThunderStyle>(std::string_view(R"("Natural")")).error(),
              "unknown variant `Natural`, expected one of `simple`, `rolling`, `retro`, `natural` at line 1 column 9");
    EXPECT_EQ(codec::read_json<ThunderStyle>(std::string_view("3")).error(),
              "invalid type: integer `3`, expected variant identifier at line 1 column 1");
}

// 300 splits into its low seven bits, 0x2C with the continue bit 0x80 set, then 2. The floats are
// little-endian, so 1.0 (0x3F800000) ends in 0x3F.
TEST(ThunderCue, BinaryFormIsVarintSeedTwoFloatsAndVarintStyle) {
    // Seed 300 in two varint bytes, intensity 1.0, pan -0.5, style retro.
    const std::vector<uint8_t> bytes{0xAC, 0x02, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xBF, 0x02};
    const ThunderCue cue{300, 1.0f, -0.5f, ThunderStyle::Retro};
    EXPECT_EQ(codec::encode(cue), bytes);
    EXPECT_EQ(codec::decode<ThunderCue>(bytes).value_or(ThunderCue{}), cue);
    std::vector<uint8_t> style4 = bytes;
    style4.back() = 4;
    EXPECT_FALSE(codec::decode<ThunderCue>(style4));
    EXPECT_EQ(codec::decode<ThunderCue>(style4).error(), "Unknown variant index 4");
}

// The expected gains fit left = intensity * min(1, 1 - pan) and right = intensity * min(1, 1 +
// pan), after both inputs are limited. Half right gives 1 - 0.5 = 0.5 on the left and 1 on the
// right.
TEST(ThunderGains, PanSplitsTheIntensity) {
    struct Case {
        const char* name;
        float intensity, pan;
        Stereo gains;
    } cases[] = {
        {"left", 0.8f, -1.0f, {0.8f, 0.0f}},
        {"centre", 0.8f, 0.0f, {0.8f, 0.8f}},
        {"right", 0.8f, 1.0f, {0.0f, 0.8f}},
        {"half right", 1.0f, 0.5f, {0.5f, 1.0f}},
        {"limited", 3.0f, -7.0f, {1.0f, 0.0f}},
        {"not-a-number pan is the centre", 0.5f, std::numeric_limits<float>::quiet_NaN(), {0.5f, 0.5f}},
        {"not-a-number intensity is silence", std::numeric_limits<float>::quiet_NaN(), 0.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stereo_gains(ThunderCue{1, c.intensity, c.pan, ThunderStyle::Rolling}), c.gains);
    }
}

std::vector<Stereo> render(const ThunderCue& cue, uint32_t rate, size_t frames) {
    Thunder t = Thunder::make(cue, rate);
    std::vector<Stereo> out;
    for (size_t i = 0; i < frames; ++i) out.push_back(t.frame());
    return out;
}

// The lengths fit delays of 0.071, 0.113, 0.179 and 0.293 seconds, rounded to the nearest frame:
// 0.179 * 44,100 = 7893.9 gives 7894. At 1 Hz these would round to 0, yet each buffer still holds
// one frame.
TEST(RollingThunder, EchoLinesHoldTheirDelayAtEveryRate) {
    const ThunderCue cue{7, 1.0f, 0.0f, ThunderStyle::Rolling};
    struct Case {
        uint32_t rate;
        std::array<size_t, 4> lengths;
    } cases[] = {
        {48000, {3408, 5424, 8592, 14064}},
        {44100, {3131, 4983, 7894, 12921}},
        {10, {1, 1, 2, 3}},
        {1, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const rolling::Rolling r = rolling::Rolling::make(cue, c.rate);
        for (size_t j = 0; j < 4; ++j) EXPECT_EQ(r.echoes[j].buffer.size(), c.lengths[j]) << j;
    }
}

// Advances the state by the given number of draws. Zero would map to itself for good, which is why
// a seed has to be made nonzero first.
uint32_t xorshift(uint32_t x, int steps) {
    for (int i = 0; i < steps; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }
    return x;
}

TEST(RollingThunder, PeaksTakeSevenDrawsAndCracklesSeventeenMore) {
    const uint32_t seed = 0x1234;  // even: OR 1 makes it 0x1235
    EXPECT_EQ(rolling::Rolling::make({seed, 1, 0, ThunderStyle::Rolling}, 48000).seed, xorshift(0x1235, 7));
    EXPECT_EQ(rolling::Rolling::make({seed, 1, 0, ThunderStyle::Retro}, 48000).seed, xorshift(0x1235, 7));
    const rolling::Rolling natural = rolling::Rolling::make({seed, 1, 0, ThunderStyle::Natural}, 48000);
    EXPECT_EQ(natural.seed, xorshift(0x1235, 24));
    // Peak 1 from the second draw, pulse 1's time from the tenth.
    EXPECT_EQ(natural.peaks[1].time, 0.85f + 0.35f * draw_value(xorshift(0x1235, 2)));
    // Pulse 0 starts at time 0 without a draw for it. That fits two draws for it, 8 and 9, and
    // three for each of pulses 1 to 5: 2 + 15 = 17.
    EXPECT_EQ(natural.pulses[0].time, 0.0f);
    EXPECT_EQ(natural.pulses[1].time, 0.21f + 0.1f * draw_value(xorshift(0x1235, 10)));
    // Later pulses are weaker: the divisor for pulse 5 is 1 + 0.28 * 5 = 2.4. The comparison is
    // exact, so the order of the float operations matters.
    EXPECT_EQ(natural.pulses[5].amplitude, (0.55f + 0.25f * draw_value(xorshift(0x1235, 24))) / (1.0f + 0.28f * 5.0f));
    for (const rolling::Pulse& p : natural.pulses) {
        EXPECT_GE(p.width, 0.1f);
        EXPECT_LE(p.width, 0.32f);
    }
}

// OR 1 turns seed 0 into 1, so both seeds start the same draws in the three rolling styles. The
// simple style keeps them apart.
TEST(Thunder, SeedZeroAndOneAreOneRollingClapButTwoSimpleOnes) {
    for (ThunderStyle style : {ThunderStyle::Rolling, ThunderStyle::Retro, ThunderStyle::Natural})
        EXPECT_EQ(render({0, 1, 0, style}, 48000, 24000), render({1, 1, 0, style}, 48000, 24000));
    EXPECT_NE(render({0, 1, 0, ThunderStyle::Simple}, 48000, 24000),
              render({1, 1, 0, ThunderStyle::Simple}, 48000, 24000));
}

TEST(Thunder, TheSameCueRendersTheSameSamples) {
    for (ThunderStyle style :
         {ThunderStyle::Simple, ThunderStyle::Rolling, ThunderStyle::Retro, ThunderStyle::Natural}) {
        const ThunderCue cue{0xBEEF, 0.7f, 0.25f, style};
        const std::vector<Stereo> a = render(cue, 44100, 44100);
        EXPECT_EQ(a, render(cue, 44100, 44100));
        // Two silent renders would also be equal, so the loudest sample must pass 0.01.
        float loudest = 0;
        for (const Stereo& s : a) loudest = std::max({loudest, std::abs(s[0]), std::abs(s[1])});
        EXPECT_GT(loudest, 0.01f) << int(style);
    }
}

TEST(Thunder, ClapsRunSixOrTenSeconds) {
    for (auto [style, seconds] : {std::pair{ThunderStyle::Simple, 6u}, std::pair{ThunderStyle::Natural, 10u}}) {
        Thunder t = Thunder::make({3, 1, 0, style}, 8000);
        // Asking before each frame and once after the last pins the length exactly: 6 * 8000 =
        // 48,000 frames or 10 * 8000 = 80,000.
        for (uint32_t i = 0; i < seconds * 8000; ++i) {
            ASSERT_FALSE(t.finished()) << i;
            t.frame();
        }
        EXPECT_TRUE(t.finished());
    }
}

TEST(Thunder, PannedHardLeftTheRightSideIsSilent) {
    for (const Stereo& s : render({9, 1, -1, ThunderStyle::Rolling}, 22050, 22050)) ASSERT_EQ(s[1], 0.0f);
    for (const Stereo& s : render({9, 1, -1, ThunderStyle::Simple}, 22050, 22050)) ASSERT_EQ(s[1], 0.0f);
}

TEST(Thunder, NotANumberPanRendersFiniteSamples) {
    for (ThunderStyle style : {ThunderStyle::Simple, ThunderStyle::Rolling, ThunderStyle::Retro, ThunderStyle::Natural})
        for (const Stereo& s : render({5, 1, std::numeric_limits<float>::quiet_NaN(), style}, 8000, 8000))
            ASSERT_TRUE(std::isfinite(s[0]) && std::isfinite(s[1])) << int(style);
}

// The retro clap is the rolling clap held at 11,025 Hz in steps of 1/128.
void expect_retro_holds(uint32_t rate, bool every_frame) {
    SCOPED_TRACE(rate);
    // Equal seeds give both generators the same draws, so at an update the held frame differs from
    // the smooth one only by rounding.
    rolling::Rolling rolling = rolling::Rolling::make({42, 1, 0, ThunderStyle::Rolling}, rate);
    rolling::Rolling retro = rolling::Rolling::make({42, 1, 0, ThunderStyle::Retro}, rate);
    Stereo previous{0, 0};
    size_t updates = 0;
    for (uint32_t i = 0; i < rate * 2; ++i) {
        // Read before frame(), which moves the counter on.
        const uint32_t before = retro.hold_counter;
        const Stereo smooth = rolling.frame();
        const Stereo held = retro.frame();
        // A new sample is taken when the counter plus 11,025 reaches the rate; at 8000 Hz even a
        // counter of 0 passes. The sum is formed in 64 bits so that a high rate cannot wrap it.
        const bool passed = uint64_t(before) + rolling::kRetroRate >= rate;
        if (passed) {
            ++updates;
            for (size_t c = 0; c < 2; ++c) ASSERT_EQ(held[c], std::round(smooth[c] * 128.0f) / 128.0f) << i;
        } else {
            ASSERT_EQ(held, previous) << i;
        }
        for (float v : held) ASSERT_EQ(v * 128.0f, std::round(v * 128.0f)) << i;
        previous = held;
    }
    if (every_frame) {
        EXPECT_EQ(updates, size_t(rate) * 2);
    } else {
        // Two seconds at 48,000 Hz hold 96,000 frames and 22,050 updates; the tolerance of 1
        // covers where the counter starts.
        EXPECT_NEAR(double(updates), 2.0 * rolling::kRetroRate, 1.0);
    }
}

TEST(Thunder, RetroHoldsAt11025HzInStepsOf1Over128) {
    expect_retro_holds(48000, false);
    expect_retro_holds(11025, true);
    expect_retro_holds(8000, true);
}

}  // namespace
}  // namespace morvek_audio::thunder
