// The damage cue handler: each cue the damage resolution sends, carried
// out on the victim, its attacker and the world.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
namespace dm = m2::control::damage;
using m2::control::Request;
using Strings = std::vector<std::string>;
using morvek_core::effects::RumbleAction;

// One cue for the victim in `slot`, struck by `struck`, with `input`.
struct CueRun {
    // The world, sink and input last from one run to the next, so a test can send several cues and
    // check what they add up to.
    ControlWorld w = hit_world();
    ControlRecord sink;
    // Also carries results back: LocateSlot writes its slot_offset here.
    dm::DamageInput input;
    // Copied from the handler after every run, so it speaks for the last cue only.
    bool resurrect = false;

    // Builds a new driver and handler over the kept world, so nothing inside the handler passes
    // from one cue to the next. It fills in the victim's side of the input itself, and a test sets
    // only the attacker, owner and object. The request is local and discarded, so these tests do
    // not observe changes to it.
    morvek_assets::Status run(size_t slot, const dm::DamageCue& cue, size_t struck = 0) {
        auto driver = m2::world::controls::Driver<ControlRecord>::create(w.world, w.assets, slot, sink, {});
        m2::world::controls::injury::Cues<ControlRecord> cues{driver.context, w.tables(),
                                                              w.world.instances[slot].rig.joints[0], struck};
        Request request{0, 1};
        input.victim = slot;
        input.victim_is_player = slot == kControlHeroSlot;
        const auto status = cues(w.actor(slot), request, input, driver.random, cue);
        resurrect = cues.resurrect;
        return status;
    }
};

// Formats a real event with the same function as the sink's texts, so the expectations follow any
// change of wording.
std::string rumble(RumbleAction action, int kind, int strength) {
    return m2::world::controls::debug_text(
        m2::world::controls::event::Rumble{action, uint8_t(kind), int16_t(strength)});
}

TEST(Morvek2DamageCues, RumblesChooseTheirActionAndTheirPad) {
    struct Case {
        const char* name;
        size_t victim;
        int16_t kind;  // the victim's
        // Whether the input names an owner. Without one, a rumble meant for the attacker is
        // dropped.
        bool owner;
        bool object;
        // Kind, strength, and whether the attacker's pad should feel it instead of the victim's.
        dm::cue::Rumble cue;
        std::vector<std::pair<std::string, size_t>> heard;  // text and pad
    };
    const size_t g = kControlGuardSlot, h = kControlHeroSlot;
    // Kind 2 is Block for the victim and HitBlocked for the attacker, and kind 3 is Knockdown.
    // Kind 4 is Damage for the victim. For the attacker it is TargetHit or Hit, depending on the
    // kind of actor struck. An object turns kind 4 into ItemDamage on either pad.
    const Case cases[] = {
        {"the player's block", h, 0, true, false, {2, 2, false}, {{rumble(RumbleAction::Block, 2, 2), h}}},
        {"a guard's block felt by the attacker", g, kControlHostile, true, false, {2, 2, true},
         {{rumble(RumbleAction::HitBlocked, 2, 2), h}}},
        {"a knock-down", g, kControlHostile, true, false, {3, 4, false}, {{rumble(RumbleAction::Knockdown, 3, 4), g}}},
        {"a blow on the victim", h, 0, true, false, {4, 1, false}, {{rumble(RumbleAction::Damage, 4, 1), h}}},
        {"an object on the victim", h, 0, false, true, {4, 1, false}, {{rumble(RumbleAction::ItemDamage, 4, 1), h}}},
        {"an object felt by its owner", g, kControlHostile, true, true, {4, 2, true},
         {{rumble(RumbleAction::ItemDamage, 4, 2), h}}},
        {"a blow landing on a target kind", g, 0x75, true, false, {4, 2, true},
         {{rumble(RumbleAction::TargetHit, 4, 2), h}}},
        {"a blow landing on kind 229", g, 229, true, false, {4, 2, true},
         {{rumble(RumbleAction::TargetHit, 4, 2), h}}},
        {"a blow landing on anyone else", g, kControlHostile, true, false, {4, 2, true},
         {{rumble(RumbleAction::Hit, 4, 2), h}}},
        {"no attacker's pad without an owner", g, kControlHostile, false, false, {4, 2, true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CueRun r;
        r.w.actor(c.victim).kind = c.kind;
        // The attacker is the other of the two actors, so the recorded index shows whose pad was
        // used.
        r.input.attacker = c.victim == h ? g : h;
        // Left empty, not set to false, when there is no owner: what counts is that a value is
        // present, as the voice test shows.
        if (c.owner) r.input.owner = true;
        r.input.object = c.object;
        ASSERT_TRUE(r.run(c.victim, c.cue).ok());
        std::vector<std::pair<std::string, size_t>> heard;
        for (const auto& call : r.sink.calls) heard.emplace_back(call.what, call.index);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(Morvek2DamageCues, VoicesOfTheAttackerNeedAnOwner) {
    for (const bool owner : {false, true}) {
        CueRun r;
        r.input.attacker = kControlHeroSlot;
        if (owner) r.input.owner = false;  // present, though not attacking
        ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::Voice{5, true}).ok());
        // The victim's own voice needs no owner and is heard in both runs.
        ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::Voice{13, false}).ok());
        std::vector<std::pair<std::string, size_t>> heard;
        for (const auto& call : r.sink.calls) heard.emplace_back(call.what, call.index);
        std::vector<std::pair<std::string, size_t>> expected;
        // Without an owner the attacker's voice is skipped silently and the cue still succeeds.
        if (owner) expected.emplace_back("Voice(5)", kControlHeroSlot);
        expected.emplace_back("Voice(13)", kControlGuardSlot);
        EXPECT_EQ(heard, expected);
    }
}

