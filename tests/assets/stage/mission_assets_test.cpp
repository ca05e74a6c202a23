#include "assets/codec.h"
#include "assets/stage/mission_assets.h"

#include <gtest/gtest.h>

namespace morvek_assets::stage {
namespace {

MissionAssets sample() {
    model::Geometry g;
    g.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    model::Face f;
    f.mode = 0x20;
    f.flags = 1;
    f.corners.resize(3);
    f.corners[1].vertex = 1;
    f.corners[2].vertex = 2;
    g.faces = {f};
    model::Part p;
    p.number = 3;
    p.offset = {10, -20, 30};
    p.geometry = {g};

    MissionAssets m;
    m.map = std::make_shared<const Parts>(Parts{p});
    m.objects = std::make_shared<const Parts>(Parts{p, p});
    m.placements = {Placement{1, true, {5, 6, 7}, 1024}};
    m.item_models = std::make_shared<const NumberedModels>(NumberedModels{{25, {g}}, {26, {}}});
    Enemy e;
    e.slot = 4;
    e.kind = 169;
    e.patrol = {{Point{1, 2, 3}, -1}};
    m.enemies = {e};
    m.pickups = {Pickup{24, {7, 8, 9}}};
    m.layout_bytes = {1, 2, 3};
    m.layout = 2;
    return m;
}

TEST(MissionAssets, BinaryFormKeepsTheSharedParts) {
    const MissionAssets m = sample();
    const MissionAssets back = codec::decode<MissionAssets>(codec::encode(m)).value();
    EXPECT_EQ(back, m);
    // Decoded copies hold their own parts, equal by content.
    EXPECT_NE(back.objects, m.objects);
    EXPECT_EQ(back.object_parts().size(), 2u);
    EXPECT_EQ(back.numbered_models().at(25).front().vertices[2], (model::Short3{7, 8, 9}));

    MissionAssets other = m;
    other.item_models = std::make_shared<const NumberedModels>();
    EXPECT_NE(other, m);
    other = m;
    other.layout = 1;
    EXPECT_NE(other, m);
}

TEST(MissionAssets, UnsetPartsReadAsEmpty) {
    MissionAssets m;
    m.map = nullptr;
    m.objects = nullptr;
    m.item_models = nullptr;
    EXPECT_TRUE(m.map_parts().empty());
    EXPECT_TRUE(m.object_parts().empty());
    EXPECT_TRUE(m.numbered_models().empty());
    EXPECT_EQ(m, MissionAssets{});
}

}  // namespace
}  // namespace morvek_assets::stage
