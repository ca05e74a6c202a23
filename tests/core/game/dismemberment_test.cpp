/*
 * Pins the dismemberment rules at two levels: how the settings and a severed part are stored as
 * bytes and JSON, and what the death handling does with them in a running game. The rule tests
 * share one fixture, which puts an actor at a chosen frame of a death action with no health left
 * and copies the game's random generator. A test steps that copy by hand to predict the outcome,
 * runs the death once, then compares the severed part and the number of draws. Draw counts matter
 * as much as results, because one draw more or fewer shifts every later random outcome of the
 * game.
 */
#include "core/game/dismemberment.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/actor/actor.h"
#include "core/game/game.h"
#include "tests/support/json_checks.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_core::game::dismemberment {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

// Fields are written in declaration order: a flag or the head_rest index takes one byte, a chance
// is a variable-length integer. The defaults therefore fit in eleven bytes, since 4 and 50 each
// need only one.
TEST(DismembermentSettings, StoredForm) {
    EXPECT_EQ(codec::encode(Settings{}), (Bytes{0, 4, 4, 50, 50, 0, 4, 50, 50, 0, 4}));

    // Chances beyond 100 are clamped when applied, never refused on reading.
    const Settings s{true, 100, 0, 1, 2, true, 3, 65535, 5, true, HeadRest::Tumble};
    // 65535 becomes three bytes, seven bits at a time from the lowest: 0x7F and 0x7F with the
    // continuation bit set give 0xFF 0xFF, and the remaining two bits give 0x03.
    EXPECT_EQ(codec::encode(s), (Bytes{1, 100, 0, 1, 2, 1, 3, 0xFF, 0xFF, 0x03, 5, 1, 0}));
    EXPECT_EQ(codec::decode<Settings>(codec::encode(s)).value(), s);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    // Each row is the default record with one thing broken. 65536 is 4 << 14, hence 0x80 0x80
    // 0x04: a well-formed integer that is one too large for 16 bits. Variant index 5 is the first
    // past Varied, which is 4.
    const Case refused[] = {
        {"head_rest 5", {0, 4, 4, 50, 50, 0, 4, 50, 50, 0, 5}, "Unknown variant index 5"},
        {"enabled 2", {2, 4, 4, 50, 50, 0, 4, 50, 50, 0, 4}, "Invalid bool byte 2"},
        {"execution_scene 2", {0, 4, 4, 50, 50, 0, 4, 50, 50, 2, 4}, "Invalid bool byte 2"},
        {"a chance of 65536", {0, 0x80, 0x80, 0x04, 4, 50, 50, 0, 4, 50, 50, 0, 4},
         "Variable-length integer exceeds 16 bits"},
        {"ends before head_rest", {0, 4, 4, 50, 50, 0, 4, 50, 50, 0}, "Binary record ends early"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec::decode<Settings>(c.bytes).error(), c.message);
    }
}

