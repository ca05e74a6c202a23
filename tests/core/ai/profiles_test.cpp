/*
 * Checks guard behaviour profiles from their stored and JSON forms up to their effect on a running
 * game. The middle tests call the pure decisions on a single hand-built guard: whether profiles
 * may steer it, whether the settings apply in a mission, and which combat and idle profile it
 * gets. The last tests use Garrison, where changed settings or overrides go through the real entry
 * points, and a guard that was restarted is recognised by its cleared pad and brain. Both levels
 * share the mission data from campaign(), whose story and event entries make certain kinds
 * ineligible.
 */
#include "core/ai/profiles.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/actor.h"
#include "core/ai/intelligence.h"
#include "core/roster/roster.h"
#include "tests/support/actor_world.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_core::ai::profiles {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(BehaviorProfiles, EveryValueListedInValueOrder) {
    // Comparing sizes with the name table catches a value that was added to the enum but left out
    // of the list, which the index loop alone would miss.
    ASSERT_EQ(kIdles.size(), enum_names(Idle{}).size());
    for (size_t i = 0; i < kIdles.size(); ++i) EXPECT_EQ(static_cast<size_t>(kIdles[i]), i);
    ASSERT_EQ(kCombats.size(), enum_names(Combat{}).size());
    for (size_t i = 0; i < kCombats.size(); ++i) EXPECT_EQ(static_cast<size_t>(kCombats[i]), i);
    EXPECT_EQ(enum_names(Idle{})[3], "trace-player");
    EXPECT_EQ(enum_names(Combat{})[6], "mixed");
}

TEST(BehaviorProfiles, StoredForms) {
    EXPECT_EQ(codec::encode(Settings{}), (Bytes{0, 6, 0, 1, 0, 1}));
    EXPECT_EQ(codec::encode(Overrides{}), (Bytes{0, 0}));
    // An override is an option byte followed by the variant index when present: 1, 4 is Flanker
    // and 1, 2 is Lookout. An absent one is a single 0, so the default pair takes two bytes.
    EXPECT_EQ(codec::encode(Overrides{Combat::Flanker, Idle::Lookout}), (Bytes{1, 4, 1, 2}));
    EXPECT_EQ(codec::encode(Idle::TracePlayer), (Bytes{3}));

    const Settings s{true, Combat::Watchman, Idle::TracePlayer, false, true, 65535};
    // The seed 65535 fills sixteen bits and so takes three bytes, 0xFF 0xFF 0x03, the longest form
    // a valid seed has.
    EXPECT_EQ(codec::encode(s), (Bytes{1, 5, 3, 0, 1, 0xFF, 0xFF, 0x03}));
    EXPECT_EQ(codec::decode<Settings>(codec::encode(s)).value(), s);
    const Overrides o{std::nullopt, Idle::Patrol};
    EXPECT_EQ(codec::decode<Overrides>(codec::encode(o)).value(), o);
}

TEST(BehaviorProfiles, StoredFormRefusals) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    // Each row spoils one field of the default bytes 0, 6, 0, 1, 0, 1. Seed 65536 is 0x80 0x80
    // 0x04, one past the 16-bit limit, while a lone 0x80 promises another byte that never comes.
    const Case settings[] = {
        {"idle 4", {0, 6, 4, 1, 0, 1}, "Unknown variant index 4"},
        {"combat 7", {0, 7, 0, 1, 0, 1}, "Unknown variant index 7"},
        {"boolean byte 2", {0, 6, 0, 2, 0, 1}, "Invalid bool byte 2"},
        {"seed 65536", {0, 6, 0, 1, 0, 0x80, 0x80, 0x04}, "Variable-length integer exceeds 16 bits"},
        {"ends in the seed", {0, 6, 0, 1, 0, 0x80}, "Binary record ends early"},
    };
    for (const Case& c : settings) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec::decode<Settings>(c.bytes).error(), c.message);
    }
    EXPECT_EQ(codec::decode<Overrides>(Bytes{2, 0}).error(), "Invalid option byte 2");
    EXPECT_EQ(codec::decode<Overrides>(Bytes{1, 7, 0}).error(), "Unknown variant index 7");
    // With combat absent the first byte is 0 and the idle option starts straight after it, so the
    // bad index 4 belongs to idle.
    EXPECT_EQ(codec::decode<Overrides>(Bytes{0, 1, 4}).error(), "Unknown variant index 4");
    EXPECT_EQ(codec::decode<Idle>(Bytes{4}).error(), "Unknown variant index 4");
}

