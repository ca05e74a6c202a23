/*
 * Checks the shared pieces that combat effects are painted with, then the combined combat::draw.
 * Hash and random values are compared with the same formulas run in Python, and soft_patch,
 * Painter and Camera with hand-worked numbers. For the combined draw, combat_game builds one scene
 * that gives each phase something to paint. The phases run alone through their own functions, and
 * combat::draw must yield exactly those surfaces, in the order drops, mist, lightning, gunfire,
 * sparks.
 */
#include "pc/render_effects/combat/painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "core/game/game.h"
#include "pc/render_effects/combat/blood.h"
#include "pc/render_effects/combat/gun.h"
#include "pc/render_effects/combat/hash.h"
#include "pc/render_effects/combat/lightning.h"
#include "pc/render_effects/combat/sparks.h"
#include "pc/visuals/death/blood.h"
#include "tests/support/combat_patches.h"
#include "tests/support/mission_kit.h"
#include "tests/support/process.h"

namespace combat_painter_test {
namespace {

namespace fx = morvek_pc::render_effects;
namespace combat = morvek_pc::render_effects::combat;
namespace rm = morvek_pc::render_mesh;
namespace effects = morvek_core::effects;
using combat::operator+;
using combat::operator-;
using combat::operator*;
using morvek_pc::settings::blood::Style;

TEST(CombatHash, AgainstPython) {
    // A zero seed stays zero through the xor and the multiplication, so random(0) is 0 as well.
    EXPECT_EQ(combat::hash(0), 0u);
    EXPECT_EQ(combat::random(0), 0.0f);
    // For seed 1 the hash is 0x045D9F3B and random is (0x9F3B ^ 0x045D) / 65535 = 39782 / 65535,
    // about 0.607.
    const std::vector<uint32_t> seeds{1, 0x45D9F3B, 0xDEADBEEF, 0xFFFFFFFF, 37u * 5u * 0x45D9F3Bu, 0x87564825};
    std::string list;
    for (uint32_t s : seeds) list += std::to_string(s) + ",";
    // Python integers do not wrap, so H masks with M to match a 32-bit multiplication. The list's
    // trailing comma is valid Python, and repr prints enough digits to read the double back
    // exactly.
    const std::string program =
        "M=0xFFFFFFFF\nH=lambda x: ((x^(x>>16))*0x45D9F3B)&M\n"
        "for x in [" + list + "]: print(H(x), repr(((H(x)&0xFFFF)^(H(x)>>16))/65535))\n";
    const auto run = morvek_test::run({"python3", "-c", program});
    // The test needs a working python3; without its output there is nothing to compare, so it
    // stops here and shows the error text.
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    for (uint32_t s : seeds) {
        uint64_t h = 0;
        double r = 0;
        ASSERT_TRUE(lines >> h >> r);
        EXPECT_EQ(combat::hash(s), h) << s;
        EXPECT_FLOAT_EQ(combat::random(s), float(r)) << s;
    }
}

TEST(CombatSoftPatch, CornersFlagsAndUv) {
    const fx::Vec3 centre{10, 20, 30};
    const combat::Axes axes{fx::Vec3{1, 0, 0}, fx::Vec3{0, 2, 0}};
    for (bool radial : {true, false}) {
        // Corner c0 is centre - axes[0] - axes[1]; c1 adds axes[0] instead, c2 adds axes[1] and c3
        // adds both. Here c0 = (10 - 1, 20 - 2, 30) = (9, 18, 30).
        const auto v = combat::soft_patch(centre, axes, {0.5f, 0.25f, 2.0f}, 1, radial, 0.7f);
        // (c0, c1, c2), (c1, c3, c2)
        const std::array<fx::Vec3, 6> positions{fx::Vec3{9, 18, 30}, fx::Vec3{11, 18, 30}, fx::Vec3{9, 22, 30},
                                                fx::Vec3{11, 18, 30}, fx::Vec3{11, 22, 30}, fx::Vec3{9, 22, 30}};
        const std::array<float, 6> u{-1, 1, -1, 1, 1, -1};
        // Applies to radial patches only. A strip keeps 0 here, so its uv changes across axes[0]
        // but not along axes[1].
        const std::array<float, 6> vv{-1, -1, 1, -1, 1, 1};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(v[i].position, positions[i]) << i;
            EXPECT_EQ(v[i].color, (fx::Vec3{0.5f, 0.25f, 2.0f}));
            EXPECT_EQ(v[i].flags, rm::UNLIT | rm::SOFT | rm::ALPHA | rm::FOG | rm::DOUBLE_SIDED);
            EXPECT_EQ(v[i].opacity, 0.7f);
            EXPECT_EQ(v[i].page, 0u);
            EXPECT_EQ(v[i].uv, (std::array<float, 2>{u[i], radial ? vv[i] : 0.0f})) << i << radial;
        }
    }
    // A fourth argument of 0 drops UNLIT and leaves the other four flags in place.
    EXPECT_EQ(combat::soft_patch(centre, axes, {}, 0, true, 1)[0].flags,
              rm::SOFT | rm::ALPHA | rm::FOG | rm::DOUBLE_SIDED);
}

TEST(CombatPainter, NearLimitLightAndBlend) {
    struct Case {
        float z;
        bool unlit;
        bool drawn;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Depths below 50 are dropped, lit or not, and 50 itself is kept. NaN is drawn, as a rejecting
    // test of the form depth < 50 is false for it; a test that draws on depth >= 50 would lose the
    // patch.
    for (const Case& c : {Case{49.9f, false, false}, Case{50.0f, false, true}, Case{nan, false, true},
                          Case{-1000.0f, true, false}, Case{50.0f, true, true}, Case{20000.0f, true, true}}) {
        std::vector<fx::Surface> surfaces;
        combat::Painter painter{surfaces, combat::Camera::of(morvek_test::kViewAlongZ)};
        painter.patch({0, 0, c.z}, {fx::Vec3{1, 0, 0}, fx::Vec3{0, 1, 0}}, {1, 1, 1}, c.unlit, true);
        ASSERT_EQ(surfaces.size(), c.drawn ? 1u : 0u) << c.z;
        if (!c.drawn) continue;
        EXPECT_EQ(surfaces[0].blend, 5);
        // NaN is not equal to itself, so that case needs its own branch.
        EXPECT_TRUE(surfaces[0].depth == c.z || (std::isnan(c.z) && std::isnan(surfaces[0].depth)));
        for (const auto& v : surfaces[0].vertices) {
            EXPECT_EQ(v.opacity, c.unlit ? 1.0f : 0.9f);
            EXPECT_EQ(bool(v.flags & rm::UNLIT), c.unlit);
        }
    }
}

TEST(CombatPainter, DepthUsesTheCameraRowAndTranslation) {
    morvek_core::math::Matrix view;
    // 4096 stands for 1.0 in the rotation, so row 0, (0, 0, 4096), becomes (0, 0, 1) in the
    // camera.
    view.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};  // looking along -x
    view.translation = {0, 0, 100};
    const combat::Camera camera = combat::Camera::of(view);
    EXPECT_EQ(camera.rows[0], (fx::Vec3{0, 0, 1}));
    // Row 2 is (-1, 0, 0) and the translation's z is 100: -1 * -400 + 100 = 500.
    EXPECT_EQ(camera.depth({-400, 7, 9}), 500.0f);
    EXPECT_EQ(combat::screen_direction(camera.rows, {5, 0, 0}), camera.rows[1]);  // along the view: row 1
    // The x part lies along the view and falls away; what is left, (0, 0, 4), is scaled to length
    // 1. In the line above nothing is left to scale, hence the fallback.
    EXPECT_EQ(combat::screen_direction(camera.rows, {3, 0, 4}), (fx::Vec3{0, 0, 1}));
}

// -- The frame and its gates --------------------------------------------------

bool same(const std::vector<fx::Surface>& a, const std::vector<fx::Surface>& b) {
    // The sizes must match first, as the loop indexes both lists with one i. The comparison is
    // exact and in order, so a patch painted out of turn counts as a difference.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].vertices != b[i].vertices || a[i].depth != b[i].depth || a[i].blend != b[i].blend) return false;
    }
    return true;
}

