// The hit cue carried through the damage: the blow landed, the kill
// counted, the death marked, the player's bleeding, the resurrection charm,
// the struck slot and the controls written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::control::Request;
using Strings = std::vector<std::string>;

constexpr uint32_t kHitCode = 0;

// The player may be hurt only while its pad program drives it, which the
// world passes on as the sheathe flag.
const m2::world::controls::Permissions kVulnerable{true, false, true};

// Every test builds a fresh fight, so no blow or count leaks from one case to the next. The sink
// lives as long as the fight and gathers the calls of all its hits, which lets a test compare the
// whole log at the end.
struct Fight {
    ControlWorld w = hit_world();
    ControlRecord sink;

    Fight() {
        w.world.difficulty = 3;  // the attack's full power
        w.world.controls.dismemberment.enabled = true;
        w.world.controls.dismemberment.player = true;
    }
    // Sends the hit cue for the victim only. The blow has to be staged first with `strike`, which
    // ties the victim to a collision slot; attacker and power come in through that slot, not
    // through this call.
    ControlStep hit(size_t victim) { return cue_step(w, victim, kHitCode, sink, kVulnerable); }
    m2::actor::Actor& actor(size_t slot) { return w.actor(slot); }
};

TEST(Morvek2HitDamage, AGuardsBladeOnThePlayer) {
    Fight f;
    const size_t slot = weapon_slot(f.w, kControlGuardSlot, 40);
    strike(f.w, kControlHeroSlot, slot);
    // The bleeding state is optional, and the check after the hit reads through it, so it must be
    // present before the blow lands.
    f.actor(kControlHeroSlot).bleeding = morvek_core::game::bleeding::State{};
    const ControlStep step = f.hit(kControlHeroSlot);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    const m2::actor::Actor& hero = f.actor(kControlHeroSlot);
    EXPECT_EQ(hero.health, 80);  // 40 at full power, halved in the first areas
    EXPECT_EQ(f.w.world.controls.focus, kControlHeroSlot);
    EXPECT_EQ(step.input.mode, 0);
    // A single-target blade is spent by its landed hit.
    EXPECT_TRUE(f.w.world.collision.slots[slot].flags & m2::collision::kFrozen);
    // The attacker's swing is frozen for the blow: -(40 / 3 + 1).
    EXPECT_EQ(f.actor(kControlGuardSlot).motion.loops, -14);
    EXPECT_TRUE(hero.bleeding->active);
    EXPECT_FALSE(hero.death);
    const Strings texts = sink_texts(f.sink);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "melee_hit"), texts.end());
    // A blow that leaves the victim alive adds nothing to the statistics.
    EXPECT_EQ(f.w.world.statistics, m2::world::Statistics{});
}

// The base loss is 20, a blade of 40 halved. The first detection is free: 2 detections add 30
// percent, 20 * 130 / 100 = 26, while 9 would add 8 * 30 = 240, held to 200, so 20 * 300 / 100 =
// 60.
TEST(Morvek2HitDamage, RepeatedDetectionsRaiseTheDamageToThePlayer) {
    struct Case {
        uint16_t detections;
        int16_t lost;
    };
    // Per detection 30, at most 200: 9 detections give 200 (300 percent in
    // all), 0 and 1 none.
    for (const Case c : {Case{0, 20}, Case{1, 20}, Case{2, 26}, Case{9, 60}}) {
        SCOPED_TRACE(c.detections);
        Fight f;
        f.w.world.ai.damage_escalation = {30, 200};
        // The count is kept on the attacker, not on the player who loses the health.
        f.actor(kControlGuardSlot).encounters.detections = c.detections;
        strike(f.w, kControlHeroSlot, weapon_slot(f.w, kControlGuardSlot, 40));
        const ControlStep step = f.hit(kControlHeroSlot);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(100 - f.actor(kControlHeroSlot).health, c.lost);
    }
}

