// The frame's effect geometry drawn on Mesa over the kit's mission, with the
// default style and with every enhanced effect on, and the lists the mission
// keeps: a scripted scene's cinema bars, its colour flash and caption, a
// bow's arrow and a thrown blade's trail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/game/game.h"
#include "pc/render_effects/dravel_state.h"
#include "pc/render_effects/hud_layout.h"
#include "pc/visuals/effects/presented.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/png_reader.h"
#include "tests/support/script_builder.h"

namespace presented_gl_test {
namespace {

namespace fx = morvek_pc::render_effects;
namespace effects = morvek_core::effects;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;
using morvek_core::game::Game;
namespace state = fx::dravel_state;

class GlPresentedEffects : public morvek_test::GlTest {};

constexpr morvek_pc::renderer::Size kFrame{320, 240};

// The world point at camera-space (x right, y down, z ahead) of a view.
Vector3<int32_t> at_view(const Matrix& view, float x, float y, float z) {
    const float v[3] = {x - float(view.translation.x), y - float(view.translation.y), z - float(view.translation.z)};
    float p[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) p[c] += float(view.rotation[r][c]) / 4096.0f * v[r];
    return {int32_t(std::lround(p[0])), int32_t(std::lround(p[1])), int32_t(std::lround(p[2]))};
}

// The kit's first frame with retail screen records: a red rectangle, a
// 2-D line, a rope segment, a four-sample trail, a light minimap fade, a HUD
// picture and a lightning bolt before the camera.
morvek_core::game::Game effect_frame() {
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    const Matrix& v = game.view;
    game.effects = effects::Effects{};
    game.tick = 12;
    game.effects.push_drawing(effects::Particle{}, {-120, -90}, {40, 20}, {220, 30, 30}, 0, 40);
    effects::Line line;
    line.ends = {{{-140, 100}, {140, 60}}};
    line.depth = 20;
    line.colour = {40, 220, 60};
    game.effects.lines.push_back(line);
    effects::wire::Wire wire;
    wire.segments = {{{{{60, -110}, {100, 40}}}, 30}};
    wire.points = {at_view(v, 200, -300, 2000), at_view(v, 300, 200, 2000)};
    game.effects.wires.push_back(wire);
    game.hud.map.shade = 30;
    effects::lightning::Bolt bolt;
    bolt.from = at_view(v, -700, -560, 5000);
    bolt.to = at_view(v, 650, -380, 5000);
    bolt.points = {bolt.from, at_view(v, -350, -470, 5000), at_view(v, 0, -600, 5000)};
    bolt.colour = {160, 160, 255};
    game.effects.bolts.push_back(bolt);
    morvek_assets::texture::Image picture{0, 0, {0, 0}, 24, 24};
    game.hud.sprites = {morvek_core::hud::Sprite::make(picture, {130, 95})};
    return game;
}

TEST_F(GlPresentedEffects, TheKitFrameWithTheDefaultAndTheEnhancedStyle) {
    const auto game = effect_frame();
    fx::style::Style enhanced;
    enhanced.sparks = enhanced.lightning = enhanced.gunfire = true;
    enhanced.blood.hit = morvek_pc::settings::blood::Style::Modern;
    enhanced.blood.death = morvek_pc::settings::blood::Style::Modern;
    for (const auto& [style, name] : {std::pair{fx::style::Style{}, "presented_default"},
                                      std::pair{enhanced, "presented_enhanced"}}) {
        const auto geometry =
            fx::build_presented({}, game, true, std::nullopt, true, nullptr, nullptr, style);
        ASSERT_FALSE(geometry.vertices.empty());
        const auto frame = morvek_test::game_frame(adapter(), kFrame, game, &geometry);
        EXPECT_TRUE(morvek_test::matches_golden(frame, name)) << name;
    }
}

// The kit frames of the game's own lists, each written for a person to look at.
class GlGameLists : public morvek_test::GlTest {
protected:
    morvek_test::Pixels frame(const Game& game, const char* name) const {
        const auto geometry = fx::build_presented({}, game, true, std::nullopt, true, nullptr, nullptr, {});
        auto pixels = morvek_test::game_frame(adapter(), kFrame, game, &geometry);
        pixels.write_png(name);
        return pixels;
    }
};

constexpr uint8_t kFlashBlue = 200;

// The kit's mission whose start event plays a scene: a caption and a blue
// colour flash, then a long wait.
Game scene_game() {
    Game game = morvek_test::MissionKit::shared();
    // Glyphs six pixels apart.
    game.assets.font.edit().widths.fill(6);
    const auto script = morvek_test::CadBuilder()
                            .sequence(1)
                            .text("HELLO")
                            .record(7, 3, {0, 0, kFlashBlue}, 10)
                            .wait(200)
                            .wait(0);
    EXPECT_TRUE(morvek_test::MissionKit::use_cutscene(game, script.bytes()).ok());
    morvek_test::MissionKit::start_scene(game);
    return game;
}

int brightness(const morvek_test::Pixels& p, uint32_t x, uint32_t y) {
    const auto c = p.rgba(x, y);
    return c[0] + c[1] + c[2];
}

TEST_F(GlGameLists, AScenesBarsFlashAndCaption) {
    Game game = scene_game();
    const auto before = frame(game, "game_lists_before");
    // The flash rises for five updates and holds at its colour.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(game.step(0).ok());
    ASSERT_TRUE(state::letterbox(game));
    ASSERT_EQ(state::tints(game).size(), 1u);
    EXPECT_EQ(state::tints(game)[0].second, (morvek_core::effects::Colour{0, 0, kFlashBlue}));
    // Five glyphs on one line, all of them in the third list.
    const auto lines = state::caption_glyphs(game);
    EXPECT_EQ(lines.count, 1);
    EXPECT_EQ(lines.total(), 5);
    EXPECT_EQ(state::third_hud_sprites(game).size(), 5u);
    // The kit's font picture is a blank strip: the glyphs' cells are painted
    // white so that the caption shows.
    auto& vram = game.assets.vram;
    for (const auto& glyph : state::third_hud_sprites(game)) {
        const auto& i = glyph.image;
        for (uint16_t v = 0; v < i.height; ++v)
            for (uint16_t u = 0; u < i.width; ++u)
                vram.pixels.set(morvek_assets::texture::Vram::texel_address(vram.pixels, i.page, i.clut,
                                                                            uint16_t(i.uv[0] + u),
                                                                            uint16_t(i.uv[1] + v)),
                                0x7FFF);
    }
    ++vram.revision;
    const auto during = frame(game, "game_lists_scene");

    // The bars: the top and bottom 30 rows black, also where the sky was.
    for (const uint32_t y : {0u, 15u, 29u})
        for (const uint32_t x : {0u, 160u, 319u}) EXPECT_LE(brightness(during, x, y), 12) << x << ',' << y;
    for (const uint32_t x : {0u, 319u}) EXPECT_LE(brightness(during, x, 235), 12) << x;
    EXPECT_GT(brightness(before, 160, 5), 100);
    // The flash brightens the picture between them toward blue.
    for (const uint32_t y : {60u, 120u, 180u}) {
        const auto was = before.rgba(160, y), now = during.rgba(160, y);
        EXPECT_GE(int(now[2]) - int(was[2]), 60) << y;
        EXPECT_LE(std::abs(int(now[0]) - int(was[0])), 24) << y;
    }
    // The caption's glyphs over the bottom bar, about the middle.
    size_t lit = 0;
    for (uint32_t y = 210; y < 240; ++y)
        for (uint32_t x = 100; x < 220; ++x) lit += brightness(during, x, y) > 60;
    EXPECT_GT(lit, 20u);
}

// The mean column and row of the pixels two frames differ in.
std::optional<std::array<float, 2>> changed_centre(const morvek_test::Pixels& a, const morvek_test::Pixels& b,
                                                   uint32_t x0, uint32_t x1) {
    double sx = 0, sy = 0, n = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            if (std::abs(brightness(a, x, y) - brightness(b, x, y)) > 30) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n < 10) return std::nullopt;
    return std::array<float, 2>{float(sx / n), float(sy / n)};
}

TEST_F(GlGameLists, ABowsArrowAndAThrownBladesTrailWhereTheirRecordsSay) {
    Game game = morvek_test::MissionKit::shared();
    const auto before = frame(game, "game_lists_plain");

    // The arrow: a yellow square 400 wide facing the camera, its centre 600
    // left of the view's centre line and 200 up, 3,000 ahead.
    morvek_assets::model::Geometry square;
    square.vertices = morvek_test::square_vertices(200);
    auto face = morvek_test::polygon_face(0b110, {0, 1, 2, 3});
    face.double_sided = true;
    for (auto& corner : face.corners) corner.colour = {250, 230, 40};
    square.faces = {face};
    auto models = std::make_shared<morvek_assets::weapon::GeometryMap>(*game.assets.weapons.models);
    (*models)[500] = {square};
    game.assets.weapons.models = models;
    Matrix arrow;
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) arrow.rotation[r][c] = game.view.rotation[c][r];
    arrow.translation = at_view(game.view, -600, -200, 3000);
    game.items.bow_models = {{500, arrow}};
    // The trail: a band from x 60 to 120 on the right half of the screen.
    morvek_core::actor::trail::Trail trail;
    trail.count = 4;
    trail.depth = 100;
    for (size_t i = 0; i < 4; ++i) {
        const auto x = int16_t(60 + 20 * i);
        trail.screen[i] = {{{x, -40}, {x, 40}}};
    }
    game.items.trails = {trail};
    const auto after = frame(game, "game_lists_arrow_trail");

