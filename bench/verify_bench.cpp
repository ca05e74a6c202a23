// Verification throughput: the four game files of a 512 MiB Mode 2 image
// opened and hashed as `verify` does, against sha256sum reading the same image.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "assets/game/game_assets.h"
#include "pc/source/disc_source.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

using namespace morvek_assets;
using Clock = std::chrono::steady_clock;

// Builds one raw image on first use and lets both benchmarks read it. The first times opening plus
// verification and leaves its mean in a global; the second times a sha256sum process on the same
// path and divides the two means. The order of registration therefore matters: without an earlier
// verify run there is no ratio.
constexpr uint64_t kImageBytes = 512ull << 20;

struct Image {
    // Holds the directory the image is written to, so the file lasts as long as this object.
    morvek_test::TempDir dir;
    std::filesystem::path path;
    game::BuildProfile profile;
    uint64_t size = 0;
};

const Image& image() {
    static const Image* built = [] {
        auto* image = new Image;
        morvek_test::DravelDisc disc;
        // Fill DATA.VOL so that the raw image is 512 MiB.
        const uint64_t data = kImageBytes / 2352 * 2048 - 700 * 1024;
        // Whole sectors first: 536,870,912 / 2352 = 228,261, times 2,048 data bytes = 467,478,528,
        // less 716,800 leaves 466,761,728 bytes of fill.
        Bytes fill(static_cast<size_t>(data));
        uint32_t x = 1;
        // A fixed seed gives the same bytes in each run; the unsigned state wraps and its top byte
        // is kept, 1,103,527,590 >> 24 = 65 for the first.
        for (auto& b : fill) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
        disc.add_asset("FILL.BIN", std::move(fill));
        const auto files = disc.files();
        // Profile and image come from the same file list, so verification has matching contents to
        // check.
        image->profile = morvek_test::DravelDisc::profile(files);
        image->path = disc.write(image->dir.path(), files, morvek_test::SectorFormat::Mode2).image;
        image->size = std::filesystem::file_size(image->path);
        return image;
    }();
    return *built;
}

// Mean seconds per pass; 0 means the verify benchmark has not run.
double g_verify_seconds = 0;

void BM_VerifyMode2Image(benchmark::State& state) {
    const Image& img = image();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto disc = morvek_pc::source::platform::open_disc(img.path);
        auto assets = game::GameAssets::open(std::move(disc).value(), img.profile);
        const Status verified = assets.value().verify_contents();
        if (!verified.ok()) state.SkipWithError(verified.error().c_str());
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    g_verify_seconds = total / double(state.iterations());
    // Counts the whole raw image, as the sha256sum benchmark does, so the two rates compare
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.size));
}
BENCHMARK(BM_VerifyMode2Image)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Sha256sumSameImage(benchmark::State& state) {
    const Image& img = image();
    if (!morvek_test::have_tool("sha256sum")) {
        state.SkipWithError("sha256sum is not installed");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        morvek_test::RunOptions options;
        options.timeout_seconds = 600;
        const auto r = morvek_test::run({"sha256sum", img.path.string()}, options);
        if (r.status != 0) state.SkipWithError(r.err.c_str());
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double sha256sum_seconds = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(img.size));
    if (g_verify_seconds > 0) {
        // Goal: at most 1.5.
        state.counters["verify_over_sha256sum"] = g_verify_seconds / sha256sum_seconds;
        std::printf("verify takes %.2f times as long as sha256sum on the same %llu-byte image (goal: at most 1.5)\n",
                    g_verify_seconds / sha256sum_seconds, static_cast<unsigned long long>(img.size));
    }
}
// Real time, because the hashing runs in a child process whose CPU time is not this thread's.
BENCHMARK(BM_Sha256sumSameImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
