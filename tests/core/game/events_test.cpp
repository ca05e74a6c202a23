/*
 * Checks stage events in three layers. The first tests arm and rearm slots and evaluate triggers
 * directly on a small cast of three actors, without a running game. The next ones put events into
 * copies of the kit's game and run its update, following an armed slot through its trigger to the
 * next kind, a pending hand-off, or an outcome. The last ones pin the stored bytes and the JSON. A
 * slot pairs an index into the stage's event list with an index into the roster, so expectations
 * depend on the order of both.
 */
#include "core/game/events.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/game/activation.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/codec_checks.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_core::game::events {
namespace {

using morvek_test::ran;
namespace codec = morvek_assets::codec;
using morvek_assets::script::Event;
using morvek_test::ActorWorld;
using Bytes = std::vector<uint8_t>;

// Sets just the kind and the target; the other fields keep the defaults of Event. In these tests
// target 255 stands for the player, while other values are matched against an actor's script_kind.
Event event(uint8_t kind, uint8_t target) {
    Event e;
    e.id = kind;
    e.actor = target;
    return e;
}

// A player and a guard with script identity 40 (slot 1), a second one
// (slot 2) of the same identity.
struct Cast {
    // Must stay the first member: members are initialised in declaration order and the spawns
    // below use it. The spawn order also fixes the roster indices 0, 1 and 2 that the cases write
    // as literals.
    ActorWorld world;
    size_t player = world.spawn(morvek_test::kHeroKind, {morvek_test::kFloorX, 0, 3000}).value();
    size_t guard = world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX, 0, 4000}).value();
    size_t second = world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX, 0, 5000}).value();

    Cast() {
        // Two actors share the identity so that a lookup has to choose between them, which lets
        // the cases tell roster order from spawn order.
        world.actor(guard).script_kind = 40;
        world.actor(second).script_kind = 40;
    }
};

TEST(Events, NewArmsTheFirstStartEventOnItsActor) {
    struct Case {
        std::string name;
        std::vector<Event> events;
        // A plain function pointer, so the lambdas in the table cannot capture; they reach the
        // world through the Cast they are given.
        void (*edit)(Cast&);
        std::optional<Slot> armed;
        bool enabled;
    };
    // A start event has kind 0. In the second case entry 0 has kind 1 and is passed over, so entry
    // 1 arms on the player at roster index 0, giving Slot{1, 0}. When the first start event finds
    // no actor, as with identity 41, the later one on the player is not tried and the slot stays
    // empty.
    const std::vector<Case> cases = {
        {"no events", {}, [](Cast&) {}, std::nullopt, false},
        {"the player", {event(1, 255), event(0, 255)}, [](Cast&) {}, Slot{1, 0}, true},
        {"first of its kind", {event(0, 40), event(0, 255)}, [](Cast&) {}, Slot{0, 1}, true},
        {"first actor in roster order", {event(0, 40)},
         [](Cast& c) { c.world.roster.live = {0, 2, 1}; }, Slot{0, 2}, true},
        {"no actor of the identity", {event(0, 41), event(0, 255)}, [](Cast&) {}, std::nullopt, true},
        {"no start event", {event(3, 255)}, [](Cast&) {}, std::nullopt, true},
        {"actor gone",
         {event(0, 40)},
         [](Cast& c) {
             // Dead with loops at -1 counts as gone. The second guard has the same identity and is
             // untouched, yet nothing is armed: the first match settles the lookup, and the search
             // does not move on to roster index 2.
             c.world.actor(c.guard).status = actor::state::State::Dead;
             c.world.actor(c.guard).motion.loops = -1;
         },
         std::nullopt, true},
        {"actor dead, its death still playing",
         {event(0, 40)},
         [](Cast& c) {
             // The same dead status with loops at 0 still arms, so the status alone does not rule
             // an actor out.
             c.world.actor(c.guard).status = actor::state::State::Dead;
             c.world.actor(c.guard).motion.loops = 0;
         },
         Slot{0, 1}, true},
    };
    for (const Case& c : cases) {
        Cast cast;
        // The edit has to come before make, which reads the roster as it stands at that moment.
        c.edit(cast);
        const Events made = Events::make(c.events, cast.world.roster, cast.player);
        EXPECT_EQ(made.slots[0], c.armed) << c.name;
        EXPECT_FALSE(made.slots[1]) << c.name;
        // enabled depends on the list having entries, not on a slot being armed: it is true even
        // for the cases that arm nothing.
        EXPECT_EQ(made.enabled, c.enabled) << c.name;
        EXPECT_EQ(made.time, 0) << c.name;
        EXPECT_EQ(made.outcome, Outcome::Running) << c.name;
        EXPECT_FALSE(made.pending) << c.name;
        EXPECT_FALSE(made.dying) << c.name;
    }
}

