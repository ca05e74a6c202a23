// The second game's busiest stepping area: the playable area with the player
// and 60 guards in a ring around it, all kept active, and a full effect
// pool. The world step's and the native session's benchmarks run on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "assets/result.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_bench {

// 62 entries cycling through the busy pool's kinds.
inline morvek_core::morvek2::effects::Effects full_effect_pool() {
    const morvek_core::morvek2::effects::Effects busy = morvek_test::busy_effects();
    morvek_core::morvek2::effects::Effects full = busy;
    full.effects.clear();
    for (size_t i = 0; i < morvek_core::morvek2::effects::kPoolCapacity; ++i)
        full.effects.push_back(busy.effects[i % busy.effects.size()]);
    return full;
}

struct StepArea {
    morvek_core::morvek2::world::assets::Assets assets;
    morvek_core::morvek2::world::World world;
};

inline morvek_assets::Result<StepArea> full_cast_area() {
    const morvek_test::Morvek2Area area = morvek_test::playable_area();
    morvek_assets::morvek2::layout::Layout layout = area.layout();
    layout.start = morvek_test::kPlayerStart;
    for (int32_t i = 0; i < 60; ++i) {
        auto guard = morvek_test::placed_actor(morvek_test::kAreaGuard,
                                               {1000 * (i % 8) - 3500, 0, 1000 * (i / 8) - 3500});
        guard.program = 0x2123;
        guard.slot = size_t(i + 1);
        layout.actors.push_back(guard);
    }
    auto assets = MORVEK_TRY(area.assets());
    auto world = MORVEK_TRY(area.world(layout));
    StepArea s{std::move(assets), std::move(world)};
    s.world.keep_all_active = true;
    s.world.effects = full_effect_pool();
    return s;
}

}  // namespace morvek_bench
