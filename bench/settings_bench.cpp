// The settings reader: a document of 128 graphics groups read, and a 4 MiB
// nested unknown value skipped, with the peak memory the skip takes; an
// artwork pack's secondary-motion section (a map from model part to its
// rules), read once per pack load; the vibration gain of a rumble request
// and the preset recognition menus ask for while they draw; the user's
// preset library; the settings window's rows of every page and of its
// largest page, and a step and reset of every persistent row.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <map>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "bench/allocations.h"
#include "assets/json_read.h"
#include "pc/debug/debug.h"
#include "pc/settings/graphics.h"
#include "pc/settings/library.h"
#include "pc/settings/menu.h"
#include "pc/settings/presets.h"
#include "pc/settings_rows/rows.h"
#include "pc/settings_window/runtime.h"
#include "pc/settings/settings.h"
#include "pc/settings/vibration.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/sky.h"
#include "tests/support/nested_json.h"
#include "tests/support/preset_library.h"

namespace {

using namespace morvek_assets;

struct Library {
    std::vector<morvek_pc::settings::Graphics> presets;
    MORVEK_FIELDS(presets)
    static constexpr bool json_defaults = true;
};

constexpr size_t kPresets = 128;

std::string library_text() {
    Library library;
    for (size_t i = 0; i < kPresets; ++i) {
        morvek_pc::settings::Graphics g;
        g.weapon_reflections = uint16_t(i);
        g.fog_distance = uint16_t(100 + i);
        g.samples = uint32_t(1u << (i % 4));
        g.blood.marks = uint16_t(8192 + i);
        g.sky.time = uint16_t(i * 11 % 1440);
        g.lighting.directional.azimuth = uint16_t(i * 3);
        library.presets.push_back(g);
    }
    return codec::pretty(codec::to_json(library));
}

void BM_SettingsRead(benchmark::State& state) {
    const std::string text = library_text();
    for (auto _ : state) {
        auto library = codec::read_json<Library>(text);
        if (!library.ok() || library->presets.size() != kPresets) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(library);
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
    state.counters["document_bytes"] = double(text.size());
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kMillisecond);

struct Volume {
    uint16_t volume = 100;
    MORVEK_FIELDS(volume)
    static constexpr bool json_defaults = true;
};

void BM_SettingsSkipNested(benchmark::State& state) {
    // 4 MiB: arrays and objects, one level in four an object.
    morvek_test::NestedJson shape{.object_every = 4, .nulls = false};
    shape.depth = (size_t{4} << 20) / 3;
    const std::string text = R"({"unknown": )" + morvek_test::nested_json(shape) + R"(, "volume": 7})";
    int64_t peak = 0;
    for (auto _ : state) {
        morvek_bench::live_bytes = 0;
        morvek_bench::peak_bytes = 0;
        morvek_bench::counting = true;
        auto read = codec::read_json<Volume>(text);
        morvek_bench::counting = false;
        if (!read.ok() || read->volume != 7) state.SkipWithError("read failed");
        peak = std::max<int64_t>(peak, morvek_bench::peak_bytes.load());
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
    state.counters["document_bytes"] = double(text.size());
    state.counters["depth"] = double(shape.depth);
    state.counters["peak_bytes"] = double(peak);
}
BENCHMARK(BM_SettingsSkipNested)->Unit(benchmark::kMillisecond);

// Work done once per displayed frame: the precipitation direction and the
// sky clock.
void BM_WeatherDirection(benchmark::State& state) {
    constexpr morvek_pc::settings::weather::WeatherMode kModes[] = {morvek_pc::settings::weather::WeatherMode::Rain, morvek_pc::settings::weather::WeatherMode::Snow,
                                               morvek_pc::settings::weather::WeatherMode::Blizzard, morvek_pc::settings::weather::WeatherMode::Rainstorm};
    std::array<morvek_pc::settings::weather::Weather, 256> groups{};
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].mode = kModes[i % 4];
        groups[i].wind = static_cast<uint16_t>(i * 37 % 101);
        groups[i].heading = static_cast<uint16_t>(i * 71 % 360);
    }
    size_t at = 0;
    for (auto _ : state) {
        const std::array<float, 3> d = groups[at++ & 255].direction();
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_WeatherDirection);

void BM_SkyClockAdvance(benchmark::State& state) {
    morvek_pc::settings::sky::Sky group;
    group.enabled = true;
    group.speed = 120;
    morvek_pc::visuals::sky::Clock clock;
    uint64_t update = 0;
    for (auto _ : state) {
        update += 1;
        benchmark::DoNotOptimize(group);
        clock.tick(update, group);
        benchmark::DoNotOptimize(clock.minutes);
    }
}
BENCHMARK(BM_SkyClockAdvance);

void BM_DaylightAt(benchmark::State& state) {
    morvek_pc::settings::sky::Sky group;
    group.enabled = true;
    group.heading = 30;
    double minutes = 0;
    for (auto _ : state) {
        minutes += 7.25;
        benchmark::DoNotOptimize(group);
        const morvek_pc::visuals::sky::Daylight light = morvek_pc::visuals::sky::Daylight::at(minutes, group);
        benchmark::DoNotOptimize(light);
    }
}
BENCHMARK(BM_DaylightAt);
// 100 model parts of three rules each, written as a pack writes them.
std::string motion_section() {
    std::string text = "{\n";
    for (int part = 0; part < 100; ++part) {
        text += format("  \"actors/{:04}/{}\": [\n", part / 4, part % 4);
        for (int rule = 0; rule < 3; ++rule) {
            text += format(
                "    {{\"kind\": \"hair\", \"axis\": [0.0, -1.0, 0.0], \"start\": {}.5, \"end\": 161.25, "
                "\"anchor\": [0.0, -155.0, 12.5], \"limit\": 8.0, \"absolute\": false, "
                "\"materials\": [\"6302e7faed3a7db7e92b405083abe4f0\", \"bafc4375cd591e054b205aa694a2439d\"]}}{}\n",
                100 + rule, rule == 2 ? "" : ",");
        }
        text += part == 99 ? "  ]\n" : "  ],\n";
    }
    return text + "}\n";
}

void BM_MotionRulesRead(benchmark::State& state) {
    const std::string text = motion_section();
    for (auto _ : state) {
        auto rules = codec::read_json<std::map<std::string, std::vector<morvek_pc::visuals::motion::Rule>>>(text);
        if (!rules.ok()) state.SkipWithError(rules.error().c_str());
        benchmark::DoNotOptimize(rules);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["rules"] = 300;
}
BENCHMARK(BM_MotionRulesRead);

// Once per rumble request.
void BM_VibrationGain(benchmark::State& state) {
    using morvek_core::effects::RumbleAction;
    morvek_pc::settings::vibration::Vibration group;
    group.overall = 150;
    for (size_t i = 0; i < morvek_core::effects::kRumbleActions; i += 2)
        group.actions[static_cast<RumbleAction>(i)] = static_cast<uint16_t>(i * 9);
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(group);
        const float gain = group.gain(static_cast<RumbleAction>(at++ % morvek_core::effects::kRumbleActions));
        benchmark::DoNotOptimize(gain);
    }
}
BENCHMARK(BM_VibrationGain);

// While menus draw: a "Custom" group is compared with all 13 presets.
void BM_GraphicsPreset(benchmark::State& state) {
    morvek_pc::settings::Graphics custom = morvek_pc::settings::presets::preset(12);
    custom.sky.time += 1;
    uint64_t allocations = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(custom);
        const uint64_t before = morvek_bench::allocations.load();
        const uint16_t number = custom.preset();
        allocations += morvek_bench::allocations.load() - before;
        if (number != morvek_pc::settings::presets::kCustom) state.SkipWithError("recognised a preset");
        benchmark::DoNotOptimize(number);
    }
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_GraphicsPreset);

// The settings document: read at start-up and on save-state load, written
// (compact) into every save state and rewind frame, compared around edits.
morvek_pc::settings::Settings edited_document() {
    morvek_pc::settings::Settings s;
    s.set_visual_preset(10);
    s.player_model = "actors/0094";
    s.vibration.actions[morvek_core::effects::RumbleAction::Hit] = 150;
    s.subtitle_language = morvek_assets::script::Language::French;
    return s;
}

void BM_SettingsDocumentRead(benchmark::State& state) {
    const std::string text = codec::pretty(codec::to_json(edited_document()));
    for (auto _ : state) {
        auto read = codec::read_json<morvek_pc::settings::Settings>(text);
        if (!read.ok()) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
    state.counters["document_bytes"] = double(text.size());
}
BENCHMARK(BM_SettingsDocumentRead)->Unit(benchmark::kMicrosecond);

// Argument 0 the compact text of save states, 1 the pretty file.
void BM_SettingsDocumentWrite(benchmark::State& state) {
    const morvek_pc::settings::Settings s = edited_document();
    const bool pretty = state.range(0) == 1;
    for (auto _ : state) {
        const codec::Json tree = codec::to_json(s);
        std::string text = pretty ? codec::pretty(tree) : codec::compact(tree);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SettingsDocumentWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SettingsDocumentEquality(benchmark::State& state) {
    const morvek_pc::settings::Settings a = edited_document();
    const morvek_pc::settings::Settings b = edited_document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        const bool same = a == b;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_SettingsDocumentEquality);

// The user's preset library at its 128-preset limit: the settings window
// marks the current preset every frame it draws (a look equal to none, the
// worst case: every user preset compared to its end, then the built-in
// ones), and the file is read at start-up and written at every save.
void BM_LibraryCurrent(benchmark::State& state) {
    morvek_pc::settings::Settings s;
    s.set_visual_preset(12);
    s.graphics.sky.time += 1;
    // Every user look equals the settings up to the last group it compares.
    morvek_pc::settings::library::Library library = morvek_test::preset_library(128);
    for (size_t i = 0; i < library.custom.size(); ++i) {
        library.custom[i].visual = {s.graphics, s.sharp_text};
        library.custom[i].visual.graphics.post.vignette = uint16_t(1 + i % 100);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        const auto current = library.current(s);
        if (current) state.SkipWithError("recognised a preset");
        benchmark::DoNotOptimize(current);
    }
}
BENCHMARK(BM_LibraryCurrent)->Unit(benchmark::kMicrosecond);

void BM_LibraryRead(benchmark::State& state) {
    const std::string text = morvek_test::presets_json(128);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (auto _ : state) {
        auto library = morvek_pc::settings::library::read(bytes);
        if (!library.ok() || library->custom.size() != 128) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(library);
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_LibraryRead)->Unit(benchmark::kMillisecond);

void BM_LibraryText(benchmark::State& state) {
    const morvek_pc::settings::library::Library library = morvek_test::preset_library(128);
    for (auto _ : state) {
        std::string text = library.text();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_LibraryText)->Unit(benchmark::kMillisecond);

// Every row of both runtimes: `unavailable` and `help` once each per row,
// reported per row (items_processed), allocations counted.
void BM_RuntimeRows(benchmark::State& state) {
    using morvek_pc::settings::menu::Item;
    namespace runtime = morvek_pc::settings::runtime;
    std::vector<Item> items;
    for (size_t k = 0; k < Item::kKinds; ++k) items.push_back(Item(static_cast<Item::Kind>(k)));
    for (uint8_t a = 0; a < morvek_core::effects::kRumbleActions; ++a)
        items.push_back(Item::rumble(static_cast<morvek_core::effects::RumbleAction>(a)));
    constexpr std::string_view kOrdinary = "the row's own help";
    uint64_t allocations = 0;
    size_t texts = 0;
    for (auto _ : state) {
        const uint64_t before = morvek_bench::allocations.load();
        for (runtime::Runtime r : {runtime::Runtime::Main, runtime::Runtime::Native}) {
            for (const Item& item : items) {
                benchmark::DoNotOptimize(item);
                const auto reason = runtime::unavailable(r, item);
                const std::string_view help = runtime::help(r, item, kOrdinary);
                texts += reason.has_value() + (help.data() != kOrdinary.data());
                benchmark::DoNotOptimize(reason);
                benchmark::DoNotOptimize(help);
            }
        }
        allocations += morvek_bench::allocations.load() - before;
    }
    benchmark::DoNotOptimize(texts);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items.size()) * 2);
    state.counters["rows"] = double(items.size() * 2);
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_RuntimeRows);

morvek_pc::debug::Debug with_slots(size_t count) {
    morvek_pc::debug::Debug tools;
    for (size_t slot = 0; slot < count; ++slot)
        tools.inventory.push_back(morvek_pc::debug::InventorySlot{
            morvek_pc::debug::kInventoryNames[slot % morvek_pc::debug::kInventoryNameCount], slot, uint8_t(slot)});
    return tools;
}

// Every page of the settings window listed once.
void BM_MenuRowsEveryPage(benchmark::State& state) {
    const morvek_pc::settings::Settings settings;
    const morvek_pc::debug::Debug tools = with_slots(19);
    for (auto _ : state)
        for (morvek_pc::settings::menu::Page page : morvek_pc::settings::menu::kPages)
            benchmark::DoNotOptimize(morvek_pc::settings::menu::rows(page, settings, tools, false));
}
BENCHMARK(BM_MenuRowsEveryPage)->Unit(benchmark::kMicrosecond);

// The largest page, "Experiment" with 30 slots, listed twice as the window
// lists its page each frame.
void BM_MenuRowsLargestPageTwice(benchmark::State& state) {
    using morvek_pc::settings::menu::Page;
    const morvek_pc::settings::Settings settings;
    const morvek_pc::debug::Debug tools = with_slots(30);
    for (auto _ : state) {
        benchmark::DoNotOptimize(morvek_pc::settings::menu::rows(Page::Experiment, settings, tools, false));
        benchmark::DoNotOptimize(morvek_pc::settings::menu::rows(Page::Experiment, settings, tools, false));
    }
}
BENCHMARK(BM_MenuRowsLargestPageTwice)->Unit(benchmark::kMicrosecond);

// A step and a reset of every row the settings edits handle.
void BM_MenuStepAndResetEveryRow(benchmark::State& state) {
    using morvek_pc::settings::menu::Item;
    std::vector<Item> handled;
    for (size_t kind = 0; kind < Item::kKinds; ++kind) {
        morvek_pc::settings::Settings probe;
        const Item item = Item::Kind(kind) == Item::Kind::Rumble ? Item::rumble(Item::RumbleAction(3))
                                                                  : Item(Item::Kind(kind));
        if (item.change_setting(probe, 1)) handled.push_back(item);
    }
    morvek_pc::settings::Settings settings;
    for (auto _ : state)
        for (const Item& item : handled) {
            item.change_setting(settings, 1);
            item.reset_setting(settings);
        }
    benchmark::DoNotOptimize(settings);
    state.counters["rows"] = double(handled.size());
}
BENCHMARK(BM_MenuStepAndResetEveryRow)->Unit(benchmark::kMicrosecond);

}  // namespace
