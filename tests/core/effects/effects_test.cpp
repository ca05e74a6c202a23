/*
 * Checks the effect table and what it feeds: slot allocation, the lists emptied at the start of an
 * update, projection, the two rules for draw records, the random draws of the spawners, and the
 * stored forms. Most cases work on a bare Effects; those that need stepping or a generator use an
 * EffectWorld. Allocation only picks a slot and stamps it with the current link and gun, and the
 * caller then writes the effect into it. The stored-form tests send tables through the binary and
 * JSON codecs and expect equality or a given refusal.
 */
#include "core/effects/effects.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec_json.h"
#include "core/visibility.h"
#include "tests/support/actor_world.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/math_tables.h"
#include "tests/support/printers.h"

namespace morvek_core::effects {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::EffectWorld;

// Leaves link, screen, colour and depth at their defaults; the size tests vary just the graphic,
// the scale and the rotation.
Drawing sprite(Graphic graphic, std::array<int32_t, 2> scale, int32_t rotation) {
    Drawing d;
    d.graphic = graphic;
    d.scale = scale;
    d.rotation = rotation;
    return d;
}

TEST(EffectDrawing, PacketBytes) {
    struct Case {
        const char* what;
        Drawing d;
        uint32_t bytes;
    };
    // A sprite takes 24 bytes when both scales are 4096 and the rotation is 0, otherwise 40.
    // Scales are compared after the cut to 16 bits, so 4096 + 65536 counts as unscaled, but the
    // rotation is not cut: 65536 still costs the larger size. Particles stay at 24 whatever their
    // scale and rotation.
    const Case cases[] = {
        {"unscaled, unrotated", sprite(SmokeImage{1}, {4096, 4096}, 0), 24},
        {"scaled in x", sprite(SmokeImage{1}, {4095, 4096}, 0), 40},
        {"scaled in y", sprite(Plain{55, 2}, {4096, 8192}, 0), 40},
        {"rotated", sprite(FireImage{0}, {4096, 4096}, 1), 40},
        {"rotated past 16 bits", sprite(FireImage{0}, {4096, 4096}, 65536), 40},
        {"scale cut to 16 bits", sprite(GlowImage{2}, {4096 + 65536, 4096 - 65536}, 0), 24},
        {"particle", sprite(Particle{}, {1, 2}, 300), 24},
        {"gun particle", sprite(GunParticle{}, {0, 0}, -7), 24},
        {"gun impact", sprite(GunImpactImage{3}, {0, 0}, 0), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.d.bytes(), c.bytes);
    }
}

TEST(EffectDrawing, BinaryFormFollowsFieldOrder) {
    Drawing d;
    d.link = 4;
    d.graphic = BloodImage{9, true, 3, false};
    d.screen = {-1, 2};
    d.scale = {4096, 1};
    d.colour = {1, 2, 3};
    d.rotation = -2;
    d.depth = 1249;
    // Signed numbers are zig-zag varints: -1 becomes 1, and 4096 becomes 8192, written as 0x80
    // 0x40. Depth 1249 becomes 2498, or 0xC2 0x13. The link is a presence byte and a plain 4, the
    // graphic starts with its kind 6, and the colours are raw bytes.
    EXPECT_EQ(codec::encode(d), (std::vector<uint8_t>{1, 4, 6, 9, 1, 3, 0, 1, 4, 0x80, 0x40, 2, 1, 2, 3, 3, 0xC2, 0x13}));
    EXPECT_EQ(codec::decode<Drawing>(codec::encode(d)).value(), d);
}

// ---------------------------------------------------------------------------
// The table

TEST(EffectTable, EmptyTableHandsOutEveryOtherSlot) {
    Effects e;
    std::vector<size_t> expected;
    for (size_t s = 1; s < 200; s += 2) expected.push_back(s);
    // After slot 199 the cursor wraps to 0 and the search begins at 1, which is taken, so the even
    // slots follow from 2. Slot 0 comes last, once the cursor has reached 199.
    for (size_t s = 2; s < 200; s += 2) expected.push_back(s);
    expected.push_back(0);

    std::vector<size_t> got;
    for (int n = 0; n < 200; ++n) {
        const size_t s = e.allocate();
        got.push_back(s);
        // allocate() does not mark the slot as taken; without this write a later round could hand
        // it out again.
        e.slots[s] = fade::Fade{{}, n, 0, 5, 0};
    }
    EXPECT_EQ(got, expected);
}

TEST(EffectTable, FullTableHandsOutTheSpareSlotAndTheLastWriteWins) {
    Effects e;
    // The last field is the hold, which keeps these particles in place when the table is stepped
    // further down.
    for (size_t s = 0; s < 200; ++s) e.slots[s] = blood::Bleed{{0, 0, int32_t(s)}, {}, {}, 5, 1};
    e.cursor = 57;
    e.link = 3;
    e.gun = GunEffect{GunPart::Hit, {1, 2, 3}};
    EXPECT_EQ(e.allocate(), Effects::kSpare);
    e.slots[Effects::kSpare] = fade::Fade{{1, 1, 1}, 1, 0, 5, 0};
    e.link.reset();
    // Still the spare slot, although it was just written: the search does not look at whether it
    // is occupied. The second call stamps it again, this time with no link.
    EXPECT_EQ(e.allocate(), Effects::kSpare);
    e.slots[Effects::kSpare] = fade::Fade{{2, 2, 2}, 2, 0, 5, 0};
    // Handing out the spare slot leaves the cursor alone, so the next search starts from the same
    // place.
    EXPECT_EQ(e.cursor, 57u);
    EXPECT_EQ(e.links[Effects::kSpare], std::nullopt);
    EXPECT_EQ(e.gun_effects[Effects::kSpare], e.gun);

    // The spare slot is never advanced nor drawn.
    EffectWorld world;
    world.effects = e;
    world.effects.gun.reset();
    ASSERT_TRUE(world.tick().ok());
    EXPECT_EQ(world.effects.slots[Effects::kSpare], (std::optional<Effect>{fade::Fade{{2, 2, 2}, 2, 0, 5, 0}}));
    // A fade that was stepped would have left an entry here.
    EXPECT_TRUE(world.effects.fades.empty());
}

// The search runs from the slot after the cursor round to the cursor
// itself, skipping the slot being advanced.
TEST(EffectTable, SearchWrapsRoundToTheCursor) {
    struct Case {
        size_t cursor;
        size_t free;
        std::optional<size_t> busy;
        size_t slot;
        size_t next;
    };
    // The columns are cursor, the one free slot, the slot being stepped, the expected slot and the
    // expected cursor. Cursor 457 is taken modulo 200 and acts as 57. When the one free slot is
    // being stepped the spare slot comes back, and the cursor keeps its value.
    const Case cases[] = {
        {57, 58, {}, 58, 59},    {57, 199, {}, 199, 0},   {57, 0, {}, 0, 1},
        {57, 56, {}, 56, 57},    {57, 57, {}, 57, 58},    {199, 0, {}, 0, 1},
        {199, 199, {}, 199, 0},  {0, 0, {}, 0, 1},        {0, 1, {}, 1, 2},
        {457, 57, {}, 57, 58},   {457, 58, {}, 58, 59},   {57, 56, 56, Effects::kSpare, 57},
        {199, 0, 0, Effects::kSpare, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.free);
        Effects e;
        for (size_t s = 0; s < Effects::kLive; ++s)
            if (s != c.free) e.slots[s] = fade::Fade{{}, 1, 0, 5, 0};
        e.cursor = c.cursor;
        e.current_slot = c.busy;
        EXPECT_EQ(e.allocate(), c.slot);
        EXPECT_EQ(e.cursor, c.next);
    }
}

// The search tests several slots at a time; slot by slot round from the
// cursor it must pick the same one, whatever the table's filling.
TEST(EffectTable, SearchPicksTheFirstFreeSlotRoundFromTheCursor) {
    const auto expected = [](const Effects& e) {
        // kEntries is no valid slot number, so without a busy slot the comparison below never
        // matches.
        const size_t busy = e.current_slot.value_or(Effects::kEntries);
        size_t c = e.cursor % Effects::kLive;
        // kLive steps starting after the cursor end on the cursor's own slot, so each slot is
        // tested once.
        for (size_t tries = 0; tries < Effects::kLive; ++tries) {
            c = c == Effects::kLive - 1 ? 0 : c + 1;
            if (!e.slots[c] && c != busy) return c;
        }
        return Effects::kSpare;
    };
    uint32_t seed = 12345;
    const auto draw = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short period, so they are shifted out.
        // The fixed seed gives the same tables in each run.
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        Effects e;
        // From nearly empty to full, sometimes with one free run.
        const uint32_t taken = draw(101);
        for (size_t s = 0; s < Effects::kLive; ++s)
            if (draw(100) < taken) e.slots[s] = fade::Fade{{}, 1, 0, 5, 0};
        // In a table that came out full this makes a single hole, the hardest case to find.
        if (round % 5 == 0) e.slots[draw(Effects::kLive)].reset();
        // A third of the time the cursor may go up to 999, which also tests the reduction to the
        // table's range.
        e.cursor = draw(3) == 0 ? draw(1000) : draw(Effects::kLive);
        if (draw(2) == 0) {
            // The slot being advanced is empty while it steps, often right
            // where the search would otherwise stop.
            const size_t busy = draw(3) == 0 ? expected(e) : draw(Effects::kLive);
            if (busy < Effects::kLive) {
                e.slots[busy].reset();
                e.current_slot = busy;
            }
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " cursor " << e.cursor);
        // Worked out before allocate(), which moves the cursor, and after the busy slot is set,
        // which may change the answer.
        const size_t want = expected(e);
        const size_t cursor = want == Effects::kSpare ? e.cursor : (want == Effects::kLive - 1 ? 0 : want + 1);
        ASSERT_EQ(e.allocate(), want);
        ASSERT_EQ(e.cursor, cursor);
    }
}

