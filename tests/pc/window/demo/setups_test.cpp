// The showcase scene set-ups on the kit mission.
#include "pc/window/demo/setups.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"
#include "tests/support/sword_guard_game.h"

namespace morvek_pc::window::demo {
namespace {

namespace codec = morvek_assets::codec;
using morvek_core::game::Game;
using morvek_pc::demo::presentation::Scene;

constexpr int16_t kSwordGuard = 16;


// The indices keep the order of roster.live, and the tracking test relies on that to pair its
// first and second guard with their spots. Without a guard the result is empty, so callers that
// take front() must build a game with at least one.
std::vector<size_t> sword_guards(const Game& game) {
    std::vector<size_t> found;
    for (size_t index : game.roster.live)
        if (game.roster.get(index)->kind == kSwordGuard) found.push_back(index);
    return found;
}

// With s and c from the table, a point A ahead and B aside lies at x + ((c × B − s × A) >> 12) and
// z + ((−s × B − c × A) >> 12), while y stays as it was. At heading 1024, 1500 ahead and 700 aside
// turn x 10000 into 8500 and z −10000 into −10700.
TEST(DemoDirections, HeadingsGiveTheTablesOffsets) {
    const auto& math = morvek_test::synthetic_math();
    const Vector3<int32_t> p{10000, -50, -10000};
    struct Case {
        int16_t heading;
        Vector3<int32_t> forward_4000;  // forward 4000
        Vector3<int32_t> spot_1500_700;  // 1500 ahead, 700 aside
    };
    // s and c of the synthetic table: 0 → (0, 4096), 1024 → (4096, 0),
    // -2048 → (0, -4096), 4095 → (-6, 4096).
    const Case cases[] = {
        {0, {10000, -50, -14000}, {10700, -50, -11500}},
        {1024, {6000, -50, -10000}, {8500, -50, -10700}},
        {-2048, {10000, -50, -6000}, {9300, -50, -8500}},
        {4095, {10005, -50, -14000}, {10702, -50, -11499}},  // (6 × 700 − 4096 × 1500) >> 12 = −1499
    };
    // The heading is streamed into each failure, since both checks run for every row and the row
    // could not be told otherwise.
    for (const Case& c : cases) {
        EXPECT_EQ(forward(math, p, c.heading, 4000), c.forward_4000) << c.heading;
        EXPECT_EQ(spot(math, p, c.heading, 1500, 700), c.spot_1500_700) << c.heading;
    }
    // At the ends of the coordinate range the sums wrap as the console's do.
    const Vector3<int32_t> edge{INT32_MAX, 0, INT32_MIN};
    EXPECT_EQ(forward(math, edge, -1024, 4000).x, morvek_assets::wrap::add32(INT32_MAX, 4000));
    // This sum stays in range: facing −2048 adds 1500 to the lowest z, so the result is simply
    // 1500 above INT32_MIN.
    EXPECT_EQ(spot(math, edge, -2048, 1500, 0).z, morvek_assets::wrap::add32(INT32_MIN, 1500));
    // The product 4096 × INT32_MAX does not fit in 32 bits, so the offset comes out right only if
    // the shift works on a wider value. The final sum then wraps from INT32_MIN − INT32_MAX to 1.
    EXPECT_EQ(forward(math, edge, 0, INT32_MAX).z, morvek_assets::wrap::add32(INT32_MIN, -INT32_MAX));
}

using SetupFn = std::function<morvek_assets::Status(Game&, Scene&)>;

TEST(DemoSetups, TooFewSwordGuardsFailBeforeAnythingMoves) {
    struct Case {
        const char* name;
        SetupFn setup;
        size_t guards;
        const char* message;
    };
    // Tracking is tried with one guard as well as none, because a check for "any guard" would let
    // the single one through.
    const Case cases[] = {
        {"behavior", behavior::setup, 0, "Enemy behavior demo needs a sword guard"},
        {"bleeding", bleeding::setup, 0, "Enemy behavior demo needs a sword guard"},
        {"tracking", tracking::setup, 1, "Attack tracking demo needs two sword guards"},
        {"tracking", tracking::setup, 0, "Attack tracking demo needs two sword guards"},
    };
    for (const Case& c : cases) {
        Game game = morvek_test::sword_guard_game(c.guards);
        ASSERT_EQ(sword_guards(game).size(), c.guards) << c.name;
        // The encoded bytes stand for the game before the call, so comparing them afterwards
        // catches a set-up that changes part of the encoded state and then fails.
        const auto before = codec::encode(game);
        Scene scene;
        const auto status = c.setup(game, scene);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error(), c.message) << c.name;
        EXPECT_EQ(codec::encode(game), before) << c.name;
        EXPECT_EQ(scene, Scene{}) << c.name;
    }
}

TEST(DemoSetups, BehaviorPutsTheGuardBeforeTheHeroAndStillsEveryoneElse) {
    for (const int16_t heading : {int16_t(1024), int16_t(-700)}) {
        Game game = morvek_test::sword_guard_game(1);
        // The heading is set before the set-up runs, because the guard's spot and facing are both
        // derived from it.
        game.player_actor().rotation[1] = heading;
        // This is a copy, not a reference, so it still holds the old position when the hero is
        // compared with it after the set-up.
        const auto p = game.player_actor().position;
        const size_t guard = sword_guards(game).front();
        Scene scene;
        ASSERT_TRUE(morvek_test::ran(behavior::setup(game, scene)));
        const auto& g = *game.roster.get(guard);
        EXPECT_EQ(g.position, forward(game.math, p, heading, 4000)) << heading;
        // Adding 2048 is half a turn, so the guard faces back at the hero: 1024 gives 3072 and
        // −700 gives 1348.
        EXPECT_EQ(g.rotation[1], morvek_assets::wrap::add16(heading, 2048)) << heading;
        EXPECT_EQ(game.player_actor().position, p);
        size_t stilled = 0;
        for (size_t index : game.roster.live) {
            if (index == guard || index == game.player) continue;
            const auto& a = *game.roster.get(index);
            EXPECT_EQ(a.think, morvek_core::ai::programs::Programs::decode(0).value()) << index;
            EXPECT_EQ(a.attribute & morvek_core::actor::kSightOn, 0) << index;
            ++stilled;
        }
        // Without this count the loop above could pass by finding nobody to check.
        EXPECT_GT(stilled, 0u);  // the kit's story citizen and boss
        EXPECT_EQ(scene.partner, guard);
        EXPECT_EQ(scene.origin, p);
        EXPECT_EQ(scene.focus, (std::array<float, 3>{float(p.x), float(p.y - 700), float(p.z)}));
        EXPECT_EQ(scene.distance, 11000.0f);
        EXPECT_EQ(scene.pitch, -0.7f);
    }
}

TEST(DemoSetups, BleedingSetsTheGuardOnAVulnerableHero) {
    Game game = morvek_test::sword_guard_game(1);
    // Switched on first, so that the check for false below proves the set-up clears it.
    game.player_actor().invulnerable = true;
    const auto p = game.player_actor().position;
    const int16_t h = game.player_actor().rotation[1];
    const size_t guard = sword_guards(game).front();
    Scene scene;
    ASSERT_TRUE(morvek_test::ran(bleeding::setup(game, scene)));
    const auto& g = *game.roster.get(guard);
    EXPECT_EQ(g.position, forward(game.math, p, h, 2000));
    EXPECT_EQ(g.rotation[1], morvek_assets::wrap::add16(h, 2048));
    EXPECT_EQ(g.think, morvek_core::ai::programs::Programs::decode(0x4444).value());
    // Here the guard must keep its sight, unlike the bystanders of the behavior demo, whose bit is
    // cleared.
    EXPECT_NE(g.attribute & morvek_core::actor::kSightOn, 0);
    const auto& player = game.player_actor();
    EXPECT_FALSE(player.invulnerable);
    EXPECT_EQ(player.health, 200);
    EXPECT_EQ(player.max_health, 200);
    EXPECT_EQ(scene.partner, guard);
    EXPECT_EQ(scene.distance, 7000.0f);
    EXPECT_EQ(scene.pitch, -0.7f);
}

TEST(DemoSetups, TrackingSettlesTwoGuardsAndPutsThemBack) {
    Game game = morvek_test::sword_guard_game(2);
    const auto p = game.player_actor().position;
    const int16_t h = game.player_actor().rotation[1];
    const auto guards = sword_guards(game);
    ASSERT_EQ(guards.size(), 2u);
    // The set-up runs the game forward while the guards settle, so time moves by 270 ticks
    // although the positions are put back afterwards.
    const uint64_t tick = game.tick;
    Scene scene;
    // A leftover partner is planted here, so the empty partner expected below shows that the
    // set-up resets it.
    scene.partner = 5;
    ASSERT_TRUE(morvek_test::ran(tracking::setup(game, scene)));
    // Each sparring partner settles for three seconds, then the pair together.
    EXPECT_EQ(game.tick, tick + 90 + 2 * 90);
    // The start faces 1024 (toward -x): A 1500 ahead and 700 to the side,
    // B 1100 behind and 250 to the other side.
    ASSERT_EQ(h, 1024);
    // The spots are written out by hand instead of calling spot(), which keeps this check
    // independent of it. They hold for heading 1024 alone, where ahead means −x and aside means
    // −z; the assertion above guards that.
    const Vector3<int32_t> spots[2] = {{p.x - 1500, p.y, p.z - 700}, {p.x + 1100, p.y, p.z + 250}};
    for (size_t i = 0; i < 2; ++i) {
        // The indices were taken before the set-up, so this also needs both guards to keep their
        // roster places while they settle.
        const auto& g = *game.roster.get(guards[i]);
        EXPECT_EQ(g.position, spots[i]) << i;
        EXPECT_EQ(g.rotation[1], h) << i;
        EXPECT_FALSE(g.invulnerable) << i;
        EXPECT_EQ(g.attribute & morvek_core::actor::kSightOn, 0) << i;
    }
    EXPECT_EQ(game.player_actor().position, p);
    EXPECT_EQ(game.player_actor().rotation[1], h);
    EXPECT_EQ(scene.partner, std::nullopt);
    EXPECT_EQ(scene.origin, p);
    EXPECT_EQ(scene.focus, (std::array<float, 3>{float(p.x), float(p.y - 500), float(p.z)}));
    EXPECT_EQ(scene.distance, 6500.0f);
    EXPECT_EQ(scene.pitch, -0.8f);
}

TEST(DemoSetups, EqualGamesAreStagedEqually) {
    const struct {
        const char* name;
        SetupFn setup;
    } cases[] = {{"behavior", behavior::setup}, {"bleeding", bleeding::setup}, {"tracking", tracking::setup}};
    // Two guards satisfy all three set-ups, so one starting game serves every case. It is const
    // and copied for each run, which keeps one case from affecting the next.
    const Game start = morvek_test::sword_guard_game(2);
    for (const auto& c : cases) {
        Game a = start, b = start;
        Scene sa, sb;
        ASSERT_TRUE(morvek_test::ran(c.setup(a, sa))) << c.name;
        ASSERT_TRUE(morvek_test::ran(c.setup(b, sb))) << c.name;
        EXPECT_EQ(codec::encode(a), codec::encode(b)) << c.name;
        // The number of random calls is compared on its own, so two runs that end alike after a
        // different number of calls still fail.
        EXPECT_EQ(a.random.calls, b.random.calls) << c.name;
        EXPECT_EQ(sa, sb) << c.name;
    }
}

}  // namespace
}  // namespace morvek_pc::window::demo
