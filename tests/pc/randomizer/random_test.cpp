/*
 * Pins down the random streams on which the randomizer's decisions rest. A seed, a number, a label
 * and a second number are packed into a message that decides a stream's starting state, and
 * SplitMix64 steps produce its values. The tests check the message bytes, the raw values, the
 * draws built on them and the labels that documents ask for. Since a stream is plain state,
 * copying one replays it, and many checks compare a draw with a hand calculation on a copy.
 */
#include "pc/randomizer/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/randomizer/config.h"
#include "tests/support/randomizer_catalog.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::randomizer::random {
namespace {

// SplitMix64 adds this to the state before mixing each output, so one step from state 0 leaves
// exactly this value.
constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The stream is taken by value, so the caller's copy does not advance.
std::vector<uint64_t> first_values(Random r, size_t count) {
    std::vector<uint64_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(r.next());
    return out;
}

TEST(RandomizerRandom, MessageOfTheExample) {
    // The length of 21 must be given, since a string built from the bare literal would end at its
    // first zero byte. Numbers are four bytes with the lowest first, so the seed length 3 is 03 00
    // 00 00. The label has no length of its own.
    const std::string expected = std::string("Morvek randomizer v1") + std::string("\0\x03\0\0\0abc\x02\0\0\0stage\0\0\0\0", 21);
    EXPECT_EQ(message("abc", 2, "stage", 0), expected);
    // 20 + 1 + 4 + 3 + 4 + 5 + 4 bytes.
    EXPECT_EQ(expected.size(), 41u);
}

TEST(RandomizerRandom, StreamsEqualPythonsReference) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    struct Case {
        std::string seed;
        uint32_t a;
        std::string label;
        uint32_t b;
    };
    // The second message has 20 + 1 + 4 + 39 + 4 + 12 + 4 = 84 bytes, too many for one 64-byte
    // block. The third seed is 11 bytes but only 7 characters. Its literal is split because the
    // "a" of "and" would otherwise be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"abc", 2, "stage", 0},
        {std::string(39, 'x'), 7, "enemy-health", 4000000000u},  // two SHA-256 blocks
        {"\xC3\xB1" "and\xC3\xBA-\xE5\xBF\x8D", 0xFFFFFFFFu, "m2-pickup", 12},  // bytes, not characters, counted
        {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(first_values(Random::create(c.seed, c.a, c.label, c.b), 5),
                  morvek_test::python_stream(c.seed, c.a, c.label, c.b, 5));
    }
}

TEST(RandomizerRandom, SplitMix64StepAndRejection) {
    Random zero = Random::at(0);
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(zero.state(), kGolden);
    struct Case {
        uint64_t state;
        uint64_t n;
        uint64_t drawn;
    };
    // below(n) throws away outputs under 2^64 mod n, which is 2^63 - 1 here, and takes the rest
    // modulo n. From state 0 the first output, 16294208416658607535, is kept, and subtracting n =
    // 9223372036854775809 gives 7070836379803831726.
    const uint64_t half = (1ull << 63) + 1;  // rejects outputs below 2^63 - 1
    const std::vector<Case> cases = {
        {2, 7, 4},
        {42, 7, 5},
        {1000, 7, 0},
        {0, half, 7070836379803831726ull},
        {0xDEADBEEF, half, 6798300397302778145ull},  // the first output rejected
        {0x0123456789ABCDEFull, half, 6157355942102028434ull},
        {5, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Random::at(c.state).below(c.n), c.drawn) << c.state;

    // A state whose next value is 0: only below 3 of these draws again.
    const uint64_t gives_zero = 0 - kGolden;
    Random four = Random::at(gives_zero);
    EXPECT_EQ(four.below(4), 0u);
    EXPECT_EQ(four.state(), 0u);
    Random three = Random::at(gives_zero);
    Random after = Random::at(0);
    EXPECT_EQ(three.below(3), after.next() % 3);
    EXPECT_EQ(three.state(), kGolden);
}

TEST(RandomizerRandom, DrawsConsumeWhatTheyShould) {
    const Random start = Random::create("abc", 2, "stage", 0);
    struct Case {
        const char* name;
        uint64_t (*draw)(Random&);
        uint64_t steps;
    };
    // Even a draw with one possible result takes a step, and shuffling n items takes n - 1 draws.
    // Spans of 1 and 2 divide 2^64 evenly, so no rejection can add to these counts.
    const std::vector<Case> cases = {
        {"equal range", [](Random& r) -> uint64_t { return r.range(7, 7); }, 1},
        {"below 1", [](Random& r) -> uint64_t { return r.below(1); }, 1},
        {"seed", [](Random& r) -> uint64_t { return r.seed32(); }, 1},
        {"angle", [](Random& r) -> uint64_t { return r.angle(); }, 1},
        {"two shuffled", [](Random& r) -> uint64_t {
             std::vector<int> v{1, 2};
             r.shuffle(v);
             return uint64_t(v[0]);
         }, 1},
        {"one shuffled", [](Random& r) -> uint64_t {
             std::vector<int> v{1};
             r.shuffle(v);
             return uint64_t(v[0]);
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random r = start;
        c.draw(r);
        Random expected = start;
        for (uint64_t i = 0; i < c.steps; ++i) expected.next();
        EXPECT_EQ(r.state(), expected.state());
    }
    Random a = start, b = start;
    EXPECT_EQ(a.range(7, 7), 7u);
    EXPECT_EQ(b.seed32(), uint32_t(Random(start).next()));
    Random c = start;
    // The angle is the low 12 bits of one output, from 0 to 4095.
    EXPECT_EQ(c.angle(), Random(start).next() & 0xFFF);
    // The range draw: min plus a draw below the span + 1, modulo 2^16.
    Random d = start, e = start;
    EXPECT_EQ(d.range(100, 400), 100 + e.below(301));
    // Fisher-Yates from the end: below 3, then below 2.
    std::vector<int> list{10, 20, 30};
    Random f = start, g = start;
    f.shuffle(list);
    std::vector<int> by_hand{10, 20, 30};
    std::swap(by_hand[2], by_hand[g.below(3)]);
    std::swap(by_hand[1], by_hand[g.below(2)]);
    EXPECT_EQ(list, by_hand);
    // Equal states show that the shuffle made no further draw.
    EXPECT_EQ(f.state(), g.state());
}

TEST(RandomizerRandom, DocumentsPrefixTheSecondGamesLabels) {
    config::Document main_game = config::Document::defaults();
    config::Document second = config::Document::for_source(Source::morvek2());
    // With equal seeds, only the label prefix can separate the two games' streams.
    second.seed = main_game.seed;
    EXPECT_EQ(main_game.random(2, "stage", 0).state(), Random::create(main_game.seed, 2, "stage", 0).state());
    EXPECT_EQ(second.random(2, "stage", 0).state(), Random::create(main_game.seed, 2, "m2-stage", 0).state());
    EXPECT_NE(main_game.random(2, "stage", 0).state(), second.random(2, "stage", 0).state());
    EXPECT_NE(main_game.random(2, "stage", 0).state(), main_game.random(3, "stage", 0).state());
    EXPECT_NE(main_game.random(2, "stage", 0).state(), main_game.random(2, "stage", 1).state());
    // The same decision twice is the same stream.
    EXPECT_EQ(first_values(main_game.random(9, "enemy", 4), 3), first_values(main_game.random(9, "enemy", 4), 3));
}

}  // namespace
}  // namespace morvek_pc::randomizer::random
