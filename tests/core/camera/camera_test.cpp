#include "core/camera/camera.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/format.h"
#include "core/random.h"
#include "core/terrain.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/codec_checks.h"
#include "tests/support/math_tables.h"
#include "tests/support/printers.h"

namespace morvek_core::camera {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::terrain::AreaMap;
using morvek_assets::terrain::Node;
using morvek_test::EffectWorld;
using morvek_test::flat_node;
using morvek_test::kFloorX;
using random::Random;

// The actor stands on the plain floor facing 0 (toward -z), 5,000 units
// from either end of it.
Focus standing(const EffectWorld& world, uint16_t held = 0) {
    Focus f;
    f.position = {kFloorX, 0, 5000};
    f.held = held;
    f.floor = world.floor_node();
    return f;
}

// A camera behind and above the actor, looking at it from +x and +z.
Camera behind() {
    Camera c;
    c.position = {kFloorX + 3000, -2000, 6000};
    c.reference = {kFloorX, -1000, 3000};
    c.direction = {77, -99};
    return c;
}

TEST(Camera, AnglesOfADirection) {
    const math::Math& math = morvek_test::synthetic_math();
    EXPECT_EQ(angles({0, 0, 0}, {0, 0, -1000}, math).value(), (Angles{0, 0}));
    EXPECT_EQ(angles({0, 0, 0}, {-1000, 0, 0}, math).value(), (Angles{0, 1024}));
    EXPECT_EQ(angles({0, 0, 0}, {0, 0, 1000}, math).value(), (Angles{0, 2048}));
    // y grows downward: looking down is a positive pitch.
    EXPECT_EQ(angles({0, 0, 0}, {0, 1000, 0}, math).value(), (Angles{1024, 0}));
    EXPECT_EQ(angles({0, 0, 0}, {0, -1000, 0}, math).value(), (Angles{-1024, 0}));
    EXPECT_EQ(angles({0, INT32_MIN, 0}, {0, 0, 0}, math).error(), "ratan2 y overflow");
}

TEST(Camera, NormalAndFollowRequest) {
    struct Case {
        std::string name;
        uint8_t mode;
        uint16_t held;
        uint8_t mode_after;
        Origin origin_after;
        bool offsets_entered;
    };
    const std::vector<Case> cases = {
        {"follow without the look button", 7, 0, 0, origin::SlowLook{}, false},
        {"look mode without the button", 1, 0x0010, 0, origin::SlowLook{}, false},
        {"look button from a follow mode", 6, kLookButton, 1, origin::Look{}, true},
        {"look button in look mode keeps the offsets", 1, kLookButton | 0x0010, 1, origin::Look{}, false},
        {"look button in the frozen mode keeps the offsets", 13, kLookButton, 1, origin::Look{}, false},
    };
    EffectWorld world;
    const auto context = world.camera_context();
    for (const Case& c : cases) {
        for (const bool through_set_mode : {false, true}) {
            SCOPED_TRACE(c.name + (through_set_mode ? " (set_mode 0)" : " (normal)"));
            Camera cam = behind();
            cam.mode = c.mode;
            cam.origin = origin::SlowLook{};
            const Random before = world.random;
            const Focus focus = standing(world, c.held);
            if (through_set_mode)
                ASSERT_TRUE(cam.set_mode(0, focus, context, world.random).ok());
            else
                ASSERT_TRUE(cam.normal(focus, world.math).ok());
            EXPECT_EQ(cam.mode, c.mode_after);
            EXPECT_EQ(cam.origin, c.origin_after);
            // Seen from +x and +z: an eighth of a turn from the actor's facing.
            const std::array<int16_t, 2> offsets =
                c.offsets_entered ? std::array<int16_t, 2>{0, int16_t(angles(cam.position, cam.reference, world.math)->yaw)}
                                  : behind().direction;
            EXPECT_EQ(cam.direction, offsets);
            EXPECT_EQ(world.random, before);
        }
    }
}

TEST(Camera, LookOffsetsAreRelativeToTheFacing) {
    struct Case {
        std::string name;
        int16_t facing;
        std::optional<int16_t> look_pitch;
        std::array<int16_t, 2> direction;
    };
    // From (0, 0, 1000) to the origin the view yaw is 0 (looking along -z).
    const std::vector<Case> cases = {
        {"facing the view", 0, std::nullopt, {0, 0}},
        {"facing left", 1000, std::nullopt, {0, -1000}},
        {"folded past a half turn", -3000, std::nullopt, {0, -1096}},
        {"folded the other way", 2500, std::nullopt, {0, 1596}},
        {"exactly a half turn", 2048, std::nullopt, {0, -2048}},
        {"the user's pitch", 1000, int16_t(-300), {-300, 0}},
    };
    EffectWorld world;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera cam;
        cam.position = {0, 0, 1000};
        cam.look_pitch = c.look_pitch;
        Focus focus = standing(world, kLookButton);
        focus.rotation = {0, c.facing, 0};
        ASSERT_TRUE(cam.normal(focus, world.math).ok());
        EXPECT_EQ(cam.direction, c.direction);
    }
}

