/*
 * Fills one usage record and compares its compact JSON with an exact string, so a change in member
 * order, key form or number form fails.
 */
#include "pc/visuals/export/usage.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"

namespace {

using morvek_pc::visuals::exports::usage::Detail;
using morvek_pc::visuals::exports::usage::Usage;

TEST(ExportUsageJson, DetailMembersInFieldOrderAlphaKeysNumeric) {
    Detail detail;
    detail.size = {16, 8};
    detail.alpha = {{255, 100}, {0, 20}, {10, 8}};
    detail.scrolling = true;
    // Numbers given out of order come out ascending: blends {3, 0} as [0,3], and terrain attribute
    // 0x8001 as 32769 after 4.
    detail.models["stages/ST03/map/1"] = Usage{.triangles = 3, .blends = {3, 0}};
    detail.sprites = {7, 2};
    detail.terrain_attributes = {0x8001, 4};
    detail.map_samples = {{-10, 0, 2147483647}};
    EXPECT_EQ(morvek_assets::codec::compact(morvek_assets::codec::to_json(detail)),
              "{\"size\":[16,8],\"alpha\":{\"0\":20,\"10\":8,\"255\":100},\"scrolling\":true,"
              "\"models\":{\"stages/ST03/map/1\":{\"triangles\":3,\"blends\":[0,3]}},\"sprites\":[2,7],"
              "\"terrain_attributes\":[4,32769],\"map_samples\":[[-10,0,2147483647]]}");
}

}  // namespace
