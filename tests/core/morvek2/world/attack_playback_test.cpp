// Second-game attack playback: the contact and trail windows of an attack
// row frame by frame, the end of an attack, clashes and their recoil, the
// facing carried over a change of motion, and the shots and grips of the
// attack actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/actor_playback.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::actor::Actor;
using m2::control::Request;
namespace cue = m2::control::attack::cue;

// The cues one call handed over, as their debug texts.
struct Cues {
    // Texts gather here until a test clears them, so an exact comparison of the whole list needs a
    // clear just before the frame being checked.
    std::vector<std::string> heard;
    morvek_assets::Status operator()(const m2::control::attack::CombatCue& c) {
        // The cue is wrapped in the world's own event type before it is printed, which gives the
        // same "Combat(...)" form that the driver tests read from their sink.
        heard.push_back(m2::world::controls::debug_text(m2::world::controls::Event{m2::world::controls::event::Combat{c}}));
        return {};
    }
};

// One armed hero in the middle of an attack, played a frame at a time without the control step.
// `hero` and `playback` refer into `w`, so `w` has to stay the first member: members are
// initialized in the order they are declared.
struct Duel {
    ControlWorld w = duel_world();
    Actor& hero = w.actor(kControlHeroSlot);
    m2::actor::AttackPlayback playback{w.world.instances[kControlHeroSlot].rig, w.world.scene, w.world.collision,
                                       w.world.random, false};

    // The row index is set by hand because the attack is put in place directly instead of being
    // started through a request. The action and the clip are separate arguments, so a test can
    // play the same attack row under another action.
    Duel(int16_t definition, uint16_t action = 0x0900, int16_t clip = kDuelClip) {
        arm(w, kControlHeroSlot, definition);
        play_attack(hero, action, clip, w.tables());
        hero.attack.index = attack_row_of(w.tables(), clip);
    }
    // The slot at rig joint `joint` of the hero.
    m2::collision::Slot& slot(size_t joint) {
        // The lookup goes from joint number to rig node to collision slot, and the result is
        // dereferenced unchecked. The joint must already have a slot, as the weapon joints have
        // once the hero is armed.
        return *w.world.collision.get_mut(w.world.instances[kControlHeroSlot].rig.joints[joint]);
    }
    // Sets the frame number outright instead of advancing the clip, so a test can jump to any
    // frame or repeat one. The request is local and its outcome is dropped; tests that care about
    // the follow-up action call finish_attack with a request of their own.
    morvek_assets::Status frame(int16_t f, Cues& cues, uint16_t action = 0x0900) {
        hero.motion.frame = f;
        Request request{action, 1};
        return hero.finish_attack(request, 0, w.tables(), playback, cues);
    }
};

// --- The timeline ------------------------------------------------------------

TEST(AttackPlayback, TimelineOfOneAttack) {
    // The trident: three trails and three contacts.
    Duel d(kDuelTrident);
    Cues cues;
    ASSERT_TRUE(d.frame(kDuelTrailStart, cues).ok());
    // One bit per trail slot: three trails fill slots 0, 1 and 2, giving 1 + 2 + 4 = 7.
    EXPECT_EQ(d.hero.attack.trails, 7u);
    ASSERT_GE(cues.heard.size(), 3u);
    EXPECT_EQ(cues.heard[0], "Combat(Trail { slot: 0, part: 2 })");
    // Contacts open at the start with the rumble and the voice.
    cues.heard.clear();
    ASSERT_TRUE(d.frame(kDuelStart, cues).ok());
    // The contact mask is indexed by rig joint, not by contact number: 0x7 << 9 sets bits 9, 10
    // and 11, so joint 11, checked next, is one of the three.
    EXPECT_EQ(d.hero.attack.contacts, 0x7u << 9);
    EXPECT_EQ(d.slot(11).flags, 0x4000);
    // The list was cleared just before, so this also fixes the order, rumble before voice, and
    // shows that three contacts share one pair of cues.
    EXPECT_EQ(cues.heard, (std::vector<std::string>{"Combat(Rumble { kind: 1, strength: 2 })", "Combat(Voice(2))"}));
    // Inside the window nothing touches: no cue.
    cues.heard.clear();
    ASSERT_TRUE(d.frame(kDuelStart + 1, cues).ok());
    EXPECT_TRUE(cues.heard.empty());
    // They close at the end.
    ASSERT_TRUE(d.frame(kDuelEnd, cues).ok());
    EXPECT_EQ(d.hero.attack.contacts, 0u);
    // Closing keeps the weapon bit 0x4000 and adds 0x8000. The clash tests meet the same 0xC000 on
    // a weapon that has already struck.
    EXPECT_EQ(d.slot(11).flags, 0xC000);
    // The trails end at theirs, one cue each in ascending order.
    cues.heard.clear();
    ASSERT_TRUE(d.frame(kDuelTrailEnd, cues).ok());
    EXPECT_EQ(cues.heard, (std::vector<std::string>{"Combat(EndTrail(0))", "Combat(EndTrail(1))", "Combat(EndTrail(2))"}));
    EXPECT_EQ(d.hero.attack.trails, 0u);
}