TEST(Morvek2HitDamage, KillsAreCountedByWhoseHandDealtThem) {
    struct Case {
        const char* name;
        bool mine;       // else the player's blade
        uint32_t flags;  // the victim's
        int16_t health;
        m2::world::Statistics counted;
        uint16_t script;  // from 5
    };
    // In all three cases the first count rises. The player's blade also raises the second for an
    // unaware victim or the third for an armed one; the mine raises neither. With no flags set, a
    // blade of 30 empties 100 health in one blow, whereas the armed victim starts at 1 so that the
    // same blade kills it.
    const Case cases[] = {
        {"the player's blade on an unaware hostile", false, 0, 100, {1, 1, 0, 0}, 0},
        {"on an armed one", false, m2::actor::kWeaponDrawn, 1, {1, 0, 1, 0}, 5},
        {"a guard's mine: credited to nobody", true, 0, 10, {1, 0, 0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fight f;
        // Starting from a script other than 0 makes its release visible: the kill of the unaware
        // hostile clears it, the other two leave it at 5.
        f.w.world.script = 5;
        m2::actor::Actor& victim = f.actor(kControlCivilianSlot);
        victim.kind = kControlHostile;
        victim.flags = c.flags;
        victim.health = c.health;
        const size_t slot = c.mine ? mine_slot(f.w, kControlGuardSlot) : weapon_slot(f.w, kControlHeroSlot, 30);
        strike(f.w, kControlCivilianSlot, slot);
        const ControlStep step = f.hit(kControlCivilianSlot);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(victim.health, 0);
        EXPECT_EQ(f.w.world.statistics, c.counted);
        EXPECT_EQ(f.w.world.script, c.script);
        // A fresh death is marked for dismemberment only while no script
        // holds play.
        EXPECT_EQ(victim.death.has_value(), c.script == 0);
    }
}

TEST(Morvek2HitDamage, AMultiTargetSlotStrikesEachBodyOnce) {
    Fight f;
    const size_t slot = weapon_slot(f.w, kControlGuardSlot, 10);
    f.w.world.collision.slots[slot].multi_target = true;
    // Struck bodies are remembered by the first joint of their rig, not by their actor slot, so
    // that is the value the list must hold.
    const size_t body = f.w.world.instances[kControlHeroSlot].rig.joints[0];
    for (int blow = 0; blow < 2; ++blow) {
        strike(f.w, kControlHeroSlot, slot);
        ASSERT_TRUE(f.hit(kControlHeroSlot).status.ok());
        // Takes the player out of the action the first blow left it in, so both blows meet the
        // body in the same action.
        f.actor(kControlHeroSlot).motion.action = 0;
    }
    // Two landed blows leave one entry: a body already in the list is not added again. The slot
    // also stays unfrozen, unlike a single-target blade, so it can go on to other bodies.
    EXPECT_EQ(f.w.world.collision.slots[slot].hit_targets, std::vector<size_t>{body});
    EXPECT_FALSE(f.w.world.collision.slots[slot].flags & m2::collision::kFrozen);
}

TEST(Morvek2HitDamage, TheCharmBringsThePlayerBackAtTheNearestMarker) {
    for (const bool in_water : {false, true}) {
        SCOPED_TRACE(in_water);
        Fight f;
        // Marker 4 stands before marker 2 in the list, so list order alone cannot settle the tie,
        // and the heights -5 and -7 show which of the two was taken.
        resurrection_ready(f.w, {{4, {3000, -5, 3000}}, {2, {3000, -7, 3000}}, {1, {9000, 0, 9000}}}, {9, 9, 9});
        if (in_water) f.w.world.water.depth = m2::physics::Depth{};
        m2::actor::Actor& hero = f.actor(kControlHeroSlot);
        hero.health = 5;
        hero.bleeding = morvek_core::game::bleeding::State{};
        strike(f.w, kControlHeroSlot, weapon_slot(f.w, kControlGuardSlot, 200));
        // Read before the hit, since the resurrection may add an item to the list.
        const size_t entries = f.w.world.items.entries.size();
        const ControlStep step = f.hit(kControlHeroSlot);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(hero.health, hero.max_health);
        EXPECT_EQ(hero.inventory.resurrections, 0);
        EXPECT_FALSE(hero.death);
        EXPECT_FALSE(hero.bleeding->active);
        // In water the charm is still spent and health still refilled, but no item is added and no
        // script starts, so the checks of the return to a marker are skipped.
        if (in_water) {
            EXPECT_EQ(f.w.world.items.entries.size(), entries);
            EXPECT_EQ(f.w.world.script, 0);
            continue;
        }
        // Markers 2 and 4 lie as far: the lower colour wins; 1 is farther.
        const morvek_core::math::Vector3<int32_t> back{3000, -7, 3000};
        EXPECT_EQ(hero.position, back);
        // The previous position moves along with the current one, so the jump to the marker does
        // not read as a step of movement.
        EXPECT_EQ(hero.previous, back);
        EXPECT_EQ(f.w.world.items.return_point.position, back);
        EXPECT_EQ(step.input.mode, 22);
        EXPECT_EQ(step.input.phase, 3);
        EXPECT_EQ(f.w.world.script, 3);
        EXPECT_TRUE(f.w.world.resurrecting);
        EXPECT_EQ(f.w.world.instances[kControlHeroSlot].instance_state, m2::world::kInstanceHidden);
        ASSERT_EQ(f.w.world.items.entries.size(), entries + 1);
        // The new item is appended, so it is the last entry. `get_if` gives null when the entry
        // holds another kind, hence the assertion before the fields are read.
        const auto* leaf = std::get_if<m2::items::resurrection::Resurrection>(&f.w.world.items.entries.back().state);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->owner, kControlHeroSlot);
        EXPECT_EQ(leaf->attacker, std::optional<uint64_t>(kControlGuardSlot));
        EXPECT_EQ(leaf->floor, 0);  // the probe under the body
        const Strings texts = sink_texts(f.sink);
        // Compares only the start of the text, so the sound's id is fixed while the fields after
        // it may vary.
        EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                               [](const std::string& t) { return t.rfind("SoundPosition { id: 52,", 0) == 0; }),
                  texts.end());
    }
}

}  // namespace