// A sample with negative numbers, one filled and one empty slot, and a clock too large for one
// stored byte. The byte and JSON tests spell out its encoding, so a change here must be carried
// into both.
Events busy() {
    Events e;
    e.time = -3;
    e.outcome = Outcome::GameOver;
    e.slots = {Slot{1, 2}, std::nullopt};
    e.pending = Pending{4, -5, 300};
    e.dying = true;
    e.enabled = false;
    return e;
}

// Update looks up an event by kind, then its actor, and writes the result into the one slot it was
// asked for; a failed lookup empties that slot.
TEST(Events, UpdateRearmsOneSlot) {
    struct Case {
        std::string name;
        size_t slot;
        uint8_t kind;
        void (*edit)(Cast&);
        std::optional<Slot> armed;
    };
    // The expected slots use positions in this list, not kinds: kind 5 sits at index 4 and its
    // identity 40 is first found at roster index 1, hence Slot{4, 1}.
    const std::vector<Event> events = {event(0, 255), event(2, 40), event(3, 255), event(4, 77), event(5, 40)};
    // Kinds 2 and 3 are the death kinds and need a target with health above 0, so health 1 arms
    // and health 0 does not. Kind 5 arms even at health -1.
    const std::vector<Case> cases = {
        {"ordinary kind", 1, 5, [](Cast&) {}, Slot{4, 1}},
        {"kind 255 only empties", 0, 255, [](Cast&) {}, std::nullopt},
        {"no event of the kind", 0, 6, [](Cast&) {}, std::nullopt},
        {"identity no actor has", 1, 4, [](Cast&) {}, std::nullopt},
        {"death kind, actor alive", 0, 2, [](Cast& c) { c.world.actor(c.guard).health = 1; }, Slot{1, 1}},
        {"death kind, actor at 0", 0, 2, [](Cast& c) { c.world.actor(c.guard).health = 0; }, std::nullopt},
        {"player's death kind at 0", 1, 3, [](Cast& c) { c.world.actor(c.player).health = 0; }, std::nullopt},
        {"other kinds ignore health", 1, 5, [](Cast& c) { c.world.actor(c.guard).health = -1; }, Slot{4, 1}},
    };
    for (const Case& c : cases) {
        Cast cast;
        c.edit(cast);
        Events e;
        // Both slots start with values that no lookup here can produce, so an emptied slot, a
        // rearmed one and an untouched one can be told apart.
        e.slots = {Slot{9, 9}, Slot{8, 8}};
        e.update(c.slot, c.kind, events, cast.world.roster, cast.player);
        EXPECT_EQ(e.slots[c.slot], c.armed) << c.name;
        // The slot that was not asked for must keep its starting value.
        EXPECT_EQ(e.slots[1 - c.slot], (c.slot == 0 ? Slot{8, 8} : Slot{9, 9})) << c.name;
    }
    // A stage without events arms nothing.
    Cast cast;
    Events e;
    // Filled beforehand, so that the check below proves the slot was emptied and not just left
    // empty.
    e.slots[0] = Slot{1, 1};
    e.update(0, 0, {}, cast.world.roster, cast.player);
    EXPECT_FALSE(e.slots[0]);
}

// Targets identity 40, the guard. The mode selects the test and value is its operand: a bit mask,
// a status number, an action, a health limit or a time, depending on the mode.
Event with_mode(uint8_t kind, uint8_t mode, int16_t value) {
    Event e = event(kind, 40);
    e.mode = mode;
    e.value = value;
    return e;
}

