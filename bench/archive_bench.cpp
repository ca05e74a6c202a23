// Unpacking a 256 MiB disc archive (.tar.zst, .tar.gz and .zip) with our
// extraction against the system's tar and unzip on the same file. Each tool run reports
// "vs_ours": its time divided by ours (above 1: we are faster). And reopening
// the unpacked archive in a later run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "bench/median.h"
#include "pc/source/archive.h"
#include "pc/source/archive_file.h"
#include "pc/source/extract.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace morvek_pc::source::platform::archive;

// 256 × 2^20 = 268,435,456 bytes.
constexpr uint64_t kImageSize = 256ull << 20;

// A disc-like image: stretches of noise between runs of repeated sectors,
// so that it compresses about as much as a real one.
void write_image(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> sector(2352);
    // A fixed seed gives the same image in every run, so results can be compared. It must not be
    // zero: the shifts and XORs below would then return zero for ever.
    uint32_t seed = 2463534242u;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (uint64_t written = 0; written < kImageSize; written += sector.size()) {
        // About two sectors in three get new noise. Otherwise the buffer is left as it is and the
        // previous sector is written again, which is the part that compresses.
        if (next() % 3 != 0) {
            for (size_t i = 0; i < sector.size(); i += 4) {
                const uint32_t v = next();
                std::memcpy(&sector[i], &v, 4);
            }
        }
        // The size is not a multiple of the sector: after 114,130 full sectors 1,696 bytes remain,
        // and the minimum cuts the last write to that.
        out.write(sector.data(), std::streamsize(std::min<uint64_t>(sector.size(), kImageSize - written)));
    }
}

// Owns the folder with the image and its three archives. The constructor builds them with the
// system's tools and the destructor removes the folder. Each step runs only if those before it
// succeeded, so ok() is true just when all three archives exist; benchmarks must ask it first.
class Inputs {
public:
    Inputs() {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        root_ = fs::temp_directory_path() / ("morvek-archive-bench-" + std::to_string(getpid()));
        fs::create_directories(root_ / "src/Game");
        write_image(root_ / "src/Game/disc.bin");
        ok_ = morvek_test::run({"tar", "-C", (root_ / "src").string(), "--zstd", "-cf",
                                (root_ / "game.tar.zst").string(), "Game"},
                               options())
                      .status == 0;
        ok_ = ok_ && morvek_test::run({"tar", "-C", (root_ / "src").string(), "-czf",
                                       (root_ / "game.tar.gz").string(), "Game"},
                                      options())
                             .status == 0;
        morvek_test::RunOptions in_src = options();
        // The tar commands are given the source folder with -C; zip is started inside it instead.
        // Either way the entries begin at "Game".
        in_src.cwd = (root_ / "src").string();
        ok_ = ok_ && morvek_test::run({"zip", "-q", "-r", (root_ / "game.zip").string(), "Game"}, in_src).status == 0;
    }
    ~Inputs() {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor.
        fs::remove_all(root_, ec);
    }
    bool ok() const { return ok_; }
    const fs::path& root() const { return root_; }

private:
    static morvek_test::RunOptions options() {
        morvek_test::RunOptions o;
        o.timeout_seconds = 600;
        return o;
    }
    fs::path root_;
    bool ok_ = false;
};

// Built on the first call and kept until the program ends, so the costly set-up happens once and
// not at all if no benchmark here asks for it.
Inputs& inputs() {
    static Inputs made;
    return made;
}

// Seconds per unpack of our own extraction, by archive.
std::map<std::string, double>& ours() {
    // Written by unpack_ours and read by unpack_tool, so our benchmark for an archive has to run
    // before the tool's; the registrations at the end are in that order.
    static std::map<std::string, double> seconds;
    return seconds;
}

// Times extraction into an empty folder. Clearing the folder and opening the archive are done with
// the clock stopped, and a failed opening is reported through the same status as a failed
// extraction. A separate clock runs alongside the library's to give the mean that the tools are
// compared with.
void unpack_ours(benchmark::State& state, const std::string& name, Kind kind) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archives (tar, zstd, zip)");
    const fs::path out = inputs().root() / "out";
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        auto file = ArchiveFile::open(inputs().root() / name);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const Status s = file.ok() ? extract(*file, kind, out) : Status(morvek_assets::fail(file.error()));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!s.ok()) return state.SkipWithError(s.error().c_str());
    }
    ours()[name] = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(kImageSize) * state.iterations());
    fs::remove_all(out);
}

// The time includes starting the tool's process. The archive's name serves only to look up our own
// time; the file itself is named in the command.
void unpack_tool(benchmark::State& state, const std::string& name, std::vector<std::string> command) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archives (tar, zstd, zip)");
    const fs::path out = inputs().root() / "out";
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        morvek_test::RunOptions in_out;
        in_out.cwd = out.string();
        in_out.timeout_seconds = 600;
        const auto r = morvek_test::run(command, in_out);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.status != 0) return state.SkipWithError(("tool failed: " + r.err).c_str());
    }
    const double tool = total / double(state.iterations());
    // Left out when our benchmark for this archive has not run, for instance when filtered out. If
    // the tool takes 3 s and we take 1.5 s, the value is 2.
    if (ours().count(name) && ours()[name] > 0) state.counters["vs_ours"] = tool / ours()[name];
    state.SetBytesProcessed(int64_t(kImageSize) * state.iterations());
    fs::remove_all(out);
}

