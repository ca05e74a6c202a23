// The body of the second game's Attack state through the control step: the
// chain window, the frame cues of the attack motions, the imported timings,
// the jumping attack's landing, and the player's target with its assisted
// aim.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/morvek2/ai/steering.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
namespace b = m2::input;
using m2::actor::Actor;
using m2::control::Request;

// Handed to drive by the target test alone; the other tests leave that argument out.
constexpr m2::world::controls::Permissions kPlay{true, false, true};

// The armed hero in `action` on `clip` at `frame`, its row selected, with
// `held` newly pressed unless `previous` holds it.
Actor& attacking(ControlWorld& w, uint16_t action, int16_t clip, int16_t frame, uint16_t held = 0,
                 uint16_t previous = 0, size_t slot = kControlHeroSlot) {
    Actor& hero = w.actor(slot);
    hero.flags |= m2::actor::kWeaponDrawn;
    // The frame and the pad are written after play_attack, so the values a test asks for replace
    // whatever starting the motion leaves there.
    play_attack(hero, action, clip, w.tables());
    // The row is filled in here because a test usually enters in the middle of a motion, past the
    // first frames in which the control step chooses it. Tests about that choice reset the index
    // after this call.
    hero.attack.index = attack_row_of(w.tables(), clip);
    hero.motion.frame = frame;
    hero.pad.held = held;
    // A button counts as newly pressed when it is in held but not in previous: square in both is a
    // button kept down, which must not chain.
    hero.pad.previous = previous;
    return hero;
}

using Attachments = std::array<std::optional<size_t>, m2::rig::kAttachments>;

// The hero's attachment slots made distinct, so that an exchange shows;
// a grip that returns finds the alternate grip taken.
Attachments mark_attachments(ControlWorld& w, Actor& hero, const std::string& deed) {
    // A reference, so the marks go into the world itself, while the function returns a copy by
    // value. That copy stays as it was when the control step later exchanges slots, which is what
    // deed_seen compares against.
    Attachments& slots = w.world.instances[kControlHeroSlot].rig.attachments;
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = 100 + i;
    // A prefix test: rfind with position 0 can match at the start only. Since this may set
    // kAlternateGrip, a caller has to save the flags after this call; flags saved before it would
    // hide the return of the grip.
    if (deed.rfind("Grip(2", 0) == 0) hero.flags |= m2::actor::kAlternateGrip;
    return slots;
}

// The attack action a frame carried out, named by what it left: the grip
// taken or returned with the two slots it exchanged, the nocked arrow, a
// shot by the items it added (a gunshot that emptied the nocked slot is
// the aimed one, 1, else the forward one, 4), the landing by its voice;
// empty when none.
std::string deed_seen(const ControlWorld& w, const Attachments& before, uint32_t flags_before, const Actor& hero,
                      const ControlRecord& sink) {
    namespace items = m2::items;
    // Reads the hero's slot whatever actor is passed, so the result has meaning for steps of the
    // hero only.
    const Attachments& after = w.world.instances[kControlHeroSlot].rig.attachments;
    // A grip shows as a change of the flag between the two snapshots: clear then set is a take,
    // set then clear is a return, and an unchanged flag is neither.
    const bool took = !(flags_before & m2::actor::kAlternateGrip) && (hero.flags & m2::actor::kAlternateGrip);
    const bool returned = (flags_before & m2::actor::kAlternateGrip) && !(hero.flags & m2::actor::kAlternateGrip);
    if (took || returned) {
        // The marks are all different, so a pair that swapped values can only be a true exchange.
        // With slots 0 and 3 going from 100 and 103 to 103 and 100 while the flag gets set, the
        // answer is "Grip(1, 0, 3)". A changed flag without such a pair falls through to the
        // checks below.
        for (size_t a = 0; a < after.size(); ++a)
            for (size_t b = a + 1; b < after.size(); ++b)
                if (after[a] == before[b] && after[b] == before[a])
                    return std::string(took ? "Grip(1, " : "Grip(2, ") + std::to_string(a) + ", " + std::to_string(b) + ")";
    }
    // Counts what lies in the world's item list after the step, so the world must hold no such
    // items beforehand; a fresh world per case sees to that.
    size_t arrows = 0, shots = 0, blades = 0;
    for (const auto& e : w.world.items.entries) {
        arrows += std::holds_alternative<items::arrow::Arrow>(e.state);
        shots += std::holds_alternative<items::gun::Gunshot>(e.state);
        blades += std::holds_alternative<items::projectile::Projectile>(e.state);
    }
    if (arrows) return "Fire(0)";
    // mark_attachments filled slot 2, so finding it empty now means that the shot emptied it.
    if (shots) return after[2] ? "Fire(4)" : "Fire(1)";
    if (blades) return blades == 1 ? "Fire(2)" : "Fire(3)";
    const std::vector<std::string> heard = sink_texts(sink);
    const auto has = [&](const std::string& text) { return std::find(heard.begin(), heard.end(), text) != heard.end(); };
    // A nock copies the mark of slot 4 into slot 2, so 102 becomes 104. The second condition keeps
    // two slots that were equal from the start from passing as a nock.
    if (after[2] == before[4] && before[2] != before[4]) return "Nock";
    // Comes last, so the voice names the deed only if no grip, item or nock was found.
    if (has("Voice(23)")) return "Landing";
    return "";
}