TEST(Morvek2DamageCues, WeaponsSwapOnceAndOnlyWithTheAlternateGrip) {
    {
        CueRun r;
        // Either index is checked, so 5 is refused as the first slot and as the second.
        EXPECT_EQ(r.run(kControlGuardSlot, dm::cue::SwapWeapons{5, 0}).error(), "Invalid Morvek 2 weapon slot");
        EXPECT_EQ(r.run(kControlGuardSlot, dm::cue::SwapWeapons{0, 5}).error(), "Invalid Morvek 2 weapon slot");
    }
    for (const bool alternate : {false, true}) {
        SCOPED_TRACE(alternate);
        CueRun r;
        m2::rig::Rig& rig = r.w.world.instances[kControlGuardSlot].rig;
        rig.attachments[0] = 40;
        rig.attachments[3] = 43;
        // The flag permits the swap and the swap clears it. The second cue therefore does nothing,
        // and 40 and 43 change places once, with a single voice. If the flag stayed set, the
        // second cue would swap them back.
        if (alternate) r.w.actor(kControlGuardSlot).flags |= m2::actor::kAlternateGrip;
        ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::SwapWeapons{0, 3}).ok());
        ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::SwapWeapons{0, 3}).ok());  // once only
        EXPECT_EQ(rig.attachments[0], alternate ? 43u : 40u);
        EXPECT_EQ(rig.attachments[3], alternate ? 40u : 43u);
        EXPECT_FALSE(r.w.actor(kControlGuardSlot).flags & m2::actor::kAlternateGrip);
        EXPECT_EQ(sink_texts(r.sink), alternate ? Strings{"Voice(1)"} : Strings{});
    }
}

TEST(Morvek2DamageCues, TheAlertTakesTheDifficultysDuration) {
    // Difficulties count from 1, so 2 takes the second duration, 450. The values 0 and 4 lie just
    // outside the three entries and are refused, not clamped.
    for (const uint8_t difficulty : {0, 2, 4}) {
        SCOPED_TRACE(int(difficulty));
        CueRun r;
        r.w.world.difficulty = difficulty;
        r.w.assets.combat_rules.alert_raise = {300, 450, 600};
        const auto status = r.run(kControlGuardSlot, dm::cue::Alert{});
        if (difficulty == 2) {
            ASSERT_TRUE(status.ok()) << status.error();
            EXPECT_EQ(r.w.world.ai.global.perception.alert.remaining, 450);
        } else {
            EXPECT_EQ(status.error(), "Invalid Morvek 2 alert difficulty");
        }
    }
}

TEST(Morvek2DamageCues, LocatingTheSlotNeedsTheBodysContacts) {
    for (const bool touching : {false, true}) {
        SCOPED_TRACE(touching);
        CueRun r;
        const size_t struck = weapon_slot(r.w, kControlHeroSlot, 10);
        // The offset is this position less the body's: 100 - 40 = 60, -400 + 450 = 50 and 70000 +
        // 2000 = 72000, which is stored as 6464.
        r.w.world.collision.slots[struck].position = {100, -400, 70000};
        // The victim's root joint names the collision node whose contacts are searched.
        const size_t node = r.w.world.instances[kControlGuardSlot].rig.joints[0];
        m2::collision::Slot* body = r.w.world.collision.get_mut(node);
        body->position = {40, -450, -2000};
        // The contact list decides. Without the struck slot in it, the offset stays zero although
        // both positions are set.
        if (touching) body->contacts = {struck};
        ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::LocateSlot{}, struck).ok());
        // 72000 wraps in 16 bits.
        const morvek_core::math::Vector3<int16_t> offset{60, 50, int16_t(72000 - 65536)};
        EXPECT_EQ(r.input.slot_offset, touching ? offset : morvek_core::math::Vector3<int16_t>{});
    }
}

