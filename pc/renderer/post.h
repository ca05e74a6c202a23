// Post-processing of the scene target into the output view. Its chain is
// built with its own component; until then no renderer holds one and the
// pass order draws the scene straight into its target.
#pragma once

#include <span>
#include <string_view>

#include <glm/mat4x4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/lighting/light.h"
#include "pc/renderer/size.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::renderer::post {

inline constexpr const char* kTargetLabel = "Post-processing target";
inline constexpr const char* kPassLabel = "Post-processing pass";

// A "Post-processing target" texture of the size and format: one level, one
// sample, render attachment and texture binding; its default view, which
// keeps the texture alive.
gpu::TextureView target(const gpu::Device& device, Size size, gpu::TextureFormat format);

// A full-screen pass pipeline "Post-processing pass" over one bind group:
// vertex entry "vertex" without vertex buffers, the fragment entry into one
// unblended colour target of the format, one sample; with `depth`, depth
// writes into a depth32float attachment that always passes.
gpu::RenderPipeline pipeline(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                             const gpu::ShaderModule& module, std::string_view fragment_entry,
                             gpu::TextureFormat format, bool depth);

class Post {
public:
    void prepare(const gpu::Queue& queue, const glm::mat4& view_projection, const settings::Graphics& graphics,
                 std::span<const lighting::Light> lights, float clock);
    void draw(gpu::CommandEncoder& encoder, const gpu::TextureView& output, bool bloom);

    // The scene colour target the scene pass draws into, and the depth view
    // the unprocessed HUD pass loads.
    const gpu::TextureView& scene_view() const { return scene_view_; }
    const gpu::TextureView& depth_view() const { return depth_view_; }

private:
    gpu::TextureView scene_view_;
    gpu::TextureView depth_view_;
};

}  // namespace morvek_pc::renderer::post
