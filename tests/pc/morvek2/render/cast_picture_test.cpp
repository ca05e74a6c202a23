// The drawn cast's frame geometry through the renderer's lit pass, uploaded
// as the scene drawing uploads it: the bodies in their own colours where
// they stand, their blob shadows on the floor and the rope to the hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/texture_files.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
using morvek_core::math::Matrix;

class GlCastPicture : public morvek_test::GlTest {};

constexpr uint32_t kWidth = 320, kHeight = 240;
constexpr uint16_t kPictureShadowPage = 0x105;  // 15-bit texels at x = 320

// Looking down at the cast from 1,500 above and 2,000 before it, pitched so
// the floor fills the lower screen.
Matrix looking_down() {
    Matrix m;
    m.rotation = {{{4096, 0, 0}, {0, 3802, -1521}, {0, 1521, 3802}}};
    m.translation = {0, 650, 2413};
    return m;
}

// The console screen point of a world point under the view.
std::array<uint32_t, 2> pixel_of(const Matrix& view, const std::array<float, 3>& p) {
    std::array<float, 3> c{};
    for (size_t r = 0; r < 3; ++r)
        c[r] = (view.rotation[r][0] * p[0] + view.rotation[r][1] * p[1] + view.rotation[r][2] * p[2]) / 4096.0f +
               float(view.translation[r]);
    return {uint32_t(std::lround(c[0] * 300 / c[2] + 160)), uint32_t(std::lround(c[1] * 300 / c[2] + 120))};
}

std::vector<rm::Vertex> grey_floor() {
    std::vector<rm::Vertex> out;
    const std::array<std::array<float, 2>, 6> corners{{{-3000, -1500}, {3000, -1500}, {-3000, 4000},
                                                       {3000, -1500}, {3000, 4000}, {-3000, 4000}}};
    for (const auto& [x, z] : corners) {
        rm::Vertex v;
        v.position = {x, 0, z};
        v.color = {0.6f, 0.6f, 0.6f};
        v.flags = rm::SCENERY | rm::DOUBLE_SIDED;
        out.push_back(v);
    }
    return out;
}

int brightness(const morvek_test::Pixels& p, std::array<uint32_t, 2> at) {
    const auto c = p.rgba(at[0], at[1]);
    return int(c[0]) + int(c[1]) + int(c[2]);
}

TEST_F(GlCastPicture, TheCastItsShadowsAndTheRopeShowWhereTheyStand) {
    morvek_test::DrawnCast cast = morvek_test::drawn_cast();
    cast.world.camera.view = looking_down();
    // Reds below 0.5 through the ramp come out red, above it blue.
    for (size_t i = 0; i < 256; ++i)
        cast.assets.level.shading.entries[i] = i < 128 ? std::array<uint8_t, 3>{uint8_t(2 * i), 0, 0}
                                                       : std::array<uint8_t, 3>{0, 0, uint8_t(2 * (i - 128))};
    cast.assets.sprites.effects[28] = {.page = kPictureShadowPage, .clut = 0, .uv = {0, 0}, .width = 16, .height = 16};
    morvek_test::CastMeshes meshes = morvek_test::cast_meshes(cast.assets);
    render::Models models;
    models.actors = meshes.actors;
    models.weapons = meshes.weapons;
    models.items = meshes.items;
    models.weapon_names = cast.weapon_names;
    morvek_pc::settings::Graphics graphics;
    graphics.fog = false;
    auto g = models.geometry(cast.world, cast.assets, cast.frame, graphics, {});
    ASSERT_TRUE(g.ok()) << g.error();

    morvek_test::LitFrame frame(adapter(), {kWidth, kHeight},
                                morvek_test::vram_with({{.x = 320, .y = 0, .width = 16, .height = 16, .words = std::vector<uint16_t>(256, 0x7FFF)}}));
    auto floor = frame.renderer.upload(grey_floor());
    auto scenery = frame.renderer.upload(g->scenery);
    auto characters = frame.renderer.upload({});
    frame.renderer.update_indexed_mesh(characters, g->mesh);
    auto effects = frame.renderer.upload_effects(std::move(g->effects));
    const Matrix view = cast.world.camera.view;
    const auto pixels = frame.draw(morvek_pc::renderer::game_camera(view, float(kWidth) / float(kHeight)),
                                   {{&floor, &scenery}, {&characters}, {}}, &effects);
    pixels.write_png("morvek2_drawn_cast");

    const auto body = [&](const std::array<int32_t, 3>& at) {
        return pixel_of(view, {float(at[0]), -400.0f, float(at[2])});
    };
    const auto player = pixels.rgba(body(morvek_test::kCastPlayerAt)[0], body(morvek_test::kCastPlayerAt)[1]);
    const auto guard = pixels.rgba(body(morvek_test::kCastGuardAt)[0], body(morvek_test::kCastGuardAt)[1]);
    EXPECT_GT(player[0], 60);
    EXPECT_LT(player[2], 20);
    EXPECT_GT(guard[2], 60);
    EXPECT_LT(guard[0], 20);

    // The floor just before each standing actor's feet lies in its shadow.
    const auto open_floor = pixel_of(view, {2000, 0, 0});
    for (const auto& at : {morvek_test::kCastPlayerAt, morvek_test::kCastGuardAt}) {
        const auto shaded = pixel_of(view, {float(at[0]), 0, float(at[2]) - 80});
        EXPECT_LT(brightness(pixels, shaded) + 60, brightness(pixels, open_floor)) << at[0];
    }

    // Halfway along the rope's last piece, a dark brown line.
    const auto mid = pixel_of(view, {-300, -1350, 0});
    bool rope = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const auto c = pixels.rgba(uint32_t(int(mid[0]) + dx), uint32_t(int(mid[1]) + dy));
            rope = rope || (c[0] > 50 && c[0] < 110 && c[2] < c[0] && c[1] <= c[0]);
        }
    EXPECT_TRUE(rope);
}

}  // namespace