void BM_UnpackTarZst(benchmark::State& state) { unpack_ours(state, "game.tar.zst", Kind::TarZst); }
void BM_UnpackTarZstTool(benchmark::State& state) {
    // The path to the archive is given in full because the tool runs inside the output folder.
    unpack_tool(state, "game.tar.zst", {"tar", "--zstd", "-xf", (inputs().root() / "game.tar.zst").string()});
}
void BM_UnpackZip(benchmark::State& state) { unpack_ours(state, "game.zip", Kind::Zip); }
void BM_UnpackTarGz(benchmark::State& state) { unpack_ours(state, "game.tar.gz", Kind::TarGz); }
void BM_UnpackZipTool(benchmark::State& state) {
    unpack_tool(state, "game.zip", {"unzip", "-q", (inputs().root() / "game.zip").string()});
}

// Seconds of one unpack into a fresh folder, by us or by a tool; negative
// on failure.
double unpack_seconds(const std::string& name, Kind kind) {
    const fs::path out = inputs().root() / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    auto file = ArchiveFile::open(inputs().root() / name);
    if (!file.ok()) return -1;
    // Started after the archive is open, so opening is not counted here either.
    const auto start = std::chrono::steady_clock::now();
    const Status s = extract(*file, kind, out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return s.ok() ? seconds : -1;
}

double tool_seconds(const std::vector<std::string>& command) {
    const fs::path out = inputs().root() / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    morvek_test::RunOptions in_out;
    in_out.cwd = out.string();
    in_out.timeout_seconds = 600;
    const auto start = std::chrono::steady_clock::now();
    const auto r = morvek_test::run(command, in_out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r.status == 0 ? seconds : -1;
}


// Seven alternating pairs, the tool then us, on the same archive (run it on
// one core): the medians of each time and of the tool's over ours (above 1:
// we are faster).
void unpack_pairs(benchmark::State& state, const std::string& name, Kind kind, const std::vector<std::string>& tool) {
    if (!inputs().ok()) return state.SkipWithError("could not build the archives (tar, gzip, zstd, zip)");
    for (auto _ : state) {
        // The tool is passed first and is therefore the "peer" in the result; swapping the two
        // would turn the ratio round.
        const auto pairs = morvek_bench::alternate(
            7, [&] { return tool_seconds(tool); }, [&] { return unpack_seconds(name, kind); });
        if (!pairs) return state.SkipWithError("an unpack failed");
        state.counters["tool_ms"] = pairs->peer * 1000;
        state.counters["ours_ms"] = pairs->ours * 1000;
        state.counters["vs_tool"] = pairs->peer_over_ours;
    }
    fs::remove_all(inputs().root() / "out");
}

void UnpackTarGzPairs(benchmark::State& state) {
    unpack_pairs(state, "game.tar.gz", Kind::TarGz, {"tar", "-xzf", (inputs().root() / "game.tar.gz").string()});
}
void UnpackZipPairs(benchmark::State& state) {
    unpack_pairs(state, "game.zip", Kind::Zip, {"unzip", "-q", (inputs().root() / "game.zip").string()});
}
// One iteration already holds all seven pairs. Real time is used because a tool's work is done in
// another process, whose processor time is not counted in this one's.
BENCHMARK(UnpackTarGzPairs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnpackZipPairs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reopening an archive a previous run unpacked: a new run's cache finds the
// unpacked folder by the archive's identity once it has settled on disc
// (settled:1), or, with the archive's times just renewed (settled:0), by
// hashing it again.
void BM_ReopenCachedTarZst(benchmark::State& state) {
    const bool settled = state.range(0) != 0;
    if (!inputs().ok()) return state.SkipWithError("could not build the archives (tar, zstd, zip)");
    const fs::path archive = inputs().root() / "game.tar.zst";
    const fs::path cache = inputs().root() / "cache";
    ::setenv("MORVEK_DISC_CACHE", cache.c_str(), 1);
    // Times under a second old are not trusted to identify the archive.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    {
        // Unpacks the archive into the cache and is destroyed before the loop, so that later
        // caches have to find the folder from what is on disk.
        DiscCache first;
        const auto disc = first.resolve(archive);
        if (!disc.ok()) return state.SkipWithError(disc.error().c_str());
    }
    for (auto _ : state) {
        // Renews the archive's times before every pass, outside the timing; a single renewal
        // before the loop would grow old enough to be accepted after a second.
        if (!settled) {
            state.PauseTiming();
            ::utimensat(AT_FDCWD, archive.c_str(), nullptr, 0);
            state.ResumeTiming();
        }
        // A new cache object for each pass stands for a new run of the program.
        DiscCache run;
        const auto disc = run.resolve(archive);
        if (!disc.ok()) return state.SkipWithError(disc.error().c_str());
        benchmark::DoNotOptimize(disc->c_str());
    }
    ::unsetenv("MORVEK_DISC_CACHE");
    std::error_code ec;
    // Removes the unpacked folder so that the other setting starts with its own first unpacking.
    fs::remove_all(cache, ec);
}

BENCHMARK(BM_ReopenCachedTarZst)->Arg(1)->Arg(0)->ArgName("settled")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackTarZst)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnpackTarZstTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnpackTarGz)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnpackZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnpackZipTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
