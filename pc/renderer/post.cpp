/*
 * Builds the full-screen passes that turn the rendered scene into the output image, and records
 * them each frame. Post::create fixes the sizes, optional stages, pipelines and bind groups, so a
 * new size, sample count or switched stage needs a new Post. Post::prepare then writes the frame's
 * uniforms, and draw records passes that hand their results on through textures: resolved depth
 * feeds occlusion, heat and the finish, and each bloom level feeds the next. The optional members
 * decide both how many passes there are and which index means which pass.
 */
#include "pc/renderer/post.h"

#include <algorithm>
#include <cstring>

#include <glm/matrix.hpp>

#include "assets/format.h"
#include "pc/renderer/scene_program.h"
#include "pc/renderer/shader_text.h"

namespace morvek_pc::renderer::post {

namespace {

using morvek_assets::format;

// The full-screen triangle: uv (0, 0) at the top left.
const std::string_view kFullScreen = shader_text::post_full_screen();

const std::string_view kResolve = shader_text::post_resolve();

const std::string_view kBloom = shader_text::post_bloom();

const std::string_view kFinishing = shader_text::post_finishing();

// Settings hold percentages, so 125 becomes 1.25; the division runs in double and is rounded to
// float once.
float percent(double value) { return float(value / 100.0); }

}  // namespace

gpu::TextureView target(const gpu::Device& device, Size size, gpu::TextureFormat format) {
    gpu::TextureDescriptor d;
    d.label = kTargetLabel;
    d.size = {size.width, size.height, 1};
    d.format = format;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
    return device.create_texture(d).create_view();
}

// The one layout becomes group 0, the slot full_screen binds. A pipeline made with depth must run
// in a pass that has a depth attachment, and one made without it in a pass that has none.
gpu::RenderPipeline pipeline(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                             const gpu::ShaderModule& module, std::string_view fragment_entry,
                             gpu::TextureFormat format, bool depth) {
    gpu::RenderPipelineDescriptor d;
    d.label = kPassLabel;
    d.layout = device.create_pipeline_layout({kPassLabel, {layout}});
    d.vertex = {module, "vertex", {}};
    // The format has to equal that of the depth target made in create. The Always comparison makes
    // the result independent of what the attachment held before.
    if (depth) {
        gpu::DepthStencilState stencil;
        stencil.format = gpu::TextureFormat::Depth32Float;
        stencil.depth_write_enabled = true;
        stencil.depth_compare = gpu::CompareFunction::Always;
        d.depth_stencil = stencil;
    }
    d.fragment = gpu::FragmentState{module, std::string(fragment_entry), {gpu::ColorTargetState(format)}};
    return device.create_render_pipeline(d);
}

gpu::Buffer buffer(const gpu::Device& device, uint64_t size) {
    return device.create_buffer({kParametersLabel, size, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
}

// Puts the text together first and fills the placeholders last, so those in the caller's text and
// in the appended function are both replaced. With 4 samples depth_at loops over four texels and
// keeps the smallest; with 1 it reads once. A multisampled map ignores `sampled`.
std::string depth_shader(std::string_view text, uint32_t sample_count, bool sampled) {
    const bool multisampled = sample_count >= 2;
    // GLSL's textureSize takes no level argument for a multisampled sampler.
    const std::string extent = multisampled ? "textureSize(depth_map)" : "textureSize(depth_map, 0)";
    // GLSL declares before use: the function is declared ahead of the text
    // and defined after it, where `depth_map` is known.
    std::string out = format("const int SAMPLE_COUNT = {};\n#if defined(MORVEK_FRAGMENT)\nfloat depth_at(ivec2 pixel);\n#endif\n",
                             sample_count);
    out += text;
    // Doubled braces come out of format as single ones, and the lone pair takes the extent. The
    // clamp lets callers ask for neighbours beyond the edge: pixel -1 reads column 0.
    out += format(R"glsl(
#if defined(MORVEK_FRAGMENT)
float depth_at(ivec2 pixel) {{
    ivec2 point = clamp(pixel, ivec2(0), {} - ivec2(1));
    float nearest = 1.0;
    for (int i = 0; i < SAMPLE_COUNT; ++i) nearest = min(nearest, DEPTH_SAMPLE);
    return nearest;
}}
#endif
)glsl",
                  extent);
    const std::string type = multisampled ? "sampler2DMS" : "sampler2D";
    // The half added to the point aims at the texel centre: column 0 of a map 4 wide is read at
    // 0.125.
    const std::string sample =
        multisampled ? "texelFetch(depth_map, point, i).r"
        : sampled    ? "textureLod(depth_map, (vec2(point) + vec2(0.5)) / vec2(textureSize(depth_map, 0)), 0.0).r"
                     : "texelFetch(depth_map, point, 0).r";
    // The search resumes behind the inserted value, so replaced text is not scanned again.
    for (const auto& [name, value] : {std::pair<std::string_view, const std::string&>{"DEPTH_TYPE", type},
                                      std::pair<std::string_view, const std::string&>{"DEPTH_SAMPLE", sample}})
        for (size_t at = out.find(name); at != std::string::npos; at = out.find(name, at + value.size()))
            out.replace(at, name.size(), value);
    return out;
}

std::string resolve_shader(uint32_t sample_count) {
    return format("const int SAMPLE_COUNT = {};\n", sample_count) + std::string(kFullScreen) +
           scene_program::bind(kResolve);
}

std::string bloom_shader() { return std::string(kFullScreen) + scene_program::bind(kBloom); }

std::string finishing_shader() { return std::string(kFullScreen) + scene_program::bind(kFinishing); }

// The switches come first because GLSL needs a constant declared before its use. One module text
// serves both the finish and the occlusion pipeline, which differ only in their entry point.
std::string finishing_module(bool half_res_ao, bool heat, uint32_t sample_count, bool sampled) {
    return format("const bool HALF_RES_AO = {}; const bool HEAT = {};\n", half_res_ao ? "true" : "false",
                  heat ? "true" : "false") +
           depth_shader(finishing_shader(), sample_count, sampled);
}

// Depth is resolved in a pass of its own only when occlusion is on and the scene is multisampled.
// With 4 samples and occlusion, later passes read 1 sample; with 4 samples and no occlusion, they
// read all 4 themselves. Heat needs a nonzero strength, a nonzero light count and lighting
// enabled.
Features Features::of(const settings::Graphics& g, uint32_t sample_count) {
    Features f;
    f.half_res_ao = g.post.occlusion != 0;
    f.heat = g.lighting.heat_shimmer != 0 && g.lighting.count != 0 && g.lighting.enabled;
    f.resolve = f.half_res_ao && sample_count >= 2;
    f.depth_samples = f.resolve ? 1 : sample_count;
    return f;
}

// An odd side rounds up, so 1081 gives 541. The 1 by 1 size still yields a real texture for the
// finish group to bind.
Size occlusion_size(Size size, bool on) {
    if (!on) return {1, 1};
    return {size.width - size.width / 2, size.height - size.height / 2};
}

// Rounds up as well: 1920 gives 480 and 1921 gives 481.
Size heat_size(Size size, bool on) {
    if (!on) return {1, 1};
    return {(size.width + 3) / 4, (size.height + 3) / 4};
}

// Rounds down, unlike the two sizes above: 1920 by 1080 at level 4 is 120 by 67. The lower bound
// of 1 keeps a small window from asking for an empty texture.
Size pyramid_size(Size size, uint32_t level) {
    return {std::max(1u, size.width >> level), std::max(1u, size.height >> level)};
}

// The 32 floats fill the 128 bytes of kOptionsBytes: the matrix in glm's column order at 0 to 15,
// then four groups of four. The order is a contract with the shader's uniform block, so a value
// moved here must move there too.
std::array<float, 32> options_block(const glm::mat4& inverse, const settings::Graphics& g, Size size, bool plumes) {
    std::array<float, 32> block{};
    std::memcpy(block.data(), &inverse[0][0], 16 * sizeof(float));
    const auto& p = g.post;
    // The occlusion radius is multiplied by 100, not divided like the percentages around it. The
    // plumes flag tells the shader whether the heat target was drawn this frame; without plumes
    // Heat::draw leaves the old contents in place.
    const std::array<float, 16> rest{
        percent(g.exposure), percent(p.contrast), percent(p.saturation), percent(p.temperature),
        percent(p.bloom), percent(p.occlusion), float(p.occlusion_radius) * 100.0f, p.filmic ? 1.0f : 0.0f,
        percent(p.gamma), percent(p.vignette), percent(p.sharpen), plumes ? 1.0f : 0.0f,
        float(size.width), float(size.height), 0.0f, 0.0f};
    std::copy(rest.begin(), rest.end(), block.begin() + 16);
    return block;
}

glm::mat4 general_inverse(const glm::mat4& m) { return glm::inverse(m); }

// The depth view must really have `sample_count` samples, because the layouts and shader texts
// below are chosen from that number.
Post Post::create(const gpu::Device& device, gpu::TextureFormat output_format, Size size, uint32_t sample_count,
                  const gpu::TextureView& depth_view, const settings::Graphics& graphics, bool sampled) {
    using gpu::TextureBindingLayout;
    using gpu::TextureSampleType;
    using gpu::TextureViewDimension;
    constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;
    const Features features = Features::of(graphics, sample_count);
    Post post;
    post.size = size;
    auto module = [&](const char* label, std::string text) {
        return device.create_shader_module({label, {{label, std::move(text)}}});
    };
    if (features.resolve) {
        Resolve r;
        r.target = target(device, size, gpu::TextureFormat::R32Float);
        const auto layout = device.create_bind_group_layout(
            {kResolveLayoutLabel,
             {{0, kFragment,
               TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2, true)}}});
        r.group = device.create_bind_group({kResolveLayoutLabel, layout, {{0, depth_view}}});
        const auto shader = module(kResolveShaderLabel, resolve_shader(sample_count));
        r.pipeline = pipeline(device, layout, shader, "fragment", gpu::TextureFormat::R32Float, false);
        post.resolve = std::move(r);
    }
    // Chosen after the resolve stage exists. Heat, occlusion and the finish all take this view, so
    // its sample count agrees with features.depth_samples in each of them.
    const gpu::TextureView depth = post.resolve ? post.resolve->target : depth_view;
    // Both targets are made even when their feature is off, since the finish layout has bindings 9
    // and 10 in every configuration.
    const auto occlusion_target = target(device, occlusion_size(size, features.half_res_ao), gpu::TextureFormat::Rg16Float);
    const auto heat_target = target(device, heat_size(size, features.heat), gpu::TextureFormat::Rgba16Float);
    post.scene = target(device, size, gpu::TextureFormat::Rgba16Float);
    post.depth = target(device, size, gpu::TextureFormat::Depth32Float);
    // Level 0 would be the scene's own size, so pyramid[0] holds level 1, half the scene.
    for (uint32_t i = 0; i < kPyramidLevels; ++i)
        post.pyramid[i] = target(device, pyramid_size(size, i + 1), gpu::TextureFormat::Rgba16Float);
    gpu::SamplerDescriptor linear;
    linear.label = kInterpolationLabel;
    linear.mag_filter = gpu::FilterMode::Linear;
    linear.min_filter = gpu::FilterMode::Linear;
    const auto interpolation = device.create_sampler(linear);
    gpu::SamplerDescriptor nearest;
    nearest.label = kUnfilteredDepthLabel;
    const auto unfiltered = device.create_sampler(nearest);
    if (features.heat)
        post.heat = heat::Heat::create(device, heat_target, depth, unfiltered, features.depth_samples, sampled);
    post.parameters = buffer(device, kOptionsBytes);
    post.bloom_parameters = buffer(device, kBloomBytes);
    // The last argument is the binding of the sampler the texture is read with: 1 here, 5 and 8 in
    // the layouts below.
    const TextureBindingLayout filtered(TextureSampleType::Float, TextureViewDimension::D2, false, 1);
    const auto bloom_layout = device.create_bind_group_layout(
        {kBloomLayoutLabel,
         {{0, kFragment, filtered},
          {1, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}},
          {2, kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)}}});
    const auto bloom = module(kBloomShaderLabel, bloom_shader());
    // Group i reads what was drawn one step earlier: group 0 the scene, group 3 pyramid[2] while
    // pyramid[3] is being drawn. No level samples the texture it writes.
    for (uint32_t i = 0; i < kPyramidLevels; ++i)
        post.bloom_groups[i] = device.create_bind_group(
            {kBloomGroupLabel,
             bloom_layout,
             {{0, i == 0 ? post.scene : post.pyramid[i - 1]},
              {1, interpolation},
              {2, gpu::BufferBinding(post.bloom_parameters)}}});
    post.extract_pipeline = pipeline(device, bloom_layout, bloom, "extract", gpu::TextureFormat::Rgba16Float, false);
    post.downsample_pipeline =
        pipeline(device, bloom_layout, bloom, "downsample", gpu::TextureFormat::Rgba16Float, false);
    // A multisampled texture names no sampler; single-sample depth is
    // read through the unfiltered sampler when asked.
    const bool multisampled = features.depth_samples >= 2;
    const TextureBindingLayout depth_binding(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2,
                                             multisampled,
                                             multisampled ? std::nullopt : std::optional<uint32_t>(8));
    const TextureBindingLayout scene_binding(TextureSampleType::Float, TextureViewDimension::D2, false, 5);
    const auto finish_layout = device.create_bind_group_layout(
        {kFinishLabel,
         {{0, kFragment, scene_binding},
          {1, kFragment, scene_binding},
          {2, kFragment, scene_binding},
          {3, kFragment, scene_binding},
          {4, kFragment, scene_binding},
          {5, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}},
          {6, kFragment, depth_binding},
          {7, kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
          {8, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::NonFiltering}},
          {9, kFragment, scene_binding},
          {10, kFragment, scene_binding}}});
    const auto finishing =
        module(kFinishShaderLabel, finishing_module(features.half_res_ao, features.heat, features.depth_samples, sampled));
    // The bindings keep the numbers 6, 7 and 8 because the entry point lives in the finishing
    // module, where the finish uses the same ones. Binding 9 is left out: it is the texture this
    // pass renders into, which cannot be sampled at the same time.
    if (features.half_res_ao) {
        OcclusionStage o;
        o.target = occlusion_target;
        const auto layout = device.create_bind_group_layout(
            {kOcclusionLayoutLabel,
             {{6, kFragment, depth_binding},
              {7, kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
              {8, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::NonFiltering}}}});
        o.group = device.create_bind_group(
            {kOcclusionGroupLabel, layout, {{6, depth}, {7, gpu::BufferBinding(post.parameters)}, {8, unfiltered}}});
        o.pipeline = pipeline(device, layout, finishing, "occlusion_pass", gpu::TextureFormat::Rg16Float, false);
        post.occlusion_stage = std::move(o);
    }
    // The only pipeline here that writes to the caller's output format and to a depth attachment.
    post.finish_pipeline = pipeline(device, finish_layout, finishing, "fragment", output_format, true);
    post.finish_group = device.create_bind_group({kFinishLabel,
                                                  finish_layout,
                                                  {{0, post.scene},
                                                   {1, post.pyramid[0]},
                                                   {2, post.pyramid[1]},
                                                   {3, post.pyramid[2]},
                                                   {4, post.pyramid[3]},
                                                   {5, interpolation},
                                                   {6, depth},
                                                   {7, gpu::BufferBinding(post.parameters)},
                                                   {8, unfiltered},
                                                   {9, occlusion_target},
                                                   {10, heat_target}}});
    return post;
}