TEST(AttackPlayback, JumpingAttackKeepsItsContactsAndTheLandingHasNoVoice) {
    // The clip, and so the attack row, is the default one that closes its windows in the test
    // above. Only the action 0x0911 differs, so the action alone keeps the contacts and the trail
    // alive.
    Duel d(kDuelBlade, 0x0911);
    Cues cues;
    ASSERT_TRUE(d.frame(kDuelStart, cues, 0x0911).ok());
    ASSERT_TRUE(d.frame(kDuelTrailStart, cues, 0x0911).ok());
    ASSERT_TRUE(d.frame(kDuelEnd, cues, 0x0911).ok());
    ASSERT_TRUE(d.frame(kDuelTrailEnd, cues, 0x0911).ok());
    // Both end frames have been played by now, yet joint 11 and trail slot 0 are still marked.
    EXPECT_EQ(d.hero.attack.contacts, 1u << 11);
    EXPECT_EQ(d.hero.attack.trails, 1u);
    Duel landing(kDuelBlade, 0x0912);
    Cues heard;
    ASSERT_TRUE(landing.frame(kDuelStart, heard, 0x0912).ok());
    // Comparing the full list shows that the rumble stays and only the voice is left out for
    // 0x0912.
    EXPECT_EQ(heard.heard, (std::vector<std::string>{"Combat(Rumble { kind: 1, strength: 2 })"}));
}

TEST(AttackPlayback, DazedVoiceTakesOneDraw) {
    for (const bool set : {true, false}) {
        Duel d(kDuelBlade);
        d.hero.flags |= m2::actor::kDazed;
        // The seed is searched for so that the next draw has bit 16 in the wanted state. Both
        // voices are then covered without depending on a particular sequence.
        d.w.world.random.seed = seed_where({draw::bit16(set)});
        const bool bit = set;
        const uint32_t calls = d.w.world.random.calls;
        Cues cues;
        ASSERT_TRUE(d.frame(kDuelStart, cues).ok());
        // Exactly one draw is allowed. A further one would shift every later random result in the
        // world, which the duel test at the end compares byte for byte.
        EXPECT_EQ(d.w.world.random.calls, calls + 1);
        // The voice follows the rumble, so it is the last cue: 13 when the bit is set, 14 when it
        // is clear.
        EXPECT_EQ(cues.heard.back(), bit ? "Combat(Voice(13))" : "Combat(Voice(14))");
    }
}

TEST(AttackPlayback, NarrowWindowNeverClashes) {
    // A clash needs a frame f with start < f < end. With 8 < f < 9 there is none, whereas the
    // default clip does clash on kDuelStart + 1.
    Duel d(kDuelBlade, 0x0900, kDuelNarrowClip);
    // A touching active weapon at every frame: the window 8 to 9 has no frame strictly inside.
    Cues cues;
    for (int16_t f = 7; f <= 10; ++f) {
        // Set again before each frame, so the touch is present whatever the frame before did with
        // the list.
        d.slot(11).contacts = {0};
        ASSERT_TRUE(d.frame(f, cues).ok());
    }
    // Only the word is searched for, because opening the contacts in this window may rightly give
    // other cues.
    for (const auto& text : cues.heard) EXPECT_EQ(text.find("Clash"), std::string::npos) << text;
}

// --- Trails --------------------------------------------------------------------

TEST(AttackPlayback, TrailsLimitsAndReuse) {
    Duel fan(kDuelFan);
    Cues cues;
    EXPECT_EQ(fan.frame(kDuelTrailStart, cues).error(), "Too many Morvek 2 weapon trails");
    // There are four trail slots. The error comes when a further trail finds no room, and the four
    // already started stay marked: a failing frame is not rolled back.
    EXPECT_EQ(fan.hero.attack.trails, 0xFu);
    // A live slot is ended before it is restarted.
    Duel blade(kDuelBlade);
    // Marks slot 0 as live by hand, as if an earlier attack had left its trail running.
    blade.hero.attack.trails = 1;
    Cues again;
    ASSERT_TRUE(blade.frame(kDuelTrailStart, again).ok());
    ASSERT_GE(again.heard.size(), 2u);
    EXPECT_EQ(again.heard[0], "Combat(EndTrail(0))");
    // The first 20 characters end right after "slot:", so the check covers the kind of cue and
    // leaves the slot and part numbers open.
    EXPECT_EQ(again.heard[1].substr(0, 20), "Combat(Trail { slot:");
    // Mode 2 forgets the trails without a cue.
    ASSERT_TRUE(blade.hero.set_attack_contacts(blade.playback.rig, blade.w.world.collision, blade.w.tables(), 2).ok());
    // set_attack_contacts is given no cue receiver, so whoever uses mode 2 has to let the visible
    // trails go by other means.
    EXPECT_EQ(blade.hero.attack.trails, 0u);
}

// --- The end of an attack --------------------------------------------------------

