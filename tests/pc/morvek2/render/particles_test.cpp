// The second game's effect particles through the builder: sprite blend
// modes, the blood styles, the enhanced effects' filters, pools, screen
// quads, ribbons and their re-projection, and short sprite tables.
#include "pc/morvek2/native/render/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pc/render_effects/combat/blood.h"
#include "pc/render_effects/combat/painter.h"
#include "pc/settings/graphics.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
namespace fx = morvek_core::morvek2::effects;
using morvek_assets::texture::Image;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;
using morvek_pc::render_effects::Surface;
using morvek_pc::settings::blood::Style;

// Effect and item tables of 40 images, each 16 × 16 at its own place, so a
// drawn quad tells which it took.
morvek_assets::morvek2::effects::Sprites forty_images() {
    // A grid of eight columns and five rows in steps of 16: image 30 sits at (96, 48) and image 39
    // at (112, 64). The item table uses the same corners, but on page 0x106 and with images 32 ×
    // 8, so the page tells which table a quad was drawn from.
    morvek_assets::morvek2::effects::Sprites s;
    for (uint8_t i = 0; i < 40; ++i) {
        s.effects.push_back({.page = 0x105, .clut = 0, .uv = {uint8_t(i % 8 * 16), uint8_t(i / 8 * 16)}, .width = 16, .height = 16});
        s.items.push_back({.page = 0x106, .clut = 0, .uv = {uint8_t(i % 8 * 16), uint8_t(i / 8 * 16)}, .width = 32, .height = 8});
    }
    return s;
}

fx::sprites::Drawing sprite_at(Vector3<int32_t> position, uint8_t image,
                               fx::surface::Blend blend = fx::surface::Blend::Sprite) {
    fx::sprites::Drawing d;
    d.sprite = image;
    d.position = position;
    d.size = {16, 16};
    // 4096 is a scale of one, so the sprite is drawn at its own size of 16 screen units.
    d.screen = {4096, 4096};
    // 128 is the neutral level, which becomes a vertex colour of 1.
    d.colour = {128, 128, 128};
    d.blend = blend;
    return d;
}

// A flat square of half side 100 at the origin, in the plane y = 0.
fx::surface::Quad lying_quad(Vector3<int32_t> position, uint8_t image, std::optional<fx::surface::Mark> mark,
                             fx::surface::Blend blend = fx::surface::Blend::Mode2) {
    fx::surface::Quad q;
    q.mark = mark;
    q.sprite = image;
    q.position = position;
    // Corners run row by row, first the pair at z = -100 and then the pair at z = 100. The drawn
    // triangles take them as 0, 1, 2 and 1, 3, 2, so a crossed order would fold the quad.
    q.corners = {{{-100, 0, -100}, {100, 0, -100}, {-100, 0, 100}, {100, 0, 100}}};
    q.colour = {128, 128, 128};
    q.blend = blend;
    return q;
}

// Everything one particles() call reads. Tests fill in the effects and settings, then use drawn()
// for plain results, or draw() when they need a builder of their own, to move its camera or to
// look at a failure.
struct ParticleFrame {
    morvek_core::scene::Scene scene;
    morvek_assets::morvek2::effects::Sprites sprites = forty_images();
    fx::Frame effects;
    Matrix camera;  // the game's, at the origin looking along +z
    morvek_pc::settings::Graphics graphics;

    // One byte for each image of a table, non-zero where all of the image's texels blend. Left
    // empty, the tables are unknown and no pool is marked to blend throughout.
    std::vector<uint8_t> semi_effects, semi_items;

    // Passes the game's camera; the one to draw from is the builder's own. A blend of 1 places
    // moving things at their recorded position and 0 one update earlier. `reproject` chooses
    // whether the game's screen positions are corrected for the difference between the two
    // cameras.
    morvek_assets::Status draw(render::Builder& b, float blend = 1.0f, bool reproject = true) const {
        return b.particles({scene, sprites, effects, camera, semi_effects, semi_items}, graphics, blend, reproject);
    }
    std::vector<Surface> drawn(float blend = 1.0f, bool reproject = true) const {
        render::Builder b;
        const auto status = draw(b, blend, reproject);
        // Only reports a failure and goes on, so a caller may get fewer surfaces than it expects
        // and should check the count before indexing.
        EXPECT_TRUE(status.ok()) << status.error();
        return b.surfaces;
    }
};

