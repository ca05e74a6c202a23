/*
 * Drives the camera through mode requests and per-update advances and compares its eye, look-at
 * point, view and stored bytes with worked values. A request settles the mode and its origin; an
 * advance then picks a pose from the mode and the actor's state, samples a ray against the
 * terrain, smooths both points and rebuilds the view. Most cases use a small world with a plain
 * floor, whose terrain, cursor, random generator and models reach the camera through a context.
 * The last test runs the same path through the game's own step.
 */
#include "core/camera/camera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/format.h"
#include "core/game/game.h"
#include "core/random.h"
#include "core/terrain.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/codec_checks.h"
#include "tests/support/json_checks.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/printers.h"

namespace morvek_core::camera {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::terrain::AreaMap;
using morvek_assets::terrain::Node;
using morvek_test::EffectWorld;
using morvek_test::flat_node;
using morvek_test::kFloorX;
using morvek_test::kRaisedY;
using random::Random;

// The actor stands on the plain floor facing 0 (toward -z), 5,000 units
// from either end of it.
Focus standing(const EffectWorld& world, uint16_t held = 0) {
    // The rotation keeps its default, which is the facing of 0. The floor is a byte offset into
    // the terrain data, so it has to come from the world the focus is used with.
    Focus f;
    f.position = {kFloorX, 0, 5000};
    f.held = held;
    f.floor = world.floor_node();
    return f;
}

// A camera behind and above the actor, looking at it from +x and +z.
Camera behind() {
    // The direction is a marker: no calculation in these tests yields 77 and -99, so finding them
    // afterwards shows that the look offsets were left alone.
    Camera c;
    c.position = {kFloorX + 3000, -2000, 6000};
    c.reference = {kFloorX, -1000, 3000};
    c.direction = {77, -99};
    return c;
}

// Angles count 4096 to a full turn. Yaw 0 looks along -z and 1024, a quarter turn, along -x.
TEST(Camera, AnglesOfADirection) {
    const math::Math& math = morvek_test::synthetic_math();
    EXPECT_EQ(angles({0, 0, 0}, {0, 0, -1000}, math).value(), (Angles{0, 0}));
    EXPECT_EQ(angles({0, 0, 0}, {-1000, 0, 0}, math).value(), (Angles{0, 1024}));
    EXPECT_EQ(angles({0, 0, 0}, {0, 0, 1000}, math).value(), (Angles{0, 2048}));
    // y grows downward: looking down is a positive pitch.
    EXPECT_EQ(angles({0, 0, 0}, {0, 1000, 0}, math).value(), (Angles{1024, 0}));
    EXPECT_EQ(angles({0, 0, 0}, {0, -1000, 0}, math).value(), (Angles{-1024, 0}));
    // The height difference is 2147483648, one more than an int32_t holds, so the call must return
    // an error instead of an angle with the wrong sign.
    EXPECT_EQ(angles({0, INT32_MIN, 0}, {0, 0, 0}, math).error(), "ratan2 y overflow");
}

// Without the look button a camera drops back to mode 0 and keeps its origin. With it, the camera
// goes to mode 1, and the look offsets are taken from the current view unless it was already in
// mode 1 or 13.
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
        // Requesting mode 0 must behave just like calling normal() directly, so both routes share
        // one table of results.
        for (const bool through_set_mode : {false, true}) {
            SCOPED_TRACE(c.name + (through_set_mode ? " (set_mode 0)" : " (normal)"));
            Camera cam = behind();
            cam.mode = c.mode;
            // An origin that the button does not produce, so a row expecting SlowLook proves the
            // origin was kept and a row expecting Look proves it was written.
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
            // Comparing the whole generator shows that neither route draws a random number, which
            // would shift the results of later draws.
            EXPECT_EQ(world.random, before);
        }
    }
}

// The yaw offset is the view's yaw minus the actor's facing, folded into -2048..2047. A facing of
// -3000 gives 3000, then 3000 - 4096 = -1096; a facing of 2500 gives -2500 + 4096 = 1596. When a
// look pitch is set it becomes the pitch offset and the yaw offset is 0, whatever the facing.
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
        // The reference stays at the origin by default, which fixes the view yaw at 0 and leaves
        // the facing as the one thing that changes the yaw.
        cam.position = {0, 0, 1000};
        cam.look_pitch = c.look_pitch;
        Focus focus = standing(world, kLookButton);
        focus.rotation = {0, c.facing, 0};
        ASSERT_TRUE(cam.normal(focus, world.math).ok());
        EXPECT_EQ(cam.direction, c.direction);
    }
}

// Requests 1, 3 and 15 all store mode 1 and differ only in the origin they record. Requests 2, 13
// and 17 store their own number and leave the offsets alone. Request 15 centres the offsets even
// when coming from mode 13, where request 1 would keep them.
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
    // The actor faces 0, so the entered yaw offset is simply the yaw from eye to look-at point,
    // with a pitch of 0.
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
        // None of these requests asks for a jump; that is left to a critical request that finds a
        // clear pose.
        EXPECT_FALSE(cam.snap);
    }
    // The world is shared by the rows, so a zero count here covers all nine requests.
    EXPECT_EQ(world.random.calls, 0u);
}

TEST(Camera, ModeOf18OrMoreIsRefusedUnchanged) {
    EffectWorld world;
    const auto context = world.camera_context();
    // 18 is the first refused number and 255 the largest a byte can hold. Mode 17 is still
    // accepted.
    for (const uint8_t requested : {uint8_t(18), uint8_t(255)}) {
        Camera cam = behind();
        cam.mode = 6;
        const Camera before = cam;
        const Random random = world.random;
        EXPECT_EQ(cam.set_mode(requested, standing(world), context, world.random).error(),
                  morvek_assets::format("Invalid camera mode {}", requested));
        // The number is checked before anything is written, so a refused request leaves both the
        // camera and the generator as they were.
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
    // The search advances a trial generator once and looks at bits 16 and 17 of its seed: they
    // must be 2, since (2 + 1) & 3 is 3. It then returns a fresh generator with that seed, so the
    // draw is still to come when the camera makes it.
    for (uint32_t seed = 1;; ++seed) {
        Random r(seed);
        r.next();
        if ((((r.seed >> 16) + 1) & 3) == 3) return Random(seed);
    }
}

// A request for mode 4 draws a starting pose once and then tries the four in turn, wrapping from 3
// to 0. With poses 3 and 0 blocked, pose 1 is taken.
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
        // Blocking is done purely through the shape of each pose's ray; the terrain is the same in
        // all rows.
        for (size_t k = 0; k < 4; ++k) cam.tables.random_offsets[k] = c.blocked.count(k) ? kBlockedPose : kClearPose;
        Focus focus = standing(world);
        focus.rotation = {0, c.facing, 0};
        const uint64_t calls = world.random.calls;
        ASSERT_TRUE(cam.set_mode(4, focus, world.camera_context(), world.random).ok());
        // One draw per request, however many poses are tried. A draw per try would change the
        // random sequence with the terrain.
        EXPECT_EQ(world.random.calls, calls + 1);
        // If no pose is clear the origin still becomes Critical, with index 0 and not the last
        // pose tried, which is 2. The mode then stays 6 and no jump is asked for.
        EXPECT_EQ(cam.origin, Origin(origin::Critical{c.index}));
        EXPECT_EQ(cam.mode, c.taken ? 4 : 6);
        EXPECT_EQ(cam.snap, c.taken);
        EXPECT_EQ(cam.direction, behind().direction);
    }
}

TEST(Camera, CriticalModePassesTerrainErrorsOn) {
    EffectWorld world;
    Camera cam = behind();
    // The last two vectors are the ray's ends. Being equal they give it no length, and copying the
    // pose to all four slots makes the outcome independent of the draw.
    cam.tables.random_offsets[0] = {{{0, 0, 0}, {0, 0, 0}, {0, -1000, 0}, {0, -1000, 0}}};
    cam.tables.random_offsets[1] = cam.tables.random_offsets[2] = cam.tables.random_offsets[3] =
        cam.tables.random_offsets[0];
    EXPECT_EQ(cam.set_mode(4, standing(world), world.camera_context(), world.random).error(),
              "Ground ray has a zero or negative step");
    EXPECT_EQ(cam.mode, 0);
    // The draw comes before the ray is cast, so it is spent even though the request fails.
    EXPECT_EQ(world.random.calls, 1u);
}

