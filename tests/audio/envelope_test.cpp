#include "audio/envelope.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvek_audio::envelope {
namespace {

// First register: sustain level 0-3, decay shift 4-7, attack step 8-9, attack
// shift 10-14, attack exponential 15. Second (<< 16): sustain step 6-7,
// sustain shift 8-12, falling 14, exponential 15.
constexpr uint32_t adsr(uint32_t first, uint32_t second) { return first | second << 16; }

std::vector<int32_t> levels(Envelope e, size_t ticks) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < ticks; ++i) {
        e.tick();
        out.push_back(e.level);
    }
    return out;
}

TEST(Envelope, LinearAttackRisesInWholeStepsAndEntersDecayOnTheThirdTick) {
    Envelope e{adsr(0x000F, 0)};
    e.tick();
    EXPECT_EQ(e.level, 14336);
    e.tick();
    EXPECT_EQ(e.level, 28672);
    EXPECT_EQ(e.phase, Phase::Attack);
    e.tick();
    EXPECT_EQ(e.level, 32767);
    EXPECT_EQ(e.phase, Phase::Decay);
}

TEST(Envelope, ExponentialAttackTakesAQuarterStepAbove0x6000) {
    EXPECT_EQ(levels(Envelope{adsr(0x800F, 0)}, 4), (std::vector<int32_t>{14336, 28672, 32256, 32767}));
}

TEST(Envelope, AttackAboveShift11CountsTicksBeforeEachStep) {
    // Shift 13: down 2, increment 8,192, a step of 7 every fourth tick.
    Envelope e{adsr(13u << 10, 0)};
    EXPECT_EQ(levels(e, 8), (std::vector<int32_t>{0, 0, 0, 7, 7, 7, 7, 14}));
}

TEST(Envelope, DecayStopsAtTheSustainLevelOrBelow) {
    for (uint32_t sustain : {0u, 3u, 7u, 12u}) {
        SCOPED_TRACE(sustain);
        // Decay shift 2: exponential steps of (-8 << 9) x level >> 15.
        Envelope e{adsr(sustain | 2u << 4, 0), kMaxLevel, 0, Phase::Decay};
        int32_t before = e.level;
        size_t ticks = 0;
        while (e.phase == Phase::Decay && ticks < 100000) {
            before = e.level;
            e.tick();
            ++ticks;
        }
        EXPECT_EQ(e.phase, Phase::Sustain);
        EXPECT_LE(e.level, int32_t(sustain + 1) * 2048);
        EXPECT_GT(before, int32_t(sustain + 1) * 2048);
    }
}

TEST(Envelope, FallingSustainReachesZero) {
    // Linear falling sustain, shift 0, step code 0: -8 << 11 per tick.
    Envelope e{adsr(0, 0x4000), 20000, 0, Phase::Sustain};
    EXPECT_TRUE(e.falling_sustain());
    EXPECT_EQ(levels(e, 2), (std::vector<int32_t>{3616, 0}));
}

TEST(Envelope, ExponentialFallScalesTheStepByTheLevel) {
    // (-8 << 11) x 16384 >> 15 = -8192.
    Envelope e{adsr(0, 0xC000), 16384, 0, Phase::Sustain};
    e.tick();
    EXPECT_EQ(e.level, 8192);
    // A negative product shifts arithmetically: (-16384 x 1) >> 15 = -1.
    Envelope small{adsr(0, 0xC000), 1, 0, Phase::Sustain};
    small.tick();
    EXPECT_EQ(small.level, 0);
}

TEST(Envelope, FrozenRatesNeverMoveButOtherZeroIncrementsBecomeOne) {
    // Attack shift 31, step code 3: rate 127.
    Envelope frozen{adsr(31u << 10 | 3u << 8, 0)};
    for (int i = 0; i < 100000; ++i) frozen.tick();
    EXPECT_EQ(frozen.level, 0);
    EXPECT_EQ(frozen.counter, 0u);
    // Shift 31, step code 0: increment 32,768 >> 20 = 0, made 1.
    Envelope slow{adsr(31u << 10, 0)};
    slow.tick();
    EXPECT_EQ(slow.counter, 1u);
    for (int i = 1; i < 32768; ++i) slow.tick();
    EXPECT_EQ(slow.level, 7);
    EXPECT_EQ(slow.counter, 0u);
}

TEST(Envelope, RisingSustainHoldsAtFullLevel) {
    Envelope e{adsr(0, 0x0000), 32000, 0, Phase::Sustain};
    EXPECT_FALSE(e.falling_sustain());
    e.tick();
    EXPECT_EQ(e.level, kMaxLevel);
    e.tick();
    EXPECT_EQ(e.level, kMaxLevel);
    EXPECT_EQ(e.phase, Phase::Sustain);
}

}  // namespace
}  // namespace morvek_audio::envelope