// Calls triggered directly with the guard as the target, so neither arming nor a running game
// affects the result.
TEST(Events, TriggerModes) {
    struct Case {
        std::string name;
        Event event;
        void (*edit)(Cast&);
        int32_t time;
        bool fires;
    };
    // Area bounds are inclusive and count whole thousands of position units. The position {-1000,
    // 999, 4999} becomes {-1, 0, 4} and lies inside, while z 5000 becomes 5 and lies outside.
    Event area = with_mode(5, 1, 0);
    area.x = {-1, 1};
    area.y = {0, 0};
    area.z = {3, 4};
    Event only_zero = area;
    // Starting x at 0 exposes the rounding: division drops the fraction toward zero, so -999
    // counts as 0 and is inside, while -1000 counts as -1 and is outside. Rounding down would turn
    // -999 into -1 and fail the case.
    only_zero.x = {0, 1};
    Event death_area = area;
    death_area.id = 2;
    // The number leading each name is the mode. Mode 2 needs all the bits of its mask: 0x0007
    // contains 0x0005, 0x0004 does not. Mode 5 fires at or below its limit. Mode 7 with value -1
    // must not fire at time 100, which a plain signed "time is at least value" would allow.
    const std::vector<Case> cases = {
        {"0 always", with_mode(5, 0, 0), [](Cast&) {}, 0, true},
        {"8 always", with_mode(5, 8, 7), [](Cast&) {}, 0, true},
        {"9 never", with_mode(5, 9, 0), [](Cast&) {}, 1000, false},
        {"1 inside", area, [](Cast& c) { c.world.actor(c.guard).position = {-1000, 999, 4999}; }, 0, true},
        {"1 x -999 counts as 0", only_zero, [](Cast& c) { c.world.actor(c.guard).position = {-999, 0, 4000}; },
         0, true},
        {"1 x -1000 counts as -1", only_zero,
         [](Cast& c) { c.world.actor(c.guard).position = {-1000, 0, 4000}; }, 0, false},
        {"1 outside on z", area, [](Cast& c) { c.world.actor(c.guard).position = {0, 0, 5000}; }, 0, false},
        {"1 a death kind watches the player", death_area,
         [](Cast& c) {
             // The guard stands inside the area and the player outside it, so the result shows
             // whose position is tested for a death kind.
             c.world.actor(c.guard).position = {0, 0, 4000};
             c.world.actor(c.player).position = {0, 0, 9000};
         },
         0, false},
        {"2 every bit", with_mode(5, 2, 0x0005), [](Cast& c) { c.world.actor(c.guard).attribute = 0x0007; }, 0,
         true},
        {"2 a bit missing", with_mode(5, 2, 0x0005), [](Cast& c) { c.world.actor(c.guard).attribute = 0x0004; },
         0, false},
        {"3 status", with_mode(5, 3, 2), [](Cast& c) { c.world.actor(c.guard).status = actor::state::State::Walk; },
         0, true},
        {"3 player attacking", with_mode(5, 3, 2),
         [](Cast& c) {
             // The walking guard alone would fire the event, as in the case before; the player's
             // attack is what holds it back.
             c.world.actor(c.guard).status = actor::state::State::Walk;
             c.world.actor(c.player).status = actor::state::State::Attack;
         },
         0, false},
        {"3 carried state number", with_mode(5, 3, 20),
         [](Cast& c) { c.world.actor(c.guard).status = actor::state::State::unsupported(20); }, 0, true},
        {"4 action", with_mode(5, 4, 0x0700), [](Cast& c) { c.world.actor(c.guard).motion.action = 0x0700; }, 0,
         true},
        {"4 other action", with_mode(5, 4, 0x0700), [](Cast& c) { c.world.actor(c.guard).motion.action = 0x0701; },
         0, false},
        {"5 health at the limit", with_mode(5, 5, 10), [](Cast& c) { c.world.actor(c.guard).health = 10; }, 0, true},
        {"5 health above", with_mode(5, 5, 10), [](Cast& c) { c.world.actor(c.guard).health = 11; }, 0, false},
        {"6 2000 apart", with_mode(5, 6, 0),
         [](Cast& c) {
             // The limit of 2000 applies to each axis separately. This guard is 2000 away on three
             // axes, about 3464 in a straight line, and still fires.
             c.world.actor(c.player).position = {0, 0, 0};
             c.world.actor(c.guard).position = {-2000, 2000, 2000};
         },
         0, true},
        {"6 2001 apart", with_mode(5, 6, 0),
         [](Cast& c) {
             // One unit past the limit on a single axis is enough to refuse.
             c.world.actor(c.player).position = {0, 0, 0};
             c.world.actor(c.guard).position = {0, 0, -2001};
         },
         0, false},
        {"7 time reached", with_mode(5, 7, 90), [](Cast&) {}, 90, true},
        {"7 time short", with_mode(5, 7, 90), [](Cast&) {}, 89, false},
        {"7 negative value", with_mode(5, 7, -1), [](Cast&) {}, 100, false},
    };
    for (const Case& c : cases) {
        Cast cast;
        c.edit(cast);
        EXPECT_EQ(triggered(c.event, cast.world.actor(cast.guard), cast.world.actor(cast.player), c.time), c.fires)
            << c.name;
    }
}