float width_of(const Surface& s) {
    // Both bounds start at the first vertex, so the surface must have at least one.
    float lo = s.vertices[0].position[0], hi = lo;
    for (const auto& v : s.vertices) {
        lo = std::min(lo, v.position[0]);
        hi = std::max(hi, v.position[0]);
    }
    return hi - lo;
}

TEST(Morvek2Particles, ScreenSpritesHaveTheirCornersRotationAndDepth) {
    render::Builder b;
    const Image image{.page = 0x105, .clut = 7, .uv = {16, 32}, .width = 16, .height = 8};
    // Turned on so that the flag check at the end means something: the sprite must come out
    // unfogged even from a builder with fog.
    b.fog = true;
    // Size times scale is 32 × 8, so the corners lie 16 and 4 from the centre. The angle is in
    // 4096ths of a degree.
    b.screen_sprite({10, 20, 1000}, {16, 8}, {2, 1}, 90 * 4096, {1, 0.5f, 0.25f}, image, render::kAdd);
    // Depth 0 is not in front of the camera. This sprite must leave no surface behind, which the
    // count of one below confirms.
    b.screen_sprite({10, 20, 0}, {16, 8}, {1, 1}, 0, {1, 1, 1}, image, render::kAdd);
    ASSERT_EQ(b.surfaces.size(), 1u);
    const Surface& s = b.surfaces[0];
    EXPECT_EQ(s.depth, 1000.0f);
    EXPECT_EQ(s.blend, render::kAdd);
    ASSERT_EQ(s.vertices.size(), 6u);
    // Corner 0 (−16, −4) turned a quarter: (4, −16); corner 3 (16, 4): (−4, 16).
    EXPECT_NEAR(s.vertices[0].position[0], 14.0f, 1e-4);
    // The turned corner added to the centre: 10 + 4 = 14 across and 20 - 16 = 4 down.
    EXPECT_NEAR(s.vertices[0].position[1], 4.0f, 1e-4);
    // Vertex 4 is corner 3, by the triangle order 0, 1, 2, 1, 3, 2. It lands at 10 - 4 = 6 and 20
    // + 16 = 36.
    EXPECT_NEAR(s.vertices[4].position[0], 6.0f, 1e-4);
    EXPECT_NEAR(s.vertices[4].position[1], 36.0f, 1e-4);
    EXPECT_EQ(s.vertices[0].uv, (std::array<float, 2>{16, 32}));
    // The far edge stops 0.01 short of 16 + 16 and 32 + 8, so that sampling at the edge does not
    // take a texel of the neighbouring image.
    EXPECT_NEAR(s.vertices[4].uv[0], 31.99f, 1e-4);
    EXPECT_NEAR(s.vertices[4].uv[1], 39.99f, 1e-4);
    for (const auto& v : s.vertices) {
        EXPECT_EQ(v.position[2], morvek_pc::render_effects::perspective_depth(1000));
        EXPECT_EQ(v.flags, rm::SCREEN | rm::TEXTURED | rm::TRANSLUCENT);  // never fogged
        EXPECT_EQ(v.palette, 7u);
        EXPECT_EQ(v.color, (std::array<float, 3>{1, 0.5f, 0.25f}));
    }
}

TEST(Morvek2Particles, SpriteBlendModesFollowTheirModeOrTheirImage) {
    struct Case {
        uint8_t image;
        fx::surface::Blend mode;
        uint8_t blend;
    };
    using B = fx::surface::Blend;
    // Under Blend::Sprite the image number decides: 30 is half, 5 opaque, 25 subtractive, 33
    // additive. Any of the numbered modes overrides this, which is why image 30 appears with four
    // different results.
    for (const auto& c : std::vector<Case>{{30, B::Sprite, render::kHalf},
                                           {30, B::Mode1, render::kOpaque},
                                           {30, B::Mode3, render::kSubtract},
                                           {30, B::Mode2, render::kAdd},
                                           {5, B::Sprite, render::kOpaque},
                                           {25, B::Sprite, render::kSubtract},
                                           {33, B::Sprite, render::kAdd}}) {
        ParticleFrame f;
        f.effects.sprites.push_back(sprite_at({0, 0, 1000}, c.image, c.mode));
        const auto s = f.drawn();
        ASSERT_EQ(s.size(), 1u) << int(c.image);
        EXPECT_EQ(s[0].blend, c.blend) << int(c.image) << " " << int(c.mode);
        // Confirms the image as well as the mode; for image 30 the left edge is at 30 % 8 × 16 =
        // 96.
        EXPECT_EQ(s[0].vertices[0].uv[0], float(f.sprites.effects[c.image].uv[0]));
    }
}

