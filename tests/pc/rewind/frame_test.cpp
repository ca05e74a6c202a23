// The rewind frame's form: resources, the rebuilt payload and its decode.
#include "pc/rewind/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "assets/codec.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::rewind {
namespace {

std::shared_ptr<const Resource> resource_of(std::vector<uint8_t> content, bool compress = true) {
    return std::make_shared<const Resource>(Resource::create(std::move(content), compress));
}

TEST(RewindResource, KeptRawUnlessTheBlockIsShorter) {
    struct Case {
        const char* name;
        std::vector<uint8_t> content;
        bool compress;
        bool raw;
    };
    const std::vector<Case> cases = {
        {"incompressible", morvek_test::random_bytes(4096, 1), true, true},
        {"compressible but not asked", std::vector<uint8_t>(4096, 9), false, true},
        {"compressible", std::vector<uint8_t>(4096, 9), true, false},
        {"empty", {}, true, true},
        {"one byte", {5}, true, true},
    };
    for (const Case& c : cases) {
        const Resource made = Resource::create(c.content, c.compress);
        EXPECT_EQ(made.len, c.content.size()) << c.name;
        EXPECT_EQ(made.stored.size() == made.len, c.raw) << c.name;
        if (!c.raw) { EXPECT_LT(made.stored.size(), made.len) << c.name; }
        std::vector<uint8_t> out = {1, 2};
        ASSERT_TRUE(made.append(out).ok()) << c.name;
        std::vector<uint8_t> expected = {1, 2};
        expected.insert(expected.end(), c.content.begin(), c.content.end());
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(RewindResource, ADamagedBlockIsRefused) {
    Resource made = Resource::create(std::vector<uint8_t>(4096, 9), true);
    ASSERT_LT(made.stored.size(), made.len);
    Resource longer = made;
    longer.len += 10;
    std::vector<uint8_t> out = {1};
    EXPECT_EQ(longer.append(out).error(), "Incomplete rewind resource");
    EXPECT_EQ(out, std::vector<uint8_t>{1});
    Resource broken = made;
    broken.stored.assign(broken.stored.size(), 0xFF);
    EXPECT_FALSE(broken.append(out).ok());
    EXPECT_EQ(out, std::vector<uint8_t>{1});
    // Its binary form: the stored bytes, then the length.
    morvek_assets::codec::Writer w;
    morvek_assets::codec::write(w, made);
    morvek_assets::codec::Writer expected;
    expected.varint(made.stored.size());
    expected.raw(made.stored);
    expected.varint(made.len);
    EXPECT_EQ(w.bytes, expected.bytes);
}

std::vector<Move> in_place(const std::vector<Span>& same) {
    std::vector<Move> moves;
    for (const Span& s : same) moves.push_back(Move{s.first, s.first, s.second - s.first});
    return moves;
}

// A delta of moves in place is one piece: its block unpacks to the two
// frames' exclusive-or wherever the moves lie.
TEST(RewindDelta, TheBlockUnpacksToTheExclusiveOr) {
    DeltaWork work;
    work.residual.assign(100000, 0xEE);  // what reused buffers hold
    work.block.assign(100000, 0xEE);
    for (const morvek_test::DeltaCase& c : morvek_test::delta_cases()) {
        const auto packed = pack_delta(c.older, c.newer, in_place(c.same), work);
        ASSERT_TRUE(packed.ok()) << c.name;
        EXPECT_TRUE(packed->pieces.empty()) << c.name;
        const std::vector<uint8_t>& block = packed->block;
        const std::vector<uint8_t> expected = morvek_test::exclusive_or(c.older, c.newer);
        std::vector<uint8_t> out(expected.size());
        ASSERT_TRUE(unpack(block, out, "Incomplete rewind frame").ok()) << c.name;
        EXPECT_EQ(out, expected) << c.name;
        // A megabyte of zeros costs its length bytes, one per 255.
        if (std::string_view(c.name) == "a long zero run") {
            EXPECT_LT(block.size(), 4200u);
        }
    }
}

// The residual between skipped spans is noise between runs of zeros: every
// run, of any length and wherever it lies (at the start, across the
// compressor's 64-byte windows, into the block's literal tail), unpacks to
// the same bytes, and the long ones cost a few bytes each.
TEST(RewindDelta, RunsOfZerosBetweenNoiseUnpackExactly) {
    const auto noisy = [](size_t n, uint32_t seed) {
        std::vector<uint8_t> out = morvek_test::random_bytes(n, seed);
        for (uint8_t& b : out) b |= 1;  // no zero of its own
        return out;
    };
    const auto with_runs = [&](size_t n, uint32_t seed, const std::vector<Span>& zeros) {
        std::vector<uint8_t> out = noisy(n, seed);
        for (const Span& z : zeros) std::fill(out.begin() + ptrdiff_t(z.first), out.begin() + ptrdiff_t(z.second), 0);
        return out;
    };
    std::vector<Span> every_length;
    for (size_t len = 1, at = 3; len <= 80; at += len + 1 + len % 5, ++len) every_length.push_back({at, at + len});
    // Runs long enough for a match that start and end at every offset of
    // a 16-byte read.
    std::vector<Span> every_offset;
    for (size_t len = 8, at = 1; len < 8 + 48; at += len + 1 + (len * 7) % 16, ++len) every_offset.push_back({at, at + len});
    struct Case {
        const char* name;
        std::vector<uint8_t> residual;
        size_t most;  // the block's most bytes
    };
    const std::vector<Case> cases = {
        {"every length from 1 to 80", with_runs(4000, 21, every_length), 4000},
        {"ends at every offset of a read", with_runs(2400, 29, every_offset), 2400},
        {"long noise, long zeros", with_runs(9000, 30, {{3000, 8000}}), 4100},
        {"zeros from the first byte", with_runs(600, 22, {{0, 300}}), 330},
        {"zeros to the last byte", with_runs(600, 23, {{300, 600}}), 330},
        {"zeros in the last twelve bytes", with_runs(600, 24, {{590, 600}}), 620},
        {"only zeros", std::vector<uint8_t>(5000, 0), 40},
        {"one byte short of a match", with_runs(600, 25, {{100, 107}, {200, 207}}), 620},
        {"across every window", with_runs(3000, 26, {{50, 70}, {100, 130}, {160, 230}, {280, 400}}), 2900},
        {"shorter than the tail", with_runs(11, 27, {{2, 9}}), 20},
        {"noise alone", noisy(1000, 28), 1010},
    };
    // A fresh buffer, a short one that must grow, and a long one holding
    // an older block's bytes.
    for (const size_t reused : {size_t(0), size_t(3), size_t(100000)})
        for (const Case& c : cases) {
            DeltaWork work;
            work.block.assign(reused, 0xEE);
            const std::vector<uint8_t> older(c.residual.size(), 0);
            const auto packed = pack_delta(older, c.residual, {}, work);
            ASSERT_TRUE(packed.ok()) << c.name;
            std::vector<uint8_t> out(c.residual.size());
            ASSERT_TRUE(unpack(packed->block, out, "Incomplete rewind frame").ok()) << c.name << " " << reused;
            EXPECT_EQ(out, c.residual) << c.name << " " << reused;
            EXPECT_LE(packed->block.size(), c.most) << c.name;
        }
}

// Inside a move nothing is read: bytes that differ there anyway still give
// zeros, and the rest of the frame its exclusive-or.
TEST(RewindDelta, AnEqualSpanIsNeverRead) {
    std::vector<uint8_t> newer = morvek_test::random_bytes(10000, 3);
    std::vector<uint8_t> older = morvek_test::random_bytes(10000, 4);
    const std::vector<uint8_t> before = older;
    DeltaWork work;
    const auto packed = pack_delta(older, newer, in_place({{2000, 7000}}), work);
    ASSERT_TRUE(packed.ok());
    std::vector<uint8_t> out(10000);
    ASSERT_TRUE(unpack(packed->block, out, "Incomplete rewind frame").ok());
    for (size_t i = 0; i < out.size(); ++i) {
        const bool inside = i >= 2000 && i < 7000;
        ASSERT_EQ(out[i], inside ? 0 : uint8_t(before[i] ^ newer[i])) << i;
    }
}

// A value whose form grew or shrank shifts what follows it: the moves the
// writer made pair the shifted bytes with their old place, the residual
// there is zero, and either frame rebuilds from the other byte for byte.
// Moves that run back, overlap or lie outside a frame are left out and
// the frames still rebuild.
TEST(RewindDelta, ShiftedFramesRebuildBothWaysFromASmallBlock) {
    const std::vector<uint8_t> base = morvek_test::random_bytes(40000, 5);
    const auto cut = [&](size_t from, size_t to) {
        return std::vector<uint8_t>(base.begin() + ptrdiff_t(from), base.begin() + ptrdiff_t(to));
    };
    const auto join = [](std::vector<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> two = {0xA1, 0xA2}, nine(9, 0xB3);
    struct Case {
        const char* name;
        std::vector<uint8_t> newer;
        std::vector<Move> moves;
        bool shifted;  // the delta has pieces
    };
    const std::vector<Case> cases = {
        {"two bytes inserted", join({cut(0, 1000), two, cut(1000, 40000)}), {{0, 0, 1000}, {1000, 1002, 39000}}, true},
        {"nine bytes removed", join({cut(0, 1000), cut(1009, 40000)}), {{0, 0, 1000}, {1009, 1000, 38991}}, true},
        {"two bytes for nine, twice",
         join({cut(0, 500), two, cut(509, 20000), nine, cut(20002, 40000)}),
         {{0, 0, 500}, {509, 502, 19491}, {20002, 20002, 19998}}, true},
        {"growth at the end only", join({base, two}), {{0, 0, 40000}}, false},
        {"a move that runs back", join({cut(0, 1000), two, cut(1000, 40000)}),
         {{1000, 1002, 39000}, {0, 39000, 1000}}, true},
        {"overlapping moves", join({cut(0, 1000), two, cut(1000, 40000)}),
         {{0, 0, 1000}, {1000, 1002, 20000}, {11000, 11002, 29000}}, true},
        {"a move past the older frame", join({cut(0, 1000), two, cut(1000, 40000)}),
         {{0, 0, 1000}, {1000, 1002, 39001}}, false},
        {"no moves", join({cut(0, 1000), two, cut(1000, 40000)}), {}, false},
    };
    for (const Case& c : cases) {
        DeltaWork work;
        const auto packed = pack_delta(base, c.newer, c.moves, work);
        ASSERT_TRUE(packed.ok()) << c.name;
        EXPECT_EQ(!packed->pieces.empty(), c.shifted) << c.name;
        if (c.shifted) {
            EXPECT_LT(packed->block.size(), 2000u) << c.name;
        }
        std::vector<uint8_t> scratch, spare;
        Snapshot back{c.newer, {}};
        ASSERT_TRUE(back.apply(*packed, base.size(), true, scratch, spare).ok()) << c.name;
        EXPECT_EQ(back.data, base) << c.name;
        Snapshot on{base, {}};
        ASSERT_TRUE(on.apply(*packed, c.newer.size(), false, scratch, spare).ok()) << c.name;
        EXPECT_EQ(on.data, c.newer) << c.name;
        // A frame of another length than the pieces say is refused.
        if (c.shifted) {
            Snapshot wrong{base, {}};
            wrong.data.pop_back();
            const auto refused = wrong.apply(*packed, c.newer.size(), false, scratch, spare);
            ASSERT_FALSE(refused.ok()) << c.name;
            EXPECT_EQ(refused.error(), "Incomplete rewind frame");
        }
    }
}

// Frame pairs at the edges of what a delta skips or takes as a match: noise
// against a move's first and last bytes, zeros running on from a move just
// short of a match and just long enough, moves either side of the skipped
// length, a move that shifts, a move into the block's literal tail, equal
// frames and frames of other lengths. Each rebuilds both ways byte for
// byte, and a work reused through the whole table, in both orders, packs
// the same blocks as a fresh one: nothing left from an earlier pair is
// trusted.
TEST(RewindDelta, FramePairsAtTheEdgesOfTheSkipsRebuildBothWaysWithAReusedWork) {
    struct Copy {
        size_t from, at, n;
        bool told;  // a move the writer reports, else only equal bytes
    };
    struct Case {
        const char* name;
        size_t older_len, newer_len;
        std::vector<Copy> copies;
    };
    const std::vector<Case> cases = {
        {"noise against a skipped move", 6000, 6000, {{1000, 1000, 3000, true}}},
        {"zeros run on 7 past a move", 6000, 6000, {{1000, 1000, 3000, true}, {4000, 4000, 7, false}}},
        {"zeros run on 8 past a move", 6000, 6000, {{1000, 1000, 3000, true}, {4000, 4000, 8, false}}},
        {"zeros run 8 into a move", 6000, 6000, {{992, 992, 8, false}, {1000, 1000, 3000, true}}},
        {"zeros run 9 into a move", 6000, 6000, {{991, 991, 9, false}, {1000, 1000, 3000, true}}},
        {"zeros of 8 and 9 alone", 6000, 6000, {{500, 500, 8, false}, {700, 700, 9, false}, {900, 900, 10, false}}},
        {"a move one short of a skip", 6000, 6000, {{1000, 1000, 255, true}}},
        {"a move just long enough to skip", 6000, 6000, {{1000, 1000, 256, true}}},
        {"touching moves", 6000, 6000, {{1000, 1000, 300, true}, {1300, 1300, 2000, true}}},
        {"three bytes inserted before a move", 6000, 6003, {{0, 0, 2000, true}, {2000, 2003, 4000, true}}},
        {"a move shifted with noise at both ends", 6000, 6000, {{1000, 1010, 2000, true}}},
        {"a shifted move and one in place", 6000, 5990, {{1000, 990, 2000, true}, {4000, 3990, 1500, true}}},
        {"a move into the literal tail", 6000, 6000, {{100, 100, 5900, true}}},
        {"a move ending 12 bytes short", 6000, 6000, {{100, 100, 5888, true}}},
        {"equal frames, one move", 6000, 6000, {{0, 0, 6000, true}}},
        {"equal frames, no move", 6000, 6000, {{0, 0, 6000, false}}},
        {"the newer longer", 6000, 6100, {{0, 0, 5000, true}}},
        {"the newer shorter", 6000, 5900, {{200, 200, 5000, true}}},
        {"the newer empty", 6000, 0, {}},
        {"one byte each", 1, 1, {}},
    };
    struct Pair {
        std::vector<uint8_t> older, newer;
        std::vector<Move> moves;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Noise with no zero of its own either side, so that the residual's
        // zeros are exactly the equal bytes.
        Pair p{morvek_test::random_bytes(c.older_len, uint32_t(40 + i)),
               morvek_test::random_bytes(c.newer_len, uint32_t(80 + i)), {}};
        for (size_t k = 0; k < p.newer.size(); ++k) {
            if (k < p.older.size()) p.older[k] |= 1;
            p.newer[k] = uint8_t((k < p.older.size() ? p.older[k] : 0) ^ (p.newer[k] | 1));
        }
        for (const Copy& copy : c.copies) {
            std::copy_n(p.older.begin() + ptrdiff_t(copy.from), copy.n, p.newer.begin() + ptrdiff_t(copy.at));
            if (copy.told) p.moves.push_back(Move{copy.from, copy.at, copy.n});
        }
        pairs.push_back(std::move(p));
    }
    DeltaWork reused;
    for (const bool backwards : {false, true})
        for (size_t k = 0; k < cases.size(); ++k) {
            const size_t i = backwards ? cases.size() - 1 - k : k;
            const Pair& p = pairs[i];
            const char* name = cases[i].name;
            DeltaWork fresh;
            const auto packed = pack_delta(p.older, p.newer, p.moves, fresh);
            ASSERT_TRUE(packed.ok()) << name;
            const auto again = pack_delta(p.older, p.newer, p.moves, reused);
            ASSERT_TRUE(again.ok()) << name;
            EXPECT_EQ(again->block, packed->block) << name << (backwards ? ", backwards" : "");
            EXPECT_EQ(again->pieces, packed->pieces) << name;
            std::vector<uint8_t> scratch, spare;
            Snapshot back{p.newer, {}};
            ASSERT_TRUE(back.apply(*again, p.older.size(), true, scratch, spare).ok()) << name;
            EXPECT_EQ(back.data, p.older) << name;
            Snapshot on{p.older, {}};
            ASSERT_TRUE(on.apply(*again, p.newer.size(), false, scratch, spare).ok()) << name;
            EXPECT_EQ(on.data, p.newer) << name;
        }
}

TEST(RewindSnapshot, WordsBecomeVarintsOfOneToThreeBytes) {
    struct Case {
        uint16_t word;
        size_t bytes;
    };
    for (const Case c : {Case{0, 1}, Case{127, 1}, Case{128, 2}, Case{16383, 2}, Case{16384, 3}, Case{65535, 3}}) {
        for (const bool little : {true, false}) {
            Snapshot s;
            s.data = little ? std::vector<uint8_t>{uint8_t(c.word), uint8_t(c.word >> 8)}
                            : std::vector<uint8_t>{uint8_t(c.word >> 8), uint8_t(c.word)};
            s.segments.push_back(Segment{Segment::Words{{0, 2}, little}});
            const auto rebuilt = s.bytes();
            ASSERT_TRUE(rebuilt.ok());
            morvek_assets::codec::Writer expected;
            expected.varint(c.word);
            EXPECT_EQ(rebuilt->size(), c.bytes) << c.word;
            EXPECT_EQ(*rebuilt, expected.bytes) << c.word << little;
        }
    }
}

TEST(RewindSnapshot, SharedContentsGoAtTheirPlaces) {
    const auto front = resource_of(std::vector<uint8_t>(300, 1));
    const auto back = resource_of({7, 8, 9});
    const auto empty = resource_of({});
    Snapshot s = morvek_test::synthetic_frame(40, 3, {{0, front}, {20, empty}, {40, back}}, {{24, 28}});
    const auto rebuilt = s.bytes();
    ASSERT_TRUE(rebuilt.ok());
    std::vector<uint8_t> expected(300, 1);
    expected.insert(expected.end(), s.data.begin(), s.data.begin() + 24);
    for (size_t i = 24; i < 28; i += 2) {
        morvek_assets::codec::Writer w;
        w.varint(uint32_t(s.data[i]) | uint32_t(s.data[i + 1]) << 8);
        expected.insert(expected.end(), w.bytes.begin(), w.bytes.end());
    }
    expected.insert(expected.end(), s.data.begin() + 28, s.data.end());
    expected.insert(expected.end(), {7, 8, 9});
    EXPECT_EQ(*rebuilt, expected);

    Resource damaged = *back;
    damaged = Resource::create(std::vector<uint8_t>(100, 4), true);
    damaged.len = 101;
    s.segments.back() = Segment{Segment::Shared{40, std::make_shared<const Resource>(damaged)}};
    EXPECT_EQ(s.bytes().error(), "Incomplete rewind resource");
}

TEST(RewindSnapshot, DecodeReadsTheRebuiltPayloadWhole) {
    const morvek_test::Toy toy;
    const std::vector<uint8_t> form = morvek_assets::codec::encode(toy);
    // Without segments the data is the payload itself.
    const Snapshot plain{form, {}};
    const auto decoded = plain.decode<morvek_test::Toy>();
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, toy);
    // Split around a shared resource, the same value.
    const size_t cut = 5;
    Snapshot split{std::vector<uint8_t>(form.begin(), form.begin() + cut), {}};
    split.segments.push_back(
        Segment{Segment::Shared{cut, resource_of(std::vector<uint8_t>(form.begin() + cut, form.end()))}});
    const auto again = split.decode<morvek_test::Toy>();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, toy);
    // Trailing bytes and a short payload are refused with the reader's words.
    Snapshot longer = plain;
    longer.data.push_back(0);
    EXPECT_FALSE(longer.decode<morvek_test::Toy>().ok());
    Snapshot shorter = plain;
    shorter.data.pop_back();
    EXPECT_FALSE(shorter.decode<morvek_test::Toy>().ok());
}

}  // namespace
}  // namespace morvek_pc::rewind