// ---------------------------------------------------------------------------
// The stage-event phase, on the kit's mission

using actor::state::State;

// Hands out the shared game as const; a test has to copy it before it steps or edits anything.
const Game& kit_game() { return morvek_test::MissionKit::shared(); }

// An event on the player that plays no cinematic.
Event link(uint8_t kind, uint8_t mode, int16_t value, uint8_t next_first, uint8_t next_second = kNone) {
    // The two next values are kinds to look up, not list indices: next_first rearms slot 0 and
    // next_second slot 1. With kNone there is nothing to follow.
    Event e = event(kind, kPlayerTarget);
    // param names the cinematic sequence, and kNone leaves the event without one, so its hand-off
    // does not wait.
    e.param = kNone;
    e.mode = mode;
    e.value = value;
    e.next_first = next_first;
    e.next_second = next_second;
    return e;
}

// The kit's mission with its own stage events, armed as a new game arms them.
Game with_events(std::vector<Event> list) {
    Game game = kit_game();
    // The list goes in before make runs, because the slots hold indices into it; slots armed from
    // the kit's own list would point at the wrong events.
    game.assets.scripts.edit().events = std::move(list);
    game.events = Events::make(game.assets.scripts.edit().events, game.roster, game.player);
    return game;
}

using morvek_test::kInDeathArea;
using morvek_test::kInEndArea;

// Follows the kit's mission from the start event to completion, with a side copy for the case
// where the player has no health.
TEST(StageEvents, KitMissionEndsInItsArea) {
    Game game = kit_game();
    ASSERT_EQ(game.events.slots[0], (Slot{0, game.player}));
    ASSERT_TRUE(ran(game.step(0)));
    // The start handed off at once; the pass after it counted.
    EXPECT_EQ(game.events.slots[0], (Slot{1, game.player}));
    EXPECT_FALSE(game.events.slots[1]);
    EXPECT_EQ(game.events.time, 1);
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.events.time, 2);
    EXPECT_EQ(game.events.outcome, Outcome::Running);

    // Moved here after two updates, so the ending event has already been armed and has waited with
    // the player outside its area.
    game.player_actor().position = kInEndArea;
    {
        // A player at health 0 passes the ending event over.
        Game passed = game;
        passed.player_actor().health = 0;
        ASSERT_TRUE(ran(passed.step(0)));
        EXPECT_EQ(passed.events.outcome, Outcome::Running);
    }
    // Kept to show that the deciding update leaves the mission clock where it was.
    const int32_t clock = game.clock;
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.events.outcome, Outcome::Complete);
    EXPECT_EQ(game.clock, clock);  // decided before the clock moved
    // A decision also clears the time and both slots, so nothing stays armed behind the outcome.
    EXPECT_EQ(game.events.time, 0);
    EXPECT_EQ(game.events.slots, (std::array<std::optional<Slot>, 2>{}));

    // Decided once: the phase no longer runs.
    const Events decided = game.events;
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.events, decided);
}