// ---------------------------------------------------------------------------
// The floor's pitch

TEST(Camera, TerrainPitchAlongTheFacing) {
    // The pitch compares the floor's height under the actor with the height 256 units ahead. The
    // top two bits of the orientation choose the axis: 0x8000 to 0xBFFF slopes along z, 0x4000 to
    // 0x7FFF along x, and anything else is flat.
    const math::Math& math = morvek_test::synthetic_math();
    struct Case {
        std::string name;
        uint16_t orientation;
        int16_t scale;
        int16_t facing;
        // D is in terrain units of ten world units each, hence the factor 10. The same slope gives
        // -6 one way and 5 the other, so facing back is not an exact mirror of facing ahead.
        std::optional<int16_t> drop;  // D; the pitch is atan2(10 D, 256), clamped
        // The limit is 341, about 30 degrees. Rises beyond it are clamped, but a drop is clamped
        // only up to a point: scale 265 still gives -341, while 269 gives 0.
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
        // The expected angle uses the same arctangent table as the code under test, so the rows
        // check the height difference and not the table's precision.
        const int16_t expected = c.drop ? math.atan2(10 * *c.drop, 256).value() : c.pitch;
        EXPECT_EQ(terrain_pitch(focus, map, math).value(), expected);
    }
}

TEST(Camera, TerrainPitchRefusals) {
    const math::Math& math = morvek_test::synthetic_math();
    Node node = flat_node(0, 0, 99, 99, 0, 0x8000, 0xFFFF, 100);
    // A record written with an empty z span (z1 = z0 - 1).
    AreaMap map = morvek_test::terrain_map({{100, {node}}});
    // The map is built from a good node first and the record is then overwritten in place. The
    // span is z1 - z0 + 1, here -1 - 0 + 1 = 0, which cannot serve as a divisor.
    node.bounds[3] = -1;
    node.store(map.bytes.data() + map.rows[0].node_offset(0));
    Focus focus;
    focus.position = {500, 0, 500};
    focus.floor = map.rows[0].node_offset(0);
    EXPECT_EQ(terrain_pitch(focus, map, math).error(), "Zero camera slope span");
    // An x slope never looks at the z span.
    node.attributes = 0x4000;
    // The z span is still empty at this point; only the axis bits have changed.
    node.store(map.bytes.data() + focus.floor);
    EXPECT_TRUE(terrain_pitch(focus, map, math).ok());
    // A floor offset from a damaged save state is reported, never read.
    for (const uint64_t offset : {uint64_t(map.bytes.size() - 15), uint64_t(map.bytes.size()), uint64_t(1) << 40}) {
        // A floor record takes 16 bytes. The first offset leaves 15 of them, the second starts
        // right at the end, and the third needs more than 32 bits, so a check on a narrowed offset
        // would miss it.
        focus.floor = offset;
        EXPECT_EQ(terrain_pitch(focus, map, math).error(),
                  morvek_assets::format("Missing asset bytes {}+16, length {}", offset, map.bytes.size()));
    }
}

// ---------------------------------------------------------------------------
// Aiming

TEST(Camera, SnapTargetStopsAtAWall) {
    // The camera walks from the eye toward the look-at point in fixed steps and sets its target to
    // the last point that passed. Only a walk with no obstacle yields the aim that was handed in.
    EffectWorld world;
    Camera cam;
    cam.position = {kFloorX, -500, 3000};
    cam.reference = {kFloorX + 1000, -500, 3000};  // along +x toward the raised floor at x 4000
    // A step is a thirty-second of the unit vector. With 4096 standing for one, that is about 128
    // units.
    const int32_t dx = world.math.normalize_vector({1000, 0, 0}).x / 32;
    ASSERT_GT(dx, 100);
    // A point far off the walked line, so it cannot be mistaken for a stopping point.
    const Vector3<int32_t> aim{9, 9, 9};
    ASSERT_TRUE(cam.snap_target(aim, world.camera_context()).ok());
    // The first point past x 4000 has no floor it can stand on; the point
    // before it is the answer.
    EXPECT_EQ(cam.target.y, -500);
    EXPECT_EQ(cam.target.z, 3000);
    // The stop lies less than one step short of the wall, and the remainder check below confirms
    // that it is a whole number of steps from the eye.
    EXPECT_GE(cam.target.x, 4000 - dx);
    EXPECT_LT(cam.target.x, 4000);
    EXPECT_EQ((cam.target.x - kFloorX) % dx, 0);
    // Only the target moves; the eye must stay where it was.
    EXPECT_EQ(cam.position, (Vector3<int32_t>{kFloorX, -500, 3000}));
}

TEST(Camera, SnapTargetWalksAtMost100Steps) {
    EffectWorld world;
    // The slant is needed for the length of the walk. Straight along z a step is about 128, and 99
    // of them would be longer than the 10,000-unit floor; at this angle a step advances roughly 90
    // in z. Going up also keeps the walk clear of the floor.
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
    // From the first start the 99th step lands on z 9999, the last place with floor. One unit
    // further on it lands on 10000 and fails, which leaves the 98th step as the target.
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
    // Fields get distinct, non-default values, many of them negative, so a swapped, dropped or
    // unsigned field would show up in the comparison.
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
    // Critical was covered above and carries an index; these four variants have no data of their
    // own.
    for (const Origin o : {Origin(origin::Initial{}), Origin(origin::Look{}), Origin(origin::CentredLook{}),
                           Origin(origin::SlowLook{})}) {
        Camera other = cam;
        other.origin = o;
        EXPECT_EQ(codec::decode<Camera>(codec::encode(other)).value(), other);
    }

    // Zero points take one byte per component: the mode is byte 9 and the
    // origin's variant byte 10.
    std::vector<uint8_t> plain = codec::encode(Camera{});
    // The nine bytes in front of the mode are three points of three components. Each row changes
    // one byte of a good encoding at the given offset and expects the given message.
    morvek_test::expect_refused<Camera>(
        plain, {{"mode 18", 9, 18, "Invalid camera mode 18"}, {"origin 5", 10, 5, "Unknown variant index 5"}});
    plain[9] = 17;
    plain[10] = 4;
    // Variant 4 is Critical, whose pose index follows the variant byte. The byte has to be
    // inserted, not overwritten, or the fields after it would be read one place too early.
    plain.insert(plain.begin() + 11, 3);
    const Camera read = codec::decode<Camera>(plain).value();
    EXPECT_EQ(read.mode, 17);
    EXPECT_EQ(read.origin, Origin(origin::Critical{3}));
}

// ---------------------------------------------------------------------------
// The view and the rotations

// A point in view space.
Vector3<int32_t> in_view(const math::Matrix& view, const Vector3<int32_t>& p) {
    // The rotation is applied without the translation, which is then added by hand. The eye should
    // come out near zero and the look-at point on the +z axis.
    const Vector3<int32_t> r = view.apply_large(p);
    return {r.x + view.translation.x, r.y + view.translation.y, r.z + view.translation.z};
}

// Table roots and 12-bit rotations make the results inexact, so each row states its own slack. The
// listed distance is the true one: for the fifth row the differences 500, 2100 and 1900 give about
// 2876.
TEST(Camera, ViewMatrixPutsTheLookAtPointAheadOfTheEye) {
    struct Case {
        std::string name;
        Vector3<int32_t> eye;
        Vector3<int32_t> look_at;
        int32_t distance;
        int32_t slack;  // off the view's axis, or off the distance
    };
    const std::vector<Case> cases = {
        {"from +z", {0, 0, 1000}, {0, 0, 0}, 1000, 25},
        {"from +x", {1000, 0, 0}, {0, 0, 0}, 1000, 25},
        {"from -z", {0, 0, -1000}, {0, 0, 0}, 1000, 25},
        {"down from above", {0, -1000, 0}, {0, 0, 0}, 1000, 25},
        {"below, behind and aside", {300, 2000, -1500}, {-200, -100, 400}, 2876, 70},
        // The direction is measured on coordinates scaled down by 64, to
        // about 1 in 60.
        {"far from the origin", {2000000, -300000, 1500000}, {2003000, -296000, 1500000}, 5000, 250},
    };
    const math::Math& math = morvek_test::synthetic_math();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::Matrix view = view_matrix(c.eye, c.look_at, 0, math).value();
        const Vector3<int32_t> eye = in_view(view, c.eye);
        const Vector3<int32_t> ahead = in_view(view, c.look_at);
        // The eye is held to a total error of 4 in all rows, even far from the origin, while the
        // direction is allowed to be much rougher.
        EXPECT_LE(std::abs(eye.x) + std::abs(eye.y) + std::abs(eye.z), 4);
        EXPECT_LE(std::abs(ahead.x), c.slack);
        EXPECT_LE(std::abs(ahead.y), c.slack);
        EXPECT_NEAR(ahead.z, c.distance, c.slack);
    }
    // Looking along +z the frame is the world's.
    EXPECT_EQ(view_matrix({0, 0, -1024}, {0, 0, 0}, 0, math).value(), (math::Matrix{math::kIdentityRotation, {0, 0, 1024}}));
}

