/*
 * Exercises the combat decisions an AI controller makes for one guard, checking the buttons it
 * presses, the random draws it spends and the state it leaves behind. A Fighter builds a world
 * around the guard, writes sight distance and angle straight into the intelligence state, then
 * runs the whole combat program or one of its choices at a given clock. Many checks are table rows
 * set on both sides of a limit, so an off-by-one shows. Random branches are reached by searching
 * for a seed whose next draws take the wanted path, which ties the expectations to the order and
 * number of draws. Style, profile, clip and brain fields must be in place before the run, as the
 * choice reads them within that one call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/ai/controller.h"
#include "core/ai/intelligence.h"
#include "core/items/kind.h"
#include "core/roster/roster.h"
#include "tests/support/actor_world.h"
#include "tests/support/status_checks.h"

namespace morvek_core::ai {
namespace {

namespace t = morvek_test;
namespace button = actor::button;
using actor::state::State;
using morvek_assets::Result;
using Post = t::GuardPost;

// Slash and guard pressed together count as one answer here, distinct from a plain kSquare slash,
// so tests compare the whole mask for equality rather than testing single bits.
constexpr uint16_t kSlashAndGuard = button::kSquare | button::kCircle;
// The command buttons are this test's own bindings, entered by with_commands. The number in each
// name is the command id, so kCommand33 in a mask means that command 33 was issued.
constexpr uint16_t kCommand1 = button::kL2;
constexpr uint16_t kCommand2 = button::kR2;
constexpr uint16_t kCommand3 = button::kL1;
constexpr uint16_t kCommand4 = button::kR1;
constexpr uint16_t kCommand33 = button::kTriangle;

using morvek_test::mask_of;

// A guard of the combat program, in stance, facing its target at a distance.
struct Fighter {
    // Holds the world by value, so copying a Fighter copies the guard, the settings and the random
    // state with it. StaggerRecoveryBacksOffOnItsDraw relies on this for independent trials.
    Post p;
    // The second hex digit of the word picks the combat program in these tests: 4 chase, 5 point,
    // 6 escape, 7 area, 8 hit away, 9 first attack. The default distance of 1999 lies just inside
    // class 0's reach of 2000.
    explicit Fighter(uint16_t word, int32_t distance = 1999, int16_t angle = 0) : p(word) {
        p.g().status = State::Engage;
        p.g().motion.clip = 0;
        // Distance and angle are set directly and not worked out from positions, so a row can name
        // an exact limit without moving an actor. Positions matter only to checks that read them,
        // such as the open line, the height or the way home.
        p.world.intelligence.sight.distance = distance;
        p.world.intelligence.sight.angle = angle;
    }
    void set_style(uint16_t style) {
        // The style sits in the guard's character definition and not in the actor. Its upper digit
        // is the weapon class: 0x30 >> 4 = 3, the ranged class.
        p.world.assets.characters.edit()[p.g().definition].parameters[0] = int16_t(style);
    }
    // Runs one controller call for the guard and reduces the result to a button mask. Tests that
    // expect an error call with_controller themselves, so that they can look at the result.
    template <class F>
    uint16_t run(F&& f, int32_t clock) {
        return mask_of(p.world.with_controller(p.guard, 0, [&](Controller& c) {
            // The clock must be set before the call, because attack and evasion clocks are
            // compared with it and new ones are counted from it.
            c.clock = clock;
            return f(c);
        }));
    }
    // The full path: shuriken evasion and behaviour profiles can answer before the program named
    // by the word gets its turn. The two helpers below it enter a single choice directly and skip
    // those steps.
    uint16_t program(int32_t clock) {
        return run([](Controller& c) { return c.combat_program(); }, clock);
    }
    uint16_t classes(int32_t clock) {
        return run([](Controller& c) { return c.attack_class(); }, clock);
    }
    uint16_t point(int32_t clock) {
        return run([](Controller& c) { return c.attack_point(); }, clock);
    }
    // Every command a button of its own: issuing one presses that button.
    void with_commands() {
        // Gives each command a sequence of a single button, so the mask returned by one update
        // already tells which command was chosen. Without this table the command rows could not be
        // told apart.
        p.world.commands = {{1, {kCommand1}}, {2, {kCommand2}}, {3, {kCommand3}}, {4, {kCommand4}},
                            {33, {kCommand33}}};
    }
    // The guard's current attack playing: the slash, row 0 of the attack table.
    void attacking() {
        // Status, attack row and clip have to agree. With a clip that is not the attack's own, the
        // chained attack presses nothing and draws nothing, as the "another clip" row shows.
        p.g().status = State::Attack;
        p.g().attack = 0;
        p.g().motion.clip = t::clip_index(p.world.assets, t::clip::kSlash);
    }
    void profile(profiles::Combat combat) {
        // Both fields are needed: a chosen profile steers the guard only while the profiles are
        // enabled.
        p.world.intelligence.behavior_profiles.enabled = true;
        p.world.intelligence.behavior_profiles.combat = combat;
    }
    // A running total. Tests take it before and after a call and compare the difference, so draws
    // spent during set-up do not count.
    uint64_t calls() const { return p.world.random.calls; }
};

// A seed from which the next draws satisfy `wanted` (which draws them).
template <class P>
uint32_t seed_where(P wanted) {
    // Tries seeds from 1 upward with a fresh generator each time. The predicate must make its
    // draws in the same order as the code under test. A condition that no seed can meet would keep
    // this loop running for ever.
    for (uint32_t s = 1;; ++s) {
        random::Random r(s);
        // In predicates joined with && a failed first draw skips the later ones. That does no
        // harm, since such a seed is rejected anyway; an accepted seed has gone through the full
        // sequence.
        if (wanted(r)) return s;
    }
}
bool bit_of(random::Random& r) {
    (void)r.next();
    // The coin flip is bit 16 of the seed after the draw, not a bit of the value that next()
    // returns. Predicates for two-way choices must read the same bit, or they would find seeds for
    // the wrong branch.
    return (r.seed & 0x10000u) != 0;
}

// --- Shuriken evasion ---------------------------------------------------------

constexpr uint16_t kStepLeft = 0x0605, kStepRight = 0x0606;

// A drawn guard in stance 3000 ahead of the player, who faces it and aims a
// shuriken; the line between them is open and both sidesteps have clips.
struct Dodger : Fighter {
    // A dodge at this clock sets the evasion clock to 1000 + 30 = 1030, which is the value
    // dodged() looks for.
    static constexpr int32_t kClock = 1000;
    Dodger() : Fighter(0x4444, 3000, 0) {
        auto& w = p.world;
        w.intelligence.quick_shuriken_dodge = true;
        auto& motions = w.assets.characters.edit()[p.g().definition].motions;
        // A sidestep can be taken only if the character has a motion for its action. The tests
        // compare the action and not the clip, so what matters here is that both entries exist.
        motions.push_back({int16_t(kStepLeft), t::clip::kSheathedStep});
        motions.push_back({int16_t(kStepRight), t::clip::kTurn});
        // Places the player 3000 along z from the guard's post, in agreement with the sight
        // distance passed above. Evasion also looks at the player's height, heading and the line
        // between the two, which come from these positions.
        p.place_player({t::kFloorX, 0, t::kGuardPost.z + 3000});
        w.actor(p.hero).rotation[1] = 0;  // along -z, toward the guard
        w.actor(p.hero).status = State::AimShuriken;
        p.g().attribute |= actor::kWeaponDrawn;
        // One of the actions from which a sidestep may start. The table below also accepts 0x0504,
        // 0x0505, 0x0600 and 0x0602, and refuses 0x0500.
        p.g().motion.action = 0x0501;
        auto& pad = p.g().pad;
        // The pad fields get non-zero values so that the test can see each of them being cleared.
        // Left at zero, they would pass the check even if the dodge did not touch them.
        pad.held = button::kUp;
        pad.previous = button::kUp;
        pad.trigger = button::kSquare;
        pad.hold_counter = 0x10000005;
        pad.stream = {1, 2, 3, 4};
        pad.time = 3;
    }
    // Removes the motion for one action, which makes the guard refuse that sidestep. The tests use
    // it to force the second choice, or no dodge at all.
    void drop_motion(uint16_t action) {
        auto& motions = p.world.assets.characters.edit()[p.g().definition].motions;
        std::erase_if(motions, [&](const auto& m) { return uint16_t(m.action) == action; });
    }
    // The exact value matters: the rows that preset this clock use 1000 and 1001, so neither can
    // be mistaken for a dodge, which gives 1030.
    bool dodged() { return p.g().evasion_clock == kClock + 30; }
};

// One coin flip decides which sidestep is tried first: bit set means left, bit clear means right.
// A taken dodge ends the update with an empty mask, so the rest of the program presses nothing.
TEST(ShurikenEvasion, ASidestepOutOfTheLineClearsThePad) {
    for (const bool bit : {true, false}) {
        Dodger f;
        f.p.world.random.seed = seed_where([&](random::Random& r) { return bit_of(r) == bit; });
        const uint64_t before = f.calls();
        EXPECT_EQ(f.program(Dodger::kClock), 0);
        // Exactly one draw is spent although there are two candidates. A second draw would shift
        // the random sequence for whatever follows.
        EXPECT_EQ(f.calls() - before, 1u);  // the order of the two sidesteps
        EXPECT_EQ(f.p.g().motion.action, bit ? kStepLeft : kStepRight);
        EXPECT_TRUE(f.dodged());
        const auto& pad = f.p.g().pad;
        EXPECT_EQ(pad.held, 0);
        EXPECT_EQ(pad.previous, 0);
        EXPECT_EQ(pad.trigger, 0);
        EXPECT_EQ(pad.hold_counter, 0u);
        EXPECT_EQ(pad.stream, (decltype(pad.stream){}));
        EXPECT_EQ(pad.time, 0);
    }
    // The first sidestep refused, the second is taken.
    Dodger f;
    // The seed asks for left first, and left has no motion, so ending in the right step proves the
    // fallback and not a lucky order.
    f.drop_motion(kStepLeft);
    f.p.world.random.seed = seed_where([](random::Random& r) { return bit_of(r); });
    EXPECT_EQ(f.program(Dodger::kClock), 0);
    EXPECT_EQ(f.p.g().motion.action, kStepRight);
    // Neither: the program goes on, the clock stays.
    Dodger g;
    // With both steps refused, the evasion clock must stay as it was. Setting it would block the
    // next try for 30 ticks although nothing was dodged.
    g.drop_motion(kStepLeft);
    g.drop_motion(kStepRight);
    (void)g.program(Dodger::kClock);
    EXPECT_FALSE(g.dodged());
    EXPECT_EQ(g.p.g().motion.action, 0x0501);
}

// Starts from a setting that dodges and changes one fact per row, so a failing row points at its
// own condition. Rows that still dodge mark the inner side of a limit.
TEST(ShurikenEvasion, EveryConditionMustHold) {
    struct Row {
        const char* name;
        void (*change)(Dodger&);
        bool dodges;
    };
    // The limits show up in pairs: distance from 2500 up to but not including 14000, kind 159 but
    // not 160, and an evasion clock no later than now, so 1000 passes and 1001 does not. An angle
    // of -700 passes and 701 fails; a player heading 200 off passes and 300 off fails.
    const Row rows[] = {
        {"as set", [](Dodger&) {}, true},
        {"quick dodge off", [](Dodger& f) { f.p.world.intelligence.quick_shuriken_dodge = false; }, false},
        {"ignoring the player", [](Dodger& f) { f.p.world.intelligence.ignore_player = true; }, false},
        {"scripted", [](Dodger& f) { f.p.g().scripted = true; }, false},
        {"aiming at itself", [](Dodger& f) { f.p.g().target_model = f.p.g().root_model; }, false},
        {"player not aiming", [](Dodger& f) { f.p.world.actor(f.p.hero).status = State::Normal; }, false},
        {"kind 159", [](Dodger& f) { f.p.g().kind = 159; }, true},
        {"kind 160", [](Dodger& f) { f.p.g().kind = 160; }, false},
        {"no health", [](Dodger& f) { f.p.g().health = 0; }, false},
        {"combat program Disabled", [](Dodger& f) { f.p.g().think.combat = programs::Combat::Disabled; }, false},
        {"combat program CallAid", [](Dodger& f) { f.p.g().think.combat = programs::Combat::CallAid; }, true},
        {"weapon sheathed", [](Dodger& f) { f.p.g().attribute &= uint16_t(~actor::kWeaponDrawn); }, false},
        {"evasion clock due", [](Dodger& f) { f.p.g().evasion_clock = Dodger::kClock; }, true},
        {"evasion clock running", [](Dodger& f) { f.p.g().evasion_clock = Dodger::kClock + 1; }, false},
        {"status Chase", [](Dodger& f) { f.p.g().status = State::Chase; }, true},
        {"status Walk", [](Dodger& f) { f.p.g().status = State::Walk; }, false},
        {"action 0x0504", [](Dodger& f) { f.p.g().motion.action = 0x0504; }, true},
        {"action 0x0505", [](Dodger& f) { f.p.g().motion.action = 0x0505; }, true},
        {"action 0x0600", [](Dodger& f) { f.p.g().motion.action = 0x0600; }, true},
        {"action 0x0602", [](Dodger& f) { f.p.g().motion.action = 0x0602; }, true},
        {"action 0x0500", [](Dodger& f) { f.p.g().motion.action = 0x0500; }, false},
        {"distance 2499", [](Dodger& f) { f.p.world.intelligence.sight.distance = 2499; }, false},
        {"distance 2500", [](Dodger& f) { f.p.world.intelligence.sight.distance = 2500; }, true},
        {"distance 13999", [](Dodger& f) { f.p.world.intelligence.sight.distance = 13999; }, true},
        {"distance 14000", [](Dodger& f) { f.p.world.intelligence.sight.distance = 14000; }, false},
        {"angle -700", [](Dodger& f) { f.p.world.intelligence.sight.angle = -700; }, true},
        {"angle 701", [](Dodger& f) { f.p.world.intelligence.sight.angle = 701; }, false},
        {"player 2001 above", [](Dodger& f) { f.p.place_player({t::kFloorX, -2001, t::kGuardPost.z + 3000}); },
         false},
        {"player facing 200 off", [](Dodger& f) { f.p.world.actor(f.p.hero).rotation[1] = 200; }, true},
        {"player facing 300 off", [](Dodger& f) { f.p.world.actor(f.p.hero).rotation[1] = -300; }, false},
        {"line blocked",
         [](Dodger& f) {
             // The terrain needs both actors moved to spots with ground between them. The player
             // is turned toward +z, where the guard now stands, so the facing test still holds and
             // only the blocked line can refuse. The sight distance stays at 3000, because it is
             // stored and not measured.
             f.p.world.use_terrain(t::hidden_terrain());
             f.p.place_player({5000, 0, 9500});
             f.p.world.actor(f.p.hero).rotation[1] = t::kFacingPlusZ;
             f.p.g().position = {5000, 0, 20500};
         },
         false},
    };
    for (const Row& row : rows) {
        Dodger f;
        // The change comes after the constructor, so it overrides the prepared state, and before
        // the run that reads it.
        row.change(f);
        (void)f.program(Dodger::kClock);
        EXPECT_EQ(f.dodged(), row.dodges) << row.name;
        // Clock and action have to agree: a dodge sets both, a refusal neither. Checking only one
        // would miss a step that starts without its waiting time.
        const uint16_t action = f.p.g().motion.action;
        EXPECT_EQ(action == kStepLeft || action == kStepRight, row.dodges) << row.name;
    }
}

// --- Behaviour profiles -------------------------------------------------------

// The clock on which the guard's phase is `phase`.
int32_t clock_for_phase(const Fighter& f, uint32_t phase, int32_t from = 900) {
    // The phase is (clock + 13 × id) mod 90, so guards with different ids are out of step. For id
    // 2 and phase 30 the search from 900 stops at 904, since 904 + 26 = 930 and 930 mod 90 = 30.
    // The phase must be below 90, or no clock would ever match.
    for (int32_t clock = from;; ++clock)
        if ((uint32_t(clock) + 13u * uint32_t(f.p.guard)) % 90u == phase) return clock;
}

// The reach itself still strikes: 2000 slashes and 2001 walks, and class 3 does the same at 18000
// and 18001. Turning goes along with either, but an angle of 500 to a side is too far off for a
// strike.
TEST(CombatProfiles, RecklessStrikesWithinItsReachAndWalksBeyond) {
    struct Row {
        uint16_t style;  // class 0 reaches 2000, class 3 18000
        int32_t distance;
        int16_t angle;
        bool ready;
        uint16_t mask;
    };
    const Row rows[] = {
        {0x00, 2000, 0, true, button::kSquare},
        {0x00, 2000, 499, true, uint16_t(button::kRight | button::kSquare)},
        {0x00, 2000, -500, true, button::kLeft},
        {0x00, 2000, 0, false, 0},
        {0x00, 2001, 0, true, button::kUp},
        {0x00, 2001, -600, true, uint16_t(button::kLeft | button::kUp)},
        {0x30, 18000, 0, true, button::kSquare},
        {0x30, 18001, 0, true, button::kUp},
    };
    for (const Row& row : rows) {
        Fighter f(0x4444, row.distance, row.angle);
        f.set_style(row.style);
        f.profile(profiles::Combat::Reckless);
        const int32_t clock = 1000;
        // The clock must be strictly past the stored value: 999 allows a strike at 1000, while
        // 1000 does not.
        f.p.world.intelligence.attack_clock = row.ready ? clock - 1 : clock;
        const uint64_t before = f.calls();
        EXPECT_EQ(f.program(clock), row.mask) << row.distance << " " << row.angle;
        const bool fired = row.mask & button::kSquare;
        // A strike moves the shared clock on to 1020, and the other rows must leave it alone. The
        // row at -500 is ready but does not strike, so its clock stays at 999.
        EXPECT_EQ(f.p.world.intelligence.attack_clock, fired ? clock + 20 : (row.ready ? clock - 1 : clock));
        // This profile decides without chance, so it leaves the random sequence where it was.
        EXPECT_EQ(f.calls(), before);
    }
}

// Phases 0 to 29 follow the reckless rules, so 2400 walks in because it is beyond the reach of
// 2000. From phase 30 the guard backs off below 2500 and only turns at 2500. An attacking player
// brings the retreat forward, even at phase 0.
TEST(CombatProfiles, CautiousBacksOffWhileThePlayerAttacksOrLateInItsPhase) {
    struct Row {
        uint32_t phase;
        bool player_attacks;
        int32_t distance;
        int16_t angle;
        uint16_t mask;
    };
    const Row rows[] = {
        {29, false, 2000, 0, button::kSquare},  // early: as reckless
        {29, false, 2400, 300, uint16_t(button::kRight | button::kUp)},
        {30, false, 2499, 300, uint16_t(button::kRight | button::kDown)},
        {30, false, 2500, 300, button::kRight},
        {89, false, 2499, 0, button::kDown},
        {0, true, 2000, 300, uint16_t(button::kRight | button::kDown)},
    };
    for (const Row& row : rows) {
        Fighter f(0x4444, row.distance, row.angle);
        f.profile(profiles::Combat::Cautious);
        if (row.player_attacks) f.p.world.actor(f.p.hero).status = State::Attack;
        EXPECT_EQ(f.program(clock_for_phase(f, row.phase)), row.mask) << row.phase << " " << row.distance;
    }
}

// Beats are the phases 0, 15 and 30, and they count only in Engage and up to 3000. Off the beat
// the guard merely turns; from phase 45, or beyond 3000, it acts like the reckless profile.
TEST(CombatProfiles, FlankerSidestepsOnItsBeatsAndRushesOtherwise) {
    struct Row {
        uint32_t phase;
        State status;
        int32_t distance;
        // An even result picks command 3 and an odd one command 4, so the side belongs to the
        // guard and costs no draw.
        bool odd;  // bit 0 of the seed XOR id
        uint16_t mask;
    };
    const Row rows[] = {
        {0, State::Engage, 2000, false, kCommand3},
        {15, State::Engage, 2000, true, kCommand4},
        {30, State::Engage, 3000, false, kCommand3},
        {16, State::Engage, 2000, false, button::kRight},
        {15, State::Chase, 2000, false, button::kRight},
        {45, State::Engage, 2000, false, uint16_t(button::kRight | button::kSquare)},  // late: as reckless
        {30, State::Engage, 3001, false, uint16_t(button::kRight | button::kUp)},     // far: as reckless
    };
    for (const Row& row : rows) {
        // The angle of 300 adds a right turn to the rows without a sidestep, which sets "only
        // turns" apart from "does nothing".
        Fighter f(0x4444, row.distance, 300);
        f.with_commands();
        f.profile(profiles::Combat::Flanker);
        f.p.g().status = row.status;
        auto& seed = f.p.world.intelligence.behavior_profiles.seed;
        // XOR with the id undoes the XOR in the choice. For id 5 and an odd row the seed is 5 ^ 1
        // = 4, and 4 ^ 5 = 1 has bit 0 set.
        seed = uint16_t(f.p.guard ^ (row.odd ? 1u : 0u));
        EXPECT_EQ(f.program(clock_for_phase(f, row.phase)), row.mask) << row.phase;
    }
}

// While its own attack plays, a guard either presses the next slash or nothing. The phase limits
// are those of the profile's free choice: cautious chains up to 29, flanker from 45. The coward
// does not chain, and a player's attack stops the cautious one.
TEST(CombatProfiles, DuringAnAttackEachProfileChainsOrWaits) {
    using profiles::Combat;
    struct Row {
        Combat profile;
        uint32_t phase;
        bool player_attacks;
        bool chains;
    };
    const Row rows[] = {
        {Combat::Coward, 50, false, false},   {Combat::Reckless, 0, false, true},
        {Combat::Cautious, 29, false, true},  {Combat::Cautious, 30, false, false},
        {Combat::Cautious, 0, true, false},   {Combat::Flanker, 44, false, false},
        {Combat::Flanker, 45, false, true},   {Combat::Watchman, 0, false, false},  // near and healthy: flanker
        {Combat::Watchman, 45, false, true},
    };
    for (const Row& row : rows) {
        // Distance 1000 and angle 0 lie well within reach, so range cannot be why a row waits.
        Fighter f(0x4444, 1000, 0);
        f.profile(row.profile);
        f.attacking();
        if (row.player_attacks) f.p.world.actor(f.p.hero).status = State::Attack;
        EXPECT_EQ(f.program(clock_for_phase(f, row.phase)), row.chains ? button::kSquare : 0)
            << int(row.profile) << " " << row.phase;
    }
    // Outside the fighting states every profile presses nothing.
    for (const Combat profile : {Combat::Coward, Combat::Reckless, Combat::Flanker}) {
        Fighter f(0x4444, 1000, 0);
        f.profile(profile);
        // Walk is not a fighting state, so even the reckless profile, with the player 1000 away,
        // must return an empty mask.
        f.p.g().status = State::Walk;
        EXPECT_EQ(f.program(1000), 0);
    }
}

TEST(CombatProfiles, CowardCallsWhileBackingAwayOrEscapes) {
    // The guard faces +z; the player stands straight ahead.
    const uint16_t calling = uint16_t(button::kRight | button::kDown);  // backing off from the player
    // The two masks tell the outcomes apart at angle 0: escaping is Down alone, while a calling
    // guard also presses Right.
    const uint16_t escaping = button::kDown;                            // angle 0
    struct Row {
        const char* name;
        void (*change)(Fighter&);
        bool calls;
    };
    // A call needs a guard that has not called yet, a stage other than 8 and someone left to call.
    // With keep_all_active on, a set limit must also lie above the number of live actors: a limit
    // equal to that number refuses, and one more allows it.
    const Row rows[] = {
        {"free", [](Fighter&) {}, true},
        {"requested", [](Fighter& f) { f.p.g().recruitment = Recruitment::Requested; }, true},
        {"called already", [](Fighter& f) { f.p.g().recruitment = Recruitment::Called; }, false},
        {"stage 8", [](Fighter& f) { f.p.world.assets.stage.index = 8; }, false},
        {"nobody to call", [](Fighter& f) { f.p.world.roster.reinforcement_call.count = 0; }, false},
        {"limit reached",
         [](Fighter& f) {
             f.p.world.roster.keep_all_active = true;
             f.p.world.roster.reinforcement_limit = f.p.world.roster.live.size();
         },
         false},
        {"below the limit",
         [](Fighter& f) {
             f.p.world.roster.keep_all_active = true;
             f.p.world.roster.reinforcement_limit = f.p.world.roster.live.size() + 1;
         },
         true},
        {"no limit", [](Fighter& f) { f.p.world.roster.keep_all_active = true; }, true},
    };
    for (const Row& row : rows) {
        Fighter f(0x4444, 1999, 0);
        f.profile(profiles::Combat::Coward);
        // Someone to call is the normal case. It is set before the row's change so that "nobody to
        // call" can put it back to 0.
        f.p.world.roster.reinforcement_call.count = 1;
        f.p.world.intelligence.detection = actor::sight::Detection::Seen;
        row.change(f);
        // Read after the row's change and before the run, so that it is the position the guard
        // should note as its alarm point.
        const auto player = f.p.world.actor(f.p.hero).position;
        EXPECT_EQ(f.program(1000), row.calls ? calling : escaping) << row.name;
        const Brain& brain = f.p.g().brain;
        if (row.calls) {
            // Timer 2 marks a guard that is calling, and count starts at 0. The chase pair then
            // holds the player's x and z, the point the guard backs away from.
            EXPECT_EQ(brain.timer, 2) << row.name;
            EXPECT_EQ(brain.count, 0) << row.name;
            EXPECT_EQ(brain.chase, (std::array<int32_t, 2>{player.x, player.z})) << row.name;
        } else {
            // A timer of 0 shows that no call was begun, which the escaping mask alone would not
            // prove.
            EXPECT_EQ(brain.timer, 0) << row.name;
        }
        // Detection was Seen before the run and must be cleared on both paths, calling or
        // escaping.
        EXPECT_EQ(f.p.world.intelligence.detection, actor::sight::Detection::None) << row.name;
    }
    // Already calling: the alarm point stays.
    Fighter f(0x4444, 1999, 0);
    f.profile(profiles::Combat::Coward);
    f.p.world.roster.reinforcement_call.count = 1;
    f.p.g().brain.timer = 2;
    f.p.g().brain.count = 5;
    // With the alarm point behind it the guard moves forward, so Up replaces Down. Had the point
    // been taken afresh from the player ahead, the mask would be the retreating one from the table
    // above.
    f.p.g().brain.chase = {f.p.g().position.x, f.p.g().position.z - 3000};  // behind the guard
    f.p.world.intelligence.detection = actor::sight::Detection::Gone;
    EXPECT_EQ(f.program(1000), uint16_t(button::kLeft | button::kUp));
    // A count still at 5 and a detection still at Gone show that the start of a call is not run a
    // second time.
    EXPECT_EQ(f.p.g().brain.count, 5);
    EXPECT_EQ(f.p.world.intelligence.detection, actor::sight::Detection::Gone);
}

// The wait after a strike shrinks with difficulty d, which is 0, 1 and 2 for Easy, Normal and
// Hard. At clock 1000 the next strike waits for 1030, 1020 or 1010.
TEST(CombatPrograms, ChaseStrikesCloseWhenTheClockAllowsAndWaits) {
    for (const Difficulty difficulty : {Difficulty::Easy, Difficulty::Normal, Difficulty::Hard}) {
        Fighter f(0x4444);  // Chase
        f.p.world.intelligence.difficulty = difficulty;
        const int32_t d = int32_t(difficulty);
        const int32_t clock = 1000;
        EXPECT_EQ(f.program(clock), kSlashAndGuard);
        // Both the world's attack clock and the guard's own are set to the same value; the shared
        // one is what other tests use to hold a strike back.
        EXPECT_EQ(f.p.world.intelligence.attack_clock, clock + 30 - 10 * d);
        EXPECT_EQ(f.p.g().attack_clock, clock + 30 - 10 * d);
        // At once again: the attack choice of the class answers instead.
        const int32_t before = f.p.world.intelligence.attack_clock;
        (void)f.program(clock + 1);
        EXPECT_EQ(f.p.world.intelligence.attack_clock, before);
    }
}

// Below 2000 the guard slashes and guards, and at 2000 and 3000 it only slashes. At 4001 the
// buttons already held come back unchanged; the odd value 0x1234 makes that pass-through visible.
TEST(CombatPrograms, ChaseByDistance) {
    struct Row {
        int32_t distance;
        uint16_t mask;
    };
    const Row rows[] = {{1999, kSlashAndGuard}, {2000, button::kSquare}, {3000, button::kSquare}, {4001, 0x1234}};
    for (const Row& row : rows) {
        Fighter f(0x4444, row.distance);
        f.p.g().pad.held = 0x1234;
        EXPECT_EQ(f.program(1000), row.mask) << row.distance;
    }
}

// The ranged class turns onto its target at once instead of steering. An angle of 150 is added to
// the yaw in the same update as the shot, while 200 is too wide and leaves the yaw alone.
TEST(CombatPrograms, RangedClassSnapsOntoItsTargetAndFires) {
    Fighter f(0x4544, 2000, 150);  // Point... run the class choice directly
    f.set_style(0x30);
    f.p.g().motion.action = 0x0501;
    const int16_t yaw = f.p.g().rotation[1];
    EXPECT_EQ(f.run([](Controller& c) { return c.attack_class(); }, 10), button::kSquare);
    // The sum is computed as int and cast back to 16 bits, so a yaw near the end of the range
    // wraps as the stored value does.
    EXPECT_EQ(f.p.g().rotation[1], int16_t(yaw + 150));

    // Out of line: no shot, no turn.
    Fighter g(0x4544, 2000, 200);
    g.set_style(0x30);
    g.p.g().motion.action = 0x0501;
    const int16_t still = g.p.g().rotation[1];
    // Only the absence of the shot is checked. Other buttons, such as a turn, are free to appear
    // in the mask.
    EXPECT_NE(g.run([](Controller& c) { return c.attack_class(); }, 10) & button::kSquare, button::kSquare);
    EXPECT_EQ(g.p.g().rotation[1], still);
}

TEST(CombatPrograms, InvalidWeaponClass) {
    Fighter f(0x4944);  // FirstAttack
    // 64 is 0x40, which gives class 4, while the classes used in these tests run from 0 to 3.
    f.set_style(64);
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have two
    // different types, and the braced list needs a single one.
    for (auto run : {+[](Controller& c) { return c.first_attack(); }, +[](Controller& c) { return c.attack_class(); }}) {
        const auto r = f.p.world.with_controller(f.p.guard, 0, run);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Invalid AI weapon class");
    }
}

// The reach belongs to the class and is exclusive: class 0 strikes at 1999 but not at 2000. Class
// 1 still strikes at 2999, class 2 no longer at 4000, and class 3 still at 19999.
TEST(CombatPrograms, FirstAttackStrikesWithinTheReachOfItsClass) {
    struct Row {
        uint16_t style;
        int32_t distance;
        bool strikes;
    };
    const Row rows[] = {{0x00, 1999, true}, {0x00, 2000, false}, {0x10, 2999, true}, {0x20, 4000, false},
                        {0x30, 19999, true}};
    for (const Row& row : rows) {
        Fighter f(0x4944, row.distance);
        f.set_style(row.style);
        uint16_t attribute = 0;
        const uint16_t m = f.run(
            [&](Controller& c) {
                auto r = c.first_attack();
                // The attribute is copied out inside the callback, after the choice has run,
                // because it is read from the controller and not from the guard.
                attribute = c.attribute;
                return r;
            },
            10);
        EXPECT_EQ((m & button::kSquare) != 0, row.strikes) << row.style << " " << row.distance;
        // The alarm bit goes with the strike: a guard out of reach must not raise it.
        EXPECT_EQ((attribute & actor::kAlarm) != 0, row.strikes);
    }
}

// Escape steers away from the target: a negative angle presses Right and a positive one Left.
// Below 1000 to either side the guard backs off while turning; from 1000 on it is turned far
// enough to run forward. Angle 0 needs no turn and gives Down alone.
TEST(CombatPrograms, EscapeTurnsAwayAndHoldsItsTurn) {
    struct Row {
        int16_t angle;
        uint16_t mask;
    };
    const Row rows[] = {{-1000, button::kUp | button::kRight}, {-999, button::kRight | button::kDown},
                        {-1, button::kRight | button::kDown},  {0, button::kDown},
                        {1, button::kDown | button::kLeft},    {999, button::kDown | button::kLeft},
                        {1000, button::kUp | button::kLeft}};
    for (const Row& row : rows) {
        Fighter f(0x4644, 20000, row.angle);
        EXPECT_EQ(f.program(10), row.mask) << row.angle;
    }
    Fighter f(0x4644, 20000, 1001);
    f.p.g().attribute |= kHoldGround;
    uint16_t ignored = f.run([](Controller& c) {
        c.attribute |= kHoldGround;
        return c.escape();
    }, 10);
    (void)ignored;
    // The hold keeps a button in the upper 16 bits and a count in the lower 16. The count is 1000
    // divided by the turn step, so a step of 50 would give 20.
    EXPECT_EQ(f.p.g().pad.hold_counter, (uint32_t(button::kRight) << 16) | uint32_t(1000 / t::kTurnStep));
    // Clears the turn left by the first call, so that the second escape has to work out a new one.
    f.p.g().pad.hold_counter = 0;
    // Parameter 1 is the turn speed that the count is divided by. Zero has to come back as an
    // error, not end in a division by zero.
    f.p.world.assets.characters.edit()[f.p.g().definition].parameters[1] = 0;
    const auto r = f.p.world.with_controller(f.p.guard, 0, [](Controller& c) {
        c.attribute |= kHoldGround;
        return c.escape();
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Zero AI turn speed");
}

// The limit is exclusive: 4001 sets the flag that hands over to the class choice, and 4000 leaves
// it at 0. The flag shows the switch whatever buttons the update presses.
TEST(CombatPrograms, HitAwayTurnsToTheClassChoiceBeyond4000) {
    Fighter f(0x4844, 4001);
    (void)f.program(10);
    EXPECT_EQ(f.p.g().brain.flag, 1);
    Fighter g(0x4844, 4000);
    (void)g.program(10);
    EXPECT_EQ(g.p.g().brain.flag, 0);
}

// Mixed resolves to one concrete profile per actor. Repeated calls must agree, or a guard would
// change its manner between updates, and they must not draw, or the choice would disturb the
// random sequence.
TEST(CombatProfiles, MixedStaysWithAnActorWithoutDraws) {
    Fighter f(0x4444);
    auto& settings = f.p.world.intelligence.behavior_profiles;
    settings.enabled = true;
    settings.combat = profiles::Combat::Mixed;
    std::optional<profiles::Combat> first;
    const uint64_t before = f.p.world.random.calls;
    for (int i = 0; i < 3; ++i) {
        const auto p = *f.p.world.with_controller(f.p.guard, 0, [](Controller& c) {
            // The controller returns a bare optional, and the Result around it is only there to
            // fit what with_controller passes back.
            return Result<std::optional<profiles::Combat>>(c.combat_profile());
        });
        ASSERT_TRUE(p.has_value());
        if (!first) first = p;
        EXPECT_EQ(p, first);
    }
    EXPECT_EQ(f.p.world.random.calls, before);
    // Getting Mixed back would mean that the choice was never resolved.
    EXPECT_NE(*first, profiles::Combat::Mixed);
    // Original is no profile; disabled settings give none.
    settings.combat = profiles::Combat::Original;
    EXPECT_FALSE(*f.p.world.with_controller(f.p.guard, 0, [](Controller& c) {
        return Result<std::optional<profiles::Combat>>(c.combat_profile());
    }));
}

// With a maximum of 400 a third is about 133.3. Health 100 falls below it and acts as cautious;
// 134 is the first whole value above and acts as flanker.
TEST(CombatProfiles, WatchmanBelowAThirdIsCautious) {
    auto run = [](profiles::Combat profile, int16_t health, int32_t clock) {
        // The two profiles differ at 2500. Cautious walks in before phase 30 and then holds, while
        // flanker holds or sidesteps at first and walks in from phase 45.
        Fighter f(0x4444, 2500, 0);
        auto& settings = f.p.world.intelligence.behavior_profiles;
        settings.enabled = true;
        settings.combat = profile;
        f.p.g().health = health;
        f.p.g().max_health = 400;
        const uint16_t m = f.program(clock);
        // Returning mask and draw count together means the two profiles must match in both, not
        // just in the buttons.
        return std::pair{m, f.p.world.random.calls};
    };
    // Steps of 7 give 13 clocks from 0 to 84, spread over the cycle of 90 phases, so the match is
    // tested in early and late phases alike.
    for (int32_t clock = 0; clock < 90; clock += 7) {
        EXPECT_EQ(run(profiles::Combat::Watchman, 100, clock), run(profiles::Combat::Cautious, 100, clock)) << clock;
        EXPECT_EQ(run(profiles::Combat::Watchman, 134, clock), run(profiles::Combat::Flanker, 134, clock)) << clock;
    }
}

// A third of 60 is 20 and the limit is exclusive: at 19 one of the two medicines is used, at 20
// both remain.
TEST(CombatItems, MedicineBelowAThirdOfHealth) {
    for (const int16_t health : {19, 20}) {
        Fighter f(0x4644, 20000, 0);
        f.p.g().max_health = 60;
        f.p.g().health = health;
        f.p.g().inventory[size_t(items::kind::Kind::Medicine)] = 2;
        ASSERT_TRUE(f.p.world.with_controller(f.p.guard, 0, [](Controller& c) { return c.item(); }).ok());
        // The request takes one from the guard below a third only.
        EXPECT_EQ(f.p.g().inventory[size_t(items::kind::Kind::Medicine)], health < 20 ? 1 : 2) << health;
    }
}

// Health 1 of 60 would call for medicine, as the test above shows. An active profile takes over
// the guard, so the item choice must succeed and leave the inventory as it is.
TEST(CombatItems, NothingWhileAProfileSteers) {
    Fighter f(0x4644, 20000, 0);
    f.p.world.intelligence.behavior_profiles.enabled = true;
    f.p.world.intelligence.behavior_profiles.combat = profiles::Combat::Reckless;
    f.p.g().max_health = 60;
    f.p.g().health = 1;
    f.p.g().inventory[size_t(items::kind::Kind::Medicine)] = 2;
    ASSERT_TRUE(f.p.world.with_controller(f.p.guard, 0, [](Controller& c) { return c.item(); }).ok());
    EXPECT_EQ(f.p.g().inventory[size_t(items::kind::Kind::Medicine)], 2);
}

// Checks a probability by counting. The seeds are fixed, so the counts are the same on each run
// and the test cannot fail by chance.
TEST(CombatPrograms, StaggerRecoveryBacksOffOnItsDraw) {
    for (const Difficulty difficulty : {Difficulty::Easy, Difficulty::Hard}) {
        int backs = 0;
        const int trials = 400;
        const Fighter fresh(0x4444);  // built once, each trial on a copy
        for (int i = 0; i < trials; ++i) {
            // A new copy per trial keeps clocks, brain and pad from carrying over into the next
            // one.
            Fighter f = fresh;
            f.p.world.intelligence.difficulty = difficulty;
            // Multiplying the index spreads the seeds apart, and the added 1 keeps the first of
            // them from being 0.
            f.p.world.random.seed = uint32_t(i * 7919 + 1);
            f.p.g().motion.action = 0x0500;
            const auto r = *f.p.world.with_controller(f.p.guard, 0, [](Controller& c) { return c.recovery(2000, 1000); });
            ASSERT_TRUE(r.has_value());
            if (*r == button::kDown) ++backs;
        }
        // Down unless r mod (4 - d) = 0: 3 in 4 on Easy, 1 in 2 on Hard.
        const double share = double(backs) / trials;
        // Of 400 trials the tolerance accepts 268 to 332 retreats on Easy and 168 to 232 on Hard.
        // The ranges do not overlap, so a divisor that ignored difficulty would fail one of them.
        EXPECT_NEAR(share, difficulty == Difficulty::Easy ? 0.75 : 0.5, 0.08);
    }
}

}  // namespace
}  // namespace morvek_core::ai

namespace morvek_core::ai {
namespace {

// --- Cases of one choice --------------------------------------------------------

// One row of a choice table: the guard's facts, the seed's next draws, the
// mask and the number of draws made.
struct Case {
    const char* name;
    uint16_t style;  // weapon style: class = style >> 4
    int32_t distance;
    int16_t angle;
    // Clip 0 leaves the guard free to choose. Other indices stand for a clip in play, which
    // usually narrows the choice to holding, walking or backing off.
    size_t clip;
    uint16_t mask;
    // The count must match exactly. A branch that draws once too often could still return the
    // right mask and yet shift the outcomes that follow.
    uint64_t draws;
    // Null keeps the world's own seed, which suits rows where no draw decides.
    bool (*seed)(random::Random&) = nullptr;  // the draws' values
    // Runs last, so it can override what the other fields have set.
    void (*setup)(Fighter&) = nullptr;
};

using Choice = uint16_t (Fighter::*)(int32_t);
constexpr int32_t kClock = 1000;
constexpr uint16_t kHeld = button::kUp | button::kRight;  // the buttons latched last update

// Each row gets a fresh Fighter, so rows cannot affect one another. The member pointer lets the
// same runner drive the whole program, the class choice or the point choice. Mode 0 starts the
// class choice in its approach, mode 1 in the engaged fight.
void run_cases(uint16_t word, Choice choice, std::initializer_list<Case> cases, uint8_t mode = 0) {
    for (const Case& row : cases) {
        Fighter f(word, row.distance, row.angle);
        f.with_commands();
        f.set_style(row.style);
        f.p.g().motion.clip = row.clip;
        f.p.g().brain.mode = mode;
        // Buttons from the last update are set so that "holds", which returns them, differs from
        // "presses nothing", which returns 0.
        f.p.g().pad.held = kHeld;
        if (row.seed) f.p.world.random.seed = seed_where(row.seed);
        if (row.setup) row.setup(f);
        // Taken after the setup, so the difference covers the choice alone.
        const uint64_t before = f.calls();
        EXPECT_EQ((f.*choice)(kClock), row.mask) << row.name;
        EXPECT_EQ(f.calls() - before, row.draws) << row.name;
    }
}

// Used where the drawn value itself decides, mostly through a remainder, in contrast to bit_of,
// which looks at the seed.
int32_t r_of(random::Random& r) { return r.next(); }

// --- The chained attack ---------------------------------------------------------

TEST(ChainedAttack, NextBlowWithinReachElseByChance) {
    // Class 0's recovery: reach 2000, angle limit 1000; Normal: 1 in 3.
    run_cases(0x4444, &Fighter::classes,
              {
                  {"in reach, turned right", 0x00, 1999, 999, 0, uint16_t(button::kRight | button::kSquare), 0,
                   nullptr, [](Fighter& f) { f.attacking(); }},
                  {"in reach, turned left", 0x00, 1999, -301, 0, uint16_t(button::kLeft | button::kSquare), 0,
                   nullptr, [](Fighter& f) { f.attacking(); }},
                  {"out of reach, struck", 0x00, 2000, 0, 0, button::kSquare, 1,
                   [](random::Random& r) { return r_of(r) % 3 == 0; }, [](Fighter& f) { f.attacking(); }},
                  {"out of reach, waits", 0x00, 2000, 0, 0, 0, 1,
                   [](random::Random& r) { return r_of(r) % 3 != 0; }, [](Fighter& f) { f.attacking(); }},
                  {"out of the angle", 0x00, 1000, 1000, 0, 0, 1,
                   [](random::Random& r) { return r_of(r) % 3 != 0; }, [](Fighter& f) { f.attacking(); }},
                  {"another clip", 0x00, 1000, 0, 0, 0, 0, nullptr,
                   [](Fighter& f) {
                       // Starts as a proper attack and then swaps only the clip, so the clip is
                       // the single reason why nothing follows, not even the draw.
                       f.attacking();
                       f.p.g().motion.clip = t::clip_index(f.p.world.assets, t::clip::kStance);
                   }},
              });
    // The draw's divisor is 4 - d: 1 in 4 on Easy, 1 in 2 on Hard.
    const uint32_t two = seed_where([](random::Random& r) { return r_of(r) % 4 == 2; });
    // A draw with remainder 2 when divided by 4 serves both cases. Easy divides by 4 and gets 2,
    // so it waits; Hard divides by 2 and gets 0, so it strikes.
    for (const auto& [difficulty, strikes] : {std::pair{Difficulty::Easy, false}, std::pair{Difficulty::Hard, true}}) {
        // At 5000 the guard is beyond the reach of 2000, so the follow-up rests on the draw alone.
        Fighter f(0x4444, 5000, 0);
        f.attacking();
        f.p.world.intelligence.difficulty = difficulty;
        f.p.world.random.seed = two;
        EXPECT_EQ(f.classes(kClock), strikes ? button::kSquare : 0);
    }
}

TEST(ChainedAttack, AnAttackOutsideTheTableIsAnError) {
    Fighter f(0x4444, 1000, 0);
    f.attacking();
    // The table's size is the first index past its end, the smallest value that must be refused.
    f.p.g().attack = f.p.world.assets.weapons.attacks.size();
    const auto r = f.p.world.with_controller(f.p.guard, 0, [](Controller& c) { return c.attack_class(); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Attack index outside the attack table");
}

// --- Area -----------------------------------------------------------------------

// The guard's home straight ahead (+z) at `ahead`.
void home_ahead(Fighter& f, int32_t ahead) { f.p.g().home = {f.p.g().position.x, f.p.g().position.z + ahead}; }

// A home 3000 off is far enough that the guard heads back. It slashes on the way only if the
// player is nearer than 3000, the angle is below 1000 and clip 0 is set; the other three rows each
// break one of these.
TEST(AreaProgram, AwayFromHomeItWalksBack) {
    const auto away = [](Fighter& f) { home_ahead(f, 3000); };
    run_cases(0x4744, &Fighter::program,
              {
                  {"near: strikes on the way", 0x00, 2999, 999, 0, uint16_t(button::kUp | button::kSquare), 0,
                   nullptr, away},
                  {"far", 0x00, 3000, 0, 0, button::kUp, 0, nullptr, away},
                  {"turned away", 0x00, 2999, 1000, 0, button::kUp, 0, nullptr, away},
                  {"moving", 0x00, 2999, 0, 8, button::kUp, 0, nullptr, away},
              });
    // Hold-ground and the struck bit engage it; without them it stays
    // disengaged.
    for (const uint16_t bits : {uint16_t(0), kHoldGround, actor::kStruck}) {
        // At 6000 the player is too far away to engage the guard, so only the attribute bits can
        // raise the flag.
        Fighter f(0x4744, 6000, 0);
        home_ahead(f, 3000);
        f.p.g().attribute |= bits;
        (void)f.program(kClock);
        EXPECT_EQ(f.p.g().brain.flag, bits ? 1 : 0) << bits;
    }
}

// At home the guard turns first if the angle exceeds 500, and only when it is lined up does it
// draw for a taunt, 1 in 10. A player nearer than 4000 engages it in any of these rows, and so
// does a taunt from farther off.
TEST(AreaProgram, AtHomeItTurnsTauntsAndStrikes) {
    const auto home = [](Fighter& f) { home_ahead(f, 0); };
    const auto taunt = [](random::Random& r) { return r_of(r) % 10 == 0; };
    const auto no_taunt = [](random::Random& r) { return r_of(r) % 10 != 0; };
    struct Row {
        const char* name;
        int32_t distance;
        int16_t angle;
        size_t clip;
        bool (*seed)(random::Random&);
        uint16_t mask;
        uint64_t draws;
        uint8_t flag;
        bool taunts;
    };
    // In the near rows an angle below 100 issues command 33, so 99 does and -100 gets a plain
    // slash. At 1000 the guard turns without striking. While clip 1 plays it keeps its held
    // buttons and stays disengaged.
    const Row rows[] = {
        {"playing a clip", 2000, 0, 1, nullptr, kHeld, 0, 0, false},
        {"right, far", 4000, 501, 0, nullptr, button::kRight, 0, 0, false},
        {"left, near", 3999, -600, 0, nullptr, uint16_t(button::kLeft | button::kSquare), 0, 1, false},
        {"turned too far to strike", 3999, 1000, 8, nullptr, button::kRight, 0, 1, false},
        {"ahead, far, taunting", 4000, 0, 0, taunt, 0, 1, 1, true},
        {"ahead, far", 4000, 500, 0, no_taunt, 0, 1, 0, false},
        {"ahead, near", 3999, 99, 0, no_taunt, kCommand33, 1, 1, false},
        {"nearly ahead, near", 3999, -100, 0, no_taunt, button::kSquare, 1, 1, false},
    };
    for (const Row& row : rows) {
        Fighter f(0x4744, row.distance, row.angle);
        f.with_commands();
        home(f);
        f.p.g().motion.clip = row.clip;
        f.p.g().pad.held = kHeld;
        if (row.seed) f.p.world.random.seed = seed_where(row.seed);
        const uint64_t before = f.calls();
        EXPECT_EQ(f.program(kClock), row.mask) << row.name;
        EXPECT_EQ(f.calls() - before, row.draws) << row.name;
        EXPECT_EQ(f.p.g().brain.flag, row.flag) << row.name;
        // 0x0713 is the action a taunt starts. The taunt shows up there and not in the mask, which
        // is empty with or without it.
        EXPECT_EQ(f.p.g().motion.action == 0x0713, row.taunts) << row.name;
    }
}

// The counter rises only while the player is nearer than 4000, and the way home is looked at when
// it wraps. So the guard fights on for many updates before it can give up.
TEST(AreaProgram, EngagedItFightsUntilLongAwayFromHome) {
    struct Row {
        int32_t distance;
        int32_t home;
        // A byte that wraps: 255 + 1 becomes 0. In that update a home 3000 off keeps the guard
        // engaged, while one 5000 off clears the flag.
        uint8_t count;
        uint8_t next_count;
        uint8_t flag;
    };
    const Row rows[] = {
        {3999, 0, 7, 8, 1},      // counts its close updates
        {4000, 0, 7, 7, 1},      // not close
        {3999, 3000, 255, 0, 1},  // wrapped near home
        {3999, 5000, 255, 0, 0},  // wrapped far from home: back to guarding
    };
    for (const Row& row : rows) {
        Fighter f(0x4744, row.distance, 0);
        home_ahead(f, row.home);
        f.p.g().brain.flag = 1;
        f.p.g().brain.count = row.count;
        f.p.g().brain.mode = 1;
        // Engaged class 0, beyond 4000: the class gives up and presses nothing.
        (void)f.program(kClock);
        EXPECT_EQ(f.p.g().brain.count, row.next_count) << row.distance << " " << row.home;
        EXPECT_EQ(f.p.g().brain.flag, row.flag) << row.distance << " " << row.home;
    }
}

TEST(AreaProgram, AttackChainsAndTheRangedClassPoints) {
    // The area program has chaining limits of its own: it still chains at 3999 but no longer at an
    // angle of 500, whereas the class choice for class 0 ends at 2000 and takes angles up to 999.
    run_cases(0x4744, &Fighter::program,
              {
                  {"chained in reach", 0x00, 3999, 499, 0, uint16_t(button::kRight | button::kSquare), 0, nullptr,
                   [](Fighter& f) { f.attacking(); }},
                  {"chained out of the angle", 0x00, 1000, 500, 0, 0, 1,
                   [](random::Random& r) { return r_of(r) % 3 != 0; }, [](Fighter& f) { f.attacking(); }},
              });
    // A class-3 guard runs the Point program: the same mask and draws.
    for (const int32_t distance : {3000, 8000, 25000}) {
        Fighter area(0x4744, distance, 20), point(0x4544, distance, 20);
        for (Fighter* f : {&area, &point}) {
            f->set_style(0x30);
            f->with_commands();
            // Both guards need the same seed, or their draws would differ and the comparison would
            // say nothing about the two programs.
            f->p.world.random.seed = 77;
        }
        EXPECT_EQ(area.program(kClock), point.program(kClock)) << distance;
        EXPECT_EQ(area.calls(), point.calls()) << distance;
        EXPECT_EQ(area.p.g().brain, point.p.g().brain);
    }
    // Detection settles within 10000 only.
    for (const auto& [distance, settled] : {std::pair{9999, true}, std::pair{10000, false}}) {
        Fighter f(0x4744, distance, 0);
        home_ahead(f, 3000);
        f.p.world.intelligence.detection = actor::sight::Detection::Seen;
        (void)f.program(kClock);
        EXPECT_EQ(f.p.world.intelligence.detection == actor::sight::Detection::None, settled) << distance;
    }
}

// --- Point ----------------------------------------------------------------------

bool quiet(random::Random& r) { return r_of(r) % 30 != 0; }  // the last draw enters nothing

// Close means below 1500 for class 0 and below 4000 for class 3. The turn thresholds are
// exclusive: 129 turns where 128 is the limit, and 33 turns where 32 does not. A free guard ends
// with the 1 in 30 draw, so its rows count one draw more than the choice needs; moving or
// attacking rows lack it.
TEST(AttackPoint, ByRangeAngleAndClip) {
    // Class 0: range 3000, turn threshold 4 × 32; class 3: range 20000, 32.
    run_cases(
        0x4544, &Fighter::point,
        {
            {"close, turned away", 0x00, 1499, 1000, 0, uint16_t(button::kRight | button::kDown), 1, quiet},
            {"close, moving", 0x00, 1499, 0, 5, button::kDown, 0},
            {"close, slash", 0x00, 1499, 129, 0, uint16_t(button::kRight | button::kSquare), 2,
             [](random::Random& r) { return r_of(r) % 3 != 0 && quiet(r); }},
            {"close, slash and guard", 0x00, 1499, 129, 0, kSlashAndGuard, 2,
             [](random::Random& r) { return r_of(r) % 3 == 0 && quiet(r); }},
            {"ranged close", 0x30, 3999, -33, 0, uint16_t(button::kLeft | button::kSquare), 1, quiet},
            {"middle, lined up at the edge", 0x00, 2001, 99, 0, kCommand33, 1, quiet},
            {"middle, lined up", 0x00, 2000, 99, 0, button::kSquare, 1, quiet},
            {"middle, turned", 0x00, 2000, 1200, 0, button::kRight, 1, quiet},
            {"middle, turned, walks", 0x00, 2001, 1200, 0, uint16_t(button::kRight | button::kUp), 1, quiet},
            {"middle, moving", 0x00, 2001, -129, 3, uint16_t(button::kLeft | button::kUp), 0},
            {"ranged middle, shoots", 0x30, 4000, 32, 0, button::kSquare, 2,
             [](random::Random& r) { return r_of(r) % 8 == 0 && quiet(r); }},
            {"ranged middle, waits", 0x30, 4000, -32, 0, 0, 2,
             [](random::Random& r) { return r_of(r) % 8 != 0 && quiet(r); }},
            {"ranged middle, turns", 0x30, 19999, 33, 0, button::kRight, 1, quiet},
            {"out of range, command 1", 0x00, 3000, 0, 0, kCommand1, 2,
             [](random::Random& r) { return r_of(r) % 3 == 0 && quiet(r); }},
            {"out of range, turns", 0x00, 3000, 200, 0, button::kRight, 2,
             [](random::Random& r) { return r_of(r) % 3 != 0 && quiet(r); }},
            {"out of range, moving", 0x00, 3000, -200, 2, button::kLeft, 0},
            {"out of range, chasing", 0x00, 3000, 200, 0, button::kRight, 1, quiet,
             [](Fighter& f) { f.p.g().status = State::Chase; }},
            {"shuriken aimed: sidestep 3", 0x00, 3000, 0, 0, kCommand3, 2,
             [](random::Random& r) { return bit_of(r) && quiet(r); },
             [](Fighter& f) { f.p.world.actor(f.p.hero).status = State::AimShuriken; }},
            {"shuriken aimed: sidestep 4", 0x00, 3000, 0, 0, kCommand4, 2,
             [](random::Random& r) { return !bit_of(r) && quiet(r); },
             [](Fighter& f) { f.p.world.actor(f.p.hero).status = State::AimShuriken; }},
            {"shuriken aimed, quick dodge on", 0x00, 3000, 0, 0, kCommand1, 2,
             [](random::Random& r) { return r_of(r) % 3 == 0 && quiet(r); },
             [](Fighter& f) {
                 // The point choice has its own answer to an aimed shuriken, command 3 or 4 by a
                 // coin flip. With the quick dodge on, that answer is left out and the row falls
                 // through to the 1 in 3 chance of command 1.
                 f.p.world.actor(f.p.hero).status = State::AimShuriken;
                 f.p.world.intelligence.quick_shuriken_dodge = true;
             }},
            {"attacking", 0x00, 2999, 1499, 0, uint16_t(button::kRight | button::kSquare), 0, nullptr,
             [](Fighter& f) { f.attacking(); }},
            {"ranged attacking", 0x30, 19999, 499, 0, uint16_t(button::kRight | button::kSquare), 0, nullptr,
             [](Fighter& f) { f.attacking(); }},
            {"ranged attacking, out of the angle", 0x30, 2000, 500, 0, 0, 1,
             [](random::Random& r) { return r_of(r) % 3 != 0; }, [](Fighter& f) { f.attacking(); }},
        });
}

// At 2000 and angle 0 the choice itself needs no draw, so the first draw of the seed is the
// closing 1 in 30. Chase gets the same seed and must not start the taunt.
TEST(AttackPoint, TheLastDrawTauntsInEngageOnly) {
    const auto taunt = [](random::Random& r) { return r_of(r) % 30 == 0; };
    for (const State status : {State::Engage, State::Chase}) {
        Fighter f(0x4544, 2000, 0);
        f.p.g().status = status;
        f.p.world.random.seed = seed_where(taunt);
        (void)f.point(kClock);
        EXPECT_EQ(f.p.g().motion.action == 0x0713, status == State::Engage);
    }
}

// The limit follows the class and is exclusive: 9999 settles for class 0, while class 3 settles
// out to 13999.
TEST(AttackPoint, DetectionSettlesByClass) {
    struct Row {
        uint16_t style;
        int32_t distance;
        bool settled;
    };
    const Row rows[] = {{0x00, 9999, true}, {0x00, 10000, false}, {0x30, 13999, true}, {0x30, 14000, false}};
    for (const Row& row : rows) {
        Fighter f(0x4544, row.distance, 0);
        f.set_style(row.style);
        f.p.world.intelligence.detection = actor::sight::Detection::Glimpse;
        (void)f.point(kClock);
        EXPECT_EQ(f.p.world.intelligence.detection == actor::sight::Detection::None, row.settled) << row.distance;
    }
}

// --- The class choice -------------------------------------------------------------

bool hit(random::Random& r) { return r_of(r) % 3 == 0; }     // r mod (4 - d) = 0 on Normal
// On Normal the divisor is 4 - 1 = 3. Hit and miss between them cover all draws, so a predicate
// can steer either side of the chance.
bool miss(random::Random& r) { return r_of(r) % 3 != 0; }

TEST(AttackClass, EngagedClassZero) {
    // A clock equal to now still counts as running, so the strike is held back although the draw
    // allowed it.
    const auto not_ready = [](Fighter& f) { f.p.world.intelligence.attack_clock = kClock; };
    // From 2000 to 3999 the guard first draws for a strike and a second draw picks the low slash.
    // At 1500 and at 4000 that chance is not drawn. Beyond 4000 it gives up, with a leap beyond
    // 5000. At 3501 after a miss, a set bit issues command 1; a clear one leads to a third draw
    // between command 33 and an item, hence three draws.
    run_cases(
        0x4444, &Fighter::classes,
        {
            {"gives up", 0x00, 4001, 0, 0, 0, 0},
            {"gives up with a leap", 0x00, 5001, 0, 0, uint16_t(button::kUp | button::kCross), 0},
            {"fires: slash", 0x00, 2000, 0, 0, button::kSquare, 2, [](random::Random& r) { return hit(r) && miss(r); }},
            {"fires: low slash", 0x00, 3999, 999, 0, uint16_t(button::kDown | button::kSquare), 2,
             [](random::Random& r) { return hit(r) && hit(r); }},
            {"clock not ready", 0x00, 2000, 0, 0, kCommand2, 2, [](random::Random& r) { return hit(r) && bit_of(r); },
             not_ready},
            {"no chance: command 4", 0x00, 2000, 101, 0, kCommand4, 2,
             [](random::Random& r) { return miss(r) && bit_of(r); }},
            {"no chance: command 3", 0x00, 2000, -101, 0, kCommand3, 2,
             [](random::Random& r) { return miss(r) && bit_of(r); }},
            {"no chance: turns", 0x00, 2000, 600, 0, button::kRight, 2,
             [](random::Random& r) { return miss(r) && !bit_of(r); }},
            {"turned away", 0x00, 2000, 1501, 0, uint16_t(button::kRight | button::kDown), 0},
            {"far: walks", 0x00, 3500, -600, 0, uint16_t(button::kLeft | button::kUp), 1, miss},
            {"farther: command 1", 0x00, 3501, 199, 0, kCommand1, 2, [](random::Random& r) { return miss(r) && bit_of(r); }},
            {"farther: command 33", 0x00, 3501, 0, 0, kCommand33, 3,
             [](random::Random& r) { return miss(r) && !bit_of(r) && bit_of(r); }},
            {"farther: item", 0x00, 3501, 0, 0, 0, 3, [](random::Random& r) { return miss(r) && !bit_of(r) && !bit_of(r); }},
            {"beyond the slash: walks", 0x00, 4000, 200, 0, uint16_t(button::kUp), 0},
            {"at 1500: command 2", 0x00, 1500, 100, 0, kCommand2, 1, bit_of},
            {"near, right: command 3", 0x00, 1499, 301, 0, kCommand3, 0},
            {"near, left: command 4", 0x00, 1499, -301, 0, kCommand4, 0},
            {"near: slash", 0x00, 1000, 300, 0, button::kSquare, 0},
            {"close: duck", 0x00, 999, 0, 0, uint16_t(button::kDown | button::kCross), 1, bit_of},
            {"close: slash and guard", 0x00, 999, 0, 0, kSlashAndGuard, 1, [](random::Random& r) { return !bit_of(r); }},
        },
        1);
    // The fire path sets both clocks.
    Fighter f(0x4444, 2000, 0);
    f.p.g().brain.mode = 1;
    f.p.world.random.seed = seed_where([](random::Random& r) { return hit(r) && miss(r); });
    EXPECT_EQ(f.classes(kClock), button::kSquare);
    // On Normal the wait is 30 - 10 = 20, so the clock goes from 1000 to 1020.
    EXPECT_EQ(f.p.world.intelligence.attack_clock, kClock + 20);
    // Hold-ground ends the engagement and the choice goes on.
    Fighter g(0x4444, 2000, 1600);
    g.p.g().brain.mode = 1;
    g.p.g().attribute |= kHoldGround;
    // The mask is that of the "turned away" row, so ending the engagement does not cut the update
    // short.
    EXPECT_EQ(g.classes(kClock), uint16_t(button::kRight | button::kDown));
    EXPECT_EQ(g.p.g().brain.mode, 0);
}

TEST(AttackClass, ClassZeroWhilePlayingAndApproaching) {
    // Clip 3 is playing, so the guard cannot start a normal strike. An angle beyond 1500 gives
    // command 1 below 1000 and a walk at 1000. Between the two angle limits command 33 comes up 1
    // time in 30, and otherwise the held buttons stay.
    run_cases(0x4444, &Fighter::classes,
              {
                  {"spun round, close: command 1", 0x00, 999, 1501, 3, kCommand1, 0},
                  {"turned: command 33", 0x00, 1200, 1000, 3, kCommand33, 1,
                   [](random::Random& r) { return r_of(r) % 30 == 0; }},
                  {"turned: holds", 0x00, 1200, 1500, 3, kHeld, 1, [](random::Random& r) { return r_of(r) % 30 != 0; }},
                  {"ahead: backs off", 0x00, 1499, 999, 3, button::kDown, 0},
                  {"out of reach: holds", 0x00, 1500, 0, 3, kHeld, 0},
                  {"spun round: walks", 0x00, 1000, 1501, 3, button::kUp, 0},
              },
              1);
    // Approaching: near and in front it engages with the attack mask.
    struct Row {
        int32_t distance;
        int16_t angle;
        size_t clip;
        uint16_t mask;
        uint8_t mode;
    };
    // Engaging needs a distance below 2500, an angle below 1500 and clip 0 or 16; clip 3 stops it
    // with an empty mask and mode 0. The turn is added only beyond 500, so 500 slashes straight
    // and -501 also presses Left.
    const Row rows[] = {{2499, 1499, 0, uint16_t(button::kRight | button::kSquare), 1},
                        {2499, -501, 0, uint16_t(button::kLeft | button::kSquare), 1},
                        {2499, 500, 0, button::kSquare, 1},
                        {2499, 0, 3, 0, 0},
                        {2499, 0, 16, button::kSquare, 1}};
    for (const Row& row : rows) {
        Fighter f(0x4444, row.distance, row.angle);
        f.p.g().motion.clip = row.clip;
        EXPECT_EQ(f.classes(kClock), row.mask) << row.angle << " " << row.clip;
        EXPECT_EQ(f.p.g().brain.mode, row.mode);
    }
    // Far: the chase; the struck bit ends the approach, a charge from
    // beyond 4000 lined up.
    for (const bool struck : {false, true}) {
        Fighter f(0x4444, 6000, 1600);
        if (struck) f.p.g().attribute |= actor::kStruck;
        (void)f.classes(kClock);
        EXPECT_EQ(f.p.g().brain.mode, struck ? 1 : 0);
    }
    Fighter f(0x4444, 4001, 99);
    // The comparison with 0 is only there to spend the first draw, which the chase uses for its
    // offset. The second draw decides the charge, 1 in 5.
    f.p.world.random.seed = seed_where([](random::Random& r) { return r_of(r) >= 0 && r_of(r) % 5 == 0; });
    const uint64_t before = f.calls();
    EXPECT_EQ(f.classes(kClock), uint16_t(button::kUp | button::kCross));
    EXPECT_EQ(f.calls() - before, 2u);  // the chase offset, the charge
}

// Here mode is a step counter and not an engaged flag. It rises by one per update while the dog
// runs in, and the step from 29 to 30 gives the bark. At step 30 the dog only turns; by step 89 it
// runs again.
TEST(AttackClass, TheDogRunsInAndBarks) {
    struct Row {
        uint8_t mode;
        int32_t distance;
        int16_t angle;
        uint16_t mask;
        uint8_t next;
        bool barks;
    };
    // M for an angle of 300: Right and Up.
    const uint16_t m = button::kRight | button::kUp;
    // A bite needs a distance below 2000 and an angle below 200, so 1999 with 200 still runs while
    // 1999 with 199 strikes. The strike leaves the counter at 40.
    const Row rows[] = {
        {0, 2000, 0, button::kUp, 1, false},       {28, 1999, 200, button::kUp, 29, false},
        {29, 2000, 300, m, 30, true},              {30, 2000, 300, button::kRight, 31, false},
        {89, 2000, 300, m, 90, false},             {40, 1999, 199, button::kSquare, 40, false},
    };
    for (const Row& row : rows) {
        Fighter f(0x4444, row.distance, row.angle);
        // The kind selects this behaviour and not the weapon style, which the test leaves unset.
        f.p.g().kind = 0xA1;
        f.p.g().brain.mode = row.mode;
        EXPECT_EQ(f.classes(kClock), row.mask) << int(row.mode);
        EXPECT_EQ(f.p.g().brain.mode, row.next) << int(row.mode);
        // The whole list is compared, so a second bark or another voice in the same update would
        // fail as well.
        EXPECT_EQ(f.p.voices() == std::vector<int16_t>{12}, row.barks) << int(row.mode);
    }
    Fighter f(0x4444, 5000, 0);
    f.p.g().kind = 0xA1;
    f.p.g().brain.mode = 12;
    // During a jump the dog presses nothing and the counter goes back from 12 to 0, so the run
    // starts over afterwards.
    f.p.g().status = State::Jump;
    EXPECT_EQ(f.classes(kClock), 0);
    EXPECT_EQ(f.p.g().brain.mode, 0);
}

TEST(AttackClass, EngagedClassOne) {
    // Class 1 draws for a strike at 1001 and 2999 but not at 3000. After a miss it backs off below
    // 2000 or beyond an angle of 1000. In the middle a set bit sidesteps by the side of the angle:
    // 101 gives command 4, -101 command 3, and 100 counts as lined up and presses nothing.
    run_cases(
        0x4444, &Fighter::classes,
        {
            {"gives up", 0x10, 5001, 0, 0, 0, 0},
            {"fires", 0x10, 1001, 1199, 0, uint16_t(button::kRight | button::kSquare), 2,
             [](random::Random& r) { return hit(r) && miss(r); }},
            {"fires low", 0x10, 2999, 0, 0, uint16_t(button::kDown | button::kSquare), 2,
             [](random::Random& r) { return hit(r) && hit(r); }},
            {"close: duck", 0x10, 999, 0, 0, uint16_t(button::kDown | button::kCross), 1,
             [](random::Random& r) {
                 (void)r.next();
                 // Close up, one draw picks among four answers by bits 16 and 17 of the seed: 0
                 // ducks, 1 slashes and guards, 2 issues command 2 and 3 slashes. A plain bit_of
                 // would see only the lower of the two bits.
                 return ((r.seed >> 16) & 3) == 0;
             }},
            {"close: slash and guard", 0x10, 999, 0, 0, kSlashAndGuard, 1,
             [](random::Random& r) {
                 (void)r.next();
                 return ((r.seed >> 16) & 3) == 1;
             }},
            {"close: command 2", 0x10, 999, 0, 0, kCommand2, 1,
             [](random::Random& r) {
                 (void)r.next();
                 return ((r.seed >> 16) & 3) == 2;
             }},
            {"close: slash", 0x10, 999, -501, 0, uint16_t(button::kLeft | button::kSquare), 1,
             [](random::Random& r) {
                 (void)r.next();
                 return ((r.seed >> 16) & 3) == 3;
             }},
            {"near: backs off", 0x10, 1999, 600, 0, uint16_t(button::kRight | button::kDown), 1, miss},
            {"turned: backs off", 0x10, 2500, 1001, 0, uint16_t(button::kRight | button::kDown), 1, miss},
            {"middle: command 4", 0x10, 2000, 101, 0, kCommand4, 2, [](random::Random& r) { return miss(r) && bit_of(r); }},
            {"middle: command 3", 0x10, 3000, -101, 0, kCommand3, 1, bit_of},
            {"middle: lined up", 0x10, 2500, 100, 0, 0, 2, [](random::Random& r) { return miss(r) && bit_of(r); }},
            {"middle: turns", 0x10, 2500, 600, 0, button::kRight, 2, [](random::Random& r) { return miss(r) && !bit_of(r); }},
            {"far: walks", 0x10, 4000, 0, 0, button::kUp, 0},
            {"farther: command 1", 0x10, 4001, 0, 0, kCommand1, 1, bit_of},
            {"farther: command 33", 0x10, 4001, 499, 0, kCommand33, 1, [](random::Random& r) { return !bit_of(r); }},
            {"farther: item", 0x10, 4001, -501, 0, uint16_t(button::kLeft | button::kUp), 1,
             [](random::Random& r) { return !bit_of(r); }},
            {"playing: backs off", 0x10, 1999, 999, 3, button::kDown, 0},
            {"playing: holds", 0x10, 2000, 0, 3, kHeld, 0},
        },
        1);
}

TEST(AttackClass, EngagedClassTwo) {
    // Set so that the strike of class 2 can be shown to ignore the attack clock, which holds class
    // 0 back in the same state.
    const auto not_ready = [](Fighter& f) { f.p.world.intelligence.attack_clock = kClock; };
    // Below 3000, or when turned too far, a coin flip picks the slash's side and not the angle: at
    // -1001 a clear bit still slashes right. Beyond 4000 the angle decides without a draw, except
    // at exactly 50 or -50. There a clear bit leads to the item, and a set one to a second flip
    // between the jump slash and command 1.
    run_cases(
        0x4444, &Fighter::classes,
        {
            {"gives up", 0x20, 5001, 0, 0, 0, 0},
            {"fires unready", 0x20, 3001, 301, 0, uint16_t(button::kRight | button::kSquare), 1, hit, not_ready},
            {"no chance: turns", 0x20, 3999, 301, 0, button::kRight, 1, miss},
            {"near: left slash", 0x20, 2999, 0, 0, uint16_t(button::kLeft | button::kSquare), 1, bit_of},
            {"near: right slash", 0x20, 2999, 0, 0, uint16_t(button::kRight | button::kSquare), 1,
             [](random::Random& r) { return !bit_of(r); }},
            {"turned: slash", 0x20, 3500, -1001, 0, uint16_t(button::kRight | button::kSquare), 2,
             [](random::Random& r) { return miss(r) && !bit_of(r); }},
            {"close: duck", 0x20, 999, 0, 0, uint16_t(button::kDown | button::kCross), 1, bit_of},
            {"close: slash and guard", 0x20, 999, 0, 0, kSlashAndGuard, 1, [](random::Random& r) { return !bit_of(r); }},
            {"middle: turns", 0x20, 4000, -301, 0, button::kLeft, 0},
            {"far, lined up: command 33", 0x20, 4001, 49, 0, kCommand33, 0},
            {"far, moving: walks", 0x20, 4001, 301, 16, uint16_t(button::kRight | button::kUp), 0},
            {"far: command 4", 0x20, 4001, 51, 0, kCommand4, 0},
            {"far: command 3", 0x20, 4001, -51, 0, kCommand3, 0},
            {"far: item", 0x20, 4001, 50, 0, 0, 1, [](random::Random& r) { return !bit_of(r); }},
            {"far: jump slash", 0x20, 4001, -50, 0, uint16_t(button::kCross | button::kSquare), 2,
             [](random::Random& r) { return bit_of(r) && !bit_of(r); }},
            {"far: command 1", 0x20, 4001, 50, 0, kCommand1, 2, [](random::Random& r) { return bit_of(r) && bit_of(r); }},
            {"playing: backs off", 0x20, 2999, 499, 3, button::kDown, 0},
            {"playing: holds", 0x20, 3000, 0, 3, kHeld, 0},
            {"playing: walks", 0x20, 2999, 1501, 3, button::kUp, 0},
        },
        1);
}

TEST(AttackClass, ApproachOfClassesOneAndTwo) {
    // Class 2 charges from a standstill; class 1 only from beyond 5000 lined up.
    struct Row {
        uint16_t style;
        int32_t distance;
        int16_t angle;
        size_t clip;
        bool charges;
    };
    // For class 1 both limits are exclusive: 5001 with angle 99 charges, while 5000 or an angle of
    // 100 does not. Class 2 charges even at 1600, but clip 16 stops it.
    const Row rows[] = {{0x20, 6000, 1600, 0, true}, {0x20, 6000, 1600, 16, false}, {0x10, 5001, 99, 0, true},
                        {0x10, 5000, 99, 0, false},  {0x10, 6000, 100, 0, false}};
    for (const Row& row : rows) {
        Fighter f(0x4444, row.distance, row.angle);
        f.set_style(row.style);
        f.p.g().motion.clip = row.clip;
        f.p.world.random.seed = seed_where([](random::Random& r) { return r_of(r) >= 0 && r_of(r) % 5 == 0; });
        const uint64_t before = f.calls();
        const uint16_t m = f.classes(kClock);
        EXPECT_EQ(m == uint16_t(button::kUp | button::kCross), row.charges) << row.style << " " << row.distance;
        // One draw goes to the chase offset, and a second is spent only if a charge is possible at
        // all. The seed makes that second draw succeed, so for class 1 the rows that charge are
        // the ones that drew. Class 2 draws whenever clip 0 is set.
        const bool charge_draw = row.style == 0x20 ? row.clip == 0 : row.charges;
        EXPECT_EQ(f.calls() - before, charge_draw ? 2u : 1u);
    }
}

}  // namespace
}  // namespace morvek_core::ai