// Call it before the recorded passes are submitted. Heat goes first because its result, whether
// any plume is visible, becomes part of the options block.
void Post::prepare(const gpu::Queue& queue, const glm::mat4& view_projection, const settings::Graphics& graphics,
                   std::span<const lighting::Light> lights, float time) {
    bool plumes = false;
    if (heat) plumes = heat->prepare(queue, view_projection, lights, time, graphics.lighting.heat_shimmer, size);
    const auto block = options_block(general_inverse(view_projection), graphics, size, plumes);
    queue.write_buffer(parameters, 0, {reinterpret_cast<const uint8_t*>(block.data()), sizeof(block)});
    // One value is used, a threshold of 80 becoming 0.8; the zeros fill the uniform up to the 16
    // bytes of kBloomBytes.
    const std::array<float, 4> threshold{percent(graphics.post.bloom_threshold), 0.0f, 0.0f, 0.0f};
    queue.write_buffer(bloom_parameters, 0, {reinterpret_cast<const uint8_t*>(threshold.data()), sizeof(threshold)});
}

namespace {

// Three vertices without a vertex buffer make one triangle that covers the target. `depth` must be
// given exactly when the pipeline was made with depth.
void full_screen(gpu::CommandEncoder& encoder, const char* label, const gpu::TextureView& target,
                 const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group,
                 std::optional<gpu::RenderPassDepthAttachment> depth = std::nullopt) {
    auto pass = encoder.begin_render_pass(
        {label, {{target, std::nullopt, gpu::LoadOp::Clear, {0.0, 0.0, 0.0, 1.0}}}, std::move(depth)});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
}

}  // namespace

