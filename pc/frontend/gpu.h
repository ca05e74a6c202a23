// What the front end's GPU paint callbacks find in the GUI painter's store
// of callback resources.
#pragma once

#include "pc/gpu/gpu.h"

namespace morvek_pc::frontend::gpu {

// The format of the surface the GUI is painted into, so that pipelines the
// callbacks build match their target.
struct TargetFormat {
    ::morvek_pc::gpu::TextureFormat format = ::morvek_pc::gpu::TextureFormat::Rgba8Unorm;
    bool operator==(const TargetFormat&) const = default;
};

}  // namespace morvek_pc::frontend::gpu
