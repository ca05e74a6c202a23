// Retail billboards as camera-facing world quads, world ribbons and the
// retained blood stains.
#include "pc/visuals/effects/world.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/game/game.h"
#include "pc/render_effects/marker.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/effects/retained_blood.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace {

namespace fx = morvek_pc::render_effects;
namespace rm = morvek_pc::render_mesh;
namespace ef = morvek_core::effects;
namespace world = fx::world;
using morvek_assets::texture::Image;
using morvek_core::math::Matrix;
using BloodStyle = morvek_pc::settings::blood::Style;

// 61 sprites, entry i i + 1 texels wide and 16 high, but sprite 14 (the
// ring) and 4 (a stain) 16 × 16.
std::vector<Image> sprite_table() {
    std::vector<Image> out(61);
    for (size_t i = 0; i < out.size(); ++i) {
        // No two entries share a page, clut or uv, so a wrong sprite index shows up in the drawn
        // vertices: entry 14 must give page 0x10E and palette 0x20E.
        out[i].width = uint16_t(i + 1);
        out[i].height = 16;
        out[i].page = uint16_t(0x100 + i);
        out[i].clut = uint16_t(0x200 + i);
        out[i].uv = {uint8_t(i), uint8_t(2 * i)};
    }
    out[14].width = out[4].width = 16;
    return out;
}

// The default scale of 1024 is one world unit per texel for a textured kind. The default colour is
// picked for the textured division by 128, which turns it into exactly 1, 0.5 and 0.25.
ef::Billboard billboard(ef::Graphic graphic, morvek_core::math::Vector3<int32_t> position,
                        std::array<int32_t, 2> scale = {1024, 1024}, ef::Colour colour = {128, 64, 32}) {
    ef::Billboard b;
    b.graphic = graphic;
    b.position = position;
    b.scale = scale;
    b.colour = colour;
    return b;
}

// With the default view the camera sits at the origin looking along +z, so a billboard's depth is
// its z and its corners can be read straight off as world coordinates.
std::optional<fx::Surface> draw(const ef::Billboard& b, const fx::style::Style& style = {}, const Matrix& view = {}) {
    const auto table = sprite_table();
    return world::billboard(b, table, view, style);
}

// The second flag is stored as a number, 0 or 1. In the material rows below, f1 gives blend 3
// whatever f2 is, and without f1 the second flag chooses between blend 0 and blend 2.
ef::BloodImage blood(uint8_t k, bool f1, bool f2, bool f3) { return {k, f1, uint8_t(f2 ? 1 : 0), f3}; }

TEST(WorldMaterial, TheTablePerVariant) {
    using M = world::Material;
    // Two different outcomes must stay apart here. nullopt means a kind without a texture, which
    // is still drawn as a flat quad, while a material holding kNoSprite is a textured kind whose
    // image number has no sprite, and that one is not drawn.
    const size_t none = world::kNoSprite;
    // Each row gives sprite, blend and a last flag that is set for the ring alone: its quad stands
    // on the position instead of being centred on it. Plain hands its own sprite and blend
    // through. The image kinds are tried at and beyond the end of their range, and the glow also
    // with a negative number.
    const std::pair<ef::Graphic, std::optional<M>> cases[] = {
        {ef::Plain{33, 4}, M{33, 4, false}},
        {ef::SmokeImage{0}, M{6, 2, false}},
        {ef::SmokeImage{1}, M{58, 2, false}},
        {ef::SmokeImage{2}, M{none, 2, false}},
        {ef::FireImage{3}, M{10, 2, false}},
        {ef::RingImage{}, M{14, 2, true}},
        {ef::Particle{}, std::nullopt},
        {ef::GlowImage{5}, M{45, 2, false}},
        {ef::GlowImage{-41}, M{none, 2, false}},
        {blood(0, false, false, false), M{0, 0, false}},
        {blood(1, false, true, true), M{2, 2, false}},
        {blood(2, true, true, false), M{5, 3, false}},
        {blood(3, true, false, false), M{57, 3, false}},
        {blood(4, false, false, false), M{none, 0, false}},
        {ef::ImpactImage{0}, M{15, 2, false}},
        {ef::ImpactImage{4}, M{60, 2, false}},
        {ef::ImpactImage{5}, M{none, 2, false}},
        {ef::GunImpactImage{3}, M{59, 2, false}},
        {ef::GunParticle{}, std::nullopt},
    };
    for (const auto& [graphic, expected] : cases) {
        // The trace is the variant alternative and not the row, so rows of one kind share it; the
        // values printed by the failed expectation tell them apart.
        SCOPED_TRACE(graphic.index());
        EXPECT_EQ(world::material(graphic), expected);
    }
}

