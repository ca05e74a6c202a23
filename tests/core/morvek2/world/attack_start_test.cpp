// The attack start of the second game's move control: the player's
// stealth candidate, the weapon attacks, the draw move and the unarmed
// moves, the stealth kill that pairs the two motions, and the kills it
// counts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
namespace b = m2::input;
using m2::actor::Actor;
using m2::control::Request;
using m2::world::controls::Permissions;
using Driver = m2::world::controls::Driver<ControlRecord>;

// Matches the "input off" row further down except for its third flag. With that flag set the
// unarmed moves can replace the draw move; with it clear the same press gives 0x0700.
constexpr Permissions kUnarmedPlay{true, false, true};

// What one attack start left behind. The request is filled in even when the status is an error, so
// a test can check how far a refused start had got.
struct Started {
    morvek_assets::Status status;
    Request request;
};

// The attack start of the actor at `slot` through a fresh driver, after
// `prepare` has seen the driver's context.
template <class Prepare>
Started start_with(ControlWorld& w, size_t slot, uint16_t held, Request request, const Permissions& permissions,
                   Prepare&& prepare) {
    // Collects whatever the driver reports. Each test that goes through this helper also checks
    // that an attack start, successful or refused, reports nothing here.
    ControlRecord sink;
    // The driver lives for this one call, so a change `prepare` makes to its context ends with the
    // call, while changes to the world stay in `w` for the test to inspect.
    Driver driver = Driver::create(w.world, w.assets, slot, sink, permissions);
    prepare(driver.context);
    // start_attack rewrites the request in place. It works on this copy, which begins as the
    // caller's request and comes back as the answer.
    Started s{{}, request};
    s.status = driver.context.start_attack(w.actor(slot), s.request, held, w.tables(), w.world.random);
    EXPECT_TRUE(sink.calls.empty());
    return s;
}
// The defaults stand for a plain press: no direction held, action 0x0000 with 1, and default
// permissions. Tests that need the unarmed moves have to pass kUnarmedPlay themselves.
Started start(ControlWorld& w, size_t slot, uint16_t held = 0, Request request = {0x0000, 1},
              const Permissions& permissions = {}) {
    return start_with(w, slot, held, request, permissions, [](auto&) {});
}

// The hostile straight ahead of the hero at `distance`, facing away.
Actor& victim_behind(ControlWorld& w, int32_t distance) {
    // The distance is measured from the origin, not from the hero. A test that moves the hero
    // sideways must move the victim's x as well, and a hero at z 50 with a distance of 700 ends up
    // 750 away. The returned reference is the world's own actor, so later edits take effect
    // directly.
    Actor& v = w.actor(kControlGuardSlot);
    v.position = {0, 0, -distance};
    v.rotation.y = 0;
    return v;
}

// --- The candidate -------------------------------------------------------------

TEST(AttackStart, StealthCandidateWithinTheHeightInclusive) {
    // The hero's height set to the measured distance, then one less.
    const int32_t distance = synthetic_math().length({0, 0, 800});
    // The limit comes from synthetic_math().length rather than a literal 800, so the two rows sit
    // exactly on the measured length and one below it. Equal still counts as near enough; one less
    // gives the draw move.
    for (const auto& [height, stealth] : {std::pair{distance, true}, {distance - 1, false}}) {
        SCOPED_TRACE(height);
        ControlWorld w = attack_world();
        w.actor(kControlHeroSlot).dimensions[1] = int16_t(height);
        victim_behind(w, 800);
        const Started s = start(w, kControlHeroSlot);
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(s.request, stealth ? (Request{0x0921, 2}) : (Request{0x0700, 2}));
    }
}