// The kit's game with one effect of every phase in view: an airborne spray
// (drops), a blood burst (mist), a bolt, a shot with its gun effect and an
// impact flash without one.
morvek_core::game::Game combat_game() {
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    game.effects = effects::Effects{};
    // The lightning phase run alone is given the same 77 as its update. The splinters are seeded
    // from it, so the two must change together.
    game.tick = 77;
    effects::blood::Blood spray;
    spray.position = {0, 0, 2000};
    spray.velocity = {10, -20, 0};
    spray.scale = 4096;
    game.effects.slots[3] = spray;
    effects::impact::Impact shot;
    shot.offset = {100, 0, 1500};
    shot.counter = 1;
    shot.duration = 4;
    game.effects.slots[4] = shot;
    // A gun effect belongs to the slot with the same index, here the shot in slot 4. Slot 5 gets
    // none.
    game.effects.gun_effects[4] = effects::GunEffect{effects::GunPart::Muzzle, {4096, 0, 0}};
    effects::impact::Impact flash = shot;
    flash.image = 1;
    game.effects.slots[5] = flash;
    effects::Billboard burst;
    burst.graphic = effects::ImpactImage{2};
    burst.position = {0, -100, 3000};
    burst.scale = {9000, 9000};
    game.effects.billboards.push_back(burst);
    effects::lightning::Bolt bolt;
    bolt.from = {-500, 0, 4000};
    bolt.to = {500, 0, 4000};
    // The first point repeats `from`, so the bolt has two segments: (-500, 0) to (0, 100) to (500,
    // 0).
    bolt.points = {bolt.from, {0, 100, 4000}};
    game.effects.bolts.push_back(bolt);
    return game;
}

