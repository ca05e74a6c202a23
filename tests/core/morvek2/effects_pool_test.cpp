/*
 * Runs whole effect pools, and ribbons and ripples on their own, against worked values. An Effects
 * pool keeps entries of different kinds in one list; its update steps them in order, gathers their
 * quads, pieces and contacts in one Frame and drops the entries that have finished. An entry that
 * fails ends the update with an error. Updates supplies the scene, view, collision data and math
 * tables for each step. The last tests compare encoded bytes to show that a stored or repeated run
 * gives the same result.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/environment/environment.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::effects {
namespace {

namespace codec = morvek_assets::codec;
using math::Vector3;
using morvek_test::FrameProbe;
using morvek_test::PoolKind;

struct Updates {
    scene::Scene scene = morvek_test::effects_scene();
    visibility::View view = morvek_test::effects_view();
    // The cursor inside is handed to every update and lives as long as this struct, so a copy of
    // Updates also copies how far the run has come.
    morvek_test::BloodStage stage;

    morvek_assets::Result<Frame> update(Effects& pool) {
        return pool.update(scene, view, stage.collision, stage.cursor, morvek_test::synthetic_math());
    }
};

ribbon::Sample sample(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t depth = 100) {
    return ribbon::Sample{{{{x0, y0}, {x1, y1}}}, depth};
}

// ---- Debris -----------------------------------------------------------------

// A break reported over the blood stage's floor (y 0) and over its empty
// last cell: the eight pieces start at the centres of the box's octants,
// the upper ones fly higher, all spread out from the centre, and on the
// floor they come to lie with their centres half a piece above it, while
// over no floor they keep falling; they are drawn for the record's age,
// or kPlainFrames for age 0, and then leave the pool.
TEST(Morvek2Debris, PiecesFlyOutFallAndLieOnTheirFloorUntilTheDebrisAgesOut) {
    struct Case {
        const char* name;
        int32_t x;
        int32_t age;
        int32_t frames;
        bool floor;
    };
    const Case cases[] = {{"struck", 0, 45, 45, true},
                          {"plain", 0, 0, debris::kPlainFrames, true},
                          {"over no floor", 50000, 45, 45, false}};
    constexpr int32_t kTall = 200, kHalf = kTall / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box measures 600 by 400 by 600 from its lowest corner, which puts its centre at
        // (c.x, -800, 3000). Up is towards negative y.
        const environment::Debris record{7, {c.x - 300, -1000, 2700}, {600, 400, 600}, {0, -512, 0}, 10, 7, c.age};
        Effects pool;
        ASSERT_TRUE(pool.scatter(record, kTall).ok());
        // Refers into the pool, so it is read before the updates below take the entry out.
        const auto& thrown = std::get<debris::Debris>(pool.effects.at(0));
        // Octant centres: x and z 150 either side of the centre, y 100
        // above and below it.
        EXPECT_EQ(thrown.pieces[0].position, (Vector3<int32_t>{c.x - 150, -900, 2850}));
        EXPECT_EQ(thrown.pieces[7].position, (Vector3<int32_t>{c.x + 150, -700, 3150}));
        // Bit 0 of a piece's index picks its x side, bit 1 its y side and bit 2 its z side, so
        // pieces 0 and 2 differ only in height. The smaller y velocity is the faster rise.
        EXPECT_LT(thrown.pieces[0].velocity.y, thrown.pieces[2].velocity.y);  // upper flies higher
        Updates u;
        std::vector<debris::Drawing> last;
        int drawn = 0;
        // The bound of 200 ends the loop even if the debris never leaves. The frame that breaks
        // out has no pieces, so last still holds the final drawn one.
        for (; drawn < 200; ++drawn) {
            const Frame frame = u.update(pool).value();
            if (frame.pieces.empty()) break;
            ASSERT_EQ(frame.pieces.size(), debris::kPieces);
            last = frame.pieces;
        }
        EXPECT_EQ(drawn, c.frames);
        EXPECT_TRUE(pool.effects.empty());
        for (size_t k = 0; k < debris::kPieces; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(last[k].model, 7u);
            // A piece is 200 tall and the floor is at y 0, so at rest its centre is at -100.
            // Without a floor the centres have sunk past y 0 by the last frame.
            if (c.floor)
                EXPECT_EQ(last[k].position.y, -kHalf);
            else
                EXPECT_GT(last[k].position.y, 0);
            // Out from the centre on both axes, the way its octant lies.
            EXPECT_EQ(last[k].position.x > c.x, (k & 1) != 0);
            EXPECT_EQ(last[k].position.z > 3000, (k & 4) != 0);
            // 300 is half the box's width, so each piece has ended up outside the box along x.
            EXPECT_GT(std::abs(last[k].position.x - c.x), 300);
        }
    }
}

// ---- Ribbons ----------------------------------------------------------------

TEST(Morvek2Ribbon, ThreeSamplesDrawOneNarrowedQuad) {
    ribbon::Ribbon r;
    r.interval = 4;
    r.samples[0] = sample(-50, -50, 50, 50);
    r.samples[1] = sample(10, 20, 30, 40, 77);
    r.samples[2] = sample(0, 0, -300, 1);  // x closes by 300 >> 8 = 1 a side, y by -1 >> 8 = -1
    // Slots 0 to 2 are filled and head names the slot after them. The slot at the tail is not
    // drawn, so the single quad joins slots 1 and 2.
    r.head = 3;
    r.count = 3;
    std::vector<ribbon::Drawing> drawings;
    EXPECT_TRUE(r.update(drawings));
    ASSERT_EQ(drawings.size(), 1u);
    const ribbon::Drawing& d = drawings[0];
    using Corners = std::array<std::array<int16_t, 2>, 4>;
    // The older sample's two ends come first, then the newer one's after narrowing: x 0 and -300
    // close to -1 and -299. A y difference of -1 still shifts to -1, so 0 and 1 change places.
    EXPECT_EQ(d.corners, (Corners{{{10, 20}, {30, 40}, {-1, 1}, {-299, 0}}}));
    // count 3: the ramp starts at (32, 32, 48) and rises by 16.
    using Colours = std::array<std::array<uint8_t, 3>, 4>;
    EXPECT_EQ(d.colours, (Colours{{{32, 32, 48}, {32, 32, 48}, {56, 56, 64}, {56, 56, 64}}}));
    // The depth is that of the older sample; slot 2 has 100.
    EXPECT_EQ(d.depth, 77);
    EXPECT_EQ(r.samples[1], sample(10, 20, 30, 40, 77));  // the oldest drawn sample keeps its width
}

TEST(Morvek2Ribbon, ScheduleAndRamp) {
    // Fewer than two samples: alive, nothing drawn.
    ribbon::Ribbon one;
    one.interval = 2;
    one.head = 1;
    one.count = 1;
    std::vector<ribbon::Drawing> drawings;
    EXPECT_TRUE(one.update(drawings));
    EXPECT_TRUE(drawings.empty());
    // On schedule the oldest sample is dropped.
    ribbon::Ribbon due = one;
    due.head = 5;
    due.count = 5;
    // The counter has reached the interval, so this update drops slot 0 and starts counting again.
    // Slots 1 to 4 remain, and slot 1, the new tail, is not drawn.
    due.counter = 2;
    EXPECT_TRUE(due.update(drawings));
    EXPECT_EQ(due.tail, 1u);
    EXPECT_EQ(due.count, 4);
    EXPECT_EQ(due.counter, 0);
    EXPECT_EQ(drawings.size(), 2u);  // slots 2-3 and 3-4
    // Six samples or more start at black.
    ribbon::Ribbon long_one;
    long_one.interval = 4;
    // The number of quads follows tail and head: slots 1 to 6 give five. The count of 6 picks the
    // colour ramp.
    long_one.head = 7;
    long_one.count = 6;
    drawings.clear();
    EXPECT_TRUE(long_one.update(drawings));
    ASSERT_EQ(drawings.size(), 5u);
    EXPECT_EQ(drawings[0].colours[0], (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(drawings[0].colours[2], (std::array<uint8_t, 3>{8, 8, 16}));
    // A detached ribbon with an empty ring is finished.
    ribbon::Ribbon empty;
    // The ring is empty because tail and head meet, though neither is at slot 0.
    empty.tail = 6;
    empty.head = 6;
    EXPECT_FALSE(empty.update(drawings));
}

TEST(Morvek2Ribbon, ProjectileSampleBeyondItsDepthIsNone) {
    const math::Matrix camera;
    EXPECT_FALSE(ribbon::Sample::projectile(camera, {0, 0, 16384}, {0, 0, 64}, 4));
    // Depth is z in steps of 16: 16368 / 16 = 1023 is kept, while 16384 / 16 = 1024 gives no
    // sample.
    const auto near = ribbon::Sample::projectile(camera, {0, 0, 16368}, {0, 0, 64}, 4);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->depth, 1023);
    // Across a path along +z: the ends lie at x +/-4 from the centre.
    const auto s1 = ::morvek_core::visibility::project(math::Matrix::compose(camera, [] {
        math::Matrix m;
        m.translation = {0, 0, 16368};
        return m;
    }()), {4, 0, 0});
    EXPECT_EQ(near->ends[0], (std::array<int16_t, 2>{s1.screen_x(), s1.screen_y()}));
}

TEST(Morvek2Ribbon, StoredRingOutsideItsSlotsIsRefused) {
    struct Case {
        size_t tail, head;
        uint8_t count;
        bool ok;
    };
    // Slots run from 0 to 15 and count goes no higher than 15. Encoding accepts any values, so it
    // is decoding that must refuse a ring whose indexes would reach outside its samples.
    for (const Case c : {Case{16, 0, 0, false}, Case{0, 200, 0, false}, Case{0, 0, 16, false}, Case{15, 15, 15, true}}) {
        ribbon::Ribbon r;
        r.tail = c.tail;
        r.head = c.head;
        r.count = c.count;
        const auto read = codec::decode<ribbon::Ribbon>(codec::encode(r));
        ASSERT_EQ(read.ok(), c.ok) << c.tail << " " << c.head << " " << int(c.count);
        if (!c.ok) {
            EXPECT_EQ(read.error(), "Invalid Morvek 2 ribbon ring");
        }
    }
}

// ---- Ripples ----------------------------------------------------------------

TEST(Morvek2Ripple, GrowsReportsOnceAndEndsAtItsLifetime) {
    Updates u;
    Effects pool;
    water::Ripple r;
    r.position = {100, 0, 2500};
    r.speed = 20;
    r.lifetime = 32;
    pool.effects.emplace_back(r);
    // Updates 1 to 31 draw, and the 32nd reaches the lifetime, gives an empty frame and removes
    // the ripple. The radius is speed times age: 20 after the first update, 620 after the last
    // drawn one.
    for (int update = 1; update <= 31; ++update) {
        const Frame f = u.update(pool).value();
        ASSERT_EQ(f.quads.size(), 4u) << update;
        EXPECT_EQ(f.contacts.size(), update == 1 ? 1u : 0u);
        const int16_t radius = int16_t(20 * update);
        EXPECT_EQ(f.quads[0].corners[0], (Vector3<int16_t>{int16_t(-radius), 0, int16_t(-radius)}));
        // Corners are relative to the ripple's position: quads 0 and 2 begin at opposite outer
        // corners, and quad 3 ends on the centre.
        EXPECT_EQ(f.quads[2].corners[0], (Vector3<int16_t>{radius, 0, radius}));
        EXPECT_EQ(f.quads[3].corners[3], (Vector3<int16_t>{}));
        if (update == 1) {
            EXPECT_EQ(f.contacts[0], (Contact{contact::Ripple{{100, 0, 2500}, 20}}));
        }
        if (update == 31) {
            EXPECT_EQ(f.quads[0].colour, (std::array<uint8_t, 3>{2, 2, 2}));
        }
        EXPECT_EQ(f.quads[1].sprite, 17);
    }
    EXPECT_EQ(FrameProbe::of(u.update(pool).value()), FrameProbe{});
    EXPECT_TRUE(pool.effects.empty());
}

TEST(Morvek2Ripple, DelayedOrAttachedOrOnNoSurface) {
    Updates u;
    water::Ripple delayed;
    delayed.speed = 10;
    delayed.lifetime = 20;
    // Two updates only raise the age to 0; the third is the first to draw.
    delayed.age = -2;
    std::vector<surface::Quad> quads;
    EXPECT_TRUE(delayed.update(quads).value());
    EXPECT_TRUE(delayed.update(quads).value());
    EXPECT_TRUE(quads.empty());
    EXPECT_TRUE(delayed.update(quads).value());
    EXPECT_EQ(quads.size(), 4u);

    Effects pool;
    water::Ripple attached;
    // A ripple tied to a node reports no contact, even in its first update.
    attached.node = 1;
    attached.lifetime = 5;
    pool.effects.emplace_back(attached);
    EXPECT_TRUE(u.update(pool).value().contacts.empty());

    water::Ripple flat_nowhere;
    flat_nowhere.lifetime = 5;
    // The ripple cannot use a plane with this span, and its error becomes the result of the whole
    // pool's update.
    flat_nowhere.plane.span = {0, 1};
    pool.effects.emplace_back(flat_nowhere);
    const auto failed = u.update(pool);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Invalid Morvek 2 effect surface");
}

// ---- The pool ---------------------------------------------------------------

TEST(Morvek2EffectPoolUpdate, EmptyPoolGivesAnEmptyFrame) {
    Updates u;
    Effects pool;
    EXPECT_EQ(u.update(pool).value(), Frame{});
}

TEST(Morvek2EffectPoolUpdate, FinishedNeighboursBothLeaveAndTheNextStillMoves) {
    Updates u;
    Effects pool = morvek_test::effect_pool({PoolKind::Pool, PoolKind::Pool, PoolKind::Ripple});
    // At age 300 both blood pools end in the same update. Removing an entry moves the later ones
    // down a place, so also advancing the index would skip the second pool or leave the ripple at
    // age 0.
    for (size_t i = 0; i < 2; ++i) std::get<blood::Pool>(pool.effects[i]).age = 300;
    const Frame f = u.update(pool).value();
    ASSERT_EQ(pool.effects.size(), 1u);
    EXPECT_EQ(std::get<water::Ripple>(pool.effects[0]).age, 1);
    EXPECT_EQ(FrameProbe::of(f), (FrameProbe{.contacts = 1, .quads = 4}));
}

TEST(Morvek2EffectPoolUpdate, StartingSpritesAndSparksReportTheirContacts) {
    Updates u;
    Effects pool;
    sprites::Sprites splash = sprites::Sprites::create(20, {5, -60, 2000}, 2, 10);
    splash.contact = ContactKind::Splash;
    splash.size = {{{512, 300}, {32, 32}}};
    splash.particles[0].age = -1;  // reports when it reaches 0
    // Begins each of the three updates below 0, so it adds no contact here.
    splash.particles[1].age = -3;
    pool.effects.emplace_back(splash);
    sprites::Sprites spark = sprites::Sprites::create(16, {7, 8, 2000}, 1, 4);
    spark.contact = ContactKind::Spark;
    pool.effects.emplace_back(spark);
    points::Points sparks;
    sparks.contact = ContactKind::Spark;
    sparks.origin = {1, 2, 3};
    sparks.lifetime = 5;
    pool.effects.emplace_back(sparks);
    points::Points splashing = sparks;
    splashing.contact = ContactKind::Splash;
    pool.effects.emplace_back(splashing);
    const Frame first = u.update(pool).value();
    // Contacts come in pool order. The flag is true for the spark made of sprites and false for
    // the one made of points, and the points marked Splash report nothing.
    EXPECT_EQ(first.contacts, (std::vector<Contact>{contact::Spark{{7, 8, 2000}, true}, contact::Spark{{1, 2, 3}, false}}));
    const Frame second = u.update(pool).value();
    // The splash is reported at y 0, not at its own -60, together with 512, the first number of
    // its first size.
    EXPECT_EQ(second.contacts, (std::vector<Contact>{contact::Splash{{5, 0, 2000}, 512}}));
    EXPECT_TRUE(u.update(pool).value().contacts.empty());
}

TEST(Morvek2EffectPoolUpdate, FailureStopsTheUpdateAfterAdvancingTheEntriesBefore) {
    Updates u;
    Effects pool = morvek_test::effect_pool({PoolKind::Points, PoolKind::Points, PoolKind::Ripple, PoolKind::Points});
    std::get<water::Ripple>(pool.effects[2]).plane.span = {1, 0};
    const auto r = u.update(pool);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Invalid Morvek 2 effect surface");
    // Nothing is rolled back: the two entries before the ripple keep their step and the one after
    // it has not moved. Calling update again would advance the first two a second time.
    EXPECT_EQ(std::get<points::Points>(pool.effects[0]).age, 1);
    EXPECT_EQ(std::get<points::Points>(pool.effects[1]).age, 1);
    EXPECT_EQ(std::get<points::Points>(pool.effects[3]).age, 0);
}

const std::vector<PoolKind> kEveryKind = {PoolKind::Sprites, PoolKind::Points, PoolKind::Blood,
                                          PoolKind::Pool,    PoolKind::Ripple, PoolKind::Ribbon,
                                          PoolKind::Paper,   PoolKind::Leaves, PoolKind::Debris};

TEST(Morvek2EffectPoolUpdate, StoredPoolContinuesIdentically) {
    Updates u;
    Effects pool = morvek_test::effect_pool(kEveryKind);
    // The pool's own fields are set too, one of them negative, so the stored form has to carry
    // more than the entries.
    pool.alternate = true;
    pool.rotations = {0, -7, 4096};
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(u.update(pool).ok());
    Effects read = codec::decode<Effects>(codec::encode(pool)).value();
    EXPECT_EQ(read, pool);
    // Copied before u runs again, so both pools go on from the same scene, view and cursor.
    Updates v = u;
    EXPECT_EQ(codec::encode(u.update(pool).value()), codec::encode(v.update(read).value()));
}

std::vector<morvek_assets::Bytes> twenty_updates() {
    Updates u;
    std::vector<PoolKind> kinds = kEveryKind;
    kinds.insert(kinds.end(), kEveryKind.begin(), kEveryKind.end());
    Effects pool = morvek_test::effect_pool(kinds);
    std::vector<morvek_assets::Bytes> frames;
    for (int k = 0; k < 20; ++k) frames.push_back(codec::encode(u.update(pool).value()));
    // The final pool is added to the 20 frames, so a difference in state that no frame shows is
    // caught as well.
    frames.push_back(codec::encode(pool));
    return frames;
}

// Each call builds its own pool and Updates, so a result that depended on something left over from
// the first run would show up as a difference.
TEST(Morvek2EffectPoolUpdate, MixedPoolRunsTheSameTwice) { EXPECT_EQ(twenty_updates(), twenty_updates()); }

}  // namespace
}  // namespace morvek_core::morvek2::effects