TEST(AttackPlayback, PlayedOutAttackEnds) {
    struct Case {
        const char* name;
        bool armed;
        bool crouch;
        int16_t health;
        uint16_t next;
    };
    // The last row has the weapon drawn and R1 held as well, and still goes to 0x0B00: having no
    // health outranks both other choices.
    const Case cases[] = {
        {"armed", true, false, 100, 0x0100},
        {"unarmed", false, false, 100, 0x0000},
        {"r1 held near the floor", true, true, 100, 0x0200},
        {"no health", true, true, 0, 0x0B00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Duel d(kDuelBlade);
        if (!c.armed) d.hero.flags &= ~m2::actor::kWeaponDrawn;
        d.hero.health = c.health;
        // All three angles start nonzero so that the reset shows. Only x and z are expected to
        // return to 0; the facing in y is covered by the tests on carried facing.
        d.hero.rotation = {30, 100, 40};
        // Cleared first, so that the full mask expected below can only come from finish_attack.
        d.hero.motion.mask = 0;
        // A positive loop count is what tells finish_attack that the clip has played out. Negative
        // counts are used for the recoil of a clash.
        d.hero.motion.loops = 1;
        // The request is both input and output: it goes in with the running attack and comes back
        // holding the next action and kind 2.
        Request request{0x0900, 1};
        Cues cues;
        ASSERT_TRUE(d.hero.finish_attack(request, c.crouch ? m2::input::kR1 : 0, d.w.tables(), d.playback, cues).ok());
        EXPECT_EQ(request.action, c.next);
        EXPECT_EQ(request.kind, 2);
        EXPECT_EQ(d.hero.rotation.x, 0);
        EXPECT_EQ(d.hero.rotation.z, 0);
        EXPECT_EQ(d.hero.motion.mask, 0xFFFFFFFFu);
    }
}

// --- Clashes ----------------------------------------------------------------------

TEST(AttackPlayback, ClashSpendsBothWeaponsAndBothRecoil) {
    Duel d(kDuelBlade);
    arm(d.w, kControlGuardSlot, kDuelBlade);
    Cues cues;
    // The opening frame must be played first. It turns the hero's weapon to 0x4000, and the clash
    // is looked for only on a later frame inside the window.
    ASSERT_TRUE(d.frame(kDuelStart, cues).ok());
    const size_t guard_node = d.w.world.instances[kControlGuardSlot].rig.joints[11];
    // Contact lists hold positions in the slot table, not rig nodes, so the guard's node is
    // translated before it is stored.
    const size_t theirs = *d.w.world.collision.index(guard_node);
    // The guard is not attacking in this test, so its weapon is made active by hand.
    d.w.world.collision.slots[theirs].flags = 0x4000;
    // The odd z pins down the rounding of the midpoint: (-500 - 1001) / 2 is -750.5, and the cue
    // must carry -750, rounded toward zero and not down to -751.
    d.w.world.collision.slots[theirs].position = {0, -500, -1001};
    d.slot(11).position = {0, -500, -500};
    d.slot(11).contacts = {theirs};
    cues.heard.clear();
    ASSERT_TRUE(d.frame(kDuelStart + 1, cues).ok());
    EXPECT_EQ(d.slot(11).flags, 0xC000);
    EXPECT_EQ(d.w.world.collision.slots[theirs].flags, 0xC000);
    // finish_attack sets the recoil of the hero only. The guard's is left to whoever receives the
    // Clash cue, which is why the cue names the opponent; CombatCues checks that half.
    EXPECT_EQ(d.hero.motion.loops, -5);
    EXPECT_EQ(cues.heard, (std::vector<std::string>{"Combat(Voice(31))",
                                                    "Combat(Clash { opponent: 1, position: Vector3 { x: 0, y: -500, z: -750 } })"}));
    // Four frames of recoil end at the count; the fifth resumes on the same frame.
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(d.frame(kDuelStart + 1, cues).ok());
    // Each frame adds one to the count: -5 after the clash, then -4, -3, -2 and -1.
    EXPECT_EQ(d.hero.motion.loops, -1);
    ASSERT_TRUE(d.frame(kDuelStart + 1, cues).ok());
    // At 0 the attack goes on from the frame where it stopped. The count must not pass 0 here,
    // since a positive one would end the attack.
    EXPECT_EQ(d.hero.motion.loops, 0);
}

TEST(AttackPlayback, WhatCausesNoClashAndTheClashMessages) {
    struct Case {
        const char* name;
        uint16_t flags;               // of the touched slot
        std::optional<size_t> owner;  // of the touched slot
        bool outside;                 // the contact index lies past the table
        std::string error;
    };
    // The first two rows are passed over quietly: the other slot has to be a weapon that is still
    // active. The last two are errors, because a clash cannot be reported without an opponent to
    // name or a slot to read.
    const Case cases[] = {
        {"a spent weapon", 0xC000, 1, false, ""},
        {"a body", 0x2000, 1, false, ""},
        {"an ownerless weapon", 0x4000, std::nullopt, false, "Morvek 2 weapon has no owner"},
        {"a contact past the table", 0x4000, 1, true, "Missing Morvek 2 weapon contact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Duel d(kDuelBlade);
        Cues cues;
        ASSERT_TRUE(d.frame(kDuelStart, cues).ok());
        auto& table = d.w.world.collision;
        // Node 900 is a key of the test's own, so the flags and owner of this slot can be chosen
        // without touching the guard's weapon.
        m2::collision::Slot* other = *table.insert(900);
        other->flags = c.flags;
        other->owner = c.owner;
        const size_t theirs = *table.index(900);
        // The table's size is the first index that is not valid, the tightest case for the range
        // check.
        d.slot(11).contacts = {c.outside ? table.slots.size() : theirs};
        cues.heard.clear();
        const morvek_assets::Status s = d.frame(kDuelStart + 1, cues);
        EXPECT_EQ(s.ok() ? "" : s.error(), c.error);
        EXPECT_TRUE(cues.heard.empty());
        // Neither an ignored contact nor a failed one may leave the hero in recoil.
        EXPECT_EQ(d.hero.motion.loops, 0);
    }
}

// --- Contacts: imported bones and the messages -------------------------------------------

TEST(AttackPlayback, ImportedContactsTakeTheBodysOwner) {
    Duel d(kDuelBlade);
    const auto& joints = d.playback.rig.joints;
    // Joint 0 carries the body slot. Its owner, 7, matches no fighter set up here, so finding 7 on
    // the weapon slot shows that it was copied from the body.
    m2::collision::Slot* body = *d.w.world.collision.insert(joints[0]);
    body->owner = 7;
    body->flags = 0x2000;
    morvek_assets::weapon::ImportedAttack imported;
    morvek_assets::weapon::Contact contact;
    // An imported contact names its rig joint through `part`; joint 4 is outside the joints of the
    // attack row.
    contact.part = 4;
    contact.hitbox.offset = {1, 2, 3};
    contact.hitbox.radius = 50;
    imported.contacts[1] = contact;
    // Imported attacks are stored by clip number, so this entry applies to the clip the hero is
    // playing.
    d.hero.definition_override->attacks[kDuelClip] = imported;
    ASSERT_TRUE(d.hero.set_attack_contacts(d.playback.rig, d.w.world.collision, d.w.tables(), 0).ok());
    const m2::collision::Slot& placed = d.slot(4);
    EXPECT_EQ(placed.owner, std::optional<size_t>(7));
    EXPECT_EQ(placed.offset, (morvek_core::math::Vector3<int16_t>{1, 2, 3}));
    // The radius is tripled on each axis: 3 * 50 = 150.
    EXPECT_EQ(placed.size, (morvek_core::math::Vector3<int16_t>{150, 150, 150}));
    EXPECT_EQ(placed.flags, 0xC000);  // joint 4 is not one of the row's
    // The mask still comes from the attack row, here joint 11 alone. Joint 4 therefore gets its
    // shape and owner but stays at 0xC000, unable to strike.
    EXPECT_EQ(d.hero.attack.contacts, 1u << 11);
}

TEST(AttackPlayback, PlaybackMessages) {
    struct Case {
        const char* name;
        void (*doctor)(Duel&);
        // The first two rows need the direct call, because playing a frame looks the attack row up
        // before it opens the contacts.
        int16_t frame;  // played through the frame, or -1: the contacts opened directly
        std::string error;
    };
    const Case cases[] = {
        {"no row", [](Duel& d) { d.hero.attack.index.reset(); }, -1, "Missing Morvek 2 attack selection"},
        {"a row past the table",
         [](Duel& d) {
             // The row is looked up again for the opening: doctored after the frame found it.
             d.w.assets.resources.weapons.attacks.resize(attack_row_of(d.w.tables(), kDuelClip) + 1);
             // After the resize the clip's own row is the last one, so it can still be looked up,
             // and the index one above it is the first past the table.
             d.hero.attack.index = attack_row_of(d.w.tables(), kDuelClip) + 1;
         },
         -1, "Missing Morvek 2 attack"},
        {"an imported bone past the rig",
         [](Duel& d) {
             morvek_assets::weapon::Contact contact;
             contact.part = 99;
             morvek_assets::weapon::ImportedAttack imported;
             imported.contacts[0] = contact;
             d.hero.definition_override->attacks[kDuelClip] = imported;
         },
         kDuelStart, "Missing imported weapon bone"},
        {"no definition for the trails", [](Duel& d) { d.hero.definition_override->kind = 999; }, kDuelTrailStart,
         "Missing Morvek 2 actor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Duel d(kDuelBlade);
        // Applied after construction, since the constructor itself needs an intact row and
        // definition.
        c.doctor(d);
        Cues cues;
        const morvek_assets::Status s =
            c.frame < 0 ? d.hero.set_attack_contacts(d.playback.rig, d.w.world.collision, d.w.tables(), 0)
                        : d.frame(c.frame, cues);
        EXPECT_EQ(s.ok() ? "" : s.error(), c.error);
    }
}

TEST(AttackPlayback, NewClipWithoutRootKeysIsRefused) {
    Duel d(kDuelBlade);
    // The clip set is shared and const, so the test alters a copy and puts that in its place.
    // finish_attack gets its tables from a fresh call to tables() and so sees the altered set.
    auto clips = *d.w.tables().clips;
    clips[223].joints[0].clear();  // the ready idle 0x0100 plays 223
    d.w.assets.resources.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(std::move(clips));
    d.hero.motion.loops = 1;
    Request request{0x0900, 1};
    Cues cues;
    EXPECT_EQ(d.hero.finish_attack(request, 0, d.w.tables(), d.playback, cues).error(),
              "Missing Morvek 2 root rotation");
}

// --- Facing carried over -------------------------------------------------------------

TEST(AttackPlayback, SideAttackCarriesItsTurnIntoTheNextMotion) {
    // 0x0907 carries its turn and 0x0900 does not; the second is the control case with the same
    // starting angles.
    for (const uint16_t from : {uint16_t(0x0907), uint16_t(0x0900)}) {
        SCOPED_TRACE(from);
        Duel d(kDuelBlade, from, kPlainAttackClip + (from - 0x0900));
        d.hero.rotation.y = 1000;
        d.hero.motion.pose.rotations[0].y = 300;
        d.hero.motion.loops = 1;
        Request request{from, 1};
        Cues cues;
        ASSERT_TRUE(d.hero.finish_attack(request, 0, d.w.tables(), d.playback, cues).ok());
        EXPECT_EQ(d.hero.motion.action, 0x0100);
        // For 0x0907 the root joint's yaw moves into the facing, 1000 + 300 = 1300. Without this
        // the actor would snap back to 1000 as soon as the next clip replaced the pose.
        EXPECT_EQ(d.hero.rotation.y, from == 0x0907 ? 1300 : 1000);
        // The root yaw now belongs to the new clip. Had the old 300 stayed in the pose, the turn
        // would count twice.
        EXPECT_EQ(d.hero.motion.pose.rotations[0].y, kDuelReadyYaw);
    }
}

TEST(AttackPlayback, MurrethMovesetTurnsByItsRestYaw) {
    Duel d(kDuelBlade, 0x0900, kPlainAttackClip);
    // Clearing the flag brings the unarmed moveset into use, which is also why the next action is
    // 0x0000 and not 0x0100.
    d.hero.flags &= ~m2::actor::kWeaponDrawn;
    d.hero.unarmed = m2::sheathing::Unarmed{unarmed_moves(m2::sheathing::UnarmedStyle::Murreth), true};
    auto moves = std::make_shared<m2::sheathing::UnarmedMoves>(*d.hero.unarmed->moves);
    // The turn is asked for by this flag in the moveset and not by the action number: 0x0900
    // carries nothing over in the armed case above.
    moves->attacks[0x0900].align_yaw = true;
    d.hero.unarmed->moves = moves;
    d.hero.rotation.y = 1000;
    d.hero.motion.pose.rotations[0].y = 300;
    d.hero.motion.loops = 1;
    Request request{0x0900, 1};
    Cues cues;
    ASSERT_TRUE(d.hero.finish_attack(request, 0, d.w.tables(), d.playback, cues).ok());
    EXPECT_EQ(d.hero.motion.action, 0x0000);
    // 1000 + 300 - (-512).
    EXPECT_EQ(d.hero.rotation.y, 1812);
}

TEST(AttackPlayback, RestoredPoseWithoutJointsIsRefused) {
    Duel d(kDuelBlade, 0x0907, kPlainAttackClip + 7);
    // Carrying the turn over reads joint 0 of the old pose, so an empty pose has to give an error
    // and not a read past the end.
    d.hero.motion.pose.rotations.clear();
    d.hero.motion.loops = 1;
    Request request{0x0907, 1};
    Cues cues;
    EXPECT_EQ(d.hero.finish_attack(request, 0, d.w.tables(), d.playback, cues).error(), "Missing Morvek 2 root joint");
}

// --- Attack actions through the control step ---------------------------------------------

TEST(AttackActions, GripTwiceSwapsOnce) {
    ControlWorld w = duel_world();
    ControlRecord sink;
    auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    Actor& hero = w.actor(kControlHeroSlot);
    auto& slots = w.world.instances[kControlHeroSlot].rig.attachments;
    slots[0] = 7;
    slots[3] = 9;
    // The caller keeps this flag across calls, and both grips are given the same one. That is how
    // a grip repeated within one attack can be told from a first one.
    bool handed = false;
    const m2::control::attack::AttackAction take{m2::control::attack::action::Grip{1, 0, 3}};
    ASSERT_TRUE(driver.attack_action(hero, take, handed).ok());
    ASSERT_TRUE(driver.attack_action(hero, take, handed).ok());
    // Two swaps would have brought back 7 and 9 in their old places; the crossed values and the
    // single voice show that only the first call acted.
    EXPECT_EQ(slots[0], 9u);
    EXPECT_EQ(slots[3], 7u);
    EXPECT_EQ(sink_texts(sink), (std::vector<std::string>{"Voice(0)"}));
    const m2::control::attack::AttackAction bad{m2::control::attack::action::Grip{0, 0, 5}};
    EXPECT_EQ(driver.attack_action(hero, bad, handed).error(), "Invalid Morvek 2 weapon slot");
}

TEST(AttackActions, ShotsWithoutATarget) {
    using m2::control::sequence::Projectile;
    ControlWorld w = duel_world();
    ControlRecord sink;
    auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    Actor& hero = w.actor(kControlHeroSlot);
    hero.target.reset();
    auto& slots = w.world.instances[kControlHeroSlot].rig.attachments;
    slots[2] = 5;
    bool handed = false;
    EXPECT_EQ(driver.attack_action(hero, m2::control::attack::action::Fire{Projectile::Arrow}, handed).error(),
              "Morvek 2 ranged attack has no target");
    // The shot failed for want of a target, yet attachment slot 2 has been emptied: the error does
    // not put the attachment back.
    EXPECT_FALSE(slots[2].has_value());
    ASSERT_TRUE(driver.attack_action(hero, m2::control::attack::action::Fire{Projectile::ForwardGunshot}, handed).ok());
    // The count of one also shows that the failed arrow left no item behind.
    ASSERT_EQ(w.world.items.entries.size(), 1u);
    const auto* shot = std::get_if<m2::items::gun::Gunshot>(&w.world.items.entries[0].state);
    ASSERT_NE(shot, nullptr);
    // Straight ahead along the facing (toward -z).
    EXPECT_EQ(shot->direction.x, 0);
    EXPECT_LT(shot->direction.z, 0);
    const std::vector<std::string> heard = sink_texts(sink);
    EXPECT_EQ(heard.back(), "gunshot");
}

TEST(AttackActions, ArchersFireArrowByAreaAndDraw) {
    using m2::control::sequence::Projectile;
    struct Case {
        const char* name;
        size_t area;
        bool multiple_of_five;
        bool fire;
        uint32_t draws;
    };
    // The third row uses a draw that would light the arrow in area 17, so it is the area alone
    // that rules fire out there.
    const Case cases[] = {
        {"area 17, a multiple of five", 17, true, true, 1},
        {"area 17, otherwise", 17, false, false, 1},
        {"area 7", 7, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = duel_world();
        w.world.area = int16_t(c.area);
        Actor& archer = w.actor(kControlHeroSlot);
        archer.kind = kDuelArcher;
        archer.target = kControlGuardSlot;
        // Without this the archer would count as the player, whose slot it occupies, and the
        // choice by area and draw would not be what is tested.
        w.world.player_id = kControlCivilianSlot;  // the archer is not the player
        w.world.random.seed = seed_where({draw::r15_multiple(5, c.multiple_of_five)});
        const uint32_t calls = w.world.random.calls;
        ControlRecord sink;
        auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
        bool handed = false;
        const morvek_assets::Status s = driver.attack_action(archer, m2::control::attack::action::Fire{Projectile::Arrow}, handed);
        ASSERT_TRUE(s.ok()) << s.error();
        const std::vector<std::string> heard = sink_texts(sink);
        // The two kinds of arrow are told apart by sound: a fire arrow ends with a positioned
        // sound, a plain one starts with voice 2.
        const bool fired = !heard.empty() && heard.back().rfind("SoundPosition", 0) == 0;
        EXPECT_EQ(fired, c.fire);
        if (!c.fire) {
            EXPECT_EQ(heard.front(), "Voice(2)");
        }
        ASSERT_EQ(w.world.items.entries.size(), 1u);
        // Only a lower bound, since making the arrow may draw from the same random source too.
        EXPECT_GE(w.world.random.calls, calls + c.draws);
    }
}

TEST(AttackActions, LandingInWaterAndOnTheGround) {
    for (const bool water : {true, false}) {
        SCOPED_TRACE(water);
        ControlWorld w = duel_world();
        Actor& hero = w.actor(kControlHeroSlot);
        // The two materials differ only in the high byte, 2 for water and 1 for ground; the low
        // byte 0x13 is the same in both.
        hero.terrain.material = water ? 0x0213 : 0x0113;
        // All three entries are equal, so the result does not depend on which of them applies.
        w.assets.combat_rules.alert_raise = {300, 300, 300};
        const size_t effects = w.world.effects.effects.size();
        ControlRecord sink;
        auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
        bool handed = false;
        ASSERT_TRUE(driver.attack_action(hero, m2::control::attack::action::Landing{}, handed).ok());
        const std::vector<std::string> heard = sink_texts(sink);
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].rfind("Rumble", 0), 0u);
        EXPECT_EQ(heard[1], water ? "Voice(28)" : "Voice(23)");
        // The player's splash raises the alert; dust is no alarm.
        EXPECT_EQ(w.world.ai.global.perception.alert.remaining, water ? 150 : 0);
        if (water) {
            EXPECT_GT(w.world.effects.effects.size(), effects);
        }
    }
}

// --- The arrow's aim ---------------------------------------------------------------------

TEST(ArrowAim, NearestWithinThirtyDegrees) {
    const m2::actor::Resources tables = control_resources();
    const auto at = [](int32_t x, int32_t z) {
        Actor a = control_actor(kControlHostile, {x, 0, z});
        return a;
    };
    struct Case {
        const char* name;
        std::vector<Actor> actors;
        std::optional<size_t> chosen;
    };
    std::vector<Case> cases = {
        {"ahead", {at(0, 0), at(0, -1000)}, 1},
        {"nearer wins", {at(0, 0), at(0, -3000), at(0, -1000)}, 2},
        {"a tie keeps the lower index", {at(0, 0), at(100, -1000), at(-100, -1000)}, 1},
        {"beyond the box", {at(0, 0), at(0, -16001)}, std::nullopt},
        {"at the box", {at(0, 0), at(0, -16000)}, 1},
        {"too far aside", {at(0, 0), at(1000, -1000)}, std::nullopt},
        {"behind", {at(0, 0), at(0, 1000)}, std::nullopt},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const Actor*> seen;
        for (const Actor& a : c.actors) seen.push_back(&a);
        // Index 0 is the shooter, standing at the origin, and is never a candidate. The aim runs
        // toward -z, so (100, -1000) lies about 6 degrees off and counts, while (1000, -1000) lies
        // 45 degrees off and does not.
        EXPECT_EQ(m2::items::aim::target({0, 0, 0}, 0, -4096, 0, seen, tables.math), c.chosen);
    }
    // Untargetable, hurt and dead actors are skipped.
    std::vector<Actor> three = {at(0, 0), at(0, -1000), at(0, -2000)};
    // The nearer actor is flagged, so the choice has to fall on index 2, further away.
    three[1].flags |= m2::actor::kHidden;
    std::vector<const Actor*> seen = {&three[0], &three[1], &three[2]};
    EXPECT_EQ(m2::items::aim::target({0, 0, 0}, 0, -4096, 0, seen, tables.math), 2u);
    // With index 1 hidden and index 2 dead only the shooter is left, and the answer is no target
    // at all.
    three[2].state = m2::actor::State::Dead;
    EXPECT_EQ(m2::items::aim::target({0, 0, 0}, 0, -4096, 0, seen, tables.math), std::nullopt);
}


// --- Combat cues ----------------------------------------------------------------------

TEST(CombatCues, TrailsClashesAndTheListener) {
    namespace ribbon = m2::effects::ribbon;
    ControlWorld w = duel_world();
    ControlRecord sink;
    auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    Actor& hero = w.actor(kControlHeroSlot);
    // Counts the ribbons still tied to one weapon part. A ribbon that was let go may remain among
    // the effects with interval 0 while it fades, so counting every ribbon would give too many.
    const auto attached = [&](size_t slot, size_t part) {
        size_t n = 0;
        for (const auto& e : w.world.effects.effects)
            if (const auto* r = std::get_if<ribbon::Ribbon>(&e))
                n += r->interval != 0 && r->source == ribbon::Source{ribbon::source::Weapon{kControlHeroSlot, slot, part}};
        return n;
    };
    ASSERT_TRUE(driver.combat_cue(hero, cue::Trail{1, 5}).ok());
    ASSERT_TRUE(driver.combat_cue(hero, cue::Trail{1, 5}).ok());  // the first one is let go
    ASSERT_TRUE(driver.combat_cue(hero, cue::Trail{2, 5}).ok());
    EXPECT_EQ(attached(1, 5), 1u);
    ASSERT_TRUE(driver.combat_cue(hero, cue::EndTrail{1}).ok());
    EXPECT_EQ(attached(1, 5), 0u);
    // Ending slot 1 must leave slot 2 alone, although both trails belong to the same part.
    EXPECT_EQ(attached(2, 5), 1u);
    // Voices go to the sink with the camera actor's listener.
    ASSERT_TRUE(driver.combat_cue(hero, cue::Voice{31}).ok());
    // Four trail cues came before this one, so a single call shows that trails become effects in
    // the world and are not passed on to the sink.
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0].what, "Combat(Voice(31))");
    EXPECT_EQ(sink.calls[0].listener_actor, w.world.controls.camera_actor);
    // The opponent recoils and sparks fly where the weapons met.
    const size_t before = w.world.effects.effects.size();
    ASSERT_TRUE(driver.combat_cue(hero, cue::Clash{kControlGuardSlot, {0, -500, -1000}}).ok());
    // The same count of -5 that finish_attack gives the attacker, so both fighters recoil for
    // equally long.
    EXPECT_EQ(w.actor(kControlGuardSlot).motion.loops, -5);
    ASSERT_EQ(w.world.effects.effects.size(), before + 1);
    const auto* sparks = std::get_if<m2::effects::sprites::Sprites>(&w.world.effects.effects.back());
    ASSERT_NE(sparks, nullptr);
    // The expected sparks are built in full and compared as a whole, so a change to any compared
    // field of the effect shows up here.
    auto parried = m2::effects::sprites::Sprites::create(16, {0, -500, -1000}, 1, 4);
    parried.size = {{{2048, 2048}, {512, 512}}};
    parried.contact.reset();
    EXPECT_EQ(*sparks, parried);
    // The opponent has to be someone other than the acting actor; naming oneself gives the same
    // error as an index past the actors.
    EXPECT_EQ(driver.combat_cue(hero, cue::Clash{kControlHeroSlot, {}}).error(), "Missing other Morvek 2 actor");
    EXPECT_EQ(driver.combat_cue(hero, cue::Clash{99, {}}).error(), "Missing other Morvek 2 actor");
    // Kept for last, because with no listener even a rumble is refused.
    driver.context.controls.camera_actor = 99;
    EXPECT_EQ(driver.combat_cue(hero, cue::Rumble{1, 2}).error(), "Missing Morvek 2 sound listener");
}