TEST(BehaviorProfiles, WritersEmitEveryKeyOnceInFieldOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    // Reading the text back as key and value pairs keeps repeated keys and their order visible,
    // which a parsed dictionary would hide.
    const auto read = morvek_test::python_json_pairs({
        codec::to_json_text(Settings{}),
        codec::to_json_text(Settings{true, Combat::Flanker, Idle::TracePlayer, false, true, 65535}),
        codec::to_json_text(Overrides{}),
        codec::to_json_text(Overrides{Combat::Flanker, Idle::Lookout}),
    });
    EXPECT_EQ(read[0],
              R"([["enabled",false],["combat","mixed"],["idle","original"],["quick_turns",true],)"
              R"(["progression",false],["seed",1]])");
    EXPECT_EQ(read[1],
              R"([["enabled",true],["combat","flanker"],["idle","trace-player"],["quick_turns",false],)"
              R"(["progression",true],["seed",65535]])");
    EXPECT_EQ(read[2], R"([["combat",null],["idle",null]])");
    EXPECT_EQ(read[3], R"([["combat","flanker"],["idle","lookout"]])");
}

TEST(BehaviorProfiles, JsonForm) {
    // Reading starts from the defaults, so missing keys or a short array leave the remaining
    // fields alone. Unknown keys are skipped together with their contents: the "seed" nested in
    // "seed_note" does not count as a duplicate. A variant may also be written as an object with
    // one key and a null value.
    morvek_test::expect_json_reads<Settings>({
        {"{}", {}},
        {"[]", {}},
        {R"({"enabled": true, "colour": 3})", {true, Combat::Mixed, Idle::Original, true, false, 1}},
        {R"({"idle": "trace-player"})", {false, Combat::Mixed, Idle::TracePlayer, true, false, 1}},
        {R"({"idle": {"patrol": null}, "combat": {"coward": null}})", {false, Combat::Coward, Idle::Patrol, true, false, 1}},
        {R"({"seed": 65535, "seed_note": {"seed": [1, 2]}})", {false, Combat::Mixed, Idle::Original, true, false, 65535}},
        {"[true]", {true, Combat::Mixed, Idle::Original, true, false, 1}},
        {R"([true, "watchman", "lookout", false, true, 0])", {true, Combat::Watchman, Idle::Lookout, false, true, 0}},
    });
    // The column in each message is where reading stopped. For a wrong value that is its last
    // character, so 65536 in the seed row ends at column 14; for the repeated "seed" it is the
    // closing quote of the second key, column 18.
    morvek_test::expect_json_refused<Settings>({
        {R"({"idle": "wander"})",
         "unknown variant `wander`, expected one of `original`, `patrol`, `lookout`, `trace-player` at line 1 column 17"},
        {R"({"combat": "Mixed"})",
         "unknown variant `Mixed`, expected one of `original`, `coward`, `reckless`, `cautious`, `flanker`, "
         "`watchman`, `mixed` at line 1 column 18"},
        {R"({"seed": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 14"},
        {R"({"seed": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 11"},
        {R"({"seed": 1.5})", "invalid type: floating point `1.5`, expected u16 at line 1 column 12"},
        {R"({"seed": 1, "seed": 2})", "duplicate field `seed` at line 1 column 18"},
        {R"({"enabled": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"([true, "mixed", "original", true, false, 1, 0])", "trailing characters at line 1 column 45"},
        {"3", "invalid type: integer `3`, expected struct Settings at line 1 column 1"},
        {"null", "invalid type: null, expected struct Settings at line 1 column 4"},
    });
}

using actor::Actor;
using Program = programs::Combat;  // the AI program's part, not the profile

constexpr size_t kPlayer = 0;
// Both this and kEventActor lie between 7 and 127, the kinds that pass the range check, so a
// refusal in the tests can only come from the mission naming them.
constexpr int16_t kStoryTag = 20;
constexpr uint8_t kEventActor = 30;

// Campaign mission 5 whose story places kind 20 and whose events name actor
// 30 (and the player, 255).
morvek_assets::stage::MissionAssets campaign() {
    morvek_assets::stage::MissionAssets assets;
    assets.stage.mission = 5;
    assets.story_actors.edit().resize(2);
    assets.story_actors.edit()[0].kind = kStoryTag;
    // The -1 story entry and the 255 event entry must not become names, which
    // MissionNamesTheStoryAndEventActors confirms. The event for actor 0 must, so zero is not
    // treated as empty.
    assets.story_actors.edit()[1].kind = -1;
    assets.scripts.edit().events.resize(3);
    assets.scripts.edit().events[0].actor = 255;
    assets.scripts.edit().events[1].actor = kEventActor;
    assets.scripts.edit().events[2].actor = 0;
    return assets;
}

// An ordinary living guard driven by an AI program that fights.
Actor guard(size_t id = 3, int16_t kind = 16) {
    // The defaults satisfy every eligibility condition: id 3 is not the player, and kind 16 is in
    // range and not named by campaign(). A test can therefore break one condition and know what
    // caused the refusal.
    Actor a;
    a.id = id;
    a.kind = kind;
    a.health = 40;
    a.attribute = actor::kSightOn;
    a.think.combat = Program::Chase;
    return a;
}

TEST(BehaviorProfiles, MissionNamesTheStoryAndEventActors) {
    const Mission m = Mission::of(campaign());
    EXPECT_TRUE(m.names(kStoryTag));
    EXPECT_TRUE(m.names(kEventActor));
    EXPECT_TRUE(m.names(0));
    EXPECT_FALSE(m.names(16));
    EXPECT_FALSE(m.names(-1));
    EXPECT_FALSE(m.names(255));
    EXPECT_EQ(m.number, 5);
    EXPECT_TRUE(m.campaign);
    auto tiles = campaign();
    // Having a trial setup is enough to make the mission count as non-campaign; the rest of the
    // assets stay the same.
    tiles.trial_setup.emplace();
    EXPECT_FALSE(Mission::of(tiles).campaign);
}

TEST(BehaviorProfiles, Eligibility) {
    const Mission mission = Mission::of(campaign());
    struct Case {
        const char* what;
        void (*change)(Actor&);
        bool eligible;
    };
    // The rows change one property of an eligible guard, apart from the one that sets both kinds.
    // There kind 20 alone would be refused as a story kind, but script kind 21 takes its place and
    // the guard is accepted. Kinds 7 and 127 are the accepted ends of the range, with 6 and 128
    // just outside. The "no AI program" row clears only the sight bit and sets all others, so that
    // bit alone decides.
    const Case cases[] = {
        {"an ordinary guard", [](Actor&) {}, true},
        {"kind 7", [](Actor& a) { a.kind = 7; }, true},
        {"kind 127", [](Actor& a) { a.kind = 127; }, true},
        {"kind 6", [](Actor& a) { a.kind = 6; }, false},
        {"kind 128", [](Actor& a) { a.kind = 128; }, false},
        {"kind -16", [](Actor& a) { a.kind = -16; }, false},
        {"script kind 6", [](Actor& a) { a.script_kind = 6; }, false},
        {"script kind 128", [](Actor& a) { a.script_kind = 128; }, false},
        {"script kind of an ordinary guard", [](Actor& a) { a.script_kind = 21; }, true},
        {"the player", [](Actor& a) { a.id = kPlayer; }, false},
        {"dead", [](Actor& a) { a.health = 0; }, false},
        {"health below 0", [](Actor& a) { a.health = -3; }, false},
        {"scripted", [](Actor& a) { a.scripted = true; }, false},
        {"no AI program", [](Actor& a) { a.attribute = uint16_t(~actor::kSightOn); }, false},
        {"combat program Disabled", [](Actor& a) { a.think.combat = Program::Disabled; }, false},
        {"combat program None", [](Actor& a) { a.think.combat = Program::None; }, false},
        {"combat program CallAid", [](Actor& a) { a.think.combat = Program::CallAid; }, true},
        {"combat program FirstAttack", [](Actor& a) { a.think.combat = Program::FirstAttack; }, true},
        {"a story actor's kind", [](Actor& a) { a.kind = kStoryTag; }, false},
        {"a story actor's kind as script kind", [](Actor& a) { a.script_kind = kStoryTag; }, false},
        {"a story kind replaced by its script kind", [](Actor& a) { a.kind = kStoryTag;
                                                         a.script_kind = 21; }, true},
        {"named by an event", [](Actor& a) { a.script_kind = kEventActor; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor a = guard();
        c.change(a);
        EXPECT_EQ(eligible(a, mission, kPlayer), c.eligible);
    }
}

TEST(BehaviorProfiles, AppliesByProgression) {
    const Actor a = guard();
    struct Case {
        bool enabled;
        bool progression;
        int32_t mission;
        bool campaign;
        Difficulty difficulty;
        bool applies;
    };
    // With progression on, a campaign mission must reach a number set by difficulty: 6 on Easy, 4
    // on Normal, 2 on Hard. The rows test each limit and the mission before it. Outside the
    // campaign, or with progression off, even mission 0 applies.
    const Case cases[] = {
        {false, false, 10, true, Difficulty::Hard, false},
        {true, false, 0, true, Difficulty::Easy, true},
        {true, true, 5, true, Difficulty::Easy, false},
        {true, true, 6, true, Difficulty::Easy, true},
        {true, true, 5, true, Difficulty::Normal, true},
        {true, true, 3, true, Difficulty::Normal, false},
        {true, true, 4, true, Difficulty::Normal, true},
        {true, true, 1, true, Difficulty::Hard, false},
        {true, true, 2, true, Difficulty::Hard, true},
        {true, true, 0, false, Difficulty::Easy, true},
        {true, true, 0, false, Difficulty::Hard, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mission " << c.mission << (c.campaign ? " campaign" : " tiles")
                                        << " difficulty " << int(c.difficulty) << " progression " << c.progression);
        Settings s;
        s.enabled = c.enabled;
        s.progression = c.progression;
        Mission m;
        m.number = c.mission;
        m.campaign = c.campaign;
        EXPECT_EQ(s.applies(a, m, kPlayer, c.difficulty), c.applies);
    }
    // Eligibility still decides.
    Settings on;
    // Progression is off here, so the only thing left to refuse the guard is its zero health.
    on.enabled = true;
    Actor dead = guard();
    dead.health = 0;
    EXPECT_FALSE(on.applies(dead, Mission{}, kPlayer, Difficulty::Normal));
}

TEST(BehaviorProfiles, CombatChoice) {
    struct Case {
        uint16_t seed;
        int16_t kind;
        size_t id;
        Combat expected;
    };
    // Mixed deals a profile from seed, kind and id without any stored state. With seed 1 and kind
    // 10, ids 0 and 5 both get Coward while id 1 gets Reckless, and changing the seed to 2 turns
    // that Reckless into Watchman. Running games depend on these results, so a different formula
    // would hand guards other profiles.
    const Case mixed[] = {
        {1, 10, 0, Combat::Coward},   {1, 10, 1, Combat::Reckless}, {1, 10, 5, Combat::Coward},
        {2, 10, 1, Combat::Watchman}, {1, 20, 3, Combat::Cautious}, {0, 7, 0, Combat::Cautious},
    };
    for (const Case& c : mixed) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " kind " << c.kind << " id " << c.id);
        Settings s;
        s.seed = c.seed;
        Actor a = guard(c.id, c.kind);
        EXPECT_EQ(combat(s, a), c.expected);
        // The deal reads the kind, not the script kind.
        a.script_kind = int16_t(c.kind + 1);
        EXPECT_EQ(combat(s, a), c.expected);
        // Asked again, the same.
        EXPECT_EQ(combat(s, a), c.expected);
    }

    Settings reckless;
    reckless.combat = Combat::Reckless;
    // Id 1 and kind 10 repeat rows of the table above, so the dealt results further down are
    // already known: Reckless for seed 1, Watchman for seed 2.
    Actor a = guard(1, 10);
    EXPECT_EQ(combat(reckless, a), Combat::Reckless);
    a.behavior_overrides.combat = Combat::Original;
    EXPECT_EQ(combat(reckless, a), Combat::Original);
    a.behavior_overrides.combat = Combat::Mixed;  // dealt like the setting would be
    EXPECT_EQ(combat(reckless, a), Combat::Reckless);
    // Under seed 1 the deal also gives Reckless, the same as the fixed setting, so the check
    // before this one cannot tell them apart. Seed 2 can: Watchman proves the Mixed override is
    // dealt using the settings' seed.
    reckless.seed = 2;
    EXPECT_EQ(combat(reckless, a), Combat::Watchman);
    a.behavior_overrides.combat = Combat::Flanker;
    EXPECT_EQ(combat(Settings{}, a), Combat::Flanker);
}

TEST(BehaviorProfiles, IdleChoiceAndQuickTurns) {
    Settings s;
    s.idle = Idle::Lookout;
    Actor a = guard();
    EXPECT_EQ(idle(s, a), Idle::Lookout);
    // Original is a real choice and not the same as no override, so it must win over the Lookout
    // setting.
    a.behavior_overrides.idle = Idle::Original;
    EXPECT_EQ(idle(s, a), Idle::Original);
    a.behavior_overrides.idle = Idle::TracePlayer;
    EXPECT_EQ(idle(s, a), Idle::TracePlayer);

    EXPECT_EQ(quick_turn(s, 0xF000), 0xF000);
    // Switching quick turns off changes exactly one input, 0xF000, to 0. Its neighbour 0xF001 and
    // the other values pass through, so the comparison is with the whole value and not with its
    // upper bits.
    s.quick_turns = false;
    EXPECT_EQ(quick_turn(s, 0xF000), 0);
    EXPECT_EQ(quick_turn(s, 0xF001), 0xF001);
    EXPECT_EQ(quick_turn(s, 0x1000), 0x1000);
    EXPECT_EQ(quick_turn(s, 0x0302), 0x0302);
}

// A running game: the player in slot 0, guards in slots 1 to 3 with pads
// and memories in use; slot 3 is under script control.
struct Garrison {
    morvek_test::ActorWorld world;
    Mission mission;
    std::vector<size_t> guards;

    Garrison() {
        // The story actors and events have to be in the assets before Mission::of reads them, or
        // the mission would not name kinds 20 and 30.
        world.assets.story_actors = campaign().story_actors;
        world.assets.scripts.edit().events = campaign().scripts.edit().events;
        mission = Mission::of(world.assets);
        // The player is spawned first so that it takes slot 0; resting() reports by slot, and the
        // expected lists rely on this order.
        world.player = world.spawn(morvek_test::kHeroKind, {morvek_test::kFloorX, 0, 500}).value();
        for (int32_t z : {2000, 4000, 6000}) {
            const size_t id = world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX, 0, z}).value();
            Actor& g = world.actor(id);
            // Sight, a fighting program and positive health are set by hand, so eligibility does
            // not hang on what spawning happens to fill in.
            g.attribute |= actor::kSightOn;
            g.think.combat = Program::Point;
            g.health = 40;
            guards.push_back(id);
        }
        world.actor(guards[2]).scripted = true;
        busy();
    }
    void busy() {
        // Gives each pad and brain a value that differs from its default, so a later restart
        // shows. Slots are dereferenced without a check here and in resting(), so both need every
        // slot to be occupied.
        for (auto& slot : world.roster.slots) {
            slot->pad.held = 0x1000;
            slot->brain.timer = 9;
        }
    }
    // Which of the player and the three guards rest.
    std::vector<bool> resting() {
        std::vector<bool> r;
        // A slot counts as resting only when pad and brain both equal their defaults; clearing
        // just one of them is not a restart.
        for (auto& slot : world.roster.slots) r.push_back(slot->pad == input::Pad{} && slot->brain == Brain{});
        return r;
    }
    void apply(const Settings& s) {
        // Applying settings must not draw from the game's random numbers, since an extra draw
        // would shift every later random result. The call count is compared before and after, and
        // edit() does the same.
        const uint64_t draws = world.random.calls;
        profiles::apply(world.intelligence, world.roster, s, mission, world.player);
        EXPECT_EQ(world.random.calls, draws);
    }
    morvek_assets::Status edit(size_t index, const Overrides& o, bool cutscene = false) {
        const uint64_t draws = world.random.calls;
        auto done = apply_overrides(world.intelligence, world.roster, index, o, mission, world.player, cutscene);
        EXPECT_EQ(world.random.calls, draws);
        return done;
    }
};

