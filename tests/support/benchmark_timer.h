// A renderer timer as a benchmark run reads it, scripted by tests and
// benchmarks:
//
//     run.record(cpu, &morvek_test::scripted_timer(61, 62, {1, 2, 3, 4}));
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/renderer/timing.h"

namespace morvek_test {

// A timer whose latest sample is `sequence` with these pass times, begun
// frames counted to `counter`.
inline morvek_pc::renderer::timing::Timer scripted_timer(uint64_t sequence, uint64_t counter,
                                                         std::array<float, 4> stages,
                                                         std::optional<std::array<float, 8>> scene = std::nullopt) {
    morvek_pc::renderer::timing::Timer t;
    t.result_frame = sequence;
    t.frame_counter = counter;
    t.stages = stages;
    t.scene_stages = scene;
    return t;
}

}  // namespace morvek_test
