#include "assets/model/arc.h"

#include <gtest/gtest.h>

#include "tests/support/asset_bytes.h"
#include "tests/support/model_files.h"

namespace morvek_assets::model {
namespace {

using morvek_test::Bytes;
using morvek_test::put_u16;
using morvek_test::put_u32;

TEST(ArcEntry, EntriesEndAtTheNextGreaterPosition) {
    // Positions 60, 24, 24 and 100 in a 120-byte archive (stored as position − 4).
    Bytes file(120, 0);
    put_u16(file, 0, 4);
    put_u32(file, 4, 56);
    put_u32(file, 8, 20);
    put_u32(file, 12, 20);
    put_u32(file, 16, 96);
    for (size_t i = 20; i < 120; ++i) file[i] = uint8_t(i);
    struct Span {
        size_t start, end;
    };
    const std::vector<Span> want = {{60, 100}, {24, 60}, {24, 60}, {100, 120}};
    for (size_t i = 0; i < want.size(); ++i) {
        auto entry = arc_entry(file, i);
        ASSERT_TRUE(entry.ok()) << entry.error();
        EXPECT_EQ(entry->data(), file.data() + want[i].start) << i;
        EXPECT_EQ(entry->size(), want[i].end - want[i].start) << i;
    }
}

TEST(ArcEntry, WrittenEntriesReadBack) {
    const Bytes file = morvek_test::arc({{1, 2, 3}, {}, {4, 5, 6, 7, 8}});
    // An empty entry shares its position with the next one, so it reads as
    // that entry: there is no greater position to end it.
    const std::vector<Bytes> want = {{1, 2, 3}, {4, 5, 6, 7, 8}, {4, 5, 6, 7, 8}};
    for (size_t i = 0; i < want.size(); ++i) {
        auto entry = arc_entry(file, i);
        ASSERT_TRUE(entry.ok()) << entry.error();
        EXPECT_EQ(Bytes(entry->begin(), entry->end()), want[i]) << i;
    }
}

TEST(ArcEntry, Refusals) {
    const Bytes good = morvek_test::arc({{1, 2, 3, 4}, {5, 6, 7, 8}});
    Bytes relocated = good;
    put_u16(relocated, 2, 1);
    Bytes broken = good;
    put_u32(broken, 8, uint32_t(good.size() - 4));
    for (uint64_t index = 0; index < 2; ++index) {
        EXPECT_EQ(arc_entry(relocated, index).error(), "Invalid unrelocated ARC entry");
        // One position at the file's end spoils every entry.
        EXPECT_EQ(arc_entry(broken, index).error(), "Missing asset bytes 20+1, length 20");
    }
    EXPECT_EQ(arc_entry(good, 2).error(), "Invalid unrelocated ARC entry");
    Bytes cut = good;
    put_u16(cut, 0, 40);
    EXPECT_EQ(arc_entry(cut, 1).error(), "Missing asset bytes 4+160, length 20");
}

TEST(ArcEntry, EveryPrefixGivesABoundedReadMessage) {
    const Bytes arc = morvek_test::arc({Bytes(48, 7), {9, 9}, Bytes(40, 8)});
    // An ARC entry runs to the end of what is there, so a cut inside the last
    // entry still reads; everything else is a bounded read.
    for (size_t n = 0; n < arc.size(); ++n) {
        for (uint64_t i = 0; i < 3; ++i) {
            auto r = arc_entry(ByteSpan(arc).first(n), i);
            if (r.ok()) continue;
            ASSERT_TRUE(morvek_test::bounded_read_message(r.error())) << n << ": " << r.error();
        }
    }
}

}  // namespace
}  // namespace morvek_assets::model
