#include "pc/debug/camera.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/controls/controls.h"
#include "tests/support/env.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_pad.h"

namespace morvek_pc::debug::camera {
namespace {

namespace codec = morvek_assets::codec;

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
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
    const Camera camera{{1.5f, -2250.25f, 320000.0f}, 0.75f, -1.56f, 62.6f};
    const auto packed = morvek_test::run(
        {"python3", "-c",
         "import struct, sys; sys.stdout.write(struct.pack('<6f', 1.5, -2250.25, 320000.0, 0.75, -1.56, "
         "62.6).hex())"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    const std::vector<uint8_t> bytes = codec::encode(camera);
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(hex(bytes), packed.out);

    const auto back = codec::decode<Camera>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, camera);
}

TEST(CameraStoredForm, AnOptionalCameraIsPrefixedWithItsPresence) {
    EXPECT_EQ(codec::encode(std::optional<Camera>{}), std::vector<uint8_t>{0});
    const Camera camera{{0, 0, 0}, 0, 0, 44.0f};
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
        Camera camera;
        camera.advance(controls, seconds, 1000.0f);
        return camera;
    }
};

float distance(const Camera& camera) {
    const auto& p = camera.position;
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

TEST_F(CameraFlight, ALongFrameFliesAndTurnsAsFarAsATenthOfASecond) {
    morvek_test::VirtualPad pad;
    poll();
    pad.move(SDL_CONTROLLER_AXIS_RIGHTX, 0.5f);
    pad.move(SDL_CONTROLLER_AXIS_RIGHTY, 0.25f);
    poll();
    controls.key(Key::KeyW, true);
    const Camera tenth = flown(0.1f);
    // The pad's axes come in steps of 1/32767.
    EXPECT_NEAR(tenth.yaw, 0.1f, 1e-4f) << "half the stick turns one radian a second";
    EXPECT_NEAR(tenth.pitch, 0.05f, 1e-4f);
    EXPECT_GT(tenth.position[2], 0.0f);
    EXPECT_EQ(flown(0.5f), tenth);
    EXPECT_EQ(flown(std::nanf("")), tenth) << "an unmeasured frame counts as a tenth";
}

TEST_F(CameraFlight, DiagonalKeysFlyAtTheSetSpeedAndHalfAStickAtHalf) {
    controls.key(Key::KeyW, true);
    controls.key(Key::KeyD, true);
    const Camera both = flown();
    EXPECT_NEAR(distance(both), 100.0f, 1e-3f) << "not the square root of two of it";
    EXPECT_NEAR(both.position[0], both.position[2], 1e-3f);
    controls.key(Key::KeyW, false);
    controls.key(Key::KeyD, false);

    morvek_test::VirtualPad pad;
    poll();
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
    const Case cases[] = {
        {"neither", false, 0, 100},
        {"shift", true, 0, 400},
        {"boost", false, 0x20, 400},
        {"both", true, 0x20, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls.key(Key::ShiftLeft, c.shift);
        touch(c.touch);
        controls.key(Key::KeyS, true);
        const Camera camera = flown();
        EXPECT_NEAR(camera.position[2], -c.distance, 1e-2f) << "S flies backwards";
        controls.key(Key::KeyS, false);
    }
}

TEST_F(CameraFlight, TheTouchButtonsRiseAndDescendButNotWhileHeldOver) {
    touch(0x40);
    EXPECT_NEAR(flown().position[1], -100.0f, 1e-3f) << "rising is towards negative y";
    touch(0x04);
    EXPECT_NEAR(flown().position[1], 100.0f, 1e-3f);
    controls.key(Key::KeyE, true);
    EXPECT_NEAR(flown().position[1], 0.0f, 1e-3f) << "E against Descend";
    controls.key(Key::KeyE, false);

    // A mode change holds the held Rise over until it is let go.
    touch(0x40);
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
    for (int i = 0; i < 20; ++i) camera.advance(controls, 0.1f, 1000.0f);
    EXPECT_FLOAT_EQ(camera.pitch, kPitchLimit);
    pad.move(SDL_CONTROLLER_AXIS_RIGHTY, -1.0f);
    poll();
    for (int i = 0; i < 40; ++i) camera.advance(controls, 0.1f, 1000.0f);
    EXPECT_FLOAT_EQ(camera.pitch, -kPitchLimit);

    Camera mouse;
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
    camera.position = {319990.0f, 0.0f, 0.0f};
    camera.yaw = std::acos(-1.0f) / 4;  // forward along +x and +z
    camera.fly(1, 0, 1, 0.1f, 1000.0f);
    EXPECT_EQ(camera.position[0], kBound);
    // (0.707, -1, 0.707) cut to length 1: half of it up, half ahead.
    EXPECT_NEAR(camera.position[1], -70.71f, 0.01f);
    EXPECT_NEAR(camera.position[2], 50.0f, 0.01f);
    camera.fly(0, 0, -1, 0.1f, 4000000.0f);
    EXPECT_EQ(camera.position[1], kBound);
    EXPECT_EQ(camera.position[0], kBound);
}

}  // namespace
}  // namespace morvek_pc::debug::camera