TEST(DismembermentPart, StoredForm) {
    // Signed values are zigzag coded so that small negatives stay short: -1 becomes 1, 2 becomes
    // 4, and 1024 becomes 2048, written 0x80 0x10. The parent has a presence byte in front, then
    // 300 as 0xAC 0x02.
    const Part p{6, uint64_t(300), {-1, 2, 0}, {1024, 0, -1}, true};
    const Bytes bytes = codec::encode(p);
    EXPECT_EQ(bytes, (Bytes{6, 1, 0xAC, 0x02, 1, 4, 0, 0x80, 0x10, 0, 1, 1}));
    EXPECT_EQ(codec::decode<Part>(bytes).value(), p);
    // Nine bytes: index, the presence byte of an absent parent with nothing after it, three
    // velocities, three rotations and the moving flag.
    EXPECT_EQ(codec::encode(Part{}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(codec::decode<Part>(Bytes{0, 2, 0, 0, 0, 0, 0, 0, 0}).error(), "Invalid option byte 2");
    EXPECT_EQ(codec::decode<Part>(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2}).error(), "Invalid bool byte 2");
}

TEST(DismembermentSettings, JsonForm) {
    Settings some;
    some.enabled = true;
    some.arms = 70;
    some.head_rest = HeadRest::Left;
    Settings listed{true, 1, 2, 3, 4, true, 5, 6, 7, true, HeadRest::FaceUp};
    Settings short_list;
    short_list.enabled = true;
    short_list.stealth_head = 9;
    // An object may leave fields out, order them freely and carry unknown keys, whose nested
    // values are skipped. A list fills fields by position, and a short one leaves the rest at
    // their defaults, so "[true, 9]" sets only enabled and stealth_head.
    morvek_test::expect_json_reads<Settings>({
        {"{}", Settings{}},
        {R"({"head_rest": "Left", "unknown": [1, {"x": 2}], "arms": 70, "enabled": true})", some},
        {R"({"head_rest": {"Left": null}, "arms": 70, "enabled": true})", some},
        {R"([true, 1, 2, 3, 4, true, 5, 6, 7, true, "FaceUp"])", listed},
        {"[true, 9]", short_list},
        // Read as written; the validation clamps later.
        {R"({"player_right_arm": 65535})", [] {
             Settings s;
             s.player_right_arm = 65535;
             return s;
         }()},
    });
    // Reading is strict where a value would be ambiguous or lost: a repeated key, a list element
    // too many, a number that does not fit 16 bits. A chance of 65535 still reads, as it fits the
    // type.
    morvek_test::expect_json_refused<Settings>({
        {R"({"head_rest": "Sideways"})",
         "unknown variant `Sideways`, expected one of `Tumble`, `FaceUp`, `Left`, `Right`, `Varied` at line 1 "
         "column 24"},
        {R"([true, 1, 2, 3, 4, true, 5, 6, 7, true, "FaceUp", 8])", "trailing characters at line 1 column 51"},
        {R"({"arms": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 14"},
        {R"({"arms": 1, "arms": 2})", "duplicate field `arms` at line 1 column 18"},
    });

    const codec::Json j = codec::to_json(Settings{});
    std::vector<std::string> keys;
    // Iteration follows the order of writing, so this also pins the key order, which is the same
    // field order as in the binary form.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "stealth_head", "dive_head", "arms", "right_arm", "player",
                                              "player_head", "player_arms", "player_right_arm", "execution_scene",
                                              "head_rest"}));
    EXPECT_EQ(j["head_rest"], "Varied");
}

TEST(DismembermentPart, JsonForm) {
    const codec::Json j = codec::to_json(Part{6, uint64_t(300), {-1, 2, 0}, {1024, 0, -1}, true});
    EXPECT_EQ(j, codec::Json::parse(
                     R"({"index": 6, "parent": 300, "velocity": [-1, 2, 0], "rotation": [1024, 0, -1], "moving": true})"));
    EXPECT_EQ(codec::to_json(Part{})["parent"], nullptr);
}

// The labels are looked up by enum value, and that value is also the stored variant index.
// Reordering the enum would mislabel the choices and change the meaning of saved settings.
TEST(HeadRest, LabelsInIndexOrder) {
    EXPECT_EQ(head_rest_labels()[size_t(HeadRest::Tumble)], "Tumbled pose");
    EXPECT_EQ(head_rest_labels()[size_t(HeadRest::FaceUp)], "Face up");
    EXPECT_EQ(head_rest_labels()[size_t(HeadRest::Left)], "Left side");
    EXPECT_EQ(head_rest_labels()[size_t(HeadRest::Right)], "Right side");
    EXPECT_EQ(head_rest_labels()[size_t(HeadRest::Varied)], "Varied natural poses");
}

TEST(DismembermentSettings, ValidateLowersTheSevenChances) {
    // Values on both sides of the limit: 101 drops to 100, while 100 and 0 stay. The flags and
    // head_rest must come through untouched.
    Settings s{true, 101, 200, 65535, 100, true, 300, 0, 1000, true, HeadRest::Left};
    s.validate();
    EXPECT_EQ(s, (Settings{true, 100, 100, 100, 100, true, 100, 0, 100, true, HeadRest::Left}));
}

// ---------------------------------------------------------------------------
// The rules as the kit's game applies them at a death

// A guard of the kit's mission dying in front of the player, and the draws
// its death handling makes, against a generator stepped by hand.
struct KitDeath {
    Game game = morvek_test::MissionKit::shared();
    // Members are initialised in declaration order, and spawn() uses game, so game must stay
    // first. The generator is copied after the spawn, which keeps any draws made there out of the
    // count.
    size_t victim = spawn();
    random::Random hand = game.random;  // stepped by the test
    uint64_t start = game.random.calls;

