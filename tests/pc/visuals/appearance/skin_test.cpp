/*
 * Pins how a vertex's four joint weights are blended, identified, stored and read from JSON.
 * Blending mixes three corners by three factors and keeps the four strongest joints. Keys compare
 * an influence bit for bit, which the blend tests use as a stricter check than value equality. The
 * JSON reader rescales weights that nearly sum to one and refuses the rest with exact messages,
 * whereas the binary codec carries the values through as they are. Expected floats are computed in
 * a fixed order because they are compared exactly.
 */
#include "pc/visuals/appearance/skin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "assets/codec.h"

namespace {

using morvek_pc::visuals::appearance::skin::decode;
using morvek_pc::visuals::appearance::skin::Influence;
using ::testing::ElementsAre;

// Expected both for an empty list and for one past the limit; 500,000 entries themselves are
// accepted.
constexpr std::string_view kCountMessage = "Skin needs 1–500,000 vertex weights";
constexpr std::string_view kWeightMessage = "Skin weights must sum to one and reference joints 0–14";

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

const Influence kA{{5, 3, 9, 1}, {0.2f, 0.5f, 0.25f, 0.05f}};
// The last two slots are padding: joint 0 at weight 0. The key test changes these slots to show
// that even padding is part of the identity.
const Influence kB{{2, 4, 0, 0}, {0.6f, 0.4f, 0, 0}};
const Influence kC{{7, 0, 0, 0}, {1, 0, 0, 0}};

TEST(InfluenceBlend, AFactorOfOneReturnsThatCornerAsItIs) {
    // An unsorted, unnormalised corner would be reordered by the table path.
    const Influence raw{{5, 3, 9, 1}, {0.2f, 0.5f, 0.25f, 0.35f}};
    const struct {
        const char* name;
        std::array<float, 3> factors;
        Influence expected;
    } cases[] = {
        {"first", {1, 0, 0}, raw},
        {"second", {0, 1, 0}, kB},
        {"third", {0, 0, 1}, kC},
        {"first of several ones wins", {1, 1, 1}, raw},
        {"second before third", {0.5f, 1, 1}, kB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing keys rather than values would also catch a change in a weight's sign of zero
        // or last bit.
        EXPECT_EQ(Influence::blend({raw, kB, kC}, c.factors).key(), c.expected.key());
    }
}

TEST(InfluenceBlend, KeepsTheFourStrongestJointsRenormalised) {
    // Six joints: 1 0.25, 4 0.225, 5 0.175, 2 0.15, then 3 and 6 at 0.1 drop.
    const Influence a{{1, 2, 3, 0}, {0.5f, 0.3f, 0.2f, 0}};
    const Influence b{{4, 5, 6, 0}, {0.45f, 0.35f, 0.2f, 0}};
    // The third factor is 0, so kC's joint 7 must not appear although its own weight is 1.
    const auto out = Influence::blend({a, b, kC}, {0.5f, 0.5f, 0});
    EXPECT_THAT(out.joints, ElementsAre(1, 4, 5, 2));
    const float e[4] = {0.5f * 0.5f, 0.45f * 0.5f, 0.35f * 0.5f, 0.3f * 0.5f};
    // Added from the strongest down, since float addition depends on grouping and the matcher
    // below allows no tolerance. The four kept weights sum to about 0.8, so joint 1 ends near 0.25
    // / 0.8 = 0.3125.
    const float sum = ((e[0] + e[1]) + e[2]) + e[3];
    EXPECT_THAT(out.weights, ElementsAre(e[0] / sum, e[1] / sum, e[2] / sum, e[3] / sum));
}

// In the second case joint 3 gets 0.5 * 0.5 from each corner, 0.5 in total, and so leads; joints 1
// and 2 tie at 0.25 and the lower number goes first. Unused slots hold joint 0 at weight 0.
TEST(InfluenceBlend, TiesGoToTheLowerJointAndSharedJointsAddUp) {
    const struct {
        const char* name;
        Influence a, b;
        std::array<uint8_t, 4> joints;
        std::array<float, 4> weights;
    } cases[] = {
        {"equal weights ascend by joint", {{7, 0, 0, 0}, {1, 0, 0, 0}}, {{2, 0, 0, 0}, {1, 0, 0, 0}}, {2, 7, 0, 0},
         {0.5f, 0.5f, 0, 0}},
        {"a shared joint is one entry", {{3, 1, 0, 0}, {0.5f, 0.5f, 0, 0}}, {{2, 3, 0, 0}, {0.5f, 0.5f, 0, 0}},
         {3, 1, 2, 0}, {0.5f, 0.25f, 0.25f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = Influence::blend({c.a, c.b, kC}, {0.5f, 0.5f, 0});
        EXPECT_EQ(out.joints, c.joints);
        EXPECT_EQ(out.weights, c.weights);
    }
}

// The result must equal a default influence by key, so no joint number may linger from a dropped
// entry and each zero must be positive. A NaN factor has to be dropped too, not spread into the
// weights.
TEST(InfluenceBlend, NothingPositiveGivesAllZeros) {
    const Influence zero{};
    const struct {
        const char* name;
        std::array<Influence, 3> corners;
        std::array<float, 3> factors;
    } cases[] = {
        {"negative and zero factors", {kA, kB, kC}, {-0.5f, 0, 0}},
        {"zero weights", {Influence{{4, 5, 6, 7}, {}}, Influence{{8, 0, 0, 0}, {}}, kC}, {0.5f, 0.5f, 0}},
        {"NaN factor", {kA, kB, kC}, {NAN, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Influence::blend(c.corners, c.factors).key(), zero.key());
    }
}

TEST(InfluenceKey, ComparesWeightBitsExactly) {
    Influence negative_zero = kB;
    negative_zero.weights[3] = -0.0f;
    EXPECT_TRUE(negative_zero == kB);  // the values compare equal...
    EXPECT_NE(negative_zero.key(), kB.key());  // ...their identities do not
    // Unequal keys may share a hash in general; this pair shows that the sign bit of a zero
    // reaches the hash.
    EXPECT_NE(negative_zero.key().hash(), kB.key().hash());
    Influence same = kB;
    EXPECT_EQ(same.key(), kB.key());
    EXPECT_EQ(same.key().hash(), kB.key().hash());
    same.joints[3] = 1;  // a zero-weight slot's joint still counts
    EXPECT_NE(same.key(), kB.key());
}

// The sample weights sum to -0.5 and include a negative, which the JSON reader would refuse; the
// codec must return them unchanged. An entry takes 4 + 4 * 4 = 20 bytes, and 1.0f, 0x3F800000, is
// written as 0, 0, 0x80, 0x3F.
TEST(InfluenceBinary, IsFourJointBytesThenFourLittleEndianFloats) {
    const Influence influence{{1, 2, 3, 14}, {1.0f, 0.5f, 0.0f, -2.0f}};
    const auto encoded = morvek_assets::codec::encode(influence);
    EXPECT_EQ(encoded, (std::vector<uint8_t>{1, 2, 3, 14, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0,
                                             0xC0}));
    const auto decoded = morvek_assets::codec::decode<Influence>(encoded);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->key(), influence.key());
}

TEST(SkinDecode, NormalisesEachEntryBySum) {
    // Entries may be objects with named fields or plain pairs of arrays, even mixed in one list.
    // The first sums to about 1.0005, near enough to one to be accepted and rescaled.
    const auto list = decode(bytes(R"([{"joints": [0, 1, 2, 14], "weights": [0.25, 0.25, 0.25, 0.2505]},
                                       [[3, 4, 0, 0], [1, -0.0, 0, 0]]])"));
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list->size(), 2u);
    const float sum = ((0.25f + 0.25f) + 0.25f) + 0.2505f;
    EXPECT_THAT((*list)[0].joints, ElementsAre(0, 1, 2, 14));
    EXPECT_THAT((*list)[0].weights, ElementsAre(0.25f / sum, 0.25f / sum, 0.25f / sum, 0.2505f / sum));
    // Proves that the division took place: 0.25 / 1.0005 is about 0.24988.
    EXPECT_NE((*list)[0].weights[0], 0.25f);
    EXPECT_THAT((*list)[1].joints, ElementsAre(3, 4, 0, 0));
    // The input -0.0 does not count as a negative weight. This compares by value, so it accepts a
    // zero of either sign.
    EXPECT_EQ((*list)[1].weights, (std::array<float, 4>{1, 0, 0, 0}));
}

TEST(SkinDecode, RefusesBadEntriesWithTheirMessages) {
    // The bad entry comes second, so the reported columns include the valid one before it. Its
    // joints array opens at column 64, which puts the closing bracket of "[0, 1, 2]" at column 72.
    auto entry = [](std::string_view joints, std::string_view weights) {
        return "[{\"joints\": [0, 1, 2, 3], \"weights\": [1, 0, 0, 0]}, {\"joints\": " + std::string(joints) +
               ", \"weights\": " + std::string(weights) + "}]";
    };
    // Each case isolates one rule: 1.0001 and -0.0001 still sum to one, so only the sign is at
    // fault, and joint 15 is refused even at weight 0.
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "[]", std::string(kCountMessage)},
        {"sum 1.0011", entry("[0, 1, 2, 3]", "[0.5, 0.5, 0.0011, 0]"), std::string(kWeightMessage)},
        {"a negative weight", entry("[0, 1, 2, 3]", "[1.0001, -0.0001, 0, 0]"), std::string(kWeightMessage)},
        {"joint 15 at weight 0", entry("[0, 1, 2, 15]", "[1, 0, 0, 0]"), std::string(kWeightMessage)},
        {"a weight beyond the float range", entry("[0, 1, 2, 3]", "[1e39, 0, 0, 0]"),
         "number out of range at line 1 column 93"},
        {"three joints", entry("[0, 1, 2]", "[1, 0, 0, 0]"),
         "invalid length 3, expected an array of length 4 at line 1 column 72"},
        {"a fifth weight", entry("[0, 1, 2, 3]", "[1, 0, 0, 0, 0]"), "trailing characters at line 1 column 102"},
        {"joint 256", entry("[0, 1, 2, 256]", "[1, 0, 0, 0]"),
         "invalid value: integer `256`, expected u8 at line 1 column 76"},
        {"an extra key", R"([{"joints": [0, 0, 0, 0], "weights": [1, 0, 0, 0], "bones": 1}])",
         "unknown field `bones`, expected `joints` or `weights` at line 1 column 58"},
        {"a repeated key", R"([{"joints": [0, 0, 0, 0], "joints": [0, 0, 0, 0], "weights": [1, 0, 0, 0]}])",
         "duplicate field `joints` at line 1 column 34"},
        {"a missing key", R"([{"joints": [0, 0, 0, 0]}])", "missing field `weights` at line 1 column 25"},
        {"a short array form", "[[[0, 0, 0, 0]]]",
         "invalid length 1, expected struct Influence with 2 elements at line 1 column 15"},
        {"not an influence", "[7]", "invalid type: integer `7`, expected struct Influence at line 1 column 2"},
        {"not a list", "{}", "invalid type: map, expected a sequence at line 1 column 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = decode(bytes(c.text));
        EXPECT_FALSE(list.ok());
        EXPECT_EQ(list.error(), c.message);
    }
}

TEST(SkinDecode, TakesAtMostHalfAMillionEntries) {
    const std::string one = "[[1,0,0,0],[1,0,0,0]],";  // the short array form
    std::string text = "[";
    // Each copy ends in a comma, and the last comma is then overwritten to close the list.
    for (size_t i = 0; i < 500'000; ++i) text += one;
    text.back() = ']';
    const auto full = decode(bytes(text));
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->size(), 500'000u);

    // Reopens the list for entry 500,001, the first count to be refused.
    text.back() = ',';
    text += one;
    text.back() = ']';
    EXPECT_EQ(decode(bytes(text)).error(), kCountMessage);
    // A JSON fault past the limit is still reported as such.
    text.back() = ',';
    // The malformed object follows 500,001 good entries, so the reader must parse on past the
    // limit before it judges the count.
    text += "{}]";
    EXPECT_THAT(decode(bytes(text)).error(), ::testing::StartsWith("missing field `joints`"));
}

}  // namespace
