// A tile mission in play on the kit's tile-mission variant: the cast built
// from its placements, the activation around the player, the plates,
// launchers and crumbling floors, the timer and markers, the refused
// setups, and the whole runtime replayed and restored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/game/game_assets.h"
#include "assets/stage/mission_assets.h"
#include "assets/trial/tables.h"
#include "assets/trial/theme.h"
#include "core/ai/programs.h"
#include "core/game/game.h"
#include "core/game/trial/rules.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"
#include "tests/support/trial_files.h"

namespace morvek_core::game {
namespace tile_runtime_test {

namespace codec = morvek_assets::codec;
namespace mission = morvek_assets::trial::mission;
using mission::Objective;
using mission::Placement;
using mission::Waypoint;
using TileSetup = morvek_assets::trial::setup::Setup;
using morvek_test::MissionKit;
using morvek_test::ran;
using V3 = math::Vector3<int32_t>;

// The kit is built on the first call and shared by every test in the process, so it is handed out
// const; each test gets its own Game from it.
const MissionKit& kit() {
    static const MissionKit k;
    return k;
}

// A failed build has no Game to return, and gtest's ASSERT macros cannot be used in a function
// that returns a value. The error is therefore recorded first and the process then aborted, which
// ends the remaining tests too. Tests that expect a refusal must call kit().tile_game directly.
Game made(TileSetup setup, uint32_t seed = 1, uint16_t hero = 0) {
    auto g = kit().tile_game(std::move(setup), seed, hero);
    if (!g.ok()) {
        ADD_FAILURE() << g.error();
        std::abort();
    }
    return std::move(g).value();
}

// The player on (5, 5), then these.
TileSetup setup_of(Objective objective, std::vector<Placement> placements) {
    // The player takes position 0, so entry k of the given list becomes placement k + 1 and, in a
    // fresh game, roster position k + 1. The tests index nth() by that rule.
    return MissionKit::tile_setup(objective, std::move(placements));
}

// A placement far from the player (asleep after the first activation).
Placement aside(int16_t kind = morvek_test::kGuardKind) { return Placement{kind, {30, 30}, {}}; }

// Positions count through the roster's live list, with the player at 0. A position past the end
// throws from at(), but the looked-up pointer is dereferenced unchecked, so the id must still name
// an actor that is present.
actor::Actor& nth(Game& g, size_t position) { return *g.roster.get_mut(g.roster.live.at(position)); }

// Sleep shows in two places that must agree: the dormant bit on the actor and the cleared slot
// flag on its first model. Testing the bit alone would miss a sleeper whose body still holds its
// box.
bool asleep(const Game& g, const actor::Actor& a) {
    return (a.attribute & actor::kDormant) != 0 && !(g.scene.models[a.models.front()].flags & scene::kHasSlot);
}

// An actor's place is stored both in the actor and in its root model's local matrix, so both are
// written. The matrix is copied first to keep its rotation, and goes back through set_local.
void put(Game& g, actor::Actor& a, V3 at) {
    a.position = at;
    math::Matrix root = g.scene.models[a.root_model].local;
    root.translation = at;
    g.scene.models[a.root_model].set_local(root);
}

// Tiles are 2000 units wide and z runs negative, so the centre of tile (5, 5) is 2000 * 5 + 1000 =
// 11000 in x and -11000 in z.
constexpr V3 kStart{11000, 0, -11000};  // tile (5, 5)

// ---------------------------------------------------------------------------
// The cast

TEST(TileMissionCast, PlacementsBecomeActorsWithTheirProgramsRoutesAndCounts) {
    using morvek_test::kBossKind, morvek_test::kCitizenKind, morvek_test::kGuardKind, morvek_test::kTileCivilianKind;
    TileSetup setup = setup_of(Objective::ReachLord, {});
    setup.mission.placements[0].kind = 99;  // the player's kind wins
    const auto A = mission::Point{0, 0}, B = mission::Point{1, 0}, C = mission::Point{1, 2};
    // Three waypoints whose last differs from the first, the case in which the route is mirrored
    // on the way back. The extra numbers on B and C are unequal so that a swap would show in the
    // packed values checked below.
    setup.mission.placements.push_back({kGuardKind, A, {{A, 0, 0}, {B, 3, 2}, {C, 0, 1}}});
    setup.mission.placements.push_back({kTileCivilianKind, {6, 6}, {}});
    setup.mission.placements.push_back({kCitizenKind, {7, 7}, {{{7, 7}, 0, 0}, {{8, 7}, 0, 0}}});
    setup.mission.placements.push_back({kBossKind, {9, 9}, {}});
    setup.mission.placements.push_back({kGuardKind, {10, 10}, {{{10, 10}, 0, 0}, {{11, 10}, 0, 0}, {{10, 10}, 0, 0}}});
    Game game = made(setup, 77);

    // By hand: a facing per placement, then the program's draws.
    random::Random r(77);
    // Each call uses up one draw, so the calls below must stay in the order in which the cast is
    // built. An odd draw gives true, which selects 0 for the option bit, and an even draw sets it.
    const auto bit = [&] { return (r.next() & 1) != 0; };
    std::vector<int16_t> facings;
    std::vector<uint16_t> words;
    // The mask keeps 0 to 4095, one full turn. Every placement makes this draw, the player
    // included, before any draw of its own program.
    const auto facing = [&] { facings.push_back(int16_t(r.next() & 0xFFF)); };
    facing();
    words.push_back(0x1111);
    facing();
    {
        // Two declarators in one declaration are evaluated left to right, so g1 takes the earlier
        // draw. Two odd draws give 3 + 0x3430 = 0x3433, two even ones give 0x1103 + 0x3430 =
        // 0x4533.
        const uint16_t g1 = bit() ? 0 : 0x100, g2 = bit() ? 0 : 0x1000;
        words.push_back(uint16_t((g1 | g2 | 3) + 0x3430));
    }
    facing();
    words.push_back(0x4644);
    facing();
    words.push_back(0x3633);
    facing();
    // The boss makes a single draw after its facing: odd gives 0x4434, even gives 0x4534. The
    // civilian and the citizen above have fixed words and draw nothing beyond their facings.
    words.push_back(uint16_t(4 | (bit() ? 0 : 0x100) | 0x4430));
    facing();
    {
        const uint16_t g1 = bit() ? 0 : 0x100, g2 = bit() ? 0 : 0x1000;
        words.push_back(uint16_t((g1 | g2 | 3) + 0x3430));
    }
    // One draw too many or too few in the build would shift all later random results of the
    // mission, so the generator's state is compared as well as the values taken from it.
    EXPECT_EQ(game.random, r) << "the cast's draws, and no other";

    ASSERT_EQ(game.roster.live.size(), 6u);
    EXPECT_EQ(game.player, game.roster.live[0]);
    const std::vector<int16_t> kinds = {0, kGuardKind, kTileCivilianKind, kCitizenKind, kBossKind, kGuardKind};
    // Without a protected target every actor watches the player's root model, and the player's own
    // target is that same model. Sight is on for everyone except the player.
    const size_t watched = nth(game, 0).root_model;
    for (size_t i = 0; i < 6; ++i) {
        const actor::Actor& a = nth(game, i);
        SCOPED_TRACE(i);
        EXPECT_EQ(a.kind, kinds[i]);
        EXPECT_EQ(a.rotation[1], facings[i]);
        EXPECT_EQ(a.think, ai::programs::Programs::decode(words[i]).value());
        EXPECT_EQ((a.attribute & actor::kSightOn) != 0, i != 0);
        EXPECT_EQ(a.target_model, watched);
    }
    // Tile (0, 0) on the floor probed from above.
    EXPECT_EQ(nth(game, 1).position, (V3{1000, 0, -1000}));

    using Point = actor::patrol::Point;
    // Points are tile centres: C at (1, 2) becomes x 3000, z -5000. The last number packs the
    // waypoint's two extras, each plus one, with the second in the high byte: 3 and 2 give 0x0304,
    // 0 and 1 give 0x0201. A waypoint with both at 0 stays 0.
    const Point a{{1000, -1000}, 500, 0}, b{{3000, -1000}, 500, 0x0304}, c{{3000, -5000}, 500, 0x0201};
    // A route is closed by a point whose last number is 0xFFFF, so each stored list is one longer
    // than the points walked.
    const Point end{{0, 0}, 0, 0xFFFF};
    const auto route = [&](size_t i) {
        const actor::Actor& x = nth(game, i);
        EXPECT_TRUE(x.attribute & 0x0008);
        EXPECT_EQ(x.patrol->next, 0u);
        EXPECT_EQ(x.patrol->steer_delay, 0);
        return x.patrol->points;
    };
    EXPECT_EQ(route(1), (std::vector<Point>{a, b, c, b, end})) << "walked back";
    EXPECT_EQ(route(3), (std::vector<Point>{{{15000, -15000}, 500, 0}, {{17000, -15000}, 500, 0}, end}))
        << "two waypoints are not mirrored";
    // The route already ends where it began, so it keeps its three points plus the terminator.
    // Mirroring it as well would have given five.
    EXPECT_EQ(route(5).size(), 4u) << "A, B, A is not walked back";
    EXPECT_FALSE(nth(game, 2).patrol);

    EXPECT_EQ(game.statistics, (setup::Statistics{2, 3, 1, 0, 0, 0}));
}

// With ProtectPrincess the enemies watch the third placement; a lord in
// second place turns the player toward it.
TEST(TileMissionCast, ProtectedTargetAndTheTurnTowardTheLord) {
    using morvek_test::kCitizenKind, morvek_test::kGuardKind, morvek_test::kTileLordKind,
        morvek_test::kTilePrincessKind;
    for (const uint32_t seed : {3u, 4u, 5u, 6u}) {
        Game game = made(setup_of(Objective::ProtectPrincess, {{kTileLordKind, {5, 8}, {}},
                                                               {kTilePrincessKind, {7, 5}, {}},
                                                               {kGuardKind, {20, 20}, {}},
                                                               {kCitizenKind, {21, 21}, {}}}),
                         seed);
        // Roster order is player, lord, princess, guard, citizen. Of these the guard alone is
        // retargeted to the princess; the citizen is no enemy and keeps watching the player.
        const size_t player_root = nth(game, 0).root_model, princess_root = nth(game, 2).root_model;
        EXPECT_EQ(nth(game, 3).target_model, princess_root);
        for (size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(nth(game, i).target_model, player_root) << i;

        // The lord is straight toward +z's opposite: the angle is 0, and a
        // facing past 2047 takes the long way to 4096.
        random::Random r(seed);
        // The player is the first placement built, so the generator's first draw is the facing it
        // had before the turn.
        const int16_t before = int16_t(r.next() & 0xFFF);
        const actor::Actor& p = nth(game, 0);
        // 0 and 4096 are the same direction, but the stored number depends on the start: a facing
        // of 3000 climbs 1096 to 4096, while one of 1000 falls to 0. The root model has to carry
        // the same angle, which the next check compares.
        EXPECT_EQ(p.rotation[1], before > 2047 ? 4096 : 0) << seed;
        EXPECT_EQ(game.scene.models[p.root_model].local.rotation, game.math.rotate_yxz({0, p.rotation[1], 0}));
    }
}

// ---------------------------------------------------------------------------
// Activation

struct Wake {
    // One activation call on four guards. Guards not listed are put far off and dormant, and
    // results are checked just for the entries in dormant_after, so a short list leaves the rest
    // untested.
    const char* name;
    Objective objective;
    bool first;
    bool identity_view;  // every actor behind the camera: off screen
    std::vector<std::pair<int32_t, bool>> guards;  // x offset from the player, dormant before
    std::vector<int16_t> health;                   // by guard, where given
    std::vector<bool> dormant_after;
};

TEST(TileMissionActivation, WakesAndSleepsByDistanceAndCount) {
    // The distances stand for three bands: 15000 is near, 17000 lies in the ring where a sleeper
    // may wake, and 21000 is far enough to put a guard to sleep. Three awake guards fill the
    // count, so a fourth in the ring sleeps or stays asleep. In the body case, a guard with health
    // 0 goes to sleep and two near sleepers wake, where the case before it wakes one.
    const std::vector<Wake> cases = {
        {"near stays asleep", Objective::ReachLord, false, false, {{15000, true}}, {}, {true}},
        {"ring wakes", Objective::ReachLord, false, false, {{17000, true}}, {}, {false}},
        {"far sleeps", Objective::ReachLord, false, false, {{21000, false}}, {}, {true}},
        {"first call: the fourth sleeps",
         Objective::ReachLord,
         true,
         false,
         {{15000, false}, {15000, false}, {15000, false}, {15000, false}},
         {},
         {false, false, false, true}},
        {"later: near ones stay",
         Objective::ReachLord,
         false,
         false,
         {{15000, false}, {15000, false}, {15000, false}, {15000, false}},
         {},
         {false, false, false, false}},
        {"later: a ring one past three sleeps",
         Objective::ReachLord,
         false,
         false,
         {{15000, false}, {15000, false}, {15000, false}, {17000, false}},
         {},
         {false, false, false, true}},
        {"no fourth wakes",
         Objective::ReachLord,
         false,
         false,
         {{15000, false}, {15000, false}, {15000, false}, {17000, true}},
         {},
         {false, false, false, true}},
        {"off screen: one near wake per budget",
         Objective::EliminateEnemies,
         false,
         true,
         {{15000, true}, {15000, true}, {60000, true}, {60000, true}},
         {},
         {false, true, true, true}},
        {"a body off screen lowers the budget",
         Objective::EliminateEnemies,
         false,
         true,
         {{15000, false}, {15000, true}, {15000, true}, {60000, true}},
         {0},
         {true, false, false, true}},
        {"on screen a near one stays asleep",
         Objective::EliminateEnemies,
         false,
         false,
         {{15000, true}, {60000, true}, {60000, true}, {60000, true}},
         {},
         {true, true, true, true}},
    };
    for (const Wake& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = made(setup_of(c.objective, {aside(), aside(), aside(), aside()}));
        // On screen: the camera far behind the player, looking along -z.
        game.camera.view = math::Matrix::identity();
        // The view has no rotation, so it just adds this translation: the player at z -11000 lands
        // at depth 89000, in front of the camera. With the plain identity view the guards keep a
        // negative z and lie behind it.
        if (!c.identity_view) game.camera.view.translation = {-kStart.x, 0, 100000};
        for (size_t k = 0; k < 4; ++k) {
            actor::Actor& g = nth(game, k + 1);
            const int32_t dx = k < c.guards.size() ? c.guards[k].first : 60000;
            // The clamp holds the far guards on the last tile, whose centre is 2000 * 31 + 1000 =
            // 63000; 11000 + 60000 would be off the map. That still leaves 52000 between them and
            // the player. The step of 10 in z keeps guards with equal offsets from sharing one
            // point.
            put(game, g, {std::min(kStart.x + dx, 63000), 0, kStart.z - int32_t(k) * 10});
            const bool dormant = k < c.guards.size() ? c.guards[k].second : true;
            // Just the dormant bit changes here; the body's slot flag stays as the setup left it.
            // For that reason the box check below is limited to guards that began dormant and
            // woke.
            g.attribute = uint16_t(dormant ? g.attribute | actor::kDormant : g.attribute & ~actor::kDormant);
            if (k < c.health.size()) g.health = c.health[k];
        }
        ASSERT_TRUE(ran(game.activate_trial(c.first)));
        for (size_t k = 0; k < c.dormant_after.size(); ++k) {
            const actor::Actor& g = nth(game, k + 1);
            EXPECT_EQ((g.attribute & actor::kDormant) != 0, c.dormant_after[k]) << k;
            if (c.dormant_after[k]) { EXPECT_TRUE(asleep(game, g)) << k; }
            // A woken body holds its box again, when it has one.
            const scene::Model& body = game.scene.models[g.models.front()];
            const bool was_dormant = k < c.guards.size() ? c.guards[k].second : true;
            if (was_dormant && !c.dormant_after[k]) {
                EXPECT_EQ((body.flags & scene::kHasSlot) != 0, body.slot.has_value()) << k;
            }
        }
    }
}

TEST(TileMissionActivation, NothingMovesOnceTheResultBegins) {
    Game game = made(setup_of(Objective::ReachLord, {aside()}));
    actor::Actor& g = nth(game, 1);
    // At this distance a sleeping guard wakes while the mission runs, as the ring case above
    // shows, so the phase set next is what keeps it dormant.
    put(game, g, {kStart.x + 17000, 0, kStart.z});
    game.trial->phase = trial::phase::Cleared{0};
    ASSERT_TRUE(ran(game.activate_trial(false)));
    EXPECT_TRUE(g.attribute & actor::kDormant);
}

// ---------------------------------------------------------------------------
// Plates and launchers

struct Plated {
    // Runs trap steps one at a time and keeps the state from just before each, so that the shot a
    // launcher fired can be made again by hand and compared.
    Game game;
    Game prior;  // as it stood before the step
    std::vector<effects::Sound> sounds;

    // One trap step at `clock`, the player standing at `at`.
    morvek_assets::Status at_clock(int32_t clock, V3 at) {
        // The trap step is called alone, without the movement and terrain contact of a full
        // update, so the clock, the player's place and a height of 0 above the floor are set by
        // hand.
        game.clock = clock;
        actor::Actor& p = game.player_actor();
        put(game, p, at);
        p.map.height = 0;
        game.effects.sounds.clear();
        // The copy is taken after the player is placed and the sounds are cleared but before the
        // step, so it differs from the result by the work of the trap step alone. expect_shot
        // depends on this order.
        prior = game;
        auto status = game.trial_traps();
        sounds = game.effects.sounds;
        return status;
    }

    // The shot the player's item request makes from `start` with the aim of
    // `angle` and `speed`, after the generator stood at `drawn`: the same
    // items and generator as the step left.
    void expect_shot(const V3& start, int16_t angle, int16_t speed, const random::Random& drawn) {
        // The shot is rebuilt on the copy, with the generator moved on past the launcher's own
        // draws. Any draws the item request makes then start from the same state as in the real
        // step, and the two generators can be compared afterwards.
        Game shot = prior;
        shot.random = drawn;
        const math::Vector3<int16_t> v = shot.math.velocity(angle, speed, 0);
        // The player is taken out of the roster because the request needs the actor and the roster
        // at the same time. It has to be put back afterwards.
        auto taken = shot.roster.take(shot.player);
        ASSERT_TRUE(taken.ok());
        actor::Context world = shot.context();
        // The target point is the start less the aimed velocity in x and z, with y at 0.
        const items::ItemRequest request{start, {start.x - v.x, 0, start.z - v.z}, items::kind::Kind::Arrow};
        EXPECT_TRUE(ran(shot.items.request(request, **taken, shot.player, shot.roster, world)));
        ASSERT_TRUE(ran(shot.roster.restore(std::move(*taken))));
        EXPECT_EQ(game.items, shot.items);
        EXPECT_EQ(game.random, shot.random);
    }
};

size_t arrows(const Game& g) {
    size_t n = 0;
    for (const auto& item : g.items.items)
        if (item.processor() && item.kind == items::kind::Kind::Arrow) ++n;
    return n;
}

TEST(TileMissionTraps, APlateFiresItsLauncherOncePerStep) {
    TileSetup setup = setup_of(Objective::ReachLord, {aside()});
    // The map is stored row by row, 32 cells per z: index 32 * 5 + 5 is the player's tile (5, 5),
    // and 32 * 3 + 8 is x 8, z 3. 0xFF marks a plate; a launcher holds its direction in the low
    // digit and its level in the high one.
    setup.cell_codes[32 * 5 + 5] = 0xFF;
    setup.cell_codes[32 * 3 + 8] = 0x21;  // direction 1, level 2
    const Game start_game = made(setup);
    Plated t{start_game, start_game, {}};
    random::Random r = t.game.random;
    // The launcher makes two draws, first for the angle and then for the speed. The generator is
    // copied before the step, so r ends up where the item request begins.
    const int32_t r1 = r.next() & 0xFF, r2 = r.next();

    ASSERT_TRUE(ran(t.at_clock(0, kStart)));
    // Direction 1 fires from 100 units beyond the tile's far x edge: 16000 + 2100 = 18100. Height
    // is negative upward, and level 2 gives 500 - 2 * 1000 = -1500.
    const V3 start{2000 * 8 + 2100, -1500, -2000 * 3 - 1000};
    ASSERT_GE(t.sounds.size(), 2u);
    EXPECT_EQ(t.sounds[0], (effects::Sound{kStart, 39}));
    EXPECT_EQ(t.sounds[1], (effects::Sound{start, 35}));
    EXPECT_EQ(t.game.trial->plate, (std::array<int16_t, 2>{5, 5}));
    EXPECT_EQ(arrows(t.game), 1u);
    // The angle is the direction times 1024 with a spread of -128 to 127. At level 2 the speed is
    // 6000, 7000 or 8000, depending on the second draw modulo 3.
    t.expect_shot(start, int16_t(1024 + r1 - 128), int16_t((2 + r2 % 3) * 1000 + 4000), r);
    // The sounds are cleared at each step, so the list checked after two steps covers the second
    // alone. The draw count covers both: a shot in either would have raised it.
    const uint64_t calls = t.game.random.calls;

    // Standing on: nothing; between the checks nothing either.
    ASSERT_TRUE(ran(t.at_clock(15, kStart)));
    ASSERT_TRUE(ran(t.at_clock(30, kStart)));
    EXPECT_TRUE(t.sounds.empty());
    EXPECT_EQ(t.game.random.calls, calls);
    // Off, then on again.
    ASSERT_TRUE(ran(t.at_clock(60, {kStart.x + 2000, 0, kStart.z})));
    EXPECT_FALSE(t.game.trial->plate);
    ASSERT_TRUE(ran(t.at_clock(90, kStart)));
    EXPECT_GE(t.sounds.size(), 2u);
    // The first arrow is still counted because these trap steps run alone and nothing moves or
    // ends the items between them.
    EXPECT_EQ(arrows(t.game), 2u);
}

TEST(TileMissionTraps, LaunchersAtEqualDistanceAreDrawnFor) {
    TileSetup setup = setup_of(Objective::ReachLord, {aside()});
    setup.cell_codes[32 * 5 + 5] = 0xFF;
    // Both launchers are two tiles from the plate and fire toward it, from 8100 and 13900, each
    // 2900 away from the player at 11000. Neither is nearer, so the choice falls to the generator.
    setup.cell_codes[32 * 5 + 3] = 0x01;  // fires from x 8,100
    setup.cell_codes[32 * 5 + 7] = 0x03;  // from x 13,900
    const Game base = made(setup);
    for (const bool later : {false, true}) {
        // The search finds a seed whose first draw has the wanted low bit: even keeps the launcher
        // met first, odd takes the later one. Both outcomes are then tested without fixing seed
        // numbers that depend on the generator.
        uint32_t seed = 1;
        while ((random::Random(seed).next() & 1) != int32_t(later)) ++seed;
        Plated t{base, base, {}};
        t.game.random = random::Random(seed);
        ASSERT_TRUE(ran(t.at_clock(0, kStart)));
        ASSERT_GE(t.sounds.size(), 2u);
        const V3 start{later ? 13900 : 8100, 500, -11000};
        EXPECT_EQ(t.sounds[1].first, start) << later;
        random::Random r(seed);
        r.next();  // the tie
        const int32_t r1 = r.next() & 0xFF, r2 = r.next();
        // At level 0 the speed is 4000 whatever the draw, since any number modulo 1 is 0, but the
        // draw is still made and has to be counted. Direction 3 aims around 3 * 1024 = 3072.
        t.expect_shot(start, int16_t(1024 * (later ? 3 : 1) + r1 - 128), int16_t(r2 % 1 * 1000 + 4000), r);
    }
}

// ---------------------------------------------------------------------------
// Crumbling floors

TileSetup crumbling(std::vector<Placement> placements = {aside()}) {
    TileSetup setup = setup_of(Objective::ReachLord, std::move(placements));
    // Each entry ties a tile to an object by its index. Object 1 lies under the player's start at
    // (5, 5), which is why the tests read index 1 in both the placements and the construction's
    // objects.
    setup.ornaments = {{{5, 6}, 0}, {{5, 5}, 1}};
    return setup;
}

TEST(TileMissionTraps, AFloorCreaksSinksAndGivesWayUnderAStandingActor) {
    Game game = made(crumbling());
    // The object's position is kept in the assets and its picture's in the scene. Both are read
    // afresh on each call, so the comparison in the loop catches a step that moves one and not the
    // other.
    const auto object = [&] { return game.assets.placements[1].position; };
    const auto model = [&] { return game.scene.models[game.construction->objects[1].model].local.translation; };
    std::vector<int32_t> creaks;  // the object's y at each creak
    std::vector<int32_t> sunk;    // the object's y after each step
    bool dropped = false;
    int32_t deepest_floor = 0;
    // The limit of 120 updates ends the loop if the floor does not give way, and the assertion
    // after it then reports the failure.
    for (int n = 0; n < 120 && !dropped; ++n) {
        const int32_t before = object()[1];
        ASSERT_TRUE(ran(game.step(0)));
        for (const auto& [at, number] : game.effects.sounds) {
            // The height before the step is the one recorded, so a creak is tied to the depth at
            // which it started: every 300 units, or six sinkings of 50.
            if (number == 38) creaks.push_back(before);
            if (number == 39) dropped = true;
        }
        if (object()[1] != before) sunk.push_back(object()[1]);
        EXPECT_EQ(model(), (V3{object()[0], object()[1], object()[2]}));
        deepest_floor = std::max(deepest_floor, game.player_actor().position.y);
    }
    ASSERT_TRUE(dropped);
    EXPECT_EQ(creaks, (std::vector<int32_t>{0, 300, 600, 900}));
    // Twenty sinkings of 50 bring the object to 1000, since y grows downward. The twenty-first
    // move puts it at 1000000, far out of the way, when the floor drops.
    ASSERT_EQ(sunk.size(), 21u);
    for (size_t k = 0; k < 20; ++k) EXPECT_EQ(sunk[k], 50 * int32_t(k + 1)) << k;
    EXPECT_EQ(sunk[20], 1000000);
    EXPECT_GE(deepest_floor, 1000) << "the player rode the floor down";
    // The tile is gone: the player falls through it (a stale probe memo
    // would keep the old floor under it).
    for (int n = 0; n < 20; ++n) ASSERT_TRUE(ran(game.step(0)));
    EXPECT_GT(game.player_actor().position.y, 1200);
}

TEST(TileMissionTraps, TwoActorsWearAFloorTwiceAsFastAndABadNodeIsAnError) {
    // The second placement starts far off and asleep. It is brought onto the player's tile below,
    // so that the first step wears nothing on its account.
    Game game = made(crumbling({{morvek_test::kTilePrincessKind, {20, 20}, {}}}));
    ASSERT_TRUE(ran(game.step(0)));  // the player's terrain contact
    actor::Actor& p = game.player_actor();
    ASSERT_TRUE(p.map.attributes & 0x1000);
    actor::Actor& other = nth(game, 1);
    put(game, other, p.position);
    // Copying the contact puts the second actor on the same terrain node without a further update,
    // which could move either of them. It must also be awake, so its dormant bit is cleared next.
    other.map = p.map;
    other.attribute &= uint16_t(~actor::kDormant);
    const uint64_t node = p.map.node;
    const int16_t before = game.assets.terrain.node(node).value().y;
    game.clock = 2;
    const int32_t object = game.assets.placements[1].position[1];
    ASSERT_TRUE(ran(game.trial_traps()));
    // Two actors sink the object by 100 where one sinks it by 50, and the terrain node under them
    // moves by 10. The ground that is probed and the object that is drawn must go down together,
    // or actors would stand above or below the visible floor.
    EXPECT_EQ(game.assets.terrain.node(node).value().y, before + 10);
    EXPECT_EQ(game.assets.placements[1].position[1], object + 100);

    // A node is a byte offset into the terrain, so the array's size is the first offset with
    // nothing behind it. The read of 16 bytes there has to come back as an error from the step,
    // not run past the end.
    const uint64_t size = game.assets.terrain.bytes.size();
    p.map.node = size;
    other.map.node = size;
    EXPECT_EQ(game.trial_traps().error(),
              "Missing asset bytes " + std::to_string(size) + "+16, length " + std::to_string(size));
}

// ---------------------------------------------------------------------------
// Timer and markers

struct Glyph {
    int16_t x;
    uint8_t glyph;
};

// Depth 2 picks the timer out of the other sprites. The glyph number is recovered from the texture
// row: glyphs are 10 high and start at 20, so row 120 is glyph 10, the separator.
std::vector<Glyph> timer_of(const Game& g) {
    std::vector<Glyph> out;
    for (const hud::Sprite& s : g.hud.sprites) {
        if (s.depth != 2) continue;
        EXPECT_EQ(s.image.height, 10);
        EXPECT_EQ(s.pivot, (std::array<uint16_t, 2>{4, 5}));
        EXPECT_EQ(s.position[1], -76);
        out.push_back({s.position[0], uint8_t((s.image.uv[1] - 20) / 10)});
    }
    return out;
}

bool operator==(const Glyph& a, const Glyph& b) { return a.x == b.x && a.glyph == b.glyph; }

TEST(TileMissionHud, TheTimerShowsMinutesAndSecondsAndBlinksAtTheLimit) {
    struct Row {
        int32_t final_clock;
        int32_t clock;
        trial::Phase phase;
        std::vector<Glyph> shown;
    };
    // Time runs at 30 updates a second, so 107970 / 30 = 3599 seconds, shown as 59:59. One update
    // less is 3598 whole seconds, 59:58, and does not blink. 1800 gives 1:00, with no leading zero
    // for the minutes.
    const std::vector<Glyph> limit = {{-24, 5}, {-12, 9}, {0, 10}, {12, 5}, {24, 9}};
    const std::vector<Row> rows = {
        {1800, 0, trial::phase::Running{}, {{-12, 1}, {0, 10}, {12, 0}, {24, 0}}},
        {107970, 0, trial::phase::Running{}, limit},
        {107970, 15, trial::phase::Running{}, {}},
        {107970, 30, trial::phase::Running{}, limit},
        {107969, 15, trial::phase::Running{}, {{-24, 5}, {-12, 9}, {0, 10}, {12, 5}, {24, 8}}},
        {1800, 0, trial::phase::Failed{trial::Reason::Spotted, 3}, {}},
        {1800, 0, trial::phase::Failed{trial::Reason::TimeUp, 3}, {{-12, 1}, {0, 10}, {12, 0}, {24, 0}}},
        {1800, 0, trial::phase::Cleared{3}, {{-12, 1}, {0, 10}, {12, 0}, {24, 0}}},
    };
    Game base = made(setup_of(Objective::ReachLord, {aside()}));
    for (const Row& row : rows) {
        // Drawing changes the game, so each row works on its own copy of the base. Sprites from
        // earlier drawing are dropped before the new ones are counted.
        Game game = base;
        game.trial->final_clock = row.final_clock;
        game.trial->phase = row.phase;
        game.clock = row.clock;
        game.hud.sprites.clear();
        game.draw_trial_hud();
        const auto shown = timer_of(game);
        EXPECT_TRUE(shown == row.shown) << row.final_clock << " at " << row.clock << ", " << shown.size()
                                        << " glyphs";
    }

    // The notice lasts its count of updates.
    Game game = base;
    // The count falls by one per drawing. From 2, the first drawing leaves 1 and the second
    // removes the notice altogether, so a finished notice is an empty optional and not one with a
    // count of 0.
    game.trial->notice = trial::Notice{"Kill", 2};
    game.draw_trial_hud();
    ASSERT_TRUE(game.trial->notice);
    EXPECT_EQ(game.trial->notice->updates, 1);
    game.draw_trial_hud();
    EXPECT_FALSE(game.trial->notice);
}

TEST(TileMissionHud, OneMarkerPerRemainingEnemyAndARecountEveryTenthUpdate) {
    using morvek_test::kCitizenKind;
    Game game = made(setup_of(Objective::EliminateEnemies, {aside(), aside(), aside(kCitizenKind), aside()}));
    nth(game, 4).status = actor::state::State::Dead;
    // -1 stands for not yet counted, which must stay distinct from 0: the goal test takes 0 as all
    // enemies beaten.
    EXPECT_EQ(game.trial->remaining, -1);

    // The count is set by hand and the clock is off the tenth update, so the drawing has to use
    // the stored number.
    game.trial->remaining = 2;
    game.clock = 1;
    game.hud.sprites.clear();
    random::Random r = game.random;
    game.draw_trial_hud();
    std::vector<hud::Sprite> markers;
    for (const auto& s : game.hud.sprites)
        if (s.depth == 1) markers.push_back(s);
    ASSERT_EQ(markers.size(), 2u);
    for (size_t j = 0; j < 2; ++j) {
        // Each marker makes one draw to pick one of three pictures, from left to right. The HUD
        // therefore takes part in the generator's sequence, and a change in the number of markers
        // alters later random results.
        const int32_t draw = r.next();
        EXPECT_EQ(markers[j].image, morvek_test::kTileMarkers[size_t(draw % 3)]) << j;
        EXPECT_EQ(markers[j].position, (std::array<int16_t, 2>{int16_t(-60 + 10 * j), 90}));
        EXPECT_EQ(markers[j].pivot, (std::array<uint16_t, 2>{3, 3}));
    }
    EXPECT_EQ(game.random, r);
    EXPECT_EQ(game.trial->remaining, 2) << "no recount off the tenth update";

    game.clock = 10;
    game.draw_trial_hud();
    EXPECT_EQ(game.trial->remaining, 2) << "two standing guards: the citizen and the dead one do not count";
    EXPECT_EQ(game.random.calls, r.calls + 2);

    // After the result no marker is drawn.
    game.trial->phase = trial::phase::Cleared{0};
    game.hud.sprites.clear();
    game.draw_trial_hud();
    EXPECT_TRUE(std::none_of(game.hud.sprites.begin(), game.hud.sprites.end(),
                             [](const hud::Sprite& s) { return s.depth == 1; }));
}

// ---------------------------------------------------------------------------
// Refused setups

TEST(TileMissionSetup, ASetupTheRuntimeCannotRunIsRefused) {
    // The edits are plain functions without captures, so they can be applied to a fresh setup and
    // again to the setup kept inside a built game. Rows that edit the mission's objective,
    // placements or routes are tried on a fresh setup alone.
    struct Case {
        const char* name;
        void (*edit)(TileSetup&);
        bool restorable;  // also checked on a restored state
    };
    const std::vector<Case> cases = {
        {"one placement", [](TileSetup& s) { s.mission.placements.resize(1); }, false},
        {"protected, two placements",
         [](TileSetup& s) {
             // The protected target is the third placement, so two are too few for this objective
             // although they are enough for ReachLord.
             s.mission.objective = Objective::ProtectPrincess;
             s.mission.placements.resize(2);
         },
         false},
        {"a short trap map", [](TileSetup& s) { s.cell_codes.resize(1000); }, true},
        {"a crumbling floor of no object", [](TileSetup& s) { s.ornaments = {{{3, 3}, 99}}; }, true},
        {"two marker pictures", [](TileSetup& s) { s.candles.resize(2); }, true},
        {"a placement off the map", [](TileSetup& s) { s.mission.placements[1].point = {32, 0}; }, false},
        {"a waypoint off the map",
         [](TileSetup& s) { s.mission.placements[1].route = {{{1, 1}, 0, 0}, {{0, -1}, 0, 0}}; },
         false},
    };
    const Game good = made(setup_of(Objective::ReachLord, {aside()}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileSetup setup = setup_of(Objective::ReachLord, {aside()});
        c.edit(setup);
        // The kit is called directly because made() would abort on the very error that is wanted
        // here.
        const auto refused = kit().tile_game(setup);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "Invalid tile-mission setup");
        if (!c.restorable) continue;
        Game restored = good;
        // The stored setup is damaged after a successful build. Encoding accepts such a state;
        // validate() and decode() each have to refuse it, or a damaged save would reach the
        // runtime.
        c.edit(*restored.assets.trial_setup);
        EXPECT_EQ(restored.validate().error(), "Invalid tile-mission setup");
        EXPECT_EQ(codec::decode<Game>(codec::encode(restored)).error(), "Invalid tile-mission setup");
    }
}

// ---------------------------------------------------------------------------
// The whole runtime

TileSetup busy() {
    using morvek_test::kGuardKind;
    // Puts patrols, a citizen, a sleeper, crumbling floors, plates and launchers into one mission,
    // so that a replay passes through as many sources of draws and saved state as possible. The
    // launchers stand at (9, 2), direction 2, level 1, and at (1, 9), direction 0, level 3.
    TileSetup setup = crumbling({{kGuardKind, {9, 5}, {{{9, 5}, 1, 2}, {{9, 8}, 0, 0}, {{12, 8}, 2, 1}}},
                             {kGuardKind, {3, 9}, {{{3, 9}, 0, 0}, {{3, 12}, 0, 0}}},
                             {morvek_test::kCitizenKind, {7, 3}, {}},
                             aside()});
    setup.cell_codes[32 * 6 + 6] = 0xFF;
    setup.cell_codes[32 * 6 + 7] = 0xFF;
    setup.cell_codes[32 * 2 + 9] = 0x12;
    setup.cell_codes[32 * 9 + 1] = 0x30;
    return setup;
}

// Updates `from` to `to` with the scripted pad.
Game played(Game game, size_t from, size_t to) {
    // The pad script is read by the absolute update number, not counted from the start of this
    // call. A game continued at `from` then gets the same input as one played through, which the
    // restore test needs. The first failed step ends the run, so one error is not reported for
    // every later update.
    for (size_t n = from; n < to; ++n) {
        const morvek_assets::Status s = game.step(morvek_test::scripted_pad(n));
        EXPECT_TRUE(ran(s)) << n;
        if (!s.ok()) break;
    }
    return game;
}

// Played twice: the same bytes and draws; saved halfway, restored and
// continued: the same bytes again.
void expect_replays_and_restores(const Game& start, size_t updates) {
    const Game once = played(start, 0, updates);
    const Game again = played(start, 0, updates);
    EXPECT_EQ(codec::encode(once), codec::encode(again));
    EXPECT_EQ(once.random, again.random);
    // Two games that did nothing would also be equal. Requiring the draws and the clock to have
    // advanced shows that the replay had something to compare.
    EXPECT_GT(once.random.calls, start.random.calls);
    EXPECT_GT(once.clock, start.clock);

    const Game half = played(start, 0, updates / 2);
    auto restored = codec::decode<Game>(codec::encode(half));
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(codec::encode(played(std::move(restored).value(), updates / 2, updates)), codec::encode(once));
}

TEST(TileMissionRun, ReplaysAndRestoresToTheSameBytes) { expect_replays_and_restores(made(busy(), 1234), 600); }

// ---------------------------------------------------------------------------
// The finish step

using morvek_test::kTileHerbKind, morvek_test::kTileLordKind, morvek_test::kTilePrincessKind;

// The second half alone, at `clock` before it.
morvek_assets::Status finish_at(Game& g, int32_t clock) {
    g.clock = clock;
    return g.trial_finish();
}

TEST(TileMissionFinish, TheClockRunsWithPenaltiesAndStopsAtTheLimit) {
    Game game = made(setup_of(Objective::ReachLord, {aside(kTileLordKind)}));
    // The first update: the clock moves in the second half only.
    ASSERT_TRUE(game.begin_update(0, drawing::Step::Normal, false).value());
    EXPECT_EQ(game.clock, 0);
    ASSERT_TRUE(ran(game.finish_recorded_update(true)));
    EXPECT_EQ(game.clock, 1);
    EXPECT_EQ(game.trial->final_clock, 1);

    struct Row {
        const char* name;
        int32_t clock;  // before the step
        setup::Statistics statistics;
        int16_t found;
        int32_t after;
        std::optional<std::string> notice;
    };
    // At 30 updates a second the penalties are 450 off for a stealth kill, 150 off for a kill, 900
    // on for a civilian and 300 on for being spotted, besides the update's own 1. So 1000 + 1 -
    // 450 - 150 = 401, while 100 + 1 - 450 is held at 0. With two penalties in one step, the
    // kill's notice is the one left standing.
    const std::vector<Row> rows = {
        {"a stealth kill and a kill", 1000, {0, 0, 0, 1, 1, 0}, 0, 401, "Kill \u22125 seconds"},
        {"held at 0", 100, {0, 0, 0, 1, 0, 0}, 0, 0, "Stealth kill \u221215 seconds"},
        {"a civilian struck", 1000, {0, 0, 0, 0, 0, 1}, 0, 1901, "Civilian +30 seconds"},
        {"spotted, not failing", 1000, {}, 1, 1301, "Spotted +10 seconds"},
        {"nothing", 1000, {}, 0, 1001, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Game g = game;
        g.statistics = row.statistics;
        g.intelligence.found = row.found;
        ASSERT_TRUE(ran(finish_at(g, row.clock)));
        EXPECT_EQ(g.clock, row.after);
        EXPECT_EQ(g.trial->final_clock, row.after);
        EXPECT_TRUE(std::holds_alternative<trial::phase::Running>(g.trial->phase));
        if (row.notice) {
            EXPECT_EQ(g.trial->notice, (trial::Notice{*row.notice, 90}));
        } else {
            EXPECT_FALSE(g.trial->notice);
        }
        // The step leaves the current counts in the baselines, including those that brought no
        // penalty.
        EXPECT_EQ(g.trial->baselines, (std::array<int16_t, 4>{row.statistics.criticals, row.statistics.murders,
                                                              row.statistics.friend_hits, row.found}));
    }

    Game limit = game;
    // The update itself takes 107969 to 107970, and reaching the limit already fails the mission.
    // The 0 is the result's own count of updates, which starts now.
    ASSERT_TRUE(ran(finish_at(limit, 107969)));
    EXPECT_EQ(limit.trial->phase, (trial::Phase{trial::phase::Failed{trial::Reason::TimeUp, 0}}));
    EXPECT_EQ(limit.trial->final_clock, 107970);
}

TEST(TileMissionFinish, SpottedInAStealthMissionFailsAtOnce) {
    TileSetup setup = setup_of(Objective::ReachLord, {aside(kTileLordKind), aside()});
    setup.mission.stealth = true;
    const Game base = made(setup);
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched);
        Game game = base;
        actor::Actor& p = game.player_actor();
        const int16_t facing = 3000;
        p.rotation[1] = facing;
        // The player's own mode bits do not make it a watcher.
        p.attribute = uint16_t((p.attribute & ~3) | 2);
        // All other actors lose their mode bits, so in the unwatched case there is nobody for the
        // player to turn to, and the facing must stay at 3000.
        for (size_t k = 1; k < game.roster.live.size(); ++k) nth(game, k).attribute &= uint16_t(~3);
        if (watched) {
            actor::Actor& w = nth(game, 2);
            put(game, w, {kStart.x, 0, kStart.z - 6000});
            w.attribute = uint16_t((w.attribute & ~3) | 2);
            // Placements made by aside() start asleep, with no slot flag on the body. It is set by
            // hand so that this actor can count as the watcher.
            game.scene.models[w.models.front()].flags |= scene::kHasSlot;
        }
        // The same count in a mission without stealth costs ten seconds, as the clock test shows.
        // Here it ends the mission at once.
        game.intelligence.found = 1;
        ASSERT_TRUE(ran(finish_at(game, 1000)));
        EXPECT_EQ(game.trial->phase, (trial::Phase{trial::phase::Failed{trial::Reason::Spotted, 0}}));
        // Straight ahead along -z is angle 0; from 3000 the turn goes the long way.
        EXPECT_EQ(p.rotation[1], watched ? 4096 : facing);
    }
}

TEST(TileMissionFinish, TheGoalRulesEveryFifteenthUpdate) {
    // Down is kept apart from Fails because the reasons differ: the player's own fall gives
    // PlayerDown, the loss of an objective actor ProtectedDied.
    enum Expect { Stays, Clears, Fails, Down };
    struct Row {
        const char* name;
        Objective objective;
        std::vector<Placement> placements;
        void (*prepare)(Game&);
        Expect expect;
        std::optional<size_t> focus;  // order position
    };
    // Reach is measured on each axis by itself: the lord at 1999 in both x and z counts, though
    // the straight line is about 2827, while exactly 2000 on one axis does not. The herb counts at
    // 2499 on both. The lord's death is noticed with the player off the floor, but the herb cannot
    // be taken there.
    const std::vector<Row> rows = {
        {"lord reached", Objective::ReachLord, {aside(kTileLordKind), aside()},
         [](Game& g) { put(g, nth(g, 1), {kStart.x + 1999, 0, kStart.z - 1999}); }, Clears, 1},
        {"lord a step too far", Objective::ReachLord, {aside(kTileLordKind)},
         [](Game& g) { put(g, nth(g, 1), {kStart.x + 2000, 0, kStart.z}); }, Stays, std::nullopt},
        {"lord dead, off the floor", Objective::ReachLord, {aside(kTileLordKind)},
         [](Game& g) {
             nth(g, 1).status = actor::state::State::Dead;
             g.player_actor().map.height = 100;
         },
         Fails, 1},
        {"herb near, off the floor", Objective::FindHerb, {aside(kTileHerbKind)},
         [](Game& g) {
             put(g, nth(g, 1), kStart);
             g.player_actor().map.height = 100;
         },
         Stays, std::nullopt},
        {"herb within reach", Objective::FindHerb, {aside(kTileHerbKind)},
         [](Game& g) { put(g, nth(g, 1), {kStart.x - 2499, 0, kStart.z + 2499}); }, Clears, std::nullopt},
        {"herb while held", Objective::FindHerb, {aside(kTileHerbKind)},
         [](Game& g) {
             put(g, nth(g, 1), kStart);
             g.player_actor().status = actor::state::State::Damaged;
         },
         Stays, std::nullopt},
        {"target dead", Objective::Assassinate, {aside()},
         [](Game& g) { nth(g, 1).status = actor::state::State::Dead; }, Clears, std::nullopt},
        {"none remaining", Objective::EliminateEnemies, {aside()}, [](Game& g) { g.trial->remaining = 0; }, Clears,
         std::nullopt},
        {"not counted yet", Objective::EliminateEnemies, {aside()}, [](Game&) {}, Stays, std::nullopt},
        {"princess brought", Objective::ProtectPrincess, {aside(kTileLordKind), aside(kTilePrincessKind)},
         [](Game& g) {
             // The princess is 1000 from the lord on each axis while the player stands 9000 away,
             // so the mission clears by her distance to him and not by the player's.
             put(g, nth(g, 1), {20000, 0, -20000});
             put(g, nth(g, 2), {21000, 0, -21000});
         },
         Clears, 2},
        {"princess hurt to 0", Objective::ProtectPrincess, {aside(kTileLordKind), aside(kTilePrincessKind)},
         [](Game& g) { nth(g, 2).health = 0; }, Fails, 2},
        {"player down", Objective::ReachLord, {aside(kTileLordKind)}, [](Game& g) { g.player_actor().health = 0; },
         Down, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Game game = made(setup_of(row.objective, row.placements));
        // The height is set before the row's own preparation, which may raise it again to test a
        // player off the floor.
        game.player_actor().map.height = 0;
        row.prepare(game);
        const int16_t player_health = game.player_actor().health;
        // Off the fifteenth update nothing is tested.
        Game early = game;
        // The step moves the clock before testing it: 15 becomes 16 and is skipped, while 14
        // becomes 15 and is tested. The copy keeps this early step from changing the game used
        // below.
        ASSERT_TRUE(ran(finish_at(early, 15)));
        if (row.expect != Down) { EXPECT_TRUE(std::holds_alternative<trial::phase::Running>(early.trial->phase)); }

        ASSERT_TRUE(ran(finish_at(game, 14)));
        const trial::Phase& phase = game.trial->phase;
        switch (row.expect) {
            case Stays: EXPECT_TRUE(std::holds_alternative<trial::phase::Running>(phase)); break;
            case Clears: {
                EXPECT_EQ(phase, (trial::Phase{trial::phase::Cleared{0}}));
                EXPECT_EQ(game.player_actor().health, player_health);
                // Clearing takes the health of everyone but the player down to 0 or less, the
                // objective actors included.
                for (size_t k = 1; k < game.roster.live.size(); ++k) EXPECT_LE(nth(game, k).health, 0) << k;
                break;
            }
            case Fails:
                EXPECT_EQ(phase, (trial::Phase{trial::phase::Failed{trial::Reason::ProtectedDied, 0}}));
                break;
            case Down:
                EXPECT_EQ(phase, (trial::Phase{trial::phase::Failed{trial::Reason::PlayerDown, 0}}));
                break;
        }
        // The row names a roster position, but the state stores the actor's id, so it is looked up
        // before comparing.
        const std::optional<size_t> focus =
            row.focus ? std::optional<size_t>(game.roster.live[*row.focus]) : std::nullopt;
        EXPECT_EQ(game.trial->focus, focus);
    }
}

// The result runs for its time, then decides the mission.
TEST(TileMissionFinish, TheResultSequencesEndAfterTheirTimers) {
    struct Row {
        const char* name;
        Objective objective;
        std::vector<Placement> placements;
        trial::Phase phase;
        size_t updates;
        events::Outcome outcome;
    };
    const std::vector<Row> rows = {
        {"cleared", Objective::ReachLord, {aside(kTileLordKind)}, trial::phase::Cleared{0}, 201,
         events::Outcome::Complete},
        {"cleared, protected", Objective::ProtectPrincess, {aside(kTileLordKind), aside(kTilePrincessKind)},
         trial::phase::Cleared{0}, 400, events::Outcome::Complete},
        {"time over", Objective::ReachLord, {aside(kTileLordKind)},
         trial::phase::Failed{trial::Reason::TimeUp, 0}, 199, events::Outcome::GameOver},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Game game = made(setup_of(row.objective, row.placements));
        game.trial->phase = row.phase;
        game.trial->final_clock = 777;
        size_t n = 0;
        // The bound stops a result that does not end from hanging the test; n would then be 1000
        // and the count below would fail.
        while (game.events.outcome == events::Outcome::Running && n < 1000) {
            ASSERT_TRUE(ran(game.step(0)));
            ++n;
        }
        EXPECT_EQ(n, row.updates);
        EXPECT_EQ(game.events.outcome, row.outcome);
        // The result takes hundreds of updates, yet the clock ends at the time frozen in
        // final_clock. Otherwise the length of the closing sequence would be added to the player's
        // time.
        EXPECT_EQ(game.clock, 777);
    }
}

TEST(TileMissionFinish, TheResultStartsWithItsCueMusicAndCamera) {
    struct Row {
        const char* name;
        Objective objective;
        uint16_t hero;
        std::vector<Placement> placements;
        std::optional<trial::Signal> signal;
        std::optional<int16_t> music;  // none: drawn for
    };
    const std::vector<Row> rows = {
        {"princess, hero 1", Objective::ProtectPrincess, 1, {aside(kTileLordKind), aside(kTilePrincessKind)},
         trial::Signal{141, false}, std::nullopt},
        {"lord, hero 0", Objective::ReachLord, 0, {aside(kTileLordKind)}, trial::Signal{101, false}, std::nullopt},
        {"herb, hero 0", Objective::FindHerb, 0, {aside(kTileHerbKind)}, std::nullopt, 37},
        {"herb, hero 1", Objective::FindHerb, 1, {aside(kTileHerbKind)}, std::nullopt, 38},
        {"target", Objective::Assassinate, 0, {aside()}, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Game game = made(setup_of(row.objective, row.placements), 9, row.hero);
        // The state is passed in separately from the game, and the signal is written to this copy,
        // so the checks read `state` and not game.trial.
        trial::State state = *game.trial;
        state.phase = trial::phase::Cleared{0};
        game.stream_requests.clear();
        random::Random r = game.random;
        ASSERT_TRUE(ran(game.begin_trial_result(state, true)));
        EXPECT_EQ(state.signal, row.signal);
        EXPECT_EQ(game.intelligence.action_halt, ai::Halt::Nearby);
        EXPECT_EQ(game.camera.mode, camera::kModeCritical);
        std::vector<std::optional<int16_t>> music;
        if (row.music) {
            music = {*row.music};
        } else if (!row.signal) {
            // Where neither a signal nor fixed music applies, one draw decides: odd gives 2, even
            // gives 4. The rows with a signal request no music at all.
            music = {int16_t((r.next() & 1) ? 2 : 4)};
        }
        EXPECT_EQ(game.stream_requests, music);
        EXPECT_EQ(game.player_actor().think, ai::programs::Programs::decode(0).value());
    }

    // Time over: music 8, and the camera points unless it looks at a point.
    for (const bool look_at : {false, true}) {
        Game game = made(setup_of(Objective::ReachLord, {aside(kTileLordKind)}));
        // A camera already looking at a point keeps its mode. The other pass shows that it is
        // switched otherwise.
        if (look_at) game.camera.mode = camera::kModeLookAt;
        trial::State state = *game.trial;
        state.phase = trial::phase::Failed{trial::Reason::TimeUp, 0};
        game.stream_requests.clear();
        ASSERT_TRUE(ran(game.begin_trial_result(state, false)));
        EXPECT_EQ(game.stream_requests, (std::vector<std::optional<int16_t>>{int16_t(8)}));
        EXPECT_EQ(game.intelligence.action_halt, ai::Halt::Off);
        EXPECT_EQ(game.camera.mode, look_at ? camera::kModeLookAt : camera::kModeCritical);
    }
}

TEST(TileMissionFinish, SearchersCloseInOnASpottedPlayer) {
    const Game base = made(setup_of(Objective::ReachLord, {aside(kTileLordKind)}));
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found);
        // The first draw of the step succeeds when it is divisible by 30. Searching for a seed
        // covers both results without naming seeds that suit one generator.
        uint32_t seed = 1;
        while ((random::Random(seed).next() % 30 == 0) != found) ++seed;
        Game game = base;
        game.trial->phase = trial::phase::Failed{trial::Reason::Spotted, 5};
        game.random = random::Random(seed);
        game.player_actor().motion.action = int16_t(0x0501);
        game.effects.sounds.clear();
        ASSERT_TRUE(ran(finish_at(game, 100)));
        random::Random r(seed);
        r.next();
        std::vector<effects::Sound> sounds;
        if (found) {
            // The sound is placed on a grid around the player: a draw modulo 11 gives 0 to 10,
            // hence offsets of -5000 to 5000 in steps of 1000. x is drawn before z, and neither is
            // drawn when the first test fails.
            const int32_t x = r.next(), z = r.next();
            sounds.push_back({{kStart.x + (x % 11) * 1000 - 5000, 0, kStart.z + (z % 11) * 1000 - 5000}, 32});
        }
        r.next();  // the player's motion
        EXPECT_EQ(game.effects.sounds, sounds);
        EXPECT_EQ(game.random, r);
        EXPECT_EQ(game.trial->phase, (trial::Phase{trial::phase::Failed{trial::Reason::Spotted, 6}}));
    }
}

TEST(TileMissionFinish, ARemovedObjectiveIsAMessage) {
    Game game = made(setup_of(Objective::ReachLord, {aside(kTileLordKind)}));
    // The placement list still names the lord after his actor is gone. The goal test and the
    // running result both look him up, and each must report an error and not read a missing actor.
    ASSERT_TRUE(ran(game.remove_actor(game.roster.live[1])));
    EXPECT_EQ(finish_at(game, 14).error(), "Tile mission is missing its objective actor");
    // The failed step must leave the trial in place; the lines below go on to use it.
    EXPECT_TRUE(game.trial);
    game.trial->phase = trial::phase::Cleared{0};
    EXPECT_EQ(finish_at(game, 20).error(), "Tile mission is missing its objective actor");
}

TEST(TileMissionRun, ARunToItsResultReplaysAndRestores) {
    // The lord beside the player: reached at the first goal test.
    TileSetup setup = busy();
    // Index 1 replaces the first guard of busy(), so the lord starts on the player's tile and the
    // goal is met at the fifteenth update.
    setup.mission.placements[1] = {kTileLordKind, {5, 5}, {}};
    // The crumbling floor under the player is left out, since it would drop him during the result.
    // The one at (5, 6) stays.
    setup.ornaments = {{{5, 6}, 0}};
    const Game start = made(setup, 99);
    const auto run = [](Game game, size_t limit) {
        for (size_t n = 0; n < limit && game.events.outcome == events::Outcome::Running; ++n) {
            const morvek_assets::Status s = game.step(0);
            EXPECT_TRUE(ran(s)) << n;
            if (!s.ok()) break;
        }
        return game;
    };
    const Game once = run(start, 1000);
    const Game again = run(start, 1000);
    EXPECT_EQ(once.events.outcome, events::Outcome::Complete);
    EXPECT_EQ(codec::encode(once), codec::encode(again));
    EXPECT_EQ(once.random, again.random);

    // The goal is met at about update 15 and a cleared ReachLord result lasts about 200 more, so
    // update 150 falls inside it. The save then has to carry the result's own progress as well as
    // the mission.
    Game during = run(start, 150);
    ASSERT_TRUE(std::holds_alternative<trial::phase::Cleared>(during.trial->phase));
    Game restored = codec::decode<Game>(codec::encode(during)).value();
    EXPECT_EQ(codec::encode(run(std::move(restored), 1000)), codec::encode(run(std::move(during), 1000)));
}

// A mission from the editor's files through the real loader, played: the
// game starts from the generator state the stage build leaves.
TEST(TileMissionRun, ALoadedMissionPlaysItsPlacementsReplaysAndRestores) {
    const auto disc = kit().game_assets();
    ASSERT_TRUE(disc.ok()) << disc.error();
    const auto tables = morvek_assets::trial::Tables::load(*disc);
    ASSERT_TRUE(tables.ok()) << tables.error();
    const auto theme = morvek_assets::trial::Theme::load(*disc, 0);
    ASSERT_TRUE(theme.ok()) << theme.error();
    const auto main = kit().executable();
    ASSERT_TRUE(main.ok()) << main.error();

    mission::Mission m = mission::Mission::create(0, Objective::Assassinate, 30).value();
    // A new mission already has its first two placements, the player and one more, so these are
    // moved and the others added after them.
    m.placements[0].point = {5, 5};
    m.placements[1].point = {12, 5};
    m.placements.push_back({30, {8, 9}, {{{8, 9}, 1, 2}, {{8, 12}, 0, 0}, {{11, 12}, 2, 0}}});
    m.placements.push_back({100, {3, 3}, {}});
    *m.cell(6, 6) = {morvek_test::kTrialBit12, 0xFF};  // a plate
    *m.cell(9, 3) = {morvek_test::kTrialGround, morvek_test::kTrialCover};
    random::Random random(4321);
    // The loader draws from this generator and leaves it advanced. The same object is handed to
    // the game below, so a fresh one with the same seed would give a different cast.
    auto loaded = morvek_assets::stage::MissionAssets::load_trial(*disc, *tables, *theme, m, 0, random);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_TRUE(loaded->trial_setup);
    // The setup is copied out now because the loaded assets are moved into the game below and
    // cannot be read after that.
    const TileSetup setup = *loaded->trial_setup;
    ASSERT_EQ(setup.mission, m);
    ASSERT_EQ(setup.cell_codes.at(6 + 32 * 6), 0xFF);
    auto made_game = Game::with_random(std::move(loaded).value(), *main, 0, random);
    ASSERT_TRUE(made_game.ok()) << made_game.error();
    const Game start = std::move(made_game).value();

    // Each placement an actor in the setup's order, on its tile's centre.
    const auto& placements = setup.mission.placements;
    ASSERT_TRUE(start.trial);
    ASSERT_EQ(start.roster.live.size(), placements.size());
    EXPECT_EQ(start.player, start.roster.live[0]);
    for (size_t i = 0; i < placements.size(); ++i) {
        SCOPED_TRACE(i);
        const actor::Actor& a = *start.roster.get(start.roster.live[i]);
        EXPECT_EQ(a.kind, placements[i].kind);
        EXPECT_EQ(a.position[0], 2000 * placements[i].point.x + 1000);
        EXPECT_EQ(a.position[2], -2000 * placements[i].point.z - 1000);
        EXPECT_EQ(bool(a.patrol), !placements[i].route.empty());
    }
    // Three waypoints become four by walking back through the middle one, and the terminator makes
    // five.
    EXPECT_EQ(start.roster.get(start.roster.live[2])->patrol->points.size(), 5u) << "walked back, terminated";

    expect_replays_and_restores(start, 300);
}

}  // namespace tile_runtime_test
}  // namespace morvek_core::game
