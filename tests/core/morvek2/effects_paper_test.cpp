/*
 * Pins down the paper and leaf effects with exact numbers: how many random draws creation takes,
 * how long the pieces stay silent and then show, and where an update or a draw puts them. Some
 * tests create an effect from a seeded generator, others fill in the fields by hand so that the
 * arithmetic can be followed. An update returns whether the effect lives on and hands its quads to
 * a list supplied by the test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/morvek2/effects/paper.h"
#include "tests/support/math_tables.h"

namespace morvek_core::morvek2::effects::paper {
namespace {

using math::Vector3;

const math::Math& math_() { return morvek_test::synthetic_math(); }

TEST(Morvek2Paper, ConstructorsTakeTheirDraws) {
    struct Case {
        Kind kind;
        uint64_t draws;
    };
    // Hover's 32 draws are the four per piece that the next test replays, for eight pieces. A
    // changed total would shift every later value taken from the same generator.
    for (const Case c : {Case{Kind::Fall, 48}, Case{Kind::Hover, 32}, Case{Kind::Whirl, 48}, Case{Kind::Scatter, 40}}) {
        random::Random random(77);
        Paper::create({0, -1000, 0}, c.kind, math_(), random);
        EXPECT_EQ(random.calls, c.draws) << int(c.kind);
    }
    random::Random random(77);
    Leaves::create({}, {80, 16, -80}, random);
    EXPECT_EQ(random.calls, 72u);
}

TEST(Morvek2Paper, HoverPiecesSitOnTheirCircle) {
    random::Random random(5);
    // Copied before create runs, so it yields the same draws in the same order.
    random::Random copy = random;
    const Paper p = Paper::create({0, -1000, 0}, Kind::Hover, math_(), random);
    for (const Particle& q : p.particles) {
        const int32_t d1 = copy.next();
        const int32_t d2 = copy.next();
        // These two draws go unchecked, but without them the copy would be out of step for the
        // next piece.
        copy.next();
        copy.next();
        EXPECT_EQ(q.offset.x, 0);
        EXPECT_EQ(q.offset.z, 0);
        EXPECT_EQ(q.velocity, (Vector3<int16_t>{}));
        EXPECT_EQ(q.offset.y, 512 - (d1 & 2047));
        EXPECT_EQ(q.angles.x, d2 & 4095);
        // ⌊(y + 1000 - 2048) / 8⌋, floored for negative heights.
        const int32_t rise = q.offset.y + 1000 - 2048;
        // The height is at most 512, so rise is at most -536 and the negative branch is taken
        // here. Plain division would cut towards zero: a rise of -537 would give -67, while -((537
        // + 7) / 8) gives the floor, -68.
        EXPECT_EQ(q.radius, rise >= 0 ? rise / 8 : -((-rise + 7) / 8));
    }
}

TEST(Morvek2Paper, EachKindIsSilentThenDrawnThenFinished) {
    struct Case {
        const char* name;
        Kind kind;
        int silent, drawn;
    };
    for (const Case c : {Case{"Whirl", Kind::Whirl, 30, 108}, Case{"Hover", Kind::Hover, 0, 178},
                         Case{"Scatter", Kind::Scatter, 30, 79}, Case{"Fall", Kind::Fall, 0, 29}}) {
        random::Random random(9);
        Paper p = Paper::create({0, -1000, 0}, c.kind, math_(), random);
        int update = 0;
        // Whirl, for example, returns true 138 times, 30 without quads and 108 with a full set;
        // the 139th update returns false.
        for (; update < c.silent + c.drawn; ++update) {
            std::vector<surface::Quad> quads;
            ASSERT_TRUE(p.update(math_(), quads)) << c.name << " update " << update + 1;
            ASSERT_EQ(quads.size(), update < c.silent ? 0u : kPieces) << c.name << " update " << update + 1;
        }
        std::vector<surface::Quad> quads;
        EXPECT_FALSE(p.update(math_(), quads)) << c.name;
        EXPECT_TRUE(quads.empty());
    }
}

TEST(Morvek2Paper, LeavesWaitEightUpdatesDrawAndFinish) {
    random::Random random(3);
    Leaves l = Leaves::create({0, -4000, 0}, {}, random);
    for (int update = 0; update < 127; ++update) {
        std::vector<surface::Quad> quads;
        ASSERT_TRUE(l.update(math_(), quads)) << update + 1;
        ASSERT_EQ(quads.size(), update < 8 ? 0u : kPieces) << update + 1;
        if (!quads.empty()) {
            EXPECT_EQ(quads[0].sprite, 35);
            EXPECT_FALSE(quads[0].secondary);
        }
    }
    std::vector<surface::Quad> quads;
    EXPECT_FALSE(l.update(math_(), quads));
}

TEST(Morvek2Paper, LeafWindGathersSpeed) {
    Leaves l;
    l.lifetime = 120;
    l.particles[0].velocity = {-128, 8, 64};
    l.particles[0].offset = {0, 0, 0};
    std::vector<surface::Quad> quads;
    ASSERT_TRUE(l.update(math_(), quads));
    const Particle& q = l.particles[0];
    EXPECT_EQ(q.velocity, (Vector3<int16_t>{-129, 8, 64}));
    // The step is a quarter of the starting velocity: -128 / 4, 8 / 4 and 64 / 4.
    EXPECT_EQ(q.offset, (Vector3<int16_t>{-32, 2, 16}));
    EXPECT_EQ(q.angles.x, 512);
    EXPECT_EQ(q.angles.z, 113);
}

TEST(Morvek2Paper, DrawTurnsTheSquareByThePieceAngles) {
    std::array<Particle, kPieces> pieces{};
    pieces[1].angles = {0, 1024, 0};  // a quarter turn about y: x goes to -z
    pieces[1].offset = {5, 6, 7};
    std::vector<surface::Quad> quads;
    draw(math_(), {100, 200, 300}, pieces, true, 64, {64, 96, 64}, quads);
    ASSERT_EQ(quads.size(), kPieces);
    EXPECT_EQ(quads[0].corners,
              (std::array<Vector3<int16_t>, 4>{{{-80, -80, 0}, {80, -80, 0}, {-80, 80, 0}, {80, 80, 0}}}));
    EXPECT_EQ(quads[0].blend, surface::Blend::Mode2);
    EXPECT_TRUE(quads[0].secondary);
    EXPECT_FALSE(quads[0].mark);
    EXPECT_EQ(quads[1].position, (Vector3<int32_t>{105, 206, 307}));
    // Corner 1 is (80, -80, 0) before the turn, so its x of 80 becomes a z of -80.
    EXPECT_EQ(quads[1].corners[1], (Vector3<int16_t>{0, -80, -80}));
}

TEST(Morvek2Paper, OppositeAnglesCircleOnOppositeSides) {
    Paper p;
    p.kind = Kind::Fall;
    p.lifetime = 30;
    p.particles[0].radius = 400;
    p.particles[1].radius = 400;
    // Fall turns a piece by 240 before it is placed.
    p.particles[0].angles.y = 1024 - 240;
    // With the 240 added the angles are 1024 and -1024, a quarter turn each way, so the negative
    // one must not land on the positive one's side.
    p.particles[1].angles.y = -1024 - 240;
    std::vector<surface::Quad> quads;
    ASSERT_TRUE(p.update(math_(), quads));
    EXPECT_EQ(p.particles[0].offset.x, -400);
    EXPECT_EQ(p.particles[1].offset.x, 400);
    EXPECT_EQ(p.particles[0].offset.z, -p.particles[1].offset.z);
}

}  // namespace
}  // namespace morvek_core::morvek2::effects::paper
