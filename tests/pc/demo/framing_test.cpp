// Showcase cameras: an authored path read strictly and sampled eased, and
// the framing search turning an orbit until the focus is in clear view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "assets/json_read.h"
#include "pc/demo/framing.h"
#include "tests/support/vertex_builder.h"

namespace demo_framing_test {
namespace {

namespace framing = morvek_pc::demo::framing;
using framing::Path;
using morvek_pc::demo::presentation::Scene;
using morvek_pc::render_mesh::Vertex;
using Point = std::array<float, 3>;
using ::testing::HasSubstr;

// The yaw the search tries at offset k of its sixteen.
float turned(float yaw, int k) { return yaw + float(k) * 3.1415927f * 0.125f; }

Path codec_read(std::string_view json) {
    auto read = morvek_assets::codec::read_json<Path>(json);
    EXPECT_TRUE(read.ok()) << json << ": " << (read.ok() ? "" : read.error());
    return read.ok() ? read.value() : Path{};
}

TEST(DemoPath, ReadsTheObjectAndArrayFormsWithTheirDefaults) {
    const Path minimal = codec_read(R"({"eye": [1, 2, 3], "target": [4, 5, 6]})");
    EXPECT_EQ(minimal.eye, (Point{1, 2, 3}));
    EXPECT_EQ(minimal.target, (Point{4, 5, 6}));
    EXPECT_FALSE(minimal.end_eye);
    EXPECT_FALSE(minimal.end_target);
    EXPECT_FALSE(minimal.follow_player);
    EXPECT_EQ(minimal.fov, 55.0f);

    const Path nulls = codec_read(R"({"eye": [1, 2, 3], "target": [4, 5, 6], "end_eye": null, "end_target": [7, 8, 9],
                                      "follow_player": true, "fov": 70})");
    EXPECT_FALSE(nulls.end_eye);
    EXPECT_EQ(nulls.end_target, (Point{7, 8, 9}));
    EXPECT_TRUE(nulls.follow_player);
    EXPECT_EQ(nulls.fov, 70.0f);

    const Path array = codec_read(R"([[1, 2, 3], [4, 5, 6], null, [7, 8, 9]])");
    EXPECT_EQ(array.end_target, (Point{7, 8, 9}));
    EXPECT_EQ(array.fov, 55.0f);
    // Reading leaves the check to the catalog, which names the clip.
    EXPECT_EQ(codec_read(R"({"eye": [0, 0, 0], "target": [0, 0, 1], "fov": 5})").fov, 5.0f);
}

TEST(DemoPath, RefusesWhatIsNotExactlyAPath) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"([[1, 2, 3], [4, 5, 6]])", "invalid length 2, expected struct Path with 6 elements"},
        {R"({"eye": [1, 2, 3], "target": [4, 5, 6], "zoom": 2})", "unknown field `zoom`"},
        {R"({"eye": [1, 2, 3], "eye": [1, 2, 3], "target": [4, 5, 6]})", "duplicate field `eye`"},
        {R"({"eye": [1, 2, 3]})", "missing field `target`"},
        {R"({"eye": [1, 2, 3], "target": [4, 5, 6], "follow_player": 1})", "expected a boolean"},
        {R"("wide")", "expected struct Path"},
    };
    for (const Case& c : cases) {
        const auto read = morvek_assets::codec::read_json<Path>(std::string_view(c.json));
        ASSERT_FALSE(read.ok()) << c.json;
        EXPECT_THAT(read.error(), HasSubstr(c.message)) << c.json;
    }
}

TEST(DemoPath, SamplesAnEasedPoseClampedToTheClip) {
    Path still;
    still.eye = {100, -50, 0};
    still.target = {100, -50, 1000};
    still.fov = 40;
    for (const float f : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f}) {
        const auto pose = still.sample(f);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(pose.position[i], still.eye[i], 1e-4f) << f;
        EXPECT_NEAR(pose.yaw, 0.0f, 1e-6f) << f;
        EXPECT_NEAR(pose.pitch, 0.0f, 1e-6f) << f;
        EXPECT_EQ(pose.fov, 40.0f) << f;
    }

    Path moving;
    moving.eye = {0, 0, 0};
    moving.end_eye = Point{1000, 0, 0};
    moving.target = {0, 0, 1000};
    moving.end_target = Point{1000, -1000, 0};
    EXPECT_EQ(moving.sample(-0.5f), moving.sample(0.0f));
    EXPECT_EQ(moving.sample(1.5f), moving.sample(1.0f));
    EXPECT_EQ(moving.sample(0.0f).position, (Point{0, 0, 0}));
    EXPECT_EQ(moving.sample(1.0f).position, (Point{1000, 0, 0}));
    // s = f²(3 − 2f): 0.5 at the middle, 0.15625 at a quarter; the target
    // moves with the same s.
    EXPECT_EQ(moving.sample(0.5f).position, (Point{500, 0, 0}));
    EXPECT_EQ(moving.sample(0.25f).position, (Point{156.25f, 0, 0}));
    // At the end the view is straight up: negative y is up, pitch positive.
    EXPECT_NEAR(moving.sample(1.0f).pitch, 1.5707964f, 1e-6f);
    // Halfway the target is (500, −500, 500): looking along +z, half up.
    const auto half = moving.sample(0.5f);
    EXPECT_NEAR(half.yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(half.pitch, std::asin(500.0f / std::sqrt(500000.0f)), 1e-6f);

    Path diagonal;
    diagonal.target = {-300, 0, -300};
    EXPECT_NEAR(diagonal.sample(0).yaw, -3.0f * 3.1415927f / 4.0f, 1e-6f);
}