    actor::Actor& a(size_t id) { return *game.roster.get_mut(id); }
    Settings& rules() { return game.combat.dismemberment; }
    // The guard stands 500 below the hero in z and faces 2048, towards +z, so it looks at the
    // hero. The edited event list is entry 0x110C - 0x1109 = 3, the one for action 0x110C; ending
    // it at frame 0 leaves the rule's own draws as the only ones in a stealth death.
    size_t spawn() {
        actor::Context ctx = game.context();
        const auto& hero = game.player_actor();
        const math::Vector3<int32_t> at{hero.position.x, hero.position.y, hero.position.z - 500};
        const size_t id = game.roster.spawn(morvek_test::kGuardKind, at, 2048, ctx).value();
        game.roster.get_mut(id)->attribute = 0;
        // The stealth kills' list: the last event at once, without gore.
        game.assets.death_events.edit()[0x110C - 0x1109] = {{0, morvek_assets::executable::kDeathEventEnd, {-1, 0}}};
        return id;
    }
    // The victim (or `id`) at frame `count` of `action`, its health gone.
    void dying(uint16_t action, int16_t count, std::optional<size_t> id = std::nullopt) {
        actor::Actor& v = a(id.value_or(victim));
        actor::Context ctx = game.context();
        ASSERT_TRUE(v.enter(ctx, action, 1).value());
        v.health = 0;
        v.motion.count = count;
        hand = game.random;
        start = game.random.calls;
    }
    morvek_assets::Status dead(std::optional<size_t> id = std::nullopt) {
        actor::Context ctx = game.context();
        actor::ActionContext actx = game.action_context();
        auto answered = a(id.value_or(victim)).dead(ctx, actx);
        if (!answered.ok()) return morvek_assets::fail(answered.error());
        return {};
    }
    // Counts from the latest dying(), not from the construction of the fixture.
    uint64_t drawn() const { return game.random.calls - start; }
};

constexpr uint64_t kGoreDraws = 6;  // two spurts on frame 5

// A chance of 4 is tested as r % 25 == 0, other values as r % 100 < chance. The two differ in
// which draws succeed: r = 50 cuts at 4 but not at 5, r = 3 cuts at 5 but not at 4.
TEST(DismembermentRules, DefaultStealthHeadIsAMultipleOf25) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        for (uint16_t chance : {4, 5}) {
            KitDeath d;
            d.rules().enabled = true;
            d.rules().stealth_head = chance;
            // The seed has to be set before dying(), which copies the generator into hand; set
            // later, hand would follow another sequence.
            d.game.random = random::Random(seed * 977);
            d.dying(0x110C, 36);
            const int32_t r = d.hand.next();
            ASSERT_TRUE(morvek_test::ran(d.dead()));
            const bool cut = chance == 4 ? r % 25 == 0 : r % 100 < 5;
            EXPECT_EQ(d.a(d.victim).severed.has_value(), cut) << seed << " " << chance << " " << r;
            // A head cut costs no draws beyond its test, since its speed comes from the victim's
            // facing, so the count is 1 either way.
            EXPECT_EQ(d.drawn(), 1u);
            if (cut) {
                const auto& part = *d.a(d.victim).severed;
                EXPECT_EQ(part.index, 2u);
                // Facing 2048 (towards +z): 100 along it, and up.
                EXPECT_EQ(part.velocity, (std::array<int16_t, 3>{0, -100, 100}));
                EXPECT_EQ(part.rotation, (std::array<int16_t, 3>{0, 2048, 0}));
                EXPECT_TRUE(part.moving);
            }
        }
    }
}

