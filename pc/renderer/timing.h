// GPU frame timing: timestamps around the passes of a lit frame.
#pragma once

#include <optional>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer::timing {

class Timer {
public:
    // Absent unless the device has both timestamp features.
    static std::optional<Timer> create(const gpu::Device& device, const gpu::Queue& queue);

    // Collects finished readbacks and, when one is free, starts timing this
    // frame with slot 0.
    void begin(const gpu::Device& device, gpu::CommandEncoder& encoder);
    // Timing this frame.
    bool active() const { return false; }
    // Slots of the query set; slots 5 to 11 need at least six.
    uint32_t slots() const { return 0; }
    void stamp(gpu::CommandEncoder& encoder, uint32_t slot);
    void stamp(gpu::RenderPass& pass, uint32_t slot);
    // Resolves every slot into the current frame's readback.
    void resolve(gpu::CommandEncoder& encoder);
    // After submission: asks for the readback's mapping.
    void submitted();
};

}  // namespace morvek_pc::renderer::timing
