// The HTTPS client's streaming against the curl command on one 64 MiB body
// from the local test server, and the GUI's per-frame copy of the update
// check's state.
#include <benchmark/benchmark.h>

#include <fstream>

#include "pc/online/http.h"
#include "pc/online/ui.h"
#include "pc/online/updates.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/test_paths.h"
#include "tests/support/https_server.h"
#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;

// Times two ways of downloading one body from a local HTTPS server, and two small pieces of
// per-frame GUI work. Both download benchmarks take the server from the same fixture, built on
// first use, so they fetch the same route. The other two build their objects on a loopback URL and
// time only a status read or a drawn frame.
struct LargeBody {
    morvek_test::HttpsServer server;
    LargeBody() {
        const auto file = server.folder() / "large.bin";
        std::ofstream out(file, std::ios::binary);
        const std::string block(1 << 20, 'm');
        // 64 blocks of 1,048,576 bytes make 67,108,864, the same 64 << 20 that both benchmarks
        // report per iteration, so the three figures change together.
        for (int i = 0; i < 64; ++i) out << block;
        // Closing flushes the stream, so the file is complete before the route that names it is
        // registered.
        out.close();
        server.route("/large", morvek_test::Route{.file = file});
    }
};

LargeBody& large() {
    static LargeBody body;
    return body;
}

void BM_HttpGet64MiB(benchmark::State& state) {
    // Taken before the loop, so writing the file and starting the server are not timed.
    auto& fixture = large();
    std::vector<uint8_t> piece(64 * 1024);
    for (auto _ : state) {
        auto body = morvek_pc::online::http::get(fixture.server.url("/large"), 60s, fixture.server.options());
        if (!body) {
            state.SkipWithError(body.error().c_str());
            return;
        }
        uint64_t total = 0;
        // With a 64 KiB buffer the body takes at least 1,024 reads; a read of 0 bytes marks its
        // end.
        while (true) {
            auto n = body->read(piece);
            if (!n || *n == 0) break;
            total += *n;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_HttpGet64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlCommand64MiB(benchmark::State& state) {
    auto& fixture = large();
    for (auto _ : state) {
        // Each iteration also pays for starting a process. The body goes to /dev/null, so no disk
        // write is timed.
        const auto r = morvek_test::run({"curl", "-s", "-o", "/dev/null", "--cacert", fixture.server.ca_file().string(),
                                         fixture.server.url("/large")});
        if (r.status != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_CurlCommand64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateStatus(benchmark::State& state) {
    morvek_pc::online::updates::Updates updates("https://127.0.0.1:9/none");
    for (auto _ : state) benchmark::DoNotOptimize(updates.status());
}
BENCHMARK(BM_UpdateStatus);

// One frame of the whole artwork section with both rows, each game's
// installed archive read from its current.json as every frame does.
void BM_ArtworkSectionFrame(benchmark::State& state) {
    namespace online = morvek_pc::online;
    morvek_test::TempDir downloads;
    morvek_test::ScopedEnv env{{{"MORVEK_ARTWORK_DOWNLOADS", downloads.path().string()}}};
    for (const char* game : {"morvek", "morvek2"}) {
        std::filesystem::create_directories(downloads.path() / game);
        morvek_test::write_text(downloads.path() / game / "old.tar.zst", "x");
        // The escaped quotes belong to the content: the file holds a JSON string, not a bare name.
        morvek_test::write_text(downloads.path() / game / "current.json", "\"old.tar.zst\"");
    }
    online::download::Downloads slot(online::artwork::release(online::artwork::Artwork::Dravel),
                                     online::artwork::release(online::artwork::Artwork::Morvek2),
                                     "https://127.0.0.1:9/none");
    morvek_test::GuiHarness gui(1280, 720);
    online::ui::Repaint repaint;
    const auto body = [&] {
        ImGui::Begin("Settings");
        online::ui::artwork_section(online::artwork::Artwork::Dravel, repaint, slot);
        ImGui::End();
    };
    for (auto _ : state) gui.frame(body);
}
BENCHMARK(BM_ArtworkSectionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
