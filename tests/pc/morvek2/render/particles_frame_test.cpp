// Second-game effect particles built by the builder, bound as sprite
// materials and drawn through the shared renderer on Mesa: an additive and
// a subtractive sprite over a lit floor and a modern blood drop.
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/morvek2/native/render/particles.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/morvek2/native/render/sprites.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace model = morvek_assets::model;
namespace fx = morvek_core::morvek2::effects;
using morvek_test::LitFrame;
using morvek_test::Pixels;

class GlMorvek2ParticlesFrame : public morvek_test::GlTest {};

constexpr uint16_t kLitFloorPage = 0x101;   // 15-bit page at x = 64
constexpr uint16_t kEffectPage = 0x102;  // at x = 128
constexpr uint16_t word_of(int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); }
constexpr uint16_t kSemi = 0x8000;  // the texel takes part in blending

// A grey floor and four 16 × 16 effect images of a quarter grey whose
// texels blend.
morvek_assets::texture::Vram particles_vram() {
    std::vector<morvek_test::TimBlock> blocks{{.x = 64, .y = 0, .width = 64, .height = 64,
                                               .words = std::vector<uint16_t>(64 * 64, word_of(16, 16, 16))}};
    for (uint16_t i = 0; i < 4; ++i)
        blocks.push_back({.x = uint16_t(128 + 16 * i), .y = 0, .width = 16, .height = 16,
                          .words = std::vector<uint16_t>(16 * 16, uint16_t(word_of(8, 8, 8) | kSemi))});
    return morvek_test::vram_with(blocks);
}

morvek_assets::morvek2::effects::Sprites effect_tables() {
    morvek_assets::morvek2::effects::Sprites s;
    for (uint8_t i = 0; i < 4; ++i)
        s.effects.push_back({.page = kEffectPage, .clut = 0, .uv = {uint8_t(16 * i), 0}, .width = 16, .height = 16});
    return s;
}

std::vector<model::Part> floor_part() {
    std::vector<model::Part> parts(1);
    model::Geometry floor;
    floor.vertices = {{-1500, 600, 6000}, {1500, 600, 6000}, {-1500, 600, 1500}, {1500, 600, 1500}};
    auto tiles = morvek_test::textured_quad(kLitFloorPage, {0, 1, 2, 3}, 63, {128, 128, 128});
    tiles.double_sided = true;
    floor.faces.push_back(tiles);
    parts[0].geometry.push_back(floor);
    return parts;
}

fx::sprites::Drawing effect_sprite(morvek_core::math::Vector3<int32_t> at, uint8_t image, fx::surface::Blend blend) {
    fx::sprites::Drawing d;
    d.sprite = image;
    d.position = at;
    d.screen = {4 * 4096, 4 * 4096};  // 64 screen units square
    d.colour = {128, 128, 128};
    d.blend = blend;
    return d;
}

int brightness(const std::array<uint8_t, 4>& p) { return int(p[0]) + p[1] + p[2]; }

// The Original preset with the disc's own pictures and models, unsmoothed.
morvek_pc::settings::Graphics plain_original() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    graphics.smooth_models = false;
    graphics.model_detail = 0;
    return graphics;
}

TEST_F(GlMorvek2ParticlesFrame, AdditiveSubtractiveAndBloodSpritesOverAFloor) {
    const auto vram = particles_vram();
    const auto parts = floor_part();
    morvek_pc::settings::Graphics graphics = plain_original();
    graphics.blood.hit = morvek_pc::settings::blood::Style::Modern;
    auto meshes = render::build(vram, render::sources("map1/props", parts, 1), graphics);
    ASSERT_TRUE(meshes.ok()) << meshes.error();

    LitFrame frame(adapter(), {320, 240}, vram);
    frame.renderer.bind_meshes(*meshes);
    const auto tables = effect_tables();
    auto sprites = render::sprites::Sprites::create(tables.effects, vram, frame.renderer.materials);

    render::Builder b;
    const auto& math = morvek_test::synthetic_math();
    ASSERT_TRUE(b.scenery_placement(*meshes, {parts, nullptr}, math, {.model = 0}).ok());
    fx::Frame effects;
    // Screen (120, 180) and (200, 180), on the floor 3000 deep.
    effects.sprites.push_back(effect_sprite({-400, 600, 3000}, 2, fx::surface::Blend::Mode2));
    effects.sprites.push_back(effect_sprite({400, 600, 3000}, 3, fx::surface::Blend::Mode3));
    // Screen (160, 157), near, in front of the floor.
    auto drop = effect_sprite({0, 100, 800}, 1, fx::surface::Blend::Sprite);
    drop.blood = fx::blood::Particle{{0, 0, 0}, 0, int16_t(400)};
    effects.sprites.push_back(drop);
    const morvek_core::scene::Scene scene;
    ASSERT_TRUE(b.particles({scene, tables, effects, b.camera}, graphics, 1.0f, true).ok());
    ASSERT_EQ(b.surfaces.size(), 2u + 5u);  // two sprites, five patches
    ASSERT_TRUE(sprites.retain(b.surfaces, frame.renderer.materials).ok());

    auto scenery = frame.renderer.upload(b.scenery);
    auto effect_mesh =
        frame.renderer.upload_effects(morvek_pc::render_effects::surface_geometry_into(std::move(b.surfaces), {}));
    const Pixels pixels = frame.draw(morvek_test::stage_camera(320.0f / 240.0f), {{&scenery}, {}, {}}, &effect_mesh);
    pixels.write_png("morvek2_particles");

    // The sprites stand on the floor: their lower halves lie under it, so
    // the rows between the floor's far edge (150) and their centres show
    // them over the floor.
    const auto floor_left = pixels.rgba(60, 165);
    const auto floor_right = pixels.rgba(260, 165);
    const auto added = pixels.rgba(110, 165);
    const auto taken = pixels.rgba(210, 165);
    EXPECT_GT(brightness(added), brightness(floor_left) + 60)
        << int(added[0]) << " " << int(floor_left[0]);
    EXPECT_LT(brightness(taken), brightness(floor_right) - 60)
        << int(taken[0]) << " " << int(floor_right[0]);
    // Outside the sprites the floor is untouched.
    EXPECT_NEAR(brightness(pixels.rgba(120, 220)), brightness(pixels.rgba(60, 220)), 12);

    // The drop: red pixels around its point, and none elsewhere.
    size_t red = 0, stray = 0;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            const auto p = pixels.rgba(x, y);
            if (!(p[0] > p[1] + 30 && p[0] > p[2] + 30)) continue;
            ++red;
            if (std::abs(int(x) - 160) > 60 || std::abs(int(y) - 157) > 60) ++stray;
        }
    EXPECT_GT(red, 20u);
    EXPECT_EQ(stray, 0u);
}