// --- The chain window ------------------------------------------------------------

TEST(AttackBody, ChainsOnANewSquareNearTheComboFrame) {
    const int16_t plain = kPlainAttackClip;
    struct Case {
        const char* name;
        int16_t frame;
        uint16_t held;
        uint16_t previous;
        uint16_t action_after;
    };
    // The window reaches three frames to either side of the combo frame, both ends included: a
    // distance of 3 chains and a distance of 4 does not. The direction picks the follow-up, and
    // right is looked at before left, so holding both gives 0x0902.
    const Case cases[] = {
        {"3 before", kAttackCombo - 3, b::kSquare, 0, 0x0901},
        {"3 after", kAttackCombo + 3, b::kSquare, 0, 0x0901},
        {"4 before", kAttackCombo - 4, b::kSquare, 0, 0x0900},
        {"4 after", kAttackCombo + 4, b::kSquare, 0, 0x0900},
        {"held, not new", kAttackCombo, b::kSquare, b::kSquare, 0x0900},
        {"right", kAttackCombo, b::kSquare | b::kRight, 0, 0x0902},
        {"left", kAttackCombo, b::kSquare | b::kLeft, 0, 0x0903},
        {"right before left", kAttackCombo, b::kSquare | b::kRight | b::kLeft, 0, 0x0902},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that no action, item or random draw of one case reaches
        // the next.
        ControlWorld w = attack_world();
        Actor& hero = attacking(w, 0x0900, plain, c.frame, c.held, c.previous);
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(hero.motion.action, c.action_after);
        if (c.action_after != 0x0900) {
            EXPECT_EQ(step.request, (Request{c.action_after, 2}));
            // The follow-up's clip lies as far from kPlainAttackClip as its action lies from
            // 0x0900; 0x0902 must therefore play kPlainAttackClip + 2.
            EXPECT_EQ(hero.motion.clip, std::optional<int16_t>(kPlainAttackClip + (c.action_after - 0x0900)));
        }
    }
}

// Square is newly pressed exactly on the combo frame in every case, which leaves the action and
// the held direction to decide. 0x0901 to 0x0903 all lead to 0x0904, and that line ends at 0x0906.
// 0x0907 and 0x090A branch by direction and stay as they are when none is held.
TEST(AttackBody, ChainTargetsByAction) {
    struct Case {
        uint16_t action;
        uint16_t held;
        uint16_t next;  // the action itself: no chain
    };
    const Case cases[] = {
        {0x0901, 0, 0x0904},          {0x0902, b::kLeft, 0x0904},   {0x0903, 0, 0x0904},
        {0x0904, 0, 0x0905},          {0x0905, 0, 0x0906},          {0x0906, 0, 0x0906},
        {0x0907, b::kRight, 0x0908},  {0x0907, b::kLeft, 0x0909},   {0x0907, 0, 0x0907},
        {0x090A, b::kLeft, 0x090B},   {0x090A, b::kRight, 0x090C},  {0x090A, 0, 0x090A},
        {0x0910, b::kRight, 0x0910},  {0x0914, 0, 0x0914},          {0x0915, 0, 0x0915},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        SCOPED_TRACE(c.held);
        ControlWorld w = attack_world();
        // Each action gets the clip at its own offset, so 0x090A plays kPlainAttackClip + 10. The
        // casts are needed because the sums and the or are computed as int.
        Actor& hero = attacking(w, c.action, int16_t(kPlainAttackClip + (c.action - 0x0900)), kAttackCombo,
                                uint16_t(b::kSquare | c.held));
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(hero.motion.action, c.next);
    }
}

