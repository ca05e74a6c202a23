/*
 * Checks how four small AI program numbers are packed into one 16-bit word and unpacked again, and
 * how the same record is stored as bytes. The word holds one hex digit per program, idle lowest,
 * then notice, combat and search, while the stored form spends a whole byte on each in that order.
 * Both forms refuse the same out-of-range numbers.
 */
#include "core/ai/programs.h"

#include <gtest/gtest.h>

#include "assets/codec.h"

namespace morvek_core::ai::programs {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(ProgramWord, Decodes) {
    struct Case {
        uint16_t word;
        Programs programs;
        bool no_ai;
    };
    // 0x5449 reads from the low digit up: idle 9 is Follow, notice 4 Contact, combat 4 Chase,
    // search 5 Pursue. The no_ai answer is true for 0x0000, 0x1111 and 0x2222 alone; one differing
    // digit, as in 0x0001 or 0x2221, makes it false.
    const Case cases[] = {
        {0x0000, {Idle::None, Notice::None, Combat::None, Search::None}, true},
        {0x1111, {Idle::Player, Notice::Player, Combat::Player, Search::Player}, true},
        {0x2222, {Idle::Disabled, Notice::Disabled, Combat::Disabled, Search::Disabled}, true},
        {0x0001, {Idle::Player, Notice::None, Combat::None, Search::None}, false},
        {0x4444, {Idle::Watch, Notice::Contact, Combat::Chase, Search::Investigate}, false},
        {0x5959, {Idle::Follow, Notice::Alarm, Combat::FirstAttack, Search::Pursue}, false},
        {0x3333, {Idle::Trace, Notice::Turn, Combat::CallAid, Search::Abandon}, false},
        {0x5449, {Idle::Follow, Notice::Contact, Combat::Chase, Search::Pursue}, false},
        {0x2221, {Idle::Player, Notice::Disabled, Combat::Disabled, Search::Disabled}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const auto decoded = Programs::decode(c.word);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, c.programs);
        EXPECT_EQ(Programs::no_ai(c.word), c.no_ai);
        EXPECT_EQ(decoded->word(), c.word);
    }
}

TEST(ProgramWord, FirstPartOutOfRangeIsNamed) {
    struct Case {
        uint16_t word;
        const char* message;
    };
    // Idle and combat end at 9, notice and search at 5. With several bad digits, the lowest one is
    // reported.
    const Case cases[] = {
        {0x000A, "Unknown idle AI program 10"},
        {0x000F, "Unknown idle AI program 15"},
        {0x0060, "Unknown notice AI program 6"},
        {0x0A00, "Unknown combat AI program 10"},
        {0x6000, "Unknown search AI program 6"},
        {0xA000, "Unknown search AI program 10"},
        {0x006A, "Unknown idle AI program 10"},    // idle is checked first
        {0xFF60, "Unknown notice AI program 6"},   // then notice
        {0xFA00, "Unknown combat AI program 10"},  // then combat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Programs::decode(c.word).error(), c.message);
    }
}

TEST(ProgramWord, StoredForm) {
    const Programs p{Idle::Watch, Notice::Turn, Combat::Chase, Search::Pursue};
    // Packed into a word, this record would be 0x5434.
    EXPECT_EQ(codec::encode(p), (Bytes{4, 3, 4, 5}));
    EXPECT_EQ(codec::decode<Programs>(codec::encode(p)).value(), p);
    const Programs largest{Idle::Follow, Notice::Alarm, Combat::FirstAttack, Search::Pursue};
    EXPECT_EQ(codec::decode<Programs>(Bytes{9, 5, 9, 5}).value(), largest);

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each row puts one byte just past its limit and leaves the rest at 0, so a refusal can come
    // from that byte alone.
    const Case refused[] = {
        {"idle 10", {10, 0, 0, 0}},
        {"notice 6", {0, 6, 0, 0}},
        {"combat 10", {0, 0, 10, 0}},
        {"search 6", {0, 0, 0, 6}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(codec::decode<Programs>(c.bytes).ok());
    }
}

}  // namespace
}  // namespace morvek_core::ai::programs
