/*
 * Builds layout files with IeWriter, parses them and checks enemies, pickups, limits and error
 * texts. A parsed layout is then put into a mission, where it replaces the active layout and
 * leaves everything else alone. The later tests take the same records through the binary and JSON
 * codecs. The limits differ by route: a patrol of more than 7 points is refused in files, binary
 * and JSON, while a pickup kind above 24 is refused in files and JSON but accepted in binary.
 */
#include "assets/stage/layout.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/stage/mission_assets.h"
#include "tests/support/ie_writer.h"

namespace morvek_assets::stage {
namespace {

using morvek_test::IeWriter;

// Derives the fields from the slot, so a record read from the wrong slot shows up as a mismatch.
// Slot 5 gives think 17190, x 5000 and facing -1019. The number of patrol points is not limited
// here, which lets tests build a patrol of 8.
Enemy enemy(uint32_t slot, int16_t kind, size_t patrol_points) {
    Enemy e;
    e.slot = slot;
    e.kind = kind;
    e.think = int16_t(0x4321 + slot);
    e.position = {int32_t(slot) * 1000, -250, -70000};
    // The slot is unsigned, so the sum wraps around; narrowing it to 16 bits yields the negative
    // value again.
    e.facing = int16_t(-1024 + slot);
    for (size_t j = 0; j < patrol_points; ++j)
        e.patrol.emplace_back(Point{int32_t(j), -int32_t(j) * 10, 123456 + int32_t(j)}, int32_t(j) - 3);
    return e;
}

TEST(LayoutParse, SlotsKeepTheirNumbersAndUnreadBytesStay) {
    // The fill byte makes unread areas non-zero, and the size goes 321 bytes past the 7000 that a
    // layout needs. Both must come back unchanged in the layout's bytes.
    const Bytes file = IeWriter()
                           .fill(0xEE)
                           .enemy(enemy(0, 12, 0))
                           .enemy(enemy(5, 169, 7))
                           .pickup(3, Pickup{24, {1, 2, 3}})
                           .pickup(29, Pickup{0, {-1, -2, -3}})
                           .size(7321)
                           .build();
    auto layout = Layout::parse(2, file);
    ASSERT_TRUE(layout.ok()) << layout.error();
    EXPECT_EQ(layout->index, 2u);
    EXPECT_EQ(layout->bytes, file);
    ASSERT_EQ(layout->enemies.size(), 2u);
    EXPECT_EQ(layout->enemies[0], enemy(0, 12, 0));
    EXPECT_EQ(layout->enemies[1], enemy(5, 169, 7));
    // Pickups come out in slot order as a plain list; unlike enemies, they don't carry their slot
    // numbers 3 and 29.
    EXPECT_EQ(layout->pickups, (std::vector<Pickup>{{24, {1, 2, 3}}, {0, {-1, -2, -3}}}));
}

TEST(LayoutParse, EmptyLayout) {
    auto layout = Layout::parse(0, IeWriter().build());
    ASSERT_TRUE(layout.ok());
    EXPECT_TRUE(layout->enemies.empty());
    EXPECT_TRUE(layout->pickups.empty());
}

TEST(LayoutParse, ShortFilesAndEveryPrefix) {
    const Bytes file = IeWriter().enemy(enemy(1, 3, 2)).pickup(0, Pickup{7, {4, 5, 6}}).build();
    ASSERT_EQ(file.size(), 7000u);
    EXPECT_TRUE(Layout::parse(0, file).ok());
    // The whole 7000 bytes are asked for at once, so the error names the same range for any
    // shorter length, down to an empty file.
    for (size_t n = 0; n < file.size(); ++n)
        ASSERT_EQ(Layout::parse(0, Bytes(file.begin(), file.begin() + n)).error(),
                  format("Missing asset bytes 0+7000, length {}", n));
}

TEST(LayoutParse, LimitsOfKindsAndPatrols) {
    // An empty error text means that the layout must be accepted.
    struct Case {
        const char* what;
        IeWriter writer;
        const char* error;
    };
    // The calls after enemy() overwrite single fields of the slot. A patrol length of 0xFFFF
    // passes in slot 9 because that slot holds no enemy, so its length is not checked.
    const Case cases[] = {
        {"patrol 7", IeWriter().enemy(enemy(4, 1, 7)), ""},
        {"patrol 8", IeWriter().enemy(enemy(4, 1, 7)).patrol_length(4, 8), "Invalid patrol length"},
        {"empty slot patrol", IeWriter().patrol_length(9, 0xFFFF), ""},
        {"kind 24", IeWriter().pickup_kind(2, 24), ""},
        {"kind 25", IeWriter().pickup_kind(2, 25), "Invalid layout item kind"},
        {"kind FFFFFFFE", IeWriter().pickup_kind(2, 0xFFFFFFFE), "Invalid layout item kind"},
        // Pickups are checked before any enemy.
        {"both", IeWriter().enemy(enemy(0, 1, 0)).patrol_length(0, 8).pickup_kind(29, 99),
         "Invalid layout item kind"},
    };
    for (const Case& c : cases) {
        auto layout = Layout::parse(0, c.writer.build());
        if (*c.error)
            EXPECT_EQ(layout.error(), c.error) << c.what;
        else
            EXPECT_TRUE(layout.ok()) << c.what << ": " << layout.error();
    }
}

TEST(StagePoint, ReadsThreeWordsWithinTheSlice) {
    // Little-endian words, 13 bytes in all. Offset 1 is unaligned and uses the last byte: its
    // first word is 00 00 00 FE, or 0xFE000000. Offset 2 would need 14 bytes.
    const Bytes b{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 9};
    EXPECT_EQ(*point(b, 0), (Point{1, -2, INT32_MIN}));
    EXPECT_EQ(*point(b, 1), (Point{int32_t(0xFE000000), 0x00FFFFFF, 0x09800000}));
    EXPECT_EQ(point(b, 2).error(), "Missing asset bytes 2+12, length 13");
}

TEST(SelectLayout, ReplacesOnlyTheActiveLayout) {
    MissionAssets mission;
    mission.enemies = {enemy(1, 1, 0)};
    mission.pickups = {{1, {0, 0, 0}}};
    mission.layout_bytes = {1, 2, 3};
    mission.placements = {Placement{2, false, {4, 5, 6}, 90}};
    // Slot 7 is written before slot 2, but the parsed enemies must come in slot order.
    auto chosen = Layout::parse(1, IeWriter().enemy(enemy(7, 5, 1)).enemy(enemy(2, 6, 0)).build());
    ASSERT_TRUE(chosen.ok());
    // Copied before the change. Once the four replaced fields are taken over below, any other
    // difference makes the comparison fail.
    MissionAssets want = mission;
    mission.select_layout(*chosen);
    EXPECT_EQ(mission.layout, 1u);
    EXPECT_EQ(mission.layout_bytes, chosen->bytes);
    EXPECT_EQ(mission.enemies, (std::vector<Enemy>{enemy(2, 6, 0), enemy(7, 5, 1)}));
    EXPECT_TRUE(mission.pickups.empty());
    // Everything outside the four active-layout fields stays.
    want.layout = mission.layout;
    want.layout_bytes = mission.layout_bytes;
    want.enemies = mission.enemies;
    want.pickups = mission.pickups;
    EXPECT_EQ(mission, want);
    EXPECT_EQ(mission.map, want.map);
}

TEST(LayoutCodec, BinaryRoundTripAndPatrolLimit) {
    auto layout = Layout::parse(2, IeWriter().enemy(enemy(3, 9, 3)).pickup(5, Pickup{2, {7, 8, 9}}).build());
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(*codec::decode<Layout>(codec::encode(*layout)), *layout);

    EXPECT_TRUE(codec::decode<Enemy>(codec::encode(enemy(0, 1, 7))).ok());
    // Encoding accepts the eighth point; the limit is applied on decoding.
    EXPECT_EQ(codec::decode<Enemy>(codec::encode(enemy(0, 1, 8))).error(), "Invalid patrol length");
    // Pickups of the stage's object file carry any kind into saved state.
    const Pickup odd{0xFFFFFFFF, {1, 1, 1}};
    EXPECT_EQ(*codec::decode<Pickup>(codec::encode(odd)), odd);
}

TEST(LayoutJson, WrittenKeysInFieldOrder) {
    Enemy e = enemy(5, 169, 1);
    // A patrol point is written as a pair of its position and its number, not as an object with
    // keys.
    EXPECT_EQ(codec::to_json(e).dump(),
              R"({"slot":5,"kind":169,"think":17190,"position":[5000,-250,-70000],"facing":-1019,)"
              R"("patrol":[[[0,0,123456],-3]]})");
    EXPECT_EQ(codec::to_json(Pickup{3, {1, 2, 3}}).dump(), R"({"kind":3,"position":[1,2,3]})");
    EXPECT_EQ(codec::to_json(Placement{4, true, {1, 2, 3}, -90}).dump(),
              R"({"part":4,"cloned":true,"position":[1,2,3],"facing":-90})");
}

TEST(LayoutJson, ReadingFormsAndLimits) {
    const std::string eight_points =
        R"({"slot":0,"kind":1,"think":0,"position":[0,0,0],"facing":0,"patrol":[)"
        R"([[0,0,0],0],[[0,0,0],0],[[0,0,0],0],[[0,0,0],0],[[0,0,0],0],[[0,0,0],0],[[0,0,0],0],[[0,0,0],0]]})";
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // Arrays give the fields by position, and unknown keys such as "extra" are skipped. A repeated
    // key is reported at its closing quote, here column 115. An absent key and a patrol that is
    // too long are reported at the closing brace, columns 80 and 166.
    const Case enemies[] = {
        {"object", R"({"slot":5,"kind":169,"think":17190,"position":[5000,-250,-70000],"facing":-1019,)"
                   R"("patrol":[[[0,0,123456],-3]],"extra":true})", ""},
        {"array", R"([5,169,17190,[5000,-250,-70000],-1019,[[[0,0,123456],-3]]])", ""},
        {"repeated key", R"({"slot":5,"kind":169,"think":17190,"position":[5000,-250,-70000],"facing":-1019,)"
                         R"("patrol":[[[0,0,123456],-3]],"kind":2})", "duplicate field `kind` at line 1 column 115"},
        {"missing key", R"({"slot":5,"kind":169,"think":17190,"position":[5000,-250,-70000],"facing":-1019})",
         "missing field `patrol` at line 1 column 80"},
        {"eight points", eight_points, "Invalid patrol length at line 1 column 166"},
    };
    for (const Case& c : enemies) {
        auto read = codec::read_json<Enemy>(c.text);
        if (!c.error.empty()) {
            EXPECT_EQ(read.error(), c.error) << c.what;
        } else {
            ASSERT_TRUE(read.ok()) << c.what << ": " << read.error();
            EXPECT_EQ(*read, enemy(5, 169, 1));
        }
    }
    // The kind is checked after the whole record is read, so the error column is that of the
    // closing bracket, 30 for the object and 12 for the array. The repeated position is again
    // reported at the key's closing quote.
    const Case pickups[] = {
        {"kind 24", R"({"kind":24,"position":[1,2,3]})", ""},
        {"array", R"([24,[1,2,3]])", ""},
        {"kind 25", R"({"kind":25,"position":[1,2,3]})", "Invalid layout item kind at line 1 column 30"},
        {"array kind 25", R"([25,[1,2,3]])", "Invalid layout item kind at line 1 column 12"},
        {"repeated position", R"({"kind":24,"position":[1,2,3],"position":[1,2,3]})",
         "duplicate field `position` at line 1 column 40"},
    };
    for (const Case& c : pickups) {
        auto read = codec::read_json<Pickup>(c.text);
        if (!c.error.empty())
            EXPECT_EQ(read.error(), c.error) << c.what;
        else
            EXPECT_EQ(read.value_or(Pickup{}), (Pickup{24, {1, 2, 3}})) << c.what << ": " << read.error();
    }
    EXPECT_EQ(*codec::read_json<Placement>(R"([4,true,[1,2,3],-90])"), (Placement{4, true, {1, 2, 3}, -90}));
    // A number is not taken as a boolean, and the column is that of the 1 itself.
    EXPECT_EQ(codec::read_json<Placement>(R"({"part":4,"cloned":1,"position":[1,2,3],"facing":0})").error(),
              "invalid type: integer `1`, expected a boolean at line 1 column 20");
    // Keys repeated in different objects are not repeats.
    EXPECT_TRUE(codec::read_json<std::vector<Pickup>>(
                    R"([{"kind":1,"position":[0,0,0]},{"kind":2,"position":[0,0,0],"inner":{"kind":3}}])")
                    .ok());
}

}  // namespace
}  // namespace morvek_assets::stage
