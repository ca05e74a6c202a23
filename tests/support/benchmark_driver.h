// The benchmark driver's five steps for tests, until the real driver
// exists: scenes of `seconds` each, a frame source of synthetic CPU
// timings and scripted GPU timer samples.
//
//     morvek_test::BenchmarkDriver driver{{"rooftops", "garden"}};
//     driver.frame = [](size_t scene, uint64_t frame) { return DrawnFrame{...}; };
//     auto finished = driver.run(benchmarks, out);
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "pc/performance/performance.h"
#include "pc/renderer/timing.h"
#include "pc/window/benchmark.h"

namespace morvek_test {

// What one frame produced: nothing when it was not drawn.
struct DrawnFrame {
    morvek_pc::performance::CpuFrame cpu;
    // The timer as the renderer left it after the frame; absent without one.
    std::optional<morvek_pc::renderer::timing::Timer> timer;
};

struct BenchmarkDriver {
    std::vector<std::string> scenes = {};
    // Per scene index and frame number (from 1).
    std::function<std::optional<DrawnFrame>(size_t scene, uint64_t frame)> frame = {};
    // Passes over the scene list begun.
    size_t passes = 0;

    // Runs the active run of `state` to its end.
    std::optional<morvek_pc::window::benchmark::Finished> run(morvek_pc::window::benchmark::Benchmarks& state,
                                                              std::ostream& out);
};

// A timer whose latest sample is `sequence` with these pass times, begun
// frames counted to `counter`.
morvek_pc::renderer::timing::Timer scripted_timer(uint64_t sequence, uint64_t counter, std::array<float, 4> stages,
                                                  std::optional<std::array<float, 8>> scene = std::nullopt);

}  // namespace morvek_test
