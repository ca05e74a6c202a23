/*
 * Checks the free camera in three stages: how it and a subject are stored as bytes, how input
 * flies and turns it, and how its view agrees with the game's. The flight tests feed keys, touch
 * buttons and a virtual pad through real controls and compare where a fresh camera ends up after
 * one frame. The view tests project the same points through the camera's own matrix and through
 * the game view made from it, with a separately computed forward vector as reference. Throughout,
 * negative y is up and a yaw of 0 looks along +z.
 */
#include "pc/debug/camera.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/controls/controls.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/camera.h"
#include "pc/visuals/effects/presented.h"
#include "tests/support/env.h"
#include "tests/support/mission_kit.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::debug::camera {
namespace {

namespace codec = morvek_assets::codec;

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Two digits and the terminating zero that snprintf writes.
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// Six little-endian singles in field order, as python3's struct module
// packs them.
TEST(CameraStoredForm, SixLittleEndianFloatsInFieldOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    // A different value in each field, so swapped fields would show. Neither -1.56 nor 62.6 is
    // exact in binary, which makes both sides round to the nearest single.
    const Camera camera{{1.5f, -2250.25f, 320000.0f}, 0.75f, -1.56f, 62.6f};
    const auto packed = morvek_test::run(
        {"python3", "-c",
         "import struct, sys; sys.stdout.write(struct.pack('<6f', 1.5, -2250.25, 320000.0, 0.75, -1.56, "
         "62.6).hex())"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    const std::vector<uint8_t> bytes = codec::encode(camera);
    // Six times four bytes: no length, tag or padding is stored.
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(hex(bytes), packed.out);

    const auto back = codec::decode<Camera>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, camera);
}

TEST(CameraStoredForm, AnOptionalCameraIsPrefixedWithItsPresence) {
    EXPECT_EQ(codec::encode(std::optional<Camera>{}), std::vector<uint8_t>{0});
    const Camera camera{{0, 0, 0}, 0, 0, 44.0f};
    // A 1 for present and then the 24 bytes of the bare camera, 25 in all; an absent one is the
    // single byte 0.
    std::vector<uint8_t> want{1};
    const std::vector<uint8_t> bare = codec::encode(camera);
    want.insert(want.end(), bare.begin(), bare.end());
    EXPECT_EQ(codec::encode(std::optional<Camera>{camera}), want);
    EXPECT_EQ(want.size(), 25u);
}

TEST(SubjectStoredForm, IndexThenSerialAsVarints) {
    struct Case {
        const char* name;
        Subject subject;
        std::vector<uint8_t> bytes;
    };
    // Seven bits a byte, lowest first, with the top bit set while more follow. 200 is 0x48 with
    // that bit, 0xC8, and then 1; 300 is 0x2C with it, 0xAC, and then 2. The largest serial has 64
    // bits, nine sevens and one, and so takes ten bytes.
    const Case cases[] = {
        {"index 200", {200, 0}, {0xC8, 0x01, 0x00}},
        {"300 and the largest serial",
         {300, UINT64_MAX},
         {0xAC, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codec::encode(c.subject), c.bytes);
        const auto back = codec::decode<Subject>(c.bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, c.subject);
    }
    std::vector<uint8_t> present{1, 0xC8, 0x01, 0x05};
    EXPECT_EQ(codec::encode(std::optional<Subject>{Subject{200, 5}}), present);
    EXPECT_EQ(codec::encode(std::optional<Subject>{}), std::vector<uint8_t>{0});
}

// ---------------------------------------------------------------------------
// Flight

using controls::Controls;
using controls::bindings::Key;

// controls.json in a folder of its own and SDL with no device but virtual
// ones.
class CameraFlight : public testing::Test {
protected:
    // Members are set up in this order: the folder, then the environment naming a file in it, then
    // the controls, which are created with those variables already in place.
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_CONTROLS", (dir / "controls.json").string()},
                                {"SDL_JOYSTICK_HIDAPI", "0"},
                                {"SDL_VIDEODRIVER", "dummy"}}};
    Controls controls = [] {
        testing::internal::CaptureStderr();
        Controls c = Controls::create();
        (void)testing::internal::GetCapturedStderr();
        return c;
    }();

    void poll() {
        testing::internal::CaptureStdout();
        (void)controls.poll(true);
        (void)testing::internal::GetCapturedStdout();
    }
    void touch(uint32_t buttons) { controls.touch({{}, buttons}); }
    // Where one frame of `seconds` at 1,000 units a second takes a camera
    // at the origin looking along +z.
    Camera flown(float seconds = 0.1f) {
        // A new camera for each call, so two results can be compared directly. The held input
        // stays in the controls from one call to the next.
        Camera camera;
        camera.advance(controls, seconds, 1000.0f);
        return camera;
    }
};

float distance(const Camera& camera) {
    const auto& p = camera.position;
    // The camera starts at the origin, so the length of its position is the way it flew.
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

TEST_F(CameraFlight, ALongFrameFliesAndTurnsAsFarAsATenthOfASecond) {
    morvek_test::VirtualPad pad;
    poll();
    pad.move(SDL_CONTROLLER_AXIS_RIGHTX, 0.5f);
    // A quarter of the stick gives 0.05 radians in a tenth of a second, half of what the yaw gets
    // from half the stick: full deflection is two radians a second on both axes.
    pad.move(SDL_CONTROLLER_AXIS_RIGHTY, 0.25f);
    poll();
    controls.key(Key::KeyW, true);
    const Camera tenth = flown(0.1f);
    // The pad's axes come in steps of 1/32767.
    EXPECT_NEAR(tenth.yaw, 0.1f, 1e-4f) << "half the stick turns one radian a second";
    EXPECT_NEAR(tenth.pitch, 0.05f, 1e-4f);
    EXPECT_GT(tenth.position[2], 0.0f);
    // Compared exactly, not nearly: half a second is cut to a tenth before anything is computed,
    // so the results are the same bit for bit.
    EXPECT_EQ(flown(0.5f), tenth);
    EXPECT_EQ(flown(std::nanf("")), tenth) << "an unmeasured frame counts as a tenth";
}

TEST_F(CameraFlight, DiagonalKeysFlyAtTheSetSpeedAndHalfAStickAtHalf) {
    controls.key(Key::KeyW, true);
    controls.key(Key::KeyD, true);
    const Camera both = flown();
    // One tenth of a second at 1,000 units is 100. The keys' (1, 1) is shortened to length 1,
    // leaving about 70.7 on each axis.
    EXPECT_NEAR(distance(both), 100.0f, 1e-3f) << "not the square root of two of it";
    EXPECT_NEAR(both.position[0], both.position[2], 1e-3f);
    controls.key(Key::KeyW, false);
    controls.key(Key::KeyD, false);

    morvek_test::VirtualPad pad;
    poll();
    // An input shorter than 1 keeps its length; stretching it to 1 would fly 100 units here
    // instead of 50.
    pad.move(SDL_CONTROLLER_AXIS_LEFTY, 0.5f);
    poll();
    const Camera half = flown();
    EXPECT_NEAR(half.position[2], 50.0f, 0.05f);
    EXPECT_NEAR(half.position[0], 0.0f, 1e-4f);
}

TEST_F(CameraFlight, ShiftAndTheBoostButtonTogetherFlyFourTimesAsFast) {
    struct Case {
        const char* name;
        bool shift;
        uint32_t touch;
        float distance;
    };
    // The last row is the point: two boosts held together still give 400, not 4 × 4 = 16 times the
    // speed.
    const Case cases[] = {
        {"neither", false, 0, 100},
        {"shift", true, 0, 400},
        {"boost", false, 0x20, 400},
        {"both", true, 0x20, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shift and the touch mask are both set anew for each case, so nothing held in one row
        // carries over into the next.
        controls.key(Key::ShiftLeft, c.shift);
        touch(c.touch);
        controls.key(Key::KeyS, true);
        const Camera camera = flown();
        EXPECT_NEAR(camera.position[2], -c.distance, 1e-2f) << "S flies backwards";
        controls.key(Key::KeyS, false);
    }
}

TEST_F(CameraFlight, TheTouchButtonsRiseAndDescendButNotWhileHeldOver) {
    // 0x40 is Rise and 0x04 Descend. The mask replaces the one before it, so this second touch
    // also lets go of Rise.
    touch(0x40);
    EXPECT_NEAR(flown().position[1], -100.0f, 1e-3f) << "rising is towards negative y";
    touch(0x04);
    EXPECT_NEAR(flown().position[1], 100.0f, 1e-3f);
    controls.key(Key::KeyE, true);
    // Key and touch button are added together, and opposite directions cancel out to no movement
    // at all.
    EXPECT_NEAR(flown().position[1], 0.0f, 1e-3f) << "E against Descend";
    controls.key(Key::KeyE, false);

    // A mode change holds the held Rise over until it is let go.
    touch(0x40);
    // After the clear, a button reported as still down counts as held over and does nothing. It
    // needs a report without it, the touch(0) below, before it works again.
    controls.clear();
    touch(0x40);
    EXPECT_EQ(flown().position, (Point{0, 0, 0}));
    touch(0);
    touch(0x40);
    EXPECT_NEAR(flown().position[1], -100.0f, 1e-3f);
}

TEST_F(CameraFlight, PitchStopsShortOfStraightUpByStickAndByMouse) {
    morvek_test::VirtualPad pad;
    poll();
    pad.move(SDL_CONTROLLER_AXIS_RIGHTY, 1.0f);
    poll();
    Camera camera;
    // Two seconds at two radians a second would turn 4 radians, well past the limit. The way back
    // needs to cover twice the limit, and its 40 frames allow 8.
    for (int i = 0; i < 20; ++i) camera.advance(controls, 0.1f, 1000.0f);
    EXPECT_FLOAT_EQ(camera.pitch, kPitchLimit);
    pad.move(SDL_CONTROLLER_AXIS_RIGHTY, -1.0f);
    poll();
    for (int i = 0; i < 40; ++i) camera.advance(controls, 0.1f, 1000.0f);
    EXPECT_FLOAT_EQ(camera.pitch, -kPitchLimit);

    Camera mouse;
    // Ten units of mouse travel turn 0.03 radians, so one is 0.003. The vertical sign is reversed,
    // and the 2,000 units further down ask for 6 radians, more than the whole range from one limit
    // to the other.
    mouse.look(10, 0);
    mouse.look(0, -10);
    EXPECT_FLOAT_EQ(mouse.yaw, 0.03f);
    EXPECT_FLOAT_EQ(mouse.pitch, 0.03f) << "moving the mouse up looks up";
    mouse.look(0, -1000);
    EXPECT_FLOAT_EQ(mouse.pitch, kPitchLimit);
    mouse.look(0, 2000);
    EXPECT_FLOAT_EQ(mouse.pitch, -kPitchLimit);
}

TEST(CameraFly, EachCoordinateStopsAtTheBoundAndTheOthersKeepMoving) {
    Camera camera;
    // Ten units from 320,000, with this frame's 50 units along x leading to 320,040, so x alone is
    // held back. The flight is not shortened as a whole: y and z still move their full share.
    camera.position = {319990.0f, 0.0f, 0.0f};
    camera.yaw = std::acos(-1.0f) / 4;  // forward along +x and +z
    camera.fly(1, 0, 1, 0.1f, 1000.0f);
    EXPECT_EQ(camera.position[0], kBound);
    // (0.707, -1, 0.707) cut to length 1: half of it up, half ahead.
    EXPECT_NEAR(camera.position[1], -70.71f, 0.01f);
    EXPECT_NEAR(camera.position[2], 50.0f, 0.01f);
    // 400,000 units straight down, past the bound on y. The bound holds on the positive side
    // there, as down is positive y.
    camera.fly(0, 0, -1, 0.1f, 4000000.0f);
    EXPECT_EQ(camera.position[1], kBound);
    EXPECT_EQ(camera.position[0], kBound);
}

// ---------------------------------------------------------------------------
// The game's view

glm::vec3 forward_of(const Camera& c) {
    // Worked out here from yaw and pitch, without the camera's own code, so the tests have
    // something independent to compare with. A positive pitch gives a negative y, which is looking
    // up.
    return {std::sin(c.yaw) * std::cos(c.pitch), -std::sin(c.pitch), std::cos(c.yaw) * std::cos(c.pitch)};
}

// Where a world point lands on screen (device x and y) and its depth.
glm::vec3 device(const glm::mat4& view_projection, const glm::vec3& p) {
    const glm::vec4 c = view_projection * glm::vec4(p, 1.0f);
    // The division by w turns clip coordinates into device ones. It needs a point off the plane
    // through the eye, where w is 0; the tests use points ahead of the camera.
    return glm::vec3(c) / c.w;
}

struct Pose {
    const char* name;
    Camera camera;
};
// One level pose, one pitched steeply up, and one with a yaw close to minus half a turn, where the
// angle may come back as its equal on the other side.
const Pose kPoses[] = {
    {"level", {{1200.0f, -800.0f, -30000.0f}, 0.0f, 0.0f, kGameFieldOfView}},
    {"pitched 1.2", {{-5000.0f, -2500.0f, 12000.0f}, 0.7f, 1.2f, kGameFieldOfView}},
    {"yaw -3", {{64000.0f, 150.0f, -64000.0f}, -3.0f, -0.4f, kGameFieldOfView}},
};

TEST(CameraSourceView, TheGameViewOfTheRecordSeesWhatTheCameraSees) {
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        const Camera& c = pose.camera;
        const glm::mat4 game = renderer::game_camera(c.source_view(), 4.0f / 3.0f);
        const glm::mat4 own = c.matrix(4.0f / 3.0f);
        const glm::vec3 eye(c.position[0], c.position[1], c.position[2]);
        const glm::vec3 f = forward_of(c);
        const glm::vec3 r(std::cos(c.yaw), 0.0f, -std::sin(c.yaw));
        // Right cross forward gives up: at yaw 0 and pitch 0 it is (0, -1, 0), in line with
        // negative y being up.
        const glm::vec3 u = glm::cross(r, f);
        // Points ahead, off to each side, above and below: the same place on
        // screen within the 4.12 rounding.
        for (const glm::vec3 offset : {f * 3000.0f, f * 3000.0f + r * 900.0f, f * 8000.0f - u * 1500.0f,
                                       f * 20000.0f + r * -6000.0f + u * 4000.0f}) {
            // Both matrices get the same world point. Agreement in x and y means the same picture,
            // and agreement in depth the same order of what hides what.
            const glm::vec3 a = device(game, eye + offset), b = device(own, eye + offset);
            EXPECT_NEAR(a.x, b.x, 2e-3f);
            EXPECT_NEAR(a.y, b.y, 2e-3f);
            EXPECT_NEAR(a.z, b.z, 1e-4f);
        }
        // And back: the same camera.
        const Camera back = Camera::from_view(c.source_view(), 300.0f);
        // The 4.12 rotation turns the eye by up to about 1/8192 of its
        // distance from the origin.
        const float reach = 1.0f + glm::length(eye) * 3e-4f;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.position[k], c.position[k], reach) << k;
        // Compared modulo a full turn, since a yaw of -3 may just as well come back as 3.283.
        EXPECT_NEAR(std::remainder(back.yaw - c.yaw, 6.2831853f), 0.0f, 1e-3f);
        EXPECT_NEAR(back.pitch, c.pitch, 1e-3f);
        EXPECT_NEAR(back.fov, kGameFieldOfView, 1e-4f);
    }
}

TEST(CameraSourceView, RoundsHalfAwayFromZeroAndSaturatesTheTranslation) {
    // Level along +z: rows R = (1, 0, 0), -U = (0, 1, 0) and F = (0, 0, 1),
    // translation (-x, -y, -z).
    struct Case {
        const char* name;
        Point position;
        morvek_core::math::Vector3<int32_t> translation;
    };
    // The translation is the negated position here. 2.5 becomes -2.5 and then -3, where rounding
    // to even would give -2; 0.5 becomes -1, where rounding to even would give 0. Values beyond 32
    // bits stop at the ends of the range instead of wrapping, and NaN becomes 0.
    const Case cases[] = {
        {"halves away from zero", {2.5f, -3.5f, 0.5f}, {-3, 4, -1}},
        {"beyond 2^31 on x", {3.0e9f, 10.0f, -3.0e9f}, {INT32_MIN, -10, INT32_MAX}},
        // Each row's dot product meets the NaN, even times 0.
        {"NaN y", {100.0f, std::nanf(""), 200.0f}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Camera camera{c.position, 0.0f, 0.0f, kGameFieldOfView};
        const morvek_core::math::Matrix view = camera.source_view();
        EXPECT_EQ(view.rotation, morvek_core::math::kIdentityRotation);
        EXPECT_EQ(view.translation, c.translation);
    }
    // A quarter turn: right is -z, forward +x, and 4096 stays in range.
    const Camera turned{{0, 0, 0}, std::acos(-1.0f) / 2, 0.0f, kGameFieldOfView};
    const morvek_core::math::Rotation want = {{{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}}};
    EXPECT_EQ(turned.source_view().rotation, want);
}

TEST(CameraFromGame, StartsAtTheGamesViewWithItsFieldOfView) {
    morvek_test::MissionKit kit;
    const auto game = kit.game(1);
    ASSERT_TRUE(game) << game.error();
    // With an identity view the comparisons below would say little about reading a real one.
    ASSERT_NE(game->view, morvek_core::math::Matrix::identity()) << "the kit's camera has placed its view";
    const Camera camera = Camera::from_game(*game);
    EXPECT_EQ(camera.fov, kGameFieldOfView);
    // The inverse of a view matrix holds the eye in its fourth column and the backward direction
    // in its third, which is why that one is negated below.
    const glm::mat4 inverse = glm::inverse(renderer::view_matrix(game->view));
    // The tolerance grows with the coordinate, as singles lose absolute precision far from the
    // origin; the added 0.01 covers coordinates near 0.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(camera.position[k], inverse[3][k], 1e-3f * std::fabs(inverse[3][k]) + 0.01f) << k;
    const glm::vec3 forward = glm::normalize(-glm::vec3(inverse[2]));
    const glm::vec3 f = forward_of(camera);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], forward[k], 1e-3f) << k;
    // The game draws what the free camera started with.
    const glm::vec3 ahead = glm::vec3(inverse[3]) + forward * 5000.0f + glm::vec3(700, 300, 0);
    const glm::vec3 a = device(renderer::game_camera(game->view, 1.5f), ahead);
    const glm::vec3 b = device(camera.matrix(1.5f), ahead);
    EXPECT_NEAR(a.x, b.x, 2e-3f);
    EXPECT_NEAR(a.y, b.y, 2e-3f);
}