// --- Frame cues -------------------------------------------------------------------

TEST(AttackBody, FrameCuesOfTheAttackMotions) {
    struct Case {
        uint16_t action;
        int16_t clip;
        int16_t frame;
        std::string deed;  // the attack action asked for, none when empty
    };
    // A cue depends on action, clip and frame together, and the empty rows pin that down. Clip 269
    // grips at frame 5 under 0x0907 but not under 0x090A, clip 1249 grips at frame 4 under 0x0901
    // but not under 0x0902, and clip 268 does nothing at frame 9 under 0x0914.
    const Case cases[] = {
        {0x0900, 268, 9, "Grip(1, 0, 3)"},   {0x0900, 268, 27, "Grip(2, 0, 3)"},  {0x0900, 268, 10, ""},
        {0x0900, 517, 9, "Nock"},            {0x0900, 517, 49, "Fire(0)"},        {0x0900, 517, 6, ""},
        {0x0900, 700, 6, "Nock"},            {0x0900, 700, 40, "Fire(0)"},        {0x0900, 700, 9, ""},
        {0x0900, 1048, 22, "Fire(1)"},       {0x0900, 1048, 9, ""},               {0x0901, 1249, 4, "Grip(1, 0, 3)"},
        {0x0901, 1249, 7, "Grip(2, 0, 3)"},  {0x0902, 1249, 4, ""},               {0x0907, 269, 5, "Grip(1, 0, 3)"},
        {0x0907, 269, 34, "Grip(2, 0, 3)"},  {0x0907, 1250, 9, "Grip(1, 0, 3)"},  {0x0907, 1250, 12, "Grip(2, 0, 3)"},
        {0x0907, 1296, 15, "Fire(2)"},       {0x0907, 1296, 5, ""},               {0x090A, 188, 5, "Grip(1, 0, 3)"},
        {0x090A, 188, 31, "Grip(2, 0, 3)"},  {0x090A, 270, 12, "Grip(1, 0, 3)"},  {0x090A, 270, 37, "Grip(2, 0, 3)"},
        {0x090A, 1251, 10, "Grip(1, 0, 3)"}, {0x090A, 1251, 14, "Grip(2, 0, 3)"}, {0x090A, 374, 15, "Fire(2)"},
        {0x090A, 269, 5, ""},                {0x0910, 189, 2, "Grip(1, 0, 3)"},   {0x0910, 189, 30, "Grip(2, 0, 3)"},
        {0x0910, 271, 10, "Grip(1, 0, 3)"},  {0x0910, 271, 50, "Grip(2, 0, 3)"},  {0x0910, 1252, 11, "Grip(1, 0, 3)"},
        {0x0910, 1252, 16, "Grip(2, 0, 3)"}, {0x0912, 1219, 1, "Landing"},        {0x0912, 1219, 18, "Grip(2, 0, 3)"},
        {0x0912, 1218, 18, ""},              {0x0915, 272, 12, "Grip(1, 0, 3)"},  {0x0915, 272, 47, "Grip(2, 0, 3)"},
        {0x0915, 375, 16, "Fire(3)"},        {0x0915, 1167, 23, "Fire(4)"},       {0x0915, 1167, 10, "Grip(1, 1, 4)"},
        {0x0915, 1167, 40, "Grip(2, 1, 4)"}, {0x0915, 1167, 11, ""},              {0x0914, 268, 9, ""},
    };
    for (const Case& c : cases) {
        // The trace prints the action in decimal, so a failure in 0x0900 reads 2304.
        SCOPED_TRACE(std::to_string(c.action) + " clip " + std::to_string(c.clip) + " frame " +
                     std::to_string(c.frame));
        ControlWorld w = attack_world();
        // No button is held, so a chain cannot take the place of the cue.
        Actor& hero = attacking(w, c.action, c.clip, c.frame);
        const Attachments before = mark_attachments(w, hero, c.deed);
        // Saved after mark_attachments, which may have set the alternate grip for a return case.
        const uint32_t flags = hero.flags;
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(deed_seen(w, before, flags, hero, sink), c.deed);
    }
}

