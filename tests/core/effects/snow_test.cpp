/*
 * Spawns snowflakes and steps them through a test world, checking their position, their ground
 * height and the records they leave. y grows downward, so a flake falls by adding to y and is past
 * its ground once y is greater. A tick moves the flake, wraps it into a box around the camera
 * target, and probes the terrain again if it wrapped. A flake that is not below its ground then
 * adds a billboard and, when far enough from the eye, a drawing. Terrain errors come back through
 * the status of both spawning and ticking.
 */
#include "core/effects/snow.h"

#include <gtest/gtest.h>

#include "core/effects/effects.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

using morvek_test::EffectWorld;
using morvek_test::kFloorX;
using morvek_test::kRaisedY;
using V = Vector3<int32_t>;

// The probe starts at y = -100 - 8000 = -8100, which the flake keeps as its ceiling, and finds the
// floor at 0.
TEST(EffectSnow, SpawnProbesTheGroundFromEightThousandAbove) {
    EffectWorld world;
    ASSERT_TRUE(world.effects.snow({kFloorX, -100, 3000}, {1, 60, -1}, 4096, world.terrain, world.cursor).ok());
    EXPECT_EQ(std::get<snow::Snow>(*world.effects.slots[1]), (snow::Snow{{kFloorX, -100, 3000}, {1, 60, -1}, 0, -8100, 4096}));
    EXPECT_EQ(world.random.calls, 0u);

    // With the target beside it the flake lies inside the box, so the tick moves it without
    // wrapping.
    world.camera_target = {kFloorX, 0, 3000};
    ASSERT_TRUE(world.tick().ok());
    EXPECT_EQ(std::get<snow::Snow>(*world.effects.slots[1]).position, (V{kFloorX + 1, -40, 2999}));
    const Graphic flake = Plain{55, 2};
    EXPECT_EQ(world.effects.billboards,
              (std::vector<Billboard>{{std::nullopt, flake, {kFloorX + 1, -40, 2999}, {4096, 4096}, {128, 128, 128}, 0}}));
    ASSERT_EQ(world.effects.drawings.size(), 1u);
    const View::Projection at = world.view().project({kFloorX + 1, -40, 2999});
    // The drawn size shrinks with distance: at depth4 750 it would be 4096 x 300 / 750 + 1 = 1639.
    // The added 1 keeps a distant flake from reaching size zero.
    const int32_t p = 4096 * 300 / at.depth4 + 1;
    EXPECT_EQ(world.effects.drawings[0],
              (Drawing{std::nullopt, flake, at.screen, {p, p}, {128, 128, 128}, 0, int16_t(at.depth4 / 4)}));
}

