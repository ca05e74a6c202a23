// Logical read throughput of the disc layer over a 256 MiB synthetic image,
// 2048-byte and raw Mode 2 layouts, against `cat` of the same image file.
// "vs_cat" is the layer's time per pass divided by cat's time for the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "assets/cache.h"
#include "pc/source/disc_source.h"
#include "pc/web_export/assets.h"
#include "tests/support/files.h"
#include "tests/support/iso_builder.h"
#include "tests/support/process.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using morvek_assets::Bytes;
using morvek_assets::disc::SectorFormat;

// The 64 sectors of 2048 bytes held back, 131,072 bytes, leave room for the ISO structures around
// the file, so BIG.BIN itself has 268,304,384 bytes.
constexpr size_t kFileBytes = 256u * 1024 * 1024 - 64 * 2048;  // the image comes to 256 MiB
constexpr size_t kChunk = 1024 * 1024;

// Both layouts are built from the same ISO bytes, so the two disc runs read identical logical
// content and differ only in sector layout. The files live in `dir`, which has to outlast every
// use of the paths.
struct Images {
    morvek_test::TempDir dir;
    fs::path iso, mode2;

    Images() {
        iso = dir / "bench.iso";
        mode2 = dir / "bench.bin";
        Bytes image;
        {
            Bytes content(kFileBytes);
            uint32_t seed = 1;
            // Only one byte in each 4096 is written. The fixed seed gives the same image on every
            // run; the first value is the low byte of 1,103,527,590, which is 166.
            for (size_t i = 0; i < content.size(); i += 4096) content[i] = uint8_t(seed = seed * 1103515245u + 12345u);
            image = morvek_test::IsoBuilder().add("BIG.BIN", std::move(content)).build();
        }
        morvek_test::write_bytes(iso, image);
        morvek_test::write_bytes(mode2, morvek_test::to_mode2(image));
    }
};

// Built on the first call, then shared. The benchmarks call it ahead of their loops, so writing
// the images is never timed.
const Images& images() {
    static const Images built;
    return built;
}

const fs::path& image_for(SectorFormat format) { return format == SectorFormat::Iso ? images().iso : images().mode2; }

// Wall time of one `cat`, including the start of the shell and of cat. A nonzero exit status gives
// -1, which callers must not treat as a duration.
double cat_seconds(const fs::path& path) {
    morvek_test::RunOptions options;
    options.timeout_seconds = 300;
    const auto started = std::chrono::steady_clock::now();
    // The path travels as $0, never as shell text.
    auto result = morvek_test::run({"sh", "-c", "cat \"$0\" > /dev/null", path.string()}, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result.status == 0 ? seconds : -1;
}

// Median of three runs, after one that warms the page cache.
double cat_baseline(const fs::path& path) {
    cat_seconds(path);
    double runs[3] = {cat_seconds(path), cat_seconds(path), cat_seconds(path)};
    // A failed run sorts first as -1. With one failure the middle value is the faster of the two
    // good runs; with two or more it is -1 and there is no baseline.
    std::sort(runs, runs + 3);
    return runs[1];
}

// Opens the image, takes the cat baseline, then reads BIG.BIN from start to end once per
// iteration. The baseline comes before the loop and reads the same file, so the disc layer also
// starts with a warm page cache.
void BM_DiscLogicalRead(benchmark::State& state) {
    const auto format = static_cast<SectorFormat>(state.range(0));
    const fs::path& path = image_for(format);
    auto disc = morvek_pc::source::platform::open_disc(path);
    if (!disc) return state.SkipWithError(disc.error().c_str());
    auto file = disc->file("BIG.BIN");
    if (!file) return state.SkipWithError(file.error().c_str());
    const double cat = cat_baseline(path);
    Bytes buffer(kChunk);
    double total = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (uint64_t offset = 0; offset < file->len(); offset += kChunk) {
            // The length isn't a multiple of 1 MiB: a pass makes 255 full reads and a last one of
            // 917,504 bytes. Without the clamp the last read would ask for bytes past the end.
            const uint64_t n = std::min<uint64_t>(kChunk, file->len() - offset);
            auto read = file->read_exact_at(offset, std::span(buffer).first(n));
            if (!read.ok()) return state.SkipWithError(read.error().c_str());
        }
        benchmark::DoNotOptimize(buffer.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // Counts logical file bytes, so the raw layout gets no credit for the extra bytes of its
    // sectors.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file->len()));
    state.SetLabel(std::string(morvek_assets::disc::name(format)));
    state.counters["cat_ms"] = cat * 1000;
    // Ten passes taking 1 s in total against a cat of 0.05 s give 0.1 / 0.05 = 2, twice cat's
    // time. Without a baseline the ratio is reported as 0.
    state.counters["vs_cat"] = cat > 0 ? total / double(state.iterations()) / cat : 0;
}
BENCHMARK(BM_DiscLogicalRead)
    ->Arg(int(SectorFormat::Iso))
    ->Arg(int(SectorFormat::Mode2))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One browser page file: the bundle of 64 pages of the raw Mode 2 image
// (4 MiB) from the disc's source, then its gzip at level 6.
void BM_WebPageFile(benchmark::State& state) {
    auto disc = morvek_pc::source::platform::open_disc(images().mode2);
    if (!disc) return state.SkipWithError(disc.error().c_str());
    std::vector<uint32_t> pages(morvek_pc::web_assets::kPagesPerFile);
    // With 64 pages the numbers run from 100 to 163, a consecutive stretch away from the start of
    // the image.
    for (uint32_t i = 0; i < pages.size(); ++i) pages[i] = 100 + i;
    size_t packed = 0;
    for (auto _ : state) {
        auto bundle = morvek_assets::cache::Cache::bundle(disc->source(), pages);
        if (!bundle) return state.SkipWithError(bundle.error().c_str());
        auto file = morvek_pc::web_assets::gzip(*bundle);
        if (!file) return state.SkipWithError(file.error().c_str());
        packed = file->size();
        benchmark::DoNotOptimize(file->data());
    }
    // The rate is over the bytes before compression; the size after it is reported apart as
    // gzip_bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pages.size() * morvek_assets::cache::kPageSize));
    state.counters["gzip_bytes"] = double(packed);
}
BENCHMARK(BM_WebPageFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
