/*
 * Tests the scheduler that starts ambient calls tick by tick, either at a fixed interval or by
 * random draws. Each update may place a voice in one of four slots, two for primary and two for
 * secondary calls, and the helpers turn those voices back into a list of calls. Random runs are
 * compared with a second generator written out here, which must make the same draws in the same
 * order, since one draw too many shifts everything after it.
 */
#include "audio/morvek2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "assets/audio/bank.h"
#include "tests/support/sound_bank.h"

namespace morvek_audio::morvek2 {
namespace {

namespace bank = morvek_assets::audio::bank;
namespace adpcm = morvek_assets::audio::adpcm;

// Program 0 with 16 tones; tone t >= 10 plays sample t - 9, centre note 60.
std::shared_ptr<const voice::Bank> ambient_bank() {
    // Sample numbers count from 1, so tones 10 to 15 use samples 1 to 6. Each tone has its own
    // sample, which lets calls() recover the tone from the voice as sample + 9.
    bank::Program p{.volume = 127, .tones = {}};
    std::vector<adpcm::Sample> samples;
    for (size_t t = 0; t < 16; ++t)
        p.tones.push_back(
            bank::Tone{.volume = 127, .center = 60, .adsr = {0x000F, 0x1FC0}, .sample = t >= 10 ? t - 9 : 0});
    for (int s = 0; s < 6; ++s)
        samples.push_back(adpcm::Sample{std::vector<int16_t>(100, int16_t(1000 * (s + 1))), {}});
    return morvek_test::vab::memory_bank({p}, std::move(samples));
}

struct Call {
    uint32_t tick;
    size_t slot;
    uint16_t tone;
    int note;
    float gain;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << "{tick " << c.tick << ", slot " << c.slot << ", tone " << c.tone << ", note " << c.note << ", gain "
              << c.gain << "}";
}

// Runs ticks 0 to `ticks` - 1 as the mixer does (update at tick 0 at once,
// then one per tick) and lists every call started.
std::vector<Call> calls(Soundscape s, uint32_t ticks) {
    // The soundscape is a copy, so the caller's state is untouched, while its seed and slot flips
    // carry over from tick to tick.
    std::vector<Call> out;
    for (uint32_t t = 0; t < ticks; ++t) {
        s.tick = t;
        s.update();
        for (size_t slot = 0; slot < 4; ++slot) {
            const std::optional<voice::Voice>& v = s.voices[slot];
            if (!v) continue;
            EXPECT_EQ(v->gains[0], v->gains[1]);
            EXPECT_FALSE(v->ui);
            // Inverts the pitch formula: a step of 0.2296875 times 48000/44100 is 0.25, two
            // octaves below 60, so note 36. The 48000 must match the rate given in soundscape(),
            // and rounding absorbs the floating-point error.
            const int note = 60 + int(std::lround(12.0 * std::log2(v->step * 48000.0 / 44100.0)));
            out.push_back({t, slot, uint16_t(v->sample + 9), note, v->gains[0]});
        }
        // Emptying the slots after each tick means that a voice found later was started in that
        // very tick and is not listed twice.
        s.voices = {};
    }
    return out;
}

Soundscape soundscape(uint32_t tick_rate, int16_t interval, bool alternate) {
    return Soundscape::make({ambient_bank(), tick_rate, interval, alternate}, 48000);
}

TEST(Soundscape, PeriodicCallsAlternateTheTwoPrimarySlots) {
    std::vector<Call> primary;
    for (const Call& c : calls(soundscape(30, 90, false), 200))
        if (c.tone == 10) primary.push_back(c);
    // The slot flips before use, so the first call goes to slot 1, not 0.
    EXPECT_EQ(primary, (std::vector<Call>{{0, 1, 10, 36, 1.0f}, {90, 0, 10, 36, 1.0f}, {180, 1, 10, 36, 1.0f}}));
}

TEST(Soundscape, IntervalZeroNeverCalls) {
    EXPECT_TRUE(calls(soundscape(1, 0, false), 5000).empty());
    EXPECT_TRUE(calls(soundscape(0, 0, true), 5000).empty());
}

// The generator stepped by hand, draw by draw, in the order of the rules.
struct Lcg {
    uint32_t seed = 1;
    uint32_t next() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    }
};

// Needs a tick rate above zero, as it takes remainders by it. The primary draw happens only on
// ticks that are multiples of the rate, and a primary call skips the secondary draw of that tick;
// both decide how far the generator has moved.
std::vector<Call> expected_random_calls(uint32_t tick_rate, bool alternate, uint32_t ticks) {
    Lcg g;
    std::vector<Call> out;
    size_t primary = 0, secondary = 0;
    for (uint32_t t = 0; t < ticks; ++t) {
        if (t % tick_rate == 0 && g.next() % 10 == 0) {
            primary ^= 1;
            out.push_back({t, primary, 10, 36, 1.0f});
            continue;
        }
        // One chance in 10 x tick_rate per tick, so about one call every ten seconds at any rate.
        if (g.next() % (10 * tick_rate) != 0) continue;
        secondary ^= 1;
        Lcg peek = g;
        const uint32_t ahead = peek.next();
        if (alternate) {
            g = peek;
            uint16_t tone = 15;
            // With alternate set, a draw divisible by 3 picks tone 15 and ends there; otherwise
            // one more draw picks 11 or 12 by its lowest bit.
            if (ahead % 3 != 0) {
                g.next();
                tone = uint16_t(11 + ((g.seed >> 16) & 1));
            }
            out.push_back({t, 2 + secondary, tone, 36, 63.0f / 127.0f});
        } else {
            // The draw's two lowest bits lower the note by 0 to 3, giving 36 down to 33. The tone
            // then always costs a second draw.
            const int note = 36 - int((peek.seed >> 16) & 3);
            g = peek;
            g.next();
            out.push_back({t, 2 + secondary, uint16_t(11 + ((g.seed >> 16) & 1)), note, 63.0f / 127.0f});
        }
    }
    return out;
}

TEST(Soundscape, RandomCallsFollowTheGeneratorDrawByDraw) {
    for (auto [tick_rate, alternate] : {std::pair{30u, false}, std::pair{30u, true}, std::pair{1u, false},
                                        std::pair{1u, true}, std::pair{2u, true}}) {
        SCOPED_TRACE(testing::Message() << tick_rate << " " << alternate);
        const std::vector<Call> got = calls(soundscape(tick_rate, -1, alternate), 600);
        EXPECT_EQ(got, expected_random_calls(tick_rate, alternate, 600));
        size_t secondary = 0;
        for (const Call& c : got) secondary += c.slot >= 2;
        // At 30 ticks per second, 600 ticks are only 20 seconds, about two expected calls, too few
        // to demand more than five.
        if (tick_rate <= 2) {
            EXPECT_GT(secondary, 5u);
        }
    }
}

TEST(Soundscape, AHugeTickRateRunsWithoutATrap) {
    // 10 x 2^31 wraps to 0 in 32 bits: a remainder by zero.
    const std::vector<Call> got = calls(soundscape(0x80000000u, -1, false), 3000);
    // Only tick 0 is a multiple of the rate; secondary calls need a draw of 0.
    for (const Call& c : got) EXPECT_TRUE(c.tick == 0 || c.slot >= 2) << c;
    const std::vector<Call> zero_rate = calls(soundscape(0, -5, true), 3000);
    for (const Call& c : zero_rate) EXPECT_TRUE(c.tick == 0 || c.slot >= 2) << c;
}

TEST(Soundscape, SameInputsMakeTheSameCalls) {
    EXPECT_EQ(calls(soundscape(3, -1, true), 2000), calls(soundscape(3, -1, true), 2000));
    EXPECT_EQ(calls(soundscape(3, 7, false), 2000), calls(soundscape(3, 7, false), 2000));
}

TEST(Soundscape, CallsNeedProgramZeroAndTheTone) {
    bank::Program short_program{.volume = 127, .tones = {bank::Tone{.volume = 127, .sample = 1}}};
    auto without_tones = morvek_test::vab::memory_bank({short_program}, {adpcm::Sample{{1, 2, 3}, {}}});
    auto without_program = morvek_test::vab::memory_bank({std::nullopt}, {});
    auto empty = morvek_test::vab::memory_bank({}, {});
    for (const auto& b : {without_tones, without_program, empty}) {
        Soundscape s = Soundscape::make({b, 30, 90, false}, 48000);
        s.update();
        for (const auto& v : s.voices) EXPECT_FALSE(v);
        // The slot flips even when the tone is missing and no voice starts, so the alternation
        // does not depend on the bank.
        EXPECT_EQ(s.primary_slot, 1u);
    }
}

}  // namespace
}  // namespace morvek_audio::morvek2