TEST(EffectTable, AllocationCopiesTheCurrentLinkAndGun) {
    Effects e;
    e.link = 12;
    e.gun = GunEffect{GunPart::Miss, {0, 0, -4096}};
    const size_t a = e.allocate();
    // Clearing the current values must not reach back to slot a, which got its own copies when it
    // was allocated.
    e.link.reset();
    e.gun.reset();
    const size_t b = e.allocate();
    EXPECT_EQ(e.links[a], std::optional<size_t>(12));
    EXPECT_EQ(e.gun_effects[a], (std::optional<GunEffect>{GunEffect{GunPart::Miss, {0, 0, -4096}}}));
    EXPECT_EQ(e.links[b], std::nullopt);
    EXPECT_EQ(e.gun_effects[b], std::nullopt);
}

TEST(EffectTable, ASpawnDuringThePassNeverTakesTheSlotBeingAdvanced) {
    // A water ring in slot 1 throws its six drops while slot 1 is empty and
    // the cursor points just before it.
    EffectWorld world;
    world.effects.slots[1] = splash::Splash{{morvek_test::kFloorX, 0, 3000}, 100, 40, 4, 0, 0};
    // The search first meets slot 1, which looks free. Skipping it gives 2, and then every second
    // slot up to 12 for the six drops. A drop placed in slot 1 would collide with the ring when
    // that is put back.
    world.effects.cursor = 0;
    ASSERT_TRUE(world.tick().ok());
    ASSERT_TRUE(world.effects.slots[1]);
    EXPECT_TRUE(std::holds_alternative<splash::Splash>(*world.effects.slots[1]));
    for (size_t s : {2, 4, 6, 8, 10, 12}) {
        ASSERT_TRUE(world.effects.slots[s]) << s;
        EXPECT_TRUE(std::holds_alternative<blood::Bleed>(*world.effects.slots[s])) << s;
    }
}