    // The arrow lands 60 left of the centre and 20 above it.
    const auto left = changed_centre(before, after, 0, 160);
    ASSERT_TRUE(left);
    EXPECT_NEAR((*left)[0], 160.0f - 60.0f, 8.0f);
    EXPECT_NEAR((*left)[1], 120.0f - 20.0f, 8.0f);
    // The trail's band lies between columns 220 and 280, rows 80 to 160.
    const auto right = changed_centre(before, after, 160, 320);
    ASSERT_TRUE(right);
    EXPECT_NEAR((*right)[0], 160.0f + 90.0f, 20.0f);
    EXPECT_NEAR((*right)[1], 120.0f, 20.0f);
}

// The HUD in front of every world primitive, in a window's 16:9 frame: a
// red retail drawing at ordering depth 0, nearer than anything, over the
// whole frame leaves every pixel the HUD draws as without it and shows
// everywhere else, in every look `hud_looks` names.
TEST_F(GlGameLists, ADrawingNearerThanAnythingLeavesTheHudAsItWas) {
    Game game = morvek_test::MissionKit::shared();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(game.step(0).ok());
    ASSERT_FALSE(game.hud.sprites.empty());
    // The digit strip on the HUD's layer 1, where a guard's gauge and the
    // map lie.
    auto strip = morvek_core::hud::Sprite::make(game.assets.images->at(morvek_core::hud::kDigitImage), {-100, 40});
    strip.depth = 1;
    game.hud.sprites.push_back(strip);
    constexpr morvek_pc::renderer::Size kWide{320, 180};
    fx::style::Style style;
    style.hud_layout = fx::HudLayout::framed(kWide.width, kWide.height);
    Game covered = game;
    covered.effects.push_drawing(effects::Particle{}, {-220, -120}, {440, 240}, {255, 0, 0}, 0, 0);
    for (const auto& [graphics, name] : morvek_test::hud_looks()) {
        SCOPED_TRACE(name);
        const morvek_pc::settings::Graphics& look = graphics;
        const auto draw = [&](const Game& g, bool hud) {
            const auto geometry = fx::build_presented({}, g, hud, std::nullopt, true, nullptr, nullptr, style);
            return morvek_test::game_frame(adapter(), kWide, g, &geometry, &look);
        };
        const auto plain = draw(game, false);
        const auto shown = draw(game, true);
        const auto over = draw(covered, true);
        over.write_png("hud_over_near_drawing_" + name);
        EXPECT_TRUE(morvek_test::hud_in_front(plain, shown, over, {255, 0, 0, 255}));
    }
}

}  // namespace
}  // namespace presented_gl_test