// --- The joint a shot leaves from, and the fire arrow ---------------------------------------

TEST(FireArrow, ThePlayersArrowLandsShortOfItsTarget) {
    namespace arrow = m2::items::arrow;
    ControlWorld w = duel_world();
    Actor& guard = w.actor(kControlGuardSlot);
    guard.position = {0, 0, -400};
    ControlRecord sink;
    auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    Actor& hero = w.actor(kControlHeroSlot);
    // An index past the joints of the hero's rig, which must be refused before any position is
    // read.
    EXPECT_EQ(driver.context.item_origin(m2::rig::Rig{}.joints.size() + kHumanoidJoints).error(),
              "Missing Morvek 2 projectile joint");
    const auto hand = driver.context.item_origin(11);
    ASSERT_TRUE(hand.ok());
    const morvek_core::math::Vector3<int32_t> ahead{0, 0, -4096};
    // 400 away, less 500, is 0.
    morvek_core::random::Random copy = w.world.random;
    // The expected arrow draws from a copy taken before the real shot. Both start from the same
    // random state, and the world's own source has not moved on when the shot is made.
    const arrow::Arrow expected = arrow::Arrow::fire(kControlHeroSlot, *hand, ahead, 0, arrow::kAimed,
                                                     w.tables().math, copy);
    // The 1234 handed in does not reach the arrow: the expected one has 0 in that place, since 400
    // - 500 would be negative and is held at 0.
    ASSERT_TRUE(driver.context.fire_arrow(hero, ahead, 1234, driver.parts.level, driver.parts.cursor, w.world.random).ok());
    ASSERT_EQ(w.world.items.entries.size(), 1u);
    const auto* shot = std::get_if<arrow::Arrow>(&w.world.items.entries[0].state);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(*shot, expected);
    EXPECT_EQ(sink_texts(sink).back().rfind("SoundPosition", 0), 0u);
}