TEST(Morvek2Particles, SpriteSizeIsItsDistanceScaledScaleAndReprojectionOnlyCorrectsCameras) {
    // The simulation's scale 4800 ÷ (4 × depth): 12 at depth 100, 6 at 200,
    // for the same world size.
    ParticleFrame f;
    // The last image of the table, number 39.
    auto near = sprite_at({0, 0, 1000}, 40 - 1);
    near.size = {16, 16};
    near.screen = {int16_t(4096 * 12 / 12), int16_t(4096 * 12 / 12)};
    auto far = near;
    far.position = {0, 0, 2000};
    // Half the scale at twice the depth, 2048 against 4096, as the simulation would give for one
    // world size. The drawn widths are therefore 16 and 8.
    far.screen = {int16_t(4096 * 6 / 12), int16_t(4096 * 6 / 12)};
    f.effects.sprites = {near, far};
    // Without re-projection the simulation's scale is used as it stands, so this checks the scale
    // alone.
    const auto s = f.drawn(1.0f, false);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(width_of(s[0]), 16.0f, 1e-3);
    EXPECT_NEAR(width_of(s[1]), 8.0f, 1e-3);
    // Both cameras alike: re-projection changes nothing.
    const auto same = f.drawn(1.0f, true);
    EXPECT_NEAR(width_of(same[0]), 16.0f, 1e-3);
    // A builder camera twice as far back draws the sprite half as large;
    // one behind the game camera not at all.
    render::Builder b;
    // The near sprite is 1000 from the game's camera and 2000 from this one, so its width is 16 ×
    // 1000 / 2000 = 8.
    b.camera.translation = {0, 0, 1000};
    ASSERT_TRUE(f.draw(b).ok());
    ASSERT_EQ(b.surfaces.size(), 2u);
    EXPECT_NEAR(width_of(b.surfaces[0]), 8.0f, 1e-3);
    ParticleFrame behind = f;
    // Here the game's camera moves, not the builder's. The near sprite falls to 1000 - 1500 =
    // -500, behind it, and the far one stays 500 in front. A hidden sprite still yields its
    // surface, with no width, so the count remains 2.
    behind.camera.translation = {0, 0, -1500};
    const auto hidden = behind.drawn();
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(width_of(hidden[0]), 0.0f);
    EXPECT_GT(width_of(hidden[1]), 0.0f);
}

// The patches of a drop drawn directly, as `blood_particle` must hand them.
std::vector<Surface> drop_patches(std::array<float, 3> at, std::array<float, 3> velocity, uint32_t count, float size,
                                  uint32_t seed) {
    namespace combat = morvek_pc::render_effects::combat;
    // Expected patches come from the drawing code itself. The comparison thus covers what the
    // builder hands over (place, velocity, count, size and seed) and not the look of a patch.
    combat::blood::Drop drop{at, velocity, count, size, seed};
    render::Builder b;
    // Identity rows match the unturned camera of ParticleFrame; a turned one would make the
    // patches face another way.
    const combat::Rows rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    drop.draw(rows, [&](const morvek_pc::render_effects::Vec3& c, const combat::Axes& a, const morvek_pc::render_effects::Vec3& colour, uint8_t flags,
                        bool radial, float opacity) {
        const auto patch = combat::soft_patch(c, a, colour, flags, radial, opacity);
        b.surface({patch.begin(), patch.end()}, render::kBlood);
    });
    return b.surfaces;
}

