// The artwork download end to end on one 256 MiB archive from the local test
// server: Downloads::start to Ready (download, digest, both cache passes),
// the chunk loop alone (install with an unpack that does nothing), and the
// same work by the system's tools one after the other.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "assets/sha256.h"
#include "pc/online/download.h"
#include "tests/support/archive_builder.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/https_server.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace morvek_pc::online;
using namespace std::chrono_literals;

// Builds the archive in the server's own folder and serves it from there. `release` must describe
// exactly the served bytes, so its digest and size are taken from the finished compressed file.
struct LargeArchive {
    morvek_test::HttpsServer server;
    fs::path file;
    artwork::Release release;

    LargeArchive() {
        const fs::path dir = server.folder();
        std::vector<morvek_test::ArchiveEntry> entries = {morvek_test::file("pack.json", R"({"version": 1})")};
        // Random words barely compress, so the .zst stays about as large as the tar and both
        // download and unpacking handle the full volume. The fixed seed repeats the same content
        // on every run.
        std::mt19937_64 random(7);
        for (int i = 0; i < 4; ++i) {
            // Four files of 67,104,768 bytes come to 16 KiB less than 256 MiB, which leaves room
            // for the tar headers and pack.json. The size divides by 8, so the loop below fills
            // each file to its last byte.
            std::string data((64 << 20) - 4096, '\0');
            for (size_t j = 0; j + 8 <= data.size(); j += 8) {
                const uint64_t v = random();
                std::memcpy(data.data() + j, &v, 8);
            }
            entries.push_back(morvek_test::file("textures/" + std::to_string(i) + ".bin", std::move(data)));
        }
        morvek_test::write_tar(dir / "pack.tar", entries);
        file = dir / "pack.tar.zst";
        morvek_test::compress(dir / "pack.tar", file, {"zstd", "-q", "-1", "-c", "--check"});
        fs::remove(dir / "pack.tar");
        const std::string bytes = morvek_test::read_text(file);
        release = {"bench", "pack.tar.zst", morvek_assets::sha256::hex_digest(bytes), uint64_t(bytes.size())};
        // The path under /p repeats the tag and file name held in `release`. Change them together,
        // or the download asks for a path that isn't served.
        server.route("/p/releases/download/bench/pack.tar.zst", morvek_test::Route{.file = file});
    }
};

// One archive and one running server serve all three benchmarks. Each calls this before its loop,
// which keeps the costly set-up out of the timing.
LargeArchive& archive() {
    static LargeArchive a;
    return a;
}

void BM_DownloadToReady(benchmark::State& state) {
    auto& a = archive();
    for (auto _ : state) {
        // Fresh folders per iteration keep a finished download or a filled cache from shortening
        // the next one. They are declared before `env` and `slot`, so they are destroyed after
        // both. Their creation and removal count in the measured time.
        morvek_test::TempDir downloads, cache;
        morvek_test::ScopedEnv env({{"MORVEK_ARTWORK_DOWNLOADS", downloads.path().string()},
                                    {"MORVEK_ASSET_CACHE", cache.path().string()}});
        // Must follow `env`, which points the downloads and the cache at the temporary folders.
        // The same release fills both release arguments, so the one artwork started below gets
        // this archive.
        download::Downloads slot(a.release, a.release, a.server.url("/p"), a.server.options());
        // The work goes on while this thread polls a new snapshot about every millisecond, so the
        // end is noticed up to roughly that much late. The status that ends the wait may be a
        // failure, hence the check for Ready.
        slot.start(artwork::Artwork::Dravel);
        while (download::active(slot.snapshot()->status)) std::this_thread::sleep_for(1ms);
        if (!std::holds_alternative<download::Ready>(slot.snapshot()->status)) state.SkipWithError("not Ready");
    }
    // Counts compressed archive bytes, not the unpacked ones, as the other two benchmarks do, so
    // the three rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations() * a.release.bytes));
}
// Wall time is what counts, as this thread mostly sleeps. Two fixed iterations bound the run,
// since each moves the whole archive.
BENCHMARK(BM_DownloadToReady)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Runs install directly on this thread, with no Downloads object and no polling. The unpack
// callback hands back the path it was given, so no cache pass is timed; opening the request is.
void BM_DownloadChunkLoop(benchmark::State& state) {
    auto& a = archive();
    for (auto _ : state) {
        morvek_test::TempDir downloads;
        auto body = http::get(a.server.url("/p/releases/download/bench/pack.tar.zst"), 3600s, a.server.options());
        if (!body) {
            state.SkipWithError(body.error().c_str());
            return;
        }
        // Reads from `body`, which therefore stays in scope until install returns.
        download::Source source = download::source(*body);
        download::Task task;
        download::install(task, downloads.path(), a.release, source,
                          [](const fs::path& p) { return morvek_assets::Result<fs::path>(p); });
        if (!std::holds_alternative<download::Ready>(task.status())) state.SkipWithError("not Ready");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * a.release.bytes));
}
BENCHMARK(BM_DownloadChunkLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The tools run strictly in turn, so their times add up. Each needs the file curl wrote, and &&
// stops the chain at the first nonzero status. The digest is computed for its cost and not
// compared with the release's.
void BM_DownloadByTools(benchmark::State& state) {
    auto& a = archive();
    for (auto _ : state) {
        morvek_test::TempDir dir;
        const std::string out = (dir.path() / "a.tar.zst").string();
        const bool ok =
            morvek_test::run({"curl", "-s", "-o", out, "--cacert", a.server.ca_file().string(),
                              a.server.url("/p/releases/download/bench/pack.tar.zst")})
                    .status == 0 &&
            morvek_test::run({"sha256sum", out}).status == 0 &&
            morvek_test::run({"tar", "--zstd", "-xf", out, "-C", dir.path().string()}).status == 0;
        if (!ok) state.SkipWithError("a tool failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * a.release.bytes));
}
BENCHMARK(BM_DownloadByTools)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