TEST(Camera, ViewMatrixRollAndRefusals) {
    const math::Math& math = morvek_test::synthetic_math();
    // -roll / 360 is the angle: a quarter turn.
    constexpr int32_t kQuarterRoll = -1024 * 360;
    // With 4096 as one, this matrix turns +x to +y about the view axis.
    const math::Rotation quarter{{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}};
    // An eye on its look-at point gives the roll alone, without a translation.
    EXPECT_EQ(view_matrix({7, -8, 9}, {7, -8, 9}, 0, math).value(), math::Matrix{});
    EXPECT_EQ(view_matrix({7, -8, 9}, {7, -8, 9}, kQuarterRoll, math).value(), (math::Matrix{quarter, {}}));
    // The eye lies on the view axis, so the roll turns the frame without changing the translation
    // of 1024.
    EXPECT_EQ(view_matrix({0, 0, -1024}, {0, 0, 0}, kQuarterRoll, math).value(), (math::Matrix{quarter, {0, 0, 1024}}));
    // INT32_MIN has no positive counterpart in 32 bits, so it is refused in the eye as well as in
    // the look-at point. The third pair is equal and ordinary, and shows that two coinciding
    // points are no error.
    for (const auto& [eye, look_at] : {std::pair<Vector3<int32_t>, Vector3<int32_t>>{{INT32_MIN, 0, 0}, {0, 0, 0}},
                                       {{0, 0, 0}, {0, 0, INT32_MIN}},
                                       {{0, 0, 0}, {0, 0, 0}}}) {
        const auto view = view_matrix(eye, look_at, 0, math);
        if (eye == look_at)
            EXPECT_TRUE(view.ok());
        else
            EXPECT_EQ(view.error(), "Camera coordinate magnitude overflow");
    }
    // The two coordinates lie almost 2^32 apart and are still accepted: the limit applies to each
    // coordinate and not to their difference.
    EXPECT_TRUE(view_matrix({INT32_MAX, 0, 0}, {-INT32_MAX, 0, 0}, 0, math).ok());
}

// Results are clamped to 16 bits and do not wrap. An eighth of a turn brings x = z = 32767 onto
// one axis with a length of about 46340, which becomes 32767; the negative case stops at -32768.
TEST(Camera, RotateShortTurnsAndSaturates) {
    struct Case {
        std::string name;
        Vector3<int16_t> angles;
        Vector3<int16_t> v;
        Vector3<int16_t> turned;
    };
    const std::vector<Case> cases = {
        {"no turn", {0, 0, 0}, {100, -200, 300}, {100, -200, 300}},
        {"a quarter yaw turns +x to -z", {0, 1024, 0}, {1000, 0, 0}, {0, 0, -1000}},
        {"and +z to +x", {0, 1024, 0}, {0, 0, 1000}, {1000, 0, 0}},
        {"a quarter pitch turns +y to +z", {1024, 0, 0}, {0, 1000, 0}, {0, 0, 1000}},
        {"saturated high", {0, 512, 0}, {32767, 0, 32767}, {32767, 0, 0}},
        {"saturated low", {0, 512, 0}, {-32767, 0, -32767}, {-32768, 0, 0}},
    };
    const math::Math& math = morvek_test::synthetic_math();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rotate_short(math, c.angles, c.v), c.turned);
    }
}

// ---------------------------------------------------------------------------
// Smoothing

TEST(Camera, SmoothStepFollowsItsDirection) {
    // The new speed is the old one scaled by how well the directions agree, plus the acceleration,
    // and at most the distance shifted right. The scale is (1 + cosine) / 2: the full speed
    // straight on, half across, none on a reversal. So 100 across gives 50 + 10 = 60, and a
    // distance of 512 with shift 2 allows no more than 128.
    struct Case {
        std::string name;
        Smooth smooth;
        Vector3<int32_t> distance;
        // The step is the distance times the speed over the length, cut toward zero. For (384,
        // -512, 0), length 640 and speed 3, that is 1.8 and -2.4, so 1 and -2.
        Vector3<int32_t> step;
        // The smoother is its own memory: each update stores the new speed and the distance as the
        // direction for the next. A zero distance returns early and keeps both.
        Smooth after;
    };
    // Lengths whose table square roots are exact: 128, 512, 640, 1024.
    const std::vector<Case> cases = {
        {"zero distance changes nothing", {2, 10, 7, {1, 2, 3}}, {0, 0, 0}, {0, 0, 0}, {2, 10, 7, {1, 2, 3}}},
        {"from rest the step is the acceleration", {2, 10, 0, {}}, {1024, 0, 0}, {10, 0, 0}, {2, 10, 10, {1024, 0, 0}}},
        {"straight on it grows by it", {2, 10, 10, {1024, 0, 0}}, {1024, 0, 0}, {20, 0, 0}, {2, 10, 20, {1024, 0, 0}}},
        {"across it keeps half the speed", {2, 10, 100, {0, 0, 1024}}, {1024, 0, 0}, {60, 0, 0}, {2, 10, 60, {1024, 0, 0}}},
        {"a reversal starts again", {2, 10, 100, {128, 0, 0}}, {-128, 0, 0}, {-10, 0, 0}, {2, 10, 10, {-128, 0, 0}}},
        // Dot x 4096 wraps to 0 for this long reversal: taken as a right angle.
        {"a long reversal wraps", {2, 10, 100, {1024, 0, 0}}, {-1024, 0, 0}, {-60, 0, 0}, {2, 10, 60, {-1024, 0, 0}}},
        {"the shift limits the step", {2, 1000, 100, {1024, 0, 0}}, {512, 0, 0}, {128, 0, 0}, {2, 1000, 128, {512, 0, 0}}},
        {"only five bits of shift", {34, 1000, 0, {}}, {1024, 0, 0}, {256, 0, 0}, {34, 1000, 256, {1024, 0, 0}}},
        {"components truncated", {0, 3, 0, {}}, {384, -512, 0}, {1, -2, 0}, {0, 3, 3, {384, -512, 0}}},
        // The direction is the distance cut to 16 bits, the length the whole:
        // 131,072 long (measured in 256ths), it points along +z alone.
        {"cut to 16 bits", {4, 5000, 0, {}}, {131072, 0, 1024}, {0, 0, 39}, {4, 5000, 5000, {0, 0, 1024}}},
    };
    const math::Math& math = morvek_test::synthetic_math();
    // A start away from the origin shows that the step depends on the difference of the points and
    // not on where they lie.
    const Vector3<int32_t> from{5, -7, 11};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table row stays untouched because delta() changes the object it is called on.
        Smooth smooth = c.smooth;
        const Vector3<int32_t> to{from.x + c.distance.x, from.y + c.distance.y, from.z + c.distance.z};
        EXPECT_EQ(smooth.delta(from, to, math).value(), c.step);
        EXPECT_EQ(smooth, c.after);
    }
}