TEST(Camera, LookRequestsAndStoredModes) {
    struct Case {
        uint8_t requested;
        uint8_t mode_before;
        uint8_t mode_after;
        Origin origin_after;
        std::array<int16_t, 2> direction;  // {} when entered from the view, behind()'s when kept
    };
    EffectWorld world;
    const auto context = world.camera_context();
    const Camera start = behind();
    const std::array<int16_t, 2> entered{0, angles(start.position, start.reference, world.math)->yaw};
    const std::vector<Case> cases = {
        {1, 0, 1, origin::Look{}, entered},
        {3, 0, 1, origin::SlowLook{}, entered},
        {3, 1, 1, origin::SlowLook{}, start.direction},
        {1, 13, 1, origin::Look{}, start.direction},
        {15, 0, 1, origin::CentredLook{}, {0, 0}},
        {15, 13, 1, origin::CentredLook{}, {0, 0}},
        {2, 0, 2, origin::Initial{}, start.direction},
        {13, 1, 13, origin::Initial{}, start.direction},
        {17, 4, 17, origin::Initial{}, start.direction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(morvek_assets::format("request {} from mode {}", c.requested, c.mode_before));
        Camera cam = start;
        cam.mode = c.mode_before;
        ASSERT_TRUE(cam.set_mode(c.requested, standing(world), context, world.random).ok());
        EXPECT_EQ(cam.mode, c.mode_after);
        EXPECT_EQ(cam.origin, c.origin_after);
        EXPECT_EQ(cam.direction, c.direction);
        EXPECT_FALSE(cam.snap);
    }
    EXPECT_EQ(world.random.calls, 0u);
}

TEST(Camera, ModeOf18OrMoreIsRefusedUnchanged) {
    EffectWorld world;
    const auto context = world.camera_context();
    for (const uint8_t requested : {uint8_t(18), uint8_t(255)}) {
        Camera cam = behind();
        cam.mode = 6;
        const Camera before = cam;
        const Random random = world.random;
        EXPECT_EQ(cam.set_mode(requested, standing(world), context, world.random).error(),
                  morvek_assets::format("Invalid camera mode {}", requested));
        EXPECT_EQ(cam, before);
        EXPECT_EQ(world.random, random);
    }
}

// ---------------------------------------------------------------------------
// The critical camera

// A ray that stays above the plain floor for 4,000 units along -z.
constexpr morvek_assets::camera::OffsetSet kClearPose{{{0, 0, 0}, {0, 0, 100}, {0, -1000, 0}, {0, -1000, -4000}}};
// A ray straight down into the floor: blocked after about 1,500 units.
constexpr morvek_assets::camera::OffsetSet kBlockedPose{{{0, 0, 0}, {0, 0, 100}, {0, -1000, 0}, {0, 3000, 0}}};

// A seed whose next draw makes pose 3 the first tried (order 3, 0, 1, 2).
Random first_pose_3() {
    for (uint32_t seed = 1;; ++seed) {
        Random r(seed);
        r.next();
        if ((((r.seed >> 16) + 1) & 3) == 3) return Random(seed);
    }
}

TEST(Camera, CriticalModeTakesTheFirstClearPoseInDrawOrder) {
    struct Case {
        std::string name;
        std::set<size_t> blocked;
        int16_t facing;
        bool taken;
        size_t index;  // the origin's pose index afterwards
    };
    const std::vector<Case> cases = {
        {"the drawn pose", {}, 0, true, 3},
        {"the next one, wrapping", {3}, 0, true, 0},
        {"the opposite one", {3, 0}, 0, true, 1},
        {"the last one", {3, 0, 1}, 0, true, 2},
        {"none clear", {0, 1, 2, 3}, 0, false, 0},
        // Turned a quarter, every ray leaves the floor sideways.
        {"rays placed in the actor's frame", {}, 1024, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectWorld world;
        world.random = first_pose_3();
        Camera cam = behind();
        cam.mode = 6;
        for (size_t k = 0; k < 4; ++k) cam.tables.random_offsets[k] = c.blocked.count(k) ? kBlockedPose : kClearPose;
        Focus focus = standing(world);
        focus.rotation = {0, c.facing, 0};
        const uint64_t calls = world.random.calls;
        ASSERT_TRUE(cam.set_mode(4, focus, world.camera_context(), world.random).ok());
        EXPECT_EQ(world.random.calls, calls + 1);
        EXPECT_EQ(cam.origin, Origin(origin::Critical{c.index}));
        EXPECT_EQ(cam.mode, c.taken ? 4 : 6);
        EXPECT_EQ(cam.snap, c.taken);
        EXPECT_EQ(cam.direction, behind().direction);
    }
}

TEST(Camera, CriticalModePassesTerrainErrorsOn) {
    EffectWorld world;
    Camera cam = behind();
    cam.tables.random_offsets[0] = {{{0, 0, 0}, {0, 0, 0}, {0, -1000, 0}, {0, -1000, 0}}};
    cam.tables.random_offsets[1] = cam.tables.random_offsets[2] = cam.tables.random_offsets[3] =
        cam.tables.random_offsets[0];
    EXPECT_EQ(cam.set_mode(4, standing(world), world.camera_context(), world.random).error(),
              "Ground ray has a zero or negative step");
    EXPECT_EQ(cam.mode, 0);
    EXPECT_EQ(world.random.calls, 1u);
}

// ---------------------------------------------------------------------------
// The floor's pitch

TEST(Camera, TerrainPitchAlongTheFacing) {
    const math::Math& math = morvek_test::synthetic_math();
    struct Case {
        std::string name;
        uint16_t orientation;
        int16_t scale;
        int16_t facing;
        std::optional<int16_t> drop;  // D; the pitch is atan2(10 D, 256), clamped
        int16_t pitch;                // when `drop` is absent
    };
    // The floor's bounds are 0..99 in terrain units on both axes; the actor
    // stands at x = z = 500 world units, and looks 256 units ahead.
    const std::vector<Case> cases = {
        {"along z, falling ahead", 0x8000, 20, 0, -6, 0},
        {"along z, facing back", 0x8000, 20, 2048, 5, 0},
        {"along z, facing sideways", 0x8000, 20, 1024, 0, 0},
        {"along x", 0x4000, 20, 1024, -6, 0},
        {"along x, facing along z", 0x7FFF, 20, 0, 0, 0},
        {"steepest drop kept, clamped", 0x8000, 265, 0, std::nullopt, -341},
        {"steeper drop levels out", 0x8000, 269, 0, std::nullopt, 0},
        {"steep rise clamped", 0xBFFF, -265, 0, std::nullopt, 341},
        {"flat", 0x0000, 265, 0, std::nullopt, 0},
        {"both slope bits are flat", 0xC000, 265, 0, std::nullopt, 0},
        {"below the x bit is flat", 0x3FFF, 265, 1024, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AreaMap map = morvek_test::terrain_map({{100, {flat_node(0, 0, 99, 99, 0, c.orientation, 0xFFFF, c.scale)}}});
        Focus focus;
        focus.position = {500, 0, 500};
        focus.rotation = {0, c.facing, 0};
        focus.floor = map.rows[0].node_offset(0);
        const int16_t expected = c.drop ? math.atan2(10 * *c.drop, 256).value() : c.pitch;
        EXPECT_EQ(terrain_pitch(focus, map, math).value(), expected);
    }
}

TEST(Camera, TerrainPitchRefusals) {
    const math::Math& math = morvek_test::synthetic_math();
    Node node = flat_node(0, 0, 99, 99, 0, 0x8000, 0xFFFF, 100);
    // A record written with an empty z span (z1 = z0 - 1).
    AreaMap map = morvek_test::terrain_map({{100, {node}}});
    node.bounds[3] = -1;
    node.store(map.bytes.data() + map.rows[0].node_offset(0));
    Focus focus;
    focus.position = {500, 0, 500};
    focus.floor = map.rows[0].node_offset(0);
    EXPECT_EQ(terrain_pitch(focus, map, math).error(), "Zero camera slope span");
    // An x slope never looks at the z span.
    node.attributes = 0x4000;
    node.store(map.bytes.data() + focus.floor);
    EXPECT_TRUE(terrain_pitch(focus, map, math).ok());
    // A floor offset from a damaged save state is reported, never read.
    for (const uint64_t offset : {uint64_t(map.bytes.size() - 15), uint64_t(map.bytes.size()), uint64_t(1) << 40}) {
        focus.floor = offset;
        EXPECT_EQ(terrain_pitch(focus, map, math).error(),
                  morvek_assets::format("Missing asset bytes {}+16, length {}", offset, map.bytes.size()));
    }
}

// ---------------------------------------------------------------------------
// Aiming

TEST(Camera, SnapTargetStopsAtAWall) {
    EffectWorld world;
    Camera cam;
    cam.position = {kFloorX, -500, 3000};
    cam.reference = {kFloorX + 1000, -500, 3000};  // along +x toward the raised floor at x 4000
    const int32_t dx = world.math.normalize_vector({1000, 0, 0}).x / 32;
    ASSERT_GT(dx, 100);
    const Vector3<int32_t> aim{9, 9, 9};
    ASSERT_TRUE(cam.snap_target(aim, world.camera_context()).ok());
    // The first point past x 4000 has no floor it can stand on; the point
    // before it is the answer.
    EXPECT_EQ(cam.target.y, -500);
    EXPECT_EQ(cam.target.z, 3000);
    EXPECT_GE(cam.target.x, 4000 - dx);
    EXPECT_LT(cam.target.x, 4000);
    EXPECT_EQ((cam.target.x - kFloorX) % dx, 0);
    EXPECT_EQ(cam.position, (Vector3<int32_t>{kFloorX, -500, 3000}));
}

TEST(Camera, SnapTargetWalksAtMost100Steps) {
    EffectWorld world;
    const Vector3<int32_t> view{0, -3000, 3000};  // up and along +z
    const Vector3<int32_t> unit = world.math.normalize_vector(view);
    const int32_t dz = unit.z / 32;
    ASSERT_GT(dz, 0);
    const Vector3<int32_t> aim{9, 9, 9};
    // The floor ends at z 9999: the 100th step may leave it, the 99th may not.
    struct Case {
        int32_t start_z;
        bool clear;
    };
    for (const Case c : {Case{9999 - 99 * dz, true}, Case{10000 - 99 * dz, false}}) {
        SCOPED_TRACE(c.start_z);
        Camera cam;
        cam.position = {kFloorX, -500, c.start_z};
        cam.reference = {kFloorX, -500 + view.y, c.start_z + view.z};
        ASSERT_TRUE(cam.snap_target(aim, world.camera_context()).ok());
        if (c.clear)
            EXPECT_EQ(cam.target, aim);
        else
            EXPECT_EQ(cam.target.z, c.start_z + 98 * dz);
    }
}

// ---------------------------------------------------------------------------
// Stored form

TEST(Camera, StoredFormRoundTripsAndRefusesBadModes) {
    Camera cam = behind();
    cam.target = {-4, 5, -6};
    cam.mode = 17;
    cam.origin = origin::Critical{3};
    cam.look_pitch = -120;
    cam.snap = true;
    cam.view.rotation[1][2] = -77;
    cam.view.translation = {100000, -2, 3};
    cam.smoothing = {Smooth{5, 10, 200, {1, -2, 3}}, Smooth{-3, 0, 1, {0, 0, -4096}}};
    cam.tables.random_offsets[2][3] = {-7, 8, 9};
    cam.tables.initial_b = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(codec::decode<Camera>(codec::encode(cam)).value(), cam);
    for (const Origin o : {Origin(origin::Initial{}), Origin(origin::Look{}), Origin(origin::CentredLook{}),
                           Origin(origin::SlowLook{})}) {
        Camera other = cam;
        other.origin = o;
        EXPECT_EQ(codec::decode<Camera>(codec::encode(other)).value(), other);
    }

    // Zero points take one byte per component: the mode is byte 9 and the
    // origin's variant byte 10.
    std::vector<uint8_t> plain = codec::encode(Camera{});
    morvek_test::expect_refused<Camera>(
        plain, {{"mode 18", 9, 18, "Invalid camera mode 18"}, {"origin 5", 10, 5, "Unknown variant index 5"}});
    plain[9] = 17;
    plain[10] = 4;
    plain.insert(plain.begin() + 11, 3);
    const Camera read = codec::decode<Camera>(plain).value();
    EXPECT_EQ(read.mode, 17);
    EXPECT_EQ(read.origin, Origin(origin::Critical{3}));
}

}  // namespace
}  // namespace morvek_core::camera
