// The kit's full-cast mission with its first guard awake, watching and
// fighting, for the debug tools' tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::debug::test {

// Each Kit holds its own Game object, so a test can change it before calling tools().
struct Kit {
    morvek_core::game::Game game = morvek_test::MissionKit::shared(true);
    size_t guard = 0;

    Kit() {
        const auto found = std::find_if(game.roster.live.begin(), game.roster.live.end(), [&](size_t i) {
            return game.roster.get(i)->kind == morvek_test::kGuardKind;
        });
        if (found == game.roster.live.end()) {
            ADD_FAILURE() << "the kit has no guard";
            return;
        }
        // live lists roster indices, so the value found is the guard's index, not its place in the
        // list.
        guard = *found;
        morvek_core::actor::Actor& g = *game.roster.get_mut(guard);
        g.script_kind.reset();
        g.health = 40;
        g.scripted = false;
        g.attribute |= morvek_core::actor::kSightOn;
        g.attribute &= uint16_t(~morvek_core::actor::kDormant);
        g.think.combat = morvek_core::ai::programs::Combat::CallAid;
    }
    Debug tools() const {
        // Debug::create reads the game as it stands at this call. If it fails, the test is marked
        // failed and the caller still gets a default Debug.
        auto made = Debug::create(game);
        EXPECT_TRUE(made) << made.error();
        return made ? std::move(*made) : Debug{};
    }
};

}  // namespace morvek_pc::debug::test