TEST(CameraRay, TheCentreOfTheCamerasOwnMatrixLooksAheadFromTheNearPlane) {
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        const Camera& c = pose.camera;
        // Device (0, 0) is the middle of the screen, so the aspect ratio has no influence on this
        // ray.
        const Ray centre = ray(c.matrix(16.0f / 9.0f), 0.0f, 0.0f);
        const glm::vec3 f = forward_of(c);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(centre.direction[k], f[k], 1e-4f) << k;
            // The ray starts on the near plane, 50 units ahead of the eye, not at the eye itself.
            EXPECT_NEAR(centre.origin[k], c.position[k] + f[k] * 50.0f, 0.05f) << k;
        }
    }
    // The top right corner leans right and up of ahead.
    const Camera level{{0, 0, 0}, 0.0f, 0.0f, kGameFieldOfView};
    const Ray corner = ray(level.matrix(1.0f), 1.0f, 1.0f);
    EXPECT_GT(corner.direction[0], 0.0f);
    EXPECT_LT(corner.direction[1], 0.0f) << "negative y is up";
    // With an aspect ratio of 1 the view is as wide as it is high, so the corner leans equally far
    // right and up.
    EXPECT_NEAR(corner.direction[0], -corner.direction[1], 1e-5f);
}

// The effects of a game seen through the free camera: a camera-facing
// sprite turns its face to the camera, not to the world's z axis, while
// world-fixed effects (the weapon trail beside it) stay as they are.
TEST(CameraSourceView, CameraFacingSpritesFaceTheFreeCamera) {
    const morvek_core::game::Game game = morvek_test::effects_game();
    // The first sprite is read right below, so an empty list must end the test here.
    ASSERT_FALSE(game.effects.billboards.empty());
    const auto& at = game.effects.billboards[0].position;
    const glm::vec3 sprite(float(at.x), float(at.y), float(at.z));
    Camera camera{{0, 0, 0}, 2.0f, 0.5f, kGameFieldOfView};
    // Steps back 3,000 units against the viewing direction, which puts the sprite in the centre of
    // the camera's view.
    const glm::vec3 eye = sprite - forward_of(camera) * 3000.0f;
    camera.position = {eye.x, eye.y, eye.z};
    using Corners = std::array<glm::vec3, 3>;
    // The triangles centred within 12 units of the sprite (it is 21 by 16
    // units; the ribbon of a world line beside it reaches farther).
    const auto near_sprite = [&](const morvek_core::math::Matrix& view) {
        // The view is the one argument that differs between the two calls, so any difference in
        // the geometry comes from it.
        const auto geometry = render_effects::build_presented({}, game, false, view, false, nullptr, nullptr, {});
        std::vector<Corners> out;
        for (size_t k = 0; k + 2 < geometry.vertices.size(); k += 3) {
            const auto* v = &geometry.vertices[k];
            // Vertices flagged SCREEN are skipped, since the distance below is measured in world
            // units.
            if (v[0].flags & render_mesh::SCREEN) continue;
            Corners c;
            for (int i = 0; i < 3; ++i) c[i] = {v[i].position[0], v[i].position[1], v[i].position[2]};
            if (glm::length((c[0] + c[1] + c[2]) / 3.0f - sprite) <= 12.0f) out.push_back(c);
        }
        return out;
    };
    const auto facing = [](const Corners& c, const glm::vec3& towards) {
        // The triangle's normal against a direction: 1 is face on and 0 edge on. The absolute
        // value makes the order of the corners irrelevant.
        return std::fabs(glm::dot(glm::normalize(glm::cross(c[1] - c[0], c[2] - c[0])), towards));
    };
    const std::vector<Corners> fixed = near_sprite(morvek_core::math::Matrix::identity());
    const std::vector<Corners> seen = near_sprite(camera.source_view());
    size_t turned = 0;
    for (const Corners& c : seen) {
        // A triangle whose corners are exactly equal under both views did not react to the camera.
        // Those that remain are counted, as a loop that skipped everything would otherwise pass.
        if (std::find(fixed.begin(), fixed.end(), c) != fixed.end()) continue;  // world-fixed
        // Measured from the triangle's first corner. The sprite is small against the 3,000 units
        // to the eye, so the choice of corner hardly changes the angle.
        EXPECT_NEAR(facing(c, glm::normalize(eye - c[0])), 1.0f, 0.01f);
        ++turned;
    }
    EXPECT_EQ(turned, 2u) << "the sprite's two triangles";
    // Turning a sprite moves its corners but adds or drops no triangle near it.
    EXPECT_EQ(seen.size(), fixed.size());
    // Through the game's own (identity) view the same sprite faces along z.
    size_t along_z = 0;
    // Adds 1 for each triangle facing along z. At least two are asked for, not exactly two, as
    // fixed triangles beside the sprite may face that way as well.
    for (const Corners& c : fixed) along_z += facing(c, {0, 0, 1}) > 0.99f;
    EXPECT_GE(along_z, 2u);
}

}  // namespace
}  // namespace morvek_pc::debug::camera