void expect_same_positions(const std::vector<Surface>& a, const std::vector<Surface>& b) {
    // The lengths are checked first because the loops index both lists together. Only blend and
    // positions are compared; colours and flags are not.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].blend, b[i].blend);
        ASSERT_EQ(a[i].vertices.size(), b[i].vertices.size());
        for (size_t k = 0; k < a[i].vertices.size(); ++k)
            for (size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(a[i].vertices[k].position[c], b[i].vertices[k].position[c], 1e-3);
    }
}

TEST(Morvek2Particles, BloodStylesHideOrReplaceTheConsoleBloodSprite) {
    ParticleFrame f;
    auto drop = sprite_at({100, 200, 3000}, 9);
    // Velocity, a number that goes into the seed, and no size. The missing size selects the single
    // small patch.
    drop.blood = fx::blood::Particle{{10, -20, 30}, 3, std::nullopt};
    // The second sprite carries no blood record and serves as the control: no blood style may
    // touch it.
    f.effects.sprites = {drop, sprite_at({0, 0, 1000}, 2)};
    // Off: the blood sprite disappears, nothing in its place, the other
    // sprite stays.
    f.graphics.blood.hit = Style::Off;
    const auto off = f.drawn();
    ASSERT_EQ(off.size(), 1u);
    // The depth tells which sprite is left, as the drop lies at 3000.
    EXPECT_EQ(off[0].depth, 1000.0f);
    // Original: the console sprite.
    f.graphics.blood.hit = Style::Original;
    EXPECT_EQ(f.drawn().size(), 2u);
    // Modern: one patch of 11 exactly at the record at blend 1, one
    // update's velocity behind at blend 0.
    f.graphics.blood.hit = Style::Modern;
    // From here the drop stands alone, so every surface belongs to it.
    f.effects.sprites = {drop};
    // The record's number times 37 plus a hundred times the patch size: 111 + 11 × 100 = 1211. The
    // sized drop below follows the same sum with 28.5, giving 111 + 2850.
    const uint32_t seed = 3 * 37 + 1100;
    expect_same_positions(f.drawn(1.0f), drop_patches({100, 200, 3000}, {10, -20, 30}, 1, 11.0f, seed));
    // One velocity step back from the record: 100 - 10, 200 + 20 and 3000 - 30. The velocity,
    // count and seed stay the same at either blend.
    expect_same_positions(f.drawn(0.0f), drop_patches({90, 220, 2970}, {10, -20, 30}, 1, 11.0f, seed));
    // A sized drop: five patches of 19 × clamp(|size| ÷ 200, 0.5, 2).
    f.effects.sprites[0].blood->size = -300;
    // The sign of the size is dropped: 300 / 200 = 1.5 lies within the clamp, and 19 × 1.5 = 28.5.
    expect_same_positions(f.drawn(1.0f), drop_patches({100, 200, 3000}, {10, -20, 30}, 5, 28.5f, 3 * 37 + 2850));
    // Original HD: the console sprite, marked as HD blood.
    f.graphics.blood.hit = Style::OriginalHd;
    const auto hd = f.drawn();
    ASSERT_EQ(hd.size(), 1u);
    EXPECT_TRUE(hd[0].vertices[0].flags & rm::BLOOD_HD);
    EXPECT_TRUE(hd[0].vertices[0].flags & rm::STAIN);
}