TEST(Camera, SmoothStepWithAnotherLength) {
    const math::Math& math = morvek_test::synthetic_math();
    // Measured along the axes, (384, -512, 0) is 896 long; straight, 640.
    const Length along_axes = [](const Vector3<int32_t>& v) { return std::abs(v.x) + std::abs(v.y) + std::abs(v.z); };
    // The length enters as a divisor, so a longer measure gives a shorter step: 384 × 448 / 896 is
    // 192 here, against 384 × 448 / 640 = 268 with the straight length below.
    Smooth measured{0, 448, 0, {}};
    EXPECT_EQ(measured.delta_with_length({0, 0, 0}, {384, -512, 0}, along_axes).value(), (Vector3<int32_t>{192, -256, 0}));
    Smooth straight{0, 448, 0, {}};
    EXPECT_EQ(straight.delta({0, 0, 0}, {384, -512, 0}, math).value(), (Vector3<int32_t>{268, -358, 0}));

    // Lengths of 1 and -1 make the alignment's divisor -1 when Dot x 4096
    // is the smallest i32.
    const Length odd = [](const Vector3<int32_t>& v) { return v == Vector3<int32_t>{1024, 0, 0} ? -1 : 1; };
    // The dot product is -512 × 1024 = -524288, and times 4096 that is exactly -2147483648.
    // Dividing it by 1 × -1 has no 32-bit result, so the step must return an error.
    Smooth reversed{0, 10, 0, {1024, 0, 0}};
    EXPECT_EQ(reversed.delta_with_length({0, 0, 0}, {-512, 0, 0}, odd).error(), "Camera alignment division overflow");
    // The smoother is set up afresh because a call may have changed it. With true lengths the
    // divisor is 524288 and the same product divides cleanly to -4096.
    reversed = {0, 10, 0, {1024, 0, 0}};
    EXPECT_TRUE(reversed.delta({0, 0, 0}, {-512, 0, 0}, math).ok());

    // A length of -1 and a step of -65536 make the last quotient overflow.
    const Length negative = [](const Vector3<int32_t>& v) { return v == Vector3<int32_t>{1, 0, 0} ? 1 : -1; };
    // The alignment is 32768 × 4096, which turns the speed of -4 into -65538; adding the
    // acceleration of 2 gives -65536. Times a distance of -32768 that is 2^31, and cut to 32 bits
    // it cannot be divided by -1.
    Smooth backward{0, 2, -4, {1, 0, 0}};
    EXPECT_EQ(backward.delta_with_length({0, 0, 0}, {-32768, 0, 0}, negative).error(), "Camera step division overflow");
}

TEST(Camera, SmoothJsonKeys) {
    // Keys may come in any order and an unknown one is skipped. The array form has no keys and
    // relies on the field order.
    morvek_test::expect_json_reads<Smooth>({
        {R"({"shift": 3, "acceleration": -40, "speed": 7, "before": [1, -2, 3]})", Smooth{3, -40, 7, {1, -2, 3}}},
        {R"({"before": [0, 0, 9], "speed": 0, "acceleration": 1, "shift": 0, "other": {"x": 1}})", Smooth{0, 1, 0, {0, 0, 9}}},
        {"[3, -40, 7, [1, -2, 3]]", Smooth{3, -40, 7, {1, -2, 3}}},
    });
    // The columns are part of the expected text. A missing field is noticed at the closing brace,
    // a duplicate at the end of its second key, and a bad number at its last digit. Keys are
    // case-sensitive, so "Shift" counts as unknown and the real field as missing.
    morvek_test::expect_json_refused<Smooth>({
        {R"({"shift": 3, "acceleration": 1, "speed": 7})", "missing field `before` at line 1 column 43"},
        {R"({"shift": 40000, "acceleration": 1, "speed": 7, "before": [0, 0, 0]})",
         "invalid value: integer `40000`, expected i16 at line 1 column 15"},
        {R"({"shift": 1, "shift": 2})", "duplicate field `shift` at line 1 column 20"},
        {R"({"Shift": 1, "acceleration": 1, "speed": 7, "before": [0, 0, 0]})", "missing field `shift` at line 1 column 64"},
        {"[3, -40, 7]", "invalid length 3, expected struct Smooth with 4 elements at line 1 column 11"},
    });
}

// ---------------------------------------------------------------------------
// The follow step

using Pose = morvek_assets::camera::OffsetSet;

// Aims `aim_z` behind the actor (both aim points) and casts the ray 2,000
// units back, clear of the floor: its last sample is 1,500 back.
Pose aiming(int16_t aim_z) { return {{{0, 0, aim_z}, {0, 0, aim_z}, {0, 0, 0}, {0, 0, 2000}}}; }

// Smoothers that cover any distance below 32,768 in one update.
constexpr Smooth kJump{0, 32767, 0, {}};

// The poses' frame hangs 1,550 above the actor.
Vector3<int32_t> lifted(const Focus& f, int32_t dz = 0) { return {f.position.x, f.position.y - 1550, f.position.z + dz}; }