TEST(AttackBody, RangedCuesTakeTheChainFrame) {
    // The bow's nock frame inside the chain window: the nock, not the chain.
    ControlWorld w = attack_world();
    // Clip 517 nocks at frame 9. Moving its combo frame there puts the cue in the middle of the
    // window, frames 6 to 12, so that both the nock and the chain are due in the same step.
    for (auto& row : w.assets.resources.weapons.attacks)
        if (row.id == 517) row.combo = 9;
    Actor& hero = attacking(w, 0x0900, 517, 9, b::kSquare);
    const Attachments before = mark_attachments(w, hero, "Nock");
    ControlRecord sink;
    ASSERT_TRUE(w.drive(kControlHeroSlot, sink).status.ok());
    EXPECT_EQ(deed_seen(w, before, hero.flags, hero, sink), "Nock");
    EXPECT_EQ(hero.motion.action, 0x0900);
    // The next frame of the window chains.
    hero.motion.frame = 10;
    // Frame 10 is still inside the window and has no cue. The pad was not touched in between, so
    // square still counts as new and the chain deferred by the nock happens now.
    const ControlStep step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(hero.motion.action, 0x0901);
}

TEST(AttackBody, GripsWaitWhileTheUnarmedMovesetPlays) {
    ControlWorld w = attack_world();
    // The same action, clip and frame take the grip when no moveset is set, as the cue table above
    // shows; the moveset is the one difference here.
    Actor& hero = attacking(w, 0x0900, 268, 9);
    hero.unarmed = m2::sheathing::Unarmed{unarmed_moves(m2::sheathing::UnarmedStyle::Brennomar), true};
    ControlRecord sink;
    ControlStep step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    // The jumping attack's grip runs all the same.
    EXPECT_FALSE(hero.flags & m2::actor::kAlternateGrip);
    play_attack(hero, 0x0911, 1218, w.tables());
    // High above the floor, so the jumping attack goes on instead of landing in this step.
    hero.terrain.height = 5000;
    const Attachments before = mark_attachments(w, hero, "Grip(1, 0, 3)");
    // The second half needs its own snapshots, taken after the new motion and the marks are in
    // place.
    const uint32_t flags = hero.flags;
    step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(deed_seen(w, before, flags, hero, sink), "Grip(1, 0, 3)");
}

// --- The jumping attack, the turnaround and the decay ------------------------------