TEST(Morvek2Particles, EnhancedSplashesAndSparksHideTheConsoleOnes) {
    ParticleFrame f;
    auto splash = sprite_at({0, 0, 1000}, 12);
    splash.contact = fx::ContactKind::Splash;
    auto spark = sprite_at({0, 0, 1100}, 13);
    spark.contact = fx::ContactKind::Spark;
    fx::points::Drawing point;
    point.contact = fx::ContactKind::Splash;
    point.position = {0, 0, 1200};
    point.size = {2, 2};
    point.colour = {255, 255, 255};
    point.transparency = 4 | 1;
    f.effects.sprites = {splash, spark};
    f.effects.points = {point};
    // An identity node leaves the attached ripple exactly where the free one lies, so attachment
    // is the only difference between the two quads.
    const size_t ripple_node = f.scene.add(0, Matrix::identity());
    // It has neither a mark nor a contact kind, yet it goes away with the splashes below, while
    // its attached twin stays.
    auto ripple = lying_quad({0, 500, 2000}, 17, std::nullopt);
    auto attached = ripple;
    attached.node = ripple_node;
    f.effects.quads = {ripple, attached};

    const auto all = f.drawn();
    // Surfaces come out as sprites, then points, then quads: the two sprites are 0 and 1, the
    // point is 2 and the ripples are 3 and 4.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2].blend, 2);  // the point: rate 1 + 1
    // Takes away the splash sprite, the splash point and the free ripple, three of the five.
    f.graphics.effects.splashes = true;
    const auto kept = f.drawn();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].depth, 1100.0f);                      // the spark
    EXPECT_FALSE(kept[1].vertices[0].flags & rm::SCREEN);  // the attached ripple
    // The spark goes as well, which leaves only the attached ripple.
    f.graphics.effects.sparks = true;
    EXPECT_EQ(f.drawn().size(), 1u);
}

TEST(Morvek2Particles, DeathPoolsGrowByTheirSizeSettingAndLiftTowardsTheCamera) {
    ParticleFrame f;
    // A percentage: the half side of 100 grows to 150 about the pool's centre, so x runs from -150
    // to 150 and z from 4850 to 5150.
    f.graphics.blood.death_size = 150;
    f.effects.quads = {lying_quad({0, 1000, 5000}, 4, fx::surface::Mark::Pool)};
    const auto s = f.drawn();
    ASSERT_EQ(s.size(), 1u);
    const std::array<std::array<float, 2>, 4> expected{{{-150, 4850}, {150, 4850}, {-150, 5150}, {150, 5150}}};
    // The two triangles as corner numbers, so that each of the six vertices can be compared with
    // its corner.
    constexpr std::array<size_t, 6> kCorners{0, 1, 2, 1, 3, 2};
    for (size_t i = 0; i < 6; ++i) {
        const auto& v = s[0].vertices[i];
        EXPECT_FLOAT_EQ(v.position[0], expected[kCorners[i]][0]);
        EXPECT_FLOAT_EQ(v.position[1], 999.5f);  // the camera is above (y down)
        EXPECT_FLOAT_EQ(v.position[2], expected[kCorners[i]][1]);
        // SCREEN is part of the mask although it is not expected: the pool must lie in the world
        // and not be a screen quad.
        EXPECT_EQ(v.flags & (rm::SCREEN | rm::UNLIT | rm::DOUBLE_SIDED | rm::STAIN),
                  rm::UNLIT | rm::DOUBLE_SIDED | rm::STAIN);
    }
    EXPECT_EQ(s[0].blend, render::kAdd);
    // A camera below the pool lifts it downwards.
    render::Builder below;
    // This puts the camera at y = 2000, below the pool at 1000. The half unit is now added instead
    // of taken off, so the pool still stands out towards the viewer.
    below.camera.translation = {0, -2000, 0};
    ASSERT_TRUE(f.draw(below).ok());
    EXPECT_FLOAT_EQ(below.surfaces[0].vertices[0].position[1], 1000.5f);
}

