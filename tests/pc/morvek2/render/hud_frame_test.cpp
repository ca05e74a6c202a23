// The second game's HUD drawn through the renderer over a sky layer: the
// bar's colour, the fill's end, the sky behind and the HUD in front of the
// scene; and the HUD artwork while HD artwork is off.
#include <gtest/gtest.h>

#include "assets/morvek2/effects.h"
#include "pc/morvek2/native/render/background.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/hud.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/morvek2/native/render/story/overlay.h"
#include "pc/render_effects/hud_layout.h"
#include "pc/settings/graphics.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/math_tables.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/vertex_builder.h"

// Named: the unity build joins test files.
namespace morvek2_hud_frame_test {

namespace render = morvek_pc::morvek2::native::render;
namespace hud = render::hud;
namespace rm = morvek_pc::render_mesh;
namespace m2hud = morvek_core::morvek2::hud;
namespace level = morvek_assets::morvek2::level;
using morvek_assets::texture::Image;
using morvek_test::hud_sprite;

class GlHudFrame : public morvek_test::GlTest {};

// The frame and fill from the checker and the gradient of the stage's
// texture memory, the digit strip from the gradient's lower rows.
morvek_assets::morvek2::effects::Sprites frame_sprites() {
    morvek_assets::morvek2::effects::Sprites s;
    s.vram = morvek_test::stage_vram();
    s.items.assign(hud::kItemEntries, Image{morvek_test::kCheckerPage, 0, {0, 0}, 16, 16});
    s.items[34] = Image{morvek_test::kCheckerPage, 0, {0, 0}, 64, 16};
    s.items[40] = Image{morvek_test::kGradientPage, 0, {0, 0}, 64, 8};
    s.effects.assign(hud::kEffectEntries, Image{morvek_test::kGradientPage, 0, {0, 0}, 16, 16});
    s.effects[27] = Image{morvek_test::kGradientPage, 0, {0, 40}, 40, 5};
    return s;
}

// A sky layer: one large untextured triangle far ahead, white before the
// stage's ramp turns it blue.
struct SkyLayer {
    level::background::Background background;
    morvek_pc::visuals::models::Meshes meshes;
    level::shading::Shading ramp;