TEST(BehaviorProfiles, ApplyingSettingsToARunningGame) {
    const std::vector<bool> none{false, false, false, false};
    // Slot 0 is the player and slot 3 is scripted, so only slots 1 and 2 may be restarted.
    const std::vector<bool> eligible_guards{false, true, true, false};
    Garrison p;
    Settings on;
    on.enabled = true;

    p.apply(Settings{});  // equal to the settings in force
    EXPECT_EQ(p.resting(), none);

    p.apply(on);
    EXPECT_EQ(p.world.intelligence.behavior_profiles, on);
    EXPECT_EQ(p.resting(), eligible_guards);

    // busy() undoes the previous restart; without it the guards would still be resting and the
    // next check could not tell whether apply touched them.
    p.busy();
    p.apply(on);
    EXPECT_EQ(p.resting(), none);

    Settings reseeded = on;
    reseeded.seed = 9;
    // A new seed can deal guards other profiles, so while profiles are on it restarts them just as
    // switching on does.
    p.apply(reseeded);
    EXPECT_EQ(p.resting(), eligible_guards);

    p.busy();
    p.apply(Settings{});  // switched off after on
    EXPECT_EQ(p.resting(), eligible_guards);
    EXPECT_EQ(p.world.intelligence.behavior_profiles, Settings{});

    p.busy();
    Settings off_reseeded;
    off_reseeded.seed = 4;
    // The settings differ from those in force and are stored, but profiles are off both before and
    // after, so no guard's behaviour changes and none is restarted.
    p.apply(off_reseeded);  // only the seed, while off
    EXPECT_EQ(p.world.intelligence.behavior_profiles, off_reseeded);
    EXPECT_EQ(p.resting(), none);
}