namespace {

// A guard's blade lands on the player every tenth update; in between the
// player's hurt body plays out through the control step.
void trade_blows(Fight& f, size_t slot, int from, int to) {
    // The update number is absolute, not counted from `from`, so a run split at 15 still strikes
    // at 0, 10, 20 and 30, just as an unbroken one does.
    for (int k = from; k < to; ++k) {
        if (k % 10 == 0) {
            // The last landed hit froze this single-target slot; unless the flag is cleared, the
            // blade stays spent. `~` widens to int, so the cast brings the mask back to the width
            // of the flags.
            f.w.world.collision.slots[slot].flags &= uint16_t(~m2::collision::kFrozen);
            strike(f.w, kControlHeroSlot, slot);
            const ControlStep step = f.hit(kControlHeroSlot);
            ASSERT_TRUE(step.status.ok()) << k << ": " << step.status.error();
            continue;
        }
        const ControlStep step = f.w.drive(kControlHeroSlot, f.sink, kVulnerable);
        ASSERT_TRUE(step.status.ok()) << k << ": " << step.status.error();
        // The control step is followed by a separate advance of the motion, and without it the
        // hurt clip would not play on between blows.
        ASSERT_TRUE(f.actor(kControlHeroSlot).motion.advance(*f.w.tables().clips, synthetic_motion_basis(), true).ok());
    }
}

TEST(Morvek2HitDamage, AnExchangeOfBlowsRunsTwiceAndAcrossASaveAlike) {
    namespace codec = morvek_assets::codec;
    Fight first, second, resumed;
    // The slot number from the first fight serves all three, which holds because the fights are
    // set up alike.
    const size_t slot = weapon_slot(first.w, kControlGuardSlot, 10);
    weapon_slot(second.w, kControlGuardSlot, 10);
    weapon_slot(resumed.w, kControlGuardSlot, 10);
    trade_blows(first, slot, 0, 40);
    trade_blows(second, slot, 0, 40);
    EXPECT_EQ(codec::encode(first.w.world), codec::encode(second.w.world));
    EXPECT_EQ(sink_texts(first.sink), sink_texts(second.sink));
    EXPECT_EQ(first.actor(kControlHeroSlot).health, 80);  // four blows of 5
    // Stops five updates after the blow at 10, so the save has to carry a fight in progress and
    // not just a world at rest.
    trade_blows(resumed, slot, 0, 15);
    auto restored = codec::decode<m2::world::World>(codec::encode(resumed.w.world));
    ASSERT_TRUE(restored.ok()) << restored.error();
    // Only the world is replaced. The sink keeps the calls made before the save, so the final log
    // covers both halves and can be matched with the unbroken run's.
    resumed.w.world = std::move(*restored);
    trade_blows(resumed, slot, 15, 40);
    EXPECT_EQ(codec::encode(resumed.w.world), codec::encode(first.w.world));
    EXPECT_EQ(sink_texts(resumed.sink), sink_texts(first.sink));
}

}  // namespace
