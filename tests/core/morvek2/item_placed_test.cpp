#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/items/fire.h"
#include "core/morvek2/world/item_effects.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items {
namespace {

using math::Vector3;
using morvek_test::PlacedScene;
using world::items::BlastSpawn;
using world::items::ItemEffect;
namespace fx = world::items::effect;
using world::items::SoundRequest;

constexpr int32_t kNoGround = std::numeric_limits<int32_t>::min();
// Yaws whose 512 ahead is an exact step along an axis.
constexpr int16_t kYawPlusX = -1024;
constexpr int16_t kYawMinusZ = 0;

const math::Math& placed_math() { return morvek_test::synthetic_math(); }

// ---- Fire breath -----------------------------------------------------------

TEST(Morvek2PlacedFire, BreathStartsAheadAtTheThrowersFloor) {
    struct Case {
        std::string name;
        Vector3<int32_t> thrower;
        Vector3<int32_t> position;
        int32_t floor;
    };
    const std::vector<Case> cases = {
        {"over the floor", {5000, -300, 5000}, {5512, 0, 5000}, 0},
        // The floor is read under the thrower, not ahead: the pit's edge.
        {"at the pit's edge", {-100, -300, 5000}, {412, kNoGround, 5000}, kNoGround},
        {"on the water", {15000, -300, 5000}, {15512, 0, 5000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedScene p;
        const auto breath = fire::Breath::begin(4, c.thrower, kYawPlusX, p.stage, p.cursor, placed_math());
        ASSERT_TRUE(breath.ok()) << breath.error();
        EXPECT_EQ(*breath, (fire::Breath{4, c.position, c.floor, 0}));
    }
}

TEST(Morvek2PlacedFire, BreathBurstsFourTimesThenEnds) {
    PlacedScene p;
    fire::Breath breath{3, {5000, -400, 5000}, -400, 0};
    std::vector<BlastSpawn> blasts;
    std::vector<SoundRequest> sounds;
    std::vector<int> bursts;
    int updates = 0;
    for (;;) {
        auto fx = p.effects();
        const auto alive = breath.advance(kYawMinusZ, placed_math(), fx, p.random);
        ASSERT_TRUE(alive.ok()) << alive.error();
        ++updates;
        if (!fx.blasts.empty()) bursts.push_back(breath.age);
        blasts.insert(blasts.end(), fx.blasts.begin(), fx.blasts.end());
        sounds.insert(sounds.end(), fx.sounds.begin(), fx.sounds.end());
        if (!*alive) break;
        ASSERT_LT(updates, 40);
    }
    EXPECT_EQ(updates, 17);
    EXPECT_EQ(bursts, (std::vector<int>{3, 7, 11, 15}));
    EXPECT_EQ(sounds, (std::vector<SoundRequest>{{{5000, -400, 5000}, 51}}));
    ASSERT_EQ(blasts.size(), 12u);
    const std::vector<int32_t> heights{-400 + 1024, -400, -400 - 1024, -400 - 2048};
    for (size_t burst = 0; burst < 4; ++burst) {
        SCOPED_TRACE(burst);
        const BlastSpawn& ahead = blasts[3 * burst];
        const BlastSpawn& left = blasts[3 * burst + 1];
        const BlastSpawn& right = blasts[3 * burst + 2];
        EXPECT_EQ(ahead, (BlastSpawn{3, {5000, heights[burst], 5000 - 2048}, 0}));
        // 60 degrees off: 2048 · sin 60 ≈ 1774 aside, 2048 · cos 60 = 1024 ahead.
        for (const BlastSpawn* flank : {&left, &right}) {
            EXPECT_EQ(flank->owner, 3u);
            EXPECT_EQ(flank->position.y, heights[burst]);
            EXPECT_NEAR(flank->position.z, 5000 - 1024, 2);
            EXPECT_NEAR(std::abs(flank->position.x - 5000), 1774, 2);
        }
        // Yaw - 682 first: its ahead lies toward +x.
        EXPECT_GT(left.position.x, 5000);
        EXPECT_LT(right.position.x, 5000);
    }
}

TEST(Morvek2PlacedFire, BlastGrowsFourUpdatesAndNeedsItsCollider) {
    PlacedScene p;
    p.collider(2, 0x5106);
    fire::Blast blast{1, {0, 0, 0}, 0};
    std::vector<int16_t> sizes;
    std::vector<bool> verdicts;
    for (int i = 0; i < 4; ++i) {
        const auto alive = blast.advance(2, p.slots);
        ASSERT_TRUE(alive.ok()) << alive.error();
        verdicts.push_back(*alive);
        const auto* slot = p.slots.get(2);
        EXPECT_EQ(slot->size.x, slot->size.z);
        EXPECT_EQ(slot->size.y, slot->size.z);
        sizes.push_back(slot->size.x);
    }
    EXPECT_EQ(sizes, (std::vector<int16_t>{512, 1024, 1536, 2048}));
    EXPECT_EQ(verdicts, (std::vector<bool>{true, true, true, false}));

    fire::Blast lone{1, {0, 0, 0}, 1};
    EXPECT_EQ(lone.advance(5, p.slots).error(), "Missing Morvek 2 fire-blast collider");
    EXPECT_EQ(lone.age, 1);
}

}  // namespace
}  // namespace morvek_core::morvek2::items