TEST(AttackBody, JumpingAttackInTheAirAndLanding) {
    struct Case {
        const char* name;
        int32_t height;  // above the floor
        uint32_t flags;
        int16_t health;
        int16_t loops;
        int16_t frame;
        std::string error;
        uint16_t action_after;
        int16_t loops_after;
    };
    // Either a small height or the flag 0x10000 lands the hero: the flag does so even at 5000.
    // Health is looked at on landing, where 0 leads to 0x0702 instead of 0x0912. In the air a loop
    // count of 2 becomes -1, while a count of 0 stays.
    const Case cases[] = {
        {"in the air", 5000, 0, 100, 0, 3, "", 0x0911, 0},
        {"in the air after a pass", 5000, 0, 100, 2, 3, "", 0x0911, -1},
        {"landed by height", kControlHeight, 0, 100, 2, 3, "", 0x0912, 0},
        {"landed by flag", 5000, 0x10000, 100, 0, 3, "", 0x0912, 0},
        {"landed without health: the special body's fall", 0, 0, 0, 0, 3, "", 0x0702, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = attack_world();
        // 0x11 is the distance of 0x0911 from 0x0900, the same pairing of action and clip as in
        // the chain tests.
        Actor& hero = attacking(w, 0x0911, kPlainAttackClip + 0x11, c.frame);
        hero.terrain.height = c.height;
        hero.flags |= c.flags;
        hero.health = c.health;
        hero.motion.loops = c.loops;
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        if (c.error.empty()) {
            ASSERT_TRUE(step.status.ok()) << step.status.error();
        } else {
            EXPECT_EQ(step.status.error(), c.error);
        }
        EXPECT_EQ(hero.motion.action, c.action_after);
        // The loop count is compared only while the jump goes on, since a landed or falling hero
        // has already started another motion.
        if (c.action_after == 0x0911) {
            EXPECT_EQ(hero.motion.loops, c.loops_after);
        }
    }
}

TEST(AttackBody, TurnaroundAndDecay) {
    ControlWorld w = attack_world();
    Actor& hero = attacking(w, 0x0913, kPlainAttackClip + 0x13, 30);
    hero.rotation.y = 100;
    hero.motion.loops = 1;
    ControlRecord sink;
    ControlStep step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    // Half a turn is added, 2048 of the 4096 units in a full circle: 100 + 2048 = 2148.
    EXPECT_EQ(hero.rotation.y, 2148);
    EXPECT_EQ(hero.motion.action, 0x0100);  // played out: back to ready

    hero.velocity = {160, 0, -33};
    // Works on the same actor that hero refers to, so the velocity set just before is the one that
    // decays.
    attacking(w, 0x0916, kPlainAttackClip + 0x16, 4);
    step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    // One step takes about a sixteenth off each component and rounds toward zero: 160 becomes 150,
    // and -33 becomes -30.
    EXPECT_EQ(hero.velocity, (morvek_core::math::Vector3<int16_t>{150, 0, -30}));
}

TEST(AttackBody, AClipWithoutARowKeepsNoneForTheWholeAttack) {
    ControlWorld w = attack_world();
    Actor& hero = w.actor(kControlHeroSlot);
    hero.flags |= m2::actor::kWeaponDrawn;
    play_attack(hero, 0x0900, kRowlessClip, w.tables());
    hero.motion.frame = 0;
    // A value that differs from none, so that the step which looks the row up and finds nothing
    // can be seen to clear it.
    hero.attack.index = 0;  // a new actor's
    ControlRecord sink;
    ASSERT_TRUE(w.frame({}, sink).ok());
    EXPECT_EQ(hero.attack.index, std::optional<size_t>(0));  // frame 0: not chosen yet
    // The empty result has to last: no later frame may fill it in or end the attack because of it.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(w.frame({}, sink).ok());
        EXPECT_EQ(hero.attack.index, std::nullopt);
        EXPECT_EQ(hero.motion.action, 0x0900);
    }
    // A clip with a row has it from its first frame.
    play_attack(hero, 0x0900, kPlainAttackClip, w.tables());
    hero.motion.frame = 0;
    // The opposite start to the first half: empty now, so that the row appearing on the second
    // update can be told from a leftover.
    hero.attack.index.reset();
    ASSERT_TRUE(w.frame({}, sink).ok());
    EXPECT_EQ(hero.attack.index, std::nullopt);  // frame 0: not yet
    ASSERT_TRUE(w.frame({}, sink).ok());
    EXPECT_EQ(hero.attack.index, std::optional<size_t>(attack_row_of(w.tables(), kPlainAttackClip)));
}

TEST(AttackBody, AStatusTakesTheFirstFrame) {
    ControlWorld w = attack_world();
    Actor& guard = attacking(w, 0x0900, kPlainAttackClip, 1, 0, 0, kControlGuardSlot);
    // At frame 1 with an empty index the step would normally choose the row. The index staying
    // empty below shows that the status ended the step before that.
    guard.attack.index.reset();
    guard.flags |= m2::actor::kPoisoned;
    // Looks for a seed whose first draw leaves bit 0x10000 set, which fixes the outcome of the
    // status roll instead of leaving it to chance.
    w.world.random.seed = seed_where([](morvek_core::random::Random& r) {
        r.next();
        return (r.seed & 0x10000) != 0;
    });
    // Zeroed so that the count below covers the draws of this one step.
    w.world.random.calls = 0;
    ControlRecord sink;
    const ControlStep step = w.drive(kControlGuardSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(step.request, (Request{0x0A11, 2}));
    EXPECT_EQ(w.world.random.calls, 2u);  // the roll and the recovery
    EXPECT_EQ(guard.health, 95);
    EXPECT_EQ(guard.attack.index, std::nullopt);
    // Both the number and the order of the outside calls are fixed. Only the start of each text is
    // compared, which leaves their arguments free.
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].what.substr(0, 10), "ShowHealth");
    EXPECT_EQ(sink.calls[1].what.substr(0, 6), "Rumble");
}