TEST(EffectSnow, FlakeSteps) {
    struct Case {
        const char* what;
        V target;
        snow::Snow flake;
        bool kept;
        V position;
        int32_t ground;
    };
    // When an offset from the target exceeds 3000 either way, it is taken as unsigned, reduced mod
    // 6000 and added to target - 3000. An offset of 3001 stays 3001 and so lands 1 past the
    // target, not at the opposite edge. Height follows the same rule: an offset of 4000 from -5000
    // gives -5000 - 3000 + 4000 = -4000.
    const Case cases[] = {
        {"falls", {kFloorX, 0, 3000}, {{kFloorX, -500, 3000}, {0, 50, 0}, 0, -8500, 4096}, true, {kFloorX, -450, 3000}, 0},
        {"spawned below its ground", {kFloorX, 0, 3000}, {{kFloorX, 100, 3000}, {0, 50, 0}, 0, -7900, 4096}, false, {}, 0},
        {"reaches the ground exactly", {kFloorX, 0, 3000}, {{kFloorX, -50, 3000}, {0, 50, 0}, 0, -8050, 4096}, true,
         {kFloorX, 0, 3000}, 0},
        // x' - C.x = -3001 lands (2^32 - 3001) mod 6000 = 2295 above the box's low edge.
        {"3001 left of the target", {1700, 0, 3000}, {{-1301, -500, 3000}, {0, 0, 0}, 0, -8500, 4096}, true,
         {1700 - 705, -500, 3000}, 0},
        {"3001 right of the target", {1000, -100, 3000}, {{4001, -500, 3000}, {0, 0, 0}, 0, -8500, 4096}, true,
         {1001, -500, 3000}, 0},
        // Moved onto the raised floor, which is above it.
        {"wraps onto higher ground", {5000, 0, 3000}, {{1999, -1000, 3000}, {0, 0, 0}, 0, -9000, 4096}, false, {}, 0},
        {"wraps onto higher ground, above it", {5000, 0, 3000}, {{1999, -2500, 3000}, {0, 0, 0}, 0, -10500, 4096}, true,
         {4295, -2500, 3000}, kRaisedY},
        // Far below the box: lifted back into it and re-probed.
        {"below the box", {kFloorX, -5000, 3000}, {{kFloorX, -1000, 3000}, {0, 0, 0}, 0, -9000, 4096}, true,
         {kFloorX, -4000, 3000}, 0},
        {"wraps in depth", {kFloorX, 0, 3000}, {{kFloorX, -500, 6001}, {0, 0, 0}, 0, -8500, 4096}, true,
         {kFloorX, -500, 3001}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectWorld world;
        world.camera_target = c.target;
        world.effects.slots[1] = c.flake;
        ASSERT_TRUE(world.tick().ok());
        // A flake whose y equals its ground is kept for this tick; a greater y removes it.
        ASSERT_EQ(world.effects.slots[1].has_value(), c.kept);
        // The ground test comes before drawing, so a flake removed in this tick leaves no
        // billboard.
        EXPECT_EQ(world.effects.billboards.size(), c.kept ? 1u : 0u);
        if (!c.kept) continue;
        const auto& flake = std::get<snow::Snow>(*world.effects.slots[1]);
        EXPECT_EQ(flake.position, c.position);
        // The ground changes only with a wrap. At x = 4295 the raised floor replaces 0, which
        // removes the flake at -1000 but keeps the one at -2500.
        EXPECT_EQ(flake.ground, c.ground);
        // The ceiling stays as it was at spawning, even when the flake is wrapped or lifted.
        EXPECT_EQ(flake.ceiling, c.flake.ceiling);
    }
}

// Being too near costs the flake only its drawing: the billboard is still made and the slot stays
// filled.
TEST(EffectSnow, CloseFlakeHasABillboardButNoDrawRecord) {
    EffectWorld world;
    world.camera_target = {kFloorX, 0, 100};
    world.effects.slots[1] = snow::Snow{{kFloorX, -500, 100}, {0, 0, 0}, 0, -8500, 4096};
    ASSERT_TRUE(world.tick().ok());
    EXPECT_LT(world.view().project({kFloorX, -500, 100}).depth4, 37);
    EXPECT_EQ(world.effects.billboards.size(), 1u);
    EXPECT_TRUE(world.effects.drawings.empty());
    EXPECT_TRUE(world.effects.slots[1]);
}

// Records follow slot order, so slots 1, 3 and 5 make records 0, 1 and 2, and only the middle one
// carries link 9.
TEST(EffectSnow, AFlakeInALinkedSlotGivesItsRecordsTheLink) {
    EffectWorld world;
    world.camera_target = {kFloorX, 0, 3000};
    const snow::Snow flake{{kFloorX, -100, 3000}, {1, 60, -1}, 0, -8100, 4096};
    for (size_t slot : {1, 3, 5}) world.effects.slots[slot] = flake;
    world.effects.links[3] = 9;
    world.effects.gun_effects[5] = GunEffect{GunPart::Miss, {0, 0, 4096}};
    // Left over from outside the pass: every stepped slot ends with both clear.
    world.effects.link = 4;
    world.effects.current_slot = 7;
    ASSERT_TRUE(world.tick().ok());

    const Effects& e = world.effects;
    ASSERT_EQ(e.billboards.size(), 3u);
    ASSERT_EQ(e.drawings.size(), 3u);
    const std::vector<std::optional<size_t>> links{std::nullopt, 9, std::nullopt};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(e.billboards[k].link, links[k]) << k;
        EXPECT_EQ(e.drawings[k].link, links[k]) << k;
        // A flake's image is no particle: a gunshot's flake keeps it.
        EXPECT_EQ(e.drawings[k].graphic, (Graphic{Plain{55, 2}})) << k;
    }
    // The pass clears both when it is done, so neither the values set above nor those of the last
    // slot remain.
    EXPECT_EQ(e.link, std::nullopt);
    EXPECT_EQ(e.current_slot, std::nullopt);
}

// A failed probe ends the spawn before a slot is filled.
TEST(EffectSnow, TerrainErrorsEndTheAdvance) {
    EffectWorld world;
    world.cursor.row = 999;
    const auto status = world.effects.snow({kFloorX, -100, 3000}, {}, 4096, world.terrain, world.cursor);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Invalid terrain row cursor");
    EXPECT_FALSE(world.effects.slots[1]);

    // A wrapping flake asks the terrain again.
    world.camera_target = {1700, 0, 3000};
    // The offset is -1301 - 1700 = -3001, just outside the box. A flake that stayed inside would
    // not reach the terrain and its bad cursor.
    world.effects.slots[1] = snow::Snow{{-1301, -500, 3000}, {0, 0, 0}, 0, -8500, 4096};
    EXPECT_EQ(world.tick().error(), "Invalid terrain row cursor");
}

}  // namespace
}  // namespace morvek_core::effects
