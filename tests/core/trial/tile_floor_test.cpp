// The floor queries the game runs over the collision map of a tile mission.
#include <gtest/gtest.h>

#include "assets/trial/theme.h"
#include "core/terrain.h"
#include "tests/support/fake_assets.h"
#include "tests/support/trial_files.h"

namespace morvek_core::terrain {
namespace {

using namespace morvek_test;
using morvek_assets::trial::Theme;
using morvek_assets::trial::mission::Mission;

TEST(TileMissionFloor, LedgeAndPit) {
    FakeAssets assets;
    for (const auto& [path, bytes] : TrialFiles().volume) assets.files[path] = bytes;
    const Theme theme = Theme::load(assets, 0).value();
    Mission m = Mission::create(0, morvek_assets::trial::mission::Objective::ReachLord, 0).value();
    *m.cell(5, 7) = {kTrialLedge2, 0xFF};
    *m.cell(6, 7) = {kTrialPit, 0xFF};
    const auto map = theme.collision(m);
    ASSERT_TRUE(map.ok()) << map.error();
    // Cell centres in world units: a cell is 2,000 wide, rows toward -z.
    const auto floor = [&](int32_t x, int32_t z) {
        Cursor cursor;
        const auto y = level(*map, cursor, {2000 * x + 1000, -9000, -2000 * z - 1000}, 0);
        EXPECT_TRUE(y.ok()) << y.error();
        return y.value_or(0);
    };
    EXPECT_EQ(floor(5, 7), -2000);
    EXPECT_EQ(floor(6, 7), 30000);
    EXPECT_EQ(floor(4, 7), 0);
}

}  // namespace
}  // namespace morvek_core::terrain
