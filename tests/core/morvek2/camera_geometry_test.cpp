#include <gtest/gtest.h>

#include <optional>

#include "core/morvek2/camera.h"
#include "core/morvek2/camera/follow.h"
#include "core/morvek2/camera/geometry.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::camera {
namespace {

using morvek_test::camera_focus;
using morvek_test::camera_ground;
using morvek_test::CameraGround;
using morvek_test::synthetic_math;
using morvek_test::synthetic_math_tables;
using V = Vector3<int32_t>;

using Stage = morvek_test::CameraWorld;

TEST(Morvek2CameraGeometry, LengthReadsTheSumUnsignedAndScalesLargeVectors) {
    const math::Math& math = synthetic_math();
    // 3 x 32767^2 passes 2^31: no leading zeros, mantissa 191, shift 15.
    const V largest{32767, 32767, 32767};
    EXPECT_EQ(length(largest, math), synthetic_math_tables().square_root[256 + 191] * 8);
    EXPECT_NE(length(largest, math), math.length(largest));
    // -32768 is too large for the plain branch: measured in 256ths.
    EXPECT_EQ(length({32768, 0, 0}, math), 32768);
    EXPECT_EQ(length({-32768, 0, 0}, math), 32768);
    EXPECT_EQ(length({0, 0, 0}, math), 0);
    EXPECT_EQ(length({3, 4, 0}, math), 5);
}

TEST(Morvek2CameraGeometry, RotateSaturatesToSixteenBits) {
    const math::Math& math = synthetic_math();
    EXPECT_EQ(rotate({100, -200, 300}, {0, 0, 0}, math), (Vector3<int16_t>{100, -200, 300}));
    EXPECT_EQ(rotate({100, 0, 300}, {0, 2048, 0}, math), (Vector3<int16_t>{-100, 0, -300}));
    // A quarter turn about y of (30000, 0, 30000) would be 42426 along one axis.
    const Vector3<int16_t> turned = rotate({30000, 0, 30000}, {0, 512, 0}, math);
    EXPECT_EQ(turned.x, 32767);
}

TEST(Morvek2CameraGeometry, ClipKeepsTheEyeOverFloorAndBelowCeilings) {
    struct Case {
        const char* name;
        CameraGround ground;
        int16_t mode;
        uint16_t sequence;
        V start, near, far;
        int32_t fraction;
        V point;
        int32_t far_y;  // after the overhead rule
    };
    const Case cases[] = {
        {"nothing in the way", CameraGround::Open, 0, 20, {0, 0, 0}, {0, -1500, 0}, {3200, -1500, 3200}, 4096,
         {3200, -1500, 3200}, -1500},
        // Step 100: the synthetic roots of 100, 400 and 3200 are 99, 399
        // and 3197, so Nh = 4 and Nv = 2; the fraction is 399 * 4096 / 3197.
        {"blocked at the first sample", CameraGround::Corridor, 0, 20, {0, 0, 0}, {0, -1500, 1500},
         {0, -1500, 4700}, 511, {0, -1500, 1000}, -1500},
        // 40000 wraps to -25536: the walk runs west, where the floor is.
        {"a long segment wraps", CameraGround::West, 0, 20, {0, 0, 0}, {0, -1500, 0}, {40000, -1500, 0}, 4096,
         {40000, -1500, 0}, -1500},
        {"a class-2 floor overhead in mode 13", CameraGround::Overhead, 13, 20, {0, 0, 0}, {0, -1500, 0},
         {0, -3000, 3200}, 4096, {0, -1000, 3200}, -1000},
        {"a class-2 floor overhead in mode 0", CameraGround::Overhead, 0, 20, {0, 0, 0}, {0, -1500, 0},
         {0, -3000, 3200}, 4096, {0, -3000, 3200}, -3000},
        {"a high ceiling keeps 1000 below", CameraGround::HighCeiling, 0, 20, {0, -6000, 0}, {0, -5000, 0},
         {0, -8000, 3200}, 4096, {0, -6000, 3200}, -6000},
        {"a high ceiling in sequence 58 keeps 2500 below", CameraGround::HighCeiling, 0, 58, {0, -6000, 0},
         {0, -5000, 0}, {0, -8000, 3200}, 4096, {0, -4500, 3200}, -4500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.ground);
        stage.sequence = c.sequence;
        V start = c.start, near = c.near, far = c.far;
        const auto clipped = Camera::clip(c.mode, start, near, far, stage.context());
        ASSERT_TRUE(clipped.ok()) << clipped.error();
        EXPECT_EQ(clipped->fraction, c.fraction);
        EXPECT_EQ(clipped->point, c.point);
        EXPECT_EQ(far.y, c.far_y);
    }
}

TEST(Morvek2CameraGeometry, ClipStepsTheNearPointBackExceptItsHeightInStealth) {
    for (const int16_t mode : {0, 15}) {
        Stage stage(CameraGround::Open);
        V start{0, 0, 0}, near{0, -1500, 0}, far{3200, -4700, 0};
        ASSERT_TRUE(Camera::clip(mode, start, near, far, stage.context()).ok());
        EXPECT_EQ(near, (V{-100, mode == 15 ? -1500 : -1400, 0})) << mode;
        // The start ends one step past the last of the 34 samples.
        EXPECT_EQ(start.x, -100 + 34 * 100) << mode;
    }
}

TEST(Morvek2CameraGeometry, QueriesLeaveTheCursorOnTheirLastSurface) {
    // The shared cursor ends where the last query looked: the clip's walk
    // after its ground and ceiling probes, the wall push's (+x, +z) corner
    // walk after the four sides.
    Stage clip(CameraGround::Quadrants);
    V start{-500, 0, -500}, near{-500, -1500, -500}, far{2700, -1500, 2700};
    ASSERT_EQ(Camera::clip(0, start, near, far, clip.context()).value().fraction, 4096);
    EXPECT_EQ(clip.cursor.current, (terrain::Surface{0, 3}));

    Stage walls(CameraGround::Quadrants);
    V point{-100, -100, -100};
    ASSERT_TRUE(geometry::avoid_walls(point, 1000, walls.context()).ok());
    EXPECT_EQ(walls.cursor.current, (terrain::Surface{0, 3}));
    EXPECT_EQ(point, (V{-100, -100, -100}));
}

TEST(Morvek2CameraGeometry, AvoidWallsPushesByTheBlockedSides) {
    struct Case {
        const char* name;
        CameraGround ground;
        int32_t radius;
        V point;
        uint32_t mask;  // the push of mask m is (m, -m)
    };
    const Case cases[] = {
        {"a corner to the south-west", CameraGround::Corner, 1000, {0, -100, 0}, 3},
        // Walls on both z sides still look at the corners, which add every side.
        {"walls on two opposite sides", CameraGround::Corridor, 1000, {0, -100, 0}, 15},
        {"open ground", CameraGround::Open, 1000, {0, -100, 0}, 0},
        // The corner walks stop 1000 away on both axes: past 600, within 1000.
        {"radius 500 looks 600 into the corners", CameraGround::Room, 500, {0, -100, 0}, 0},
        {"radius 501 looks 1000 into the corners", CameraGround::Room, 501, {0, -100, 0}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.ground);
        V point = c.point;
        ASSERT_TRUE(geometry::avoid_walls(point, c.radius, stage.context()).ok());
        EXPECT_EQ(point, (V{c.point.x + c.radius * int32_t(c.mask), c.point.y, c.point.z - c.radius * int32_t(c.mask)}));
    }
}

TEST(Morvek2CameraGeometry, AvoidWallsRunsTheCornersOnlyForBalancedMasks) {
    // A corner: mask 3 skips the diagonals, so the last query is the +x walk,
    // which runs its 12 steps clear and ends on the floor it started on.
    Stage corner(CameraGround::Corner);
    V point{0, -100, 0};
    ASSERT_TRUE(geometry::avoid_walls(point, 1000, corner.context()).ok());
    ASSERT_TRUE(corner.cursor.current.has_value());
    EXPECT_EQ(corner.cursor.attributes, morvek_test::kPlainFloor);

    // A cell whose bands point past its surfaces fails the first walk: the
    // error comes back and the point stays.
    Stage broken(CameraGround::Open);
    broken.ground.cells.edit()[0].bands = {5, 5, 5, 5};
    point = {0, -100, 0};
    EXPECT_EQ(geometry::avoid_walls(point, 1000, broken.context()).error(), "Invalid Morvek 2 surface index");
    EXPECT_EQ(point, (V{0, -100, 0}));
}

TEST(Morvek2CameraGeometry, SlopeTiltsWithTheFloorAhead) {
    struct Case {
        const char* name;
        CameraGround ground;
        V position;
        int16_t pitch;
    };
    const Case cases[] = {
        {"flat ground", CameraGround::Open, {0, -800, 100}, 0},
        {"a rise of 400 over 256 is clamped", CameraGround::Rise400, {0, -800, 100}, -341},
        {"a rise of 700 is no slope", CameraGround::Rise700, {0, -800, 100}, 0},
        {"no floor under the actor", CameraGround::Small, {0, -800, 5000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.ground);
        // A remembered surface must not answer either query.
        stage.cursor.current = terrain::Surface{0, 0};
        const auto pitch = geometry::slope(camera_focus(0, c.position), stage.context());
        ASSERT_TRUE(pitch.ok()) << pitch.error();
        EXPECT_EQ(*pitch, c.pitch);
    }
}

TEST(Morvek2CameraGeometry, WallModeNamesTheOpenSide) {
    struct Case {
        CameraGround ground;
        int16_t mode;
    };
    // The probes are +e = (600, 0, 0) and +f = (0, 0, 600) for an actor facing +z.
    const Case cases[] = {{CameraGround::Open, 0},       {CameraGround::MissingWest, 11},
                          {CameraGround::MissingNorth, 12}, {CameraGround::MissingEast, 10},
                          {CameraGround::MissingSouth, 9}, {CameraGround::Small, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ground));
        Stage stage(c.ground);
        const auto mode = follow::wall_mode(camera_focus(0x300, c.ground == CameraGround::Small ? V{0, 0, 9000} : V{}),
                                            stage.context());
        ASSERT_TRUE(mode.ok()) << mode.error();
        EXPECT_EQ(*mode, c.mode);
    }
}

TEST(Morvek2CameraGeometry, WallModeTurnsItsProbesWithTheActor) {
    // Facing +x the probe +e points to -z: the missing north is now -e's side.
    Stage stage(CameraGround::MissingNorth);
    Focus actor = camera_focus(0x300);
    actor.angles.y = 1024;
    EXPECT_EQ(follow::wall_mode(actor, stage.context()).value(), 10);
}

}  // namespace
}  // namespace morvek_core::morvek2::camera
