#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "assets/codec.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
namespace button = actor::button;
using morvek_test::MissionKit;

// The layout's guard woken as the activation wakes an actor.
size_t woken_guard(Game& game) {
    for (size_t id : game.roster.live) {
        actor::Actor& a = *game.roster.get_mut(id);
        if (id == game.player || a.kind != morvek_test::kGuardKind) continue;
        a.attribute &= uint16_t(~actor::kDormant);
        game.scene.models.at(a.models.front()).flags |= scene::kHasSlot;
        return id;
    }
    ADD_FAILURE() << "no guard";
    return game.player;
}

TEST(EnemyControl, TheGameRunsTheControllerForEveryActor) {
    Game game = MissionKit::shared();
    const size_t guard = woken_guard(game);
    // The kit's guards watch: the first update turns left.
    ASSERT_TRUE(game.step(button::kUp).ok());
    EXPECT_EQ(game.roster.get(guard)->pad.held, button::kLeft);
    // The player's pad is the user's.
    EXPECT_EQ(game.roster.get(game.player)->pad.held, button::kUp);

    // The watch's turn lasts 12 updates; a copy plays the same.
    Game copy = MissionKit::shared();
    (void)woken_guard(copy);
    ASSERT_TRUE(copy.step(button::kUp).ok());
    for (int i = 1; i < 256; ++i) {
        ASSERT_TRUE(game.step(0).ok());
        ASSERT_TRUE(copy.step(0).ok());
        if (i < 12) {
            EXPECT_EQ(game.roster.get(guard)->pad.held & (button::kLeft | button::kRight), button::kLeft) << i;
        }
    }
    EXPECT_EQ(codec::encode(game.roster), codec::encode(copy.roster));
    EXPECT_EQ(codec::encode(game.intelligence), codec::encode(copy.intelligence));
}

// The kit's full cast with the hero standing at the start, in view of the
// guards: they notice it, draw, close in and strike, and a blow lands
// within 900 updates. Bodies pushed apart stay apart: two bodies that have
// stood still for a while never overlap their waist volumes by more than
// one update's push of each.
TEST(EnemyControl, TheKitsGuardsCloseInOnAStandingHeroAndHurtIt) {
    using actor::state::State;
    Game game = MissionKit::shared(true);
    constexpr int kSettled = 10;  // updates standing before a pair is checked
    std::map<size_t, int> standing;
    std::optional<uint64_t> attacked, hurt;
    int32_t worst = INT32_MAX;
    for (uint64_t t = 0; t < 900; ++t) {
        ASSERT_TRUE(game.step(0).ok()) << t;
        const actor::Actor& hero = *game.roster.get(game.player);
        if (!hurt && hero.health < hero.max_health) hurt = t;
        std::vector<const actor::Actor*> bodies;
        for (size_t id : game.roster.live) {
            const actor::Actor& a = *game.roster.get(id);
            if (a.health <= 0 || a.models.empty() || !game.scene.models.at(a.models[0]).slot) continue;
            bodies.push_back(&a);
            const bool stands = a.status == State::Engage || a.status == State::Normal;
            standing[id] = stands ? standing[id] + 1 : 0;
            if (!attacked && id != game.player && a.kind == morvek_test::kGuardKind && a.status == State::Attack)
                attacked = t;
        }
        for (const actor::Actor* a : bodies)
            for (const actor::Actor* b : bodies) {
                if (a->id >= b->id || standing[a->id] < kSettled || standing[b->id] < kSettled) continue;
                const auto half = [&](const actor::Actor& x) {
                    return int32_t(game.collision.slots.at(*game.scene.models.at(x.models[0]).slot).extent[0]);
                };
                // Pushed an eighth of its width (a quarter of the half) on
                // each axis an update, each body of a pair overlapping by
                // more than both pushes would have been pushed further.
                const int32_t apart = std::max(std::abs(a->position.x - b->position.x),
                                               std::abs(a->position.z - b->position.z));
                const int32_t halves = half(*a) + half(*b);
                worst = std::min(worst, apart - halves + halves / 4);
            }
    }
    ASSERT_TRUE(attacked) << "no guard struck";
    ASSERT_TRUE(hurt) << "the hero was never hurt";
    EXPECT_LE(*attacked, *hurt);
    EXPECT_GE(worst, 0) << "settled bodies stand inside each other";
}

}  // namespace
}  // namespace morvek_core::game
