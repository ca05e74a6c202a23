// The frame's effect geometry drawn on Mesa over the kit's mission, with the
// default style and with every enhanced effect on.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game/game.h"
#include "pc/render_effects/presented.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"

namespace presented_gl_test {
namespace {

namespace fx = morvek_pc::render_effects;
namespace effects = morvek_core::effects;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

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

}  // namespace
}  // namespace presented_gl_test