TEST(Morvek2Particles, PoolsFollowTheirBloodStyles) {
    using B = fx::surface::Blend;
    using M = fx::surface::Mark;
    struct Case {
        const char* name;
        M mark;
        B blend;
        Style death, ground;
        bool retain;
        size_t drawn;
        uint8_t mode;
        uint32_t flags;  // of STAIN, ALPHA, BLOOD_HD
    };
    constexpr auto O = Style::Original, H = Style::OriginalHd, F = Style::Off, N = Style::Modern;
    // A Pool obeys the death style, a Splat the ground style and a Soak neither, so the Soak is
    // drawn even with both off. An opaque pool becomes kBlood with ALPHA, while the same mode
    // without a pool mark stays kOpaque. Retaining drops the blended pools and keeps the opaque
    // ones.
    for (const auto& c : std::vector<Case>{
             {"opaque ground pool", M::Splat, B::Mode1, O, O, false, 1, render::kBlood, rm::STAIN | rm::ALPHA},
             {"additive ground pool", M::Splat, B::Mode2, O, O, false, 1, render::kAdd, rm::STAIN},
             {"ground pool off", M::Splat, B::Mode1, O, F, false, 0, 0, 0},
             {"ground pool modern", M::Splat, B::Mode1, O, N, false, 0, 0, 0},
             {"death pool off", M::Pool, B::Mode1, F, O, false, 0, 0, 0},
             {"retained: only opaque", M::Pool, B::Mode2, O, O, true, 0, 0, 0},
             {"retained opaque", M::Pool, B::Mode1, O, O, true, 1, render::kBlood, rm::STAIN | rm::ALPHA},
             {"HD textured pool", M::Pool, B::Mode1, H, O, false, 1, render::kBlood,
              rm::STAIN | rm::ALPHA | rm::BLOOD_HD},
             {"soak is not a pool", M::Soak, B::Mode1, F, F, false, 1, render::kOpaque, 0},
         }) {
        ParticleFrame f;
        f.graphics.blood.death = c.death;
        f.graphics.blood.ground = c.ground;
        f.graphics.blood.retain_original = c.retain;
        f.effects.quads = {lying_quad({0, 1000, 5000}, 3, c.mark, c.blend)};
        const auto s = f.drawn();
        ASSERT_EQ(s.size(), c.drawn) << c.name;
        // Cases that expect nothing end here, as there is no surface to look into; their mode and
        // flags are fillers.
        if (s.empty()) continue;
        EXPECT_EQ(s[0].blend, c.mode) << c.name;
        EXPECT_EQ(s[0].vertices[0].flags & (rm::STAIN | rm::ALPHA | rm::BLOOD_HD), c.flags) << c.name;
    }
}

// A fading pool is an additive and a subtractive quad; when its image's
// texels all blend, each is marked to blend throughout, so the renderer
// draws it in its blended pass only. Image 3 of the effect table blends
// throughout, image 4 does not; the item table's image 3 does.
TEST(Morvek2Particles, BlendedPoolsOfImagesThatBlendThroughoutBlendAll) {
    using B = fx::surface::Blend;
    using M = fx::surface::Mark;
    struct Case {
        const char* name;
        M mark;
        B blend;
        uint8_t image;
        bool secondary;
        Style style;
        bool tables;
        uint32_t flags;  // of ALPHA, BLEND_ALL
    };
    constexpr auto O = Style::Original, H = Style::OriginalHd;
    // BLEND_ALL needs a pool mark, an additive or subtractive mode, the plain original style and a
    // table entry that says the image blends throughout. Each row expecting 0 takes away one of
    // these; the opaque pool has ALPHA instead.
    for (const auto& c : std::vector<Case>{
             {"additive pool", M::Pool, B::Mode2, 3, false, O, true, rm::BLEND_ALL},
             {"subtractive ground pool", M::Splat, B::Mode3, 3, false, O, true, rm::BLEND_ALL},
             {"a solid texel in its image", M::Pool, B::Mode2, 4, false, O, true, 0},
             {"from the item table", M::Splat, B::Mode2, 3, true, O, true, rm::BLEND_ALL},
             {"tables unknown", M::Pool, B::Mode2, 3, false, O, false, 0},
             {"image past the table", M::Pool, B::Mode2, 30, false, O, true, 0},
             {"opaque pool", M::Pool, B::Mode1, 3, false, O, true, rm::ALPHA},
             {"HD pool", M::Pool, B::Mode2, 3, false, H, true, 0},
             {"not a pool", M::Soak, B::Mode2, 3, false, O, true, 0},
         }) {
        ParticleFrame f;
        f.graphics.blood.death = c.style;
        f.graphics.blood.ground = c.style;
        // Retaining would drop the blended pools, as the test above shows, and leave nothing to
        // check.
        f.graphics.blood.retain_original = false;
        if (c.tables) {
            // Only image 3 is set. With five entries, image 30 lies past the end and must count as
            // not blending, without an error.
            f.semi_effects = {0, 0, 0, 1, 0};
            f.semi_items = {0, 0, 0, 1};
        }
        auto quad = lying_quad({0, 1000, 5000}, c.image, c.mark, c.blend);
        // Chooses the item table for the image and, with it, `semi_items` for the lookup.
        quad.secondary = c.secondary;
        f.effects.quads = {quad};
        const auto s = f.drawn();
        ASSERT_EQ(s.size(), 1u) << c.name;
        // The flags must agree over the whole quad, so all its vertices are checked and not just
        // the first.
        for (const auto& v : s[0].vertices)
            EXPECT_EQ(v.flags & (rm::ALPHA | rm::BLEND_ALL), c.flags) << c.name;
    }
}