// --- Imported attacks -------------------------------------------------------------

TEST(AttackBody, ImportedAttackGripsAndFollowUps) {
    struct Case {
        const char* name;
        int16_t frame;
        uint16_t held;
        bool unarmed;
        std::string deed;
        uint16_t action_after;
    };
    // Frames 5 and 15 are the grip frames of the imported swing and appear in no table cue for
    // clip 268, so a grip there can come from the import alone. The chain rows show that the
    // window and the directions work as for any other attack.
    const Case cases[] = {
        {"take frame", 5, 0, false, "Grip(1, 0, 3)", 0x0900},
        {"return frame", 15, 0, false, "Grip(2, 0, 3)", 0x0900},
        {"take frame with the moveset", 5, 0, true, "", 0x0900},
        {"chained, nothing held", kAttackCombo, b::kSquare, false, "", 0x0901},
        {"chained right", kAttackCombo, b::kSquare | b::kRight, false, "", 0x0902},
        {"chained left", kAttackCombo, b::kSquare | b::kLeft, false, "", 0x0903},
        {"outside the window", kAttackCombo + 4, b::kSquare, false, "", 0x0900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = attack_world();
        // Clip 268 would grip at 9 and 27 by the table; its imported timing replaces that.
        Actor& hero = attacking(w, 0x0900, 268, c.frame, c.held);
        if (c.unarmed) {
            hero.unarmed = m2::sheathing::Unarmed{unarmed_moves(m2::sheathing::UnarmedStyle::Murreth), true};
        } else {
            // Keyed by the clip number. The override is dereferenced, so attack_world must already
            // have given the hero one.
            hero.definition_override->attacks[268] = imported_swing();
        }
        const Attachments before = mark_attachments(w, hero, c.deed);
        const uint32_t flags = hero.flags;
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(deed_seen(w, before, flags, hero, sink), c.deed);
        EXPECT_EQ(hero.motion.action, c.action_after);
    }
}

// --- The player's target ---------------------------------------------------------

TEST(AttackBody, PlayerTargetAndTheAssistedAim) {
    // The same scene runs twice, so the setting alone explains the different target and turn.
    for (const bool assist : {false, true}) {
        SCOPED_TRACE(assist);
        ControlWorld w = attack_world();
        w.world.controls.attack_assist = assist;
        // A hostile in front at 1500, and a nearer one behind.
        w.actor(kControlGuardSlot).position = {600, 0, -1500};
        Actor& behind = w.actor(kControlCivilianSlot);
        behind.kind = kAttackVictim;
        behind.position = {0, 0, 1000};
        Actor& hero = attacking(w, 0x0900, kPlainAttackClip, 1);
        // Empty at frame 1, so the step is the first of the attack, in which the row is still to
        // be chosen.
        hero.attack.index.reset();
        // An old value that the step has to replace with the new target.
        w.world.tracking = 9;
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink, kPlay);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        const size_t expected = assist ? kControlGuardSlot : kControlCivilianSlot;
        EXPECT_EQ(hero.target, std::optional<size_t>(expected));
        EXPECT_EQ(w.world.tracking, std::optional<size_t>(expected));
        // The hero stands at the origin, so the targets' coordinates serve directly as offsets.
        const int16_t toward = m2::ai::steering::direction(synthetic_math(), 600, -1500, 0).value();
        const int16_t away = m2::ai::steering::direction(synthetic_math(), 0, 1000, 0).value();
        if (assist) {
            // Steered by at most 136 toward the melee target.
            EXPECT_EQ(hero.rotation.y, int16_t(std::clamp<int16_t>(toward, -136, 136)));
        } else {
            // Turned by the actor's turn toward the nearest.
            EXPECT_EQ(hero.rotation.y, int16_t(away > 0 ? hero.turn : -hero.turn));
        }
    }
}

