// The kit's patrolled area as a user brings it: written as a disc image,
// opened from its CUE sheet, its area built by the session, run for thirty
// updates and drawn through the shared renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>
#include <vector>

#include "assets/texture/vram.h"
#include "core/morvek2/hud.h"
#include "core/morvek2/input.h"
#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
using morvek_pc::morvek2::native::Session;
using morvek_core::math::Matrix;

class GlMorvek2DiscFrame : public morvek_test::GlTest {};

// The health number's first digit in a 640 × 480 frame.
constexpr std::array<uint32_t, 2> kHealthDigit{171, 430};

struct DiscFrame {
    morvek_test::Pixels pixels;
    Matrix view;
    std::vector<std::array<float, 3>> roots;  // each actor's, half a body above its feet
    // The health fill's rectangle in pixels: left, top, right, bottom
    // (exclusive), and the texel of its image's first word.
    std::array<int, 4> fill{};
    uint16_t fill_texel = 0;
};

// Where the HUD's player fill lies in a 640 × 480 frame: the screen plane's
// 320 × 240 units doubled, its bar starting at the whole image's left edge.
std::array<int, 4> fill_rectangle(const Session& session) {
    namespace hud = morvek_core::morvek2::hud;
    for (const auto& primitive : session.world.controls.hud.frame) {
        const auto* sprite = std::get_if<hud::Sprite>(&primitive);
        if (!sprite || !std::holds_alternative<hud::image::PlayerFill>(sprite->image)) continue;
        const auto& entry = session.assets.sprites.items.at(40);
        const float s = float(sprite->scale) / 4096.0f;
        const float left = float(sprite->position[0]) - s * float(entry.width / 2);
        const float top = float(sprite->position[1]) - s * float(entry.height) / 2.0f;
        const float width = s * float(sprite->width.value_or(entry.width));
        const auto px = [](float x) { return int(std::lround(320.0f + 2.0f * x)); };
        const auto py = [](float y) { return int(std::lround(240.0f + 2.0f * y)); };
        return {px(left), py(top), px(left + width), py(top + s * float(entry.height))};
    }
    return {};
}

// `show_hud` false draws the same frame without the HUD.
DiscFrame run_from_disc(const morvek_pc::gpu::Adapter& adapter, bool show_hud = true) {
    const morvek_test::Morvek2Kit& kit = morvek_test::Morvek2Kit::shared();
    const morvek_test::TempDir folder;
    const auto written = kit.game.write(folder.path(), kit.files, morvek_test::SectorFormat::Mode2);
    auto input = kit.game.open(written, kit.files);
    EXPECT_TRUE(input.ok()) << input.error();
    if (!input.ok()) return {};
    auto loaded = Session::load(*input, morvek_test::kKitPatrolSequence, 1);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    if (!loaded.ok()) return {};
    Session session = std::move(loaded).value();
    // Forward for twenty updates, then still.
    for (uint16_t update = 0; update < 30; ++update) {
        const auto stepped = session.step(update < 20 ? morvek_core::morvek2::input::kUp : 0);
        EXPECT_TRUE(stepped.ok()) << update << ": " << stepped.error();
        if (!stepped.ok()) return {};
    }
    DiscFrame out;
    for (const auto& agent : session.world.agents) {
        const auto& p = agent.actor.position;
        out.roots.push_back({float(p.x), float(p.y - 300), float(p.z)});
    }
    out.fill = fill_rectangle(session);
    {
        const auto& entry = session.assets.sprites.items.at(40);
        out.fill_texel = session.assets.sprites.vram.texel(entry.page, entry.clut, entry.uv[0], entry.uv[1]);
    }
    morvek_test::LitFrame frame(adapter, {640, 480}, *session.assets.level.vram);
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    frame.renderer.configure(graphics);
    auto drawing = render::Drawing::create(session, frame.renderer, graphics);
    EXPECT_TRUE(drawing.ok()) << drawing.error();
    if (!drawing.ok()) return {};
    drawing->show_hud = show_hud;
    const auto updated = drawing->update(session, frame.renderer, nullptr);
    EXPECT_TRUE(updated.ok()) << updated.error();
    const auto drawn = drawing->draw(frame.view, frame.renderer);
    EXPECT_TRUE(drawn.ok()) << drawn.error();
    out.pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    out.view = drawing->view;
    return out;
}

