// Post-processing of the scene target into the output view: the nearest
// depth of each pixel, ambient occlusion at half resolution, flame heat
// shimmer, a four-level bloom pyramid and one finishing pass (heat warp,
// occlusion, sharpening, bloom, exposure and temperature, tone curve,
// gamma, saturation, contrast, vignette) that also writes the scene's
// single-sample depth for the overlays drawn after it.
//
// The shader texts are GLSL pieces completed at run time: switches are
// prepended as constants and the depth placeholders filled by plain text
// replacement.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/lighting/light.h"
#include "pc/renderer/post/heat.h"
#include "pc/renderer/size.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::renderer::post {

inline constexpr const char* kTargetLabel = "Post-processing target";
inline constexpr const char* kPassLabel = "Post-processing pass";
inline constexpr const char* kParametersLabel = "Post-processing parameters";
inline constexpr const char* kInterpolationLabel = "Post-processing interpolation";
inline constexpr const char* kUnfilteredDepthLabel = "Unfiltered scene depth";
inline constexpr const char* kResolveLayoutLabel = "Multisampled scene depth";
inline constexpr const char* kResolveShaderLabel = "Resolve nearest scene depth";
inline constexpr const char* kBloomLayoutLabel = "Bloom source";
inline constexpr const char* kBloomShaderLabel = "Bloom pyramid";
inline constexpr const char* kBloomGroupLabel = "Bloom level";
inline constexpr const char* kFinishLabel = "Scene finishing";
inline constexpr const char* kFinishShaderLabel = "HDR finishing and depth resolve";
inline constexpr const char* kOcclusionLayoutLabel = "Half-resolution ambient occlusion";
inline constexpr const char* kOcclusionGroupLabel = "Ambient occlusion depth";

inline constexpr const char* kResolvePass = "Scene depth resolve";
inline constexpr const char* kOcclusionPass = "Half-resolution ambient occlusion";
inline constexpr const char* kBloomPass = "Bloom downsample";
inline constexpr const char* kFinishPass = "Tone, atmosphere and contact shading";

inline constexpr uint64_t kOptionsBytes = 128;
inline constexpr uint64_t kBloomBytes = 16;
inline constexpr uint32_t kPyramidLevels = 4;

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

// A "Post-processing parameters" uniform and copy-destination buffer.
gpu::Buffer buffer(const gpu::Device& device, uint64_t size);

// The text with `SAMPLE_COUNT` and `depth_at` (the nearest depth of a
// pixel clamped into the depth map, from 1.0) around it and its
// DEPTH_TYPE and DEPTH_SAMPLE filled: texel loads of a multisampled map
// from 2 samples, else reads through the depth sampler when `sampled`,
// else texel loads. The text declares `depth_map` in its fragment stage.
std::string depth_shader(std::string_view text, uint32_t sample_count, bool sampled);

// The program texts: the depth resolve for a sample count, the bloom
// pyramid (entries "extract" and "downsample"), the finishing text with
// its placeholders (entries "fragment" and "occlusion_pass"), and the
// finishing module's whole text under its switches.
std::string resolve_shader(uint32_t sample_count);
std::string bloom_shader();
std::string finishing_shader();
std::string finishing_module(bool half_res_ao, bool heat, uint32_t sample_count, bool sampled);

// What construction fixes of the settings and the scene's sample count.
struct Features {
    bool half_res_ao = false;
    bool heat = false;
    bool resolve = false;
    uint32_t depth_samples = 1;  // of the depth the passes read

    static Features of(const settings::Graphics& graphics, uint32_t sample_count);
};

// Target sizes: half size (w − w div 2) and quarter size (rounded up) when
// their feature is on, else 1 × 1; pyramid level 1 to 4 max(1, w >> level).
Size occlusion_size(Size size, bool on);
Size heat_size(Size size, bool on);
Size pyramid_size(Size size, uint32_t level);

// The finishing block: inverse, color, effects, finish, size.
std::array<float, 32> options_block(const glm::mat4& inverse, const settings::Graphics& graphics, Size size,
                                    bool plumes);
// The general inverse, as the finishing pass reconstructs positions with it.
glm::mat4 general_inverse(const glm::mat4& m);

struct Resolve {
    gpu::TextureView target;
    gpu::RenderPipeline pipeline;
    gpu::BindGroup group;
};

struct OcclusionStage {
    gpu::TextureView target;
    gpu::RenderPipeline pipeline;
    gpu::BindGroup group;
};

struct Post {
    // `sampled`: single-sample depth is read through the unfiltered depth
    // sampler instead of by texel load.
    static Post create(const gpu::Device& device, gpu::TextureFormat output_format, Size size, uint32_t sample_count,
                       const gpu::TextureView& depth_view, const settings::Graphics& graphics, bool sampled);

    void prepare(const gpu::Queue& queue, const glm::mat4& view_projection, const settings::Graphics& graphics,
                 std::span<const lighting::Light> lights, float time);
    void draw(gpu::CommandEncoder& encoder, const gpu::TextureView& output, bool bloom) const;
    // The passes `draw` records, in its order, and one of them alone.
    size_t pass_count(bool bloom) const;
    void draw_pass(gpu::CommandEncoder& encoder, const gpu::TextureView& output, bool bloom, size_t index) const;

    // The scene colour target the scene pass draws into, and the depth view
    // the unprocessed HUD pass loads.
    const gpu::TextureView& scene_view() const { return scene; }
    const gpu::TextureView& depth_view() const { return depth; }

    gpu::TextureView scene;
    gpu::TextureView depth;
    std::array<gpu::TextureView, kPyramidLevels> pyramid;
    std::array<gpu::BindGroup, kPyramidLevels> bloom_groups;
    gpu::RenderPipeline extract_pipeline;
    gpu::RenderPipeline downsample_pipeline;
    gpu::RenderPipeline finish_pipeline;
    gpu::BindGroup finish_group;
    gpu::Buffer parameters;
    gpu::Buffer bloom_parameters;
    Size size;
    std::optional<Resolve> resolve;
    std::optional<OcclusionStage> occlusion_stage;
    std::optional<heat::Heat> heat;
};

}  // namespace morvek_pc::renderer::post
