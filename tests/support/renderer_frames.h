// Renderer frames for tests and benchmarks:
//
//     morvek_test::RecordedRenderer f;     // 64 x 64 on the recording device
//     f.renderer.draw_lit(f.target, ...);
//
//     timer.begin(device, encoder);
//     morvek_test::mark_every_stage(*timer, encoder, target);
#pragma once

#include "pc/gpu/gpu.h"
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
};

// Every timing point the pass order has after `begin`, in its order: slot
// 1, scene stage 0 between passes, scene stages 1 to 6 inside a pass
// "Scene" on `target`, slots 2 and 3, and the resolve.
void mark_every_stage(const morvek_pc::renderer::timing::Timer& timer, morvek_pc::gpu::CommandEncoder& encoder,
                      const morvek_pc::gpu::TextureView& target);

}  // namespace morvek_test