// Fading pools, the additive and subtractive quads the simulation makes
// of them, lying on the floor. Their image's texels all blend, so the
// renderer draws them only in their blended pass; the picture is the one
// drawn through both passes.
TEST_F(GlMorvek2ParticlesFrame, FadingPoolsDrawnOnlyInTheirBlendedPassKeepTheirPixels) {
    const auto vram = particles_vram();
    const auto parts = floor_part();
    morvek_pc::settings::Graphics graphics = plain_original();
    graphics.blood.retain_original = false;
    auto meshes = render::build(vram, render::sources("map1/props", parts, 1), graphics);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    LitFrame frame(adapter(), {320, 240}, vram);
    frame.renderer.bind_meshes(*meshes);
    const auto tables = effect_tables();
    const std::vector<uint8_t> semi = render::sprites::semi_transparent(tables.effects, vram);
    ASSERT_EQ(semi, (std::vector<uint8_t>{1, 1, 1, 1}));

    // A fading pool's pair at (-400, 600, 3000), screen x 95 to 145; its
    // subtractive half alone at (400, 600, 3000), screen x 175 to 225.
    fx::Frame effects;
    for (const int32_t x : {-400, 400}) {
        fx::surface::Quad pool;
        pool.mark = fx::surface::Mark::Pool;
        pool.sprite = 2;
        pool.position = {x, 600, 3000};
        pool.corners = {{{-250, 0, -250}, {250, 0, -250}, {-250, 0, 250}, {250, 0, 250}}};
        pool.colour = {128, 128, 128};
        fx::surface::Quad::blood(pool, 100, effects.quads);
    }
    ASSERT_EQ(effects.quads.size(), 4u);
    effects.quads.erase(effects.quads.begin() + 2);  // the right pool's additive half
    ASSERT_EQ(effects.quads[2].blend, fx::surface::Blend::Mode3);

    const morvek_core::scene::Scene scene;
    const auto drawn = [&](std::span<const uint8_t> known, std::vector<morvek_pc::renderer::Range>& solid) {
        render::Builder b;
        EXPECT_TRUE(b.scenery_placement(*meshes, {parts, nullptr}, morvek_test::synthetic_math(), {.model = 0}).ok());
        EXPECT_TRUE(b.particles({scene, tables, effects, b.camera, known}, graphics, 1.0f, true).ok());
        EXPECT_EQ(b.surfaces.size(), 3u);
        auto scenery = frame.renderer.upload(b.scenery);
        auto mesh =
            frame.renderer.upload_effects(morvek_pc::render_effects::surface_geometry_into(std::move(b.surfaces), {}));
        solid = mesh.solid;
        return frame.draw(morvek_test::stage_camera(320.0f / 240.0f), {{&scenery}, {}, {}}, &mesh);
    };
    std::vector<morvek_pc::renderer::Range> both_passes, blended_pass;
    const Pixels before = drawn({}, both_passes);
    const Pixels after = drawn(semi, blended_pass);
    after.write_png("morvek2_fading_pool");
    EXPECT_EQ(both_passes, (std::vector<morvek_pc::renderer::Range>{{0, 18}}));
    EXPECT_TRUE(blended_pass.empty());

    // The subtractive half darkens the floor; the whole pair leaves it as
    // it was.
    EXPECT_LT(brightness(after.rgba(200, 180)), brightness(after.rgba(260, 180)) - 60)
        << int(after.rgba(200, 180)[0]) << " " << int(after.rgba(260, 180)[0]);
    EXPECT_NEAR(brightness(after.rgba(120, 180)), brightness(after.rgba(60, 180)), 12);
    int worst = 0;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            for (size_t c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(after.rgba(x, y)[c]) - int(before.rgba(x, y)[c])));
    EXPECT_LE(worst, 1);
}

}  // namespace