    SkyLayer() {
        std::vector<rm::Vertex> corners(3);
        const std::array<std::array<float, 3>, 3> at{{{-40000, -30000, 6000}, {40000, -30000, 6000}, {0, 40000, 6000}}};
        for (size_t i = 0; i < 3; ++i) {
            corners[i].position = at[i];
            corners[i].color = {1, 1, 1};
            corners[i].flags = rm::DOUBLE_SIDED;
        }
        const auto shape = morvek_test::meshes::part_mesh(std::move(corners));
        background.layers.push_back({shape.part, 0, false});
        meshes.meshes[morvek_pc::visuals::models::identity(background.layers[0].part.geometry)] = shape.mesh;
        for (size_t i = 0; i < 256; ++i) ramp.entries[i] = {uint8_t(i / 4), uint8_t(i / 2), uint8_t(i)};
    }
};

bool bluish(const std::array<uint8_t, 4>& p) {
    return p[2] > 200 && p[0] < 100;
}

// A player frame, a fill of width 20, three digits and the breath bar.
std::vector<m2hud::Primitive> hud_primitives() {
    auto fill = hud_sprite(m2hud::image::PlayerFill{}, {-100, -20});
    fill.width = 20;
    return {
        hud_sprite(m2hud::image::PlayerFrame{}, {-100, -100}), fill,
        hud_sprite(m2hud::image::Digit{1}, {40, -90}, 8192),   hud_sprite(m2hud::image::Digit{2}, {50, -90}, 8192),
        hud_sprite(m2hud::image::Digit{3}, {60, -90}, 8192),   m2hud::Breath{100},
    };
}

TEST_F(GlHudFrame, TheHudStandsOverTheSkyAndInFrontOfTheScene) {
    morvek_test::LitFrame frame(adapter(), {320, 240}, morvek_test::stage_vram());
    const auto sprites = frame_sprites();

    // The scene: an opaque red quad over the upper left, half-way deep.
    morvek_test::VertexBuilder red;
    red.flags(rm::SCREEN | rm::SCREEN_WIDE | rm::DOUBLE_SIDED).color({1, 0, 0});
    auto scene = frame.renderer.upload(
        red.quad({-160, -120, 0.5f}, {-40, -120, 0.5f}, {-40, -70, 0.5f}, {-160, -70, 0.5f}).build());

    // The HUD: the player frame over the red quad, the fill over the sky.
    render::Builder builder;
    ASSERT_TRUE(hud::append(builder, sprites, hud_primitives(), false, {}).ok());

    const SkyLayer sky;
    auto layers = render::background::geometry(sky.background, sky.ramp, sky.meshes, morvek_core::math::Matrix{},
                                               morvek_test::synthetic_math(), 0);
    ASSERT_EQ(layers.size(), 1u);
    auto geometry = std::move(layers[0]);
    geometry.append(morvek_pc::render_effects::surface_geometry(std::move(builder.surfaces)));
    auto effects = frame.renderer.upload_effects(std::move(geometry));
    const auto pixels = frame.draw(morvek_test::stage_camera(320.0f / 240.0f), {{&scene}, {}, {}}, &effects);
    pixels.write_png("morvek2_hud_over_sky");

    const auto at = [&](int x, int y) { return pixels.rgba(uint32_t(x + 160), uint32_t(y + 120)); };
    // The sky shows where nothing else is, the scene where it stands.
    EXPECT_TRUE(bluish(at(100, 40))) << int(at(100, 40)[0]) << " " << int(at(100, 40)[2]);
    EXPECT_TRUE(pixels.near(160 - 150, 120 - 75, {255, 0, 0, 255}, 2));
    // The breath bar, from -113 to -13 at y 84, in its own colour.
    for (const int x : {-110, -60, -16}) EXPECT_TRUE(pixels.near(uint32_t(x + 160), 84 + 120, {32, 64, 128, 255}, 2));
    EXPECT_TRUE(bluish(at(-8, 84)));
    // The fill: 20 texels from the whole image's left edge at -132, then sky.
    EXPECT_FALSE(bluish(at(-128, -20)));
    EXPECT_FALSE(bluish(at(-115, -20)));
    EXPECT_TRUE(bluish(at(-108, -20)));
    // The frame covers the red scene wherever it is drawn.
    for (int x = -130; x < -70; x += 4)
        for (int y = -106; y < -94; y += 4) {
            const auto p = at(x, y);
            EXPECT_FALSE(p[0] == 255 && p[1] == 0 && p[2] == 0) << x << ", " << y;
        }
    // The digits, two texels wide each way at scale 2, show the gradient.
    EXPECT_FALSE(bluish(at(50, -90)));
}

// The HUD and a cutscene's pictures in front of every world primitive: a
// red world sprite nearer than anything over the whole frame, in front of
// the stage, leaves every pixel they draw as without it and shows
// everywhere else, in every look `hud_looks` names.
TEST_F(GlHudFrame, ASpriteNearerThanAnythingLeavesTheHudAsItWas) {
    constexpr morvek_pc::renderer::Size kWide{320, 180};
    const auto sprites = frame_sprites();
    const auto layout = morvek_pc::render_effects::HudLayout::spread(kWide.width, kWide.height);
    for (const auto& [graphics, name] : morvek_test::hud_looks()) {
        SCOPED_TRACE(name);
        morvek_test::LitFrame frame(adapter(), kWide, morvek_test::stage_vram());
        frame.renderer.configure(graphics);
        auto stage = frame.renderer.upload(morvek_test::synthetic_stage());
        const auto draw = [&](bool hud, bool near) {
            render::Builder builder;
            if (near)
                builder.screen_sprite({0, 0, 1}, {440, 240}, {1, 1}, 0, {1, 0, 0}, std::nullopt, render::kOpaque);
            if (hud) {
                EXPECT_TRUE(hud::append(builder, sprites, hud_primitives(), false, {}, layout).ok());
                // A cutscene portrait's rectangle, which lies behind the
                // HUD's plane at its ordering depth.
                render::story::overlay::rectangle(builder.surfaces, {60, 50}, {60, 40}, 64, {0.2f, 0.7f, 0.3f}, 0,
                                                  false);
            }
            auto effects =
                frame.renderer.upload_effects(morvek_pc::render_effects::surface_geometry(std::move(builder.surfaces)));
            return frame.draw(morvek_test::stage_camera(float(kWide.width) / float(kWide.height)), {{&stage}, {}, {}},
                              &effects);
        };
        const auto plain = draw(false, false);
        const auto shown = draw(true, false);
        const auto over = draw(true, true);
        over.write_png("morvek2_hud_over_near_sprite_" + name);
        EXPECT_TRUE(morvek_test::hud_in_front(plain, shown, over, {255, 0, 0, 255}));
    }
}

// The kit's sky: walls all round the camera, each one-sided and wound both
// ways. The faces the camera sees from behind are left out, and that
// changes no pixel: drawn with their twins put back, the frame is the same,
// and the sky shows through every wall the camera looks at.
TEST_F(GlHudFrame, SkyFacesSeenFromBehindAreLeftOutAndNoPixelChanges) {
    constexpr float kNear = 12000, kTop = -12000, kBottom = 8000;
    const std::array<std::array<float, 2>, 4> corners{{{-kNear, kNear}, {kNear, kNear}, {kNear, -kNear}, {-kNear, -kNear}}};
    std::vector<rm::Vertex> walls;
    for (size_t side = 0; side < corners.size(); ++side) {
        const auto& a = corners[side];
        const auto& b = corners[(side + 1) % corners.size()];
        const std::array<std::array<float, 3>, 4> q{{{a[0], kTop, a[1]}, {b[0], kTop, b[1]}, {a[0], kBottom, a[1]},
                                                     {b[0], kBottom, b[1]}}};
        for (const auto& t : {std::array<size_t, 3>{0, 1, 2}, std::array<size_t, 3>{1, 3, 2},
                              std::array<size_t, 3>{0, 2, 1}, std::array<size_t, 3>{1, 2, 3}})
            for (const size_t i : t) {
                rm::Vertex v;
                v.position = q[i];
                v.color = {1, 1, 1};
                walls.push_back(v);
            }
    }
    SkyLayer sky;
    const auto shape = morvek_test::meshes::part_mesh(walls);
    sky.background.layers[0].part = shape.part;
    sky.meshes.meshes.clear();
    sky.meshes.meshes[morvek_pc::visuals::models::identity(sky.background.layers[0].part.geometry)] = shape.mesh;
    const auto& math = morvek_test::synthetic_math();
    morvek_test::LitFrame frame(adapter(), {160, 120}, morvek_test::stage_vram());
    for (const int16_t yaw : {0, 700, 2048, 3300}) {
        SCOPED_TRACE(yaw);
        const morvek_core::math::Matrix camera{math.rotate_yxz({40, yaw, 0}), {-300, 500, 2000}};
        auto layers = render::background::geometry(sky.background, sky.ramp, sky.meshes, camera, math, 0);
        ASSERT_EQ(layers.size(), 1u);
        ASSERT_EQ(layers[0].vertices.size(), walls.size() / 2);
        morvek_pc::render_effects::Geometry twins;
        twins.vertices = layers[0].vertices;
        for (size_t i = 0; i < layers[0].vertices.size(); i += 3)
            for (const size_t k : {0, 2, 1}) twins.vertices.push_back(layers[0].vertices[i + k]);
        twins.batches = {{{0, uint32_t(twins.vertices.size())}, 0}};
        auto kept = frame.renderer.upload_effects(std::move(layers[0]));
        auto both = frame.renderer.upload_effects(std::move(twins));
        const glm::mat4 clip = render::game_projection(camera, 160.0f / 120.0f);
        const auto pixels = frame.draw(clip, {{}, {}, {&kept}});
        EXPECT_EQ(pixels.bytes, frame.draw(clip, {{}, {}, {&both}}).bytes);
        for (const auto& [x, y] : {std::pair{4u, 4u}, std::pair{80u, 60u}, std::pair{155u, 115u}})
            EXPECT_TRUE(bluish(pixels.rgba(x, y))) << x << ", " << y;
        if (yaw == 700) pixels.write_png("morvek2_sky_walls");
    }
}

TEST_F(GlHudFrame, WithoutHdArtworkNoImageIsReplaced) {
    morvek_test::LitFrame frame(adapter(), {16, 16}, morvek_test::stage_vram());
    morvek_pc::settings::Graphics graphics;
    graphics.asset_pack = false;
    auto sprites = frame_sprites();
    const auto artwork = hud::Artwork::create(sprites, graphics, frame.renderer.materials);
    ASSERT_TRUE(artwork.ok()) << artwork.error();
    EXPECT_TRUE(artwork->slots.empty());
    render::Builder builder;
    const std::vector<m2hud::Primitive> primitives{hud_sprite(m2hud::image::PlayerFrame{}),
                                                   hud_sprite(m2hud::image::Aim{})};
    ASSERT_TRUE(hud::append(builder, sprites, primitives, false, *artwork).ok());
    for (const auto& s : builder.surfaces)
        for (const auto& v : s.vertices) EXPECT_EQ(v.material, 0u);

    // With artwork on, tables too short for the HUD are refused first.
    graphics.asset_pack = true;
    sprites.effects.resize(30);
    const auto refused = hud::Artwork::create(sprites, graphics, frame.renderer.materials);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Morvek 2 HUD sprite table too short");
}

}  // namespace morvek2_hud_frame_test
