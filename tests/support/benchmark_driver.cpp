/*
 * Plays a benchmark run to its end in one call, with frames supplied by a callback instead of a
 * renderer. It goes through the scenes in order, and next_trial() decides whether the list starts
 * over or the run finishes. The scene list must not be empty, as at(0) would throw.
 */
#include "tests/support/benchmark_driver.h"

namespace morvek_test {

namespace benchmark = morvek_pc::window::benchmark;

std::optional<benchmark::Finished> BenchmarkDriver::run(benchmark::Benchmarks& state, std::ostream& out) {
    if (!state.run) return std::nullopt;
    passes = 1;
    size_t scene = 0;
    state.run->scene_index = 0;
    state.run->start_scene("Scene " + scenes.at(0), "Original assets");
    for (;;) {
        benchmark::Run& run = *state.run;
        // A scene lasts 60 frames for each second: 2 seconds are 120 frames.
        const uint64_t length = uint64_t(run.options.seconds) * 60;
        if (run.frames >= length) {
            if (!run.finish_scene(scenes.at(scene)))
                return state.finish("No frames were measured; keep the game visible", out);
            ++run.scene_index;
            if (run.scene_index >= scenes.size()) {
                if (!run.next_trial(out)) return state.finish(std::nullopt, out);
                run.scene_index = 0;
                ++passes;
            }
            scene = run.scene_index;
            run.start_scene("Scene " + scenes.at(scene), "Original assets");
            continue;
        }
        // The count goes up before the callback, so numbering starts at 1, and undrawn frames also
        // use up the scene's length though nothing is recorded for them.
        ++run.frames;
        const std::optional<DrawnFrame> drawn = frame(scene, run.frames);
        if (drawn) run.record(drawn->cpu, drawn->timer ? &*drawn->timer : nullptr);
    }
}

morvek_pc::renderer::timing::Timer scripted_timer(uint64_t sequence, uint64_t counter, std::array<float, 4> stages,
                                                  std::optional<std::array<float, 8>> scene) {
    morvek_pc::renderer::timing::Timer t;
    t.result_frame = sequence;
    t.frame_counter = counter;
    t.stages = stages;
    t.scene_stages = scene;
    return t;
}

}  // namespace morvek_test
