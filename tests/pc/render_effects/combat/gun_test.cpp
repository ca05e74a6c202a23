/*
 * Checks gunfire, hit streaks, impact flashes and spark glints by the patches they paint. The
 * drawing functions are first called directly into a log, where geometry, colour and fading are
 * compared with worked values. The gunfire and sparks helpers then run the passes over an effects
 * table, which tests how slots, gun effects, scene nodes and the update fraction select and place
 * what is drawn. The two passes share one table: an impact with a gun effect belongs to gunfire,
 * and one without can become a flash in the sparks pass.
 */
#include "pc/render_effects/combat/gun.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/effects/effects.h"
#include "core/scene.h"
#include "pc/render_effects/combat/hash.h"
#include "pc/render_effects/combat/sparks.h"
#include "tests/support/actor_world.h"
#include "tests/support/combat_patches.h"

namespace combat_gun_test {
namespace {

namespace fx = morvek_pc::render_effects;
namespace combat = morvek_pc::render_effects::combat;
namespace effects = morvek_core::effects;
using combat::operator+;
using combat::operator-;
using combat::operator*;
using morvek_test::kAlongZ;
using morvek_test::PatchLog;

// Components above 1 are intended and must reach the patch unclamped.
constexpr fx::Vec3 kFlame{2.7f, 1.3f, 0.32f};
constexpr fx::Vec3 kShotSmoke{0.32f, 0.29f, 0.26f};
constexpr fx::Vec3 kHitSmoke{0.24f, 0.22f, 0.19f};

TEST(CombatGunImpact, FlashFadesAndSmokeByState) {
    struct Case {
        uint8_t state;
        float t;
        size_t flash;  // flames and core
        size_t smoke;
        fx::Vec3 smoke_colour;
    };
    // State 0 flashes for 3 updates and states 1, 2 and 3 for 1.8. The end is exclusive: at 2.9
    // all four flash patches are still painted, at 3.0 none. State 2 leaves no smoke, and state 0
    // has a smoke colour of its own.
    const std::vector<Case> cases{
        {0, 0.0f, 4, 5, kShotSmoke},  {0, 2.9f, 4, 5, kShotSmoke}, {0, 3.0f, 0, 5, kShotSmoke},
        {1, 0.0f, 4, 5, kHitSmoke},   {1, 1.8f, 0, 5, kHitSmoke},  {3, 1.0f, 4, 5, kHitSmoke},
        {2, 0.0f, 4, 0, {}},          {2, 1.8f, 0, 0, {}},
    };
    for (const Case& c : cases) {
        PatchLog log;
        combat::gun::gun_impact(kAlongZ, {0, 0, 1000}, {1, 0, 0}, c.state, c.t, log);
        ASSERT_EQ(log.patches.size(), c.flash + c.smoke) << int(c.state) << " " << c.t;
        const float duration = c.state == 0 ? 3.0f : 1.8f;
        // The flash fades with the square of the time left. For state 3 at t 1, 1 - 1 / 1.8 is
        // 0.444 and g is 0.198, so the flames get 0.158 and the core 0.198. The max keeps an
        // expired flash from growing again once squared.
        const float g = std::pow(std::max(1.0f - c.t / duration, 0.0f), 2.0f);
        for (size_t i = 0; i < c.flash; ++i) {
            EXPECT_EQ(log.patches[i].flags, 1);
            EXPECT_FLOAT_EQ(log.patches[i].opacity, i < 3 ? 0.8f * g : g);
        }
        for (size_t i = c.flash; i < log.patches.size(); ++i) {
            EXPECT_EQ(log.patches[i].colour, c.smoke_colour);
            EXPECT_EQ(log.patches[i].flags, 0);
            // Smoke fades linearly over 16 updates whatever the state, so it outlasts the flash.
            EXPECT_FLOAT_EQ(log.patches[i].opacity, std::max(1.0f - c.t / 16.0f, 0.0f) * 0.28f);
        }
    }
}

TEST(CombatGunImpact, ShotGeometry) {
    // Fired along +x: the screen direction is +x and its side -y.
    PatchLog log;
    combat::gun::gun_impact(kAlongZ, {0, 0, 1000}, {1, 0, 0}, 0, 0.0f, log);
    ASSERT_EQ(log.patches.size(), 9u);
    // The patch order is fixed: three flames, the core, then five smoke puffs.
    const auto& left = log.patches[0];
    const auto& middle = log.patches[1];
    const auto& right = log.patches[2];
    const auto& core = log.patches[3];
    // The flames are centred half of their base length of 150 along the shot, and the outer two
    // sit 0.12 * 150 = 18 to either side.
    EXPECT_EQ(middle.centre, (fx::Vec3{75, 0, 1000}));
    EXPECT_EQ(left.centre, (fx::Vec3{75, 18, 1000}));
    EXPECT_EQ(right.centre, (fx::Vec3{75, -18, 1000}));
    // Each flame has its own length factor: 0.650848, 0.637353 and 0.765304 from left to right.
    // Here the axis is 0.637353 * 150, about 95.6.
    EXPECT_FLOAT_EQ(middle.axes[0][0], 0.637353f * 150);
    EXPECT_FLOAT_EQ(middle.axes[1][1], -18.0f);  // 0.12 l across
    // The outer flames lean away from the middle one.
    const float n = std::sqrt(1.0f + 0.32f * 0.32f);
    EXPECT_FLOAT_EQ(left.axes[0][0], 0.650848f * 150 / n);
    EXPECT_FLOAT_EQ(left.axes[0][1], 0.650848f * 150 * 0.32f / n);
    EXPECT_FLOAT_EQ(right.axes[0][1], -0.765304f * 150 * 0.32f / n);
    EXPECT_EQ(left.colour, kFlame);
    EXPECT_EQ(core.centre, (fx::Vec3{25, 0, 1000}));
    EXPECT_FLOAT_EQ(core.axes[0][0], 27.0f);
    EXPECT_EQ(core.axes[0][1], 0.0f);
    EXPECT_EQ(core.colour, (fx::Vec3{3.5f, 2.8f, 1.7f}));
    // Smoke puff k at t 0: 25 k along the shot, radius 35.
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(log.patches[4 + k].centre, (fx::Vec3{25.0f * float(k), 0, 1000}));
        EXPECT_EQ(log.patches[4 + k].axes[1], (fx::Vec3{0, 35, 0}));
    }
    // At t 2 the puffs have risen (negative y).
    PatchLog later;
    combat::gun::gun_impact(kAlongZ, {0, 0, 1000}, {1, 0, 0}, 0, 2.0f, later);
    for (size_t k = 4; k < 9; ++k) EXPECT_LT(later.patches[k].centre[1], -19.0f);
}

TEST(CombatGunImpact, DirectionAlongTheViewFallsBackToRowOne) {
    PatchLog log;
    // A shot straight along the view has no direction on the screen, so the flame's axis is taken
    // from the view's row one. The centre still moves along the true direction, from depth 1000 to
    // 1075.
    combat::gun::gun_impact(kAlongZ, {0, 0, 1000}, {0, 0, 1}, 0, 0.0f, log);
    EXPECT_FLOAT_EQ(log.patches[1].axes[0][1], 0.637353f * 150);
    EXPECT_EQ(log.patches[1].centre, (fx::Vec3{0, 0, 1075}));
}

effects::Effect impact(int32_t z, uint8_t counter, uint8_t image = 0) {
    effects::impact::Impact out;
    out.offset = {0, 0, z};
    out.counter = counter;
    out.duration = 15;
    out.image = image;
    return out;
}

effects::Effect spark(const effects::Colour& colour, std::array<int16_t, 3> velocity = {8, 0, 0}, uint8_t life = 3) {
    effects::blood::Bleed out;
    out.position = {0, 0, 2000};
    out.velocity = velocity;
    out.colour = colour;
    out.life = life;
    return out;
}

std::vector<morvek_test::Patch> gunfire(const effects::Effects& table, const morvek_core::scene::Scene& scene,
                                        float fraction = 0.5f) {
    std::vector<fx::Surface> surfaces;
    combat::Painter painter{surfaces, combat::Camera::of(morvek_test::kViewAlongZ)};
    combat::gun::gunfire(painter, table, scene, fraction);
    return morvek_test::patches_of(surfaces);
}

std::vector<morvek_test::Patch> sparks(const effects::Effects& table, uint16_t density, float fraction = 0.5f) {
    std::vector<fx::Surface> surfaces;
    combat::Painter painter{surfaces, combat::Camera::of(morvek_test::kViewAlongZ)};
    // The scene is empty, so impacts given to this helper must not name a node; their offset is
    // then the world position.
    combat::sparks::draw(painter, table, morvek_core::scene::Scene{}, density, fraction);
    return morvek_test::patches_of(surfaces);
}

TEST(CombatGunfire, ShotsAtTheirPlacedPointAndTime) {
    morvek_core::scene::Scene scene;
    morvek_core::math::Matrix placed;
    // An impact on a node is placed relative to it: offset 200 ahead of this translation ends at
    // {0, -500, 1200}.
    placed.translation = {0, -500, 1000};
    const size_t node = scene.add(0, placed);
    ASSERT_TRUE(scene.world(node).ok());
    // Time is the counter less one plus the fraction: 3 at 0.5 gives 2.5. Counter 0 counts as 1,
    // giving 0.5 and not -0.5.
    auto table = morvek_test::effects_with({{0, impact(1000, 3)}, {1, impact(200, 0)}, {2, impact(3000, 1, 1)}});
    std::get<effects::impact::Impact>(*table.slots[1]).node = node;
    table.gun_effects[0] = effects::GunEffect{effects::GunPart::Muzzle, {0, 0, 0}};      // no direction
    // The stored direction is ten times 4096 long, yet the shot must be drawn as if it were {0, 1,
    // 0}.
    table.gun_effects[1] = effects::GunEffect{effects::GunPart::Miss, {0, 40960, 0}};  // normalised
    const auto patches = gunfire(table, scene);
    // Slot 0: t = 2.5 of a shot; slot 1: t = 0.5 of a hit; slot 2 has no gun effect.
    PatchLog expect;
    combat::gun::gun_impact(kAlongZ, {0, 0, 1000}, {0, 0, 0}, 0, 2.5f, expect);
    combat::gun::gun_impact(kAlongZ, {0, -500, 1200}, {0, 1, 0}, 1, 0.5f, expect);
    ASSERT_EQ(patches.size(), expect.patches.size());
    for (size_t i = 0; i < patches.size(); ++i) {
        EXPECT_NEAR(patches[i].centre[1], expect.patches[i].centre[1], 1e-2f) << i;
        EXPECT_NEAR(patches[i].centre[2], expect.patches[i].centre[2], 1e-2f) << i;
        EXPECT_EQ(patches[i].opacity, expect.patches[i].opacity) << i;
    }
    // A node the scene lacks draws nothing rather than reading past it.
    std::get<effects::impact::Impact>(*table.slots[1]).node = 99;
    // What remains is slot 0: four flash patches, since 2.5 is below 3, and five puffs.
    EXPECT_EQ(gunfire(table, scene).size(), 9u);
}

TEST(CombatGunfire, HitStreaksByState) {
    // The sparks' own colour {1, 2, 3} must not show; the colours expected below follow the gun
    // part, one for Hit and another for Miss. The Muzzle spark paints nothing.
    auto table = morvek_test::effects_with({{0, spark({1, 2, 3}, {8, 0, 0}, 4)},
                                            {1, spark({1, 2, 3}, {0, 0, 0}, 20)},
                                            {2, spark({1, 2, 3})}});
    table.gun_effects[0] = effects::GunEffect{effects::GunPart::Hit, {}};
    table.gun_effects[1] = effects::GunEffect{effects::GunPart::Miss, {}};
    table.gun_effects[2] = effects::GunEffect{effects::GunPart::Muzzle, {}};  // a shot's own spark
    const auto patches = gunfire(table, morvek_core::scene::Scene{});
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].colour, (fx::Vec3{0.4f, 0.008f, 0.016f}));
    EXPECT_EQ(patches[0].flags, 0);
    EXPECT_EQ(patches[0].opacity, 0.5f);
    // Velocity 8 at fraction 0.5 puts the streak 4 behind its stored position.
    EXPECT_EQ(patches[0].centre, (fx::Vec3{-4, 0, 2000}));  // half an update back
    EXPECT_EQ(patches[0].axes[0], (fx::Vec3{0, -10, 0}));
    EXPECT_EQ(patches[0].axes[1], (fx::Vec3{22, 0, 0}));
    EXPECT_EQ(patches[1].colour, (fx::Vec3{2.4f, 0.9f, 0.18f}));
    EXPECT_EQ(patches[1].flags, 1);
    EXPECT_EQ(patches[1].opacity, 1.0f);
    EXPECT_EQ(patches[1].axes[1], (fx::Vec3{0, 40, 0}));  // motionless: row 1
    // Short gun-effect lists from a restored state bound the walk.
    table.gun_effects.resize(1);
    // Slots 1 and 2 now lie beyond the end of the gun-effect list, so slot 0's streak is all that
    // is drawn.
    EXPECT_EQ(gunfire(table, morvek_core::scene::Scene{}).size(), 1u);
}

