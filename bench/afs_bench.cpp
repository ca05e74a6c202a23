// Reading the data volume's directory at its record limit (100,000 records):
// files under one folder as the real volume keeps them, the widest directory
// the path limit allows, and a chain of "@N:" references, which is refused.
#include <benchmark/benchmark.h>

#include <string>

#include "assets/afs.h"
#include "tests/support/volume_builder.h"

namespace {

using namespace morvek_assets;

enum Shape { Flat, Widest, Chain };

Bytes volume(Shape shape) {
    morvek_test::VolumeBuilder v;
    const uint32_t n = afs::kMaxEntries;
    if (shape == Flat) {
        v.directory("K:/WORK/CDIMAGE");
        for (uint32_t i = 1; i < n; ++i) v.file("@0:STAGE/F" + std::to_string(i), {});
        return v.build();
    }
    v.directory("K:/D");
    const uint32_t chained = shape == Chain ? n : 123;
    for (uint32_t i = 1; i < chained; ++i) v.directory("@" + std::to_string(i - 1) + ":D");
    for (uint32_t i = chained; i < n; ++i) v.file("@122:F" + std::to_string(i), {});
    return v.build();
}

void afs_directory(benchmark::State& state) {
    const Shape shape = Shape(state.range(0));
    const MemoryReadAt file(volume(shape));
    for (auto _ : state) {
        auto afs = afs::Afs::read(file);
        if (afs.ok() == (shape == Chain)) state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(afs);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * afs::kMaxEntries);
    state.SetLabel(shape == Flat ? "flat" : shape == Widest ? "widest" : "chain (refused)");
}
BENCHMARK(afs_directory)->Arg(Flat)->Arg(Widest)->Arg(Chain)->Unit(benchmark::kMillisecond);

}  // namespace
