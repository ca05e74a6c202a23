/*
 * Pins the exact number sequence and stored forms of the generator, and the integer arithmetic of
 * the frame clock. The generator tests compare single steps with jumps and with a generator
 * rebuilt from saved bytes; equality there covers both the seed and the call count. The clock
 * tests feed nanoseconds in, take whole updates out and read the remainder from count().
 */
#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/clock.h"
#include "core/random.h"

namespace morvek_core {
namespace {

using clock::Count;
using clock::GameClock;
using random::Random;

TEST(Random, KnownSequences) {
    Random one(1);
    const int32_t a = one.next();
    const int32_t b = one.next();
    const int32_t c = one.next();
    EXPECT_EQ(a, 16838);
    EXPECT_EQ(b, 5758);
    EXPECT_EQ(c, 10113);
    EXPECT_EQ(one.calls, 3u);

    // From seed 0 the state becomes 12345 while the returned value is 0, so next() hands out
    // something other than the raw state.
    Random zero(0);
    const int32_t first = zero.next();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(zero.seed, 12345u);
    const int32_t second = zero.next();
    EXPECT_EQ(second, 21468);
}

TEST(Random, ValuesStayIn15Bits) {
    Random r(0xDEADBEEF);
    for (int i = 0; i < 10000; ++i) {
        const int32_t v = r.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(Random, JumpEqualsSingleSteps) {
    for (const uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
        for (const uint64_t k : {0ull, 1ull, 2ull, 3ull, 7ull, 64ull, 1000ull, 65537ull}) {
            Random stepped(seed);
            for (uint64_t i = 0; i < k; ++i) stepped.next();
            Random jumped(seed);
            jumped.advance(k);
            EXPECT_EQ(jumped, stepped) << seed << " " << k;
            EXPECT_EQ(jumped.calls, k);
        }
    }
    // The generator's period is 2^32: a full jump returns to the seed but
    // still counts every step.
    Random r(99);
    // This step leaves calls at 1, so the jump must end at 2^32 + 1, a total that a 32-bit counter
    // would wrap to 1.
    r.next();
    const uint32_t seed = r.seed;
    r.advance(uint64_t{1} << 32);
    EXPECT_EQ(r.seed, seed);
    EXPECT_EQ(r.calls, (uint64_t{1} << 32) + 1);
}

TEST(Random, SavedStateContinuesTheSameSequence) {
    Random live(20240601);
    for (int i = 0; i < 37; ++i) live.next();
    const auto saved = morvek_assets::codec::encode(live);
    auto restored = morvek_assets::codec::decode<Random>(saved);
    ASSERT_TRUE(restored.ok()) << restored.error();
    for (int i = 0; i < 100; ++i) {
        const int32_t expected = live.next();
        const int32_t got = restored->next();
        ASSERT_EQ(got, expected) << i;
    }
    EXPECT_EQ(*restored, live);
}

TEST(Random, BinaryAndJsonForms) {
    Random r(300);
    r.calls = 1;
    // The seed is written seven bits at a time, low part first: 300 = 2 * 128 + 44, so 44 with the
    // continuation bit gives 0xAC, then 0x02 follows. The last byte is calls.
    EXPECT_EQ(morvek_assets::codec::encode(r), (std::vector<uint8_t>{0xAC, 0x02, 0x01}));
    EXPECT_EQ(morvek_assets::codec::to_json(r).dump(), R"({"seed":300,"calls":1})");
    EXPECT_EQ(morvek_assets::codec::read_json<Random>(R"({"seed":5,"calls":9})")
                  .value(),
              ([] {
                  Random x(5);
                  x.calls = 9;
                  return x;
              }()));
}

TEST(GameClock, Interpolation) {
    struct Case {
        Count count;
        float fraction;
    };
    const Case cases[] = {
        {0, 0.0f},
        {500'000'000, 0.5f},
        {250'000'000, 0.25f},
        {999'999'999, float(999'999'999 / 1e9)},
        {1'000'000'000, 1.0f},
        {1'000'000'001, 1.0f},
        {Count(1) << 64, 1.0f},
        // Small low half, non-zero high half: still a whole update.
        {(Count(1) << 64) + 5, 1.0f},
        {~Count(0), 1.0f},
    };
    for (const auto& c : cases) {
        GameClock clock;
        clock.set_count(c.count);
        EXPECT_EQ(clock.interpolation(), c.fraction) << uint64_t(c.count);
    }
}

TEST(GameClock, AccumulatesThirtyUpdatesPerSecond) {
    GameClock clock;
    // One second adds 30 * 1,000,000,000 to the count and each update removes 1,000,000,000, so
    // nothing is left over. Below, 33,333,333 ns gives 999,999,990, ten short; one more nanosecond
    // adds 30 and the update leaves 20.
    clock.add_nanoseconds(1'000'000'000);  // one second
    int updates = 0;
    while (clock.take_update()) ++updates;
    EXPECT_EQ(updates, 30);
    EXPECT_EQ(clock.count(), Count(0));

    // A frame a third of a nanosecond short of an update runs none.
    clock.add_nanoseconds(33'333'333);
    EXPECT_FALSE(clock.take_update());
    EXPECT_EQ(clock.count(), Count(999'999'990));
    clock.add_nanoseconds(1);
    EXPECT_TRUE(clock.take_update());
    EXPECT_EQ(clock.count(), Count(20));

    clock.clear();
    EXPECT_EQ(clock.count(), Count(0));
}

TEST(GameClock, SaturatesAndRoundTrips) {
    GameClock clock;
    // The addition would pass the top of the 128-bit range and has to stop there instead of
    // wrapping. After one update the count still needs its high half, so the round trip below
    // covers both halves.
    clock.set_count(~Count(0) - 10);
    clock.add_nanoseconds(UINT64_MAX);
    EXPECT_EQ(clock.count(), ~Count(0));
    EXPECT_TRUE(clock.take_update());

    const auto bytes = morvek_assets::codec::encode(clock);
    auto back = morvek_assets::codec::decode<GameClock>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, clock);
}

}  // namespace
}  // namespace morvek_core