TEST(CombatSparks, ImpactFlashOnlyWithoutAGunEffect) {
    // Three impacts differ in one respect each: slot 3 is drawn, slot 4 is held back by its gun
    // effect, and slot 5 by its image 0. The flash is seeded with 71 times the slot.
    auto table = morvek_test::effects_with({{3, impact(1000, 2, 1)}, {4, impact(1000, 2, 1)}, {5, impact(1000, 2)}});
    table.gun_effects[4] = effects::GunEffect{};
    const auto patches = sparks(table, 100);
    PatchLog expect;
    combat::sparks::impact_flash(kAlongZ, {0, 0, 1000}, 1.5f, 71 * 3, expect);
    ASSERT_EQ(patches.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(patches[i].centre[0], expect.patches[i].centre[0], 1e-3f) << i;
}

TEST(CombatSparks, ImpactFlashRaysFadeAndLengthen) {
    PatchLog at0, at1, late;
    combat::sparks::impact_flash(kAlongZ, {0, 0, 1000}, 0.0f, 5, at0);
    combat::sparks::impact_flash(kAlongZ, {0, 0, 1000}, 1.0f, 5, at1);
    combat::sparks::impact_flash(kAlongZ, {0, 0, 1000}, 4.0f, 5, late);
    EXPECT_TRUE(late.patches.empty());
    ASSERT_EQ(at0.patches.size(), 8u);
    uint32_t x = 5u * combat::kHashC;
    for (size_t k = 0; k < 7; ++k) {
        const float l = 130.0f + 220.0f * combat::random(x + combat::kHashC);
        // The half-length is 0.55 l and the centre, checked below, lies 0.45 l out. With l = 200
        // the ray runs from 20 behind the impact point to 200 beyond it.
        EXPECT_NEAR(combat::length(at0.patches[k].axes[0]), 0.55f * l, 1e-3f);
        // One update later the ray is 12 percent longer.
        EXPECT_NEAR(combat::length(at1.patches[k].axes[0]), 0.55f * l * 1.12f, 1e-3f);
        EXPECT_NEAR(combat::length(at0.patches[k].axes[1]), 3.0f + 4.0f * combat::random(x + 2 * combat::kHashC), 1e-4f);
        EXPECT_NEAR(combat::dot(at0.patches[k].axes[0], at0.patches[k].axes[1]), 0.0f, 1e-2f);
        // The rays are spaced a seventh of a turn apart, and a hash draw adds up to 0.35 radians
        // so they do not look regular.
        const float theta = float(k) * 2.0f * 3.14159265f / 7.0f + 0.35f * combat::random(x);
        EXPECT_NEAR(at0.patches[k].centre[0], 0.45f * l * std::cos(theta), 1e-2f);
        EXPECT_EQ(at0.patches[k].opacity, 1.0f);
        // Opacity is the square of the remaining share of four updates: (1 - 1 / 4) squared is
        // 0.5625. At t 4 nothing is painted, as checked above.
        EXPECT_FLOAT_EQ(at1.patches[k].opacity, 0.5625f);
        x += 0x38C115FFu;
    }
    // The eighth patch is the round core after the seven rays.
    EXPECT_EQ(at0.patches[7].axes[0], (fx::Vec3{25, 0, 0}));
    EXPECT_EQ(at0.patches[7].colour, (fx::Vec3{2.5f, 2.4f, 2.0f}));
}

TEST(CombatSparks, GlintsPerDensity) {
    constexpr effects::Colour kBlue{0, 127, 255}, kYellow{255, 255, 0};
    std::vector<std::pair<size_t, effects::Effect>> placed;
    // Even slots are yellow and odd ones blue, and both colours count as glints. The two sparks
    // added after them do not, so the totals below are multiples of 40.
    for (size_t i = 0; i < 40; ++i) placed.push_back({i, spark(i % 2 ? kBlue : kYellow)});
    placed.push_back({40, spark({255, 255, 120})});  // a lightning spark
    placed.push_back({41, spark({200, 20, 20})});    // blood
    const auto table = morvek_test::effects_with(placed);
    EXPECT_EQ(sparks(table, 100).size(), 40u);
    EXPECT_EQ(sparks(table, 300).size(), 120u);
    const auto at300 = sparks(table, 300);
    const auto at400 = sparks(table, 400);
    // Three glints per spark is the ceiling, so 400 must paint exactly what 300 does.
    ASSERT_EQ(at400.size(), at300.size());
    for (size_t i = 0; i < at300.size(); ++i) EXPECT_EQ(at400[i], at300[i]);
    // 150: one each, a second where frac 0.5 beats R(i C).
    size_t seconds = 0;
    // The density's whole hundreds give certain glints and the remainder is a chance per slot. At
    // 150 that is one glint plus a second if 0.5 exceeds the slot's draw.
    for (uint32_t i = 0; i < 40; ++i) seconds += 0.5f > combat::random(i * combat::kHashC) ? 1 : 0;
    // These bounds make sure the draw really splits the slots; near 0 or 40 the count would prove
    // little.
    EXPECT_GT(seconds, 5u);
    EXPECT_LT(seconds, 35u);
    EXPECT_EQ(sparks(table, 150).size(), 40u + seconds);
    // No whole hundred is left, but the remainder and the draw are the same as at 150, so the same
    // slots get a glint.
    EXPECT_EQ(sparks(table, 50).size(), seconds);
}

TEST(CombatSparks, GlintValues) {
    auto table = morvek_test::effects_with({{6, spark({255, 255, 0}, {0, 0, 0}, 2)}, {7, spark({0, 127, 255}, {400, 0, 0}, 9)}});
    // Density 200 gives two glints per spark, so patches 0 and 1 belong to slot 6 and patches 2
    // and 3 to slot 7.
    const auto patches = sparks(table, 200, 0.5f);
    ASSERT_EQ(patches.size(), 4u);
    // Motionless: half-length 8 along row 1.
    EXPECT_NEAR(patches[0].axes[0][1], 8.0f, 1e-4f);
    EXPECT_EQ(patches[0].colour, (fx::Vec3{2.0f, 1.1f, 0.3f}));
    // Life 2 plus half an update, over 6. The other spark's life of 9 passes that span, so its
    // opacity stops at 1.
    EXPECT_FLOAT_EQ(patches[0].opacity, 2.5f / 6.0f);
    EXPECT_EQ(patches[0].flags, 1);
    // Fast: half-length capped at 90; the second glint trails 0.3 velocity.
    EXPECT_NEAR(patches[2].axes[0][0], 90.0f, 1e-3f);
    EXPECT_EQ(patches[2].colour, (fx::Vec3{0.55f, 1.2f, 2.0f}));
    EXPECT_EQ(patches[2].opacity, 1.0f);
    // The hash input for slot 7's second glint: the slot's base plus one glint step. The
    // subtraction relies on unsigned wrap-around.
    const uint32_t v = 0xD18DDB1u - 7u * 0x5E77FC79u + 0x38C115FFu;
    // Half an update back at speed 400 is -200, and the second glint trails by a further 0.3 * 400
    // = 120.
    EXPECT_NEAR(patches[3].centre[0], -200.0f - 120.0f, 1e-2f);
    // The sideways scatter is at most 6. Its sign is negative because the side of a streak along
    // +x points to -y, which also makes the half-width below negative.
    EXPECT_NEAR(patches[3].centre[1], -(combat::random(v - 0x45D9F3Bu) - 0.5f) * 12.0f, 1e-3f);
    EXPECT_NEAR(patches[3].axes[1][1], -(4.0f + 4.0f * combat::random(v - 0x8BB3E76u)), 1e-3f);
}

}  // namespace
}  // namespace combat_gun_test