TEST(EffectTable, ResetKeepsOnlyTextureScrolls) {
    Effects e;
    const auto kinds = morvek_test::every_kind();
    for (size_t k = 0; k < kinds.size(); ++k) {
        // Three apart, so that kind 11, the texture scroll, ends up in slot 33.
        e.slots[k * 3] = kinds[k];
        e.links[k * 3] = k;
    }
    e.slots[Effects::kSpare] = kinds[0];
    e.cursor = 77;
    e.sounds = {{{1, 2, 3}, 4}};
    const Effects before = e;
    e.reset();
    for (size_t s = 0; s < Effects::kLive; ++s) {
        if (s == 33)
            EXPECT_EQ(e.slots[s], before.slots[s]);
        else
            EXPECT_FALSE(e.slots[s]) << s;
    }
    EXPECT_EQ(e.tag(33), 11);
    EXPECT_EQ(e.slots[Effects::kSpare], before.slots[Effects::kSpare]);
    // Links stay even where the effect is gone. This does no harm to later spawns, because
    // allocation writes the slot's link anew.
    EXPECT_EQ(e.links, before.links);
    EXPECT_EQ(e.cursor, 77u);
    EXPECT_EQ(e.sounds, before.sounds);
}

TEST(EffectTable, TagsAreKindNumbersAndMinusOneWhenEmpty) {
    Effects e;
    const auto kinds = morvek_test::every_kind();
    for (size_t k = 0; k < kinds.size(); ++k) e.slots[k] = kinds[k];
    for (size_t k = 0; k < kinds.size(); ++k) EXPECT_EQ(e.tag(k), int16_t(k));
    // The twelve kinds fill slots 0 to 11, so 12 is the first empty one.
    EXPECT_EQ(e.tag(12), -1);
    EXPECT_EQ(e.active_slots().size(), 200u);
}

