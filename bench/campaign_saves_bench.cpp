// Campaign saves: opening the window on a catalog of 50 slots with their
// progress files (the wait before it shows), and the input recorder's push,
// which runs beside every main-game update.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/progress/save.h"
#include "pc/campaign_saves/menu.h"
#include "pc/recording/recorder.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// Writes the whole catalog to a temporary folder before the loop, so just the opening is timed.
// The environment variable is set first, to point the manager at that folder instead of the
// player's own saves.
void BM_CampaignSavesOpen(benchmark::State& state) {
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env({{"MORVEK_SAVE", (dir / "progress.sav").string()}});
    std::string slots = R"({"id": 0, "name": "Campaign 1"})";
    morvek_core::progress::save::Save save;
    // Starts at 1 because slot 0 is already in the list and has no numbered file; its progress
    // goes to progress.sav below. Slot 12 is named "Campaign 13" and gets progress 1 and 3.
    for (int i = 1; i < 50; ++i) {
        slots += R"(, {"id": )" + std::to_string(i) + R"(, "name": "Campaign )" + std::to_string(i + 1) + R"("})";
        save.progress.mission_progress = {int16_t(i % 11), int16_t((i * 3) % 11)};
        morvek_test::write_bytes(dir / "progress.sav.campaigns" / (std::to_string(i) + ".sav"), save.encode());
    }
    morvek_test::write_bytes(dir / "progress.sav", save.encode());
    // The next id, 50, is one past the last slot's, 49.
    morvek_test::write_text(dir / "progress.sav.campaigns/index.json",
                            R"({"version": 1, "active": 7, "next": 50, "slots": [)" + slots + "]}");
    for (auto _ : state) {
        // A new manager for each iteration, so no opening starts from the state of an earlier one.
        morvek_pc::campaign_saves::menu::Manager manager;
        if (const auto opened = manager.open(morvek_pc::campaign_saves::Game::Main); !opened.ok()) {
            state.SkipWithError(opened.error().c_str());
            // SkipWithError does not leave the function, so the return is needed.
            return;
        }
        benchmark::DoNotOptimize(manager.cards.data());
    }
    state.counters["slots"] = 50;
}
BENCHMARK(BM_CampaignSavesOpen)->Unit(benchmark::kMicrosecond);

// A played mask sequence: held directions with short presses between, so
// runs break often, as in play.
void BM_RecorderPush(benchmark::State& state) {
    morvek_test::TempDir dir;
    // Done before the recorder is created, so its messages to standard error do not reach the
    // terminal.
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    auto recorder = morvek_pc::recording::Recorder::create(dir.path(), morvek_pc::recording::Start{});
    if (!recorder.ok()) {
        state.SkipWithError(recorder.error().c_str());
        return;
    }
    uint32_t tick = 0;
    for (auto _ : state) {
        // Of each 21 ticks the first 7 hold 0x1000; the other 14 hold 0x9000, broken by 0x0080 on
        // multiples of 5. Ticks 7 to 9 give 0x9000 and tick 10 gives 0x0080.
        const uint16_t mask = (tick / 7) % 3 == 0 ? 0x1000 : (tick % 5 == 0 ? 0x0080 : 0x9000);
        if (const auto pushed = recorder->push(mask); !pushed.ok()) {
            state.SkipWithError(pushed.error().c_str());
            return;
        }
        ++tick;
    }
    (void)recorder->finish();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RecorderPush);

}  // namespace
