// The retail harness's file work: reading a recording observation by
// observation (10,000 records of one 2 KiB patch after the snapshot; a
// one-hour recording holds 108,000 fields), and the tape save's streamed
// digest of a 200 MiB recording with its memory peak.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/retail/observation.h"
#include "pc/retail/tape.h"
#include "tests/support/peak_memory.h"
#include "tests/support/retail_recording.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_assets::Bytes;
namespace retail = morvek_pc::retail;

constexpr size_t kObservations = 10000;
constexpr size_t kPatch = 2048;
constexpr size_t kRecordingBytes = size_t(200) << 20;

void BM_RetailReaderNext(benchmark::State& state) {
    const morvek_test::TempDir dir;
    morvek_test::RetailRecording recording;
    recording.snapshot({.field = 1}, Bytes(size_t(2) << 20, 0));
    for (size_t i = 0; i < kObservations; ++i) {
        // Patches away from the clock and seed words, each its own bytes.
        const auto offset = uint32_t(0x100000 + (i * 4096) % 0x80000);
        recording.record({.field = uint32_t(2 + i), .observed = i},
                         morvek_test::RetailRecording::patches({{offset, Bytes(kPatch, uint8_t(i))}}));
    }
    if (!recording.write(dir / "run.ram.gz")) state.SkipWithError("cannot write the recording");
    size_t read = 0;
    for (auto _ : state) {
        auto reader = retail::observation::Reader::open(dir / "run.ram.gz");
        if (!reader.ok()) {
            state.SkipWithError(reader.error().c_str());
            break;
        }
        for (;;) {
            auto next = reader->next();
            if (!next.ok()) {
                state.SkipWithError(next.error().c_str());
                return;
            }
            if (!*next) break;
            ++read;
        }
    }
    state.SetItemsProcessed(int64_t(read));
}
BENCHMARK(BM_RetailReaderNext)->Unit(benchmark::kMillisecond);

retail::tape::Tape scenario_tape() {
    retail::tape::Tape tape;
    retail::tape::Mission mission;
    mission.entry_field = 1;
    mission.updates = {{.field = 2}};
    tape.missions = {mission};
    return tape;
}

void BM_RetailTapeSaveDigest(benchmark::State& state) {
    const morvek_test::TempDir dir;
    {
        std::ofstream archive(dir / "archive.json");
        archive << R"({"fields":100,"input_sha256":"abc"})";
        std::ofstream out(dir / "run.ram.gz", std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + i / 7);
        for (size_t n = 0; n < kRecordingBytes; n += block.size()) out.write(block.data(), std::streamsize(block.size()));
    }
    const auto save = [&]() -> std::string {
        std::filesystem::remove(dir / "replay.json");
        retail::tape::Tape tape = scenario_tape();
        const auto saved = tape.save(dir / "archive.json", dir / "run.ram.gz", dir / "replay.json", true);
        return saved.ok() ? "" : saved.error();
    };
    const auto peak = morvek_test::peak_in_child(save, uint64_t(1) << 30);
    if (!peak.finished || !peak.answer.empty()) state.SkipWithError(peak.answer.c_str());
    state.counters["rss_growth_mb"] = double(peak.growth) / 1e6;
    for (auto _ : state) {
        const std::string failure = save();
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRecordingBytes));
}
BENCHMARK(BM_RetailTapeSaveDigest)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