TEST(WorldMaterial, MarkersByKindAndColour) {
    // The figures beside the particle rows are five times red against four times blue: red 100
    // gives 500, blue 120 gives 480. The comparison is strict, so blue 125 with its 500 fails, and
    // blue must also exceed red. The weather marker needs sprite 55 and blend 2 together, and the
    // ring gets its marker even when black.
    const std::tuple<ef::Graphic, ef::Colour, uint32_t> cases[] = {
        {ef::Plain{55, 2}, {1, 2, 3}, fx::RETAIL_WEATHER},
        {ef::Plain{55, 1}, {1, 2, 3}, 0u},
        {ef::Plain{54, 2}, {1, 2, 3}, 0u},
        {ef::RingImage{}, {0, 0, 0}, fx::RETAIL_SPLASH},
        {ef::Particle{}, {100, 0, 120}, fx::RETAIL_SPLASH},  // 500 > 480
        {ef::GunParticle{}, {100, 0, 125}, 0u},              // 500 = 500
        {ef::Particle{}, {100, 0, 100}, 0u},                 // blue not above red
        {blood(0, false, false, true), {200, 0, 0}, rm::STAIN},
        {ef::ImpactImage{2}, {200, 0, 0}, rm::STAIN},
        {ef::ImpactImage{1}, {200, 0, 0}, 0u},
        {ef::SmokeImage{0}, {0, 0, 200}, 0u},
    };
    for (const auto& [graphic, colour, expected] : cases) {
        SCOPED_TRACE(graphic.index());
        EXPECT_EQ(fx::marker(graphic, colour), expected);
    }
}

TEST(WorldBillboard, NearerThanFiftyIsSkipped) {
    Matrix shrunk;
    // Just under the limit on purpose: a depth rounded to the nearest whole number would become 50
    // and let the quad through.
    shrunk.rotation[2] = {0, 0, 4088};  // 50 × 4088 / 4096 = 49.9
    EXPECT_FALSE(draw(billboard(ef::Particle{}, {0, 0, 50}), {}, shrunk));
    const auto at = draw(billboard(ef::Particle{}, {0, 0, 50}));
    ASSERT_TRUE(at);
    EXPECT_FLOAT_EQ(at->depth, 50.0f);
    Matrix behind;
    // The view depth is 900 - 1000 = -100, so a point behind the camera falls to the same limit as
    // one too near.
    behind.translation = {0, 0, -1000};
    EXPECT_FALSE(draw(billboard(ef::Particle{}, {0, 0, 900}), {}, behind));
}

TEST(WorldBillboard, AnUntexturedKindIsItsSizeInWorldUnits) {
    for (const ef::Graphic& g : {ef::Graphic{ef::Particle{}}, ef::Graphic{ef::GunParticle{}}}) {
        SCOPED_TRACE(g.index());
        // Without a texture the scale is the full width and height, not a factor: 30 × 20 about
        // (100, 200) spans x 85 to 115 and y 190 to 210. Colour is divided by 255 here, so 51
        // becomes 0.2.
        const auto s = draw(billboard(g, {100, 200, 1000}, {30, 20}, {255, 51, 0}));
        ASSERT_TRUE(s);
        ASSERT_EQ(s->vertices.size(), 6u);
        EXPECT_EQ(s->blend, 0);
        const auto& v = s->vertices;
        // The six vertices are two triangles, and vertices 0 and 4 are opposite corners, so these
        // two fix the whole rectangle. y grows downwards, which makes the smaller y the top.
        EXPECT_EQ(v[0].position, (fx::Vec3{85, 190, 1000}));  // left, top
        EXPECT_EQ(v[4].position, (fx::Vec3{115, 210, 1000}));  // right, bottom
        EXPECT_EQ(v[0].color, (fx::Vec3{1.0f, 0.2f, 0.0f}));
        EXPECT_EQ(v[0].flags, rm::DOUBLE_SIDED | rm::UNLIT);
        EXPECT_EQ(v[0].page, 0u);
    }
}