// An upright square wall across the z axis at `z`, `half` units each way
// from (x, y).
morvek_test::VertexBuilder& wall(morvek_test::VertexBuilder& b, float z, float half, float x = 0, float y = 0) {
    return b.quad({x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z},
                  {x - half, y + half, z});
}

// An orbit around the origin, eye at (0, 0, −distance).
Scene orbit(float distance) {
    Scene scene;
    scene.focus = {0, 0, 0};
    scene.yaw = 0;
    scene.pitch = 0;
    scene.distance = distance;
    return scene;
}

TEST(DemoFraming, WallsBlockOnlyBetweenTheEyesMarginAndTheSubjects) {
    struct Case {
        const char* what;
        float distance;
        float wall_z;
        bool blocked;
    };
    const Case cases[] = {
        {"30 in front of the eye", 3000, -2970, false},
        {"200 in front of the eye", 3000, -2800, true},
        {"100 in front of the focus", 3000, -100, false},
        {"halfway with the focus 450 away", 450, -225, false},
    };
    for (const Case& c : cases) {
        morvek_test::VertexBuilder b;
        const std::vector<Vertex> triangles = wall(b, c.wall_z, 100).build();
        Scene scene = orbit(c.distance);
        ASSERT_TRUE(framing::unobstructed(scene, triangles)) << c.what;
        // A blocked first view turns by +π/8 first, before −π/8 is tried.
        EXPECT_EQ(scene.yaw, c.blocked ? turned(0, 1) : 0.0f) << c.what;
        EXPECT_EQ(scene.pitch, 0.0f) << c.what;
    }
}

TEST(DemoFraming, AnEmptyListAcceptsTheCurrentView) {
    Scene scene = orbit(3000);
    scene.yaw = 0.7f;
    scene.pitch = -0.2f;
    const Scene before = scene;
    EXPECT_TRUE(framing::unobstructed_area(scene, {}, 1500));
    EXPECT_EQ(scene, before);
    // Two vertices make no triangle either.
    const std::vector<Vertex> two(2);
    EXPECT_TRUE(framing::unobstructed(scene, two));
    EXPECT_EQ(scene, before);
}

TEST(DemoFraming, ALowFenceAllRoundLiftsTheEyeToTheNextPitch) {
    // Walls 1000 from the focus on all four sides, 200 up and down: every
    // level view is blocked, the view from pitch −0.3 passes over.
    const std::vector<Vertex> fence =
        morvek_test::VertexBuilder()
            .quad({-1000, -200, -1000}, {1000, -200, -1000}, {1000, 200, -1000}, {-1000, 200, -1000})
            .quad({-1000, -200, 1000}, {1000, -200, 1000}, {1000, 200, 1000}, {-1000, 200, 1000})
            .quad({-1000, -200, -1000}, {-1000, -200, 1000}, {-1000, 200, 1000}, {-1000, 200, -1000})
            .quad({1000, -200, -1000}, {1000, -200, 1000}, {1000, 200, 1000}, {1000, 200, -1000})
            .build();
    Scene scene = orbit(3000);
    scene.yaw = 0.25f;
    ASSERT_TRUE(framing::unobstructed(scene, fence));
    EXPECT_EQ(scene.pitch, -0.3f);
    EXPECT_EQ(scene.yaw, 0.25f);
}

TEST(DemoFraming, TheAreaAroundTheFocusMustBeClearToo) {
    // Halfway to the eye, the ray to (500, 0, 0) passes x = 250; the one to
    // the focus x = 0.
    morvek_test::VertexBuilder b;
    const std::vector<Vertex> triangles = wall(b, -1500, 50, 250).build();
    Scene point = orbit(3000);
    ASSERT_TRUE(framing::unobstructed(point, triangles));
    EXPECT_EQ(point.yaw, 0.0f);
    Scene area = orbit(3000);
    ASSERT_TRUE(framing::unobstructed_area(area, triangles, 500));
    EXPECT_EQ(area.yaw, turned(0, 1));
}

TEST(DemoFraming, AnEnclosedFocusKeepsTheOrbit) {
    // A closed box of 2000 around the focus, seen from 3000 at every pitch.
    const float h = 1000;
    const std::vector<Vertex> box = morvek_test::VertexBuilder()
                                        .quad({-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h})
                                        .quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h})
                                        .quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h})
                                        .quad({h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h})
                                        .quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h})
                                        .quad({-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h})
                                        .build();
    Scene scene = orbit(3000);
    scene.yaw = 0.4f;
    scene.pitch = -0.1f;
    const Scene before = scene;
    EXPECT_FALSE(framing::unobstructed_area(scene, box, 200));
    EXPECT_EQ(scene, before);
}

}  // namespace
}  // namespace demo_framing_test
