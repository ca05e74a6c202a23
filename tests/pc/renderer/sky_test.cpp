// The sky quad, computed without a GPU.
#include "pc/renderer/sky.h"

#include <gtest/gtest.h>

#include <bit>

#include "pc/renderer/camera.h"

namespace {

namespace renderer = morvek_pc::renderer;

// A game rotation that cancels the view's sign flips: the view is the
// identity, and the camera looks down -z of the world.
morvek_core::math::Matrix renderer_axes() {
    morvek_core::math::Matrix camera;
    camera.rotation = {{{4096, 0, 0}, {0, -4096, 0}, {0, 0, -4096}}};
    return camera;
}

TEST(SkyGeometry, TwoTrianglesOverTheScreenCorners) {
    morvek_core::math::Matrix camera;
    camera.rotation = {{{3547, 0, -2048}, {0, 4096, 0}, {2048, 0, 3547}}};
    camera.translation = {-1500, 800, 12000};
    const auto vertices = renderer::sky::geometry(renderer::game_camera(camera, 1.6f));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const int order[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& v = vertices[i];
        const float x = corners[order[i]][0], y = corners[order[i]][1];
        EXPECT_EQ(v.position[0], 160.0f * x);
        EXPECT_EQ(v.position[1], -120.0f * y);
        EXPECT_EQ(std::bit_cast<uint32_t>(v.position[2]), 0x3F7FFFFFu);
        EXPECT_EQ(v.flags, 8218u);
        EXPECT_EQ(v.opacity, 1.0f);
        EXPECT_EQ(v.color, (std::array<float, 3>{}));
        EXPECT_EQ(v.uv, (std::array<float, 2>{}));
        EXPECT_EQ(v.page, 0u);
        EXPECT_EQ(v.palette, 0u);
        EXPECT_EQ(v.material, 0u);
    }
    EXPECT_EQ(vertices[1], vertices[3]);
    EXPECT_EQ(vertices[2], vertices[5]);
}

TEST(SkyGeometry, CornerRaysSpreadByFieldOfViewAndAspect) {
    const float aspect = 16.0f / 9.0f;
    const float f = std::bit_cast<float>(0x401FFFFFu);
    const auto vertices = renderer::sky::geometry(renderer::game_camera(renderer_axes(), aspect));
    const int corner_of[6] = {0, 1, 2, 1, 3, 2};
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    glm::vec3 sum(0.0f);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 ray(vertices[i].normal[0], vertices[i].normal[1], vertices[i].normal[2]);
        ASSERT_LT(ray.z, 0.0f);
        const float x = corners[corner_of[i]][0], y = corners[corner_of[i]][1];
        EXPECT_NEAR(ray.x / -ray.z, x * aspect / f, 1e-4f);
        EXPECT_NEAR(ray.y / -ray.z, y / f, 1e-4f);
        // From the near plane to depth 0.9, which lies about 500 units out.
        EXPECT_NEAR(-ray.z, 50.01f / (1.0002f - 0.9f) - 50.0f, 1.0f);
    }
    // The centre of the quad looks straight down -z.
    for (const int i : {0, 1, 2, 4})
        sum += glm::vec3(vertices[i].normal[0], vertices[i].normal[1], vertices[i].normal[2]);
    EXPECT_NEAR(sum.x / -sum.z, 0.0f, 1e-5f);
    EXPECT_NEAR(sum.y / -sum.z, 0.0f, 1e-5f);
}

TEST(SkyGeometry, RaysFollowTheGameCamera) {
    // The identity game camera looks along world +z with world +y down: the
    // top corners' rays point up, to negative y.
    const auto vertices = renderer::sky::geometry(renderer::game_camera(morvek_core::math::Matrix::identity(), 1.0f));
    const auto& bottom_left = vertices[0].normal;
    const auto& top_right = vertices[4].normal;
    EXPECT_GT(bottom_left[2], 0.0f);
    EXPECT_GT(top_right[2], 0.0f);
    EXPECT_LT(bottom_left[0], 0.0f);
    EXPECT_GT(bottom_left[1], 0.0f);
    EXPECT_GT(top_right[0], 0.0f);
    EXPECT_LT(top_right[1], 0.0f);
}

}  // namespace
