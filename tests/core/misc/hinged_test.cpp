/*
 * Pins down which way a door swings when it is flagged as touched but no contact tells from which
 * side. The first test asks the direction function directly, over a table of positions and yaws.
 * The second drives the props' own advance through LostPartner and expects the direction to show
 * up as door state, or as the error.
 */
#include "core/misc/hinged.h"

#include <gtest/gtest.h>

#include "core/misc/misc.h"
#include "tests/support/actor_world.h"
#include "tests/support/math_tables.h"

namespace morvek_core::misc {
namespace {

using morvek_test::EffectWorld;
using morvek_test::kFloorX;
using morvek_test::StageProps;

constexpr const char* kUnproven = "Door conflict underflow has no proven direction";

TEST(HingedDoor, UnderflowDirection) {
    struct Case {
        const char* what;
        int32_t x, z;
        int16_t yaw;
        int16_t speed;  // 0: no proven direction
    };
    // At the origin the lost partner lies 38/1024 to 1 of the way round from
    // +x toward +z: every yaw keeping both ends of that arc on one side
    // proves a direction.
    const Case cases[] = {
        {"origin, yaw 0", 0, 0, 0, 64},
        {"origin, a quarter turn", 0, 0, 1024, 64},
        {"origin, a half turn", 0, 0, 2048, -64},
        {"origin, yaw -1024", 0, 0, -1024, -64},
        {"origin, the arc straddles the side", 0, 0, 1500, 0},
        {"at x = 622655", 622655, 0, 0, 64},
        {"at x = 622656", 622656, 0, 0, 0},
        {"at z = 622656", 0, 622656, 0, 0},
        {"far beyond", 1000000, 2000000, 0, 0},
        {"16777215 - x overflows", -2140000000, 0, 0, 0},
        {"16777215 - z overflows", 0, INT32_MIN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto speed = hinged::underflow_direction(morvek_test::synthetic_math(), {c.x, 0, c.z}, c.yaw);
        // The table's 0 is only this test's marker: the function must then return an error, not a
        // speed of 0.
        if (c.speed == 0) {
            EXPECT_EQ(speed.error(), kUnproven);
        } else {
            ASSERT_TRUE(speed.ok()) << speed.error();
            EXPECT_EQ(*speed, c.speed);
        }
    }
}

// The collision pass flags the door's body, but no contact is left to read.
struct LostPartner {
    EffectWorld world;

    // The camera stands on the door, so the tenth update wakes it and push() then runs update 11
    // on an awake door.
    explicit LostPartner(int32_t x) {
        world.camera.reference = {x, 0, 3000};
        world.place(StageProps().door({x, 0, 3000}, 0, 600).misc);
        while (world.update < 10) EXPECT_TRUE(world.run_update().ok());
    }
    morvek_assets::Status push() {
        world.effects.begin_tick();
        ++world.update;
        EXPECT_TRUE(world.collision.compute(world.scene).ok());
        // The world holds no other body, so the flag is set by hand, after compute() has run and
        // before advance() reads it.
        world.scene.models[*world.props.objects[0].node].flags |= scene::kTouched;
        World w = world.world_context();
        return world.props.advance(int32_t(world.update), w, true);
    }
};

TEST(HingedDoor, HitWithoutAPartnerTakesTheProvenDirection) {
    LostPartner near(kFloorX);
    ASSERT_TRUE(near.push().ok());
    EXPECT_EQ(near.world.props.objects[0].state, 1);
    EXPECT_EQ(near.world.props.objects[0].speed, 64);
    EXPECT_EQ(near.world.effects.sounds.size(), 1u);

    // 700000 lies past 622655, the last x the table above proves at yaw 0, so the push fails and
    // the door keeps state 0.
    LostPartner far(700000);
    EXPECT_EQ(far.push().error(), kUnproven);
    EXPECT_EQ(far.world.props.objects[0].state, 0);
}

}  // namespace
}  // namespace morvek_core::misc