TEST(BehaviorProfiles, EditingOneGuard) {
    const Overrides flanker{Combat::Flanker, Idle::Patrol};
    const size_t g = 1;
    {
        Garrison p;
        ASSERT_EQ(p.guards.front(), g);
        const auto before = p.world.save();
        EXPECT_EQ(p.edit(g, flanker, true).error(), "Wait for the cutscene to finish before editing guard behavior");
        // Index 99 has no actor, yet the cutscene message comes back: the cutscene is checked
        // before the actor is looked up.
        EXPECT_EQ(p.edit(99, flanker, true).error(), "Wait for the cutscene to finish before editing guard behavior");
        EXPECT_EQ(p.edit(99, flanker).error(), "Actor no longer exists");
        // An empty slot inside the roster must be reported like an index beyond its end. The slot
        // is popped again so that the saved world can be compared with the one taken earlier.
        p.world.roster.slots.push_back(std::nullopt);
        EXPECT_EQ(p.edit(p.world.roster.slots.size() - 1, flanker).error(), "Actor no longer exists");
        p.world.roster.slots.pop_back();
        EXPECT_EQ(p.world.save(), before);
    }
    {
        const char* refused = "Behavior overrides are available for ordinary living guards, outside scripted scenes";
        struct Case {
            const char* what;
            void (*change)(Actor&);
        };
        const Case cases[] = {
            {"kind 6", [](Actor& a) { a.kind = 6; }},
            {"kind 128", [](Actor& a) { a.kind = 128; }},
            {"dead", [](Actor& a) { a.health = 0; }},
            {"scripted", [](Actor& a) { a.scripted = true; }},
            {"combat program Disabled", [](Actor& a) { a.think.combat = Program::Disabled; }},
            {"a story actor's kind", [](Actor& a) { a.script_kind = kStoryTag; }},
            {"named by an event", [](Actor& a) { a.kind = kEventActor; }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Garrison p;
            // The change is made before the snapshot, so the comparison covers only what the
            // refused edit did. Each case gets a fresh Garrison, which keeps one change from
            // leaking into the next.
            c.change(p.world.actor(g));
            const auto before = p.world.save();
            EXPECT_EQ(p.edit(g, flanker).error(), refused);
            EXPECT_EQ(p.world.save(), before);
        }
        // A guard the player controls.
        Garrison p;
        // Eligibility compares the guard with the current player index, so moving that index to
        // slot 1 is enough to refuse it, without touching the actor.
        p.world.player = g;
        EXPECT_EQ(p.edit(g, flanker).error(), refused);
    }
    {
        // Profiles off: stored, the guard keeps going.
        Garrison p;
        EXPECT_TRUE(p.edit(g, flanker).ok());
        EXPECT_EQ(p.world.actor(g).behavior_overrides, flanker);
        EXPECT_EQ(p.resting(), (std::vector<bool>{false, false, false, false}));
    }
    {
        // Profiles steering the guard: a change restarts it, an equal pair
        // changes nothing.
        Garrison p;
        // The flag is set directly instead of through apply(), which would have restarted the
        // eligible guards already. Slot 2 is eligible too but must stay busy, because an edit
        // restarts only the guard it names.
        p.world.intelligence.behavior_profiles.enabled = true;
        EXPECT_TRUE(p.edit(g, flanker).ok());
        EXPECT_EQ(p.resting(), (std::vector<bool>{false, true, false, false}));
        p.busy();
        EXPECT_TRUE(p.edit(g, flanker).ok());
        EXPECT_EQ(p.resting(), (std::vector<bool>{false, false, false, false}));
        // Clearing the overrides counts as a change like any other: the guard falls back to the
        // general settings and restarts.
        EXPECT_TRUE(p.edit(g, Overrides{}).ok());
        EXPECT_EQ(p.world.actor(g).behavior_overrides, Overrides{});
        EXPECT_EQ(p.resting(), (std::vector<bool>{false, true, false, false}));
    }
    {
        // Held back by the campaign's progression: stored without a restart.
        Garrison p;
        p.world.intelligence.behavior_profiles.enabled = true;
        p.world.intelligence.behavior_profiles.progression = true;
        // Mission 1 is below the lowest starting mission in the progression table, which is 2 on
        // Hard, so the profiles do not steer this guard and there is nothing to restart.
        p.mission.number = 1;
        EXPECT_TRUE(p.edit(g, flanker).ok());
        EXPECT_EQ(p.world.actor(g).behavior_overrides, flanker);
        EXPECT_EQ(p.resting(), (std::vector<bool>{false, false, false, false}));
    }
}

}  // namespace
}  // namespace morvek_core::ai::profiles
