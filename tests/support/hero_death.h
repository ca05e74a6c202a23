// The hero killed in play as the editor's kill gives an actor its death:
// the death motion entered and no health left, the game's own rules
// running on from there.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "core/game/game.h"

namespace morvek_test {

inline void kill_hero(morvek_core::game::Game& game) {
    auto victim = game.roster.take(game.player);
    ASSERT_TRUE(victim) << victim.error();
    auto ctx = game.context();
    auto rules = game.action_context();
    const auto killed = (*victim)->force_death(ctx, rules);
    EXPECT_TRUE(killed.ok()) << killed.error();
    ASSERT_TRUE(game.roster.restore(std::move(*victim)).ok());
}

}  // namespace morvek_test
