/*
 * Follows a decoy through its life: it settles, unfolds in smoke, grows to full size, stands as a
 * body that can be knocked about, draws guards to itself, and is destroyed or sinks. lying() and
 * standing() enter that life at a chosen phase, settle() restores the resting position and renews
 * the contacts, and process() runs one item update. The count in items.decoys is shared by all
 * decoys and limits them to three, so a decoy that unfolds or goes away has to change it exactly
 * once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/actor/context.h"
#include "core/collision.h"
#include "core/items/items.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using morvek_test::kWaterX;
using state::Behavior;
using state::Used;

constexpr size_t kDecoySlot = 6;
// Clear of the cast's bodies.
constexpr Vector3<int32_t> kSpot{kFloorX, 0, 1200};
// Between the hero (z 3000) and the guard (z 5000).
constexpr Vector3<int32_t> kBetween{kFloorX, 0, 4500};

struct Decoys : ::testing::Test {
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    Item& item(size_t slot = kDecoySlot) { return world().items.items[slot]; }
    actor::Actor& hero() { return world().actor(world().hero); }
    actor::Actor& guard() { return world().actor(world().guard); }

    // A decoy lying still at `at`, unturned.
    void lying(size_t slot, state::Decoy phase, uint8_t count, uint8_t hits, const Vector3<int32_t>& at = kSpot) {
        // The decoy belongs to the hero both as the item's user and in its own record. The fields
        // below are set after the slot is occupied, so these are the values the update meets.
        world().occupy(slot, Behavior{Used<state::Decoy>{world().hero, phase}}, Kind::Decoy, at);
        item(slot).rolling = {std::nullopt, {}, rolling::Status::Rest};
        item(slot).rotation = {};
        item(slot).count = count;
        item(slot).decoy = {hits, world().hero};
    }
    // A decoy standing as it stands once unfolded: its body, counted in `decoys`.
    void standing(size_t slot, uint8_t count, const Vector3<int32_t>& at = kSpot) {
        lying(slot, state::Decoy::Phase2, count, decoy::kUnfolded, at);
        // Must succeed before the offset is written, because the line that does so dereferences
        // the collision slot which the model gets here.
        ASSERT_TRUE(world().items.contact(slot, 500, 12, world().scene, world().collision).ok());
        // The offset of -250 is kept twice, in the item's body and in the collision slot. Both are
        // set, as they are when a decoy finishes growing, or the two would disagree.
        item(slot).collision.offset_y = -250;
        world().collision.slots[*world().scene.models[item(slot).model].slot].offset[1] = -250;
        // Starting in phase 2 skips the unfolding, which is where a decoy is counted, so the
        // helper counts it instead.
        ++world().items.decoys;
    }
    // The decoy back at rest on its spot, and the collision pass.
    void settle(const Vector3<int32_t>& at = kSpot) {
        // A knock or push leaves the decoy airborne. Putting it back at rest on its spot gives the
        // next update the same starting point, and the pass afterwards supplies the contact that
        // it will answer.
        item().rolling = {std::nullopt, {}, rolling::Status::Rest};
        scene::Model& m = world().scene.models[item().model];
        m.set_local({m.local.rotation, at});
        ASSERT_TRUE(world().collision.compute(world().scene).ok());
    }
    morvek_assets::Status process(size_t slot = kDecoySlot, uint32_t tick = 1) {
        world().items.begin_tick();
        // Cleared so that sounds() holds the sounds of this one update. Effects stay in their
        // slots, so their counts add up over several updates.
        world().effects.sounds.clear();
        auto actors = world().actors();
        auto ctx = world().context();
        return world().items.process(slot, actors, world().intelligence, world().hero, tick, ctx);
    }
    uint16_t phase(size_t slot = kDecoySlot) const { return made->items.items[slot].behavior.phase(); }
};

// The same count field serves three purposes in turn: it counts down the settling (3, 2, 1),
// counts up the growth (0 to 16), and then counts down to the next scan for guards (from 3).
TEST_F(Decoys, SettlesUnfoldsInSmokeAndGrowsToFullSize) {
    lying(kDecoySlot, state::Decoy::Phase0, 3, decoy::kFolded, kBetween);
    item().rotation = {0, 1024, 30};
    // Settling: the icon over it.
    for (uint8_t left : {2, 1}) {
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(item().count, left);
        EXPECT_EQ(phase(), 0);
        EXPECT_EQ(world().items.drawings.size(), 1u);
        EXPECT_TRUE(world().sounds().empty());
    }
    const uint64_t calls = world().random.calls;
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{35}));
    EXPECT_EQ(world().effects.sounds[0].first, kBetween);
    EXPECT_EQ(world().effects_of<effects::smoke::Smoke>(), 10u);
    // Ten puffs of smoke at seven draws each, 70 in all.
    EXPECT_EQ(world().random.calls, calls + 10 * 7);
    EXPECT_EQ(item().decoy.hits, 3);
    EXPECT_EQ(world().items.decoys, 1);
    EXPECT_EQ(item().count, 0);

    // Growing: a sixteenth more every update, drawn through draw slot 2.
    const math::Rotation turned = world().math.rotate_yxz({0, 1024, 30});
    // The scale is 256 per step: 256 of 4096 is a sixteenth on the first update, and 4096 on the
    // sixteenth leaves the matrix as it was turned.
    for (uint8_t u = 1; u <= 16; ++u) {
        SCOPED_TRACE(int(u));
        ASSERT_TRUE(process().ok());
        const scene::Model& m = world().scene.models[item().model];
        EXPECT_EQ(m.local.rotation, Items::decoy(turned, 256 * u));
        EXPECT_EQ(m.tick, 0u);
        EXPECT_EQ(m.local.translation, kBetween);
        EXPECT_EQ(world().items.models.size(), 1u);
        if (u < 16) {
            EXPECT_EQ(item().count, u);
            EXPECT_EQ(phase(), 1);
            // Until it is fully grown the decoy has no collision slot, so nothing can touch it
            // yet.
            EXPECT_FALSE(m.slot);
        }
    }
    EXPECT_EQ(phase(), 2);
    // Three is the short wait before the first scan; later waits are 30.
    EXPECT_EQ(item().count, 3);
    EXPECT_EQ(item().collision, (Body{12, false, 500, -250}));
    const scene::Model& m = world().scene.models[item().model];
    ASSERT_TRUE(m.slot);
    const collision::Slot& body = world().collision.slots[*m.slot];
    EXPECT_EQ(body.offset[1], -250);
    EXPECT_EQ(body.extent, (std::array<int16_t, 3>{500, 500, 500}));
    EXPECT_EQ(body.kind, 12);
    // Still one: the decoy was counted when it unfolded and must not be counted again when it is
    // full grown.
    EXPECT_EQ(world().items.decoys, 1);
}

TEST_F(Decoys, AFourthIsRefusedAsAPickupForItsOwner) {
    // Slots 1 to 3 stand at z 1500, 2000 and 2500, which fills the limit of three before the
    // fourth unfolds.
    for (size_t s : {1, 2, 3}) standing(s, 20, {kFloorX, 0, 1000 + 500 * int32_t(s)});
    const std::vector<Item> three(world().items.items.begin() + 1, world().items.items.begin() + 4);
    // A count of 1 makes this update the one that unfolds. The refusal comes only after smoke and
    // sound, so those look the same as for an accepted decoy.
    lying(kDecoySlot, state::Decoy::Phase0, 1, decoy::kFolded);
    const uint64_t calls = world().random.calls;
    ASSERT_TRUE(process().ok());
    // The puff and the sound first, then the pickup's scatter.
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{35}));
    EXPECT_EQ(world().effects_of<effects::smoke::Smoke>(), 10u);
    // 70 draws for the smoke and 3 for scattering the pickup.
    EXPECT_EQ(world().random.calls, calls + 10 * 7 + 3);
    EXPECT_TRUE(item().behavior.empty());
    size_t pickups = 0;
    for (const Item& i : world().items.items)
        if (const auto* p = i.behavior.get<state::behavior::Pickup>()) {
            ++pickups;
            EXPECT_EQ(i.kind, Kind::Decoy);
            EXPECT_EQ(p->owner, std::optional<size_t>(world().hero));
            EXPECT_EQ(world().scene.models[i.model].local.translation, kSpot);
        }
    EXPECT_EQ(pickups, 1u);
    EXPECT_EQ(world().items.decoys, 3);
    // The refusal must leave the standing decoys as they were, field by field.
    EXPECT_EQ(std::vector<Item>(world().items.items.begin() + 1, world().items.items.begin() + 4), three);
}

TEST_F(Decoys, ThreeHitsKnockItBackTheFourthDestroysIt) {
    // A count of 20 keeps the scan away during the four updates below, since an update that scans
    // does not answer contacts.
    standing(kDecoySlot, 20);
    guard().target_model = item().model;  // drawn to it earlier
    // A thrown weapon 170 along -x, 330 along +z and level with its body;
    // the knock's divisions go toward zero.
    world().thrown_body({kSpot.x - 170, kSpot.y - 250, kSpot.z + 330});
    // Hits start at 3 and drop by one with each knock. A decoy at 0 still stands, and it is the
    // next hit that destroys it.
    for (uint8_t left : {2, 1, 0}) {
        SCOPED_TRACE(int(left));
        settle();
        const uint64_t calls = world().random.calls;
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(world().sounds(), (std::vector<int16_t>{48}));
        EXPECT_EQ(item().decoy.hits, left);
        EXPECT_EQ(item().rolling.status, rolling::Status::Airborne);
        // The knock points away from the weapon and fits a sixteenth of the distance: 170 / 16 =
        // 10 along +x and 330 / 16 = 20 along -z. Rounding down instead would turn -170 / 16 into
        // -11 and give 11. The rise is a flat -100.
        EXPECT_EQ(item().rolling.velocity, (std::array<int16_t, 3>{10, -100, -20}));
        EXPECT_FALSE(item().rolling.node);
        // A knock draws no random numbers, unlike a push by another body.
        EXPECT_EQ(world().random.calls, calls);
        EXPECT_EQ(phase(), 2);
    }
    settle();
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{35}));
    EXPECT_EQ(world().effects_of<effects::blood::Bleed>(), 30u);
    for (const auto& s : world().effects.slots)
        if (const auto* b = s ? std::get_if<effects::blood::Bleed>(&*s) : nullptr) {
            EXPECT_EQ(b->colour, (effects::Colour{255, 255, 0}));
        }
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(world().items.decoys, 0);
    // The guard it drew is pointed back at the player.
    EXPECT_EQ(guard().target_model, std::optional<size_t>(hero().root_model));
}

// A push sends the decoy away from the other body with some random spread and costs no hits. Class
// 8, the class that grenades carry, is ignored entirely.
TEST_F(Decoys, OtherBodiesPushItAway) {
    struct Case {
        const char* what;
        int16_t class_;
        Vector3<int32_t> offset;  // of the other body's centre from the decoy's
        bool pushed;
        int16_t rise;
    };
    // Up is negative, so the first body is centred 501 above the decoy's centre and gives no hop,
    // while at exactly 500 the hop of -100 still happens.
    const Case cases[] = {
        {"from below -500: no hop", 0, {164, -501, -83}, true, 0},
        {"at -500: a hop", 4, {164, -500, -83}, true, -100},
        {"from the side", 12, {-90, 0, 40}, true, -100},
        {"class 8: nothing", 8, {164, 0, -83}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        standing(kDecoySlot, 20);
        // The offsets are measured from the centre of the decoy's body, which sits 250 above its
        // spot.
        world().thrown_body({kSpot.x + c.offset.x, kSpot.y - 250 + c.offset.y, kSpot.z + c.offset.z}, 100, c.class_);
        settle();
        random::Random copy = world().random;
        const int32_t r1 = copy.next();
        const int32_t r2 = copy.next();
        const uint64_t calls = world().random.calls;
        ASSERT_TRUE(process().ok());
        EXPECT_TRUE(world().sounds().empty());
        EXPECT_EQ(item().decoy.hits, 3);
        if (!c.pushed) {
            EXPECT_EQ(item().rolling.status, rolling::Status::Rest);
            EXPECT_EQ(world().random.calls, calls);
            continue;
        }
        EXPECT_EQ(world().random.calls, calls + 2);
        EXPECT_EQ(item().rolling.status, rolling::Status::Airborne);
        // The spread is 0 to 19, less 10 and less an eighth of the offset, cut toward zero. An
        // offset of 164 gives 20, so x lies between -30 and -11; -83 gives -10, so z lies between
        // 0 and 19.
        EXPECT_EQ(item().rolling.velocity,
                  (std::array<int16_t, 3>{int16_t(r1 % 20 - c.offset.x / 8 - 10), c.rise,
                                          int16_t(r2 % 20 - c.offset.z / 8 - 10)}));
    }
}

TEST_F(Decoys, OnTheScanUpdateAContactIsNotAnswered) {
    // With a count of 1 the next update is the scan. It reloads the count with 30 and leaves the
    // contact unanswered, so hits and rest stay as they were.
    standing(kDecoySlot, 1);
    world().thrown_body({kSpot.x, kSpot.y - 250, kSpot.z + 200});
    settle();
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(world().sounds().empty());
    EXPECT_EQ(item().decoy.hits, 3);
    EXPECT_EQ(item().rolling.status, rolling::Status::Rest);
    EXPECT_EQ(item().count, 30);
    // The next update answers the next pass's contact.
    settle();
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{48}));
    EXPECT_EQ(item().count, 29);
}

// A guard changes its target when the decoy is nearer than its present target and within reach.
// Guards without a target, guards of kind class 8 and the player are left alone.
TEST_F(Decoys, TheScanDrawsGuardsWhoseTargetIsFartherAway) {
    ItemWorld& w = world();
    const size_t hero_root = hero().root_model;
    // The guard at z 5000 aims at the player 2000 away, the decoy 500.
    guard().target_model = hero_root;
    // The second guard at z 7000 aims at the first, 2000 away; the decoy is 2500.
    w.actor(w.second_guard).target_model = guard().root_model;
    // A guard of kind class 8 1000 from the player and 500 from the decoy.
    const size_t boss = w.spawn(morvek_test::kBossKind, {kFloorX, 0, 4000}).value();
    w.actor(boss).target_model = hero_root;
    // A guard beside the decoy with no target.
    const size_t idle = w.spawn(morvek_test::kGuardKind, {kFloorX, 0, 4600}).value();
    // A guard 10,500 from the decoy aiming at the player 12,000 away.
    const size_t far = w.spawn(morvek_test::kGuardKind, {kFloorX, 0, 15000}).value();
    w.actor(far).target_model = hero_root;
    standing(kDecoySlot, 3, kBetween);
    const size_t decoy = item().model;

    // One row per actor, with its target before and after the scan. The far guard shows that being
    // nearer is not enough: 10,500 beats 12,000 and it still keeps its target.
    struct Expect {
        const char* what;
        size_t id;
        std::optional<size_t> before;
        std::optional<size_t> after;
    };
    const Expect expect[] = {
        {"drawn", w.guard, hero_root, decoy},
        {"its target is nearer", w.second_guard, guard().root_model, guard().root_model},
        {"kind class 8", boss, hero_root, hero_root},
        {"no target", idle, std::nullopt, std::nullopt},
        {"too far", far, hero_root, hero_root},
        {"the player", w.hero, std::nullopt, std::nullopt},
    };
    // Two updates without the scan, then the scan.
    for (uint8_t left : {2, 1, 30}) {
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(item().count, left);
        for (const Expect& e : expect) {
            SCOPED_TRACE(e.what);
            // The count is 30 only on the update that scanned, so this value tells which column
            // applies.
            EXPECT_EQ(w.actor(e.id).target_model, left == 30 ? e.after : e.before);
        }
    }
    // The next scan 30 updates later.
    for (int u = 0; u < 29; ++u) ASSERT_TRUE(process().ok());
    // Twenty-nine updates bring the count from 30 to 1 and the thirtieth scans again.
    EXPECT_EQ(item().count, 1);
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().count, 30);
}

TEST_F(Decoys, ADecoyInWaterSinks) {
    // Ten above y 0 with a downward speed of 40, so one update carries the decoy past y 0. The
    // count of 20 keeps the scan out of it.
    standing(kDecoySlot, 20, {kWaterX, -10, 3000});
    guard().target_model = item().model;
    item().rolling = {std::nullopt, {0, 40, 0}, rolling::Status::Airborne};
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(world().items.decoys, 0);
    // Sinking has to release the drawn guard just as destruction does, or its target would go on
    // naming the model of a decoy that is gone.
    EXPECT_EQ(guard().target_model, std::optional<size_t>(hero().root_model));
    EXPECT_TRUE(world().items.models.empty());
}

}  // namespace
}  // namespace morvek_core::items