// Has to agree with the branches of draw_pass. With every stage and bloom it is 1 + 1 + 1 + 4 + 1
// = 8, with none of them 1.
size_t Post::pass_count(bool bloom) const {
    return size_t(resolve.has_value()) + size_t(occlusion_stage.has_value()) + size_t(heat.has_value()) +
           (bloom ? kPyramidLevels : 0) + 1;
}

// Each stage that exists takes one off the index, and an absent one leaves it alone. Without
// resolve but with occlusion and heat, index 4 drops to 3, then 2, and draws bloom level 2. An
// index that no earlier branch takes ends at the finish.
void Post::draw_pass(gpu::CommandEncoder& encoder, const gpu::TextureView& output, bool bloom, size_t index) const {
    // Depth resolve, occlusion, heat, the bloom levels, the finish.
    if (resolve && index-- == 0) {
        full_screen(encoder, kResolvePass, resolve->target, resolve->pipeline, resolve->group);
        return;
    }
    if (occlusion_stage && index-- == 0) {
        full_screen(encoder, kOcclusionPass, occlusion_stage->target, occlusion_stage->pipeline, occlusion_stage->group);
        return;
    }
    // A frame without plumes still uses up this index, though heat then records nothing, so the
    // pass count does not change from frame to frame.
    if (heat && index-- == 0) {
        heat->draw(encoder);
        return;
    }
    // Levels must be drawn in rising order, since each reads the one before; only level 0 extracts
    // from the scene.
    if (bloom && index < kPyramidLevels) {
        const auto level = uint32_t(index);
        full_screen(encoder, kBloomPass, pyramid[level], level == 0 ? extract_pipeline : downsample_pipeline,
                    bloom_groups[level]);
        return;
    }
    // Depth is stored, not discarded, because depth_view() hands this texture to a later pass.
    full_screen(encoder, kFinishPass, output, finish_pipeline, finish_group,
                gpu::RenderPassDepthAttachment(depth, gpu::LoadOp::Clear, 1.0f, gpu::StoreOp::Store));
}

void Post::draw(gpu::CommandEncoder& encoder, const gpu::TextureView& output, bool bloom) const {
    for (size_t i = 0; i < pass_count(bloom); ++i) draw_pass(encoder, output, bloom, i);
}

}  // namespace morvek_pc::renderer::post