TEST(DismembermentRules, DefaultCombatArmIsAnOddDrawAndTheRightOneOnTheNext) {
    bool seen[3] = {};  // none, right, left
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        KitDeath d;
        d.rules().enabled = true;
        d.game.random = random::Random(seed * 7919);
        d.dying(0x1100, 5);
        // The combat rule applies only to the actor held in death_voice; with another one there it
        // makes no draw.
        d.game.combat.death_voice = d.victim;
        const int32_t r1 = d.hand.next();
        const bool arm = (r1 & 1) != 0;
        // The short circuit matters: the side is drawn only when an arm is cut, so hand ends
        // exactly where the rule's draws end.
        const bool right = arm && (d.hand.next() & 1) != 0;
        ASSERT_TRUE(morvek_test::ran(d.dead()));
        const auto& part = d.a(d.victim).severed;
        ASSERT_EQ(part.has_value(), arm) << seed;
        seen[!arm ? 0 : right ? 1 : 2] = true;
        // With an arm: 2 tests, 6 for the gore and 2 speeds, 10 in all. Without: 1 test and 6 for
        // the gore, 7 in all.
        EXPECT_EQ(d.drawn(), (arm ? 2 + kGoreDraws + 2 : 1 + kGoreDraws)) << seed;
        EXPECT_FALSE(d.game.combat.death_voice);
        if (!arm) continue;
        EXPECT_EQ(part->index, right ? 4u : 6u);
        // The arm's speeds: the two draws after the gore.
        random::Random speeds = d.hand;
        speeds.advance(kGoreDraws);
        // A draw of 137 gives 37 - 50 = -13. The x speed is drawn before z, and the two must stay
        // separate statements to keep that order.
        const int32_t vx = speeds.next() % 100 - 50;
        const int32_t vz = speeds.next() % 100 - 50;
        EXPECT_EQ(part->velocity, (std::array<int16_t, 3>{int16_t(vx), -100, int16_t(vz)}));
        // Equal generators prove that the cut's draws came in this order and that nothing was
        // drawn after them.
        EXPECT_EQ(speeds, d.game.random);
    }
    // Guards the loop itself: the seeds must reach all three outcomes, or a branch above could go
    // unchecked.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(DismembermentRules, WhoMayBeCutAndHowManyDraws) {
    struct Case {
        const char* name;
        // A plain function pointer, so the rows' lambdas cannot capture anything; they change the
        // fixture they are given.
        void (*edit)(KitDeath&);
        bool cut;
        uint64_t draws;  // the rule's tests and the cut's own
    };
    // Draws show how far the rules got. Kinds 0x80 and 0x8E run both arm tests and are refused
    // only then, so they cost 2 but no speeds. A part severed earlier stays in place, which is why
    // that row expects cut to be true with just 2 draws. The failed dive row pays 1 for the head,
    // 2 for the arm and its side, and 2 for the speeds.
    const Case cases[] = {
        {"chance 100 cuts and draws the side", [](KitDeath&) {}, true, 2 + 2},
        {"chance 0 still draws", [](KitDeath& d) { d.rules().arms = 0; }, false, 1},
        {"rule off: no draw", [](KitDeath& d) { d.rules().enabled = false; }, false, 0},
        {"another pending victim: no draw", [](KitDeath& d) { d.game.combat.death_voice = d.game.player; }, false,
         0},
        {"kind 0x80 never", [](KitDeath& d) { d.a(d.victim).kind = 0x80; }, false, 2},
        {"kind 0x8E never", [](KitDeath& d) { d.a(d.victim).kind = 0x8E; }, false, 2},
        {"kind 0x8F may be", [](KitDeath& d) { d.a(d.victim).kind = 0x8F; }, true, 2 + 2},
        {"kind 0xA0 skips the rules", [](KitDeath& d) { d.a(d.victim).kind = 0xA3; }, false, 0},
        {"a second part is never cut",
         [](KitDeath& d) { d.a(d.victim).severed = Part{2, std::nullopt, {}, {}, false}; }, true, 2},
        {"a dive kill tests the head first",
         [](KitDeath& d) {
             d.rules().dive_head = 100;
             d.game.player_actor().motion.action = 0x070F;
         },
         true, 1},
        {"a failed dive head test goes on to the arm",
         [](KitDeath& d) {
             d.rules().dive_head = 0;
             d.game.player_actor().motion.action = 0x0710;
         },
         true, 3 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitDeath d;
        // Chances of 100 and 0 pass or fail whatever is drawn, so these cases need no seed.
        // dive_head has no effect until a row gives the player a dive action.
        d.rules() = {true, 100, 100, 100, 100, false, 100, 100, 100, false, HeadRest::Varied};
        d.game.combat.death_voice = d.victim;
        // Runs after the common setup so that a row can override it, and before dying() so that
        // its changes are in place when counting starts.
        c.edit(d);
        d.dying(0x1100, 5);
        ASSERT_TRUE(morvek_test::ran(d.dead()));
        EXPECT_EQ(d.a(d.victim).severed.has_value(), c.cut);
        const uint64_t gore = d.a(d.victim).kind == 0xA3 ? 0 : kGoreDraws;
        EXPECT_EQ(d.drawn(), c.draws + gore);
    }
}

