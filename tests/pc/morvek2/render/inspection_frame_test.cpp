// The inspection overlay over a drawn gameplay frame on Mesa: the collision
// floor tinted through the scene, the guard's sight fan and the labels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/debug/debug.h"
#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/lit_frame.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
using morvek_pc::morvek2::native::Session;

class GlMorvek2Inspection : public morvek_test::GlTest {};

struct Drawn {
    morvek_test::Pixels pixels;
    morvek_core::math::Matrix view;
    size_t labels = 0;
};

Drawn draw(const morvek_pc::gpu::Adapter& adapter, Session& session, const morvek_pc::debug::Debug* tools) {
    morvek_test::LitFrame frame(adapter, {640, 480}, *session.assets.level.vram);
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    frame.renderer.configure(graphics);
    auto drawing = render::Drawing::create(session, frame.renderer, graphics);
    EXPECT_TRUE(drawing.ok()) << drawing.error();
    if (!drawing.ok()) return {};
    const auto updated = drawing->update(session, frame.renderer, tools);
    EXPECT_TRUE(updated.ok()) << updated.error();
    const auto drawn = drawing->draw(frame.view, frame.renderer);
    EXPECT_TRUE(drawn.ok()) << drawn.error();
    return {morvek_test::read_texture(frame.renderer.device, frame.capture), drawing->view, drawing->labels.size()};
}

std::array<uint8_t, 4> at(const Drawn& d, std::array<float, 3> point) {
    const auto [x, y] = morvek_test::drawn_pixel(d.view, point, d.pixels.width, d.pixels.height);
    return d.pixels.rgba(uint32_t(x), uint32_t(y));
}

TEST_F(GlMorvek2Inspection, TheOverlayDrawsOverTheGameplayFrame) {
    Session session = morvek_test::drawn_session();
    session.assets.resources.math = morvek_test::synthetic_math();
    auto& world = session.world;
    // The floor as collision: 8,000 wide from z = -2,000 to 6,000.
    morvek_assets::terrain::Node floor;
    floor.bounds = {-400, -200, 400, 600};
    floor.y = -1;  // 10 units above the drawn floor, so the two do not fight
    floor.attributes = 0x4000;
    floor.division = 0xFFFF;
    world.stage_collision = morvek_test::stage_grid({.x = -400, .z = -200, .cell_size = 800, .cells = {{floor}}});
    auto& guard = world.agents[morvek_test::kCastGuard];
    guard.actor.flags = (guard.actor.flags & ~0x18u) | 0x10;
    guard.actor.rotation.y = 2048;  // facing +z, away from the camera
    guard.sight_range = 2000;

    const Drawn plain = draw(adapter(), session, nullptr);
    morvek_pc::debug::Debug tools;
    tools.collision = tools.sight = tools.labels = tools.hitboxes = true;
    const Drawn shown = draw(adapter(), session, &tools);
    shown.pixels.write_png("morvek2_inspection_overlay");

    // The floor away from the fan: the ground surface's sea green over the
    // stage's own green.
    const auto before = at(plain, {-2500, 0, 4000});
    const auto after = at(shown, {-2500, 0, 4000});
    EXPECT_LT(before[2], 100) << int(before[2]);
    EXPECT_NEAR(after[0], 59, 12);
    EXPECT_NEAR(after[1], 214, 12);
    EXPECT_NEAR(after[2], 166, 12);
    // The guard's sight fan at eye height: its lines in the fan's green.
    size_t fan = 0;
    for (uint32_t y = 0; y < shown.pixels.height; ++y)
        for (uint32_t x = 0; x < shown.pixels.width; ++x) {
            const auto p = shown.pixels.rgba(x, y);
            fan += std::abs(p[0] - 102) < 8 && std::abs(p[1] - 204) < 8 && std::abs(p[2] - 89) < 8;
        }
    EXPECT_GT(fan, 300u);
    // The labels: one per actor and the sight note.
    EXPECT_GE(shown.labels, plain.labels + world.agents.size() + 1);
    // Off again: the frame is the plain one.
    tools = {};
    EXPECT_EQ(draw(adapter(), session, &tools).pixels.bytes, plain.pixels.bytes);
}

}  // namespace
