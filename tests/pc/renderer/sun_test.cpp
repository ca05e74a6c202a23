// The sun's shadow projection, computed without a GPU.
#include "pc/renderer/sun.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "pc/renderer/camera.h"
#include "pc/settings/graphics.h"

namespace {

namespace renderer = morvek_pc::renderer;

// The game camera looking along world +z from x = -translation.x.
glm::mat4 camera_at(int32_t translation_x) {
    morvek_core::math::Matrix camera;
    camera.translation = {translation_x, 0, 0};
    return renderer::game_camera(camera, 4.0f / 3.0f);
}

morvek_pc::settings::Directional map(uint16_t radius, uint32_t resolution) {
    morvek_pc::settings::Directional d;
    d.radius = radius;
    d.resolution = resolution;
    return d;
}

// Light travelling down (+y is down in the world) and along +z; its side
// axis is world -x, so the camera's x moves the focus along light-space x
// and nothing else.
const glm::vec3 kDown(0.0f, 0.6f, 0.8f);

glm::vec3 project(const glm::mat4& m, const glm::vec3& p) {
    const glm::vec4 clip = m * glm::vec4(p, 1.0f);
    return glm::vec3(clip) / clip.w;
}

// The point 8000 units beyond the near plane on the camera's axis.
glm::vec3 focus_of(const glm::mat4& camera) {
    const glm::mat4 inverse = glm::inverse(camera);
    const glm::vec4 n = inverse * glm::vec4(0, 0, 0, 1), f = inverse * glm::vec4(0, 0, 1, 1);
    const glm::vec3 near = glm::vec3(n) / n.w;
    return near + glm::normalize(glm::vec3(f) / f.w - near) * 8000.0f;
}

TEST(SunMatrix, CoversTheSquareAroundTheFocus) {
    const glm::mat4 camera = camera_at(-2000);
    const glm::mat4 m = renderer::sun::matrix(map(8, 2048), camera, kDown);
    const glm::vec3 focus = focus_of(camera);
    EXPECT_NEAR(focus.x, 2000.0f, 0.05f);
    EXPECT_NEAR(focus.z, 8050.0f, 0.5f);
    // The focus lies in the texel just above and right of the centre, at
    // half depth; the map reaches 8000 units to either side.
    const glm::vec3 centre = project(m, focus);
    EXPECT_GE(centre.x, 0.0f);
    EXPECT_LT(centre.x, 2.0f / 2048.0f);
    EXPECT_GE(centre.y, 0.0f);
    EXPECT_LT(centre.y, 2.0f / 2048.0f);
    EXPECT_NEAR(centre.z, 0.5f, 1e-6f);
    const glm::vec3 side(-1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(project(m, focus + side * 8000.0f).x - centre.x, 1.0f, 1e-5f);
    EXPECT_NEAR(project(m, focus - side * 8000.0f).x - centre.x, -1.0f, 1e-5f);
    // 100,000 units along the light on either side of the focus.
    EXPECT_NEAR(project(m, focus + kDown * 100000.0f).z, 1.0f, 1e-5f);
    EXPECT_NEAR(project(m, focus - kDown * 100000.0f).z, 0.0f, 1e-5f);
}

TEST(SunMatrix, DepthGrowsAlongTheLight) {
    // The direction is the one the light travels: a point toward the sun
    // (against it) is nearer the light, so a roof shadows the ground.
    const glm::mat4 camera = camera_at(0);
    const glm::mat4 m = renderer::sun::matrix(map(30, 2048), camera, kDown);
    const glm::vec3 ground = focus_of(camera);
    const glm::vec3 roof = ground - kDown * 500.0f;
    EXPECT_LT(project(m, roof).z, project(m, ground).z);
    EXPECT_NEAR(project(m, ground).z, 0.5f, 1e-6f);
    // The roof lies on the ground point's ray through the map.
    EXPECT_NEAR(project(m, roof).x, project(m, ground).x, 1e-6f);
    EXPECT_NEAR(project(m, roof).y, project(m, ground).y, 1e-6f);
}

TEST(SunMatrix, SnapsToWholeTexels) {
    // radius 8 over 2048 texels: half-width 8000, texel 7.8125. The focus's
    // light-space x is minus the eye's world x, a whole number of units.
    const auto settings = map(8, 2048);
    auto matrix = [&](int32_t eye_x) { return renderer::sun::matrix(settings, camera_at(-eye_x), kDown); };
    // Column 3's x is -(snapped x) / 8000.
    auto snapped = [&](int32_t eye_x) { return -matrix(eye_x)[3][0] * 8000.0f; };
    // Eye x 125 puts the focus at light-space x -125, exactly 16 texels: the
    // boundary is kept, and every move short of the next texel leaves the
    // matrix as it was.
    EXPECT_FLOAT_EQ(snapped(125), -125.0f);
    const glm::mat4 boundary = matrix(125);
    for (int32_t x = 118; x <= 125; ++x) EXPECT_EQ(matrix(x), boundary) << x;
    EXPECT_NE(matrix(117), boundary);
    EXPECT_FLOAT_EQ(snapped(117), -117.1875f);
    EXPECT_FLOAT_EQ(snapped(126), -132.8125f);
    // Floor, not truncation, on the other side of zero.
    EXPECT_FLOAT_EQ(snapped(-3), 0.0f);
    EXPECT_FLOAT_EQ(snapped(3), -7.8125f);
}

TEST(SunMatrix, VerticalLightStaysFinite) {
    for (const glm::vec3 direction : {glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f)}) {
        const glm::mat4 m = renderer::sun::matrix(map(30, 4096), camera_at(700), direction);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(m[c][r])) << c << "," << r;
        const glm::vec3 focus = focus_of(camera_at(700));
        EXPECT_LT(project(m, focus - direction * 500.0f).z, project(m, focus).z);
    }
}

}  // namespace
