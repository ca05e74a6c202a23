/*
 * Checks how blood effects become painted patches, in two layers. Single drops are drawn into a
 * log and compared with the hash formulas written out by hand. The table tests then run the drops
 * phase over an effects table and compare it with hand-built drops sent through the same kind of
 * painter, so they test which slots are drawn and with what position, size, count and seed. The
 * mist test does the same job for billboards, with its own formulas.
 */
#include "pc/render_effects/combat/blood.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/effects/effects.h"
#include "pc/render_effects/combat/hash.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "tests/support/actor_world.h"
#include "tests/support/combat_patches.h"

namespace combat_blood_test {
namespace {

namespace fx = morvek_pc::render_effects;
namespace combat = morvek_pc::render_effects::combat;
namespace effects = morvek_core::effects;
using combat::operator+;
using combat::operator-;
using combat::operator*;
using combat::blood::Drop;
using morvek_test::kAlongZ;
using morvek_test::PatchLog;

TEST(CombatBloodDrop, PatchValuesAcrossTheScreen) {
    // Moving right and away: the streak runs along +x, the side is -y.
    const Drop drop{{0, 0, 1000}, {10, 0, 5}, 2, 20.0f, 3};
    PatchLog log;
    drop.draw(kAlongZ, log);
    ASSERT_EQ(log.patches.size(), 2u);
    for (uint32_t k = 0; k < 2; ++k) {
        // The drop's seed 3 picks the starting hash input and k steps it per patch. The sums wrap
        // as unsigned 32-bit values. Size, age and position then draw at different offsets from x,
        // so they vary independently.
        const uint32_t x = 3u * combat::kHashC + k * 0x38C115FFu;
        const float h = (combat::random(x) + 0.45f) * 20.0f;
        const auto& p = log.patches[k];
        EXPECT_EQ(p.axes[0], (fx::Vec3{0, -h, 0}));
        // The streak is longer than it is wide by 0.22 of the speed across the screen: 0.22 * 10 =
        // 2.2. The 5 along the view adds nothing.
        EXPECT_FLOAT_EQ(p.axes[1][0], 2.2f + h);
        const float t = combat::random(x + 0x11767CECu) * 1.4f;
        // The centre is scattered within a box 60 wide and then moved back along the velocity by
        // t. With draws of 0.5 for both, the scatter is 0 and t is 0.7, giving x = -7.
        EXPECT_FLOAT_EQ(p.centre[0], (combat::random(x + 0x45D9F3Bu) - 0.5f) * 60.0f - 10.0f * t);
        EXPECT_FLOAT_EQ(p.centre[1], (combat::random(x + 0x8BB3E76u) - 0.5f) * 60.0f);
        EXPECT_FLOAT_EQ(p.centre[2], 1000.0f + (combat::random(x + 0xD18DDB1u) - 0.5f) * 60.0f - 5.0f * t);
        // Shares its draw with the depth scatter above, so patches further away are also redder.
        EXPECT_FLOAT_EQ(p.colour[0], 0.3f + 0.16f * combat::random(x + 0xD18DDB1u));
        EXPECT_EQ(p.colour[1], 0.006f);
        EXPECT_EQ(p.flags, 0);
        EXPECT_TRUE(p.radial);
        EXPECT_EQ(p.opacity, 0.9f);
    }
}

TEST(CombatBloodDrop, AlongTheViewUsesRowOneUnstretchedAndCountZeroPaintsNothing) {
    PatchLog log;
    Drop{{0, 0, 1000}, {0, 0, -30}, 1, 10.0f, 0}.draw(kAlongZ, log);
    ASSERT_EQ(log.patches.size(), 1u);
    // Seed 0 and patch 0 make the hash input 0, hence random(0).
    const float h = (combat::random(0) + 0.45f) * 10.0f;
    EXPECT_EQ(log.patches[0].axes[1], (fx::Vec3{0, h, 0}));  // row 1, stretch 0
    EXPECT_EQ(log.patches[0].axes[0], (fx::Vec3{h, 0, 0}));  // row 1 x row 2
    PatchLog none;
    Drop{{0, 0, 1000}, {5, 5, 5}, 0, 10.0f, 9}.draw(kAlongZ, none);
    EXPECT_TRUE(none.patches.empty());
}

effects::Effect spray(int32_t scale, uint8_t state = 0, int32_t x = 0) {
    effects::blood::Blood b;
    b.position = {x, 0, 2000};
    b.velocity = {4, -8, 2};
    b.scale = scale;
    b.state = state;
    return b;
}

effects::Effect spark(const effects::Colour& colour) {
    effects::blood::Bleed b;
    b.position = {50, 60, 3000};
    b.velocity = {-6, 3, 1};
    b.colour = colour;
    b.life = 4;
    return b;
}

// The drops phase's patches of a table, and those of the drops expected.
PatchLog phase(const effects::Effects& table, const morvek_pc::visuals::interpolation::Frame* frame = nullptr,
               bool gunfire = false, float fraction = 0.25f) {
    std::vector<fx::Surface> surfaces;
    combat::Painter painter{surfaces, combat::Camera::of(morvek_test::kViewAlongZ)};
    // With no frame, the slots come from the table alone; with one, its presented effects can take
    // part too.
    combat::blood::drops(painter, table, morvek_pc::visuals::death::blood::slots(table, frame), gunfire, fraction);
    PatchLog log;
    log.patches = morvek_test::patches_of(surfaces);
    return log;
}
PatchLog expected(const std::vector<Drop>& drops) {
    std::vector<fx::Surface> surfaces;
    combat::Painter painter{surfaces, combat::Camera::of(morvek_test::kViewAlongZ)};
    // Drawn with kAlongZ but painted through the camera of kViewAlongZ, so exact comparison relies
    // on both describing the same view.
    for (const Drop& d : drops) d.draw(kAlongZ, painter);
    PatchLog log;
    log.patches = morvek_test::patches_of(surfaces);
    return log;
}
// The drop the phase makes of a spray at slot n (fraction 0.25).
Drop spray_drop(size_t n, float size, float x = 0) {
    // At fraction 0.25 a drop is shown 0.75 of an update before its stored position. Velocity {4,
    // -8, 2} moves {0, 0, 2000} to {-3, 6, 1998.5}. Five patches are painted, seeded by 37 times
    // the slot.
    return {{x - 0.75f * 4, 0.75f * 8, 2000 - 0.75f * 2}, {4, -8, 2}, 5, size, uint32_t(37 * n)};
}

TEST(CombatBloodDrops, SizeCountAndSeedPerKind) {
    struct Case {
        const char* name;
        effects::Effect effect;
        std::vector<Drop> drops;
    };
    // The same step back with velocity {-6, 3, 1} turns {50, 60, 3000} into {54.5, 57.75,
    // 2999.25}. A spark makes one patch of fixed size 11.
    const Drop blood_spark{{50 + 0.75f * 6, 60 - 0.75f * 3, 3000 - 0.75f}, {-6, 3, 1}, 1, 11.0f, 37 * 7};
    // Sizes are held between 9.5 and 38, half and double what scale 8192 gives. The colour test is
    // strict: red 200 passes against green 90 because it exceeds 180, and fails against 100
    // because it merely equals 200.
    const std::vector<Case> cases{
        {"size 0 clamps to 9.5", spray(0), {spray_drop(7, 9.5f)}},
        {"size 8192 is 19", spray(8192), {spray_drop(7, 19.0f)}},
        {"size 32768 clamps to 38", spray(32768), {spray_drop(7, 38.0f)}},
        {"spreading blood lies on the ground", spray(8192, 1), {}},
        {"resting blood", spray(8192, 2), {}},
        {"blood-coloured spark", spark({200, 90, 10}), {blood_spark}},
        {"red not twice the green", spark({200, 100, 10}), {}},
        {"another kind", effects::impact::Impact{}, {}},
    };
    for (const Case& c : cases) {
        const auto table = morvek_test::effects_with({{7, c.effect}});
        EXPECT_EQ(phase(table).patches, expected(c.drops).patches) << c.name;
    }
}

TEST(CombatBloodDrops, GunfireLeavesTheBloodOfAGunEffectToIt) {
    auto table = morvek_test::effects_with({{2, spray(8192)}, {3, spray(8192)}});
    // Marks slot 3 as belonging to a gun effect, while slot 2 stays an ordinary spray.
    table.gun_effects[3] = effects::GunEffect{effects::GunPart::Hit, {0, 0, 4096}};
    EXPECT_EQ(phase(table, nullptr, true).patches, expected({spray_drop(2, 19)}).patches);
    EXPECT_EQ(phase(table, nullptr, false).patches, expected({spray_drop(2, 19), spray_drop(3, 19)}).patches);
    // A restored table without gun-effect slots skips nothing.
    table.gun_effects.clear();
    // Both sprays are drawn, at five patches each.
    EXPECT_EQ(phase(table, nullptr, true).patches.size(), 10u);
}

TEST(CombatBloodDrops, PresentationAfterTheGameAndTheBodysSlotsLeftOut) {
    auto table = morvek_test::effects_with({{1, spray(8192)}, {2, spray(8192, 0, 500)}});
    // The link matches the presentation's coordinate below, so slot 1 is left out in favour of the
    // presented effects. Slot 2 has no such link and stays.
    table.links[1] = 42;
    table.gun_effects[4] = effects::GunEffect{};  // gun effects never hide presented slots
    auto shown = std::make_shared<morvek_pc::visuals::death::blood::Presented>();
    shown->coordinate = 42;
    shown->effects = morvek_test::effects_with({{4, spray(0)}});
    morvek_pc::visuals::interpolation::Frame frame;
    frame.presented = morvek_pc::visuals::death::blood::SharedPresented(shown);
    // Presented slots are numbered after the game's, from 200: slot 4 becomes 204, which sets its
    // seed. The order matters too, game drops first.
    EXPECT_EQ(phase(table, &frame, true).patches,
              expected({spray_drop(2, 19, 500), spray_drop(204, 9.5f)}).patches);
}

TEST(CombatBloodMist, FivePatchesPerBurstSizedAndSeededByIndex) {
    effects::Effects table;
    const auto billboard = [](effects::Graphic graphic, int32_t size) {
        effects::Billboard b;
        b.graphic = graphic;
        b.position = {0, 0, 5000};
        b.scale = {size, 1};
        return b;
    };
    // Just ImpactImage 2 makes mist, so entries 0 and 2 are passed over. Sizes 3000, 60000 and
    // 15000 give radii 20, 90 and 50; at the last one's ratio of 1 to 300 the others would be 10
    // and 200, so they show the limits.
    table.billboards = {billboard(effects::ImpactImage{1}, 9000), billboard(effects::ImpactImage{2}, 3000),
                        billboard(effects::GunImpactImage{2}, 9000), billboard(effects::ImpactImage{2}, 60000),
                        billboard(effects::ImpactImage{2}, 15000)};
    std::vector<fx::Surface> surfaces;
    combat::Painter painter{surfaces, combat::Camera::of(morvek_test::kViewAlongZ)};
    combat::blood::mist(painter, morvek_pc::visuals::death::blood::billboards(table, nullptr));
    const auto patches = morvek_test::patches_of(surfaces);
    ASSERT_EQ(patches.size(), 15u);
    const std::array<std::pair<uint32_t, float>, 3> bursts{{{1, 20.0f}, {3, 90.0f}, {4, 50.0f}}};
    for (size_t b = 0; b < 3; ++b) {
        const auto [index, r] = bursts[b];
        // The seed uses the position in the billboard list, counting skipped entries, so the
        // bursts use 1, 3 and 4 rather than 0, 1 and 2.
        uint32_t s = index * 0x87564825u;
        for (size_t k = 0; k < 5; ++k) {
            const auto& p = patches[b * 5 + k];
            EXPECT_NEAR(p.centre[0], 2 * r * (combat::random(s) - 0.5f), 1e-3f) << b << k;
            EXPECT_NEAR(p.centre[1], 2 * r * (combat::random(s + combat::kHashC) - 0.5f), 1e-3f);
            EXPECT_NEAR(p.axes[0][0], 0.45f * r, 1e-3f);
            EXPECT_NEAR(p.axes[1][1], 0.6f * r, 1e-3f);
            EXPECT_EQ(p.colour, (fx::Vec3{0.38f, 0.008f, 0.016f}));
            EXPECT_EQ(p.flags, 0);
            EXPECT_TRUE(p.radial);
            EXPECT_EQ(p.opacity, 0.4f);
            s += 0x1E8F5A9Du;
        }
    }
    // Behind the near limit: nothing.
    table.billboards = {billboard(effects::ImpactImage{2}, 9000)};
    table.billboards[0].position.z = 10;
    // The painter appends to this same vector, so the earlier bursts must go before the empty
    // check means something.
    surfaces.clear();
    combat::blood::mist(painter, morvek_pc::visuals::death::blood::billboards(table, nullptr));
    EXPECT_TRUE(surfaces.empty());
}

}  // namespace
}  // namespace combat_blood_test
