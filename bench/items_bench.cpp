// The item table's per-update drawing (30 items, each drawn as a model and
// as a sprite) and an allocation on a full table, which disposes a slot.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "core/actor/context.h"
#include "core/items/items.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
using morvek_test::ItemWorld;

void check(const morvek_assets::Status& status) {
    if (status.ok()) return;
    std::fprintf(stderr, "%s\n", status.error().c_str());
    std::abort();
}

// 30 items in view, 2,000 to 16,500 units ahead.
void fill(ItemWorld& world) {
    for (size_t s = 0; s < items::kSlots; ++s)
        world.occupy(s, items::state::Behavior{items::state::behavior::Shuriken{world.hero}},
                     items::kind::Kind::Shuriken, {int32_t(s % 5) * 300 - 600, -200, 2000 + int32_t(s) * 500});
}

void BM_ItemsDraw(benchmark::State& state) {
    ItemWorld world;
    fill(world);
    const items::SpriteLook look{effects::Plain{14, 0}, 12288, 0, 128};
    for (auto _ : state) {
        world.items.begin_tick();
        world.effects.begin_tick();
        world.drawing.bytes = 0;
        auto ctx = world.context();
        for (size_t s = 0; s < items::kSlots; ++s) {
            check(world.items.draw_model(s, s % 4, ctx));
            check(world.items.draw_sprite(world.items.items[s].model, world.items.icon_models[s % items::kIcons],
                                          look, ctx));
        }
        benchmark::DoNotOptimize(world.drawing.bytes);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(items::kSlots));
}
BENCHMARK(BM_ItemsDraw);

// The two halves apart: 30 models, then 30 sprites.
void BM_ItemsDrawModels(benchmark::State& state) {
    ItemWorld world;
    fill(world);
    for (auto _ : state) {
        world.items.begin_tick();
        world.drawing.bytes = 0;
        auto ctx = world.context();
        for (size_t s = 0; s < items::kSlots; ++s) check(world.items.draw_model(s, s % 4, ctx));
        benchmark::DoNotOptimize(world.drawing.bytes);
    }
}
BENCHMARK(BM_ItemsDrawModels);

void BM_ItemsDrawSprites(benchmark::State& state) {
    ItemWorld world;
    fill(world);
    const items::SpriteLook look{effects::Plain{14, 0}, 12288, 0, 128};
    for (auto _ : state) {
        world.items.begin_tick();
        world.effects.begin_tick();
        auto ctx = world.context();
        for (size_t s = 0; s < items::kSlots; ++s)
            check(world.items.draw_sprite(world.items.items[s].model, world.items.icon_models[s % items::kIcons],
                                          look, ctx));
        benchmark::DoNotOptimize(world.items.drawings.data());
    }
}
BENCHMARK(BM_ItemsDrawSprites);

void BM_ItemsAllocateFull(benchmark::State& state) {
    ItemWorld world;
    fill(world);
    const items::state::Behavior busy{items::state::behavior::Shuriken{world.hero}};
    for (auto _ : state) {
        auto actors = world.actors();
        auto ctx = world.context();
        const auto slot = world.items.allocate(actors, ctx);
        check(world.items.initialize(slot.value(), busy, items::kind::Kind::Shuriken, {0, 0, 3000}, world.math,
                                     world.scene));
        benchmark::DoNotOptimize(world.items.cursor);
    }
}
BENCHMARK(BM_ItemsAllocateFull);

}  // namespace
