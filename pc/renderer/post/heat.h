// The shimmer of the air above flames: camera-facing plumes over the frame's
// nearest flame lights, drawn at quarter resolution as a field of
// density-weighted screen displacements and view depths that the finishing
// pass warps the scenery behind them with.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/lighting/light.h"
#include "pc/renderer/size.h"

namespace morvek_pc::renderer::post::heat {

inline constexpr const char* kShaderLabel = "Flame heat plumes";
inline constexpr const char* kLayoutLabel = "Heat plume depth";
inline constexpr const char* kInstancesLabel = "Visible flame heat plumes";
inline constexpr const char* kPassLabel = "Quarter-resolution flame heat";
inline constexpr uint32_t kMostPlumes = 32;
inline constexpr uint64_t kPlumeBytes = 32;
inline constexpr uint64_t kOptionsBytes = 96;
inline constexpr float kTwoPi = 6.2831855f;

// One plume: the light's position and half width, then height and phase.
using Record = std::array<float, 8>;

// The frame's plumes, nearest first, at most 32.
std::vector<Record> plumes(const glm::mat4& view_projection, std::span<const lighting::Light> lights);
// The phase of a light at the position, in [0, 2π).
float phase(const std::array<float, 3>& position);
// The world direction of clip-space +x at unit length, or zero.
std::array<float, 3> right(const glm::mat4& view_projection);

// The plume program before its depth function is added.
std::string shader();

struct Heat {
    static Heat create(const gpu::Device& device, const gpu::TextureView& target, const gpu::TextureView& depth_view,
                       const gpu::Sampler& depth_sampler, uint32_t sample_count, bool sampled);

    // Writes the frame's plumes and parameters; false, writing nothing, when
    // there are none.
    bool prepare(const gpu::Queue& queue, const glm::mat4& view_projection, std::span<const lighting::Light> lights,
                 float time, uint16_t shimmer, Size size);
    // Nothing without plumes.
    void draw(gpu::CommandEncoder& encoder) const;

    gpu::TextureView target;
    gpu::RenderPipeline pipeline;
    gpu::BindGroup group;
    gpu::Buffer parameters;
    gpu::Buffer instances;
    uint32_t plume_count = 0;
};

}  // namespace morvek_pc::renderer::post::heat