TEST(DismembermentRules, PlayerWithItsRuleOffDrawsButKeepsItsLimbs) {
    for (bool arm : {false, true}) {
        KitDeath d;
        // The player's own chances are 100 here, so a missing check of the player flag would show
        // up as a cut.
        d.rules() = {true, 100, 100, arm ? uint16_t(100) : uint16_t(0), 100, false, 100, 100, 100, false,
                     HeadRest::Varied};
        d.rules().dive_head = 100;
        d.dying(0x1100, 5, d.game.player);
        d.game.combat.death_voice = d.game.player;
        ASSERT_TRUE(morvek_test::ran(d.dead(d.game.player)));
        EXPECT_FALSE(d.game.player_actor().severed);
        // The dive test reads the player's own (death) action: no draw.
        EXPECT_EQ(d.drawn(), (arm ? 2u : 1u) + kGoreDraws) << arm;
    }
    // With its rule on the player's own test runs instead, once.
    KitDeath d;
    // The general chances are all 0 and only player_head is 100, so a severed head can come from
    // the player's test alone.
    d.rules() = {true, 0, 0, 0, 0, true, 100, 0, 0, false, HeadRest::Varied};
    d.dying(0x1100, 5, d.game.player);
    d.game.combat.death_voice = d.game.player;
    ASSERT_TRUE(morvek_test::ran(d.dead(d.game.player)));
    ASSERT_TRUE(d.game.player_actor().severed);
    EXPECT_EQ(d.game.player_actor().severed->index, 2u);
    EXPECT_EQ(d.drawn(), 1u + kGoreDraws);
}

TEST(DismembermentRules, LandingSpeedsBounceOrStop) {
    struct Case {
        int16_t fall;
        int16_t rebound;
        bool moving;
    };
    // The pair brackets the limit between bouncing and stopping. The fall is halved towards zero
    // and reversed: 41 gives -20 and moves on, 39 gives -19 and stops.
    for (const Case& c : {Case{41, -20, true}, Case{39, -19, false}}) {
        SCOPED_TRACE(c.fall);
        KitDeath d;
        d.game.body_tables.directions[0] = {0, 0};  // flat ground: the slide halves
        // An arm of one vertex at its origin: it rests 2 above the floor.
        auto models = d.game.assets.character_models();
        morvek_assets::model::Geometry point;
        point.vertices = {{0, 0, 0}};
        // The point goes into every character kind that has a part 4, so the victim's kind need
        // not be looked up; the size check keeps shorter bodies from being indexed past their end.
        for (auto& [kind, body] : models)
            if (body.size() > 4) body[4].geometry = {point};
        d.game.assets.models = std::make_shared<const morvek_assets::stage::CharacterModels>(std::move(models));
        d.dying(0x1100, 3);
        actor::Actor& v = d.a(d.victim);
        const size_t node = v.models[4];
        // Up is negative, so resting 2 above the floor means y = -2. At -1 the falling arm is
        // already below that height, and this frame counts as its landing.
        d.game.scene.models[node].parent = 0;
        // Just above the floor at 0, where it rests (2 above): at its ground.
        d.game.scene.models[node].set_local({math::Matrix{}.rotation, {v.position.x, -1, v.position.z}});
        // The part is placed by hand after dying(), with the rules still at their defaults, which
        // are off: a part already severed moves and lands regardless.
        v.severed = Part{4, uint64_t(3), {9, c.fall, -7}, {0, 0, 0}, true};
        ASSERT_TRUE(morvek_test::ran(d.dead()));
        const Part& p = *v.severed;
        // The slide also halves towards zero, 9 to 4 and -7 to -3; an arithmetic shift would turn
        // -7 into -4.
        EXPECT_EQ(p.velocity, (std::array<int16_t, 3>{4, c.rebound, -3}));
        EXPECT_EQ(p.moving, c.moving);
        EXPECT_EQ(p.rotation[0], 1024);  // an arm lies flat
        // One blood spurt and the landing's sound.
        EXPECT_GE(d.drawn(), 1u);
    }
}

// The defaults have enabled false, which is why the tests that expect a cut turn the rules on
// first.
TEST(DismembermentRules, NewGameStartsFromTheTable) {
    EXPECT_EQ(morvek_test::MissionKit::shared().combat.dismemberment, Settings{});
}

}  // namespace
}  // namespace morvek_core::game::dismemberment