TEST(AttackBody, OthersKeepTheirTarget) {
    ControlWorld w = attack_world();
    Actor& guard = w.actor(kControlGuardSlot);
    guard.flags |= m2::actor::kWeaponDrawn;
    play_attack(guard, 0x0900, kPlainAttackClip, w.tables());
    guard.target = kControlHeroSlot;
    // Must survive the step: the tracked target follows the player's choice, not that of a guard.
    w.world.tracking = 2;
    ControlRecord sink;
    const ControlStep step = w.drive(kControlGuardSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(guard.target, std::optional<size_t>(kControlHeroSlot));
    EXPECT_EQ(w.world.tracking, std::optional<size_t>(2));
    EXPECT_NE(guard.rotation.y, 0);  // turned toward the hero behind it
}

}  // namespace

// --- A scripted fight -------------------------------------------------------------

namespace fight {

// The run is saved and resumed halfway, at 300 updates. That falls after the chaining has ended
// and before the drop at 400, so the resumed world has to play the second kill by itself.
constexpr uint32_t kUpdates = 600;
constexpr uint32_t kFromBehind = 3;   // the hero kills the first guard from behind
constexpr uint32_t kChains = 80;      // then swings at the second, chaining
constexpr uint32_t kChainsEnd = 260;
constexpr uint32_t kFromAbove = 400;  // and drops on it

// The hero's pad: square at the kill, and every 19 updates while chaining
// (some presses land in a chain window, some do not).
uint16_t hero_pad(uint32_t t) {
    if (t == kFromBehind || t == kFromAbove) return b::kSquare;
    // Ten presses, at updates 80, 99, 118 and so on up to 251. The pad is empty in between, which
    // makes each of them a new press.
    if (t >= kChains && t < kChainsEnd && (t - kChains) % 19 == 0) return b::kSquare;
    return 0;
}

// The hero at the origin, a guard 700 ahead facing away, a second one far
// ahead at (1500, 0, -3000).
ControlWorld arena() {
    ControlWorld w = attack_world();
    // 700 straight ahead of the hero, who stays at the origin.
    w.actor(kControlGuardSlot).position = {0, 0, -700};
    Actor& second = w.actor(kControlCivilianSlot);
    second.kind = kAttackVictim;
    second.position = {1500, 0, -3000};
    return w;
}

// One update: the frame's preamble, the pad, the control step (the attack
// start called at once for a standing actor that presses square, since the
// recording sink only records the standing body's requests; a dead body's
// own step is left out), the motion advanced.
morvek_assets::Status update(ControlWorld& w, ControlRecord& sink, uint32_t t) {
    namespace wr = morvek_assets::wrap;
    Actor& hero = w.actor(kControlHeroSlot);
    // Puts the hero 1200 short of the second guard on the same x, before this update's movement
    // and control step run.
    if (t == kChains) hero.position = {1500, 0, -1800};
    if (t == kFromAbove) {
        hero.state = m2::actor::State::Jumping;
        // Negative y is up, so the hero hangs 400 above the ground and 700 short of the guard. The
        // state must be Jumping before the control part below reads it, since it decides how the
        // press is handled.
        hero.position = {1500, -400, -2300};
    }
    for (size_t slot = 0; slot < w.world.agents.size(); ++slot) {
        Actor& a = w.actor(slot);
        // Saved before the velocity is applied, so previous holds the position of the last update.
        a.previous = a.position;
        a.position = {wr::add32(a.position.x, a.velocity.x), wr::add32(a.position.y, a.velocity.y),
                      wr::add32(a.position.z, a.velocity.z)};
        // Brings the heading back into 0 to 4095, so -100 becomes 3996.
        a.rotation.y = int16_t(a.rotation.y & 0x0FFF);
        press(a.pad, slot == kControlHeroSlot ? hero_pad(t) : 0);
        const m2::actor::State::Value state = a.state.value();
        // A press during an attack is left out, so that it reaches the control step and can chain
        // there. Other actors have an empty pad and never start here.
        const bool starts = (a.pad.held & ~a.pad.previous & b::kSquare) && state != m2::actor::State::Attack;
        if (state != m2::actor::State::Dead && starts) {
            using Driver = m2::world::controls::Driver<ControlRecord>;
            Driver driver = Driver::create(w.world, w.assets, slot, sink, {});
            // Preset to what the actor is already playing. start_attack writes its choice into it,
            // so a request that comes back unchanged means that no attack was chosen and no motion
            // is to be started.
            Request request{uint16_t(a.motion.action), 1};
            MORVEK_TRY(driver.context.start_attack(a, request, a.pad.held, w.tables(), w.world.random));
            if (request != Request{uint16_t(a.motion.action), 1})
                MORVEK_TRY(driver.motion(a, request.action, request.kind, w.tables()));
        } else if (state != m2::actor::State::Dead) {
            MORVEK_TRY(w.drive(slot, sink).status);
        }
        // Runs for every actor, dead ones included, and after the control step, so that a motion
        // begun in this update also advances in it.
        MORVEK_TRY(a.motion.advance(*w.tables().clips, synthetic_motion_basis(), true));
    }
    // The tick moves once per update, after all actors, so that they all see the same value.
    w.world.tick = w.world.tick + 1;
    return {};
}

}  // namespace fight