TEST(WorldBillboard, TexturedRingRestsOnItsPositionFacingTheCamera) {
    const auto s = draw(billboard(ef::RingImage{}, {100, 200, 1000}, {2048, 1024}));
    ASSERT_TRUE(s);
    const auto& v = s->vertices;
    // 16 × 16 texels at twice the width: 32 across, one height above.
    EXPECT_EQ(v[0].position, (fx::Vec3{84, 184, 1000}));
    // The bottom edge keeps the billboard's own y of 200, while x is still centred: 100 - 16 and
    // 100 + 16.
    EXPECT_EQ(v[4].position, (fx::Vec3{116, 200, 1000}));
    EXPECT_EQ(v[0].color, (fx::Vec3{1.0f, 0.5f, 0.25f}));  // colour / 128
    EXPECT_EQ(v[0].flags, rm::TEXTURED | rm::TRANSLUCENT | rm::DOUBLE_SIDED | rm::UNLIT | fx::RETAIL_SPLASH);
    EXPECT_EQ(v[0].page, 0x10Eu);
    EXPECT_EQ(v[0].palette, 0x20Eu);
    EXPECT_EQ(s->blend, 2);
    EXPECT_FLOAT_EQ(s->depth, 1000.0f);

    // A camera turned a quarter about y, looking along +x: the quad lies in
    // its image plane, across along its first row (0, 0, -1).
    Matrix turned;
    turned.rotation = {{{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}}};
    const auto side = draw(billboard(ef::RingImage{}, {1000, 200, 0}, {2048, 1024}), {}, turned);
    ASSERT_TRUE(side);
    // The left corner lies 16 units against the first row, and -16 × (0, 0, -1) gives z = +16. The
    // third row reads x, so the depth is the 1000 that was z in the unturned case.
    EXPECT_EQ(side->vertices[0].position, (fx::Vec3{1000, 184, 16}));
    EXPECT_FLOAT_EQ(side->depth, 1000.0f);
}

TEST(WorldBillboard, TheAngleTurnsTheCornersInTheImagePlane) {
    auto b = billboard(ef::Particle{}, {0, 0, 1000}, {20, 10});
    // The angle is in degrees with 4096 steps to the degree. With the position at x = y = 0, the
    // vertex coordinates are the turned offsets themselves; they are compared with a tolerance
    // because the cosine of a quarter turn is not exactly zero in floating point.
    b.rotation = 90 * 4096;
    const auto s = draw(b);
    ASSERT_TRUE(s);
    // (-10, -5) turned a quarter: (5, -10).
    EXPECT_NEAR(s->vertices[0].position[0], 5.0f, 1e-4);
    EXPECT_NEAR(s->vertices[0].position[1], -10.0f, 1e-4);
}

TEST(WorldBillboard, ASpriteTheMissionLacksIsSkipped) {
    // The table ends at index 60, so 61 is the first number outside it and the 60 below is the
    // last one that draws. Smoke 9 fails earlier, by having no sprite number at all.
    EXPECT_FALSE(draw(billboard(ef::Plain{61, 0}, {0, 0, 1000})));
    EXPECT_FALSE(draw(billboard(ef::SmokeImage{9}, {0, 0, 1000})));
    EXPECT_TRUE(draw(billboard(ef::Plain{60, 0}, {0, 0, 1000})));
}

TEST(WorldBillboard, HdBloodFollowsTheStyle) {
    fx::style::Style hd;
    // The ground style alone rewrites the stain image. The hit style is switched on only further
    // down, for the untextured particle.
    hd.blood.ground = BloodStyle::OriginalHd;
    const auto stain = billboard(blood(1, false, false, false), {0, 0, 1000});
    const auto retail = draw(stain);
    const auto rewritten = draw(stain, hd);
    ASSERT_TRUE(retail && rewritten);
    EXPECT_EQ(retail->vertices[0].flags & rm::BLOOD_HD, 0u);
    EXPECT_TRUE(rewritten->vertices[0].flags & rm::BLOOD_HD);
    EXPECT_TRUE(rewritten->vertices[0].flags & rm::STAIN);
    // An untextured blood particle takes the soft HD form and blend 5 under
    // the hit style.
    hd.blood.hit = BloodStyle::OriginalHd;
    const auto mist = draw(billboard(ef::Particle{}, {0, 0, 1000}, {8, 8}, {200, 10, 10}), hd);
    ASSERT_TRUE(mist);
    EXPECT_EQ(mist->blend, 5);
    // With green at 100 the particle no longer counts as blood, so it keeps the plain blend 0
    // under the same style.
    EXPECT_EQ(draw(billboard(ef::Particle{}, {0, 0, 1000}, {8, 8}, {200, 100, 10}), hd)->blend, 0);
}

