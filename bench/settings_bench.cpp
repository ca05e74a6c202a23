// The settings window's rows and row edits: every page listed once, the
// largest page ("Experiment" with 30 inventory slots) listed twice as the
// window does each frame, and a step and a reset of every row the settings
// edits handle.
#include <benchmark/benchmark.h>

#include "pc/debug/debug.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"

namespace {

using namespace morvek_pc;
using settings::menu::Item;

debug::Debug with_slots(size_t count) {
    debug::Debug tools;
    for (size_t slot = 0; slot < count; ++slot)
        tools.inventory.push_back(debug::InventorySlot{debug::kInventoryNames[slot % debug::kInventoryNameCount],
                                                       slot, uint8_t(slot)});
    return tools;
}

void every_page(benchmark::State& state) {
    const settings::Settings s;
    const debug::Debug tools = with_slots(19);
    for (auto _ : state)
        for (settings::menu::Page page : settings::menu::kPages)
            benchmark::DoNotOptimize(settings::menu::rows(page, s, tools, false));
}
BENCHMARK(every_page);

void largest_page_twice(benchmark::State& state) {
    const settings::Settings s;
    const debug::Debug tools = with_slots(30);
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings::menu::rows(settings::menu::Page::Experiment, s, tools, false));
        benchmark::DoNotOptimize(settings::menu::rows(settings::menu::Page::Experiment, s, tools, false));
    }
}
BENCHMARK(largest_page_twice);

void step_and_reset_every_row(benchmark::State& state) {
    std::vector<Item> handled;
    for (size_t kind = 0; kind < Item::kKinds; ++kind) {
        settings::Settings probe;
        const Item item = Item::Kind(kind) == Item::Kind::Rumble ? Item::rumble(Item::RumbleAction(3))
                                                                  : Item(Item::Kind(kind));
        if (item.change_setting(probe, 1)) handled.push_back(item);
    }
    settings::Settings s;
    for (auto _ : state)
        for (const Item& item : handled) {
            item.change_setting(s, 1);
            item.reset_setting(s);
        }
    benchmark::DoNotOptimize(s);
    state.counters["rows"] = double(handled.size());
}
BENCHMARK(step_and_reset_every_row);

}  // namespace
