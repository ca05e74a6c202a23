// The tile missions' vector candles and the HUD's bandage pictogram.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/game/game.h"
#include "pc/render_effects/bandage.h"
#include "pc/render_effects/trial.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_reader.h"

namespace {

namespace fx = morvek_pc::render_effects;
namespace rm = morvek_pc::render_mesh;
using morvek_core::hud::Sprite;

// A 100 × 40 candle picture pivoted at its centre, at (30, -20).
Sprite candle_sprite() {
    // Width and height differ, so mixing up the axes shifts the points the tests expect. The depth
    // of 7 is looked for again on the surface and in the vertices' z.
    morvek_assets::texture::Image image;
    image.width = 100;
    image.height = 40;
    Sprite s = Sprite::make(image, {30, -20});
    s.depth = 7;
    return s;
}

// The flame's tip: the outer layer's rim point at half a turn.
constexpr size_t kTip = 48 + 24 * 3 + 1;

// The vertex count is fixed by the shape and not by the picture. A 0 × 0 picture still yields all
// 480 vertices, which is ten times the 48 of the body.
TEST(TrialCandle, FourHundredEightyScreenVerticesAtAnySize) {
    for (const auto& [w, h] : {std::pair{100, 40}, {1, 1}, {0, 0}, {512, 256}}) {
        Sprite s = candle_sprite();
        s.image.width = uint16_t(w);
        s.image.height = uint16_t(h);
        const fx::Surface out = fx::trial::candle(s, 4);
        ASSERT_EQ(out.vertices.size(), 480u);
        EXPECT_EQ(out.depth, 7.0f);
        EXPECT_EQ(out.blend, 0);
        for (const auto& v : out.vertices) {
            ASSERT_EQ(v.flags, rm::SCREEN);
            // The sprite's depth of 7 stays whole on the surface but reaches each vertex as a z of
            // 0.000007.
            ASSERT_FLOAT_EQ(v.position[2], 7 * 0.000001f);
            ASSERT_EQ(v.page, 0u);
            ASSERT_EQ(v.opacity, 1.0f);
        }
    }
}

// The lean repeats with index modulo 3, so nine indices run through the cycle three times and show
// that it does not depend on the index in any other way.
TEST(TrialCandle, TheFlameLeansByTheIndex) {
    const Sprite s = candle_sprite();
    for (size_t index = 0; index < 9; ++index) {
        SCOPED_TRACE(index);
        // With a width of 100 the tip lies at x 24.5, 30 or 35.5. Leaning also lengthens the
        // flame: the straight tip is at y -36, a leaning one at -38.2, since |L| is added to the
        // height.
        const float lean = index % 3 == 0 ? -0.055f : index % 3 == 1 ? 0.0f : 0.055f;
        const auto out = fx::trial::candle(s, index);
        // Centred on the pivot: x = width × lean from the position.
        EXPECT_NEAR(out.vertices[kTip].position[0], 30 + 100 * lean, 1e-3);
        // At the tip the flame reaches (|L| + 0.36) above the base at 0.46.
        EXPECT_NEAR(out.vertices[kTip].position[1], -20 + 40 * (0.46f - (std::abs(lean) + 0.36f)) - 20, 1e-3);
    }
}

TEST(TrialCandle, TheBodyIsSqueezedAndTheShapeTinted) {
    Sprite s = candle_sprite();
    // Index 1 gives the upright candle, so no lean enters the body, tint and scale figures below.
    const auto neutral = fx::trial::candle(s, 1);
    // The base polygon's first point (0.25, 0.96), squeezed to 0.4.
    EXPECT_NEAR(neutral.vertices[0].position[0], 30 + 100 * 0.4f - 50, 1e-4);
    // Traced through, x is 30 + 40 - 50 = 20 and y is -20 + 38.4 - 20 = -1.6, so the squeeze acts
    // on x while y keeps its 0.96.
    EXPECT_NEAR(neutral.vertices[0].position[1], -20 + 40 * 0.96f - 20, 1e-4);
    EXPECT_EQ(neutral.vertices[0].color, (fx::Vec3{0.16f, 0.10f, 0.06f}));
    EXPECT_EQ(neutral.vertices[48].color, (fx::Vec3{1.0f, 0.65f, 0.12f}));  // the outer layer's centre

    // A channel of 64 gives half the colour of the untouched sprite, so the base's red of 0.16
    // becomes 0.08.
    s.color = {64, 64, 64};
    const auto halved = fx::trial::candle(s, 1);
    for (size_t i = 0; i < 480; ++i)
        for (size_t c = 0; c < 3; ++c) ASSERT_FLOAT_EQ(halved.vertices[i].color[c], neutral.vertices[i].color[c] / 2);

    s = candle_sprite();
    // A scale of 8192 doubles the distances from the sprite's position, not from the screen's
    // origin. The base point at (20, -1.6) goes to (10, 16.8).
    s.scale = {8192, 8192};
    const auto doubled = fx::trial::candle(s, 1);
    for (size_t i = 0; i < 480; ++i)
        for (size_t c = 0; c < 2; ++c) {
            const float at = c == 0 ? 30.0f : -20.0f;
            ASSERT_NEAR(doubled.vertices[i].position[c] - at, 2 * (neutral.vertices[i].position[c] - at), 1e-3);
        }
}

TEST(Bandage, EighteenTiltedRectanglesInOrder) {
    std::vector<fx::Surface> out;
    fx::bandage::draw_at(out, {0, 0}, 1.0f, {1, 1, 1});
    ASSERT_EQ(out.size(), 18u);
    // The outline's corner (12, 6) is the quad's corner 3, vertex 4.
    EXPECT_NEAR(out[0].vertices[4].position[0], 13.29f, 0.01f);
    // The tilt turns (12, 6) by about 34 degrees about the centre, right end upwards. Its distance
    // from the centre stays about 13.42.
    EXPECT_NEAR(out[0].vertices[4].position[1], -1.82f, 0.01f);
    EXPECT_EQ(out[0].vertices[0].color, (fx::Vec3{0.25f, 0.2f, 0.14f}));
    EXPECT_EQ(out[2].vertices[0].color, (fx::Vec3{0.98f, 0.94f, 0.81f}));
    // Each row: the pad line, then four dots left to right.
    for (size_t row = 0; row < 3; ++row) {
        // Three surfaces come before the rows, so the rows start at 3, 8 and 13 and the last dot
        // is surface 17.
        EXPECT_EQ(out[3 + 5 * row].vertices[0].color, (fx::Vec3{0.73f, 0.67f, 0.53f}));
        for (size_t dot = 1; dot < 5; ++dot) {
            EXPECT_EQ(out[3 + 5 * row + dot].vertices[0].color, (fx::Vec3{0.47f, 0.4f, 0.28f}));
            if (dot > 1) {
                EXPECT_GT(out[3 + 5 * row + dot].vertices[0].position[0],
                          out[3 + 5 * row + dot - 1].vertices[0].position[0]);
            }
        }
    }
    for (const auto& s : out) {
        EXPECT_EQ(s.depth, 0.0f);
        EXPECT_EQ(s.blend, 0);
        ASSERT_EQ(s.vertices.size(), 6u);
        EXPECT_EQ(s.vertices[0].flags, rm::SCREEN);
    }
}

// Nothing is skipped at scale zero: the 18 surfaces are still emitted, with their vertices all on
// the given position.
TEST(Bandage, ScaleZeroCollapsesAndTheTintMultiplies) {
    std::vector<fx::Surface> out;
    fx::bandage::draw_at(out, {7, -3}, 0.0f, {1, 0, 0});
    ASSERT_EQ(out.size(), 18u);
    for (const auto& s : out)
        for (const auto& v : s.vertices) {
            ASSERT_EQ(v.position, (fx::Vec3{7, -3, 0}));
            ASSERT_EQ(v.color[1], 0.0f);
            ASSERT_EQ(v.color[2], 0.0f);
        }
    EXPECT_EQ(out[1].vertices[0].color[0], 0.82f);
}

TEST(Bandage, ThePlayersIndicatorLargeOnTheBandageSlot) {
    auto game = morvek_test::MissionKit::shared();
    std::vector<fx::Surface> out;
    game.player_actor().bleeding.reset();
    fx::bandage::draw(out, game);
    EXPECT_TRUE(out.empty());  // no indicator

    game.player_actor().bleeding = morvek_core::game::bleeding::State{};
    game.player_actor().bleeding->bandages = 2;
    const auto at = morvek_core::hud::Hud::bandage_position(game.player_actor());
    ASSERT_TRUE(at);
    // Moves the cursor, draws afresh and returns the outline corner measured in the test above.
    // The list is cleared first so that the 18 counts this draw alone.
    const auto corner = [&](size_t cursor) {
        game.hud.cursor = cursor;
        out.clear();
        fx::bandage::draw(out, game);
        EXPECT_EQ(out.size(), 18u);
        // A failed EXPECT does not stop the test, so an empty list must not be indexed here.
        return out.empty() ? fx::Vec3{} : out[0].vertices[4].position;
    };
    const float x = (*at)[0], y = (*at)[1];
    // Slot 26 under the cursor gives full size, and the two others tried give two thirds, where
    // the corner's offset shrinks to about (8.86, -1.21).
    for (const auto& [cursor, scale] : {std::pair{size_t(26), 1.0f}, {size_t(25), 2.0f / 3}, {size_t(0), 2.0f / 3}}) {
        SCOPED_TRACE(cursor);
        const auto p = corner(cursor);
        EXPECT_NEAR(p[0], x + 13.29f * scale, 0.01f);
        EXPECT_NEAR(p[1], y - 1.82f * scale, 0.01f);
    }

    // The index is past the end of the roster, and drawing must come back with nothing instead of
    // looking up an actor.
    game.player = game.roster.slots.size() + 3;  // a restored state naming no actor
    out.clear();
    fx::bandage::draw(out, game);
    EXPECT_TRUE(out.empty());
}

class GlHudShapes : public morvek_test::GlTest {};

// Three candles leaning left, straight and right, one of them tinted, and a
// large and a small bandage, through the effect pass over 320 × 240.
TEST_F(GlHudShapes, CandlesAndBandagesDrawnByTheEffectPass) {
    // The texture memory can stay empty because the shapes are coloured by their vertices and are
    // not flagged as textured.
    morvek_test::LitFrame frame(adapter(), {320, 240}, morvek_assets::texture::Vram{});
    std::vector<fx::Surface> surfaces;
    for (size_t i = 0; i < 3; ++i) {
        morvek_assets::texture::Image image;
        image.width = 64;
        image.height = 128;
        Sprite s = Sprite::make(image, {int16_t(-100 + 70 * int(i)), -40});
        if (i == 2) s.color = {128, 96, 64};
        surfaces.push_back(fx::trial::candle(s, i));
    }
    fx::bandage::draw_at(surfaces, {-60, 80}, 2.0f, {1, 1, 1});
    fx::bandage::draw_at(surfaces, {60, 80}, 0.6666667f, {1, 1, 1});
    // The surface list is moved away here and must not be used afterwards. The uploaded effects
    // have to outlive the draw, which takes their address.
    auto effects = frame.renderer.upload_effects(fx::surface_geometry(std::move(surfaces)));
    const auto pixels = frame.draw(glm::mat4(1.0f), {}, &effects);
    EXPECT_TRUE(morvek_test::matches_golden(pixels, "candles_and_bandages"));
}

}  // namespace