// Two equal worlds run side by side to show that the fight repeats exactly, and a third, decoded
// from a save of the first, shows that the save holds all the state the rest of the fight depends
// on.
TEST(AttackFight, SixHundredUpdatesRepeatAndResume) {
    namespace codec = morvek_assets::codec;
    ControlWorld a = fight::arena();
    ControlWorld b = fight::arena();
    ControlRecord sink_a;
    ControlRecord sink_b;
    std::vector<uint16_t> hero_actions;
    std::optional<ControlWorld> resumed;
    ControlRecord sink_resumed;
    for (uint32_t t = 0; t < fight::kUpdates; ++t) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(fight::update(a, sink_a, t).ok());
        ASSERT_TRUE(fight::update(b, sink_b, t).ok());
        // Empty until the save is made further down in this loop, so the resumed world takes its
        // first step on the following update and skips none.
        if (resumed) {
            ASSERT_TRUE(fight::update(*resumed, sink_resumed, t).ok());
        }
        const auto action = uint16_t(a.actor(kControlHeroSlot).motion.action);
        // Records changes only: an action held for many updates takes one entry.
        if (hero_actions.empty() || hero_actions.back() != action) hero_actions.push_back(action);
        if (t + 1 == fight::kUpdates / 2) {
            // Only the world passes through the codec; the assets are taken over from the first
            // run.
            auto world = codec::decode<m2::world::World>(codec::encode(a.world));
            ASSERT_TRUE(world.ok()) << world.error();
            resumed = ControlWorld{std::move(*world), a.assets};
        }
    }
    EXPECT_EQ(codec::encode(a.world), codec::encode(b.world));
    ASSERT_TRUE(resumed);
    // Compares the encoded forms of the whole worlds after another 300 updates, so state lost in
    // the save shows here once it has affected anything encoded.
    EXPECT_EQ(codec::encode(resumed->world), codec::encode(a.world));
    EXPECT_EQ(a.world.random, b.world.random);

    // Both kills, by stealth, the second from above; chains on the way.
    EXPECT_EQ(a.world.statistics, (m2::world::Statistics{2, 2, 0, 0}));
    EXPECT_EQ(a.actor(kControlGuardSlot).motion.action, 0x0B11);
    EXPECT_EQ(a.actor(kControlCivilianSlot).motion.action, 0x0B14);
    ASSERT_TRUE(a.world.controls.stealth);
    EXPECT_EQ(a.world.controls.stealth->playback.style, 1u);
    const auto played = [&](uint16_t action) {
        return std::find(hero_actions.begin(), hero_actions.end(), action) != hero_actions.end();
    };
    // 0x0901 is the follow-up of 0x0900, so its presence shows that at least one of the ten
    // presses fell into a chain window. 0x0100 shows that an attack also played out to the ready
    // action.
    for (const uint16_t action : {0x0921, 0x0900, 0x0901, 0x0924, 0x0100}) EXPECT_TRUE(played(action)) << action;
}