// Both corners belong to the same end of the segment, so its length does not enter: the result is
// 2|n|, twice the half width.
float width_of(const fx::Surface& s) {
    const auto& a = s.vertices[0].position;  // corner 0 = p0 - n
    const auto& b = s.vertices[2].position;  // corner 2 = p0 + n
    return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

TEST(WorldLine, HalfWidthGrowsWithDepthFromOne) {
    // The half width is the depth divided by 600, but at least 1: 1200 gives 2, 6000 gives 10, and
    // 300 would give 0.5 and is raised to 1.
    const std::pair<float, float> cases[] = {{1200, 2}, {300, 1}, {600, 1}, {6000, 10}};
    for (const auto& [d, half] : cases) {
        SCOPED_TRACE(d);
        std::vector<fx::Surface> out;
        world::line(out, {-100, 0, d}, {100, 0, d}, {255, 0, 51}, 2, Matrix{});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_FLOAT_EQ(width_of(out[0]), 2 * half);
        EXPECT_FLOAT_EQ(out[0].depth, d);
        EXPECT_EQ(out[0].blend, 2);
        // Across the segment and the viewing axis.
        EXPECT_FLOAT_EQ(out[0].vertices[0].position[0], -100);
        // Only the distance from the axis is checked, since which side corner 0 falls on is of no
        // importance to a double-sided quad.
        EXPECT_FLOAT_EQ(std::abs(out[0].vertices[0].position[1]), half);
        EXPECT_EQ(out[0].vertices[0].color, (fx::Vec3{1.0f, 0.0f, 0.2f}));
        EXPECT_EQ(out[0].vertices[0].flags, rm::TRANSLUCENT | rm::DOUBLE_SIDED | rm::UNLIT);
    }
}

TEST(WorldLine, EndOnIsDegenerateAndNearIsSkipped) {
    std::vector<fx::Surface> out;
    // Both ends share x and y, so the segment runs along the viewing axis and has no direction
    // across it. The surface is still appended, collapsed to zero width, and its coordinates must
    // stay finite.
    world::line(out, {5, 5, 1000}, {5, 5, 1400}, {1, 1, 1}, 0, Matrix{});
    ASSERT_EQ(out.size(), 1u);
    for (const auto& v : out[0].vertices) EXPECT_EQ(v.position[0], 5.0f);
    EXPECT_EQ(width_of(out[0]), 0.0f);
    // Both ends, at 40 and 49, are nearer than 50. The list still holds the end-on surface, so a
    // count that stays at 1 means nothing was added.
    world::line(out, {0, 0, 40}, {10, 0, 49}, {1, 1, 1}, 0, Matrix{});
    EXPECT_EQ(out.size(), 1u);
}

TEST(WorldConversions, SizeProjectionPointsAndRows) {
    EXPECT_FLOAT_EQ(world::projected_size(2048, 600), 1.0f);
    // Positions are taken over unscaled, and 70000 would not survive a 16-bit step. Matrix rows
    // are fixed point instead, with 4096 standing for 1.
    EXPECT_EQ(world::point({1, -2, 70000}), (fx::Vec3{1, -2, 70000}));
    EXPECT_EQ(world::row({4096, -2048, 1024}), (fx::Vec3{1, -0.5f, 0.25f}));
    Matrix view;
    // The depth is 3 × 0.5 + 5 × 0.5 + 7 = 11; the x of 9 is multiplied by zero. The integer and
    // the float overload have to agree.
    view.rotation[2] = {0, 2048, 2048};
    view.translation.z = 7;
    EXPECT_FLOAT_EQ(world::depth(view, morvek_core::math::Vector3<int32_t>{9, 3, 5}), 11.0f);
    EXPECT_FLOAT_EQ(world::depth(view, fx::Vec3{9, 3, 5}), 11.0f);
}

morvek_core::game::Game sprite_game() {
    morvek_core::game::Game game;
    game.assets.images = sprite_table();
    return game;
}

// The x of each surface's first corner less the half width of a 10-unit
// particle: the billboard's own x.
std::vector<float> drawn_x(const std::vector<fx::Surface>& surfaces) {
    std::vector<float> out;
    for (const auto& s : surfaces) out.push_back(s.vertices[0].position[0] + 5);
    return out;
}

TEST(WorldSprites, TheGamesListThenThePresentedDeathsWithoutReplacedKinds) {
    auto game = sprite_game();
    // Each billboard's x serves as its name in the expected lists: 1 is linked to the death, 2 is
    // ordinary, 4 is yellow, 6 is too near to draw at depth 10, and 3 comes from the presented
    // death.
    auto linked = billboard(ef::Particle{}, {1, 0, 1000}, {10, 10});
    linked.link = 5;
    game.effects.billboards = {linked, billboard(ef::Particle{}, {2, 0, 1000}, {10, 10}),
                               billboard(ef::Particle{}, {4, 0, 1000}, {10, 10}, {255, 255, 120}),
                               billboard(ef::Particle{}, {6, 0, 10}, {10, 10})};
    auto presentation = std::make_shared<morvek_pc::visuals::death::blood::Presented>();
    // Matches the link of billboard 1. With this frame given, that billboard is left out and the
    // presentation's own billboards are drawn after the game's.
    presentation->coordinate = 5;
    presentation->effects.billboards = {billboard(ef::Particle{}, {3, 0, 1000}, {10, 10})};
    morvek_pc::visuals::interpolation::Frame frame;
    frame.presented = presentation;

    fx::style::Style lightning;
    lightning.lightning = true;  // replaces the yellow particle
    std::vector<fx::Surface> out;
    // Without a frame nothing is presented, so the linked billboard 1 is drawn from the game's
    // list as usual.
    world::sprites(out, game, Matrix{}, lightning, nullptr);
    EXPECT_EQ(drawn_x(out), (std::vector<float>{1, 2}));
    out.clear();
    world::sprites(out, game, Matrix{}, lightning, &frame);
    EXPECT_EQ(drawn_x(out), (std::vector<float>{2, 3}));
    out.clear();
    world::sprites(out, game, Matrix{}, {}, &frame);
    // The yellow particle returns once the lightning style is off. The order 2, 4, 3 shows that
    // the lists are joined one after the other and not sorted.
    EXPECT_EQ(drawn_x(out), (std::vector<float>{2, 4, 3}));
}

TEST(RetainedBlood, StainsAtFiftyAndBeyondInPushOrder) {
    const auto game = sprite_game();
    // The ring is pushed first to show that stains are moved ahead of it. The stains set f2 so
    // that they get blend 2 like the ring.
    const std::vector<ef::Billboard> kept{
        billboard(ef::RingImage{}, {0, 0, 2000}),
        billboard(blood(1, false, true, false), {0, 0, 49}),
        billboard(blood(1, false, true, false), {1, 0, 50}),
        billboard(blood(1, false, true, false), {2, 0, 900}),
    };
    const auto g = fx::retained_blood(game, Matrix{}, {}, kept);
    ASSERT_EQ(g.vertices.size(), 18u);
    // Both stains before the ring, the near one first as pushed.
    EXPECT_FLOAT_EQ(g.vertices[0].position[2], 50.0f);
    EXPECT_FLOAT_EQ(g.vertices[6].position[2], 900.0f);
    EXPECT_FLOAT_EQ(g.vertices[12].position[2], 2000.0f);
    // Equal blends next to each other share a batch, so the three quads of six vertices become one
    // range of 18.
    EXPECT_EQ(g.batches, (std::vector<fx::Batch>{{{0, 18}, 2}}));
}

TEST(RetainedBlood, SizeAnchorAndHdForm) {
    const auto game = sprite_game();
    const std::vector<ef::Billboard> kept{billboard(blood(1, false, true, false), {0, 0, 1000}, {2048, 1024}),
                                          billboard(ef::RingImage{}, {0, 0, 1000}, {2048, 1024})};
    const auto retail = fx::retained_blood(game, Matrix{}, {}, kept);
    // Vertices 0 to 5 are the stain and 6 to 11 the ring, so indices 6 and 10 below are the ring's
    // opposite corners.
    ASSERT_EQ(retail.vertices.size(), 12u);
    // Sprite 2 + 0 is 3 texels wide: centred, 6 × 16.
    EXPECT_EQ(retail.vertices[0].position, (fx::Vec3{-3, -8, 1000}));
    EXPECT_EQ(retail.vertices[4].position, (fx::Vec3{3, 8, 1000}));
    EXPECT_EQ(retail.vertices[0].flags & rm::BLOOD_HD, 0u);
    // The ring, 16 × 16 at (2048, 1024): 32 × 16 rising from the position.
    EXPECT_EQ(retail.vertices[6].position, (fx::Vec3{-16, -16, 1000}));
    EXPECT_EQ(retail.vertices[10].position, (fx::Vec3{16, 0, 1000}));

    fx::style::Style hd;
    hd.blood.ground = BloodStyle::OriginalHd;
    const auto rewritten = fx::retained_blood(game, Matrix{}, hd, kept);
    EXPECT_TRUE(rewritten.vertices[0].flags & rm::BLOOD_HD);
    // The ground style rewrites stains only; the ring kept beside them stays in its retail form.
    EXPECT_EQ(rewritten.vertices[6].flags & rm::BLOOD_HD, 0u);

    // A sprite number the mission lacks leaves that stain out.
    const std::vector<ef::Billboard> bad{billboard(ef::Plain{200, 0}, {0, 0, 1000})};
    EXPECT_TRUE(fx::retained_blood(game, Matrix{}, {}, bad).vertices.empty());
}

}  // namespace
