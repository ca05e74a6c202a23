/*
 * Checks that a difficulty has a lower-case name and a separate stored form, and that stepping
 * through the three values wraps at both ends.
 */
#include "core/ai/difficulty.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"

namespace morvek_core::ai {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(Difficulty, NamesAndStoredForm) {
    EXPECT_EQ(lower_name(Difficulty::Easy), "easy");
    EXPECT_EQ(lower_name(Difficulty::Normal), "normal");
    EXPECT_EQ(lower_name(Difficulty::Hard), "hard");
    EXPECT_EQ(codec::to_json(Difficulty::Hard), codec::Json("Hard"));
    EXPECT_EQ(codec::encode(Difficulty::Hard), (Bytes{2}));
    EXPECT_EQ(codec::decode<Difficulty>(Bytes{0}).value(), Difficulty::Easy);
    // Indexes 0 to 2 exist, so 3 is the first one refused.
    EXPECT_EQ(codec::decode<Difficulty>(Bytes{3}).error(), "Unknown variant index 3");
}

TEST(Difficulty, CyclesBothWays) {
    struct Case {
        Difficulty from;
        int32_t step;
        Difficulty to;
    };
    // The result is the position plus the step, modulo 3 and never negative: Normal (1) plus 4 is
    // 5, which leaves 2, Hard. Hard (2) plus INT32_MIN is -2147483646, a multiple of 3, so Easy.
    const Case cases[] = {
        {Difficulty::Easy, -1, Difficulty::Hard},   {Difficulty::Normal, 4, Difficulty::Hard},
        {Difficulty::Hard, 1, Difficulty::Easy},    {Difficulty::Normal, 0, Difficulty::Normal},
        {Difficulty::Easy, -7, Difficulty::Hard},   {Difficulty::Hard, INT32_MIN, Difficulty::Easy},
        {Difficulty::Easy, INT32_MAX, Difficulty::Normal},
    };
    for (const Case& c : cases) EXPECT_EQ(cycle(c.from, c.step), c.to) << int(c.from) << " by " << c.step;
}

}  // namespace
}  // namespace morvek_core::ai
