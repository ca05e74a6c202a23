/*
 * Steps arrows through a small traced scene and checks what an update does to their phase, flight,
 * model, collider and logged effects. Arrow::advance returns whether the arrow stays alive, or an
 * error message when something it needs is absent. A fire arrow goes from Flaming to Exploding on
 * a landing or solid contact, or to Flying once water puts it out; a plain arrow goes from Flying
 * to Embedded. Contacts are slot numbers while colliders are looked up by model number, so the
 * order in which a test adds colliders matters. Negative y is up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/morvek2/items/arrow.h"
#include "core/morvek2/world/item_effects.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items {
namespace {

using math::Vector3;
using morvek_test::TracedScene;
using world::items::ItemEffect;
namespace fx = world::items::effect;
using arrow::Arrow;
namespace phase = arrow::phase;

constexpr size_t kShaft = 2;     // the arrow's scene model
constexpr size_t kTarget = 5;    // a body's
constexpr size_t kBlade = 6;     // another collider's
constexpr uint16_t kPlainArrow = 0x5056;
constexpr uint16_t kFireArrow = 0x5049;

const math::Math& arrow_math() { return morvek_test::synthetic_math(); }

Arrow shot(const Vector3<int32_t>& at, const Vector3<int32_t>& velocity, bool fire) {
    Arrow a;
    a.owner = 1;
    a.launched_by = 1;
    // The 4 is added to the y velocity after each move: a level shot at y -1000 is still at -1000
    // after one update and at -996 after two. The 400 is the speed, which a wall contact sets to
    // 0.
    a.flight = {at, velocity, 4, 400, 0, false};
    a.transform.translation = at;
    a.fire_model = fire;
    a.phase = fire ? arrow::Phase{phase::Flaming{}} : arrow::Phase{phase::Flying{}};
    return a;
}

// The default tick of 1 keeps trail smoke out of the log, as that comes on multiples of four.
morvek_assets::Result<bool> step(TracedScene& t, Arrow& a, uint32_t tick = 1) {
    auto effects = t.traced();
    return a.advance(kShaft, tick, t.context(), effects, t.random);
}

// The hand-made product transpose(p) × m, each entry three 16-bit products
// summed and shifted by 12.
math::Rotation transpose_times(const math::Rotation& p, const math::Rotation& m) {
    math::Rotation r{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            // Three products of 16-bit values can reach 3 x 2^30 = 3,221,225,472, more than a
            // signed 32-bit sum holds.
            int64_t sum = 0;
            // Reading p by column does the transposing.
            for (size_t k = 0; k < 3; ++k) sum += int64_t(p[k][i]) * m[k][j];
            // 4096 stands for 1.0, so the shift by 12 brings the product back to that scale. It
            // comes after the sum, so rounding happens once per entry; shifting each product could
            // differ in the last unit.
            r[i][j] = int16_t(sum >> 12);
        }
    return r;
}

// A body turned an eighth about Y, its world Y given.
math::Matrix turned_body(int32_t y) {
    // 2896 is 4096 times the cosine of 45 degrees, rounded. The x of 5100 is where a shot from
    // 5000 at 100 per update arrives, so arrow and body then differ in y alone.
    return {{{{2896, 0, 2896}, {0, 4096, 0}, {-2896, 0, 2896}}}, {5100, y, 5000}};
}

// ---- Fire arrows -------------------------------------------------------------

TEST(Morvek2FireArrow, LandingIgnitesThenTheBlastGrowsFourUpdates) {
    TracedScene t;
    t.collider(kShaft, kFireArrow);
    // From y -4 a drop of 8 passes the ground at 0, and the arrow is put back onto it.
    Arrow a = shot({5000, -4, 5000}, {0, 8, 0}, true);
    auto alive = step(t, a);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_TRUE(*alive);
    EXPECT_EQ(a.phase, (arrow::Phase{phase::Exploding{1}}));
    EXPECT_TRUE(a.flame);
    EXPECT_TRUE(a.flight.submerged);
    EXPECT_EQ(t.slots.get(kShaft)->flags, kFireArrow | 0x0100);
    EXPECT_EQ(t.log, (std::vector<ItemEffect>{fx::Explosion{1, false, {5000, 0, 5000}}}));
    EXPECT_EQ(t.models[kShaft].local.translation, (Vector3<int32_t>{5000, 0, 5000}));

    std::vector<int16_t> sizes;
    std::vector<bool> verdicts;
    // Stage n sets the size to n x 512, so stages 1 to 4 give 512 to 2048, and the fourth reports
    // the arrow as finished.
    for (int update = 0; update < 4; ++update) {
        alive = step(t, a);
        ASSERT_TRUE(alive.ok()) << alive.error();
        verdicts.push_back(*alive);
        const auto& size = t.slots.get(kShaft)->size;
        EXPECT_EQ(size.x, size.y);
        EXPECT_EQ(size.x, size.z);
        sizes.push_back(size.x);
        EXPECT_FALSE(a.flame);
    }
    EXPECT_EQ(sizes, (std::vector<int16_t>{512, 1024, 1536, 2048}));
    EXPECT_EQ(verdicts, (std::vector<bool>{true, true, true, false}));
    // The landing logged the one explosion; the growing blast adds none.
    EXPECT_EQ(t.log.size(), 1u);
}

TEST(Morvek2FireArrow, EachSolidContactBlastsReduced) {
    TracedScene t;
    t.collider(kShaft, kFireArrow);
    const size_t wall = t.collider(kBlade, 0x1000);
    const size_t door = t.collider(7, 0x1200);  // passed through
    const size_t guard = t.body(kTarget, turned_body(-1000));
    // The wall and the guard log one explosion apiece, so the first contact does not end the
    // search. The number past the table is skipped here, whereas a plain arrow reports it as an
    // error.
    t.touch(kShaft, {wall, door, guard, 100});  // 100 lies past the table
    Arrow a = shot({5000, -1000, 5000}, {100, 0, 0}, true);
    const auto alive = step(t, a);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_TRUE(*alive);
    EXPECT_EQ(a.phase, (arrow::Phase{phase::Exploding{1}}));
    EXPECT_TRUE(a.flame);
    EXPECT_FALSE(a.flight.submerged);
    EXPECT_EQ(t.slots.get(kShaft)->flags, kFireArrow | 0x0100);
    const fx::Explosion reduced{1, true, {5100, -1000, 5000}};
    EXPECT_EQ(t.log, (std::vector<ItemEffect>{reduced, reduced}));
}

TEST(Morvek2FireArrow, IntoTheWaterItGoesOutButBurnsThatUpdate) {
    TracedScene t;
    t.collider(kShaft, kFireArrow);
    t.touch(kShaft, {t.collider(kBlade, 0x1000)});
    // One step leads from y -45 to 5, across the water surface. Tick 4 is one on which trail smoke
    // is due, so this last burning update logs it too.
    Arrow a = shot({15000, -45, 5000}, {50, 50, 0}, true);
    const auto alive = step(t, a, 4);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_TRUE(*alive);
    EXPECT_EQ(a.phase, (arrow::Phase{phase::Flying{}}));  // no blast from the contact either
    EXPECT_TRUE(a.flame);
    EXPECT_TRUE(a.flight.submerged);
    const Vector3<int32_t> at{15050, 5, 5000};
    // The splash lies one more step along x, at 15050 + 50, while the smoke and the explosion use
    // the position itself. The order of the three is part of the check.
    EXPECT_EQ(t.log, (std::vector<ItemEffect>{fx::Splash{{15100, 5, 5000}}, fx::Smoke{3, at},
                                              fx::Explosion{1, true, at}}));
    EXPECT_EQ(t.slots.get(kShaft)->flags, kFireArrow | 0x0100);

    // Thereafter a plain arrow under water, sticking in the bed.
    for (int update = 0; update < 20 && std::holds_alternative<phase::Flying>(a.phase); ++update) {
        // The wall contact must go, or it would stop the arrow and make it stick before it reached
        // the bed. The limit of 20 updates lets an arrow that never lands fail the check below
        // instead of looping on.
        t.touch(kShaft, {});
        ASSERT_TRUE(step(t, a).ok());
    }
    EXPECT_EQ(a.phase, (arrow::Phase{phase::Embedded{0, std::nullopt}}));
    EXPECT_EQ(a.flight.position.y, morvek_test::kItemBed);
}

TEST(Morvek2FireArrow, ADiveThatLandsPutsItOut) {
    TracedScene t;
    t.collider(kShaft, kFireArrow);
    Arrow a = shot({15000, 90, 5000}, {0, 20, 0}, true);
    // Already under water, so landing neither blasts nor embeds the arrow: it ends at once, with
    // its collider removed and nothing logged.
    a.flight.submerged = true;
    const auto alive = step(t, a);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_FALSE(*alive);
    EXPECT_EQ(a.phase, (arrow::Phase{phase::Flying{}}));
    EXPECT_TRUE(a.flame);
    EXPECT_FALSE(t.slots.index(kShaft));  // its collider removed
    EXPECT_TRUE(t.log.empty());
}

TEST(Morvek2FireArrow, TrailSmokeOnEveryFourthTick) {
    TracedScene t;
    t.collider(kShaft, kFireArrow);
    // High up and rising, so that trail smoke is the one thing to expect in the log over these
    // nine updates.
    Arrow a = shot({1000, -20000, 5000}, {100, -40, 0}, true);
    std::vector<uint32_t> smoked;
    for (uint32_t tick = 5; tick < 14; ++tick) {
        // Cleared each time, so that the smoke is compared with the position of its own update.
        t.log.clear();
        const auto alive = step(t, a, tick);
        ASSERT_TRUE(alive.ok()) << alive.error();
        ASSERT_TRUE(*alive);
        EXPECT_TRUE(a.flame);
        EXPECT_EQ(a.phase, (arrow::Phase{phase::Flaming{}}));
        if (!t.log.empty()) {
            EXPECT_EQ(t.log, (std::vector<ItemEffect>{fx::Smoke{3, a.flight.position}}));
            smoked.push_back(tick);
        }
    }
    EXPECT_EQ(smoked, (std::vector<uint32_t>{8, 12}));
}

// ---- Plain arrows --------------------------------------------------------------

TEST(Morvek2Arrow, WhatItMeets) {
    // kStuck embeds the arrow in the body, kGone makes advance return false, kOn leaves the flight
    // as it was, and kStopped keeps the arrow flying with its speed at 0.
    enum Expect { kStuck, kGone, kOn, kStopped };
    struct Case {
        std::string name;
        std::vector<uint16_t> others;   // contacts' flags in list order; 0x2000 is the body
        // Decides which of two meeting arrows makes the sound and impact: ours does in the lower
        // slot and ends silently in the higher one, so a pair does not log them twice.
        bool arrow_first;               // the arrow's slot lies below the others
        int32_t body_y;                 // the body's cached world Y
        Expect expect;
        std::vector<uint8_t> sounds;    // sound ids logged in order
        bool impact;
        // The arrow's y less the body's, held to 512 at most: -1000 + 1800 = 800 becomes 512, and
        // -1000 + 900 gives -100.
        int32_t local_y;                // when stuck
    };
    const std::vector<Case> cases = {
        {"a body 800 higher", {0x2000}, true, -1800, kStuck, {50}, false, 512},
        {"a body 100 lower", {0x2000}, true, -900, kStuck, {50}, false, -100},
        {"a body, then a striking blade", {0x2000, 0x4000}, true, -1000, kGone, {50, 31}, true, 0},
        {"a striking blade", {0x4000}, true, -1000, kGone, {31}, true, 0},
        {"another arrow, ours below", {kPlainArrow}, true, -1000, kGone, {31}, true, 0},
        {"another arrow, ours above", {kPlainArrow}, false, -1000, kGone, {}, false, 0},
        {"a thrown bomb", {0x500A}, true, -1000, kGone, {}, false, 0},
        {"a pass-through object", {0x1200}, true, -1000, kOn, {}, false, 0},
        {"a wall object", {0x1000}, true, -1000, kStopped, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracedScene t;
        std::vector<size_t> touched;
        if (c.arrow_first) t.collider(kShaft, kPlainArrow);
        // Other entries than the body take model numbers from kBlade up by position, so that no
        // two share a collider.
        for (size_t i = 0; i < c.others.size(); ++i)
            touched.push_back(c.others[i] == 0x2000 ? t.body(kTarget, turned_body(c.body_y))
                                                    : t.collider(kBlade + i, c.others[i]));
        if (!c.arrow_first) t.collider(kShaft, kPlainArrow);
        t.touch(kShaft, touched);
        Arrow a = shot({5000, -1000, 5000}, {100, 0, 0}, false);
        // Its orientation along the flight it is about to take.
        Arrow aimed = a;
        // advance moves by the old velocity, then adds 4 to y and orients the arrow by the result.
        // The expected rotation therefore needs (100, 4, 0), not the launch velocity.
        aimed.flight.velocity = {100, 4, 0};
        aimed.orient(arrow_math());

        const auto alive = step(t, a);
        ASSERT_TRUE(alive.ok()) << alive.error();
        EXPECT_EQ(*alive, c.expect != kGone);
        std::vector<uint8_t> sounds;
        bool impact = false;
        for (const ItemEffect& e : t.log) {
            if (const auto* s = std::get_if<fx::Sound>(&e)) sounds.push_back(s->id);
            if (const auto* i = std::get_if<fx::Impact>(&e)) {
                impact = true;
                EXPECT_EQ(i->direction, (Vector3<int32_t>{100, 4, 0}));
            }
        }
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(impact, c.impact);
        // Fails if an effect of another kind was logged.
        EXPECT_EQ(t.log.size(), sounds.size() + (impact ? 1 : 0));

        if (c.expect == kStuck) {
            EXPECT_EQ(a.phase, (arrow::Phase{phase::Embedded{0, kTarget}}));
            EXPECT_EQ(t.models[kShaft].parent, (std::optional<size_t>{kTarget}));
            EXPECT_EQ(a.rotation, (std::array<int16_t, 3>{0, 2048, 0}));
            // The position is now in the body's frame. The z of -200 does not come from the
            // offset, which is 0 on that axis.
            EXPECT_EQ(a.flight.position, (Vector3<int32_t>{0, c.local_y, -200}));
            EXPECT_EQ(a.transform.translation, a.flight.position);
            // The sound came from where it struck.
            EXPECT_EQ(t.log[0], (ItemEffect{fx::Sound{50, {5100, -1000, 5000}}}));
            math::Rotation turned = aimed.transform.rotation;
            for (auto& row : turned) {
                // The rotation of 2048 is a half turn about Y, which negates columns 0 and 2.
                // Multiplying by the transpose of the body's rotation, which is its inverse, then
                // takes the result into the body's frame.
                row[0] = int16_t(-row[0]);
                row[2] = int16_t(-row[2]);
            }
            EXPECT_EQ(a.transform.rotation, transpose_times(turned_body(0).rotation, turned));
            EXPECT_FALSE(t.slots.index(kShaft));
            // Neither it nor the body's stale cache was composed anew.
            EXPECT_EQ(t.models[kTarget].tick, 0u);
        } else if (c.others[0] != 0x2000) {
            // The body followed by a blade is left out here, because sticking had already changed
            // that arrow's transform before the blade ended it.
            EXPECT_EQ(a.flight.speed, c.expect == kStopped ? 0 : 400);
            EXPECT_EQ(a.transform.rotation, aimed.transform.rotation);
            EXPECT_EQ(t.models[kShaft].local, a.transform);
            EXPECT_EQ(t.models[kShaft].tick, 0u);
        }
        if (c.expect == kOn || c.expect == kStopped) {
            EXPECT_EQ(a.phase, (arrow::Phase{phase::Flying{}}));
            EXPECT_TRUE(t.slots.index(kShaft));
        }
    }
}

TEST(Morvek2Arrow, StoppedByAWallItSticksOneUpdateLater) {
    TracedScene t;
    t.collider(kShaft, kPlainArrow);
    t.touch(kShaft, {t.collider(kBlade, 0x1000)});
    Arrow a = shot({5000, -1000, 5000}, {100, 0, 0}, false);
    ASSERT_TRUE(step(t, a).ok());
    // A wall contact zeroes the speed in this update. The sticking follows in the next one, even
    // though the contact is gone by then.
    EXPECT_EQ(a.flight.speed, 0);
    t.touch(kShaft, {});
    const auto alive = step(t, a);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_TRUE(*alive);
    // It travelled its last step before sticking.
    const Vector3<int32_t> at{5200, -996, 5000};
    EXPECT_EQ(a.flight.position, at);
    EXPECT_EQ(a.phase, (arrow::Phase{phase::Embedded{0, std::nullopt}}));
    EXPECT_EQ(t.log, (std::vector<ItemEffect>{fx::Sound{48, at}}));
    EXPECT_EQ(t.models[kShaft].local.translation, at);
    EXPECT_EQ(t.models[kShaft].parent, std::nullopt);
    // Its slot: blade and striking bits cleared, then removed.
    EXPECT_FALSE(t.slots.index(kShaft));
    // Removal ends the lookup by model but leaves the flags readable in slot 0, which the arrow
    // got by being added first. 0x5056 without 0x4040 is 0x1016, and 0x0400 makes it 0x1416.
    EXPECT_EQ(t.slots.slots[0].flags, (kPlainArrow & ~0x4040) | 0x0400);
}

TEST(Morvek2Arrow, EmbeddedStaysForItsAgeAndRidesItsModel) {
    for (const int32_t age : {0, 150, 151}) {
        SCOPED_TRACE(age);
        // No collider is added: an embedded arrow does without one, while the other phases report
        // an error.
        TracedScene t;
        Arrow a = shot({0, 512, -200}, {}, false);
        a.phase = phase::Embedded{age, kTarget};
        // A nonzero start, so that the reset to 0 can be seen.
        t.models[kShaft].tick = 9;
        const auto alive = step(t, a);
        ASSERT_TRUE(alive.ok()) << alive.error();
        // The age is tested before it is raised: 150 stays and becomes 151, while 151 ends the
        // arrow and still becomes 152.
        EXPECT_EQ(*alive, age < 151);
        EXPECT_EQ(a.phase, (arrow::Phase{phase::Embedded{age + 1, kTarget}}));
        EXPECT_EQ(t.models[kShaft].local, a.transform);
        EXPECT_EQ(t.models[kShaft].tick, 0u);
        EXPECT_EQ(a.flight.position, (Vector3<int32_t>{0, 512, -200}));  // no flight
        EXPECT_TRUE(t.log.empty());
    }
}

TEST(Morvek2Arrow, Messages) {
    struct Case {
        std::string name;
        arrow::Phase phase;
        // The downward 2000 takes the arrow from y -1000 past the ground, so the landing path is
        // also tried without a collider.
        Vector3<int32_t> velocity;
        std::vector<size_t> contacts;  // none: no collider
        bool body_off_scene;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"burning", phase::Flaming{}, {100, 0, 0}, {}, false, "Missing Morvek 2 fire-arrow collider"},
        {"exploding", phase::Exploding{2}, {100, 0, 0}, {}, false, "Missing Morvek 2 fire-arrow collider"},
        {"flying", phase::Flying{}, {100, 0, 0}, {}, false, "Missing Morvek 2 arrow collider"},
        {"landing", phase::Flying{}, {0, 2000, 0}, {}, false, "Missing Morvek 2 arrow collider"},
        {"a contact past the table", phase::Flying{}, {100, 0, 0}, {100}, false, "Missing Morvek 2 arrow contact"},
        {"a body off the scene", phase::Flying{}, {100, 0, 0}, {1}, true, "Missing coordinate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracedScene t;
        if (!c.contacts.empty()) {
            t.collider(kShaft, kPlainArrow);
            // The arrow holds slot 0, so this body takes slot 1, the contact listed in its case.
            // Its model number 40 is not in the scene, and looking up its coordinates fails.
            if (c.body_off_scene) t.collider(40, 0x2000);
            t.touch(kShaft, c.contacts);
        }
        Arrow a = shot({5000, -1000, 5000}, c.velocity, false);
        // Replaces the Flying phase set by shot. fire_model stays false, so the fire-arrow
        // messages follow from the phase alone.
        a.phase = c.phase;
        const auto alive = step(t, a);
        ASSERT_FALSE(alive.ok());
        EXPECT_EQ(alive.error(), c.message);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::items