// --- A duel, run twice and across a save -------------------------------------------------

namespace duel {

constexpr uint32_t kUpdates = 600;

// Both fighters armed with blades, a step apart and facing; the collision
// pass is stood in for by telling each weapon it touches the other's.
ControlWorld arena() {
    ControlWorld w = duel_world();
    w.actor(kControlGuardSlot).position = {0, 0, -700};
    arm(w, kControlHeroSlot, kDuelBlade);
    arm(w, kControlGuardSlot, kDuelBlade);
    return w;
}

// Square pressed every 23 updates by the hero, every 29 by the guard, and
// again a few frames later so that some attacks chain.
uint16_t pad(size_t slot, uint32_t t) {
    // The hero presses at updates 0, 19, 23, 42 and so on, the guard at 0, 19, 29, 48. As 23 * 29
    // = 667 is more than the 600 updates, the two rhythms do not line up again during the run.
    const uint32_t period = slot == kControlHeroSlot ? 23 : 29;
    const uint32_t phase = t % period;
    return (phase == 0 || phase == 19) ? morvek_core::morvek2::input::kSquare : 0;
}

morvek_assets::Status update(ControlWorld& w, ControlRecord& sink, uint32_t t) {
    using Driver = m2::world::controls::Driver<ControlRecord>;
    // The order is fixed because both fighters draw from the world's one random source; swapping
    // them would change the whole run.
    for (const size_t slot : {kControlHeroSlot, kControlGuardSlot}) {
        Actor& a = w.actor(slot);
        a.previous = a.position;
        // Wraps the facing into 0 to 4095, a full turn: 4100 becomes 4 and -96 becomes 4000.
        a.rotation.y = int16_t(a.rotation.y & 0x0FFF);
        press(a.pad, pad(slot, t));
        // Only a fresh press starts an attack, and only outside one. A press during an attack goes
        // through the ordinary control step below, where it can chain.
        const bool starts = (a.pad.held & ~a.pad.previous & morvek_core::morvek2::input::kSquare) &&
                            a.state != m2::actor::State::Attack;
        if (starts) {
            Driver driver = Driver::create(w.world, w.assets, slot, sink, {});
            // Filled with the running motion, so that any difference afterwards means start_attack
            // chose something. If nothing changed, the motion is left to run on and is not
            // restarted.
            Request request{uint16_t(a.motion.action), 1};
            MORVEK_TRY(driver.context.start_attack(a, request, a.pad.held, w.tables(), w.world.random));
            if (request != Request{uint16_t(a.motion.action), 1})
                MORVEK_TRY(driver.motion(a, request.action, request.kind, w.tables()));
        } else {
            MORVEK_TRY(w.drive(slot, sink).status);
        }
        // Done on both paths, so that each fighter's clip advances one step per update whether or
        // not an attack has just begun.
        MORVEK_TRY(a.motion.advance(*w.tables().clips, synthetic_motion_basis(), true));
    }
    auto& table = w.world.collision;
    const auto weapon = [&](size_t slot) { return *table.index(w.world.instances[slot].rig.joints[11]); };
    const size_t hero = weapon(kControlHeroSlot), guard = weapon(kControlGuardSlot);
    // Set after both fighters have moved, so the touch is first seen in the next update. Each list
    // is replaced, not added to, and does not grow over the run.
    table.slots[hero].contacts = {guard};
    table.slots[guard].contacts = {hero};
    w.world.tick = w.world.tick + 1;
    return {};
}

}  // namespace duel

