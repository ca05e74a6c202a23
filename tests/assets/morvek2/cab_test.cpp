/*
 * Looks members up with cab_member in small bundles built in memory, checking the bytes found or
 * the exact error text. A lookup reads the count, then the table of 12-byte entries, then the one
 * member, which ends where the next entry's offset starts or, for the last entry, at the end of
 * the bundle. The tests disturb these stages in turn: offsets, table, count, and at last the
 * length of the whole bundle.
 */
#include "assets/morvek2/cab.h"

#include <gtest/gtest.h>

#include "assets/morvek2/volume.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/pattern.h"

namespace morvek_assets::morvek2 {
namespace {

using morvek_test::cab;
using morvek_test::pattern_bytes;

const std::string kMot = "o:\\graphic\\motion\\bin\\mot";

Bytes view(Result<ByteSpan> member) {
    // A failed lookup becomes a byte of its own, so it can't pass for the empty member that
    // b_01.mot must give.
    if (!member.ok()) return Bytes{0xEE};
    return Bytes(member->begin(), member->end());
}

TEST(Morvek2Cab, FindsMembersByFolderAndNameInAnyCase) {
    const Bytes bundle = cab({{kMot, "b_00.mot", pattern_bytes(40, 1)},
                              {kMot, "b_01.mot", {}},
                              {"o:\\other", "b_00.mot", pattern_bytes(7, 2)},
                              {kMot, "b_02.mot", pattern_bytes(9, 3)}});
    EXPECT_EQ(view(cab_member(bundle, kMot, "b_00.mot")), pattern_bytes(40, 1));
    EXPECT_EQ(view(cab_member(bundle, "O:\\GRAPHIC\\MOTION\\BIN\\MOT", "B_00.MOT")), pattern_bytes(40, 1));
    EXPECT_EQ(view(cab_member(bundle, kMot, "b_01.mot")), Bytes{});
    EXPECT_EQ(view(cab_member(bundle, "o:\\other", "b_00.mot")), pattern_bytes(7, 2));
    // The last member runs to the end of the bundle.
    Bytes longer = bundle;
    longer.push_back(0x77);
    Bytes last = pattern_bytes(9, 3);
    last.push_back(0x77);
    EXPECT_EQ(view(cab_member(longer, kMot, "b_02.mot")), last);
    // A view into the bundle, not a copy.
    EXPECT_EQ(cab_member(bundle, kMot, "b_00.mot")->data(), bundle.data() + 4 + 4 * 12);
    // The message keeps the spelling asked for, though the lookup ignores case.
    EXPECT_EQ(cab_member(bundle, kMot, "B_03.mot").error(), "Missing Morvek 2 CAB member B_03.mot");
}

TEST(Morvek2Cab, TableRules) {
    // N = 0: a 4-byte bundle holds nothing.
    EXPECT_EQ(cab_member(cab({}), kMot, "a.mot").error(), "Missing Morvek 2 CAB member a.mot");
    // Of two equal entries the first wins.
    const Bytes twice = cab({{kMot, "a.mot", {1, 2}}, {kMot, "a.mot", {3}}});
    EXPECT_EQ(view(cab_member(twice, kMot, "a.mot")), (Bytes{1, 2}));
    // A successor with a smaller offset.
    const Bytes reversed = cab({{kMot, "a.mot", {1, 2}, {}, 30}, {kMot, "b.mot", {3}, {}, 29}});
    EXPECT_EQ(cab_member(reversed, kMot, "a.mot").error(), "Reversed CAB offsets");
    // An offset past the bundle, and one near 2^32 that must not wrap.
    const Bytes past = cab({{kMot, "a.mot", {1}, {}, 100}});
    // A sole entry ends at the bundle's length, which lies before its start here, so this counts
    // as reversed and not as missing bytes.
    EXPECT_EQ(cab_member(past, kMot, "a.mot").error(), "Reversed CAB offsets");
    const Bytes wrapping = cab({{kMot, "a.mot", {1}, {}, 0xFFFFFFFE}, {kMot, "b.mot", {2}, {}, 0xFFFFFFFF}});
    // Stored offsets count from the byte after the 4-byte count: 4294967294 + 4 = 4294967298. In
    // 32 bits that sum would wrap to 2, inside the bundle. The length 1 is the gap between the two
    // offsets.
    EXPECT_EQ(cab_member(wrapping, kMot, "a.mot").error(),
              "Missing asset bytes 4294967298+1, length " + std::to_string(wrapping.size()));
    // A table cut short.
    Bytes cut = cab({{kMot, "a.mot", {1}}, {kMot, "b.mot", {2}}});
    cut.resize(4 + 12 + 5);
    // The first entry is whole in these 21 bytes, yet the lookup fails: the table is read as one
    // block of 2 * 12 bytes.
    EXPECT_EQ(cab_member(cut, kMot, "a.mot").error(), "Missing asset bytes 4+24, length 21");
    EXPECT_EQ(cab_member(Bytes{1, 0}, kMot, "a.mot").error(), "Missing asset bytes 0+4, length 2");
}

TEST(Morvek2Cab, EntryCountLimitComesBeforeTheTable) {
    std::vector<morvek_test::CabMember> members;
    for (uint32_t i = 0; i < kMaxCabEntries; ++i) members.push_back({kMot, "m" + std::to_string(i) + ".mot", {uint8_t(i)}});
    const Bytes full = cab(members);
    EXPECT_EQ(view(cab_member(full, kMot, "m4095.mot")), Bytes{0xFF});
    // 4,097 refused even though no table follows.
    EXPECT_EQ(cab_member(cab({}, kMaxCabEntries + 1), kMot, "a.mot").error(), "Excessive Morvek 2 CAB entry count");
}

TEST(Morvek2Cab, EveryPrefixGivesABoundedRead) {
    const Bytes bundle = cab({{kMot, "a.mot", pattern_bytes(5, 1)}, {kMot, "b.mot", pattern_bytes(6, 2)}});
    // The full bundle is 4 + 24 + 11 = 39 bytes, with a.mot at 28 and b.mot at 33. At n = 30 a.mot
    // is cut short, while b.mot would end before it starts, hence the second message allowed
    // below. From n = 33 on, b.mot is whatever remains, at first nothing.
    for (size_t n = 0; n < bundle.size(); ++n) {
        const ByteSpan prefix(bundle.data(), n);
        for (const char* name : {"a.mot", "b.mot"}) {
            const auto member = cab_member(prefix, kMot, name);
            if (member.ok()) continue;  // a member that still fits
            EXPECT_TRUE(morvek_test::bounded_read_message(member.error()) ||
                        member.error() == "Reversed CAB offsets")
                << n << ": " << member.error();
        }
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2