TEST(StageEvents, StageWithoutEventsNeverDecides) {
    Game game = with_events({});
    EXPECT_FALSE(game.events.enabled);
    for (int i = 0; i < 5; ++i) {
        // Put back before each update, so the player stands where the kit's own mission would have
        // ended.
        game.player_actor().position = kInEndArea;
        ASSERT_TRUE(ran(game.step(0)));
    }
    // Equality with a default value also proves that time did not count during the five updates.
    EXPECT_EQ(game.events, Events{});
}

// Kind 0 hands to kind 5, which waits for time 90, and kind 5 hands to kind 1, which completes the
// mission.
TEST(StageEvents, TimedEventCountsEveryPass) {
    // The start hands off in the first pass; the pass after it counts 1.
    Game game = with_events({link(0, 0, 0, 5), link(5, 7, 90, 1), link(1, 0, 0, kNone)});
    // After 89 updates the time is 89, one short. The 90th brings it to 90, fires the event and
    // reaches the outcome within the same update.
    for (int i = 0; i < 89; ++i) ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.events.time, 89);
    EXPECT_EQ(game.events.slots[0], (Slot{1, game.player}));
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.events.outcome, Outcome::Complete);
}

TEST(StageEvents, ChainWithoutCinematicsResolvesInOneUpdate) {
    // Kind 4 arms two: 5 would play a cinematic, which does not begin (no
    // sequence 7), so its slot is emptied and slot 1 is looked at; 6 asks
    // for stream 12.
    Event scene = link(5, 0, 0, 1);
    scene.param = 7;
    // Kind 0 arms kind 4, which arms kind 5 in slot 0 and kind 6 in slot 1. Kind 6 leads to kind
    // 1, so the outcome is already there after a single update.
    Game game = with_events({link(0, 0, 0, 4), link(4, 0, 0, 5, 6), scene, link(6, 8, 12, 1), link(1, 0, 0, kNone)});
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.events.outcome, Outcome::Complete);
    EXPECT_FALSE(game.events.pending);
    // The stream number is the value of the mode 8 event, and it is asked for once.
    EXPECT_EQ(game.stream_requests, (std::vector<std::optional<int16_t>>{12}));
}

TEST(StageEvents, EndlessChainFailsTheUpdate) {
    // The event fires unconditionally and names its own kind as the next, so the chain can never
    // come to rest. The update has to end with an error instead of looping.
    Game game = with_events({link(0, 0, 0, 0)});
    const auto failed = game.step(0);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Stage events form a non-yielding cycle");
    // As the last hand-off left them.
    EXPECT_EQ(game.events.slots[0], (Slot{0, game.player}));
    EXPECT_EQ(game.events.time, 0);
    EXPECT_EQ(game.events.outcome, Outcome::Running);
}

// Starts from a hand-off already pending and checks how it resolves. For the end and death events,
// dying alone selects the outcome: event 1 gives GameOver while dying, and death event 2 gives
// Complete when not. The start event decides nothing either way.
TEST(StageEvents, PendingHandOffDecidesByDying) {
    struct Case {
        // An index into the kit's event list, not a kind.
        size_t event;
        bool dying;
        Outcome outcome;
    };
    // The kit's events: start 0, end 1, deaths 2 and 3.
    const Case cases[] = {
        {1, false, Outcome::Complete}, {1, true, Outcome::GameOver}, {2, false, Outcome::Complete},
        {3, true, Outcome::GameOver},  {0, true, Outcome::Running},
    };
    for (const Case& c : cases) {
        Game game = kit_game();
        game.events.pending = Pending{c.event, 0, 500};
        game.events.dying = c.dying;
        ASSERT_TRUE(ran(game.step(0))) << c.event;
        EXPECT_EQ(game.events.outcome, c.outcome) << c.event;
        EXPECT_FALSE(game.events.pending) << c.event;
        if (c.outcome != Outcome::Running) {
            // The pending hand-off carries clock 500, and a decision sets the game's clock to it.
            EXPECT_EQ(game.clock, 500) << c.event;
            EXPECT_FALSE(game.events.dying) << c.event;
        }
    }
}

