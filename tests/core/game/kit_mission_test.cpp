// The kit's mission played as a player plays it, through its pad: the
// hero's blade fells the guard it cuts at, and no drawn wall lets the hero
// through.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/game/game.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_core::game {
namespace {

namespace button = actor::button;
using math::Vector3;
using morvek_test::ran;

int32_t flat_distance(const actor::Actor& a, const actor::Actor& b) {
    return int32_t(std::lround(std::hypot(double(a.position.x) - b.position.x, double(a.position.z) - b.position.z)));
}

// The living guard nearest the hero.
const actor::Actor* nearest_guard(const Game& game) {
    const actor::Actor* best = nullptr;
    for (const size_t id : game.roster.live) {
        const actor::Actor* a = game.roster.get(id);
        if (!a || a->kind != morvek_test::kGuardKind || a->health <= 0) continue;
        if (!best || flat_distance(*a, game.player_actor()) < flat_distance(*best, game.player_actor())) best = a;
    }
    return best;
}

// The hero closes on the kit's guard and cuts at it whenever it stands in
// front within a blade's reach, letting Square go between cuts: the
// guard's health falls with the first blow that lands, and the hero fells it.
TEST(KitMission, TheHerosBladeFellsTheGuardItCutsAt) {
    Game game = morvek_test::MissionKit::shared();
    const actor::Actor* guard = nearest_guard(game);
    ASSERT_NE(guard, nullptr);
    const size_t id = guard->id;
    const int16_t full = guard->health;
    std::optional<uint64_t> hurt, felled;
    for (uint64_t update = 0; update < 3000 && !felled; ++update) {
        const actor::Actor* target = game.roster.get(id);
        ASSERT_NE(target, nullptr);
        const actor::Actor& hero = game.player_actor();
        ASSERT_GT(hero.health, 0) << "the guard won at update " << update;
        uint16_t pad = morvek_test::steer(hero, target->position, flat_distance(hero, *target) > 900);
        if (flat_distance(hero, *target) < 1400 && (pad & (button::kLeft | button::kRight)) == 0 && update % 8 == 0)
            pad |= button::kSquare;
        ASSERT_TRUE(ran(game.step(pad))) << update;
        target = game.roster.get(id);
        if (!hurt && target->health < full) hurt = update;
        if (target->health <= 0 || target->status == actor::state::State::Dead) felled = update;
    }
    ASSERT_TRUE(hurt) << "no cut landed";
    EXPECT_TRUE(felled) << "the guard still stands with health " << game.roster.get(id)->health;
}

// From the start the hero runs at each of the four drawn walls and on into
// it for a while: it reaches the wall and never leaves the drawn floor.
// Off until the terrain walls hold a walk: the hero stops at the wall at
// x 0 (one terrain cell in, at x -10), then is carried through it in one
// update to x -1,453, beyond the drawn floor.
TEST(KitMission, EveryDrawnWallHoldsTheHero) {
    using morvek_test::kKitSceneryNearZ;
    using morvek_test::kKitSceneryX;
    using morvek_test::kKitSceneryZ;
    const struct {
        const char* wall;
        Vector3<int32_t> beyond;
        int32_t (*gap)(const actor::Actor&);  // from the hero to the wall
    } cases[] = {
        {"x 0", {-20000, 0, -10000}, [](const actor::Actor& a) { return a.position.x; }},
        {"x 14,000", {40000, 0, -10000}, [](const actor::Actor& a) { return kKitSceneryX - a.position.x; }},
        {"z -25,000", {10000, 0, -50000}, [](const actor::Actor& a) { return a.position.z - kKitSceneryZ; }},
        {"z -1,000", {10000, 0, 20000}, [](const actor::Actor& a) { return kKitSceneryNearZ - a.position.z; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wall);
        Game game = morvek_test::MissionKit::shared();
        game.intelligence.ignore_player = true;
        int32_t nearest = INT32_MAX;
        for (uint64_t update = 0; update < 900; ++update) {
            ASSERT_TRUE(ran(game.step(morvek_test::steer(game.player_actor(), c.beyond))));
            const actor::Actor& hero = game.player_actor();
            ASSERT_TRUE(morvek_test::on_drawn_floor(hero.position)) << "update " << update << " at " << hero.position.x << ", "
                                              << hero.position.z;
            ASSERT_EQ(hero.position.y, 0) << update;
            nearest = std::min(nearest, c.gap(hero));
        }
        EXPECT_LT(nearest, 800) << "the hero never reached the wall";
    }
}

}  // namespace
}  // namespace morvek_core::game
