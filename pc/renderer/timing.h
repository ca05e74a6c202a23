// GPU frame timing: timestamps around the passes of a lit frame.
#pragma once

#include <optional>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer::timing {

class Timer {
public:
    // Absent unless the device has both timestamp features.
    static std::optional<Timer> create(const gpu::Device& device, const gpu::Queue& queue);
};

}  // namespace morvek_pc::renderer::timing