// The damage's blood leaves from the body's root at the given angle: the
// spurt draws, the angle does not.
TEST(Morvek2DamageCues, BloodLeavesTheRootAtTheGivenAngle) {
    CueRun r;
    ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::Blood{300}).ok());
    // The twin starts from an equal world and calls blood directly. Equal random state and equal
    // effects then mean that the handler passes the same arguments on and makes no draw of its
    // own.
    CueRun twin;
    auto driver = m2::world::controls::Driver<ControlRecord>::create(twin.w.world, twin.w.assets, kControlGuardSlot,
                                                                    twin.sink, {});
    ASSERT_TRUE(driver.context.blood(twin.w.actor(kControlGuardSlot), 0, true, 300, driver.random).ok());
    EXPECT_EQ(r.w.world.random, twin.w.world.random);
    EXPECT_EQ(r.w.world.effects, twin.w.world.effects);
    EXPECT_EQ(sink_texts(r.sink), Strings{"blood"});
}

TEST(Morvek2DamageCues, TheRestReachTheSinkOrTheWorld) {
    CueRun r;
    // Gives ClearHeldItem something to clear.
    r.w.world.items.held = 4;
    for (const dm::DamageCue& cue : std::vector<dm::DamageCue>{dm::cue::DropHeldItem{}, dm::cue::ClearHeldItem{},
                                                               dm::cue::Sound{9}, dm::cue::ShowHealth{},
                                                               dm::cue::DeathMusic{}})
        ASSERT_TRUE(r.run(kControlHeroSlot, cue).ok());
    // Five cues give four texts: ClearHeldItem changes the world and sends no event.
    EXPECT_EQ(sink_texts(r.sink), (Strings{"DropHeldItem", "Sound(9)", "ShowHealth", "DeathMusic"}));
    EXPECT_EQ(r.w.world.items.held, std::nullopt);
    // The last cue run was DeathMusic, which must not ask for a resurrection.
    EXPECT_FALSE(r.resurrect);
    ASSERT_TRUE(r.run(kControlHeroSlot, dm::cue::Resurrect{}).ok());
    // Resurrect only raises the handler's flag for the caller to act on.
    EXPECT_TRUE(r.resurrect);
}

TEST(Morvek2DamageCues, TheCreditCountsThePlayersKill) {
    CueRun r;
    // Not 0, so that the reset by the player's credited kill can be seen.
    r.w.world.script = 9;
    m2::actor::Actor& victim = r.w.actor(kControlGuardSlot);
    victim.kind = kControlHostile;
    r.input.attacker = kControlHeroSlot;
    r.input.attacker_is_player = true;
    ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::Credit{}).ok());
    EXPECT_EQ(r.w.world.statistics, (m2::world::Statistics{1, 0, 0, 0}));  // no owner: nobody's hand
    // The same world is credited again, so the first counter goes from 1 to 2. The second rises
    // only now, because it needs an owner as well as a player attacker.
    r.input.owner = true;
    ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::Credit{}).ok());
    EXPECT_EQ(r.w.world.statistics, (m2::world::Statistics{2, 1, 0, 0}));
    EXPECT_EQ(r.w.world.script, 0);
}

TEST(Morvek2DamageCues, EndingTheAttackClosesTheVictimsWeapons) {
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn);
        CueRun r;
        const size_t slot = weapon_slot(r.w, kControlGuardSlot, 10);
        m2::actor::Actor& victim = r.w.actor(kControlGuardSlot);
        if (drawn) victim.flags |= m2::actor::kWeaponDrawn;
        // Contacts and trails start non-zero, so closing them shows when the weapon is drawn and
        // leaving them alone shows when it is not.
        victim.attack.contacts = 1u << 11;
        victim.attack.trails = 3;
        ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::EndAttack{}).ok());
        // Only an actor armed for playback has weapon colliders to close.
        EXPECT_EQ(bool(r.w.world.collision.slots[slot].flags & m2::collision::kFrozen), drawn);
        EXPECT_EQ(victim.attack.contacts, drawn ? 0u : 1u << 11);
        EXPECT_EQ(victim.attack.trails, drawn ? 0u : 3u);
    }
}

TEST(Morvek2DamageCues, SnappingAndAdvancingFollowTheRig) {
    CueRun r;
    m2::actor::Actor& victim = r.w.actor(kControlGuardSlot);
    // Moved well away from the rig's root, so that the snap has a visible effect.
    victim.position.x = 12345;
    victim.position.z = -777;
    // Read before the cue, because the root is worked out from the victim's position and the snap
    // changes that.
    const auto root = r.w.world.instances[kControlGuardSlot].rig.root_position(victim, r.w.world.scene);
    ASSERT_TRUE(root.ok());
    ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::SnapToRig{}).ok());
    EXPECT_EQ(victim.position.x, root->x);
    EXPECT_EQ(victim.position.z, root->z);
    // Read after the snap, so the step of one frame is AdvanceMotion's alone.
    const int16_t frame = victim.motion.frame;
    ASSERT_TRUE(r.run(kControlGuardSlot, dm::cue::AdvanceMotion{}).ok());
    EXPECT_EQ(victim.motion.frame, frame + 1);
}

}  // namespace
