// The kit's game with a given number of sword guards in its loaded layout,
// for the showcase set-ups:
//
//     Game game = morvek_test::sword_guard_game(2);
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/mission_kit.h"

namespace morvek_test {

inline morvek_core::game::Game sword_guard_game(size_t guards) {
    MissionKit kit;
    kit.set_sword_guards(guards);
    auto game = kit.game();
    EXPECT_TRUE(game.ok()) << game.error();
    return std::move(game).value();
}

}  // namespace morvek_test
