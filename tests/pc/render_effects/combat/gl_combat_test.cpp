// The enhanced combat effects drawn on Mesa through the renderer's own pass
// order over the kit's mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/vec4.hpp>

#include "core/game/game.h"
#include "pc/render_effects/combat/painter.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/death/blood.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"

namespace combat_gl_test {
namespace {

namespace fx = morvek_pc::render_effects;
namespace combat = morvek_pc::render_effects::combat;
namespace effects = morvek_core::effects;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

class GlCombatEffects : public morvek_test::GlTest {};

constexpr morvek_pc::renderer::Size kFrame{320, 240};

// The world point at camera-space (x right, y down, z ahead) of a view.
Vector3<int32_t> at_view(const Matrix& view, float x, float y, float z) {
    const float v[3] = {x - float(view.translation.x), y - float(view.translation.y), z - float(view.translation.z)};
    float p[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) p[c] += float(view.rotation[r][c]) / 4096.0f * v[r];
    return {int32_t(std::lround(p[0])), int32_t(std::lround(p[1])), int32_t(std::lround(p[2]))};
}
// A world direction for a camera-space one, 4096 long.
Vector3<int32_t> direction_at_view(const Matrix& view, float x, float y, float z) {
    Vector3<int32_t> out{};
    int32_t* o[3] = {&out.x, &out.y, &out.z};
    for (int c = 0; c < 3; ++c) {
        float sum = 0;
        sum += float(view.rotation[0][c]) * x + float(view.rotation[1][c]) * y + float(view.rotation[2][c]) * z;
        *o[c] = int32_t(std::lround(sum));
    }
    return out;
}

// The kit's first frame with a shot, a blood burst with its spray and a bolt
// before the camera.
morvek_core::game::Game combat_frame() {
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    const Matrix& v = game.view;
    game.effects = effects::Effects{};
    game.tick = 12;
    effects::impact::Impact shot;
    shot.offset = at_view(v, -450, 60, 1800);
    shot.counter = 1;
    shot.duration = 4;
    game.effects.slots[0] = shot;
    game.effects.gun_effects[0] = effects::GunEffect{effects::GunPart::Muzzle, direction_at_view(v, 1, 0, 0)};
    effects::blood::Blood spray;
    spray.position = at_view(v, 380, 20, 2600);
    spray.velocity = {0, -12, 0};
    spray.scale = 12000;
    game.effects.slots[1] = spray;
    effects::Billboard burst;
    burst.graphic = effects::ImpactImage{2};
    burst.position = at_view(v, 380, 60, 2600);
    burst.scale = {18000, 18000};
    game.effects.billboards.push_back(burst);
    effects::lightning::Bolt bolt;
    bolt.from = at_view(v, -700, -560, 5000);
    bolt.to = at_view(v, 650, -380, 5000);
    bolt.points = {bolt.from, at_view(v, -350, -470, 5000), at_view(v, 0, -600, 5000), at_view(v, 320, -420, 5000)};
    game.effects.bolts.push_back(bolt);
    return game;
}

struct Pixel {
    int x = 0;
    int y = 0;
};

Pixel project(const glm::mat4& view_projection, const fx::Vec3& p) {
    const glm::vec4 clip = view_projection * glm::vec4(p[0], p[1], p[2], 1.0f);
    return {int(std::floor((clip.x / clip.w * 0.5f + 0.5f) * float(kFrame.width))),
            int(std::floor((0.5f - clip.y / clip.w * 0.5f) * float(kFrame.height)))};
}

// How far a pixel moved: the channels' differences summed.
int change(const morvek_test::Pixels& after, const morvek_test::Pixels& before, Pixel p) {
    const uint32_t x = uint32_t(std::clamp(p.x, 0, 319)), y = uint32_t(std::clamp(p.y, 0, 239));
    int out = 0;
    for (int c = 0; c < 3; ++c) out += std::abs(int(after.rgba(x, y)[c]) - int(before.rgba(x, y)[c]));
    return out;
}

TEST_F(GlCombatEffects, PatchesBrightenWhereTheyAreAndFadeToTheirRim) {
    const auto game = combat_frame();
    fx::style::Style style;
    style.blood.hit = morvek_pc::settings::blood::Style::Modern;
    style.lightning = style.gunfire = style.sparks = true;
    style.frame_fraction = 0.0f;  // the shot's first moment: its flash at full strength
    std::vector<fx::Surface> surfaces;
    combat::draw(surfaces, game, game.view, style, morvek_pc::visuals::death::blood::shown(game.effects, nullptr));
    ASSERT_FALSE(surfaces.empty());
    const auto view_projection = morvek_test::game_view_projection(game, kFrame);

    // Where any patch may cover, with a pixel to spare.
    std::vector<bool> covered(kFrame.width * kFrame.height, false);
    for (const auto& s : surfaces) {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
        for (const auto& v : s.vertices) {
            const Pixel p = project(view_projection, v.position);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        for (int y = std::max(y0 - 2, 0); y <= std::min(y1 + 2, 239); ++y)
            for (int x = std::max(x0 - 2, 0); x <= std::min(x1 + 2, 319); ++x) covered[size_t(y) * 320 + size_t(x)] = true;
    }

    const auto before = morvek_test::game_frame(adapter(), kFrame, game);
    const fx::Geometry geometry = fx::surface_geometry(surfaces);
    const auto after = morvek_test::game_frame(adapter(), kFrame, game, &geometry);
    before.write_png("combat_effects_without");
    EXPECT_TRUE(morvek_test::matches_golden(after, "combat_effects"));

    // The rest of the frame is the frame without them.
    size_t changed_outside = 0, covered_count = 0;
    for (uint32_t y = 0; y < kFrame.height; ++y)
        for (uint32_t x = 0; x < kFrame.width; ++x) {
            if (covered[y * 320 + x]) {
                ++covered_count;
                continue;
            }
            changed_outside += after.near(x, y, before.rgba(x, y), 1) ? 0 : 1;
        }
    EXPECT_EQ(changed_outside, 0u);
    EXPECT_GT(covered_count, 2000u);
    EXPECT_LT(covered_count, 320u * 240u / 2);

    // The muzzle's hot core shows over the floor. Under the daylight's
    // lighting the highlight compression keeps the flash's overbright
    // orange hue instead of clipping it to white.
    const Matrix& v = game.view;
    const auto point = [&](float x, float y, float z) {
        const auto w = at_view(v, x, y, z);
        return fx::Vec3{float(w.x), float(w.y), float(w.z)};
    };
    const Pixel muzzle = project(view_projection, point(-450 + 25, 60, 1800));
    const auto floor = before.rgba(uint32_t(muzzle.x), uint32_t(muzzle.y));
    const auto core = after.rgba(uint32_t(muzzle.x), uint32_t(muzzle.y));
    EXPECT_LT(std::min({floor[0], floor[1], floor[2]}), 130) << muzzle.x << "," << muzzle.y;
    EXPECT_GT(core[0], 150) << int(core[0]) << " " << int(core[1]) << " " << int(core[2]);
    EXPECT_GT(change(after, before, muzzle), 60) << int(floor[0]) << " " << int(floor[1]) << " " << int(floor[2]);
    // The glow covers the floor at its centre and hardly at its rim.
    const Pixel glow = project(view_projection, point(650, -380, 5000));
    const int centre_gain = change(after, before, glow);
    EXPECT_GT(centre_gain, 100) << glow.x << "," << glow.y;
    // In most directions (splinters cross some) the change just inside the
    // rim (radius 140) is a small part of the centre's.
    std::vector<int> rim_gains;
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 0.785398f;
        const Pixel rim = project(view_projection, point(650 + 130 * std::cos(a), -380 + 130 * std::sin(a), 5000));
        rim_gains.push_back(change(after, before, rim));
    }
    std::sort(rim_gains.begin(), rim_gains.end());
    EXPECT_LT(rim_gains[3], centre_gain / 4);
}

}  // namespace
}  // namespace combat_gl_test