TEST(AttackDuel, SixHundredUpdatesRepeatAndResume) {
    namespace codec = morvek_assets::codec;
    ControlWorld a = duel::arena();
    ControlWorld b = duel::arena();
    ControlRecord sink_a, sink_b, sink_resumed;
    std::optional<ControlWorld> resumed;
    for (uint32_t t = 0; t < duel::kUpdates; ++t) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(duel::update(a, sink_a, t).ok());
        ASSERT_TRUE(duel::update(b, sink_b, t).ok());
        // This stands before the block that creates the resumed world. The copy is made after
        // update 299 has run, so its own first update is 300 and no update is run twice.
        if (resumed) {
            ASSERT_TRUE(duel::update(*resumed, sink_resumed, t).ok());
        }
        if (t + 1 == duel::kUpdates / 2) {
            // Only the world goes through the save; the assets are handed over from the first run.
            // Anything that affects play but is not encoded would make the two runs drift apart in
            // the remaining 300 updates.
            auto world = codec::decode<m2::world::World>(codec::encode(a.world));
            ASSERT_TRUE(world.ok()) << world.error();
            resumed = ControlWorld{std::move(*world), a.assets};
        }
    }
    // Comparing the encoded bytes covers all saved state at once, including the random source and
    // the motions.
    EXPECT_EQ(codec::encode(a.world), codec::encode(b.world));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(codec::encode(resumed->world), codec::encode(a.world));
    EXPECT_EQ(codec::encode(resumed->world.effects), codec::encode(a.world.effects));
    EXPECT_EQ(sink_texts(sink_a), sink_texts(sink_b));
    // It was a fight: clashes, swings and their sparks.
    const std::vector<std::string> heard = sink_texts(sink_a);
    // Two runs in which nothing happened would also match, so the test insists on at least one
    // clash and one opened attack.
    EXPECT_GT(std::count(heard.begin(), heard.end(), "Combat(Voice(31))"), 0);
    EXPECT_GT(std::count(heard.begin(), heard.end(), "Combat(Rumble { kind: 1, strength: 2 })"), 0);
}

}  // namespace