TEST(Morvek2Particles, QuadsTakeTheirTableAndAttachment) {
    ParticleFrame f;
    Matrix parent;
    parent.translation = {1000, 0, 0};
    const size_t node = f.scene.add(0, parent);
    auto item = lying_quad({0, 0, 5000}, 7, std::nullopt, fx::surface::Blend::Sprite);
    item.secondary = true;
    item.node = node;
    f.effects.quads = {item};
    const auto s = f.drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].blend, render::kAdd);  // item quads by image are additive
    EXPECT_EQ(s[0].vertices[0].page, 0x106u);
    // The node's 1000 less the half side of 100; in z, 5000 - 100 = 4900. Without a pool mark the
    // quad is neither enlarged nor lifted.
    EXPECT_FLOAT_EQ(s[0].vertices[0].position[0], 900.0f);
    EXPECT_FLOAT_EQ(s[0].vertices[0].position[2], 4900.0f);
    // A broken attachment ends the call with the scene's message.
    f.effects.quads[0].node = 99;
    render::Builder b;
    const auto status = f.draw(b);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Missing coordinate");
}

TEST(Morvek2Particles, ScreenQuadsSortByTheConsolesDepthStep) {
    struct Case {
        int32_t depth;
        float step;
    };
    // The expected steps match whole 32nds of the depth times 16: 100 gives 3 and 48, 1000 gives
    // 31 and 496. A depth of 200000 would give 6250 but is held at 2047, which is 32752.
    for (const auto& c : std::vector<Case>{{100, 48}, {1000, 496}, {200000, 32752}}) {
        ParticleFrame f;
        auto q = lying_quad({0, 0, c.depth}, 0, std::nullopt);
        // Upright corners, all at the same depth. The lying quad's near edge would reach z = 0 at
        // depth 100, where it cannot be projected.
        q.corners = {{{-10, -10, 0}, {10, -10, 0}, {-10, 10, 0}, {10, 10, 0}}};
        f.effects.quads = {q};
        const auto s = f.drawn();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].depth, c.step) << c.depth;
        for (const auto& v : s[0].vertices) {
            EXPECT_EQ(v.position[2], morvek_pc::render_effects::perspective_depth(c.step));
            EXPECT_TRUE(v.flags & rm::SCREEN);
        }
        // Projection at a screen distance of 300: the left edge is at -30 for depth 100 and at -3
        // for depth 1000. The position uses the true depth; only the sorting uses the step.
        EXPECT_NEAR(s[0].vertices[0].position[0], -10.0f * 300.0f / float(c.depth), 1e-3);
    }
    // At a step of 48 the depth value has already reached its near end of 0, so the first case
    // above lies right on that limit.
    EXPECT_EQ(morvek_pc::render_effects::perspective_depth(48), 0.0f);
    // One corner behind the camera: not drawn.
    ParticleFrame f;
    auto q = lying_quad({0, 0, 5}, 0, std::nullopt);
    // Corner 0 ends up at 5 - 10 = -5, behind the camera, while the others are at 5. One such
    // corner drops the whole quad; it is not clipped.
    q.corners = {{{-10, -10, -10}, {10, -10, 0}, {-10, 10, 0}, {10, 10, 0}}};
    f.effects.quads = {q};
    EXPECT_TRUE(f.drawn().empty());
}