fx::style::Style style_with(bool blood, bool lightning, bool gunfire, bool sparks) {
    fx::style::Style style;
    style.blood.hit = blood ? Style::Modern : Style::Original;
    style.lightning = lightning;
    style.gunfire = gunfire;
    style.sparks = sparks;
    // This density and the fraction below are also passed by hand to the phases run alone in
    // CombatDraw; if they differ, the lists no longer match.
    style.spark_density = 100;
    style.frame_fraction = 0.5f;
    return style;
}

TEST(CombatDraw, EachGateAppendsOnlyItsPhaseInOrder) {
    const auto game = combat_game();
    const auto camera = morvek_test::kViewAlongZ;
    // The phases alone, through their own functions.
    std::vector<fx::Surface> drops, mist, lightning, gunfire, sparks;
    {
        combat::Painter p{drops, combat::Camera::of(camera)};
        combat::blood::drops(p, game.effects, morvek_pc::visuals::death::blood::slots(game.effects, nullptr), false, 0.5f);
    }
    {
        combat::Painter p{mist, combat::Camera::of(camera)};
        combat::blood::mist(p, morvek_pc::visuals::death::blood::billboards(game.effects, nullptr));
    }
    {
        combat::Painter p{lightning, combat::Camera::of(camera)};
        combat::lightning::draw(p, game.effects, 77, 0.5f);
    }
    {
        combat::Painter p{gunfire, combat::Camera::of(camera)};
        combat::gun::gunfire(p, game.effects, game.scene, 0.5f);
    }
    {
        combat::Painter p{sparks, combat::Camera::of(camera)};
        combat::sparks::draw(p, game.effects, game.scene, 100, 0.5f);
    }
    // The fixed sizes guard against a phase that paints nothing: two empty lists would compare
    // equal and show nothing about its gate.
    EXPECT_EQ(drops.size(), 5u);
    EXPECT_EQ(mist.size(), 5u);
    EXPECT_EQ(lightning.size(), 2u * 2 + 1 + 14);  // two segments, the glow, seven splinters
    EXPECT_EQ(gunfire.size(), 9u);
    EXPECT_EQ(sparks.size(), 8u);

    const auto run = [&](const fx::style::Style& style) {
        std::vector<fx::Surface> out;
        combat::draw(out, game, camera, style, morvek_pc::visuals::death::blood::shown(game.effects, nullptr));
        return out;
    };
    EXPECT_TRUE(run(style_with(false, false, false, false)).empty());
    std::vector<fx::Surface> blood = drops;
    // One gate covers both blood phases, with the drops ahead of the mist.
    blood.insert(blood.end(), mist.begin(), mist.end());
    EXPECT_TRUE(same(run(style_with(true, false, false, false)), blood));
    EXPECT_TRUE(same(run(style_with(false, true, false, false)), lightning));
    EXPECT_TRUE(same(run(style_with(false, false, true, false)), gunfire));
    EXPECT_TRUE(same(run(style_with(false, false, false, true)), sparks));
    auto no_density = style_with(false, false, false, true);
    // With the sparks gate open, a density of 0 still paints none.
    no_density.spark_density = 0;
    EXPECT_TRUE(run(no_density).empty());
    // Like Original in the runs above, these hit styles paint no blood here; Modern is the one
    // that does.
    for (auto hit : {Style::Off, Style::OriginalHd}) {
        auto other = style_with(true, false, false, false);
        other.blood.hit = hit;
        EXPECT_TRUE(run(other).empty());
    }

    std::vector<fx::Surface> all = blood;
    // The order of this list is the painting order that the full run has to reproduce.
    for (const auto* phase : {&lightning, &gunfire, &sparks}) all.insert(all.end(), phase->begin(), phase->end());
    const auto everything = run(style_with(true, true, true, true));
    EXPECT_TRUE(same(everything, all));
    // Identical inputs paint identical patches.
    EXPECT_TRUE(same(everything, run(style_with(true, true, true, true))));
}

TEST(CombatDraw, FractionIsClampedAndMovesTheDrops) {
    const auto game = combat_game();
    const auto draw = [&](float fraction) {
        auto style = style_with(true, false, false, false);
        style.frame_fraction = fraction;
        std::vector<fx::Surface> out;
        combat::draw(out, game, morvek_test::kViewAlongZ, style,
                     morvek_pc::visuals::death::blood::shown(game.effects, nullptr));
        return out;
    };
    // Fractions outside 0 to 1 act as the nearer bound.
    EXPECT_TRUE(same(draw(7.0f), draw(1.0f)));
    EXPECT_TRUE(same(draw(-3.0f), draw(0.0f)));
    // Drops come before the mist, so index 0 is a drop of the spray in both lists. From fraction 0
    // to 1 it travels one full velocity.
    const auto at0 = morvek_test::patches_of(draw(0.0f));
    const auto at1 = morvek_test::patches_of(draw(1.0f));
    ASSERT_EQ(at0.size(), at1.size());
    // The spray's velocity (10, -20, 0): a whole update behind at 0.
    EXPECT_NEAR(at1[0].centre[0] - at0[0].centre[0], 10.0f, 1e-3f);
    EXPECT_NEAR(at1[0].centre[1] - at0[0].centre[1], -20.0f, 1e-3f);
}

}  // namespace
}  // namespace combat_painter_test
