// Frame feedback: each new frame blended with the previous picture, as the
// console drew over its last frame with semi-transparency (trails, ghosting
// and fades). The scene is drawn into `current`, combined with the previous
// combined picture by two weights into one of the two history pictures, and
// that picture is presented.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/gpu/gpu.h"
#include "pc/renderer/size.h"

namespace morvek_pc::renderer {
struct FeedbackRequest;
}

namespace morvek_pc::renderer::feedback {

inline constexpr const char* kLabel = "Original frame feedback";
inline constexpr const char* kWeightsLabel = "Post-processing parameters";
inline constexpr uint64_t kWeightsBytes = 16;

// The request modes.
inline constexpr uint8_t kEqualBlend = 0;
inline constexpr uint8_t kStrongTrail = 1;
inline constexpr uint8_t kNoBlending = 2;
inline constexpr uint8_t kNone = 0xFF;
// Frames a continued picture may skip and still continue.
inline constexpr uint64_t kLongestGap = 8;

// The shader's GLSL text: the full-screen triangle "vertex" and the
// fragments "combine" and "present" over group 0 (0 `current`, 1
// `previous`, 2 their sampler, 3 the weights).
std::string shader();

// The weights (of the current picture, of the previous one) for a mode.
std::array<float, 2> weights(uint8_t mode, bool continuous);

struct Feedback {
    // The targets for the size, the weight buffer, the layout and sampler,
    // the four bind groups and both pipelines in the surface format.
    static Feedback create(const gpu::Device& device, Size size, gpu::TextureFormat surface_format);

    // Updates the history state from the request and writes the weights.
    void prepare(const gpu::Queue& queue, const FeedbackRequest& request);
    // Blends `current` with the previous output into this frame's.
    void combine(gpu::CommandEncoder& encoder) const;
    // Copies this frame's output into the target view.
    void present(gpu::CommandEncoder& encoder, const gpu::TextureView& target) const;

    // The history picture written this frame.
    const gpu::TextureView& output() const { return history[index]; }

    bool valid = false;
    uint32_t scene = 0;
    uint64_t frame = 0;
    gpu::TextureView current;
    gpu::TextureView depth;
    std::array<gpu::TextureView, 2> history;
    gpu::RenderPipeline combine_pipeline;
    gpu::RenderPipeline present_pipeline;
    // Group i: `current` and history 1 − i.
    std::array<gpu::BindGroup, 2> combine_groups;
    // Group i: history i, and `current`, which present does not read.
    std::array<gpu::BindGroup, 2> present_groups;
    gpu::Buffer weights;
    Size size;
    uint32_t index = 0;
    bool continuous = false;
};

}  // namespace morvek_pc::renderer::feedback