TEST(EffectTable, BeginTickEmptiesTheUpdateListsAndKeepsTheirStorage) {
    Effects e;
    e.sound_owners = {{0, 1}};
    e.drawings.resize(3);
    e.billboards.resize(3);
    e.bolts.resize(1);
    e.shadows.resize(1);
    e.wires.resize(1);
    e.lines.resize(1);
    e.corpse_shadows.resize(1);
    e.sounds.resize(1);
    e.damage_flashes.resize(1);
    e.rumbles.resize(1);
    e.fades.resize(1);
    e.texture_moves.resize(1);
    e.slots[4] = fade::Fade{};
    e.link = 2;
    e.cursor = 9;
    const size_t capacity = e.drawings.capacity();
    e.begin_tick();

    // Comparing whole tables catches any of the lists filled above that is not emptied, and also a
    // change to the slots, the link or the cursor.
    Effects expected;
    expected.slots[4] = fade::Fade{};
    expected.link = 2;
    expected.cursor = 9;
    EXPECT_EQ(e, expected);
    // An unchanged capacity means that the next update can fill the list again without allocating.
    EXPECT_EQ(e.drawings.capacity(), capacity);
}

TEST(EffectView, ProjectsTheOffsetFromTheEyeCutTo16Bits) {
    View view;
    view.eye = {100, 0, 0};
    struct Case {
        const char* what;
        Vector3<int32_t> point;
        uint16_t depth4;
    };
    // The depth is a quarter of the z offset: 1000 gives 250. An offset of 70000 wraps to 4464 and
    // gives 1116, and a point behind the eye gives 0.
    const Case cases[] = {
        {"straight ahead", {100, 0, 1000}, 250},
        {"beyond 16 bits the offset wraps", {100, 0, 70000}, (70000 - 65536) / 4},
        {"behind the eye", {100, 0, -100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const View::Projection p = view.project(c.point);
        EXPECT_EQ(p.depth4, c.depth4);
        EXPECT_EQ(p.screen, (std::array<int16_t, 2>{0, 0}));
    }
    // The view matrix's translation plays no part.
    view.matrix.translation = {0, 0, 5000};
    EXPECT_EQ(view.project({100, 0, 1000}).depth4, 250);
}

TEST(EffectSprite, BillboardAlwaysDrawRecordOnlyInRange) {
    struct Case {
        int32_t z;
        std::optional<Drawing> drawn;
    };
    const SmokeImage image{1};
    Drawing near;
    near.graphic = image;
    // d = 96 / 16 - 5 = 1: 1024 x 300 cut to 16 bits.
    near.scale = {-20480, -20480};
    near.colour = {100, 100, 100};
    near.rotation = 7;
    near.depth = 1;
    Drawing far = near;
    // The divisor is 20015 / 16 - 5 = 1245, and 246.7 is cut to 246.
    far.scale = {246, 246};  // 307200 / 1245
    far.depth = 1245;
    // At 95 the divisor 95 / 16 - 5 would be 0, and at 20016 it would be 1246, one past the limit.
    // Both sides of each limit are tested.
    const Case cases[] = {{95, std::nullopt}, {96, near}, {20015, far}, {20016, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        Effects e;
        e.sprite(image, {0, 0, c.z}, 4096, 100, 7, Matrix{});
        // The billboard is kept even out of range, with the world position and the size unchanged.
        ASSERT_EQ(e.billboards.size(), 1u);
        EXPECT_EQ(e.billboards[0], (Billboard{std::nullopt, image, {0, 0, c.z}, {4096, 4096}, {100, 100, 100}, 7}));
        if (c.drawn) {
            ASSERT_EQ(e.drawings.size(), 1u);
            EXPECT_EQ(e.drawings[0], *c.drawn);
        } else {
            EXPECT_TRUE(e.drawings.empty());
        }
    }
}

TEST(EffectSprite, SeenThroughATurnedMovedView) {
    // The record is that of the view composed with the sprite's position.
    const math::Math& math = morvek_test::synthetic_math();
    Matrix view;
    view.rotation = math.rotate_yxz({-200, 700, 0});
    view.translation = {-1500, 800, 2500};
    int drawn = 0;
    for (const Vector3<int32_t> position : {Vector3<int32_t>{3000, -400, 1200}, {-70000, 12, 90000}, {5, 5, -4000}}) {
        SCOPED_TRACE(testing::PrintToString(position));
        Matrix at;
        at.translation = position;
        const Matrix composed = Matrix::compose(view, at);
        Effects e;
        e.sprite(FireImage{1}, position, 12288, 128, -9, view);
        // The depth that decides about drawing is the z of the composed translation, not the
        // sprite's own z.
        const int32_t z = composed.translation.z;
        if (z < 96 || z > 20015) {
            EXPECT_TRUE(e.drawings.empty());
            continue;
        }
        const visibility::Screen s = visibility::project(composed, {0, 0, 0});
        ASSERT_EQ(e.drawings.size(), 1u);
        EXPECT_EQ(e.drawings[0].screen, (std::array<int16_t, 2>{s.screen_x(), s.screen_y()}));
        EXPECT_EQ(e.drawings[0].depth, z / 16 - 5);
        // 3072 is a quarter of the size 12288, the same quartering that makes 1024 out of 4096.
        EXPECT_EQ(e.drawings[0].scale[0], int16_t(3072 * 300 / (z / 16 - 5)));  // cut to 16 bits
        ++drawn;
    }
    // Makes sure that the comparison was really made for two of the three positions and not
    // skipped for all.
    EXPECT_EQ(drawn, 2);
}

TEST(EffectSprite, StandardDrawRecordRule) {
    struct Case {
        uint16_t depth4;
        int32_t size;
        std::optional<std::pair<int32_t, int16_t>> scale_and_depth;
    };
    // The scale is size * 300 / depth4, cut to 16 bits, and 1 is added after the cut. For 4096 at
    // 37 that is 33210, cut to -32326, then -32325. A negative size rounds towards zero: -1228.8
    // becomes -1228. The stored depth is a quarter of depth4 but at most 1249, so 6000 gives 1249
    // and not 1500. At 36 and below nothing is drawn.
    const Case cases[] = {
        {36, 4096, std::nullopt},
        {37, 4096, {{-32326 + 1, 9}}},  // 33210 cut to 16 bits
        {37, 8192, {{885 + 1, 9}}},  // 66421 cut to 16 bits
        {1000, -4096, {{-1228 + 1, 250}}},
        {6000, 4096, {{204 + 1, 1249}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth4 << " " << c.size);
        Effects e;
        e.draw_standard(ImpactImage{3}, {{5, -6}, c.depth4}, c.size, {1, 2, 3}, 40);
        if (!c.scale_and_depth) {
            EXPECT_TRUE(e.drawings.empty());
            continue;
        }
        ASSERT_EQ(e.drawings.size(), 1u);
        // Both axes get the same scale.
        const auto [s, depth] = *c.scale_and_depth;
        EXPECT_EQ(e.drawings[0], (Drawing{std::nullopt, ImpactImage{3}, {5, -6}, {s, s}, {1, 2, 3}, 40, depth}));
    }
}

// ---------------------------------------------------------------------------
// Random draws of the spawners

TEST(EffectSpawners, RandomDrawCounts) {
    using Spawn = std::function<void(EffectWorld&)>;
    struct Case {
        const char* what;
        Spawn spawn;
        uint64_t draws;
    };
    // The fields are life, radius, count and colour, so the cases below can switch off one range
    // at a time.
    const blood::BleedSpec spec{30, 100, 4, {1, 2, 3}};
    const auto at = EffectWorld::floor_point(3000, -500);
    // Spawners share one generator, so a draw too many or too few would shift everything spawned
    // afterwards. A range of zero takes no draw: each scattered bleed needs three for its place,
    // three for its speed and one for its life, so four of them take 28, and 16 when the radius or
    // the speed is 0. The statuses are dropped, but a blood call that failed at its terrain lookup
    // would show up as a count of 0.
    const Case cases[] = {
        {"blood, spread above 1", [&](EffectWorld& w) { (void)w.effects.blood(at, 3, 10, w.random, w.terrain, w.cursor); }, 21},
        {"blood, spread 1", [&](EffectWorld& w) { (void)w.effects.blood(at, 3, 1, w.random, w.terrain, w.cursor); }, 21},
        {"blood, spread 0", [&](EffectWorld& w) { (void)w.effects.blood(at, 3, 0, w.random, w.terrain, w.cursor); }, 18},
        {"gore", [&](EffectWorld& w) { (void)w.effects.gore(w.body, {}, {}, 4, w.random, w.scene); }, 3},
        {"new smoke", [&](EffectWorld& w) { (void)w.effects.new_smoke(at, {}, 10, false, w.random); }, 3},
        {"new smoke, jittered", [&](EffectWorld& w) { (void)w.effects.new_smoke(at, {}, 10, true, w.random); }, 7},
        {"smoke", [&](EffectWorld& w) { (void)w.effects.smoke(at, {}, 3, 10, w.random); }, 21},
        {"single smoke", [&](EffectWorld& w) { (void)w.effects.smoke_single(at, {}, 10, w.random); }, 3},
        {"smoke burst, spread", [&](EffectWorld& w) { w.effects.smoke_burst(at, 50, 2, 5, w.random); }, 20},
        {"smoke burst, no spread", [&](EffectWorld& w) { w.effects.smoke_burst(at, 0, 2, 5, w.random); }, 10},
        {"explosion", [&](EffectWorld& w) { w.effects.explosion(at, {}, w.random); }, 141},
        {"embers", [&](EffectWorld& w) { (void)w.effects.embers(at, {10, 10, 10}, 4, w.random); }, 24},
        {"impact", [&](EffectWorld& w) { w.effects.impact(at, 100, 1, w.random); }, 1},
        {"bleeds", [&](EffectWorld& w) { w.effects.bleeds(at, {}, spec, w.random); }, 16},
        {"bleeds, radius 0", [&](EffectWorld& w) { w.effects.bleeds(at, {}, {30, 0, 4, {}}, w.random); }, 4},
        {"bleeds, life 7 (range 7)", [&](EffectWorld& w) { w.effects.bleeds(at, {}, {7, 5, 4, {}}, w.random); }, 16},
        {"bleeds, life 0", [&](EffectWorld& w) { w.effects.bleeds(at, {}, {0, 5, 4, {}}, w.random); }, 12},
        {"scatter", [&](EffectWorld& w) { w.effects.scatter_bleeds(at, 10, spec, w.random); }, 28},
        {"scatter, radius 0", [&](EffectWorld& w) { w.effects.scatter_bleeds(at, 10, {30, 0, 4, {}}, w.random); }, 16},
        {"scatter, speed 0", [&](EffectWorld& w) { w.effects.scatter_bleeds(at, 0, spec, w.random); }, 16},
        {"scatter, life 1", [&](EffectWorld& w) { w.effects.scatter_bleeds(at, 0, {1, 0, 4, {}}, w.random); }, 4},
        {"scatter, life 0", [&](EffectWorld& w) { w.effects.scatter_bleeds(at, 0, {0, 0, 4, {}}, w.random); }, 0},
        {"bleed", [&](EffectWorld& w) { w.effects.bleed(at, {}, 5, {}); }, 0},
        {"splash", [&](EffectWorld& w) { w.effects.splash(at, 1, 1, 4); }, 0},
        {"flash", [&](EffectWorld& w) { w.effects.flash(std::nullopt, at, 1, 4); }, 0},
        {"fade", [&](EffectWorld& w) { w.effects.fade({}, 0, 0); }, 0},
        {"impact_ex", [&](EffectWorld& w) { w.effects.impact_ex({}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so that the call counter starts at 0.
        EffectWorld world;
        c.spawn(world);
        EXPECT_EQ(world.random.calls, c.draws);
    }
}

// ---------------------------------------------------------------------------
// Stored forms

// A table with every kind in its slots, every graphic in its output and
// every list filled.
Effects busy_table() {
    Effects e;
    const auto kinds = morvek_test::every_kind();
    for (size_t k = 0; k < kinds.size(); ++k) {
        // Seven apart, which spreads the kinds over slots 1 to 78 with empty slots between them.
        // The values must also pass the decoder's checks, or the round trip would be refused.
        e.slots[k * 7 + 1] = kinds[k];
        e.links[k * 7 + 1] = k;
        e.gun_effects[k * 7 + 1] = GunEffect{GunPart(k % 3), {int32_t(k), -1, 4096}};
    }
    // The spare slot is part of the stored form, so it is filled too.
    e.slots[Effects::kSpare] = kinds[4];
    const auto graphics = morvek_test::every_graphic();
    for (size_t g = 0; g < graphics.size(); ++g) {
        // Drawings carry a link and billboards none, so both forms of the optional field are
        // stored.
        e.drawings.push_back({g, graphics[g], {int16_t(g), -2}, {4096, int32_t(g)}, {1, 2, 3}, -7, 1249});
        e.billboards.push_back({std::nullopt, graphics[g], {1, -2, 3}, {8192, 4096}, {9, 8, 7}, 409600});
    }
    e.sound_owners = {{0, 5}};
    e.link = 5;
    e.gun = GunEffect{GunPart::Hit, {0, 0, 1}};
    e.bolts = {lightning::Bolt{{1, 2, 3}, {4, 5, 6}, {{1, 2, 3}, {2, 3, 4}}, {255, 255, 128}}};
    e.shadows = {Shadow{2, {1, -2, 3}, {0, 1024, 0}, 2048}};
    e.wires.resize(1);
    e.wires[0].points = {{1, 2, 3}};
    e.wires[0].drawn_hook = std::pair{Matrix{}, true};
    e.lines = {Line{{{{1, 2}, {-3, 4}}}, 100, {5, 6, 7}}};
    e.corpse_shadows = {Shadow{3, {0, 0, 0}, {1, 2, 3}, 4096}};
    e.sounds = {{{0, 0, 0}, 49}, {{1, -2, 3}, 55}};
    e.damage_flashes = {{10, -20, 30}};
    e.rumbles = {Rumble{1, RumbleAction::Detection, 200, 12, 30}};
    e.fades = {{5, {1, 2, 3}}};
    e.texture_moves = {texture::TextureMove{{1, 2, 3, 4}, {5, 6}}};
    e.cursor = 199;
    // Slot 8 is one of the filled ones. A table saved in the middle of a pass has to keep this
    // number too.
    e.current_slot = 8;
    return e;
}

TEST(EffectsStoredForm, RoundTripsEveryKindAndGraphic) {
    const Effects e = busy_table();
    const auto bytes = codec::encode(e);
    const auto back = codec::decode<Effects>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, e);
    // The JSON form has its own reader, so a field lost in one form need not be missing in the
    // other.
    const auto json = morvek_test::json_round_trip(e);
    ASSERT_TRUE(json.ok()) << json.error();
    EXPECT_EQ(*json, e);
}

TEST(EffectsStoredForm, HandWrittenBytes) {
    EXPECT_EQ(codec::encode(std::optional<Effect>{}), (std::vector<uint8_t>{0}));
    // Kind 9, then colour, value, start, end (zig-zag varints) and state.
    const std::optional<Effect> fade = fade::Fade{{1, 2, 3}, 4, -5, 64, 1};
    // The leading 1 says that the slot is filled. Then 4 becomes 8, -5 becomes 9, and 64 becomes
    // 128, which needs the two bytes 0x80 0x01.
    const std::vector<uint8_t> fade_bytes{1, 9, 1, 2, 3, 8, 9, 0x80, 0x01, 1};
    EXPECT_EQ(codec::encode(fade), fade_bytes);
    EXPECT_EQ(codec::decode<std::optional<Effect>>(fade_bytes).value(), fade);

    // The empty table: three lists of 201 absent entries, 13 empty lists,
    // no link, no gun, cursor 0 and no current slot.
    std::vector<uint8_t> empty;
    const auto absent_201 = [&] {
        // The length 201 as a varint: 73 with the continuation bit set is 0xC9, followed by 1 for
        // the remaining 128.
        empty.insert(empty.end(), {0xC9, 0x01});
        empty.insert(empty.end(), 201, 0);
    };
    absent_201();                // slots
    absent_201();                // links
    // Both are a single zero, one for a list of length 0 and one for an absent value. The order of
    // these blocks has to follow the order in which the fields are stored.
    empty.insert(empty.end(), {0, 0});  // sound_owners, link
    absent_201();                // gun_effects
    empty.push_back(0);          // gun
    empty.insert(empty.end(), 12, 0);  // drawings .. texture_moves
    empty.insert(empty.end(), {0, 0});  // cursor, current_slot
    EXPECT_EQ(codec::encode(Effects{}), empty);
    EXPECT_EQ(codec::decode<Effects>(empty).value(), Effects{});

    // An unknown kind is refused.
    EXPECT_FALSE(codec::decode<std::optional<Effect>>(std::vector<uint8_t>{1, 12}).ok());
}

TEST(EffectsStoredForm, RefusesSlotListsOfAnotherLength) {
    struct Case {
        const char* what;
        std::function<void(Effects&)> damage;
        std::string message;
    };
    // The encoder writes whatever length it finds, which lets the damaged table reach the decoder.
    // Both too few and too many entries are refused.
    const Case cases[] = {
        {"200 slots", [](Effects& e) { e.slots.resize(200); }, "Effect table `slots` has 200 entries instead of 201"},
        {"202 links", [](Effects& e) { e.links.resize(202); }, "Effect table `links` has 202 entries instead of 201"},
        {"no gun effects", [](Effects& e) { e.gun_effects.clear(); },
         "Effect table `gun_effects` has 0 entries instead of 201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Effects e = busy_table();
        c.damage(e);
        const auto binary = codec::decode<Effects>(codec::encode(e));
        ASSERT_FALSE(binary.ok());
        EXPECT_EQ(binary.error(), c.message);
        const auto json = morvek_test::json_round_trip(e);
        ASSERT_FALSE(json.ok());
        // Only the start is compared, because the JSON reader may add more text after the message.
        EXPECT_EQ(json.error().substr(0, c.message.size()), c.message);
    }
}

TEST(EffectsStoredForm, RefusesStoredDivisorsOfZero) {
    struct Case {
        const char* what;
        Effect effect;
        std::string message;  // empty: accepted
    };
    const auto scroll = [](std::array<uint16_t, 4> texture, std::array<uint16_t, 2> source) {
        return texture::TextureScroll{{0, 0}, {16, 0}, texture, source};
    };
    wire::FlyWire still;
    // A duration of 0 is written out rather than left to the default, so the case does not depend
    // on that default.
    still.duration = 0;
    wire::FlyWire flying;
    flying.duration = 1;
    const std::string equal_ends = "Screen fade starts and ends on the same update";
    const std::string zero_size = "Scrolling texture has a zero width or height";
    // Equal ends are refused while fading in (state 0) or out (state 2), but accepted while
    // holding (state 1). Video memory is 1024 wide and 512 high: 960 + 64 and 448 + 64 just fit,
    // and 961 + 64 does not. The tiling area is twice the texture's size in both directions, so
    // 896 + 128 fits, while 449 + 64 and 993 + 32 each go one too far.
    const Case cases[] = {
        {"fade in, end = start", fade::Fade{{1, 1, 1}, 0, 40, 40, 0}, equal_ends},
        {"holding, end = start", fade::Fade{{1, 1, 1}, 0, 40, 40, 1}, ""},
        {"fade out, end = start", fade::Fade{{1, 1, 1}, 0, 40, 40, 2}, equal_ends},
        {"fade in, end after start", fade::Fade{{1, 1, 1}, 0, 40, 45, 0}, ""},
        {"rope of duration 0", still, "Thrown rope has a zero flight time"},
        {"rope of duration 1", flying, ""},
        {"scroll of width 0", scroll({0, 0, 0, 16}, {0, 256}), zero_size},
        {"scroll of height 0", scroll({0, 0, 16, 0}, {0, 256}), zero_size},
        {"scroll at the edge", scroll({960, 448, 64, 64}, {896, 384}), ""},
        {"scroll past the right edge", scroll({961, 0, 64, 16}, {0, 256}),
         "Scrolling texture 64x16 at (961, 0) lies outside video memory"},
        {"tiling past the bottom", scroll({0, 0, 16, 32}, {0, 449}),
         "Scrolling texture tiling at (0, 449) lies outside video memory"},
        {"tiling past the right edge", scroll({0, 0, 16, 32}, {993, 0}),
         "Scrolling texture tiling at (993, 0) lies outside video memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One effect alone in slot 17, so that a refusal can come only from that effect.
        const Effects e = morvek_test::effects_with({{17, c.effect}});
        const auto binary = codec::decode<Effects>(codec::encode(e));
        const auto json = morvek_test::json_round_trip(e);
        if (c.message.empty()) {
            EXPECT_TRUE(binary.ok()) << binary.error();
            EXPECT_TRUE(json.ok()) << json.error();
        } else {
            EXPECT_EQ(binary.error(), c.message);
            // The JSON reader adds where it stood.
            EXPECT_EQ(json.error().substr(0, c.message.size()), c.message);
        }
    }
}

}  // namespace
}  // namespace morvek_core::effects
