// Frame feedback: a frame blended with the previous picture, as the console
// drew over its last frame with semi-transparency. Built with its own
// component; until then no renderer holds one.
#pragma once

#include <array>
#include <cstdint>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer {
struct FeedbackRequest;
}

namespace morvek_pc::renderer::feedback {

class Feedback {
public:
    // Updates the history state from the request and writes the weights.
    void prepare(const gpu::Queue& queue, const FeedbackRequest& request);
    // Blends the scene view with the previous output into this frame's.
    void combine(gpu::CommandEncoder& encoder);
    // Copies this frame's output into the target view.
    void present(gpu::CommandEncoder& encoder, const gpu::TextureView& target);

    const gpu::TextureView& current() const { return current_; }
    const gpu::TextureView& depth() const { return depth_; }
    // The history picture written this frame.
    const gpu::TextureView& output() const { return history_[index_]; }

private:
    gpu::TextureView current_;
    gpu::TextureView depth_;
    std::array<gpu::TextureView, 2> history_;
    uint32_t index_ = 0;
};

}  // namespace morvek_pc::renderer::feedback
