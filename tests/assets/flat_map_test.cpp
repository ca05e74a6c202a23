/*
 * Checks FlatMap with std::map as the reference: both get the same entries, and return values,
 * ordered contents and encoded forms must then agree. The whole-list operations, take and
 * insert_or_assign_all, are held to the result of assigning one entry at a time. Encoded bytes and
 * JSON are also read back, and damaged bytes must give the same error for either container.
 */
#include "assets/flat_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assets/frame_writer.h"
#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"

namespace morvek_assets {
namespace {

using Flat = FlatMap<uint32_t, std::string>;
using Map = std::map<uint32_t, std::string>;
using Entries = std::vector<std::pair<uint32_t, std::string>>;

// Copying into a vector of pairs gives both containers one type, so a single comparison covers
// keys, values and their order.
Entries entries_of(const auto& map) { return Entries(map.begin(), map.end()); }

// Inserts in any order, each kind of insertion, leave what std::map leaves.
TEST(FlatMap, InsertionsLeaveTheMapsEntries) {
    const struct Case {
        const char* what;
        Entries inserts;
    } cases[] = {
        {"none", {}},
        {"one", {{7, "a"}}},
        {"ascending", {{1, "a"}, {2, "b"}, {9, "c"}}},
        {"descending", {{9, "c"}, {2, "b"}, {1, "a"}}},
        {"repeats", {{4, "a"}, {1, "b"}, {4, "c"}, {1, "d"}, {4, "e"}}},
        {"into the middle", {{1, "a"}, {9, "b"}, {5, "c"}, {3, "d"}, {7, "e"}, {5, "f"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map assigned, emplaced;
        Flat flat_assigned, flat_emplaced;
        for (const auto& [key, value] : c.inserts) {
            // True when the key was not there yet. A repeated key is overwritten by
            // insert_or_assign but left alone by emplace, so "repeats" ends as {1, "d"}, {4, "e"}
            // in the assigned maps and {1, "b"}, {4, "a"} in the emplaced ones.
            const bool fresh = assigned.insert_or_assign(key, value).second;
            EXPECT_EQ(flat_assigned.insert_or_assign(key, value).second, fresh);
            EXPECT_EQ(flat_emplaced.emplace(key, value).second, emplaced.emplace(key, value).second);
        }
        EXPECT_EQ(entries_of(flat_assigned), entries_of(assigned));
        EXPECT_EQ(entries_of(flat_emplaced), entries_of(emplaced));

        // Taken whole, the later of a key wins as assigning in turn leaves it.
        Entries given = c.inserts;
        Flat taken;
        // An entry is put in first to show that take replaces the contents instead of merging:
        // afterwards 99 is gone from the map and sits in the vector that was passed in.
        taken.insert_or_assign(99, "former");
        taken.take(given);
        EXPECT_EQ(entries_of(taken), entries_of(assigned));
        EXPECT_EQ(given, (Entries{{99, "former"}}));

        for (const auto& [key, value] : assigned) {
            ASSERT_TRUE(taken.contains(key));
            EXPECT_EQ(taken.at(key), value);
        }
        // 5000 is larger than any key in the cases, so the search runs off the end; the "none"
        // case does the same on an empty map.
        EXPECT_EQ(taken.find(5000), taken.end());
        EXPECT_EQ(taken.count(5000), 0u);
    }
}

TEST(FlatMap, InsertOrAssignAllIsEachInTurn) {
    const Flat base{{2, "a"}, {4, "b"}, {6, "c"}};
    const struct Case {
        const char* what;
        Flat into;
        Flat other;
    } cases[] = {
        {"nothing given", base, {}},
        {"into nothing", {}, base},
        {"every key held", base, {{2, "x"}, {6, "y"}}},
        {"new keys before, between and after", base, {{1, "w"}, {4, "x"}, {5, "y"}, {9, "z"}}},
        {"a held key after a new one", base, {{3, "x"}, {6, "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map want(c.into.begin(), c.into.end());
        for (const auto& [key, value] : c.other) want.insert_or_assign(key, value);
        Flat merged = c.into;
        merged.insert_or_assign_all(c.other);
        EXPECT_EQ(entries_of(merged), entries_of(want));
    }
}

// The binary, JSON and rewind-frame forms are the map's, and reading
// refuses what a map refuses.
TEST(FlatMap, FormsAreTheMaps) {
    const Map maps[] = {{}, {{3, "c"}}, {{1, ""}, {200, "long text"}, {70000, "x"}}};
    for (const Map& map : maps) {
        SCOPED_TRACE(map.size());
        Flat flat;
        for (const auto& [key, value] : map) flat.emplace(key, value);
        const Bytes bytes = codec::encode(map);
        EXPECT_EQ(codec::encode(flat), bytes);
        const auto back = codec::decode<Flat>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, flat);

        const std::string text = codec::to_json_text(map);
        EXPECT_EQ(codec::to_json_text(flat), text);
        const auto read = codec::read_json<Flat>(text);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, flat);

        checkpoint::FrameWriter memo;
        codec::Writer frame;
        // With an empty previous frame there is nothing to copy from, so the writer has to produce
        // the full encoding.
        const Bytes previous;
        memo.begin(frame, previous);
        memo.value(flat);
        memo.finish();
        EXPECT_EQ(frame.bytes, bytes);
    }
    const Bytes unordered = codec::encode(Map{{1, "a"}, {2, "b"}});
    Bytes swapped = unordered;
    // The bytes are the count, then key, length and text for each entry, here one byte apiece, so
    // offsets 1 and 4 hold the two keys. Exchanging them makes the keys descend; setting just the
    // second to 1, further down, makes a duplicate.
    swapped[1] = 2;
    swapped[4] = 1;
    EXPECT_EQ(codec::decode<Flat>(swapped).error(), codec::decode<Map>(swapped).error());
    Bytes repeated = unordered;
    repeated[4] = 1;
    EXPECT_EQ(codec::decode<Flat>(repeated).error(), codec::decode<Map>(repeated).error());
    EXPECT_FALSE(codec::decode<Flat>(repeated).ok());
}

}  // namespace
}  // namespace morvek_assets