TEST(Morvek2Particles, RibbonsKeepTheGamesScreenOrAreProjectedAgain) {
    ParticleFrame f;
    fx::ribbon::Drawing r;
    // Already in screen units, unlike the corners of the quads, which are in world units.
    r.corners = {{{-30, -20}, {30, -20}, {-30, 20}, {30, 20}}};
    r.colours = {{{128, 0, 0}, {0, 128, 0}, {0, 0, 128}, {128, 128, 128}}};
    // Depths count in steps of 16, so 3 gives 48, the last depth whose value is 0, and 4 gives 64,
    // the first beyond it.
    for (int32_t depth : {1, 3, 4, 100}) {
        r.depth = depth;
        f.effects.ribbons = {r};
        // Without re-projection the corners must pass through exactly, hence the comparison for
        // equality.
        const auto kept = f.drawn(1.0f, false);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].depth, float(depth * 16));
        EXPECT_EQ(kept[0].blend, render::kAdd);
        const float z = morvek_pc::render_effects::perspective_depth(float(depth * 16));
        EXPECT_EQ(z == 0.0f, depth <= 3) << depth;
        EXPECT_EQ(kept[0].vertices[0].position, (std::array<float, 3>{-30, -20, z}));
        EXPECT_EQ(kept[0].vertices[4].position, (std::array<float, 3>{30, 20, z}));
        EXPECT_EQ(kept[0].vertices[0].page, 0x105u);  // the effect table's first image
        EXPECT_EQ(kept[0].vertices[0].color, (std::array<float, 3>{1, 0, 0}));
    }
    // Re-projected through equal cameras the corners stay where they were,
    // up to the integer world point.
    r.depth = 100;
    f.effects.ribbons = {r};
    const auto again = f.drawn(1.0f, true);
    ASSERT_EQ(again.size(), 1u);
    // The corners go out into the world and back through an integer point. At a depth of 1600 and
    // a screen distance of 300, one world unit is under 0.2 of a screen unit, so the loss stays
    // below the 0.5 allowed.
    EXPECT_NEAR(again[0].vertices[0].position[0], -30.0f, 0.5f);
    EXPECT_NEAR(again[0].vertices[4].position[1], 20.0f, 0.5f);
    EXPECT_FLOAT_EQ(again[0].vertices[0].position[2], morvek_pc::render_effects::perspective_depth(1600));
    // From a builder camera moved 800 back the ribbon is half as wide.
    render::Builder b;
    // The ribbon is 100 × 16 = 1600 deep. Another 1600 doubles the distance, so the corner at -30
    // moves to -15.
    b.camera.translation = {0, 0, 1600};
    ASSERT_TRUE(f.draw(b).ok());
    EXPECT_NEAR(b.surfaces[0].vertices[0].position[0], -15.0f, 0.5f);
}

TEST(Morvek2Particles, ImagesPastTheirTableGiveAMessage) {
    // Turns a successful draw into an empty string, so that success and failure can both be
    // checked by comparing text.
    const auto missing = [](ParticleFrame& f) {
        render::Builder b;
        const auto status = f.draw(b);
        return status.ok() ? std::string() : status.error();
    };
    ParticleFrame f;
    // The size of the table is the first number past its end; the next case uses the last valid
    // one and must pass.
    f.effects.sprites = {sprite_at({0, 0, 1000}, uint8_t(f.sprites.effects.size()))};
    EXPECT_EQ(missing(f), render::kMissingSpriteImage);
    f.effects.sprites = {sprite_at({0, 0, 1000}, uint8_t(f.sprites.effects.size() - 1))};
    EXPECT_EQ(missing(f), "");
    // Cleared before the next kind is tried, so that a message can only come from the effect under
    // test.
    f.effects.sprites.clear();
    auto item = lying_quad({0, 0, 1000}, uint8_t(f.sprites.items.size()), std::nullopt);
    item.secondary = true;
    f.effects.quads = {item};
    EXPECT_EQ(missing(f), render::kMissingSpriteImage);
    f.effects.quads.clear();
    // A default ribbon is enough, because ribbons take the first image of the effect table
    // whatever they hold.
    f.effects.ribbons.resize(1);
    f.sprites.effects.clear();
    EXPECT_EQ(missing(f), render::kMissingSpriteImage);
    // With no effect left that asks for an image, even an empty table is accepted: tables are
    // judged by use, not by length.
    f.effects.ribbons.clear();
    EXPECT_EQ(missing(f), "");
}

}  // namespace
