// Drawing through the GPU layer from inside a foreign painter
// (`RenderPass::paint`), such as a GUI toolkit's paint callback.
#pragma once

#include "pc/gpu/gpu.h"

namespace morvek_pc::gpu {

// While a foreign painter's pass is replayed: runs the buffer at once, at
// that point of the painter's drawing, on fresh state of its own, then
// binds the painter's framebuffer again. The painter finds its program,
// buffers, textures, blending, viewport and scissor changed and must set
// them again. Elsewhere, and on the recording backend, an ordinary
// submission.
void submit_inside_paint(const Device& device, const CommandBuffer& buffer);

}  // namespace morvek_pc::gpu
