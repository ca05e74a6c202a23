// Renderer frames for tests and benchmarks:
//
//     morvek_test::RecordedRenderer f;     // 64 x 64 on the recording device
//     f.renderer.draw_lit(f.target, ...);
//
//     timer.begin(device, encoder);
//     morvek_test::mark_every_stage(*timer, encoder, target);
#pragma once

#include <string>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/gpu/recording.h"
#include "pc/renderer/renderer.h"
#include "pc/renderer/timing.h"
#include "tests/support/gpu_device.h"

namespace morvek_test {

// A renderer on the recording device, at the size, with a "Target" of the
// size (render attachment and copy source) to draw into; GPU errors fail
// the running test.
struct RecordedRenderer {
    explicit RecordedRenderer(morvek_pc::renderer::Size size = {64, 64},
                              const morvek_pc::gpu::AdapterReport& report = default_report());
    RecordingDevice r;
    morvek_pc::renderer::Renderer renderer;
    morvek_pc::gpu::TextureView target;
    // Where the log read below starts; `mark` moves it to the log's end.
    size_t submissions = 0;
    size_t passes = 0;

    void mark();
    // The commands submitted since the mark, in order.
    std::vector<std::string> commands() const;
    // The passes begun since the mark.
    std::vector<morvek_pc::gpu::recording::Pass> frame_passes() const;
    // The commands of the first pass with this label since the mark.
    std::vector<std::string> pass(const std::string& label) const;
};

// Every timing point the pass order has after `begin`, in its order: slot
// 1, scene stage 0 between passes, scene stages 1 to 6 inside a pass
// "Scene" on `target`, slots 2 and 3, and the resolve.
void mark_every_stage(const morvek_pc::renderer::timing::Timer& timer, morvek_pc::gpu::CommandEncoder& encoder,
                      const morvek_pc::gpu::TextureView& target);

}  // namespace morvek_test