// The stealth search belongs to the player's slot. Another actor with a suitable back in front of
// it gets the same {0x0700, 2} as a hero who finds nobody.
TEST(AttackStart, OnlyThePlayerLooksForAStealthVictim) {
    ControlWorld w = attack_world();
    // The civilian beside the guard's back: no candidate for the guard, which draws.
    w.actor(kControlCivilianSlot).kind = kAttackVictim;
    w.actor(kControlCivilianSlot).position = {0, 0, -2600};
    const Started s = start(w, kControlGuardSlot);
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    EXPECT_EQ(s.request, (Request{0x0700, 2}));
    // A stealth start takes the victim's health to 0, so a full 100 shows that none was begun.
    EXPECT_EQ(w.actor(kControlCivilianSlot).health, 100);
}

// --- Weapon attacks, the draw move and unarmed moves ---------------------------

TEST(AttackStart, WeaponAttackChangesTheMotionAtTheRoot) {
    ControlWorld w = attack_world();
    Actor& hero = w.actor(kControlHeroSlot);
    // With the weapon out, the start picks an attack instead of the draw move 0x0700.
    hero.flags |= m2::actor::kWeaponDrawn;
    hero.motion.pose.translations[0] = {40, 0, -30};  // the root walked off the actor's place
    const uint64_t calls = w.world.random.calls;
    const Started s = start(w, kControlHeroSlot, b::kRight, {0x0100, 1});
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    // Holding right turns the request 0x0100 into 0x0907, and the clip below is offset by the same
    // 7. Unlike the draw move, the weapon attack is put into the hero's motion and state by the
    // start itself.
    EXPECT_EQ(s.request, (Request{0x0907, 1}));
    EXPECT_EQ(hero.motion.action, 0x0907);
    EXPECT_EQ(hero.motion.clip, std::optional<int16_t>(kPlainAttackClip + 7));
    EXPECT_EQ(hero.state, m2::actor::State::Attack);
    // The count was taken before the start, so this shows that choosing a weapon attack takes no
    // random number. An extra draw would shift each later result that depends on the same
    // generator.
    EXPECT_EQ(w.world.random.calls, calls);
}

TEST(AttackStart, WithoutAClipTheRequestStaysOnTheRememberedAction) {
    ControlWorld w = attack_world();
    // Up and down together lead to 0x0915. Removing only that record from the body's motions
    // leaves the attack without a clip, while the other attacks stay available.
    for (auto& a : w.assets.resources.registry.actors)
        if (a.kind == kControlBody) std::erase_if(a.motions, [](const auto& r) { return r.motion == 0x0915; });
    Actor& hero = w.actor(kControlHeroSlot);
    hero.flags |= m2::actor::kWeaponDrawn;
    const Started s = start(w, kControlHeroSlot, b::kUp | b::kDown, {0x0100, 2});
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    // Neither the requested 0x0100 nor its 2 survives. The request falls back to the action the
    // hero's motion still holds, 0x0000, with 1, and the call still counts as a success.
    EXPECT_EQ(s.request, (Request{0x0000, 1}));
    EXPECT_EQ(hero.motion.action, 0x0000);
}

TEST(AttackStart, DrawMoveStandingAndCrouched) {
    ControlWorld w = attack_world();
    Actor& hero = w.actor(kControlHeroSlot);
    Started s = start(w, kControlHeroSlot);
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    EXPECT_EQ(s.request, (Request{0x0700, 2}));
    EXPECT_EQ(hero.motion.action, 0x0000);  // the world plays it

    // The same world goes on into the crouched half. Motion and request are both put on 0x0200 so
    // that they agree before the second start.
    ASSERT_TRUE(hero.change_motion(0x0200, 2, w.tables()).ok());
    s = start(w, kControlHeroSlot, 0, {0x0200, 1});
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    EXPECT_EQ(s.request, (Request{0x0700, 2}));
    // Standing, the start only asks for the draw move; from the crouch it also puts the hero into
    // it, beginning at frame -10. In neither case is the weapon marked as drawn yet.
    EXPECT_EQ(hero.motion.action, 0x0700);
    EXPECT_EQ(hero.motion.frame, -10);
    EXPECT_FALSE(hero.flags & m2::actor::kWeaponDrawn);
}

