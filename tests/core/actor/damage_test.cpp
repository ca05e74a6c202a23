/*
 * Builds small actor worlds, marks an actor as struck and checks what the damage code makes of it.
 * A fixture places the victim and striker, inserts a collision volume with an owner, writes its
 * slot number into the victim's hit_actor and sets kStruck; damage_control then reads these
 * together with the owner. The checks compare health, action, voices, rumbles, the fate of the
 * volume and the number of random draws, so a change in the order or count of draws fails even
 * when the health is right. The later tests call damaged directly, for actors that are already in
 * a reaction or lying. Random generators are replaced or counted after the setup, so that only the
 * draws of the blow itself are measured.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
namespace t = morvek_test;
using effects::RumbleAction;
using state::State;

using morvek_test::kHeroSpot;
// Facing +z: a guard ahead of the hero faces it.
constexpr int16_t kFacingHero = 2048;

// The hero (the player, facing -z) and the blows of the tests: an attack
// volume on the striker's right hand that struck the victim.
struct Fight {
    ActorWorld world;
    // The comma expression makes room for eight actors before the first spawn, in the same
    // initializer. Members are initialized in the order of declaration, so world has to stay above
    // hero.
    size_t hero = (world.roster.slots.reserve(8), world.spawn(t::kHeroKind, kHeroSpot).value());

    // Easy keeps the automatic block out of the way: it takes a random draw of its own and could
    // turn a blow aside. Tests that want it set Normal or Hard themselves.
    Fight() { world.intelligence.difficulty = ai::Difficulty::Easy; }
    Actor& a(size_t id) { return world.actor(id); }
    Actor& h() { return a(hero); }
    // A guard `ahead` units in front of the hero, facing `yaw`, its weapon
    // drawn or not.
    size_t guard(int32_t ahead, int16_t yaw, bool drawn, int16_t kind = t::kGuardKind) {
        // The hero faces -z, so a place in front of it has a smaller z: with ahead = 500 the guard
        // stands at kHeroSpot.z - 500.
        const size_t g = world.spawn(kind, {kHeroSpot.x, 0, kHeroSpot.z - ahead}, yaw).value();
        // The whole attribute word is overwritten, so bits left by the spawn are gone and the
        // drawn weapon is the one bit that may be set.
        a(g).attribute = drawn ? kWeaponDrawn : 0;
        return g;
    }
    // The attack volume of `striker`'s right hand marks `victim` as struck.
    size_t strike(size_t victim, size_t striker, bool multi = false) {
        // Part 13 carries the volume, so the striker's model needs at least 14 parts; at() throws
        // if it has fewer.
        const size_t model = a(striker).models.at(13);
        const size_t slot = world.collision.insert(world.scene, model).value();
        auto& s = world.collision.slots[slot];
        s.owner = collision::owner::Actor{striker};
        s.kind = collision::kKindAttack;
        s.tag = multi ? collision::kTagMultiTarget : 0;
        // The slot number and the kStruck bit belong together. With the bit alone damage_control
        // reports "Hit actor has no collision slot", as the Malformed test shows.
        a(victim).hit_actor = slot;
        a(victim).attribute |= kStruck;
        return slot;
    }
    // A volume no actor owns (an item's).
    size_t item_strike(size_t victim) {
        const size_t model = world.scene.add(0, Matrix{});
        const size_t slot = world.collision.insert(world.scene, model).value();
        // The owner is what separates this blow from strike(): there is no striker to look up, and
        // no item stands behind the volume either.
        world.collision.slots[slot].owner = collision::owner::Scenery{};
        a(victim).hit_actor = slot;
        a(victim).attribute |= kStruck;
        return slot;
    }
    // Goes through the actor's own enter, unlike the tests that write motion.action directly, and
    // fails the test if the action is refused.
    void enter(size_t id, uint16_t action) {
        auto ctx = world.context();
        ASSERT_TRUE(a(id).enter(ctx, action, 1).value()) << std::hex << action;
    }
    // Calls damage_control alone, with contexts built anew for each blow, so no other update step
    // runs between the marking of the victim and the checks.
    Result<std::optional<Answer>> hit(size_t victim) {
        auto ctx = world.context();
        auto actx = world.action_context();
        return a(victim).damage_control(ctx, actx);
    }
    bool voiced(size_t speaker, int32_t number) const {
        const auto& v = world.intelligence.voices;
        return std::any_of(v.begin(), v.end(), [&](const audio::Voice& x) { return x.actor == speaker && x.sound == number; });
    }
    bool rumbled(RumbleAction action) const {
        const auto& r = world.effects.rumbles;
        return std::any_of(r.begin(), r.end(), [&](const effects::Rumble& x) { return x.action == action; });
    }
    // Compares the index with the used count and does not look into the slot. This works because
    // the volume of the blow is the last one inserted: if it is slot 4, used is 5, and taking one
    // out leaves 4 < 4, which is false.
    bool slot_kept(size_t slot) const { return slot < world.collision.used; }
};

// Each row is one blow by the idle hero at a guard of health 60. The cost is not the bare power: a
// drawn guard struck with power 23 ends on 35, a loss of 25, and one struck with power 13 ends on
// 45, a loss of 15. Those two losses also lead to different reactions, 0x1005 and 0x1001, and the
// same 15 from behind leads to 0x1003.
TEST(Damage, WorkedCases) {
    struct Case {
        const char* name;
        int16_t yaw;          // the guard's facing
        bool drawn;
        uint16_t action;      // the guard's action when struck
        bool invulnerable;
        int16_t power;        // of the hero's attack row
        int16_t health;       // expected afterwards
        uint16_t after;       // the guard's action afterwards
        bool blocked;
    } cases[] = {
        {"drawn guard in its stance, facing", kFacingHero, true, 0x0500, false, 30, 60, 0x0500, false},
        {"drawn guard guarding, facing", kFacingHero, true, 0x0602, false, 30, 60, 0x0500, true},
        {"drawn guard getting up, facing", kFacingHero, true, 0x100C, false, 30, 60, 0x0500, true},
        {"drawn guard getting up, from behind", 0, true, 0x100C, false, 30, 60, 0x0500, true},
        {"a hit of 25 from the front, on the ground", kFacingHero, true, 0x0000, false, 23, 35, 0x1005, false},
        {"a hit of 15 from the front", kFacingHero, true, 0x0000, false, 13, 45, 0x1001, false},
        {"a hit of 15 from behind", 0, true, 0x0000, false, 13, 45, 0x1003, false},
        {"undrawn guard: the player kills at once", kFacingHero, false, 0x0000, false, 13, 0, 0x1100, false},
        {"invulnerable undrawn guard", kFacingHero, false, 0x0000, true, 30, 60, 0x1005, false},
        {"lying", kFacingHero, true, 0x1009, false, 30, 60, 0x1009, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fight f;
        // The row is changed before the blow, in this case's own world, so powers do not leak from
        // one row of the table to the next.
        f.world.assets.weapons.attacks[2].power = c.power;  // the hero idles: the terminating row
        const size_t g = f.guard(500, c.yaw, c.drawn);
        f.a(g).invulnerable = c.invulnerable;
        // Written straight into the motion, which puts the guard in the wanted action without the
        // effects of entering it.
        f.a(g).motion.action = int16_t(c.action);
        const size_t slot = f.strike(g, f.hero);
        ASSERT_TRUE(f.hit(g).ok());
        EXPECT_EQ(f.a(g).health, c.health);
        const uint16_t after = code(f.a(g).motion.action);
        // Two death actions are accepted, so this case does not depend on which of them the
        // world's generator leads to.
        if (c.after == 0x1100)
            EXPECT_TRUE(after == 0x1100 || after == 0x1101) << std::hex << after;
        else
            EXPECT_EQ(after, c.after);
        // Voice 3 of the victim stands for a block. It has to be absent in the other cases, so the
        // comparison works in both directions.
        EXPECT_EQ(f.voiced(g, 3), c.blocked);
        // Unchanged action without a block means the blow was ignored: the stance row goes 0x0500
        // to 0x0500 and counts as untouched, while the guarding row goes 0x0602 to 0x0500. Health
        // would not do as the test, since the invulnerable guard keeps 60 and is still knocked
        // into 0x1005.
        const bool untouched = c.after == c.action && !c.blocked;
        // An ignored blow leaves its volume in place; a blow that lands or is blocked uses it up.
        EXPECT_EQ(f.slot_kept(slot), untouched);
        EXPECT_EQ(f.world.intelligence.voices.empty(), untouched);
        if (!untouched && !c.blocked) {
            // Either of two cries may be chosen, so both are accepted.
            EXPECT_TRUE(f.voiced(g, 6) || f.voiced(g, 7));
            EXPECT_TRUE(f.rumbled(RumbleAction::Damage));
        }
    }
}

// The volume has touched the guard, yet the missing floor between striker and victim cancels the
// blow. It has to be dropped before any effect: no draw, voice or rumble, and the volume stays.
TEST(Damage, AHitThroughAWallDoesNothing) {
    Fight f;
    const size_t g = f.guard(500, kFacingHero, true);
    f.h().position = {t::kHoleX, 0, 4500};  // no floor between them
    const size_t slot = f.strike(g, f.hero);
    // Counted after the setup, so an equal count at the end shows that the refusal itself draws
    // nothing.
    const uint64_t draws = f.world.random.calls;
    EXPECT_EQ(f.hit(g).value(), std::nullopt);
    EXPECT_EQ(f.a(g).health, 60);
    EXPECT_TRUE(f.world.intelligence.voices.empty());
    EXPECT_TRUE(f.world.effects.rumbles.empty());
    EXPECT_TRUE(f.slot_kept(slot));
    EXPECT_EQ(f.world.random.calls, draws);
}

// Pins the exact number of draws per outcome. All later random results of the world depend on this
// count, so an added or dropped draw shifts everything after it.
TEST(Damage, DrawCounts) {
    // The plain hit: five blood drops of seven draws, the impact, the cry.
    Fight plain;
    plain.world.assets.weapons.attacks[2].power = 30;
    const size_t g = plain.guard(500, kFacingHero, true);
    plain.strike(plain.hero, g);
    uint64_t before = plain.world.random.calls;
    ASSERT_TRUE(plain.hit(plain.hero).ok());
    // 5 drops times 7 draws are 35, and one each for the impact and the cry makes 37.
    EXPECT_EQ(plain.world.random.calls - before, 37u);
    EXPECT_EQ(plain.h().health, 70);

    // The block: ten sparks of four draws, the impact spark, the clash coin.
    Fight block;
    const size_t b = block.guard(500, kFacingHero, true);
    block.a(b).motion.action = 0x0602;
    block.strike(b, block.hero);
    before = block.world.random.calls;
    ASSERT_TRUE(block.hit(b).ok());
    // 10 sparks times 4 draws are 40, and one each for the impact spark and the clash coin makes
    // 42.
    EXPECT_EQ(block.world.random.calls - before, 42u);
    EXPECT_TRUE(block.rumbled(RumbleAction::Block));

    // The automatic block: one draw, n = 3 at difficulty 1 and 2 at 2.
    for (const auto level : {ai::Difficulty::Normal, ai::Difficulty::Hard}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "difficulty " << int(level) << " seed " << seed);
            Fight f;
            f.world.intelligence.difficulty = level;
            // A twin generator with the same seed foretells the first draw the victim will make,
            // so the expected outcome is worked out without touching the world.
            random::Random copy(seed);
            const int32_t r = copy.next();
            // A remainder of zero lets the blow through. With r = 7 at Normal, 7 % 3 is 1 and the
            // guard blocks; with r = 6 the remainder is 0 and it is hit. At Hard the divisor 2
            // makes blocks rarer.
            const bool blocks = r % (level == ai::Difficulty::Normal ? 3 : 2) != 0;
            const size_t v = f.guard(500, kFacingHero, true);
            f.strike(v, f.hero);
            // The generator is swapped in after the guard and the volume exist. Setting it earlier
            // could let the setup use up the draw that was foretold, and the call count would no
            // longer start at zero here.
            f.world.random = random::Random(seed);
            ASSERT_TRUE(f.hit(v).ok());
            // The deciding draw comes on top of the usual counts: 42 + 1 for a block, 37 + 1 for a
            // hit.
            EXPECT_EQ(f.world.random.calls, blocks ? 43u : 38u);
            EXPECT_EQ(code(f.a(v).motion.action), blocks ? 0x0500 : 0x1000);
        }
    }
}

// Covers the second chance a victim gets at Normal difficulty after its automatic block has
// failed. Only seeds whose first draw divides by 3 reach it, so the others are skipped.
TEST(Damage, BlocksAgainstMarksmenDrawOnceMore) {
    // With a zero first draw, a striker of kind 0x8A is blocked on a set coin.
    int zero_draws = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        random::Random copy(seed);
        const int32_t r = copy.next();
        if (r % 3 != 0) continue;
        ++zero_draws;
        SCOPED_TRACE(seed);
        (void)copy.next();
        // The second draw is judged by bit 16 of the generator's state after the step, which is
        // why the twin is advanced once more before its seed is read.
        const bool coin = (copy.seed & 0x10000u) != 0;
        Fight f;
        f.world.intelligence.difficulty = ai::Difficulty::Normal;
        const size_t m = f.guard(1000, 0, true, t::kMarksmanKind);
        const size_t v = f.guard(500, kFacingHero, true);
        // The marksman is moved onto the hero's place so that it strikes from the front of the
        // victim, 500 units away, as the hero does in the other tests.
        f.a(m).position = f.h().position;
        f.strike(v, m);
        f.world.random = random::Random(seed);
        ASSERT_TRUE(f.hit(v).ok());
        // One more than the automatic block's counts in both outcomes: 43 + 1 when the coin saves
        // the victim, 38 + 1 when it does not.
        EXPECT_EQ(f.world.random.calls, coin ? 44u : 39u);
        EXPECT_EQ(code(f.a(v).motion.action), coin ? 0x0500 : 0x1000);
    }
    // Guards against an empty test: if no seed gave a zero remainder, the loop would pass without
    // checking a single blow.
    EXPECT_GT(zero_draws, 0);
}

// Rules that hang on who strikes and who is struck, each in a world of its own because armour,
// powers and health carry over between blows.
TEST(Damage, StrikerAndVictimKinds) {
    {
        // A boss heeds only the player's blows.
        Fight f;
        const size_t boss = f.guard(500, kFacingHero, true, t::kBossKind);
        const size_t g = f.guard(1000, 0, true);
        f.a(g).position = f.h().position;
        const size_t slot = f.strike(boss, g);
        EXPECT_EQ(f.hit(boss).value(), std::nullopt);
        EXPECT_EQ(f.a(boss).health, 200);
        EXPECT_TRUE(f.slot_kept(slot));
    }
    {
        // Kind 0xA9 strikes six-fold: the terminating row's 5 becomes 30.
        Fight f;
        const size_t brute = f.guard(500, kFacingHero, true, t::kBruteKind);
        f.strike(f.hero, brute);
        ASSERT_TRUE(f.hit(f.hero).ok());
        EXPECT_EQ(f.h().health, 70);
    }
    {
        // Armour takes 7/10 of what reaches the player.
        Fight f;
        f.world.combat.armor = true;
        // 30 * 7 / 10 is 21, so the player goes from 100 to 79.
        f.world.assets.weapons.attacks[2].power = 30;
        const size_t g = f.guard(500, kFacingHero, true);
        f.strike(f.hero, g);
        ASSERT_TRUE(f.hit(f.hero).ok());
        EXPECT_EQ(f.h().health, 79);
    }
}

// The bleeding state brings its own generator, so that turning wounds on does not shift the
// world's draws: they stay at 37 whether or not the wound is rolled. With a chance of 0 the roll
// is skipped altogether, and with 100 it takes one draw and succeeds.
TEST(Damage, TheWoundRollsOnTheBleedingStatesOwnGenerator) {
    for (const uint16_t chance : {uint16_t(100), uint16_t(0)}) {
        SCOPED_TRACE(chance);
        Fight f;
        f.world.assets.weapons.attacks[2].power = 30;
        game::bleeding::State wound;
        wound.settings.chance = chance;
        wound.random = random::Random(77);
        f.h().bleeding = wound;
        const size_t g = f.guard(500, kFacingHero, true);
        f.strike(f.hero, g);
        const uint64_t before = f.world.random.calls;
        ASSERT_TRUE(f.hit(f.hero).ok());
        EXPECT_EQ(f.world.random.calls - before, 37u);
        EXPECT_EQ(f.h().bleeding->random.calls, chance ? 1u : 0u);
        EXPECT_EQ(f.h().bleeding->active, chance != 0);
    }
}

// A blow of 20 on a health of 10 would kill. The carried item turns the death into full health and
// the action 0x1002, at the price of one item.
TEST(Damage, ResurrectionStandsTheVictimUp) {
    Fight f;
    f.world.assets.weapons.attacks[2].power = 20;
    const size_t g = f.guard(500, kFacingHero, true);
    f.h().health = 10;
    f.h().inventory[size_t(items::kind::Kind::Resurrection)] = 1;
    f.strike(f.hero, g);
    ASSERT_TRUE(f.hit(f.hero).ok());
    EXPECT_EQ(f.h().health, f.h().max_health);
    EXPECT_EQ(code(f.h().motion.action), 0x1002);
    // The item is used: thrown from 1,200 above the victim.
    EXPECT_EQ(f.h().inventory[size_t(items::kind::Kind::Resurrection)], 0);
    // The used item sits in slot 1 of the item world. Its behavior names the victim as the one who
    // used it.
    const items::Item& used = f.world.items.items[1];
    EXPECT_EQ(used.behavior, (items::state::Behavior{items::state::Used<items::state::Resurrection>{f.hero, {}}}));
    // Height grows towards negative y, so subtracting 1,200 places the item above the victim.
    EXPECT_EQ(f.world.scene.models[used.model].local.translation,
              (Vector3<int32_t>{f.h().position.x, f.h().position.y - 1200, f.h().position.z}));
}

// Tests the amount alone, through damage_from, without a blow, a volume or a reaction. Worked
// rows: 30 at 50 percent is 15; one-hit mode raises 30 to the player's health of 100 but leaves
// 300 alone; 10000 at 400 percent is 40000, which is held at 32767, the largest int16_t. An amount
// of 0 stays 0 even in one-hit mode.
TEST(Damage, PlayerDamageRules) {
    struct Case {
        const char* name;
        uint16_t increment, maximum;
        std::optional<bool> one_hit;  // a sheathing state, holstered
        uint16_t percent;
        int16_t amount, expected;
    } cases[] = {
        {"escalation with increment 0", 0, 400, std::nullopt, 100, 30, 30},
        {"escalation with maximum 0", 50, 0, std::nullopt, 100, 30, 30},
        {"detections 0 or 1 give no bonus", 50, 400, std::nullopt, 100, 30, 30},
        {"holstered, half damage", 0, 0, false, 50, 30, 15},
        {"holstered, one hit", 0, 0, true, 100, 30, 100},
        {"holstered, one hit keeps a larger blow", 0, 0, true, 100, 300, 300},
        {"holstered, quadruple damage capped", 0, 0, false, 400, 10000, 32767},
        {"nothing stays nothing", 0, 0, true, 100, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fight f;
        const size_t g = f.guard(500, kFacingHero, true);
        f.a(g).encounters.detections = 1;
        f.world.intelligence.damage_escalation = {c.increment, c.maximum};
        // An empty value leaves the player without a sheathing state and with its weapon as
        // spawned. When it is set, the drawn bit is cleared as well, because the holstered rules
        // need both the state and a sheathed weapon.
        if (c.one_hit) {
            game::sheathing::State s;
            s.settings.one_hit = *c.one_hit;
            s.settings.damage = c.percent;
            f.h().sheathing = s;
            f.h().attribute &= uint16_t(~kWeaponDrawn);
        }
        auto actx = f.world.action_context();
        EXPECT_EQ(f.h().damage_from(c.amount, true, g, actx), c.expected);
        // Any other victim takes the amount as it is.
        EXPECT_EQ(f.a(g).damage_from(c.amount, true, f.hero, actx), c.amount);
    }
}

// A target answers through its striker: the voice is the hero's and the rumble is TargetHit, while
// the target itself takes the reaction 0x1000.
TEST(Damage, TargetsOfClassA0) {
    Fight f;
    const size_t target = f.guard(500, kFacingHero, true, t::kTargetKind);
    f.strike(target, f.hero);
    ASSERT_TRUE(f.hit(target).ok());
    EXPECT_EQ(f.a(target).health, 35);  // the terminating row's power 5 off 40
    EXPECT_TRUE(f.voiced(f.hero, 4));
    EXPECT_TRUE(f.rumbled(RumbleAction::TargetHit));
    EXPECT_EQ(code(f.a(target).motion.action), 0x1000);

    // Struck by an item: dead at once and scored.
    f.item_strike(target);
    ASSERT_TRUE(f.hit(target).ok());
    EXPECT_EQ(f.a(target).health, 0);
    EXPECT_EQ(f.world.statistics.murders, 1);
}

// Here the volume leads to no item, so there is no damage to look up. The blow still runs to its
// end without an error and reports the unchanged health in a life request.
TEST(Damage, ItemHitsWithoutAnItemDealNothing) {
    Fight f;
    const size_t g = f.guard(500, kFacingHero, true);
    f.item_strike(g);
    ASSERT_TRUE(f.hit(g).ok());
    EXPECT_EQ(f.a(g).health, 60);
    EXPECT_EQ(f.world.combat.life_requests.back().health, 60);
}

// The bonus is the increment times the findings after the first, held at the maximum. At 25
// percent, 30 * 25 / 100 is 7 with the fraction dropped, so 37 comes off and 63 is left. Nine
// findings at 25 would give 200 percent but are held at 100, so 60 comes off. At 400 percent the
// blow is 150 and health stops at 0.
TEST(Damage, EscalatedMeleeHits) {
    // The guard's blow of 30 on the player, raised by what its findings give.
    struct Case {
        const char* name;
        uint16_t increment, maximum, detections;
        int16_t health;  // the player's afterwards, of 100
    } cases[] = {
        {"the first finding gives no bonus", 50, 400, 1, 70},
        {"one finding after the first at 25 percent", 25, 100, 2, 63},
        {"two after the first at 50 percent", 50, 400, 3, 40},
        {"capped by the maximum", 25, 100, 9, 40},
        {"capped at 400 percent", 100, 400, 700, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fight f;
        f.world.assets.weapons.attacks[2].power = 30;
        f.world.intelligence.damage_escalation = {c.increment, c.maximum};
        const size_t g = f.guard(500, kFacingHero, true);
        f.a(g).encounters.detections = c.detections;
        f.strike(f.hero, g);
        const uint64_t before = f.world.random.calls;
        ASSERT_TRUE(f.hit(f.hero).ok());
        EXPECT_EQ(f.h().health, c.health);
        // The bonus draws nothing: the plain hit's count.
        if (c.health > 0) {
            EXPECT_EQ(f.world.random.calls - before, 37u);
        }
    }

    // Blows between guards are never escalated.
    Fight f;
    f.world.assets.weapons.attacks[2].power = 30;
    f.world.intelligence.damage_escalation = {100, 400};
    const size_t striker = f.guard(1000, 0, true);
    const size_t victim = f.guard(500, kFacingHero, true);
    f.a(striker).position = f.h().position;
    // Five findings at an increment of 100 would add 400 percent and kill the victim if the rule
    // applied here. A loss of just 10 shows that it does not.
    f.a(striker).encounters.detections = 5;
    f.strike(victim, striker);
    ASSERT_TRUE(f.hit(victim).ok());
    EXPECT_EQ(f.a(victim).health, 60 - 10);
}

// The item world with item slot 0 of a kind, thrown by an owner or by no
// one, whose body struck a victim.
struct ItemHit {
    t::ItemWorld world;

    ItemHit() { world.intelligence.difficulty = ai::Difficulty::Easy; }
    Actor& a(size_t id) { return world.actor(id); }
    // The item `ahead` units in front of the victim (along -z).
    void strike(size_t victim, items::kind::Kind kind, std::optional<size_t> owner, int32_t ahead = 200) {
        // The behavior carries the owner and the kind is passed separately, so a grenade or a mine
        // also uses the Shuriken behavior here to name its thrower. Pickup without an owner stands
        // for an item nobody threw.
        items::state::Behavior thrown;
        if (owner)
            thrown.value = items::state::behavior::Shuriken{*owner};
        else
            thrown.value = items::state::behavior::Pickup{};
        const Vector3<int32_t> at = a(victim).position;
        const Vector3<int32_t> spot{at.x, at.y, at.z - ahead};
        world.occupy(0, thrown, kind, spot);
        // Has to come before the body's slot is read: the next step takes the value of that slot
        // and would throw if the item had no collision volume.
        ASSERT_TRUE(world.items.contact(0, 100, 1, world.scene, world.collision).ok());
        const size_t body = world.scene.models[world.items.items[0].model].slot.value();
        const size_t waist = world.scene.models[a(victim).models[0]].slot.value();
        // Both positions are set by hand, since no collision pass runs in between. Their
        // difference gives the direction of the hit: the item lies at a smaller z than the victim.
        world.collision.slots[body].position = spot;
        world.collision.slots[waist].position = at;
        // The contact is entered on the victim's waist, at the index of the item's body, as the
        // trace of a touch between these two volumes.
        world.collision.slots[waist].contacts[body] = 1;
        a(victim).hit_actor = body;
        a(victim).attribute |= kStruck;
    }
    Result<std::optional<Answer>> hit(size_t victim) {
        auto ctx = world.context();
        auto actx = world.action_context();
        return a(victim).damage_control(ctx, actx);
    }
    // Adds up the three kinds of scored kill, so a test can ask whether a death was scored without
    // fixing its category.
    int32_t kills() const {
        const auto& s = world.statistics;
        return s.criticals + s.murders + s.friend_hits;
    }
};

// Each item takes its own fixed amount, such as 20 for a shuriken and 45 for a mine. The counts
// follow from the effects: five drops of seven draws and the cry's coin make 36, a death drops the
// cry and leaves 35, and kinds without blood draw just the coin. Napalm draws a second coin for
// its reaction. Not every death is scored: shuriken and mine count, while gun, arrow and lightning
// do not.
TEST(Damage, ItemHitsByKind) {
    using items::kind::Kind;
    constexpr uint16_t kCurrent = 0xFFFF;   // the victim keeps its action
    constexpr uint16_t kNapalmed = 0xFFFE;  // 0x1001 or 0x1003 by a coin
    struct Case {
        Kind kind;
        int16_t health, after;
        uint16_t reaction;
        bool scored;
        uint64_t draws;  // blood of five drops, the cry's coin
    } cases[] = {
        {Kind::Shuriken, 60, 40, 0x1000, false, 36},
        {Kind::Darts, 60, 30, 0x1000, false, 36},
        {Kind::Gun, 60, 40, 0x1000, false, 36},
        {Kind::Arrow, 60, 50, 0x1000, false, 36},
        {Kind::Caltrops, 60, 57, 0x100A, false, 1},
        {Kind::Grenade, 60, 30, 0x1005, false, 1},
        {Kind::Lightning, 60, 30, 0x1005, false, 1},
        {Kind::Mine, 60, 15, 0x1005, false, 1},
        {Kind::Napalm, 60, 35, kNapalmed, false, 2},
        {Kind::SmokeBomb, 60, 60, kCurrent, false, 1},
        {Kind::Shuriken, 10, 0, 0x1100, true, 35},
        {Kind::Gun, 10, 0, 0x1100, false, 35},
        {Kind::Arrow, 10, 0, 0x1100, false, 35},
        {Kind::Lightning, 10, 0, 0x1005, false, 0},
        {Kind::Mine, 10, 0, 0x1005, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << enum_names(c.kind)[size_t(c.kind)] << " on health " << c.health);
        ItemHit h;
        const size_t g = h.world.guard;
        h.a(g).health = c.health;
        // Remembered before the blow, because the smoke bomb's row expects this very action
        // afterwards.
        const uint16_t was = code(h.a(g).motion.action);
        h.strike(g, c.kind, h.world.hero);
        const uint64_t before = h.world.random.calls;
        ASSERT_TRUE(h.hit(g).ok());
        EXPECT_EQ(h.a(g).health, c.after);
        const uint16_t now = code(h.a(g).motion.action);
        if (c.reaction == kCurrent)
            EXPECT_EQ(now, was);
        else if (c.reaction == kNapalmed)
            EXPECT_TRUE(now == 0x1001 || now == 0x1003) << std::hex << now;
        else
            EXPECT_EQ(now, c.reaction) << std::hex << now;
        EXPECT_EQ(h.kills(), c.scored ? 1 : 0);
        EXPECT_EQ(h.world.random.calls - before, c.draws);
        // The last life request has to carry the health after the blow, even where the item took
        // nothing.
        EXPECT_EQ(h.world.combat.life_requests.back().health, c.after);
        // The item lies 200 units towards -z, so being thrown away from it means a positive z
        // velocity.
        if (c.reaction == 0x1005) {
            // Blown away from the item ahead of it.
            EXPECT_EQ(h.a(g).map.height, 1);
            EXPECT_GT(h.a(g).velocity[2], 0);
        }
    }

    // A marksman catches the shuriken that hits it.
    ItemHit h;
    const size_t m = h.world.spawn(t::kMarksmanKind, {t::kFloorX, 0, 6000}).value();
    // The marksman may already carry some, so the test looks for one more than before and not for
    // a fixed number.
    const uint8_t carried = h.a(m).inventory[size_t(Kind::Shuriken)];
    h.strike(m, Kind::Shuriken, h.world.hero);
    ASSERT_TRUE(h.hit(m).ok());
    EXPECT_EQ(h.a(m).inventory[size_t(Kind::Shuriken)], carried + 1);
}

// The owner decides two things separately: the bonus needs a guard that can be looked up, while
// the wound needs an owner other than the player. A shuriken's 20 doubles to 40 and leaves 60;
// with armour it is 14, doubled to 28, which leaves 72. A thrower that is gone gives no bonus, so
// 20 comes off, but its shuriken still wounds.
TEST(Damage, ItemOwnersOnThePlayer) {
    using items::kind::Kind;
    enum class Owner { Guard, Player, None, Gone };
    struct Case {
        const char* name;
        Kind kind;
        Owner owner;
        bool armor, invulnerable;
        int16_t health;  // afterwards, of 100
        bool wound;
    } cases[] = {
        {"a guard's shuriken is escalated and wounds", Kind::Shuriken, Owner::Guard, false, false, 60, true},
        {"a guard's darts", Kind::Darts, Owner::Guard, false, false, 40, true},
        {"the player's own shuriken", Kind::Shuriken, Owner::Player, false, false, 80, false},
        {"a layout pickup has no owner", Kind::Shuriken, Owner::None, false, false, 80, false},
        {"an owner no longer in the roster", Kind::Shuriken, Owner::Gone, false, false, 80, true},
        {"a guard's caltrops: escalated, no wound", Kind::Caltrops, Owner::Guard, false, false, 94, false},
        {"armour before the bonus", Kind::Shuriken, Owner::Guard, true, false, 72, true},
        {"invulnerable", Kind::Shuriken, Owner::Guard, false, true, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHit h;
        const size_t hero = h.world.hero;
        const size_t g = h.world.guard;
        h.world.intelligence.damage_escalation = {50, 400};
        // Two findings after the first at an increment of 50 make the 100 percent.
        h.a(g).encounters.detections = 3;  // a bonus of 100 percent
        h.world.combat.armor = c.armor;
        h.a(hero).invulnerable = c.invulnerable;
        game::bleeding::State wound;
        // A certain wound takes luck out of the test, so a missing one can be put down to the
        // owner, the kind or the invulnerability.
        wound.settings.chance = 100;
        h.a(hero).bleeding = wound;
        // Index 29 names no actor in this small roster. It has to be treated as a stranger's item
        // and not as an error, unlike the owner of a melee volume.
        const std::optional<size_t> owner = c.owner == Owner::Guard    ? std::optional(g)
                                            : c.owner == Owner::Player ? std::optional(hero)
                                            : c.owner == Owner::Gone   ? std::optional<size_t>(29)
                                                                       : std::nullopt;
        h.strike(hero, c.kind, owner);
        ASSERT_TRUE(h.hit(hero).ok());
        EXPECT_EQ(h.a(hero).health, c.health);
        EXPECT_EQ(h.a(hero).bleeding->active, c.wound);
        // Where no wound may open, the roll is not made at all, so the bleeding generator stays
        // where it was.
        EXPECT_EQ(h.a(hero).bleeding->random.calls, c.wound ? 1u : 0u);
        EXPECT_EQ(h.world.effects.rumbles.back().action, RumbleAction::ItemDamage);
    }
}

// The chance is 100, so any roll would open a wound. Zero calls show that a lethal hit skips the
// roll itself, for blades and thrown items alike.
TEST(Damage, AKillingBlowOpensNoWound) {
    game::bleeding::State wound;
    wound.settings.chance = 100;
    {
        SCOPED_TRACE("a guard's blade");
        Fight f;
        f.world.assets.weapons.attacks[2].power = 30;
        f.h().health = 10;
        f.h().bleeding = wound;
        const size_t g = f.guard(500, kFacingHero, true);
        f.strike(f.hero, g);
        ASSERT_TRUE(f.hit(f.hero).ok());
        EXPECT_EQ(f.h().health, 0);
        EXPECT_FALSE(f.h().bleeding->active);
        EXPECT_EQ(f.h().bleeding->random.calls, 0u);
    }
    {
        SCOPED_TRACE("a guard's shuriken");
        ItemHit h;
        const size_t hero = h.world.hero;
        h.a(hero).health = 10;
        h.a(hero).bleeding = wound;
        h.strike(hero, items::kind::Kind::Shuriken, h.world.guard);
        ASSERT_TRUE(h.hit(hero).ok());
        EXPECT_EQ(h.a(hero).health, 0);
        EXPECT_FALSE(h.a(hero).bleeding->active);
        EXPECT_EQ(h.a(hero).bleeding->random.calls, 0u);
    }
}

// Broken states and tables have to come back as errors with a fixed text. Each block breaks one
// thing after an otherwise valid setup, so the error can be tied to it.
TEST(Damage, Malformed) {
    {
        Fight f;
        const size_t g = f.guard(500, kFacingHero, true);
        f.a(g).attribute |= kStruck;
        EXPECT_EQ(f.hit(g).error(), "Hit actor has no collision slot");
    }
    {
        // A body of two parts blocking.
        Fight f;
        const size_t g = f.guard(500, kFacingHero, true, t::kStoryKind);
        f.a(g).motion.action = 0x0602;
        f.strike(g, f.hero);
        // Cut after the strike: parts 0 and 1 remain, and the block asks for part 2.
        f.a(g).models.resize(2);
        EXPECT_EQ(f.hit(g).error(), "Actor has no body part 2");
    }
    {
        Fight f;
        const size_t g = f.guard(500, kFacingHero, true);
        const size_t slot = f.strike(g, f.hero);
        // The volume outlives its owner: index 99 is not in the roster, and a melee blow cannot be
        // worked out without its striker.
        f.world.collision.slots[slot].owner = collision::owner::Actor{99};
        EXPECT_EQ(f.hit(g).error(), "Actor no longer exists");
    }
    {
        // A decoded attack table without its terminating row.
        Fight f;
        // The idle hero matches no earlier row, so the search has to run to the terminating one
        // and finds the end of the table instead.
        f.world.assets.weapons.attacks.pop_back();
        const size_t target = f.guard(500, kFacingHero, true, t::kTargetKind);
        f.strike(target, f.hero);
        EXPECT_EQ(f.hit(target).error(), "Unterminated attack table");
    }
    {
        // A negative power gives a negative tier.
        Fight f;
        f.world.assets.weapons.attacks[2].power = -16;
        const size_t g = f.guard(500, kFacingHero, true);
        f.strike(f.hero, g);
        EXPECT_EQ(f.hit(f.hero).error(), "Invalid damage motion tier");
    }
    {
        Fight f;
        const size_t g = f.guard(500, kFacingHero, true);
        const size_t slot = f.strike(g, f.hero, true);
        f.a(g).models.clear();
        // Called directly, to reach these checks without passing the rest of damage_control. A
        // multi-target volume needs the victim's waist, part 0, to note it as struck.
        EXPECT_EQ(f.a(g).consume_hit(f.world.scene, f.world.collision, slot).error(), "Actor model has no waist");
        auto ctx = f.world.context();
        EXPECT_EQ(f.a(g).damage_flash(ctx).error(), "Damaged actor has no model parts");
    }
}

// A volume that may strike several victims is not used up by the first. It stays in place and
// records the victim by its waist model, where an ordinary volume would have been removed.
TEST(Damage, MultiTargetVolumesListTheVictim) {
    Fight f;
    const size_t g = f.guard(500, kFacingHero, true);
    const size_t slot = f.strike(g, f.hero, true);
    ASSERT_TRUE(f.hit(g).ok());
    EXPECT_TRUE(f.slot_kept(slot));
    EXPECT_EQ(f.world.collision.slots[slot].marks, std::vector<size_t>{f.a(g).models[0]});
}

// The counter holds the calls that kept the actor lying, because the loop breaks before counting
// the one that leaves. With 10 health lost, nine calls keep 0x1009 and the tenth answers with
// 0x100C. Without such an answer the loop ends at 100 and the last check fails.
TEST(Damaged, LyingTimeGrowsWithLostHealth) {
    Fight f;
    const size_t g = f.guard(500, kFacingHero, true);
    f.enter(g, 0x1009);
    f.a(g).health = 50;  // 10 lost of 60
    int updates = 0;
    for (; updates < 100; ++updates) {
        auto ctx = f.world.context();
        auto actx = f.world.action_context();
        const Answer next = f.a(g).damaged(ctx, actx).value();
        if (!next.keeps()) {
            EXPECT_EQ(next, (Answer{0x100C, 1}));
            break;
        }
    }
    EXPECT_EQ(updates, 9);
}

// When the reaction ends, the weapon and the settings choose the next action. The wish to stay
// sheathed counts just for a sheathed weapon, and it alone clears all the watched bits; with a
// drawn weapon the player returns to 0x0501.
TEST(Damaged, AStruckSheathedPlayerDrawsUnlessToldToStaySheathed) {
    struct Case {
        const char* name;
        bool sheathing, drawn, stay_sheathed;
        Answer leaves;
        uint16_t attribute;  // of the starting 0x0043 bits
    } cases[] = {
        {"drawn weapon: back to the stance", true, true, true, {0x0501, 1}, kWeaponDrawn | kCombatMode},
        {"sheathed: the draw", true, false, false, {0x080E, 1}, 0x0003},
        {"sheathed, stay sheathed: standing", true, false, true, {0x0000, 1}, 0},
        {"no sheathing state: the draw", false, false, false, {0x080E, 1}, 0x0003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fight f;
        if (c.sheathing) {
            f.h().sheathing = game::sheathing::State{};
            f.h().sheathing->settings.enabled = true;
            f.h().sheathing->settings.stay_sheathed = c.stay_sheathed;
        }
        f.enter(f.hero, 0x1000);
        // Set after entering the reaction, so that whatever the entry did to these bits does not
        // count. The mask 0x0043 limits both this line and the final check to the bits under test.
        f.h().attribute = uint16_t((f.h().attribute & ~0x0043) | 0x0003 | (c.drawn ? kWeaponDrawn : 0));
        // The reaction's clip has played its last frame.
        f.h().motion.count = 0;
        f.h().motion.loops = 1;
        auto ctx = f.world.context();
        auto actx = f.world.action_context();
        const auto left = f.h().damaged(ctx, actx);
        ASSERT_TRUE(left.ok()) << left.error();
        EXPECT_EQ(*left, c.leaves);
        EXPECT_EQ(f.h().attribute & 0x0043, c.attribute);
    }
}

// An actor lying with no health left dies without a new action: the answer keeps 0x1009, and the
// change shows in the status, the motion's loops and the loss of the waist's collision slot.
TEST(Damaged, DyingWhereItLies) {
    Fight f;
    const size_t g = f.guard(500, kFacingHero, true);
    f.enter(g, 0x1009);
    f.a(g).health = 0;
    // The spawned stock is emptied first, so the count of pickups at the end can come from these
    // three alone.
    f.a(g).inventory.fill(0);
    f.a(g).inventory[1] = 3;
    // Read before the call, since dying takes the waist out of collision and the spilled items are
    // compared with where it was.
    const Vector3<int32_t> waist = f.world.scene.world(f.a(g).models[0]).value().translation;
    auto ctx = f.world.context();
    auto actx = f.world.action_context();
    EXPECT_TRUE(f.a(g).damaged(ctx, actx).value().keeps());
    EXPECT_EQ(f.a(g).status, State::Dead);
    EXPECT_EQ(f.a(g).motion.loops, -2);
    EXPECT_FALSE(f.world.scene.models[f.a(g).models[0]].slot.has_value());
    // What it carried lies where its waist was, as pickups it owned.
    EXPECT_EQ(f.a(g).inventory[1], 0);
    size_t spilled = 0;
    for (const items::Item& item : f.world.items.items) {
        const auto* p = item.behavior.get<items::state::behavior::Pickup>();
        // Item slots with another behavior are passed over, so the count covers pickups alone.
        // Three carried pieces become three separate pickups, not one of three.
        if (!p) continue;
        ++spilled;
        EXPECT_EQ(p->owner, g);
        EXPECT_EQ(item.kind, items::kind::Kind::Shuriken);
        EXPECT_EQ(f.world.scene.models[item.model].local.translation, waist);
    }
    EXPECT_EQ(spilled, 3u);
}

}  // namespace
}  // namespace morvek_core::actor
