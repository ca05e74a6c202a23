// A second-game scene built by the geometry builder and drawn through the
// shared renderer on Mesa: the ramp-tinted floor, an indexed box, a
// rate-3 panel and a blob shadow, checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/morvek2/effects/shadow.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/renderer/camera.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace model = morvek_assets::model;
using morvek_core::math::Matrix;
using morvek_pc::renderer::EffectMesh;
using morvek_pc::renderer::Mesh;
using morvek_test::LitFrame;
using morvek_test::Pixels;

class GlMorvek2RenderFrame : public morvek_test::GlTest {};

constexpr uint16_t kFloorPage = 0x101;   // 15-bit page at x = 64
constexpr uint16_t kShadowPage = 0x102;  // at x = 128
constexpr uint16_t rgb(int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); }

// A reddish floor texture (enough green left to show a green tint) and a
// flat grey shadow blob whose texels carry the semi-transparency bit, as
// the console blends only such texels.
morvek_assets::texture::Vram scene_vram() {
    return morvek_test::vram_with({{.x = 64, .y = 0, .width = 64, .height = 64,
                                    .words = std::vector<uint16_t>(64 * 64, rgb(31, 20, 20))},
                                   {.x = 128, .y = 0, .width = 16, .height = 16,
                                    .words = std::vector<uint16_t>(16 * 16, uint16_t(rgb(16, 16, 16) | 0x8000))}});
}

model::Face flat_quad(std::array<uint16_t, 4> corners, std::array<uint8_t, 3> colour) {
    model::Face face = morvek_test::polygon_face(0b010, {corners[0], corners[1], corners[2], corners[3]});
    for (auto& c : face.corners) c.colour = colour;
    face.double_sided = true;
    return face;
}

// Floor, box and panel as second-game model parts.
std::vector<model::Part> scene_parts() {
    std::vector<model::Part> parts(3);
    model::Geometry floor;
    floor.vertices = {{-1500, 600, 6000}, {1500, 600, 6000}, {-1500, 600, 1500}, {1500, 600, 1500}};
    auto tiles = morvek_test::textured_quad(kFloorPage, {0, 1, 2, 3}, 63, {64, 64, 64});
    tiles.double_sided = true;
    floor.faces.push_back(tiles);
    parts[0].geometry.push_back(floor);

    // A cube 400 wide centred at (300, 300, 2500), its corners red 200.
    model::Geometry box;
    for (int16_t z : {2300, 2700})
        for (int16_t y : {100, 500})
            for (int16_t x : {100, 500}) box.vertices.push_back({x, y, z});
    const std::array<uint8_t, 3> red{200, 77, 77};
    for (const auto& f : std::vector<std::array<uint16_t, 4>>{
             {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}})
        box.faces.push_back(flat_quad(f, red));
    parts[1].geometry.push_back(box);

    model::Geometry panel;
    panel.vertices = {{300, 100, 2000}, {700, 100, 2000}, {300, 450, 2000}, {700, 450, 2000}};
    panel.faces.push_back(flat_quad({0, 1, 2, 3}, {255, 255, 255}));
    parts[2].geometry.push_back(panel);
    return parts;
}

// The console's screen point of a world point seen by the camera at the
// origin, as pixels of the 320 × 240 frame.
std::array<int, 2> pixel_of(float x, float y, float z) {
    return {int(160.0f + 300.0f * x / z), int(120.0f + 300.0f * y / z)};
}

bool greenish(const std::array<uint8_t, 4>& p) { return p[1] > 150 && p[0] < 40 && p[2] < 40; }

