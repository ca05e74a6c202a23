// The queue of recent inputs: its bound, its restarts and its JSON.
#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "core/game/game.h"
#include "pc/window/diagnostics/recent_inputs.h"
#include "tests/support/mission_kit.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_core::game::Game;
using morvek_pc::window::diagnostics::Input;
using morvek_pc::window::diagnostics::RecentInputs;

// Returns by value, so each caller sets ticks, stage and player on a Game object of its own.
Game kit_game() { return morvek_test::MissionKit::shared(); }

TEST(RecentInputs, SixHundredOneUpdatesKeepTheLastSixHundredOldestFirst) {
    Game game = kit_game();
    RecentInputs recent;
    // The ticks run one past the bound: 601 records into 600 places push out tick 1, so the front
    // is tick 2 and the back is tick 601.
    for (uint64_t t = 1; t <= 601; ++t) {
        game.tick = t;
        // The buttons carry the same number as the tick, so the checks on the front show that a
        // record leaves the queue whole.
        recent.record(game, uint16_t(t));
    }
    ASSERT_EQ(recent.recent.inputs.size(), 600u);
    EXPECT_EQ(recent.recent.inputs.front().tick_before, 2u);
    EXPECT_EQ(recent.recent.inputs.front().buttons, 2u);
    EXPECT_EQ(recent.recent.inputs.back().tick_before, 601u);
    EXPECT_EQ(recent.recent.scene, game.assets.stage.index);
}

TEST(RecentInputs, TheQueueStartsOverWhenTimeDoesNotAdvanceOrTheStageChanges) {
    struct Case {
        const char* what;
        void (*change)(Game&);
    };
    // Each change is applied to a queue whose newest tick is 12. Tick 5 lies below it and tick 12
    // equals it. The stage case moves on to tick 13, which would append by itself, so there the
    // restart has to come from the stage index.
    const Case cases[] = {
        {"an earlier tick", [](Game& g) { g.tick = 5; }},
        {"the same tick", [](Game& g) { g.tick = 12; }},
        {"another stage", [](Game& g) {
             g.assets.stage.index += 1;
             g.tick = 13;
         }},
    };
    for (const Case& c : cases) {
        Game game = kit_game();
        RecentInputs recent;
        for (uint64_t t = 10; t <= 12; ++t) {
            game.tick = t;
            recent.record(game, 1);
        }
        // The three records must really be there first, or a size of 1 afterwards would prove
        // nothing.
        ASSERT_EQ(recent.recent.inputs.size(), 3u);
        c.change(game);
        // 0x40 differs from the 1 recorded before, so the front shows that the entry left is the
        // new one and not an old one.
        recent.record(game, 0x40);
        ASSERT_EQ(recent.recent.inputs.size(), 1u) << c.what;
        EXPECT_EQ(recent.recent.inputs.front().buttons, 0x40) << c.what;
        EXPECT_EQ(recent.recent.inputs.front().tick_before, game.tick) << c.what;
        EXPECT_EQ(recent.recent.scene, game.assets.stage.index) << c.what;
        EXPECT_EQ(recent.stage_id, game.assets.stage.index) << c.what;
        // The next tick appends again.
        game.tick += 1;
        recent.record(game, 0);
        EXPECT_EQ(recent.recent.inputs.size(), 2u) << c.what;
    }
}

// The fields get distinct values, negative where the field is signed, so a swapped field or a lost
// sign fails the comparison.
TEST(RecentInputs, ARecordTakesTheGameAsItIsBeforeTheUpdate) {
    Game game = kit_game();
    game.tick = 77;
    game.clock = -3;
    game.random.seed = 0xCAFEF00D;
    game.intelligence.alert = 9;
    game.intelligence.strain = -2;
    auto& player = game.player_actor();
    player.position = {100, -200, 300};
    player.health = 42;
    RecentInputs recent;
    recent.record(game, 0x1234);
    EXPECT_EQ(recent.recent.inputs.back(), (Input{77, -3, 0xCAFEF00D, 0x1234, {100, -200, 300}, 42, 9, -2}));
}

TEST(RecentInputs, TheJsonIsPythonsTextWithTheKeysInOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    namespace codec = morvek_assets::codec;
    RecentInputs empty;
    const std::string before = codec::pretty(codec::to_json(empty));
    EXPECT_EQ(before, morvek_test::python_json_dump(before, true));
    // Before the first record the scene is null while stage_id is already 0, so a reader can tell
    // an empty queue from one recorded on stage 0.
    EXPECT_EQ(before, "{\n  \"stage_id\": 0,\n  \"scene\": null,\n  \"inputs\": []\n}");

    Game game = kit_game();
    RecentInputs recent;
    game.tick = 1;
    recent.record(game, 3);
    game.tick = 2;
    // The health changes between the two records, so the -1 looked for below can come from the
    // second one alone.
    game.player_actor().health = -1;
    recent.record(game, 0xFFFF);
    const std::string text = codec::pretty(codec::to_json(recent));
    EXPECT_EQ(text, morvek_test::python_json_dump(text, true));
    // The pairs form writes objects as lists of key and value, which makes the order of the keys
    // something a text search can check.
    const auto pairs = morvek_test::python_json_pairs({codec::compact(codec::to_json(recent))});
    ASSERT_EQ(pairs.size(), 1u);
    const std::string& p = pairs[0];
    // rfind from position 0 can match at the very start only, so this is a test for a prefix.
    EXPECT_EQ(p.rfind("[[\"stage_id\",", 0), 0u) << p;
    EXPECT_NE(p.find("],[\"scene\","), std::string::npos) << p;
    EXPECT_NE(p.find("[[\"tick_before\",2],[\"clock_before\","), std::string::npos) << p;
    const std::vector<std::string> keys = {"tick_before", "clock_before", "rng_before", "buttons", "player_position",
                                           "player_health", "alert", "strain"};
    // Each search starts where the previous key was found, so a key written too early is missed
    // and fails the assertion.
    size_t at = 0;
    for (const auto& k : keys) {
        const size_t found = p.find("[\"" + k + "\"", at);
        ASSERT_NE(found, std::string::npos) << k;
        at = found;
    }
    EXPECT_EQ(p.find("last_tick"), std::string::npos);
    EXPECT_NE(p.find("[\"player_health\",-1]"), std::string::npos) << p;
}

}  // namespace
