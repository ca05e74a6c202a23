#include "pc/renderer/camera.h"

#include <gtest/gtest.h>

#include "tests/support/gpu_device.h"

namespace {

TEST(ArrayLayers, ReducedClassAvoidsCubeCounts) {
    morvek_test::RecordingDevice storage;
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    struct Case {
        uint32_t layers;
        uint32_t with_storage;
        uint32_t without;
    };
    const Case cases[] = {{0, 0, 3}, {1, 1, 2}, {2, 2, 2}, {3, 3, 3}, {6, 6, 7}, {7, 7, 7}, {12, 12, 13}, {48, 48, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers);
        EXPECT_EQ(morvek_pc::renderer::array_layers(storage.device, c.layers), c.with_storage);
        EXPECT_EQ(morvek_pc::renderer::array_layers(reduced.device, c.layers), c.without);
    }
}

TEST(ViewMatrix, NegatesDownAndForwardAndKeepsWorldUnits) {
    morvek_core::math::Matrix camera;
    camera.rotation = {{{0, 4096, 0}, {-2048, 0, 1}, {0, 0, -4096}}};
    camera.translation = {100, -200, 16777217};
    const glm::mat4 v = morvek_pc::renderer::view_matrix(camera);
    const float expected[4][4] = {  // [row][column]
        {0.0f, 1.0f, 0.0f, 100.0f},
        {0.5f, -0.0f, -1.0f / 4096.0f, 200.0f},
        {-0.0f, -0.0f, 1.0f, -16777216.0f},
        {0.0f, 0.0f, 0.0f, 1.0f}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) EXPECT_EQ(v[column][row], expected[row][column]) << row << "," << column;
    EXPECT_EQ(morvek_pc::renderer::view_matrix(morvek_core::math::Matrix::identity()),
              glm::mat4(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
}

}  // namespace