// The follow-up becomes 100 when three conditions meet: mode 5, target kind 141 and hero kind 0.
// Each of the other cases breaks exactly one of them and keeps 7.
TEST(StageEvents, HealthEventOfKind141RewritesItsFollowUpForHeroZero) {
    struct Case {
        std::string name;
        uint8_t mode;
        int16_t target_kind;
        int16_t hero_kind;
        uint8_t next;
    };
    const Case cases[] = {
        {"rewritten", 5, 141, 0, 100},
        {"other trigger kind", 5, 140, 0, 7},
        {"other mode", 4, 141, 0, 7},
        {"other hero", 5, 141, 1, 7},
    };
    for (const Case& c : cases) {
        Game game = with_events({link(0, 0, 0, kNone), link(5, c.mode, -100, 7)});
        game.player_actor().kind = c.hero_kind;
        // The target kind is taken from the pending hand-off, so no actor of kind 141 needs to be
        // in the cast.
        game.events.pending = Pending{1, c.target_kind, 0};
        ASSERT_TRUE(ran(game.step(0))) << c.name;
        EXPECT_EQ(game.assets.scripts->events[1].next_first, c.next) << c.name;
    }
}

// The player dead with its death motion over, the end armed.
Game dead_player() {
    Game game = kit_game();
    // One update moves the start event on to the end event. EXPECT is used because the ASSERT
    // macros return without a value and cannot stand in a function that returns one.
    EXPECT_TRUE(ran(game.step(0)));
    actor::Actor& hero = game.player_actor();
    hero.health = 0;
    hero.status = State::Dead;
    // Health 0 and the dead status are not enough: the phase acts on a death once the motion has
    // looped, and with loops at 0 it waits.
    hero.motion.loops = 1;
    return game;
}

TEST(StageEvents, DeathArmsTheDeathEventsOrCountsDown) {
    struct Case {
        std::string name;
        void (*edit)(Game&);
        Outcome outcome;
    };
    const Case cases[] = {
        {"none answers", [](Game&) {}, Outcome::Running},
        // A death event on the player is armed only while its health is
        // above 0, as after a fall.
        {"died in the death area", [](Game& g) { g.player_actor().position = kInDeathArea; }, Outcome::Running},
        {"fell in the death area",
         [](Game& g) {
             g.player_actor().position = kInDeathArea;
             g.player_actor().health = 1;
         },
         Outcome::GameOver},
        // The kit's boss is out of play (health -1) until brought in.
        {"the boss's event answers",
         [](Game& g) {
             // Mode 0 drops the event's own condition, so whether it answers depends on the boss's
             // health alone: 10 arms it, and 0 in the next case does not.
             g.assets.scripts.edit().events[3].mode = 0;
             g.roster.get_mut(*g.roster.find(morvek_test::kBossKind))->health = 10;
         },
         Outcome::GameOver},
        {"the boss's event, boss at health 0",
         [](Game& g) {
             g.assets.scripts.edit().events[3].mode = 0;
             g.roster.get_mut(*g.roster.find(morvek_test::kBossKind))->health = 0;
         },
         Outcome::Running},
    };
    for (const Case& c : cases) {
        Game game = dead_player();
        c.edit(game);
        // The phase alone: the player's death step lowers the halt later in
        // the update.
        ASSERT_TRUE(ran(game.stage_events())) << c.name;
        EXPECT_EQ(game.events.outcome, c.outcome) << c.name;
        EXPECT_FALSE(game.events.dying) << c.name;
        // The end event armed by dead_player must be gone in both outcomes, so a dead player
        // cannot complete the mission.
        EXPECT_EQ(game.events.slots, (std::array<std::optional<Slot>, 2>{})) << c.name;
        if (c.outcome == Outcome::Running) {
            // Without an answering event the phase starts a countdown at -100, switches the camera
            // and halts the actions of the others.
            EXPECT_EQ(game.events.time, -100) << c.name;
            EXPECT_EQ(game.camera.mode, camera::kModeCritical) << c.name;
            EXPECT_EQ(game.intelligence.action_halt, ai::Halt::All) << c.name;
            EXPECT_EQ(game.player_actor().status, State::Dead) << c.name;
        }
    }
}

