/*
 * Pins the starting values and the stored forms of the AI records: agents, the system they share,
 * and the behavior variants inside them. New records are compared field by field with written-out
 * expectations, and layout codes are run through their conversions. The codec tests then encode
 * records, decode them again and compare, and also fix exact bytes and JSON text. Because variants
 * are stored by index and fields by position, reordering alternatives or members changes the
 * format and breaks these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/format.h"
#include "core/morvek2/ai/runtime.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai {
namespace {

namespace codec = morvek_assets::codec;
namespace active = behavior::active;
namespace fighter = combat::tactics::fighter;
using morvek_assets::Bytes;
using morvek_core::math::Vector3;
using morvek_assets::morvek2::layout::Waypoint;
using morvek_test::agent_in;
using morvek_test::ai_actor;
using morvek_test::ai_waypoints;
using morvek_test::every_active_state;
using morvek_test::expect_truncations_end_early;
using runtime::Agent;
using runtime::System;

// Standing ranges come first, then crouched; within each the order is notice, recognize, forget.
const sight::Ranges kRanges{{9000, 6000, 12000}, {4000, 3000, 8000}};

// The whole record is compared at once, so a new field with a default other than its empty value
// has to be added to the expectation. The actor's position (-7000, 0, 12000) appears three times:
// as the behavior's home, as the last route point without its height, and as the starting point of
// sight.
TEST(Morvek2AiRecords, NewAgentStandsAtHomeWithEveryDefault) {
    const actor::Actor actor = ai_actor();
    const std::vector<Waypoint> waypoints = ai_waypoints();
    const Agent agent = Agent::create(actor, 7, 3984, waypoints);

    // Both numbers are zero, but the floor is present; an absent floor would be nullopt and
    // compare unequal.
    const navigation::Ground level{0, 0};
    Agent expected;
    expected.actor = actor;
    expected.behavior = behavior::Behavior{
        profiles::Profile{{std::nullopt, std::nullopt}, false, std::nullopt,
                          morvek_core::ai::Recruitment::Available, std::nullopt, std::nullopt},
        std::nullopt,
        Programs{Program::Disabled, Program::Disabled, Program::Disabled, Program::Disabled},
        Program::Disabled,
        {-7000, 0, 12000},
        patrol::Patrol{{{-5000, 12000, patrol::Turn::Left, 30},
                        {-5000, 16000, patrol::Turn::Back, 0},
                        {-7000, 12000, patrol::Turn::None, -1}},
                       0,
                       0,
                       0},
        std::nullopt,
        false,
        false,
        active::None{},
        {0, 0, 0},
        sight::Visibility::Unchanged,
        std::nullopt,
    };
    expected.sight = sight::Sight{0, 0, 0, {-7000, 0, 12000}};
    expected.surroundings = navigation::Surroundings{level, level, level, level};
    expected.slot = 7;
    expected.sight_range = 3984;
    EXPECT_EQ(agent, expected);
}

// An empty waypoint list stays empty: the guard's own position is added as a closing point only
// after at least one real waypoint. That closing point has no turn and a pause of -1.
TEST(Morvek2AiRecords, RouteClosesBackAtTheGuardOnlyWhenItHasWaypoints) {
    const Vector3<int32_t> at{-7000, -300, 12000};
    EXPECT_TRUE(patrol::Patrol::create({}, at).route.empty());
    EXPECT_TRUE(Agent::create(ai_actor(), 0, 0, {}).behavior.patrol.route.empty());

    const std::vector<Waypoint> one{{100, 200, 2, 0x10030}};
    const patrol::Patrol p = patrol::Patrol::create(one, at);
    // The size is asserted first because the next two checks index the route directly.
    ASSERT_EQ(p.route.size(), 2u);
    // The layout's 32-bit pause is kept in 16 bits.
    EXPECT_EQ(p.route[0], (patrol::Waypoint{100, 200, patrol::Turn::Right, 0x30}));
    EXPECT_EQ(p.route[1], (patrol::Waypoint{-7000, 12000, patrol::Turn::None, -1}));
    // A new patrol starts at the first point, with no wait and no turn in progress.
    EXPECT_EQ(std::tie(p.next, p.wait, p.turning), std::make_tuple(uint64_t{0}, int16_t{0}, uint8_t{0}));
}

// The codes are not consecutive: Back is 4, while 3 and unlisted values such as 9 fall back to
// None without an error. 0x101 keeps 0x01 and so means Left.
TEST(Morvek2AiRecords, LayoutTurnCodes) {
    const struct {
        int32_t code;
        patrol::Turn turn;
    } cases[] = {
        {0, patrol::Turn::None}, {1, patrol::Turn::Left},  {2, patrol::Turn::Right},     {3, patrol::Turn::None},
        {4, patrol::Turn::Back}, {9, patrol::Turn::None}, {0x101, patrol::Turn::Left},  // only the low byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<Waypoint> one{{0, 0, c.code, 5}};
        EXPECT_EQ(patrol::Patrol::create(one, {}).route[0].turn, c.turn);
    }
}

// A code is matched as a whole number, not as a set of bits. 0x0030 combines the bits of Watch
// (0x0010) and Investigate (0x0020), and 0x0009 those of Patrol and PlayerOne, yet both are
// refused.
TEST(Morvek2AiRecords, ProgramsFromLayoutCodes) {
    const struct {
        uint16_t code;
        Program program;
    } known[] = {
        {0x0000, Program::Disabled},   {0x0001, Program::PlayerOne},     {0x0002, Program::PlayerTwo},
        {0x0003, Program::LookAround}, {0x0004, Program::Wander},        {0x0005, Program::Stationary},
        {0x0006, Program::Sleep},      {0x0008, Program::Patrol},        {0x0010, Program::Watch},
        {0x0020, Program::Investigate}, {0x0100, Program::Combat},       {0x0200, Program::Approach},
        {0x0300, Program::GuardHome},  {0x0400, Program::Flank},         {0x0500, Program::Flee},
        {0x1000, Program::WaitForTarget}, {0x2000, Program::Pursue},
    };
    for (const auto& c : known) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Program::from_code(c.code).value(), c.program);
    }
    for (const uint16_t code : {0x0007, 0x0030, 0x0009, 0x2113, 0xFFFF}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Program::from_code(code).error(), morvek_assets::format("Unknown Morvek 2 AI program 0x{:x}", code));
    }
    // The loop builds its expected text with the same format helper the project uses, so these two
    // literals pin the actual wording: lower-case hex without leading zeros.
    EXPECT_EQ(Program::from_code(0x0007).error(), "Unknown Morvek 2 AI program 0x7");
    EXPECT_EQ(Program::from_code(0x0030).error(), "Unknown Morvek 2 AI program 0x30");
    EXPECT_EQ(Program(Program::WaitForTarget).name(), "WaitForTarget");
}

// The deciding agent is left out by handing over the spans on either side of it, yet indices keep
// their meaning in the full list. With agent 3 missing, index 4 still finds slot 4, which is the
// first element of the second span.
TEST(Morvek2AiRecords, OthersReachEveryAgentButTheDecidingOne) {
    std::vector<Agent> agents(6);
    for (size_t i = 0; i < agents.size(); ++i) agents[i].slot = int16_t(i);
    // Agent 3 decides.
    const std::span<Agent> all(agents);
    runtime::Others others{all.first(3), all.last(2)};
    // The length counts the gap as well: 3 before, 2 after and the decider make 6, so a loop up to
    // len() must expect a refusal at index 3.
    EXPECT_EQ(others.len(), 6u);
    const struct {
        size_t index;
        int slot;  // -1: refused
    } cases[] = {{0, 0}, {2, 2}, {3, -1}, {4, 4}, {5, 5}, {6, -1}, {SIZE_MAX, -1}};
    // Index 6 is one past the end, and SIZE_MAX catches index arithmetic that wraps round into a
    // valid element.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        auto got = others.get_mut(c.index);
        if (c.slot < 0) {
            EXPECT_EQ(got.error(), "Missing other Morvek 2 actor");
        } else {
            ASSERT_TRUE(got.ok());
            // Comparing addresses shows that the result points into the original list and is not a
            // copy.
            EXPECT_EQ(got.value(), &agents[size_t(c.slot)]);
        }
    }
    (*others.get_mut(4).value()).sight_range = 99;
    // The write made through the returned pointer has reached the agent in the vector.
    EXPECT_EQ(agents[4].sight_range, 99);
}

// The state is checked twice, first by member and then as JSON text, so that both a changed
// default and a changed name or order of keys are caught.
TEST(Morvek2AiRecords, NewSystemIsTheNewWorldsState) {
    const System s = System::create(kRanges);
    EXPECT_EQ(s.global.perception.alert, (status::Alert{0, std::nullopt}));
    EXPECT_EQ(s.global.perception.nearest_distance, 0);
    // The current and previous radar differ from the start: Suspicious now, Clear before.
    EXPECT_EQ(s.global.radar, status::Ki{status::ki::Suspicious{}});
    EXPECT_EQ(s.global.previous_radar, status::Ki{status::ki::Clear{}});
    EXPECT_EQ(s.global.player_held, 0);
    EXPECT_EQ(s.global.rotation_phase, 0);
    EXPECT_EQ(s.ranges, kRanges);
    EXPECT_EQ(s.cover, (collision::Cover{std::nullopt, std::nullopt}));
    EXPECT_EQ(s.corpses.observer, 0u);
    EXPECT_EQ(s.facing, 0);
    EXPECT_EQ(s.visibility, sight::Visibility::Unchanged);
    EXPECT_EQ(s.detections, 0);
    EXPECT_EQ(s.last_spotter, std::nullopt);
    EXPECT_EQ(s.sight_percent, 100);
    EXPECT_FALSE(s.ignore_player);
    EXPECT_FALSE(s.quick_shuriken_dodge);
    EXPECT_FALSE(s.strict_corpse_sight);
    EXPECT_EQ(s.damage_escalation.increment, 0);
    EXPECT_EQ(s.damage_escalation.maximum, 100);
    const morvek_core::ai::profiles::Settings& p = s.profiles;
    // Compared as tuples, so one failure reports all six settings together.
    EXPECT_EQ(std::tie(p.enabled, p.combat, p.idle, p.quick_turns, p.progression, p.seed),
              std::make_tuple(false, morvek_core::ai::profiles::Combat::Mixed,
                              morvek_core::ai::profiles::Idle::Original, true, false, uint16_t{1}));
    EXPECT_FALSE(s.profiles_allowed);
    const morvek_core::roster::ReinforcementCall& call = s.reinforcements.settings;
    EXPECT_EQ(std::tie(call.count, call.random, call.witnessed_kills), std::make_tuple(uint16_t{1}, false, false));
    EXPECT_EQ(s.reinforcements.limit, std::nullopt);
    EXPECT_TRUE(s.reinforcements.alive.empty());

    // Absent optionals are written as null instead of being left out, and a variant without
    // payload is written as its bare name.
    EXPECT_EQ(codec::to_json_text(s), R"({
  "global": {
    "perception": {
      "alert": {
        "remaining": 0,
        "position": null
      },
      "nearest_distance": 0
    },
    "radar": "Suspicious",
    "previous_radar": "Clear",
    "player_held": 0,
    "rotation_phase": 0
  },
  "ranges": {
    "standing": {
      "notice": 9000,
      "recognize": 6000,
      "forget": 12000
    },
    "crouched": {
      "notice": 4000,
      "recognize": 3000,
      "forget": 8000
    }
  },
  "cover": {
    "excluded": null,
    "cached": null
  },
  "corpses": {
    "observer": 0
  },
  "facing": 0,
  "visibility": "Unchanged",
  "detections": 0,
  "last_spotter": null,
  "sight_percent": 100,
  "ignore_player": false,
  "quick_shuriken_dodge": false,
  "strict_corpse_sight": false,
  "damage_escalation": {
    "increment": 0,
    "maximum": 100
  },
  "profiles": {
    "enabled": false,
    "combat": "mixed",
    "idle": "original",
    "quick_turns": true,
    "progression": false,
    "seed": 1
  },
  "profiles_allowed": false,
  "reinforcements": {
    "settings": {
      "count": 1,
      "random": false,
      "witnessed_kills": false
    },
    "limit": null,
    "alive": []
  }
})");
}

// An alarm with its position, a `Nearby` radar, a spotter, a limit and
// alive flags: every optional part and payload present.
System busy_system() {
    System s = System::create(kRanges);
    // Negative numbers in the time and in two coordinates exercise the signed encoding, and the
    // coordinates are too large for 16 bits.
    s.global.perception.alert = {-3, Vector3<int32_t>{-70000, -1, 90000}};
    // This is the lowest 16-bit value; the seed below uses the highest unsigned one, 65535.
    s.global.perception.nearest_distance = -32768;
    s.global.radar = status::ki::Nearby{99};
    s.global.previous_radar = status::ki::Nearby{1};
    s.global.player_held = 0x8010;
    s.global.rotation_phase = -1755;
    s.cover = {4, 17};
    s.corpses.observer = 63;
    s.facing = -2047;
    s.visibility = sight::Visibility::Recognized;
    s.detections = 255;
    s.last_spotter = 12;
    s.sight_percent = 400;
    s.ignore_player = true;
    s.quick_shuriken_dodge = true;
    s.strict_corpse_sight = true;
    s.damage_escalation = {25, 300};
    s.profiles.enabled = true;
    s.profiles.combat = morvek_core::ai::profiles::Combat::Watchman;
    s.profiles.seed = 65535;
    s.profiles_allowed = true;
    // The inner braces are the call settings, followed by the limit and then one alive flag per
    // entry.
    s.reinforcements = {{3, true, true}, 2, {true, false, true}};
    return s;
}

TEST(Morvek2AiRecords, AgentsInEveryStateAndSystemsRoundTrip) {
    const std::vector<behavior::Active> states = every_active_state();
    // Ties the helper's list to the variant: an alternative added to Active without a sample state
    // fails here. The index check in the loop also requires the samples to be in declaration
    // order.
    ASSERT_EQ(states.size(), std::variant_size_v<behavior::Active>);
    for (size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(states[i].index(), i);
        const Agent agent = agent_in(states[i]);
        const Bytes bytes = codec::encode(agent);
        EXPECT_EQ(codec::decode<Agent>(bytes).value(), agent);
        // The actor is written in place with its own form.
        const Bytes actor = codec::encode(agent.actor);
        // Guards the comparison below, which reads as many bytes from the agent as the actor has
        // and would run past the end of a shorter buffer.
        ASSERT_GT(bytes.size(), actor.size());
        EXPECT_TRUE(std::equal(actor.begin(), actor.end(), bytes.begin()));
    }
    // Three systems cover the filled record, the freshly created one and the default-constructed
    // one.
    for (const System& s : {busy_system(), System::create(kRanges), System{}}) {
        EXPECT_EQ(codec::decode<System>(codec::encode(s)).value(), s);
    }
    EXPECT_EQ(codec::decode<Agent>(codec::encode(Agent{})).value(), Agent{});
}

TEST(Morvek2AiRecords, TruncatedAgentsAndSystemsEndEarly) {
    // Pursue is chosen with a Looking phase, so the encoding holds a variant inside a variant.
    expect_truncations_end_early<Agent>(codec::encode(agent_in(active::Pursue{{search::phase::Looking{4, 5}, {}}})));
    expect_truncations_end_early<System>(codec::encode(busy_system()));
}

TEST(Morvek2AiRecords, ExactBytesOfTaggedAndOptionalForms) {
    // A variant is written as its index followed by its payload: Nearby is 4 with the value 42.
    // Searching has no payload, so its index 2 stands alone.
    EXPECT_EQ(codec::encode(status::Ki{status::ki::Nearby{42}}), (Bytes{4, 42}));
    EXPECT_EQ(codec::encode(status::Ki{status::ki::Searching{}}), (Bytes{2}));
    // Variant 1, the program's index, the sentry's variant 1 and its two bytes.
    EXPECT_EQ(codec::encode(behavior::Active{active::Sentry{{Program::Watch, sentry::Turning{3, 190}}}}),
              (Bytes{1, 8, 1, 3, 190}));
    // The bytes are Flank's index 8, engaged as 1, the dog fighter's index 4, its waiting state
    // 255 and its attack delay 7.
    EXPECT_EQ(codec::encode(behavior::Active{active::Flank{{true, fighter::Dog{{255}, 7}}}}), (Bytes{8, 1, 4, 255, 7}));
    // A floor present at -900 (zig-zag 1799), then one missed.
    EXPECT_EQ(codec::encode(navigation::Ground{-900, 0x0200}), (Bytes{1, 0x87, 0x0E, 0x80, 0x04}));
    EXPECT_EQ(codec::encode(navigation::Ground{std::nullopt, 0}), (Bytes{0, 0}));
    // 300 is 2 * 128 + 44, giving 0xAC 0x02. The offsets are signed, so -1 becomes 1, 0 stays 0
    // and 64 becomes 128, which needs the two bytes 0x80 0x01.
    EXPECT_EQ(codec::encode(bait::Bait{300, {-1, 0, 64}}), (Bytes{0xAC, 0x02, 1, 0, 0x80, 0x01}));
    // Zig-zag turns -2 into 3, and the 0 says that no position follows.
    EXPECT_EQ(codec::encode(status::Alert{-2, std::nullopt}), (Bytes{3, 0}));
    // The settings, a limit of 2, then the alive flags one byte each.
    const Bytes reinforcements = codec::encode(profiles::Reinforcements{{3, true, false}, 2, {true, false}});
    // By offset: 0 to 2 are the settings, 3 says the limit is present, 4 is the limit, 5 is the
    // number of flags, and 6 and 7 are the flags. The refusals below rely on offsets 3 and 7.
    EXPECT_EQ(reinforcements, (Bytes{3, 1, 0, 1, 2, 2, 1, 0}));
    morvek_test::expect_refused<profiles::Reinforcements>(reinforcements,
                                                          {
                                                              {"limit presence", 3, 2, "Invalid option byte 2"},
                                                              {"alive flag", 7, 2, "Invalid bool byte 2"},
                                                          });
    expect_truncations_end_early<profiles::Reinforcements>(reinforcements);
}

// The first three inputs use the first index past the end: Ki has 5 alternatives, Active 14 and
// Program 17. In the list of four programs, 16 is still valid and only 17 is refused.
TEST(Morvek2AiRecords, UnknownTagsAreRefused) {
    EXPECT_EQ(codec::decode<status::Ki>(Bytes{5}).error(), "Unknown variant index 5");
    EXPECT_EQ(codec::decode<behavior::Active>(Bytes{14}).error(), "Unknown variant index 14");
    EXPECT_EQ(codec::decode<Program>(Bytes{17}).error(), "Unknown variant index 17");
    EXPECT_EQ(codec::decode<Programs>(Bytes{3, 8, 17, 16}).error(), "Unknown variant index 17");

    // The same tags inside an agent and a system.
    const Agent agent = agent_in(active::None{});
    const Bytes bytes = codec::encode(agent);
    const behavior::Behavior& b = agent.behavior;
    // The position is found from the end, since the fields before it vary in length. Subtracting
    // everything written after the active state, and one more byte for the tag of None, lands on
    // the tag itself. A field added after the active state has to be added to these tuples too.
    const size_t active_at = bytes.size() -
                             codec::encode(std::tuple(b.memory, b.remembered_visibility, b.last_evasion)).size() -
                             codec::encode(std::tuple(agent.sight, agent.surroundings, agent.slot, agent.sight_range)).size() - 1;
    // Confirms that the computed position holds the tag of None, index 0, before it is
    // overwritten.
    ASSERT_EQ(bytes[active_at], 0);
    Bytes bad = bytes;
    bad[active_at] = 14;
    EXPECT_EQ(codec::decode<Agent>(bad).error(), "Unknown variant index 14");

    const Bytes system = codec::encode(System::create(kRanges));
    // The alert's two bytes and the nearest distance come first; then the radar.
    ASSERT_EQ(system[3], 3);
    bad = system;
    // Only the radar tag is replaced, so the error must come from that nested field.
    bad[3] = 5;
    EXPECT_EQ(codec::decode<System>(bad).error(), "Unknown variant index 5");
}

// A state without payload is a bare string; one with payload is an object with the alternative's
// name as its only key. Sentry's two parts form an array, and nested variants follow the same
// rule: Victory waiting 60 frames becomes Victory inside Victory, with the number as its value.
TEST(Morvek2AiRecords, JsonFormsOfTheRunningStates) {
    const struct {
        behavior::Active state;
        const char* json;
    } cases[] = {
        {active::None{}, R"("None")"},
        {active::Patrol{}, R"("Patrol")"},
        {active::Sentry{{Program::LookAround, sentry::Begin{}}}, R"({"Sentry":["LookAround","Begin"]})"},
        {active::Sentry{{Program::Watch, sentry::Turning{3, 190}}},
         R"({"Sentry":["Watch",{"Turning":{"remaining":3,"pause":190}}]})"},
        {active::Wander{wander::Waiting{120, 2}}, R"({"Wander":{"Waiting":{"remaining":120,"turning":2}}})"},
        {active::Sleep{{-451, sentry::Waiting{92}}}, R"({"Sleep":{"wait":-451,"sentry":{"Waiting":{"remaining":92}}}})"},
        {active::Combat{fighter::Blade{{9, true, {-300, 0, 250}}}},
         R"({"Combat":{"Blade":{"attack_delay":9,"engaged":true,"offset":{"x":-300,"y":0,"z":250}}}})"},
        {active::Flank{{false, fighter::Dog{{255}, 7}}},
         R"({"Flank":{"engaged":false,"fighter":{"Dog":{"state":{"waiting":255},"attack_delay":7}}}})"},
        {active::Pursue{{search::phase::Waiting{{1, 2}}, {0, 0, 0}}},
         R"({"Pursue":{"phase":{"Waiting":{"turning":1,"aligning":2}},"remembered":{"x":0,"y":0,"z":0}}})"},
        {active::Confusion{{alert::ConfusionPhase::Retreat, true, 14}},
         R"({"Confusion":{"phase":"Retreat","started":true,"remaining":14}})"},
        {active::Victory{status::victory::Victory{60}}, R"({"Victory":{"Victory":60}})"},
        {active::Victory{status::victory::Taunt{}}, R"({"Victory":"Taunt"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(codec::to_json(c.state).dump(), c.json);
    }
    EXPECT_EQ(codec::to_json(status::Ki{status::ki::Nearby{42}}).dump(), R"({"Nearby":42})");
    // This form mixes spellings: the combat and idle choices are lower case, while recruitment
    // keeps the capital of its enumerator.
    EXPECT_EQ(codec::to_json(agent_in(active::None{}).behavior.profile).dump(),
              R"({"overrides":{"combat":null,"idle":"lookout"},"protected":false,)"
              R"("selection":{"combat":"flanker","idle":"patrol","actor":5,"seed":9},)"
              R"("recruitment":"Requested","recruited_by":2,"last_attack":70000})");
}

}  // namespace
}  // namespace morvek_core::morvek2::ai
