// The second game's disc layer. Volume reads are measured against raw reads
// of the same byte ranges of VOLUME.DAT in one run: "vs_raw" is the raw
// read's time divided by the volume's (1.0 = no cost of its own). Both sides
// allocate the bytes they return, as a stage load must.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "assets/morvek2/cab.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/volume.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/pattern.h"
#include "tests/support/test_paths.h"

namespace {

namespace morvek2 = morvek_assets::morvek2;
namespace volume = morvek2::volume;
using morvek_assets::Bytes;
using morvek_test::Morvek2Disc;

constexpr size_t kResources = 256;
constexpr size_t kResourceSize = 256 * 1024;
const std::string kFolder = "o:\\cdimage\\game\\stage\\map12";

std::string resource_name(size_t i) { return "texture" + std::to_string(i) + ".arc"; }

// 256 resources of 256 KiB, written as an ISO image and opened as a user's.
struct StageDisc {
    morvek_test::TempDir dir;
    morvek2::DiscInput input;

    StageDisc() : input(build(dir)) {}
    static morvek2::DiscInput build(const morvek_test::TempDir& dir) {
        Morvek2Disc game;
        for (size_t i = 0; i < kResources; ++i)
            game.volume.add(kFolder, resource_name(i), morvek_test::pattern_bytes(kResourceSize, uint32_t(i)));
        auto files = game.files();
        const auto written = game.write(dir.path(), files, morvek_test::SectorFormat::Iso);
        return game.open(written, files).value();
    }
};

const StageDisc& stage_disc() {
    static const StageDisc built;
    return built;
}

void BM_VolumeReadAgainstRaw(benchmark::State& state) {
    const auto& input = stage_disc().input;
    const volume::Volume opened = volume::Volume::open(input).value();
    std::vector<std::string> names;
    std::vector<volume::Location> ranges;
    for (size_t i = 0; i < kResources; ++i) {
        names.push_back(resource_name(i));
        ranges.push_back(opened.directory().at({volume::hash(kFolder), volume::hash(names.back())}));
    }
    double volume_seconds = 0, raw_seconds = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        for (const std::string& name : names) {
            auto bytes = opened.read(kFolder, name);
            benchmark::DoNotOptimize(bytes);
        }
        volume_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        started = std::chrono::steady_clock::now();
        for (const volume::Location& at : ranges) {
            Bytes bytes(at.size);
            auto status = opened.file().read_exact_at(uint64_t(at.sector) * volume::kSectorSize, bytes);
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(bytes);
        }
        raw_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * 2 * kResources * kResourceSize));
    state.counters["vs_raw"] = volume_seconds > 0 ? raw_seconds / volume_seconds : 0;
    state.counters["volume_MiB_s"] = double(state.iterations() * kResources * kResourceSize) / 1048576.0 /
                                     (volume_seconds > 0 ? volume_seconds : 1);
}
BENCHMARK(BM_VolumeReadAgainstRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VolumeHash(benchmark::State& state) {
    const std::string text = "o:\\cdimage\\game\\stage\\map23\\scenery_texture_archive.arc";
    for (auto _ : state) {
        benchmark::DoNotOptimize(volume::hash(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_VolumeHash);

void BM_VolumeOpenFullDirectory(benchmark::State& state) {
    static const auto built = [] {
        Morvek2Disc game;
        for (uint32_t i = 0; i + 1 < volume::kMaxEntries; ++i) game.volume.add_raw(i * 2654435761u, i, {});
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto opened = volume::Volume::open(built);
        benchmark::DoNotOptimize(opened);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * volume::kMaxEntries));
}
BENCHMARK(BM_VolumeOpenFullDirectory)->Unit(benchmark::kMillisecond);

void BM_ExecutableVerify2MiB(benchmark::State& state) {
    static const auto built = [] {
        Morvek2Disc game;
        game.game.extend_to(morvek_test::ExeBuilder::kDefaultLoad + uint32_t(morvek2::kMaxExecutableSize - 2048));
        const auto files = game.files();
        return game.input(files);
    }();
    for (auto _ : state) {
        auto verified = morvek2::executable(built);
        if (!verified.ok()) state.SkipWithError(verified.error().c_str());
        benchmark::DoNotOptimize(verified);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * morvek2::kMaxExecutableSize));
}
BENCHMARK(BM_ExecutableVerify2MiB)->Unit(benchmark::kMillisecond);

void BM_CabMemberLastOf4096(benchmark::State& state) {
    static const Bytes bundle = [] {
        std::vector<morvek_test::CabMember> members;
        for (uint32_t i = 0; i < morvek2::kMaxCabEntries; ++i)
            members.push_back({"o:\\graphic\\motion\\bin\\mot", "m" + std::to_string(i) + ".mot", Bytes(64, 1)});
        return morvek_test::cab(members);
    }();
    for (auto _ : state) {
        auto member = morvek2::cab_member(bundle, "o:\\graphic\\motion\\bin\\mot", "m4095.mot");
        benchmark::DoNotOptimize(member);
    }
}
BENCHMARK(BM_CabMemberLastOf4096)->Unit(benchmark::kMicrosecond);

}  // namespace