TEST_F(GlMorvek2DiscFrame, ThePatrolledAreaFromADiscIsDrawnWhereItsActorsStand) {
    const DiscFrame frame = run_from_disc(adapter());
    ASSERT_EQ(frame.pixels.width, 640u);
    frame.pixels.write_png("morvek2_disc_area");
    const std::array<uint8_t, 4> clear{0, 0, 0, 255};
    // The player and the two guards.
    ASSERT_EQ(frame.roots.size(), 3u);
    for (const auto& root : frame.roots) {
        const auto [x, y] = morvek_test::drawn_pixel(frame.view, root, 640, 480);
        ASSERT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << root[0] << " " << root[2] << ": " << x << " " << y;
        EXPECT_NE(frame.pixels.rgba(uint32_t(x), uint32_t(y)), clear) << root[0] << " " << root[2];
    }
    // The floor below the player: the checker's texels under the ramp's
    // green, not the bare grey of the texture.
    const auto floor = frame.pixels.rgba(320, 470);
    EXPECT_GT(int(floor[1]), int(floor[0]) + 40) << int(floor[0]) << " " << int(floor[1]) << " " << int(floor[2]);
    EXPECT_GT(int(floor[1]), int(floor[2]) + 40);
    // The HUD: the only pixels it changes are in the bottom rows, where the
    // health frame, fill and number and the item pictures stand, on both
    // sides of the frame.
    const DiscFrame bare = run_from_disc(adapter(), false);
    ASSERT_EQ(bare.pixels.width, 640u);
    uint32_t left = 640, right = 0, top = 480, bottom = 0;
    std::array<size_t, 2> sides{};
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            if (frame.pixels.rgba(x, y) != bare.pixels.rgba(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                ++sides[x < 320 ? 0 : 1];
            }
    ASSERT_LE(left, right) << "the HUD changed nothing";
    EXPECT_GT(top, 360u);
    EXPECT_LT(bottom, 460u);
    EXPECT_GT(sides[0], 400u);
    EXPECT_GT(sides[1], 0u);
    EXPECT_NE(frame.pixels.rgba(kHealthDigit[0], kHealthDigit[1]), bare.pixels.rgba(kHealthDigit[0], kHealthDigit[1]));
    // The health fill, drawn to its width from the image the sprite tables
    // were loaded into: its first texels near their own colour (the kit's
    // images count up texel by texel; its fill image is narrower than the
    // bar, whose later texels are its neighbours'), every pixel of its row
    // changed, none past its end.
    const auto [fill_left, fill_top, fill_right, fill_bottom] = frame.fill;
    ASSERT_GT(fill_right - fill_left, 40) << fill_left << " " << fill_right;
    ASSERT_GT(fill_bottom, fill_top);
    const auto own = morvek_assets::texture::rgba8(frame.fill_texel);
    ASSERT_NE(own[3], 0) << "the fill's image is empty";
    const uint32_t row = uint32_t(fill_top + 1);
    for (int x = fill_left + 1; x < fill_left + 5; ++x)
        EXPECT_TRUE(frame.pixels.near(uint32_t(x), row, own, 20)) << x;
    for (int x = fill_left + 1; x < fill_right - 1; ++x)
        EXPECT_NE(frame.pixels.rgba(uint32_t(x), row), bare.pixels.rgba(uint32_t(x), row)) << x;
    for (int x = fill_right + 1; x < fill_right + 6; ++x)
        EXPECT_EQ(frame.pixels.rgba(uint32_t(x), row), bare.pixels.rgba(uint32_t(x), row)) << x;
    // The same run gives the same picture.
    EXPECT_EQ(run_from_disc(adapter()).pixels.bytes, frame.pixels.bytes);
}

}  // namespace
