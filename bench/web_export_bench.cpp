// The kit's web export (`prepare-web`, its five movies included) against
// `gzip -6` of the same image, run alternately in one process:
// `export_per_gzip` is the figure (goal: under 3). With
// MORVEK_WEB_EXPORT_BASELINE naming another build's morvek-pc, that
// program's export runs beside in the same rounds (`baseline_per_gzip`,
// `export_per_baseline`). The cores are the ones the benchmark is started
// on (taskset).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Kit {
    morvek_test::TempDir dir;
    morvek_test::KitReplayFiles files;
    std::optional<morvek_test::ProfiledProgram> program;
    // The baseline's copy beside its own data folder, when one is named.
    std::optional<std::filesystem::path> baseline;
};

// Made once and removed at exit (a kit left behind in /tmp every run).
const Kit& kit() {
    static Kit made;
    static const bool ready = [] {
        made.files = morvek_test::write_kit_replay(made.dir.path(), true);
        made.program.emplace(made.files.profile_json);
        if (const char* other = std::getenv("MORVEK_WEB_EXPORT_BASELINE"); other && *other) {
            const std::filesystem::path folder = made.dir.path() / "baseline";
            std::filesystem::create_directories(folder / "data");
            std::filesystem::copy_file(other, folder / "morvek-pc");
            morvek_test::write_text(folder / "data" / "supported-build.json", made.files.profile_json);
            made.baseline = folder / "morvek-pc";
        }
        return true;
    }();
    (void)ready;
    return made;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One export into a fresh tree; its wall time, or none on failure.
std::optional<double> export_once(const Kit& k, const std::filesystem::path& program, benchmark::State& state) {
    const std::filesystem::path home = k.dir.path() / "home";
    const std::filesystem::path tree = k.dir.path() / "tree";
    std::filesystem::remove_all(tree);
    morvek_test::RunOptions o;
    o.env = {{"HOME", home.string()},
             {"XDG_CONFIG_HOME", (home / "config").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"XDG_CACHE_HOME", (home / "cache").string()},
             {"MORVEK_DISC_CACHE", (home / "cache").string()},
             {"MORVEK_FFMPEG", std::nullopt}};
    o.timeout_seconds = 600;
    const auto start = Clock::now();
    const auto r = morvek_test::run(
        {program.string(), "prepare-web", k.files.cue.string(), tree.string()}, o);
    const double took = seconds_since(start);
    if (r.status != 0) {
        state.SkipWithError((program.string() + " prepare-web failed: " + r.err).c_str());
        return std::nullopt;
    }
    return took;
}

std::optional<double> gzip_once(const Kit& k, benchmark::State& state) {
    const std::filesystem::path image = k.files.cue.parent_path() / "dravel.bin";
    const auto start = Clock::now();
    const auto r = morvek_test::run({"sh", "-c", "gzip -6 -c \"$0\" > /dev/null", image.string()});
    const double took = seconds_since(start);
    if (r.status != 0) {
        state.SkipWithError(("gzip failed: " + r.err).c_str());
        return std::nullopt;
    }
    return took;
}

void BM_WebExportKitAgainstGzip(benchmark::State& state) {
    if (!morvek_test::have_tool("gzip")) {
        state.SkipWithError("gzip is needed");
        return;
    }
    const Kit& k = kit();
    double exported = 0, gzipped = 0, baseline = 0;
    for (auto _ : state) {
        const auto e = export_once(k, k.program->path(), state);
        const auto g = gzip_once(k, state);
        if (!e || !g) return;
        exported += *e;
        gzipped += *g;
        if (k.baseline) {
            const auto b = export_once(k, *k.baseline, state);
            if (!b) return;
            baseline += *b;
        }
    }
    const double n = double(state.iterations());
    state.counters["export_seconds"] = exported / n;
    state.counters["gzip_seconds"] = gzipped / n;
    state.counters["export_per_gzip"] = exported / gzipped;
    if (k.baseline) {
        state.counters["baseline_seconds"] = baseline / n;
        state.counters["baseline_per_gzip"] = baseline / gzipped;
        state.counters["export_per_baseline"] = exported / baseline;
    }
}
BENCHMARK(BM_WebExportKitAgainstGzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
