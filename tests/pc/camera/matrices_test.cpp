/*
 * Checks how a fixed-point game camera becomes floating-point view and clip matrices. Rotation
 * entries count 4096 as one, translations stay in world units, and glm indexes by column first, so
 * m[c][r] is row r, column c. The view tests pin signs and rounding, while the projection tests
 * pin exact stored values and then follow world points through to clip depth.
 */
#include "pc/camera/matrices.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

TEST(ViewMatrix, NegatesDownAndForwardAndKeepsWorldUnits) {
    morvek_core::math::Matrix camera;
    camera.rotation = {{{0, 4096, 0}, {-2048, 0, 1}, {0, 0, -4096}}};
    // The last value is 2^24 + 1, which a float cannot hold; it rounds to 16777216, and the view's
    // third row negates it. In the second row -2048 becomes 2048 / 4096 = 0.5.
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

TEST(GameCamera, ProjectionConstantsAsStored) {
    // The identity camera's view only flips signs, so the projection's
    // entries come through with their bit patterns.
    const glm::mat4 m = morvek_pc::renderer::game_camera(morvek_core::math::Matrix::identity(), 4.0f / 3.0f);
    // The horizontal scale is the vertical one divided by the aspect: just under 2.5 / (4/3) gives
    // 1.875. The division rounds, hence the tolerant comparison here and exact ones below.
    EXPECT_FLOAT_EQ(m[0][0], 1.875f);
    EXPECT_EQ(std::bit_cast<uint32_t>(m[1][1]), 0xC01FFFFFu);  // -f
    EXPECT_EQ(m[2][2], 1.0002f);
    EXPECT_EQ(m[2][3], 1.0f);
    // Together with 1.0002 this puts depth 50 at 50 * 1.0002 - 50.01 = 0.
    EXPECT_EQ(m[3][2], -50.01f);
    EXPECT_EQ(m[3][3], 0.0f);
    const glm::mat4 square = morvek_pc::renderer::game_camera(morvek_core::math::Matrix::identity(), 1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(square[0][0]), 0x401FFFFFu);
}

TEST(GameCamera, DepthRunsFromNearToFarPlane) {
    // Cameras whose rotation is exact, so the world point at camera depth d
    // on the forward axis is the translation undone along the axes.
    struct Case {
        const char* name;
        morvek_core::math::Matrix camera;
    };
    morvek_core::math::Matrix turned;
    turned.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    turned.translation = {300, -1200, 700};
    const Case cases[] = {{"identity", morvek_core::math::Matrix::identity()}, {"turned", turned}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::mat4 m = morvek_pc::renderer::game_camera(c.camera, 16.0f / 9.0f);
        for (const auto& [depth, expected] : {std::pair{50.0f, 0.0f}, std::pair{250000.0f, 1.0f}}) {
            glm::vec3 world(0.0f);
            const float local[3] = {-static_cast<float>(c.camera.translation[0]),
                                    -static_cast<float>(c.camera.translation[1]),
                                    depth - static_cast<float>(c.camera.translation[2])};
            // Multiplies by the transpose, which undoes a rotation only when its rows are
            // orthonormal. For the turned camera at depth 50, local is (-300, 1200, -650) and
            // world becomes (650, 1200, -300).
            for (int row = 0; row < 3; ++row)
                for (int axis = 0; axis < 3; ++axis)
                    world[axis] += static_cast<float>(c.camera.rotation[row][axis]) / 4096.0f * local[row];
            const glm::vec4 clip = m * glm::vec4(world, 1.0f);
            EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-6f);
            EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-6f);
            // Clip w carries the camera depth itself, so the tolerance grows with it.
            EXPECT_NEAR(clip.w, depth, depth * 1e-6f);
            EXPECT_NEAR(clip.z / clip.w, expected, 1e-6f);
        }
    }
}

TEST(GameCamera, ExtremeEntriesConvertExactly) {
    morvek_core::math::Matrix camera;
    camera.rotation = {{{32767, -32768, 0}, {-32768, 32767, 1}, {-32768, 32767, -1}}};
    camera.translation = {INT32_MIN, 16777216, -16777216};
    const glm::mat4 v = morvek_pc::renderer::view_matrix(camera);
    EXPECT_EQ(v[0][0], 32767.0f / 4096.0f);
    EXPECT_EQ(v[1][0], -8.0f);
    EXPECT_EQ(v[0][1], 8.0f);
    EXPECT_EQ(v[1][2], -32767.0f / 4096.0f);
    // INT32_MIN has no positive counterpart in 32 bits, but as a power of two it converts to float
    // exactly.
    EXPECT_EQ(v[3][0], -2147483648.0f);
    // The clip w row is the negated forward row of the view: the game's
    // forward row as it came, exactly.
    const glm::mat4 m = morvek_pc::renderer::game_camera(camera, 1.0f);
    EXPECT_EQ(m[0][3], -8.0f);
    EXPECT_EQ(m[1][3], 32767.0f / 4096.0f);
    EXPECT_EQ(m[2][3], -1.0f / 4096.0f);
    EXPECT_EQ(m[3][3], -16777216.0f);
}

}  // namespace
