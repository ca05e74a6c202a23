// The offline MP4 export: its own work per 3840 × 2160 frame on Mesa (the
// read-back and the 33,177,600-byte write into a stand-in encoder that
// discards it), one frame of offline sound at full voice load, the chapter
// timeline of 64 clips, and a whole 120-frame export through the real
// ffmpeg with its frames per second and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

#include "assets/audio/bank.h"
#include "bench/allocations.h"
#include "bench/mesa.h"
#include "pc/renderer/renderer.h"
#include "pc/video/export.h"
#include "pc/video/sound.h"
#include "tests/support/audio_clips.h"
#include "tests/support/env.h"
#include "tests/support/sound_bank.h"
#include "tests/support/test_paths.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace video = morvek_pc::video;
namespace fs = std::filesystem;
using morvek_pc::renderer::Renderer;

constexpr uint64_t kFrameBytes = uint64_t(video::kWidth) * video::kHeight * 4;

// Sets the device and its queue and leaves the other members at their defaults; the export calls
// here are given no more than that.
Renderer bare_renderer(const gpu::Device& device) {
    Renderer renderer;
    renderer.device = device;
    renderer.queue = device.queue();
    return renderer;
}

void BM_ExportFrame(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    morvek_test::ScopedEnv env({{"MORVEK_FFMPEG", MORVEK_FAKE_FFMPEG}, {"MORVEK_FAKE_FFMPEG_MODE", "discard"}});
    const Renderer renderer = bare_renderer(gl->device);
    morvek_test::TempDir dir;
    // A length of 2^40 frames keeps the timeline from running out, however many iterations the
    // library chooses.
    const auto chapters = video::Chapters::timeline("Bench", {{0, "all"}}, uint64_t(1) << 40);
    auto opened = video::Export::timeline(renderer, dir / "bench.mp4", *chapters, video::kWidth, video::kHeight,
                                          gpu::TextureFormat::Rgba8Unorm);
    if (!opened.ok()) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    video::Export e = std::move(opened).value();
    for (auto _ : state) {
        // The export's own count serves as the frame number, since the iteration count is not
        // known beforehand.
        const auto written = e.write_frame(renderer, e.frames, "bench");
        if (!written.ok()) {
            state.SkipWithError(written.error().c_str());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}
BENCHMARK(BM_ExportFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

using morvek_test::vab::looping_bank;

void BM_SoundFrame(benchmark::State& state) {
    auto made = video::sound::Sound::create("/dev/null");
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    video::sound::Sound sound = std::move(made).value();
    sound.mixer.set_bank(looping_bank());
    // The 24 calls differ in their arguments: the first repeats after 16, but the last runs 0, 5,
    // 10 up to 115.
    for (uint16_t i = 0; i < 24; ++i) sound.mixer.play(uint16_t(i % 16), 100, uint8_t(i * 5));
    sound.studio_music(morvek_test::sine_clip(37800, 500, 37800 * 600, 0.2));
    // Read after the set-up, so the counter holds the allocations of the timed loop alone, as a
    // total over all iterations and not per frame.
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(sound.frame().ok());
    state.counters["allocations"] = double(morvek_bench::allocations.load() - before);
    state.counters["voices"] = 0;
    // Counted after the loop: fewer than 24 here means that voices ended and the timed load was
    // lighter than intended.
    for (const auto& v : sound.mixer.voices) state.counters["voices"] += v.has_value();
}
BENCHMARK(BM_SoundFrame)->Unit(benchmark::kMicrosecond);

void BM_ChaptersTimeline(benchmark::State& state) {
    std::vector<video::Chapter> list;
    // Clips start 7,200 apart, the last at 63 × 7200 = 453,600 of 460,800. The titles carry = and
    // #, which ffmpeg's metadata format wants escaped.
    for (uint64_t i = 0; i < 64; ++i) list.push_back({i * 7200, "Clip number " + std::to_string(i) + " = #" });
    for (auto _ : state) benchmark::DoNotOptimize(video::Chapters::timeline(video::kProgramme, list, 64 * 7200));
}
BENCHMARK(BM_ChaptersTimeline)->Unit(benchmark::kMicrosecond);

// The process's peak resident memory so far, bytes.
uint64_t peak_resident() {
    // Covers this process only, so the memory of a running ffmpeg child is not in the figure.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so a difference of
    // two readings shows only growth past the earlier peak.
    return uint64_t(usage.ru_maxrss) * 1024;
}

// 120 frames at 3840 × 2160 through the real ffmpeg; the picture changes
// every frame (a cleared render pass). Run on its own (the filter), the
// growth of the peak is the export's with the renderer's texture.
void BM_ExportWhole(benchmark::State& state) {
    if (!morvek_test::have_tool("ffmpeg")) {
        state.SkipWithError("ffmpeg not installed");
        return;
    }
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    morvek_test::ScopedEnv env({{"MORVEK_FFMPEG", std::nullopt}});
    const Renderer renderer = bare_renderer(gl->device);
    for (auto _ : state) {
        morvek_test::TempDir dir;
        // Taken before the export is opened, so its buffers and texture count towards the growth.
        const uint64_t before = peak_resident();
        const auto chapters = video::Chapters::timeline("Bench", {{0, "a"}, {60, "b"}}, 120);
        auto opened = video::Export::timeline(renderer, dir / "whole.mp4", *chapters, video::kWidth, video::kHeight,
                                              gpu::TextureFormat::Rgba8Unorm);
        if (!opened.ok()) {
            state.SkipWithError(opened.error().c_str());
            return;
        }
        video::Export e = std::move(opened).value();
        // Starts once the export is open, which leaves the opening out of the frame rate.
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t n = 0; n < 120; ++n) {
            auto encoder = gl->device.create_command_encoder("Frame");
            {
                gpu::RenderPassDescriptor pass;
                // Two 8-bit levels per frame: red goes from 0 to 238/255 at frame 119 while blue
                // falls from 1, so both stay in range and neighbouring frames differ.
                const double grey = double(n * 2) / 255.0;
                pass.color_attachments.emplace_back(e.view, std::nullopt, gpu::LoadOp::Clear,
                                                    gpu::Color{grey, 0.5, 1.0 - grey, 1.0});
                // Nothing is drawn; the clear makes the picture. The pass object must go out of
                // scope at the closing brace, because a command encoder cannot be finished while a
                // pass is open.
                auto drawn = encoder.begin_render_pass(pass);
            }
            // Submitted before write_frame, so that the read-back finds this frame's clear already
            // queued.
            gl->device.queue().submit(encoder.finish());
            if (auto w = e.write_frame(renderer, n, "bench"); !w.ok()) {
                state.SkipWithError(w.error().c_str());
                return;
            }
        }
        // Finishing uses up the export and lies inside the timed span, so the work left after the
        // last frame lowers the fps.
        if (auto f = std::move(e).finish(); !f.ok()) {
            state.SkipWithError(f.error().c_str());
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t growth = peak_resident() - before;
        state.counters["fps"] = 120.0 / seconds;
        state.counters["peak_MiB"] = double(growth) / (1 << 20);
        // The same growth in units of one raw frame: 66,355,200 bytes would show as 2.
        state.counters["peak_frames"] = double(growth) / double(kFrameBytes);
    }
}
// One iteration, as the counters are overwritten on each pass and the peak could hide a second
// pass's growth.
BENCHMARK(BM_ExportWhole)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