// The pose's first two vectors are the ends of the aim line and the last two the ends of the ray.
// How far the ray gets, out of 4096, also decides how far along the aim line the camera looks.
TEST(Camera, FollowStepAimsAlongTheFreePartOfTheRay) {
    EffectWorld world;
    Camera cam;
    // With a jump pending the step returns its goals themselves, without smoothing, so they can be
    // compared exactly.
    cam.snap = true;
    // The ray runs from the pose's origin down through the floor at y 0.
    const Pose pose{{{0, 0, 0}, {0, 0, 4096}, {0, 0, 0}, {0, 4096, 0}}};
    const Focus focus = standing(world);
    const PoseDelta step = cam.pose_delta(focus, pose, world.camera_context()).value();
    // Steps of 500/4096: the fourth sample lies under the floor.
    EXPECT_EQ(step.free, 2000);
    EXPECT_EQ(step.reference, lifted(focus, 2000));
    // The eye takes the last sample that was still free: 1500 below the lifted origin, so -1550 +
    // 1500 = -50. The reported free length of 2000 is that of the blocked sample after it.
    EXPECT_EQ(step.position, (Vector3<int32_t>{kFloorX, -50, 5000}));
    // The step itself uses up the jump request.
    EXPECT_FALSE(cam.snap);

    const Pose zero_ray{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    EXPECT_EQ(cam.pose_delta(focus, zero_ray, world.camera_context()).error(), "Ground ray has a zero or negative step");
}

// Two probe points beside the eye, given in the view's frame, push it sideways when no floor lies
// under them. In the second row the probe falls at x 1000 - 1500 = -500, off the floor, and the
// eye moves by 250; a miss on the other side moves it by 1000. Misses on both sides cancel the
// push.
TEST(Camera, FollowStepKeepsTheEyeOffTheFloor) {
    struct Case {
        std::string name;
        int16_t facing;
        morvek_assets::camera::Vector c0;
        morvek_assets::camera::Vector c1;
        Vector3<int32_t> eye;
    };
    // The eye's ray ends 1,500 behind the actor at (1000, -1550, 6500); a
    // probe point over no floor counts as the eye being under the floor.
    const std::vector<Case> cases = {
        {"floor on both sides", 0, {500, 0, 0}, {-500, 0, 0}, {1000, -1550, 6500}},
        {"none at c0: a quarter step toward +x", 0, {-1500, 0, 0}, {500, 0, 0}, {1250, -1550, 6500}},
        {"none at c1: a whole step toward -x", 0, {500, 0, 0}, {-1500, 0, 0}, {0, -1550, 6500}},
        {"none at either: no step", 0, {-1500, 0, 0}, {-1500, 0, 0}, {1000, -1550, 6500}},
        // Facing -x the eye lies at (2500, -1550, 5000) and looks along -x;
        // the probe and the step turn with that view.
        {"turned with the view", 1024, {-6000, 0, 0}, {0, 0, 0}, {2500, -1550, 4750}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectWorld world;
        Camera cam;
        cam.snap = true;
        cam.tables.points[0] = c.c0;
        cam.tables.points[1] = c.c1;
        Focus focus = standing(world);
        // Facing -x, the view's right-hand side points along -z. The c0 probe then lands at z 5000
        // + 6000 = 11000, past the floor's end, and the eye shifts from z 5000 to 4750.
        focus.rotation = {0, c.facing, 0};
        const PoseDelta step = cam.pose_delta(focus, aiming(1000), world.camera_context()).value();
        EXPECT_EQ(step.position, c.eye);
        // The sideways push comes on top of a clear ray and does not alter its free length.
        EXPECT_EQ(step.free, 4096);
    }
}

// The shared world with one floor record in place of its terrain: a slope
// down along +z (scale 265), or a level floor (scale 0). The actor stands
// at (500, 0, 500) on it, facing -z.
Focus on_one_floor(EffectWorld& world, int16_t scale) {
    // Terrain and cursor have to be replaced together, since the cursor is built from the map it
    // walks. The focus then needs an offset from the new map as well.
    world.terrain = morvek_test::terrain_map({{100, {flat_node(0, 0, 99, 99, 0, 0x8000, 0xFFFF, scale)}}});
    world.cursor = terrain::Cursor(world.terrain);
    Focus f;
    f.position = {500, 0, 500};
    f.floor = world.terrain.rows[0].node_offset(0);
    return f;
}

TEST(Camera, FollowStepTiltsWithTheFloor) {
    // The ray is only 400 long because the floor ends about 500 behind the actor; the 2,000 used
    // elsewhere would run off it and blur the result.
    const Pose pose{{{0, 0, 1000}, {0, 0, 1000}, {0, 0, 0}, {0, 0, 400}}};
    EffectWorld slope;
    const Focus focus = on_one_floor(slope, 265);
    // The expected point below is worked out from an angle of 341, so the floor must really give
    // the clamped pitch.
    ASSERT_EQ(terrain_pitch(focus, slope.terrain, slope.math).value(), -341);
    Camera cam;
    cam.snap = true;
    const PoseDelta step = cam.pose_delta(focus, pose, slope.camera_context()).value();
    // The floor rises ahead, so behind the actor the pose sinks with it (y
    // grows downward).
    const auto [s, c] = slope.math.pair(341);
    // A point 1,000 behind is turned about the x axis by some 30 degrees: it sinks by about 500
    // and ends about 866 back.
    EXPECT_EQ(step.reference, (Vector3<int32_t>{500, -1550 + ((s * 1000) >> 12), 500 + ((c * 1000) >> 12)}));

    EffectWorld level;
    const Focus standing_level = on_one_floor(level, 0);
    Camera flat;
    flat.snap = true;
    EXPECT_EQ(flat.pose_delta(standing_level, pose, level.camera_context()).value().reference,
              (Vector3<int32_t>{500, -1550, 1500}));
}

// ---------------------------------------------------------------------------
// The update

// A camera whose smoothers jump and whose poses tell which one a follow step
// took: the default pose aims 50 behind the actor, mode pose k 100 (k + 1)
// behind, critical pose k 100 (k + 1) ahead.
Camera telling_poses() {
    // The look-at point works as a label here. Each pose aims at its own distance, so one
    // comparison of the reference tells which pose was chosen, while the jumping smoothers take
    // the camera there in a single update.
    Camera cam;
    cam.smoothing = {kJump, kJump};
    cam.tables.base_offsets = aiming(50);
    for (size_t k = 0; k < cam.tables.mode_offsets.size(); ++k) cam.tables.mode_offsets[k] = aiming(int16_t(100 * (k + 1)));
    for (size_t k = 0; k < cam.tables.random_offsets.size(); ++k)
        cam.tables.random_offsets[k] = aiming(int16_t(-100 * int(k + 1)));
    return cam;
}
// These three repeat the distances set in telling_poses() and have to change with them.
constexpr int16_t kDefaultAim = 50;
constexpr int16_t mode_aim(size_t k) { return int16_t(100 * (k + 1)); }
constexpr int16_t critical_aim(size_t k) { return int16_t(-100 * int(k + 1)); }

using actor::state::State;

// Some states choose a pose themselves and put the mode back to 0: swimming, crouching, hanging,
// running with its turn, and the hits. Other states leave the choice to the mode. Modes 8 and 17
// have poses of their own for one update and then fall back to 0 as well.
TEST(Camera, FollowPoseByModeAndState) {
    struct Case {
        std::string name;
        uint8_t mode;
        State state;
        // Within a state the action decides further. Of the damage actions tried, 0x1005, 0x1009
        // and 0x100C take the hit pose, while 0x1004 and 0x100A follow as usual.
        int16_t action;
        int16_t aim;
        uint8_t mode_after;
    };
    const std::vector<Case> cases = {
        {"follow", 0, State::Normal, 0, kDefaultAim, 0},
        {"mode 2", 2, State::Walk, 0, kDefaultAim, 2},
        {"mode 3 from a stored state", 3, State::Normal, 0, kDefaultAim, 3},
        {"mode 5", 5, State::Normal, 0, kDefaultAim, 5},
        {"mode 6", 6, State::Normal, 0, mode_aim(0), 6},
        {"mode 7", 7, State::Normal, 0, mode_aim(1), 7},
        {"mode 9", 9, State::Normal, 0, mode_aim(2), 9},
        {"mode 10", 10, State::Normal, 0, mode_aim(3), 10},
        {"stored mode 8 falls back", 8, State::Normal, 0, mode_aim(6), 0},
        {"stored mode 17 falls back", 17, State::Normal, 0, mode_aim(9), 0},
        {"mode 15 follows", 15, State::Normal, 0, kDefaultAim, 15},
        {"critical", 4, State::Normal, 0, critical_aim(2), 4},
        {"swimming", 0, State::Swim, 0, mode_aim(6), 0},
        {"crouching", 6, State::Crouch, 0, mode_aim(4), 0},
        {"running", 0, State::Chase, 0x0600, mode_aim(5), 0},
        {"chasing otherwise", 0, State::Chase, 0x0602, kDefaultAim, 0},
        {"the run's turn", 2, State::Transition, 0x0801, mode_aim(5), 0},
        {"another transition", 2, State::Transition, 0x0800, kDefaultAim, 2},
        {"first hit", 0, State::Damaged, 0x1005, mode_aim(7), 0},
        {"last hit of the run", 0, State::Damaged, 0x1009, mode_aim(7), 0},
        {"the fall", 0, State::Damaged, 0x100C, mode_aim(7), 0},
        {"before the hits", 0, State::Damaged, 0x1004, kDefaultAim, 0},
        {"between them", 0, State::Damaged, 0x100A, kDefaultAim, 0},
        {"hanging", 0, State::Hang, 0, mode_aim(9), 0},
        {"the state wins over critical", 4, State::Swim, 0, mode_aim(6), 0},
        {"a state without a name", 6, State::unsupported(40), 0, mode_aim(0), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectWorld world;
        Camera cam = telling_poses();
        cam.mode = c.mode;
        // Read only when mode 4 picks its pose, which is then critical pose 2, aimed 300 ahead.
        // The other rows carry it along unused.
        cam.origin = origin::Critical{2};
        Focus focus = standing(world);
        focus.status = c.state;
        focus.action = c.action;
        ASSERT_TRUE(cam.advance(focus, 0, world.camera_context()).ok());
        EXPECT_EQ(cam.reference, lifted(focus, c.aim));
        // All poses share the same ray, so the eye is the same in each row and the reference alone
        // tells them apart.
        EXPECT_EQ(cam.position, lifted(focus, 1500));
        EXPECT_EQ(cam.mode, c.mode_after);
        // The view is rebuilt in the same update from the points just moved, with no roll.
        EXPECT_EQ(cam.view, view_matrix(cam.position, cam.reference, 0, world.math).value());
    }
}

// A hit starts with pose 7 and switches to pose 8 when less than half of the ray, 2048 of 4096, is
// free. The first row stops at 2000, just below that.
TEST(Camera, HitCameraTurnsAwayFromABlockedRay) {
    struct Case {
        std::string name;
        morvek_assets::camera::Vector ray_end;  // of pose 7
        int16_t aim;
    };
    // Straight down through the floor: 4,096 long it stops at 2000/4096,
    // 2,048 long at 4000/4096.
    const std::vector<Case> cases = {
        {"more than half blocked", {0, 4096, 0}, mode_aim(8)},
        {"less than half blocked", {0, 2048, 0}, mode_aim(7)},
        {"clear", {0, 0, 2000}, mode_aim(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectWorld world;
        Camera cam = telling_poses();
        // Only the ray's end changes. Both aim points of this pose are equal, so a shortened ray
        // cannot move the reference and be mistaken for another pose.
        cam.tables.mode_offsets[7][3] = c.ray_end;
        Focus focus = standing(world);
        focus.status = State::Damaged;
        focus.action = 0x1006;
        ASSERT_TRUE(cam.advance(focus, 0, world.camera_context()).ok());
        EXPECT_EQ(cam.reference, lifted(focus, c.aim));
        EXPECT_EQ(cam.mode, 0);
    }
}

// At a wall the camera looks for the side without floor: missing at + a gives mode 7, at - a 9, at
// + b 6 and at - b 10. With two sides missing, + a with - b gives 7 and + b with - a gives 6,
// while the other two corners give plain following.
TEST(Camera, LedgeProbeChoosesTheWallPose) {
    struct Case {
        std::string name;
        int32_t x, z;
        int16_t facing;
        uint8_t mode;
    };
    // The probes stand 1,500 away along +x (a) and +z (b) and their
    // opposites; floor lies under x 0..3999 and z 0..9999 at the actor's
    // height (the raised floor from x 4000 is above it).
    const std::vector<Case> cases = {
        {"floor all round", 1750, 5000, 0, 0},
        {"none at - b", 1750, 1000, 0, 10},
        {"none at - a", 1000, 5000, 0, 9},
        {"none at + a", 3000, 5000, 0, 7},
        {"none at + b", 1750, 9000, 0, 6},
        {"none at + a and + b", 3000, 9000, 0, 0},
        {"none at + a and - b", 3000, 1000, 0, 7},
        {"none at + b and - a", 1000, 9000, 0, 6},
        {"none at - a and - b", 1000, 1000, 0, 0},
        // Facing -x, a points along -z and b along +x.
        {"turned: none at + a and - b", 1000, 1000, 1024, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectWorld world;
        Camera cam = telling_poses();
        // Points 2 and 3 are the probe offsets a and b; their opposites are the same vectors
        // negated.
        cam.tables.points[2] = {1500, 0, 0};
        cam.tables.points[3] = {0, 0, 1500};
        Focus focus = standing(world);
        focus.position = {c.x, 0, c.z};
        // The last row stands where "none at - a and - b" does. Turned a quarter, + a ends at z
        // 1000 - 1500 and - b at x 1000 - 1500, both off the floor, so the same spot now gives
        // mode 7.
        focus.rotation = {0, c.facing, 0};
        focus.status = State::Wall;
        ASSERT_TRUE(cam.advance(focus, 0, world.camera_context()).ok());
        EXPECT_EQ(cam.mode, c.mode);
        // Modes and poses are numbered differently: 8 has no place in this run, so mode 9 uses
        // pose 2 and mode 10 pose 3.
        const std::map<uint8_t, size_t> pose{{6, 0}, {7, 1}, {9, 2}, {10, 3}};
        const int16_t aim = c.mode == 0 ? kDefaultAim : mode_aim(pose.at(c.mode));
        const math::Rotation turn = world.math.rotate_yxz({0, c.facing, 0});
        // The aim lies along the actor's own z axis, so it is turned with the facing and scaled
        // back by 4096.
        EXPECT_EQ(cam.reference, (Vector3<int32_t>{c.x + ((turn[0][2] * aim) >> 12), -1550, c.z + ((turn[2][2] * aim) >> 12)}));
    }
}

TEST(Camera, FollowMarksTheActorsModelAndChecksItsPose) {
    EffectWorld world;
    Focus focus = standing(world);
    focus.model = world.body;
    // A bit that is already set shows that the follow step adds its mark of 2 and does not
    // overwrite the flags.
    world.scene.models[world.body].flags = 0x4000;
    Camera cam = telling_poses();
    ASSERT_TRUE(cam.advance(focus, 0, world.camera_context()).ok());
    EXPECT_EQ(world.scene.models[world.body].flags, 0x4002);

    // One past the last model, the smallest index that must be refused.
    focus.model = world.scene.models.size();
    EXPECT_EQ(cam.advance(focus, 0, world.camera_context()).error(), "Missing coordinate");

    struct Case {
        Origin origin;
        const char* error;
    };
    focus.model = 0;
    // Mode 4 takes its pose from the origin, so an origin without an index is an error, and so is
    // index 4 when the poses run from 0 to 3.
    for (const Case& c : {Case{origin::Look{}, "Missing critical camera pose"}, Case{origin::Initial{}, "Missing critical camera pose"},
                          Case{origin::Critical{4}, "Invalid critical camera index"}}) {
        Camera critical = telling_poses();
        critical.mode = 4;
        critical.origin = c.origin;
        const Camera before = critical;
        EXPECT_EQ(critical.advance(focus, 0, world.camera_context()).error(), c.error);
        // The pose is looked up before the camera is changed, so a failed update leaves no
        // half-finished state behind.
        EXPECT_EQ(critical, before);
    }
}

// When the button is pressed in a follow mode, that update only switches to looking. Neither the
// follow step nor the first look step runs until the next one.
TEST(Camera, LookButtonTakesOverBeforeTheFollowStep) {
    EffectWorld world;
    Camera cam = behind();
    cam.tables = telling_poses().tables;
    cam.mode = 6;
    // A translation that no view calculation would give, so finding it again proves the view was
    // not rebuilt.
    cam.view.translation = {1, 2, 3};
    const Camera before = cam;
    ASSERT_TRUE(cam.advance(standing(world, kLookButton), 0x2000, world.camera_context()).ok());
    EXPECT_EQ(cam.mode, kModeLook);
    EXPECT_EQ(cam.origin, Origin(origin::Look{}));
    // The pad's right bit is held as well, but no 45 has been added to the yaw yet.
    EXPECT_EQ(cam.direction, (std::array<int16_t, 2>{0, angles(before.position, before.reference, world.math)->yaw}));
    EXPECT_EQ(cam.position, before.position);
    EXPECT_EQ(cam.reference, before.reference);
    EXPECT_EQ(cam.view, before.view);
    // A follow step would have marked the actor's model.
    EXPECT_EQ(world.scene.models[0].flags, 0);
}

TEST(Camera, SnapJumpsOnceThenSmooths) {
    EffectWorld world;
    Camera cam;
    cam.snap = true;
    cam.tables.base_offsets = aiming(50);
    // With shift 3 a step may cover at most an eighth of the distance, 125 of 1,000, so the
    // acceleration of 10 is what limits the first smoothed move.
    cam.smoothing = {Smooth{3, 10, 0, {}}, Smooth{3, 10, 0, {}}};
    Focus focus = standing(world);
    ASSERT_TRUE(cam.advance(focus, 0, world.camera_context()).ok());
    EXPECT_EQ(cam.reference, lifted(focus, 50));
    EXPECT_EQ(cam.position, lifted(focus, 1500));
    EXPECT_FALSE(cam.snap);
    // A jump bypasses the smoothers and leaves them at rest, so the next move starts from speed 0
    // and not from the speed of the jump.
    EXPECT_EQ(cam.smoothing_state()[0], (Smooth{3, 10, 0, {}}));

    // The actor steps 1,000 forward: from rest each point moves 10.
    focus.position.z -= 1000;
    ASSERT_TRUE(cam.advance(focus, 0, world.camera_context()).ok());
    EXPECT_EQ(cam.reference, lifted(focus, 1000 + 50 - 10));
    EXPECT_EQ(cam.position, lifted(focus, 1000 + 1500 - 10));
    // The stored direction is the whole remaining distance of -1,000, not the 10 that was moved.
    EXPECT_EQ(cam.smoothing_state()[0], (Smooth{3, 10, 10, {0, 0, -1000}}));
    EXPECT_EQ(cam.smoothing_state()[1], (Smooth{3, 10, 10, {0, 0, -1000}}));
}

// ---------------------------------------------------------------------------
// Looking around

constexpr uint16_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;

TEST(Camera, LookAroundTurnsWithinItsLimits) {
    EffectWorld world;
    Camera cam = behind();
    cam.mode = kModeLook;
    cam.direction = {0, 0};
    const Focus focus = standing(world, kLookButton);
    // Pitch is limited to 910 either way and yaw to 1024, in steps of 45. Twenty steps give 900
    // and the 21st is cut to 910; the yaw reaches its limit on the 23rd. Thirty updates therefore
    // pass both and show that they hold.
    for (int n = 1; n <= 30; ++n) {
        ASSERT_TRUE(cam.advance(focus, kRight | kDown, world.camera_context()).ok());
        EXPECT_EQ(cam.direction, (std::array<int16_t, 2>{int16_t(std::max(-45 * n, -910)), int16_t(std::min(45 * n, 1024))}));
    }
    // Going from one limit to the other takes 41 updates in pitch and 46 in yaw, so 60 are enough
    // for both.
    for (int n = 0; n < 60; ++n) ASSERT_TRUE(cam.advance(focus, kLeft | kUp, world.camera_context()).ok());
    EXPECT_EQ(cam.direction, (std::array<int16_t, 2>{910, -1024}));
    EXPECT_EQ(cam.mode, kModeLook);
}

// The slow step is 22, half of 45 cut down, and applies to SlowLook and to critical pose 3, which
// also stay in look mode without the button. For the other origins, letting go ends the mode, but
// only after this update has turned the view.
TEST(Camera, LookAroundSteps) {
    struct Case {
        std::string name;
        Origin origin;
        uint16_t held;
        // The top four bits are the directions. With all of them set, right and down win; with
        // only the lower twelve set nothing turns.
        uint16_t pad;
        std::array<int16_t, 2> direction;
        uint8_t mode;
    };
    const std::vector<Case> cases = {
        {"held", origin::Look{}, kLookButton, kRight, {0, 45}, 1},
        {"let go: this update still turns", origin::Look{}, 0, kRight, {0, 45}, 0},
        {"right before left, down before up", origin::CentredLook{}, kLookButton, 0xF000, {-45, 45}, 1},
        {"no direction", origin::Look{}, kLookButton, 0x0FFF, {0, 0}, 1},
        {"slow look needs no button", origin::SlowLook{}, 0, kRight | kDown, {-22, 22}, 1},
        {"slow look the other way", origin::SlowLook{}, 0, kLeft | kUp, {22, -22}, 1},
        {"critical pose 3 is slow", origin::Critical{3}, 0, kLeft, {0, -22}, 1},
        {"other critical poses are not", origin::Critical{2}, 0, kLeft, {0, -45}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectWorld world;
        Camera cam = behind();
        cam.mode = kModeLook;
        cam.origin = c.origin;
        cam.direction = {0, 0};
        const Camera before = cam;
        ASSERT_TRUE(cam.advance(standing(world, c.held), c.pad, world.camera_context()).ok());
        EXPECT_EQ(cam.direction, c.direction);
        EXPECT_EQ(cam.mode, c.mode);
        EXPECT_EQ(cam.origin, c.origin);
        // Even a row without any turn moves the eye, because the look step also draws both points
        // toward their places beside the actor.
        EXPECT_NE(cam.position, before.position);
        EXPECT_EQ(cam.view, view_matrix(cam.position, cam.reference, 0, world.math).value());
    }
}

// In the first row B is (1000, -1550, 5000 - 682 = 4318) and F is (0, 0, 1200). The eye therefore
// heads for z 5518 and the look-at point for z 3118, each starting from 0.
TEST(Camera, LookAroundPlacesTheEyeAndTheLookAtPoint) {
    struct Case {
        std::string name;
        Vector3<int32_t> actor;
        int16_t facing;
        int16_t pitch;  // the look offset
        Vector3<int32_t> position;
        Vector3<int32_t> reference;
    };
    // From the origin the eye goes an eighth of the way to B + F and the
    // look-at point a quarter of the way to B - F, truncating toward zero.
    // B is 1,550 above the actor and 682 (cosine / 6) ahead; F is 1,200 back.
    const std::vector<Case> cases = {
        {"facing -z", {kFloorX, 0, 5000}, 0, 0, {1000 / 8, -1550 / 8, 5518 / 8}, {1000 / 4, -1550 / 4, 3118 / 4}},
        {"facing -x", {kFloorX, 0, 5000}, 1024, 0, {1518 / 8, -1550 / 8, 5000 / 8}, {-882 / 4, -1550 / 4, 5000 / 4}},
        // A wall at + x within 500 units: pushed 1,000 along the table's
        // signs for its corners (-, +).
        {"a near wall", {5500, kRaisedY, 5000}, 0, 0, {4500 / 8, -3550 / 8, 6518 / 8}, {4500 / 4, -3550 / 4, 4118 / 4}},
        // Only the far probe meets it: pushed 500 by the far corners.
        {"a far wall", {5200, kRaisedY, 5000}, 0, 0, {4700 / 8, -3550 / 8, 6018 / 8}, {4700 / 4, -3550 / 4, 3618 / 4}},
        // No floor under the actor: no push.
        {"over a hole", {6500, kRaisedY, 5000}, 0, 0, {6500 / 8, -3550 / 8, 5518 / 8}, {6500 / 4, -3550 / 4, 3118 / 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectWorld world;
        // Only the signs of this entry count: -5 and 9 push by -1000 and +1000 near the wall, so x
        // goes from 5500 to 4500 and z from 5518 to 6518.
        world.body_tables.directions[0x0A] = {-5, 9};  // the corners at + x
        Camera cam;
        cam.mode = kModeLook;
        cam.direction = {c.pitch, 0};
        Focus focus = standing(world, kLookButton);
        focus.position = c.actor;
        focus.rotation = {0, c.facing, 0};
        ASSERT_TRUE(cam.advance(focus, 0, world.camera_context()).ok());
        EXPECT_EQ(cam.position, c.position);
        EXPECT_EQ(cam.reference, c.reference);
    }
}

TEST(Camera, LookAroundRaisesTheBaseWithThePitch) {
    const math::Math& math = morvek_test::synthetic_math();
    // F, 1,200 back from the view, for look offsets of -910 and 910.
    const auto [s, c] = math.pair(910);
    // The down value is computed separately because the shift rounds toward minus infinity: it may
    // be one larger in size than the up value and is not simply its negative.
    const int32_t up = (s * 1200) >> 12, down = (-s * 1200) >> 12, fz = (c * 1200) >> 12;
    // The two rows rely on the sign of F.y to reach their separate branches.
    ASSERT_GT(up, 0);
    struct Case {
        int16_t pitch;
        int32_t base_y;
        int32_t forward_y;
    };
    // With F.y > 0 B rises by F.y, else by a quarter of |F.y|.
    for (const Case k : {Case{-910, -1550 - up, up}, Case{910, -1550 - (-down) / 4, down}}) {
        SCOPED_TRACE(k.pitch);
        EffectWorld world;
        Camera cam;
        cam.mode = kModeLook;
        cam.direction = {k.pitch, 0};
        ASSERT_TRUE(cam.advance(standing(world, kLookButton), 0, world.camera_context()).ok());
        // The z of 4318 is again 5000 - 682: the base moves ahead with the facing and does not
        // depend on the pitch. For -910 the rise of B and F.y cancel, which leaves the eye heading
        // for -1550.
        EXPECT_EQ(cam.position, (Vector3<int32_t>{1000 / 8, (k.base_y + k.forward_y) / 8, (4318 + fz) / 8}));
        EXPECT_EQ(cam.reference, (Vector3<int32_t>{1000 / 4, (k.base_y - k.forward_y) / 4, (4318 - fz) / 4}));
    }
}

// Both modes ignore the look button and the pad, which are held here for that reason. The frozen
// mode rebuilds only the view, while the look-at mode also moves the reference to the actor's
// position, without the usual lift of 1,550.
TEST(Camera, FrozenAndLookAtModes) {
    EffectWorld world;
    Focus focus = standing(world, kLookButton);
    Camera frozen = behind();
    frozen.mode = kModeFrozen;
    ASSERT_TRUE(frozen.advance(focus, kRight, world.camera_context()).ok());
    Camera expected = behind();
    expected.mode = kModeFrozen;
    expected.view = view_matrix(expected.position, expected.reference, 0, world.math).value();
    // Comparing the whole camera catches a change to any field other than the view.
    EXPECT_EQ(frozen, expected);

    Camera look_at = behind();
    look_at.mode = kModeLookAt;
    ASSERT_TRUE(look_at.advance(focus, kRight, world.camera_context()).ok());
    EXPECT_EQ(look_at.reference, focus.position);
    EXPECT_EQ(look_at.position, behind().position);
    EXPECT_EQ(look_at.direction, behind().direction);
    EXPECT_EQ(look_at.mode, kModeLookAt);
    EXPECT_EQ(look_at.view, view_matrix(look_at.position, focus.position, 0, world.math).value());

    // A view that cannot be built fails the update; the moved point stays.
    focus.position.x = INT32_MIN;
    const math::Matrix view = look_at.view;
    EXPECT_EQ(look_at.advance(focus, 0, world.camera_context()).error(), "Camera coordinate magnitude overflow");
    // The reference is written before the view is built, so after this error it is new while the
    // view is still the previous one. Callers cannot take a failed advance as having changed
    // nothing.
    EXPECT_EQ(look_at.reference, focus.position);
    EXPECT_EQ(look_at.view, view);
}

// ---------------------------------------------------------------------------
// A run of updates

// Ninety updates: walking, a look around, the critical camera, a ledge and
// the special modes, as the game would drive them.
std::vector<std::vector<uint8_t>> run(EffectWorld& world, Camera& cam) {
    std::vector<std::vector<uint8_t>> states;
    Focus focus = standing(world);
    const auto context = world.camera_context();
    for (int n = 0; n < 90; ++n) {
        // Ninety steps of 37 come to 3,330, so the actor goes from z 5000 to 1670 and stays on the
        // floor record the focus points to.
        focus.position.z -= 37;
        focus.rotation[1] = int16_t(n * 23);
        focus.held = (n >= 10 && n < 20) ? kLookButton : 0;
        focus.status = n >= 40 && n < 50 ? State(State::Wall) : n >= 50 && n < 55 ? State(State::Swim) : State(State::Normal);
        const std::map<int, uint8_t> requests{{30, 4}, {60, 13}, {70, 14}, {80, 3}};
        // A request is made before the advance of the same update, so its mode already takes part
        // in that step. Update 30 asks for the critical camera, the one request here that draws a
        // random number.
        if (requests.count(n)) {
            EXPECT_TRUE(cam.set_mode(requests.at(n), focus, context, world.random).ok());
        }
        EXPECT_TRUE(cam.advance(focus, uint16_t(n % 2 ? kRight : kUp), context).ok());
        // Storing the camera after each update makes two runs comparable at the first point where
        // they differ, not just at the end.
        states.push_back(codec::encode(cam));
    }
    return states;
}

Camera playing() {
    Camera cam = telling_poses();
    cam.position = {kFloorX, -3000, 9000};
    cam.reference = {kFloorX, -1000, 4000};
    // Slow smoothers replace the jumping ones so that each update depends on the speeds and
    // directions left by the one before. A lost piece of state would then show in later updates.
    cam.smoothing = {Smooth{2, 40, 0, {}}, Smooth{3, 30, 0, {}}};
    cam.tables.points[0] = {-400, 0, 0};
    cam.tables.points[1] = {400, 0, 0};
    cam.tables.points[2] = {1200, 0, 0};
    cam.tables.points[3] = {0, 0, 1200};
    return cam;
}

TEST(Camera, UpdatesAreDeterministicAndStoredWhole) {
    // Each run gets its own world, because the updates change the cursor, the generator and the
    // model flags.
    EffectWorld first_world, second_world;
    Camera first = playing(), second = playing();
    const auto first_states = run(first_world, first);
    EXPECT_EQ(run(second_world, second), first_states);
    // The cursor and the generator lie outside the camera's bytes, so they need comparisons of
    // their own.
    EXPECT_EQ(first_world.cursor, second_world.cursor);
    EXPECT_EQ(first_world.random, second_world.random);
    std::set<uint8_t> modes;
    for (const auto& bytes : first_states) {
        const Camera read = codec::decode<Camera>(bytes).value();
        modes.insert(read.mode);
        EXPECT_EQ(codec::encode(read), bytes);
    }
    // Guards the test itself: a run that stayed in one or two modes would say little about the
    // stored form.
    EXPECT_GE(modes.size(), 5u);

    // One update from every mode, stored and read back.
    for (uint8_t mode = 0; mode < kModes; ++mode) {
        SCOPED_TRACE(int(mode));
        EffectWorld world;
        Camera cam = playing();
        cam.mode = mode;
        // Mode 4 needs a valid pose index, or the update would fail before there is anything to
        // store.
        cam.origin = origin::Critical{1};
        Focus focus = standing(world);
        // The wall state sends the following modes through the ledge probes as well.
        focus.status = State::Wall;
        ASSERT_TRUE(cam.advance(focus, kRight, world.camera_context()).ok());
        const std::vector<uint8_t> bytes = codec::encode(cam);
        const Camera read = codec::decode<Camera>(bytes).value();
        EXPECT_EQ(read, cam);
        EXPECT_EQ(codec::encode(read), bytes);
    }
}

// ---------------------------------------------------------------------------
// On the kit's mission, through the game's update

TEST(CameraOnTheMission, FollowsLooksAroundAndSnaps) {
    // The kit's pose puts the eye 3,500 behind the hero and 2,550 up; its
    // tables leave the smoothers at rest, so they are given speeds here.
    const auto mission = [] {
        // Each call works on its own game object, so the speeds set here do not leak into the
        // shared kit or the other runs.
        game::Game game = morvek_test::MissionKit::shared();
        game.camera.smoothing = {Smooth{2, 60, 0, {}}, Smooth{3, 40, 0, {}}};
        return game;
    };
    const auto step = [](game::Game& game, uint16_t pad, int updates = 1) {
        for (int i = 0; i < updates; ++i) {
            const auto r = game.step(pad);
            // A failed assertion leaves only this lambda, not the test, so the steps after it in
            // the caller still run.
            ASSERT_TRUE(r.ok()) << r.error();
        }
    };
    // Each axis is compared by itself, so this is a box around the point and not a true distance.
    const auto near = [](const Vector3<int32_t>& a, const Vector3<int32_t>& b, int32_t within) {
        return std::abs(a.x - b.x) <= within && std::abs(a.y - b.y) <= within && std::abs(a.z - b.z) <= within;
    };

    // Snap: the first update lands on the follow pose at once; smoothing
    // only approaches it.
    game::Game snapped = mission();
    // Copied before the jump is requested, so the two games differ in that flag alone.
    game::Game smooth = snapped;
    const Vector3<int32_t> start = smooth.camera.position;
    snapped.camera.snap = true;
    step(snapped, 0);
    step(smooth, 0);
    EXPECT_FALSE(snapped.camera.snap);
    const Vector3<int32_t> hero = snapped.player_actor().position;
    // The kit's pose: the eye 3,600 behind and 2,200 above the feet, the
    // look-at point 800 above them.
    EXPECT_EQ(snapped.camera.position, (Vector3<int32_t>{hero.x + 3260, -3618, hero.z}));
    EXPECT_EQ(snapped.camera.reference, (Vector3<int32_t>{hero.x + 103, -1550, hero.z}));
    // From rest the first smoothed step is no longer than its acceleration, 60 or 40, which is
    // well within 100.
    EXPECT_TRUE(near(smooth.camera.position, start, 100));
    step(smooth, 0, 60);
    // A smoothed step covers at most a quarter or an eighth of what is left, rounded down, so the
    // last few units can remain and an exact match is not expected.
    EXPECT_TRUE(near(smooth.camera.position, snapped.camera.position, 50));
    EXPECT_TRUE(near(smooth.camera.reference, snapped.camera.reference, 50));

    // Follow: the camera goes with the running hero and stays behind it.
    game::Game& game = smooth;
    const int32_t was = game.camera.reference.x;
    step(game, 0x1000, 45);
    const Vector3<int32_t> ran = game.player_actor().position;
    // The hero runs toward -x. The checks after it mean something only if it has really covered
    // some distance.
    ASSERT_LT(ran.x, hero.x - 1000);
    EXPECT_LT(game.camera.reference.x, was - 1000);
    // The eye trails on the +x side. Smoothing lets the gap vary while the hero runs, so the test
    // asks for a range and not for one value.
    EXPECT_GT(game.camera.position.x - ran.x, 3000);
    EXPECT_LT(game.camera.position.x - ran.x, 4000);
    EXPECT_EQ(game.camera.mode, kModeFollow);

    // Look: the button takes over on the next update, each push turns 45,
    // and the release goes back to following after one more update.
    step(game, 0, 120);
    step(game, kLookButton, 2);
    ASSERT_EQ(game.camera.mode, kModeLook);
    const std::array<int16_t, 2> looking = game.camera.direction;
    step(game, kLookButton | 0x2000, 3);
    // Three pushes of 45 make 135 in yaw, and the pitch stays as it was. The offsets are read
    // after look mode has begun, so the turn on entering it is not counted.
    EXPECT_EQ(game.camera.direction, (std::array<int16_t, 2>{looking[0], int16_t(looking[1] + 135)}));
    // The hero stays in place through the pause and while the player looks around.
    EXPECT_EQ(game.player_actor().position, ran);
    step(game, 0);
    // One update after the release the mode is still look, and one more brings back following.
    // With a direct advance, as in the look-around cases above, the mode drops within the same
    // update.
    EXPECT_EQ(game.camera.mode, kModeLook);
    step(game, 0);
    EXPECT_EQ(game.camera.mode, kModeFollow);
}

}  // namespace
}  // namespace morvek_core::camera