TEST(StageEvents, DefeatComesAfterTheCountdown) {
    Game game = dead_player();
    // A camera already in this mode is not switched to the critical one by the death.
    game.camera.mode = camera::kModeLookAt;
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.camera.mode, camera::kModeLookAt);
    ASSERT_EQ(game.events.time, -100);
    // The update that starts the countdown leaves it at -100. These 99 bring it to -1, and one
    // more reaches 0 and decides the defeat, 101 updates in all.
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(ran(game.step(0))) << i;
    EXPECT_EQ(game.events.outcome, Outcome::Running);
    EXPECT_EQ(game.events.time, -1);
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.events.outcome, Outcome::GameOver);
}

TEST(StageEvents, DeathMotionPlaysFirst) {
    Game game = dead_player();
    // With no loop finished the phase must leave the events as they were, the time included, so
    // the countdown cannot begin early.
    game.player_actor().motion.loops = 0;
    game.player_actor().motion.count = 29;
    const Events before = game.events;
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.events, before);
}

TEST(StageEvents, IndicesNamingNothingAreMessages) {
    // The kit has four events, so index 9 names none, whether it sits in a slot or in the pending
    // hand-off; 999 lies outside the roster. Both come back as a failed update with a message.
    const std::pair<std::string, void (*)(Game&)> cases[] = {
        {"Stage event 9 does not exist", [](Game& g) { g.events.pending = Pending{9, 0, 0}; }},
        {"Stage event 9 does not exist", [](Game& g) { g.events.slots[0] = Slot{9, g.player}; }},
        {"Actor no longer exists", [](Game& g) { g.events.slots[0] = Slot{1, 999}; }},
    };
    for (const auto& [message, set] : cases) {
        Game game = kit_game();
        set(game);
        const auto failed = game.step(0);
        ASSERT_FALSE(failed.ok()) << message;
        EXPECT_EQ(failed.error(), message);
    }
}

TEST(Events, StoredFieldByField) {
    const Bytes bytes = codec::encode(busy());
    // Signed numbers are stored zigzag, then in groups of seven bits with the low group first: -3
    // becomes 5, and 300 becomes 600, stored as 0xD8 0x04. An optional takes a marker byte,
    // followed by its value when present.
    EXPECT_EQ(bytes, (Bytes{5, 2, 1, 1, 2, 0, 1, 4, 9, 0xD8, 0x04, 1, 0}));
    EXPECT_EQ(codec::decode<Events>(bytes).value(), busy());
    // Each row gives a name, the offset of the byte to replace, the bad value and the message. The
    // offsets follow the layout above, so a new or moved field shifts them.
    morvek_test::expect_refused<Events>(bytes, {
                                                   {"outcome 3", 1, 3, "Unknown variant index 3"},
                                                   {"slot marker 2", 2, 2, "Invalid option byte 2"},
                                                   {"dying 2", 11, 2, "Invalid bool byte 2"},
                                               });
    morvek_test::expect_truncations_end_early<Events>(bytes);
}

TEST(Events, JsonKeysInOrder) {
    // Compares the text itself, so key order counts: it must follow the field order. The outcome
    // is written by name and an empty slot as null.
    EXPECT_EQ(codec::compact(codec::to_json(busy())),
              R"({"time":-3,"outcome":"GameOver","slots":[{"event":1,"target":2},null],)"
              R"("pending":{"event":4,"target_kind":-5,"clock":300},"dying":true,"enabled":false})");
}

TEST(Activation, StoredFieldByField) {
    const activation::Activation a{-2, 6, 130};
    const Bytes bytes = codec::encode(a);
    // The same number format as for Events: -2 becomes 3, 6 becomes 12, and 130 becomes 260, which
    // needs two bytes.
    EXPECT_EQ(bytes, (Bytes{3, 12, 0x84, 0x02}));
    EXPECT_EQ(codec::decode<activation::Activation>(bytes).value(), a);
}

}  // namespace
}  // namespace morvek_core::game::events