TEST_F(GlMorvek2RenderFrame, ASyntheticSceneDrawsInTheConsolesLook) {
    const auto vram = scene_vram();
    const auto parts = scene_parts();
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    graphics.smooth_models = false;
    graphics.model_detail = 0;
    auto meshes = render::build(vram, render::sources("map1/props", parts, 1), graphics);
    ASSERT_TRUE(meshes.ok()) << meshes.error();

    LitFrame frame(adapter(), {320, 240}, vram);
    frame.renderer.bind_meshes(*meshes);

    // The stage's ramp sends red 64 to pure green and red 200 to red alone.
    render::Builder b;
    b.shading.entries[64] = {0, 255, 0};
    b.shading.entries[200] = {200, 0, 0};
    const auto& math = morvek_test::synthetic_math();
    ASSERT_TRUE(b.scenery_placement(*meshes, {parts, nullptr}, math, {.model = 0}).ok());
    b.model(*meshes, parts[1], Matrix::identity(), render::kRampStyle);
    b.model(*meshes, parts[2], Matrix::identity(), render::kTranslucentStyle);
    morvek_core::morvek2::effects::shadow::Shadow shadow;
    shadow.centre = {-600, 600, 3000};
    shadow.corners = {{{-300, 0, 300}, {300, 0, 300}, {-300, 0, -300}, {300, 0, -300}}};
    b.shadow(shadow, {.width = 16, .height = 16, .page = kShadowPage, .palette = 0, .u = 0, .v = 0});

    ASSERT_FALSE(b.scenery.empty());
    ASSERT_EQ(b.mesh.ranges.size(), 1u);  // the box, indexed
    ASSERT_EQ(b.surfaces.size(), 3u);     // the panel's two triangles and the shadow

    Mesh scenery = frame.renderer.upload(b.scenery);
    Mesh models = frame.renderer.upload({});
    frame.renderer.update_indexed_mesh(models, b.mesh);
    EffectMesh effects =
        frame.renderer.upload_effects(morvek_pc::render_effects::surface_geometry_into(std::move(b.surfaces), {}));
    const Pixels pixels = frame.draw(morvek_test::stage_camera(320.0f / 240.0f), {{&scenery}, {&models}, {}}, &effects);
    pixels.write_png("morvek2_builder_scene");

    // The floor: the ramp's green, not the texture's red.
    const auto floor = pixels.rgba(250, 220);
    EXPECT_TRUE(greenish(floor)) << int(floor[0]) << " " << int(floor[1]) << " " << int(floor[2]);
    // The box's centre (left of the panel): red alone.
    const auto [bx, by] = pixel_of(200, 300, 2300);
    const auto box = pixels.rgba(uint32_t(bx), uint32_t(by));
    EXPECT_GT(box[0], 150);
    EXPECT_LT(box[1], 20);
    EXPECT_LT(box[2], 20);
    // The panel over the box: the box plus a quarter of white.
    const auto [px, py] = pixel_of(450, 300, 2300);
    const auto over = pixels.rgba(uint32_t(px), uint32_t(py));
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(int(over[c]), std::min(255, int(box[c]) + 64), 3) << c;
    // The panel over the empty background: a quarter of white.
    const auto [ex, ey] = pixel_of(650, 150, 2000);
    EXPECT_TRUE(pixels.near(uint32_t(ex), uint32_t(ey), {64, 64, 64, 255}, 3));

    // The shadow darkens the floor inside its quad and nowhere else.
    int left = 320, right = 0, top = 240, bottom = 0;
    for (const auto& c : shadow.corners) {
        const auto [x, y] = pixel_of(float(-600 + c.x), 600, float(3000 + c.z));
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const auto [sx, sy] = pixel_of(-600, 600, 3000);
    const auto shaded = pixels.rgba(uint32_t(sx), uint32_t(sy));
    EXPECT_LT(int(shaded[1]), int(floor[1]) - 60);
    EXPECT_LT(shaded[0], 8);
    size_t darkened = 0, outside = 0;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            const auto p = pixels.rgba(x, y);
            // Darker floor: no red (the box and the panel have it), green
            // below the floor's but not the empty background's.
            if (p[0] >= 40 || p[1] < 8 || p[1] >= int(floor[1]) - 8) continue;
            ++darkened;
            // Edges rasterise up to a pixel beyond the projected corners.
            if (int(x) < left - 2 || int(x) > right + 2 || int(y) < top - 2 || int(y) > bottom + 2) ++outside;
        }
    EXPECT_GT(darkened, 100u);
    EXPECT_EQ(outside, 0u);
}

}  // namespace
