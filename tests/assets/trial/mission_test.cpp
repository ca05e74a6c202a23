#include "assets/trial/mission.h"

#include <gtest/gtest.h>

#include "assets/bytes.h"
#include "assets/codec.h"

namespace morvek_assets::trial::mission {
namespace {

// A mission as the retail editor creates one: theme 4, two placements.
Mission fresh() {
    Mission m;
    m.title = "New mission";
    m.theme = 4;
    m.objective = Objective::ReachLord;
    m.map.assign(1024, Cell{11, 0xFF});
    m.placements = {Placement{0, {16, 18}, {}}, Placement{6, {16, 14}, {}}};
    return m;
}

TEST(MissionBinary, FieldsInDeclaredOrder) {
    const Bytes b = codec::encode(fresh());
    const Bytes head = {0x0A, 0x40, 0x40, 0x0B, 'N', 'e', 'w', ' ', 'm', 'i', 's', 's', 'i', 'o', 'n',
                        0x00, 0x00, 0x04, 0x00, 0x00, 0x80, 0x08};
    ASSERT_GT(b.size(), head.size() + 2048);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + long(head.size())), head);
    EXPECT_EQ(b[head.size()], 11);
    EXPECT_EQ(b[head.size() + 1], 0xFF);
    // Placements: count, then kind, x, z zig-zagged and the route count;
    // then no records and the checksum bit.
    const Bytes tail = {0x02, 0x00, 0x20, 0x24, 0x00, 0x0C, 0x20, 0x1C, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(b.end() - long(tail.size()), b.end()), tail);
    EXPECT_EQ(b.size(), head.size() + 2048 + tail.size());
}

TEST(MissionBinary, SignedValuesAndRoundTrip) {
    Mission m = fresh();
    m.limits = {256, 1024, 1024};  // beyond the retail limits
    m.objective = Objective::FindHerb;
    m.stealth = true;
    m.placements[1].kind = -1;
    m.placements[1].route = {Waypoint{{1, 2}, 3, 9}, Waypoint{{-1, 31}, 0, 0}};
    m.records = {Record{300, "Ryo"}, Record{-5, ""}};
    m.preserved_checksum_bit = true;
    EXPECT_EQ(codec::encode(Record{300, ""}), (Bytes{0xD8, 0x04, 0x00}));
    EXPECT_EQ(codec::encode(Placement{-1, {16, 0}, {}}), (Bytes{0x01, 0x20, 0x00, 0x00}));
    EXPECT_EQ(codec::encode(Objective::FindHerb), (Bytes{0x04}));

    const Bytes b = codec::encode(m);
    const auto back = codec::decode<Mission>(b);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, m);
    EXPECT_EQ(codec::encode(*back), b);

    EXPECT_EQ(codec::decode<Objective>(Bytes{0x05}).error(), "Unknown variant index 5");
    Bytes bad_flag = b;
    bad_flag.back() = 2;
    EXPECT_EQ(codec::decode<Mission>(bad_flag).error(), "Invalid bool byte 2");
    EXPECT_FALSE(codec::decode<Mission>(Bytes(b.begin(), b.end() - 1)).ok());
}

}  // namespace
}  // namespace morvek_assets::trial::mission