TEST(AttackStart, UnarmedMovesReplaceTheDrawMove) {
    struct Case {
        const char* name;
        uint16_t held;
        bool moves_have_it;
        Permissions permissions;
        m2::actor::State state;
        Request expected;
    };
    // The second row shows that a missing unarmed attack does not fall back to the draw move: the
    // moveset holds just 0x0900, right asks for another attack, and the request returns to
    // {0x0000, 1}. Only the last two rows, where unarmed play itself is ruled out, end in 0x0700.
    const Case cases[] = {
        {"the basic attack", 0, true, kUnarmedPlay, m2::actor::State::Normal, {0x0900, 1}},
        {"an attack the moveset lacks", b::kRight, false, kUnarmedPlay, m2::actor::State::Normal, {0x0000, 1}},
        {"input off: the draw move", 0, true, {true, false, false}, m2::actor::State::Normal, {0x0700, 2}},
        {"on a wall: the draw move", 0, true, kUnarmedPlay, m2::actor::State::Wall, {0x0700, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = attack_world();
        Actor& hero = w.actor(kControlHeroSlot);
        // Sheathing and its unarmed setting are on in every row, so the outcome depends only on
        // the moveset, the permissions, the state and the held buttons.
        hero.sheathing = m2::sheathing::State{};
        hero.sheathing->settings.enabled = true;
        hero.sheathing->settings.unarmed = true;
        m2::sheathing::UnarmedMoves moves;
        // The row without the attack still gets a moveset, holding the single entry 0x0900. An
        // empty one would not tell a missing attack from missing unarmed moves.
        if (c.moves_have_it) moves = *unarmed_moves(m2::sheathing::UnarmedStyle::Murreth);
        else moves.clips[0x0900] = kPlainAttackClip;
        hero.unarmed = m2::sheathing::Unarmed{std::make_shared<const m2::sheathing::UnarmedMoves>(moves), false};
        hero.state = c.state;
        const Started s = start(w, kControlHeroSlot, c.held, {0x0000, 1}, c.permissions);
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(s.request, c.expected);
        EXPECT_FALSE(hero.flags & m2::actor::kWeaponDrawn);
        // The flag follows the granted attack, not the mere presence of a moveset: it is set for
        // 0x0900 and stays clear both for the missing attack and for the two draw moves.
        EXPECT_EQ(hero.unarmed->active, c.expected.action == 0x0900);
    }
}

TEST(AttackStart, AssistedAttackReleasesTheTargetAndRefreshesContacts) {
    for (const bool assist : {false, true}) {
        SCOPED_TRACE(assist);
        ControlWorld w = attack_world();
        w.world.controls.attack_assist = assist;
        Actor& hero = w.actor(kControlHeroSlot);
        const m2::rig::Rig& rig = w.world.instances[kControlHeroSlot].rig;
        // Setting the weapon is what gives joint 11 a collision slot. Without this step the lookup
        // below would have nothing to find.
        ASSERT_TRUE(hero.set_weapon(w.world.instances[kControlHeroSlot].rig, 0, w.world.collision, w.tables(), 0).ok());
        m2::collision::Slot* blade = w.world.collision.get_mut(rig.joints[11]);
        ASSERT_NE(blade, nullptr);
        // The whole flag word is overwritten, so the kFrozen bit expected after the start can only
        // have been added by the start.
        blade->flags = m2::collision::kStriking;  // struck active, its contact bit clear
        hero.target = kControlCivilianSlot;
        const Started s = start(w, kControlHeroSlot, 0, {0x0100, 1}, kUnarmedPlay);
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(s.request, (Request{0x0900, 1}));
        // Only the assisted run lets go of the target. The contact bit is refreshed in both runs,
        // so that step must not be tied to the assist setting.
        EXPECT_EQ(hero.target, assist ? std::nullopt : std::optional<size_t>(kControlCivilianSlot));
        EXPECT_EQ(blade->flags, m2::collision::kStriking | m2::collision::kFrozen);
    }
}

// --- The stealth kill -------------------------------------------------------------

TEST(StealthStart, PairsTheMotionsAndCountsTheKill) {
    ControlWorld w = attack_world();
    Actor& hero = w.actor(kControlHeroSlot);
    // The hero stands off the origin and is turned, so the victim's move onto the hero's place and
    // heading can be told from simply staying where it was.
    hero.position = {100, 0, 50};
    hero.rotation.y = 30;
    Actor& victim = victim_behind(w, 700);
    victim.position.x = 100;
    const m2::rig::Rig& victim_rig = w.world.instances[kControlGuardSlot].rig;
    // Gives the victim a collision slot first; otherwise the later check that the slot is gone
    // would pass without any removal.
    ASSERT_TRUE(victim.set_body_collision(victim_rig.joints[0], kControlGuardSlot, w.world.collision, true).ok());
    // The script, the counter and the damage all start above zero, so the test can tell cleared,
    // unchanged and added-to apart: 4 becomes 0, 3 stays 3, and 5 grows.
    w.world.script = 4;
    w.world.stealth_counter = 3;
    w.world.controls.story_damage = 5;
    const uint64_t calls = w.world.random.calls;

    const Started s = start(w, kControlHeroSlot);
    ASSERT_TRUE(s.status.ok()) << s.status.error();
    // From behind: style 4, t 1.
    EXPECT_EQ(s.request, (Request{0x0921, 2}));
    EXPECT_EQ(hero.target, std::optional<size_t>(kControlGuardSlot));
    EXPECT_TRUE(hero.flags & m2::actor::kWeaponDrawn);  // the hero drew first
    EXPECT_EQ(victim.position, (morvek_core::math::Vector3<int32_t>{100, 0, 50}));
    EXPECT_EQ(victim.rotation.y, 30);
    EXPECT_EQ(victim.health, 0);
    EXPECT_EQ(victim.state, m2::actor::State::Dead);
    // Attack and death share their last digit: 0x0921 pairs with 0x0B11 and clip kDeathClip + 1,
    // just as 0x0926 pairs with 0x0B16 and kDeathClip + 6 in the style 0 test.
    EXPECT_EQ(victim.motion.action, 0x0B11);
    EXPECT_EQ(victim.motion.clip, std::optional<int16_t>(kDeathClip + 1));
    // The victim's speed is worked out from heading 30, the one it has just taken over from the
    // hero, not from the 0 it was facing before.
    const auto speed = synthetic_math().velocity(30, 0, 31);
    EXPECT_EQ(victim.velocity.x, speed.x);
    EXPECT_EQ(victim.velocity.z, speed.z);
    EXPECT_EQ(w.world.collision.get(victim_rig.joints[0]), nullptr);
    EXPECT_EQ(w.world.statistics, (m2::world::Statistics{1, 1, 0, 0}));
    EXPECT_EQ(w.world.script, 0);
    EXPECT_EQ(w.world.stealth_counter, 3);  // only styles 0 and 1 count down
    ASSERT_TRUE(w.world.controls.stealth);
    // The session records the style, 4, as the middle value of its playback, and the spot where
    // the pair stands.
    EXPECT_EQ(*w.world.controls.stealth, (m2::control::stealth::StealthSession{{0, 4, 0}, {100, 0, 50}}));
    // The kill adds to the damage already there instead of replacing it: 5 + 1000 + 1000 gives
    // 2005.
    EXPECT_EQ(w.world.controls.story_damage, 5 + 1000 + 10 * 100);
    EXPECT_EQ(w.world.random.calls, calls);
}

TEST(StealthStart, FromAboveCountsDownAndFlagsTheSequence) {
    struct Case {
        const char* name;
        uint32_t hero_flags;
        uint32_t victim_flags;
        uint8_t counter;
        uint8_t counter_after;
        size_t next;
    };
    // Two separate rules meet here. The hero's 0x2 decides whether the counter drops, and it stops
    // at 0 instead of wrapping to 255. The victim's flags decide the last playback value: 0x2
    // alone gives 1, while 0x3 or 0 gives 0. The third row shows they are independent, with the
    // counter left at 3 but the sequence still flagged.
    const Case cases[] = {
        {"counted, the sequence flagged", 0x2, 0x2, 3, 2, 1},
        {"counted at 0 stays 0", 0x2, 0x2, 0, 0, 1},
        {"not counted without the flag", 0, 0x2, 3, 3, 1},
        {"victim flags 3: not flagged", 0x2, 0x3, 1, 0, 0},
        {"victim flags 0: not flagged", 0x2, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = attack_world();
        Actor& hero = w.actor(kControlHeroSlot);
        // A jumping hero 500 units up, since negative y is above, selects style 1 and attack
        // 0x0924 rather than the 0x0921 used from the ground.
        hero.state = m2::actor::State::Jumping;
        hero.position.y = -500;
        hero.flags = c.hero_flags;
        Actor& victim = victim_behind(w, 600);
        victim.flags = c.victim_flags;
        w.world.stealth_counter = c.counter;
        const Started s = start(w, kControlHeroSlot, 0, {0x0600, 1});
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(s.request, (Request{0x0924, 2}));
        EXPECT_EQ(victim.motion.action, 0x0B14);
        EXPECT_EQ(victim.position.y, 0);  // only x and z follow the attacker
        EXPECT_EQ(w.world.stealth_counter, c.counter_after);
        ASSERT_TRUE(w.world.controls.stealth);
        EXPECT_EQ(w.world.controls.stealth->playback, (m2::control::death::StealthPlayback{0, 1, c.next}));
    }
}

TEST(StealthStart, AtTheDrawStyleZeroCountsDownToo) {
    // The hero's 0x2 is the only difference between the runs: with it the counter goes from 5 to
    // 4, without it 5 stays.
    for (const auto& [counted, after] : {std::pair<uint32_t, uint8_t>{0x2, 4}, {0, 5}}) {
        SCOPED_TRACE(counted);
        ControlWorld w = attack_world();
        w.actor(kControlHeroSlot).flags = m2::actor::kWeaponDrawn | counted;
        Actor& victim = victim_behind(w, 600);
        // The same place behind the victim would give style 4 and 0x0921. The victim's own draw
        // motion is what turns the start into style 0 and 0x0926.
        victim.motion.action = 0x0700;  // drawing its weapon
        w.world.stealth_counter = 5;
        const Started s = start(w, kControlHeroSlot, 0, {0x0100, 1});
        ASSERT_TRUE(s.status.ok()) << s.status.error();
        EXPECT_EQ(s.request, (Request{0x0926, 2}));
        EXPECT_EQ(victim.motion.action, 0x0B16);
        EXPECT_EQ(victim.motion.clip, std::optional<int16_t>(kDeathClip + 6));
        EXPECT_EQ(w.world.stealth_counter, after);
        EXPECT_EQ(w.world.controls.stealth->playback, (m2::control::death::StealthPlayback{0, 0, 0}));
    }
}

TEST(StealthStart, EachRefusalNamesItsCause) {
    struct Case {
        const char* name;
        // A plain function pointer, so the edits can capture nothing and reach only the world. The
        // fourth hero is a value in the driver's context, which does not exist yet at that point,
        // and is therefore set through `prepare`.
        void (*change)(ControlWorld& w);
        const char* message;
    };
    const Case cases[] = {
        {"a fourth hero", [](ControlWorld&) {}, "Missing Morvek 2 stealth sequence"},
        {"no definition for the attacker's kind",
         [](ControlWorld& w) {
             // The victim's death motion is looked up under the attacker's kind, so it is the
             // hero's definition that goes, not the guard's.
             std::erase_if(w.assets.resources.registry.actors, [](const auto& a) { return a.kind == kControlHero; });
         },
         "Missing Morvek 2 paired victim motion"},
        {"no clip for the victim's action",
         [](ControlWorld& w) {
             for (auto& a : w.assets.resources.registry.actors)
                 if (a.kind == kControlHero) std::erase_if(a.motions, [](const auto& r) { return r.motion == 0x0B11; });
         },
         "Missing Morvek 2 paired victim motion"},
        {"the death clip missing from the table",
         [](ControlWorld& w) {
             // The clip table is shared and const, so the row edits a copy and swaps it in.
             auto clips = *w.assets.resources.clips;
             clips.erase(kDeathClip + 1);
             w.assets.resources.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(clips);
         },
         "Missing Morvek 2 paired victim clip"},
        {"a victim without joints", [](ControlWorld& w) { trim_rig(w, kControlGuardSlot, 0); },
         "Missing Morvek 2 root joint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = attack_world();
        w.actor(kControlHeroSlot).flags = m2::actor::kWeaponDrawn;
        victim_behind(w, 600);
        c.change(w);
        // Compared as a string because comparing two `const char*` values would compare addresses.
        const bool fourth = std::string(c.message) == "Missing Morvek 2 stealth sequence";
        const Started s = start_with(w, kControlHeroSlot, 0, {0x0100, 1}, {}, [&](auto& context) {
            if (fourth) context.character = 3;
        });
        EXPECT_EQ(s.status.error(), c.message);
        EXPECT_EQ(w.world.statistics, m2::world::Statistics{});
        EXPECT_FALSE(w.world.controls.stealth);
        // A missing clip is left out of these checks. Each other cause must be found before the
        // victim, the hero's target or the request is touched.
        if (std::string(c.message) != "Missing Morvek 2 paired victim clip") {
            // Refused before anything changed.
            EXPECT_EQ(w.actor(kControlGuardSlot).health, 100);
            EXPECT_EQ(w.actor(kControlHeroSlot).target, std::nullopt);
            EXPECT_EQ(s.request, (Request{0x0100, 1}));
        }
    }
}

TEST(StealthStart, WithoutAVictimOrWithItself) {
    ControlWorld w = attack_world();
    ControlRecord sink;
    Driver driver = Driver::create(w.world, w.assets, kControlHeroSlot, sink, {});
    Request request{0x0100, 1};
    Actor& hero = w.actor(kControlHeroSlot);
    // No victim at all has a message of its own. The hero's own slot and slot 7 share the other
    // one, so an actor naming itself is treated like an actor that is not there.
    EXPECT_EQ(driver.context.stealth_start(hero, request, std::nullopt, 4, w.tables()).error(),
              "Missing Morvek 2 stealth victim");
    EXPECT_EQ(driver.context.stealth_start(hero, request, kControlHeroSlot, 4, w.tables()).error(),
              "Missing other Morvek 2 actor");
    EXPECT_EQ(driver.context.stealth_start(hero, request, 7, 4, w.tables()).error(), "Missing other Morvek 2 actor");
}

TEST(StealthStart, AFailedWeaponRemovalLeavesTheVictimMoved) {
    ControlWorld w = attack_world();
    Actor& hero = w.actor(kControlHeroSlot);
    hero.flags = m2::actor::kWeaponDrawn;
    hero.position.x = 40;
    Actor& victim = victim_behind(w, 600);
    victim.definition_override.reset();  // kind 0x20 has no definition of its own
    w.world.stealth_counter = 2;
    const Started s = start(w, kControlHeroSlot, 0, {0x0100, 1});
    EXPECT_EQ(s.status.error(), "Missing Morvek 2 actor definition");
    // These steps come before the weapon removal and are not rolled back: the victim has moved
    // from x 0 to 40 and has no health left, and the hero already holds the target and the new
    // request. A caller cannot read an error as "nothing happened".
    EXPECT_EQ(victim.position.x, 40);
    EXPECT_EQ(victim.health, 0);
    EXPECT_EQ(hero.target, std::optional<size_t>(kControlGuardSlot));
    EXPECT_EQ(s.request, (Request{0x0921, 2}));
    // These steps come after the removal, so the victim is not yet in the dead state, no kill is
    // counted and no session is opened.
    EXPECT_NE(victim.state, m2::actor::State::Dead);
    EXPECT_EQ(w.world.statistics, m2::world::Statistics{});
    EXPECT_FALSE(w.world.controls.stealth);
}

// --- Kill accounting --------------------------------------------------------------

TEST(StealthKillAccounting, ByGroupWeaponAndHero) {
    struct Case {
        const char* name;
        int16_t kind;
        std::optional<int16_t> replaced;
        bool armed;
        size_t attacker;
        size_t victim;
        size_t character;
        size_t area;
        m2::world::Statistics expected;
        uint16_t script_after;
    };
    // The group is the high digit of the kind, and a replaced kind takes precedence: 0x10 alone is
    // group 1, but with 0x25 behind it the victim counts as group 2. The script falls from 9 to 0
    // only when the player kills an unarmed enemy; in the other rows it stays.
    const Case cases[] = {
        {"unarmed victim", 0x20, std::nullopt, false, 0, 1, 0, 3, {1, 1, 0, 0}, 0},
        {"armed victim", 0x20, std::nullopt, true, 0, 1, 0, 3, {1, 0, 1, 0}, 9},
        {"the kind it replaced", 0x10, 0x25, false, 0, 1, 0, 3, {1, 1, 0, 0}, 0},
        {"group 1: an innocent", 0x10, std::nullopt, false, 0, 1, 0, 3, {0, 0, 0, 1}, 9},
        {"group 6: an innocent", 0x60, std::nullopt, true, 0, 1, 1, 12, {0, 0, 0, 1}, 9},
        {"group 6 for hero 2 from area 12", 0x60, std::nullopt, false, 0, 1, 2, 12, {0, 0, 1, 0}, 9},
        {"group 1 for hero 2 before area 12", 0x10, std::nullopt, false, 0, 1, 2, 11, {0, 0, 0, 1}, 9},
        {"group 7: nothing", 0x70, std::nullopt, false, 0, 1, 0, 3, {}, 9},
        {"an innocent by another: nothing", 0x10, std::nullopt, false, 1, 2, 0, 3, {}, 9},
        {"by another: killed only", 0x20, std::nullopt, false, 1, 2, 0, 3, {1, 0, 0, 0}, 9},
        {"the player as victim: nothing", 0x20, std::nullopt, false, 1, 0, 0, 3, {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = attack_world();
        w.world.script = 9;
        ControlRecord sink;
        Driver driver = Driver::create(w.world, w.assets, c.attacker, sink, {});
        driver.context.character = c.character;
        driver.context.area = c.area;
        // The victim is a loose actor outside the world. Its slot is passed separately, which lets
        // a row name slot 0, the player, as the victim.
        Actor victim = control_actor(c.kind, {0, 0, 0});
        victim.replaced_kind = c.replaced;
        victim.flags = c.armed ? m2::actor::kWeaponDrawn : 0;
        driver.context.count_stealth_kill(victim, c.victim);
        EXPECT_EQ(w.world.statistics, c.expected);
        EXPECT_EQ(w.world.script, c.script_after);
        // The context keeps its own phase beside the world's script, and the two must agree after
        // the count: both 0 when the kill clears the script, both 9 otherwise.
        EXPECT_EQ(driver.context.phase, c.script_after == 0 ? 0 : w.world.script);
    }
}

TEST(StealthKillAccounting, CountersWrap) {
    ControlWorld w = attack_world();
    // Traced through the three kills: the unarmed one gives {0, 0, 255, 255}, the armed one {1, 0,
    // 0, 255}, and the innocent {1, 0, 0, 0}. The first counter moves twice because an innocent
    // does not add to it.
    w.world.statistics = {255, 255, 255, 255};
    ControlRecord sink;
    Driver driver = Driver::create(w.world, w.assets, kControlHeroSlot, sink, {});
    Actor victim = control_actor(0x20, {0, 0, 0});
    driver.context.count_stealth_kill(victim, kControlGuardSlot);
    victim.flags = m2::actor::kWeaponDrawn;
    driver.context.count_stealth_kill(victim, kControlGuardSlot);
    victim.kind = 0x10;
    driver.context.count_stealth_kill(victim, kControlGuardSlot);
    EXPECT_EQ(w.world.statistics, (m2::world::Statistics{1, 0, 0, 0}));
}

}  // namespace
