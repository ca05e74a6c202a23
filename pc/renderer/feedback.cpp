/*
 * Keeps two history pictures and swaps their roles from frame to frame, so that one is read while
 * the other is written. For each frame prepare chooses the picture and writes the weights, the
 * scene is drawn into `current`, combine mixes it with the other picture, and present copies the
 * result out. prepare must come before combine, and combine before present, because both passes
 * pick their bind group by the index that prepare sets.
 */
#include "pc/renderer/feedback.h"

#include "assets/format.h"
#include "pc/gpu/bindings.h"
#include "pc/renderer/post.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::renderer::feedback {

namespace {

using morvek_assets::format;
namespace bindings = gpu::bindings;

// This is a format string, so literal braces are doubled and the three single pairs take binding
// numbers. Vertices 0, 1 and 2 get uv (0, 0), (2, 0) and (0, 2), hence positions (-1, 1), (3, 1)
// and (-1, -3): one triangle that covers the whole screen without a vertex buffer.
constexpr const char* kShader = R"(layout(std140, binding = {}) uniform Weights {{ vec4 weights; }};
#if defined(MORVEK_VERTEX)
layout(location = 0) out vec2 uv;
void vertex() {{
    int i = gl_VertexID;
    uv = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(uv * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
}}
#endif
#if defined(MORVEK_FRAGMENT)
layout(binding = {}) uniform sampler2D current;
layout(binding = {}) uniform sampler2D previous;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void combine() {{
    vec3 now = textureLod(current, uv, 0.0).rgb;
    vec3 before = textureLod(previous, uv, 0.0).rgb;
    colour = vec4(clamp(now * weights.x + before * weights.y, 0.0, 1.0), 1.0);
}}
void present() {{ colour = textureLod(current, uv, 0.0); }}
#endif
)";

}  // namespace

std::string shader() {
    // The arguments follow the order of the placeholders: weights, `current`, `previous`.
    return format(kShader, bindings::uniform_block(0, 3), bindings::texture_unit(0, 0), bindings::texture_unit(0, 1));
}

std::array<float, 2> weights(uint8_t mode, bool continuous) {
    // A zero weight for the previous picture keeps stale or unwritten history from showing after a
    // fresh start.
    if (!continuous) return {1.0f, 0.0f};
    switch (mode) {
        case kEqualBlend: return {0.5f, 0.5f};
        // These weights add up to more than one, hence the clamp in the shader: 0.6 now over 0.8
        // before gives 1.2, stored as 1. A steady 0.2 climbs towards 0.8.
        case kStrongTrail: return {1.0f, 0.75f};
        // No blending, and any mode the screens do not use.
        default: return {1.0f, 0.0f};
    }
}

// The bind groups refer to targets of this size, so another size needs a new Feedback.
Feedback Feedback::create(const gpu::Device& device, Size size, gpu::TextureFormat surface_format) {
    Feedback f;
    f.size = size;
    f.current = post::target(device, size, surface_format);
    f.depth = post::target(device, size, gpu::TextureFormat::Depth32Float);
    for (auto& picture : f.history) picture = post::target(device, size, surface_format);
    f.weights = device.create_buffer({kWeightsLabel, kWeightsBytes, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});

    constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;
    using gpu::TextureBindingLayout;
    using gpu::TextureSampleType;
    using gpu::TextureViewDimension;
    const auto layout = device.create_bind_group_layout(
        {kLabel,
         {{0, kFragment, TextureBindingLayout(TextureSampleType::Float, TextureViewDimension::D2, false, 2)},
          {1, kFragment, TextureBindingLayout(TextureSampleType::Float, TextureViewDimension::D2, false, 2)},
          {2, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}},
          {3, kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)}}});
    // The defaults: clamp to edge, nearest, levels 0 to 32.
    gpu::SamplerDescriptor sampling;
    sampling.label = kLabel;
    const auto sampler = device.create_sampler(sampling);
    auto group = [&](const gpu::TextureView& now, const gpu::TextureView& before) {
        return device.create_bind_group(
            {kLabel, layout, {{0, now}, {1, before}, {2, sampler}, {3, gpu::BufferBinding(f.weights)}}});
    };
    for (uint32_t i = 0; i < 2; ++i) {
        // Group i reads the picture that pass i does not write, since a texture cannot be sampled
        // while it is the render target.
        f.combine_groups[i] = group(f.current, f.history[1 - i]);
        // Both pipelines share one layout, so slot 1 has to be filled here too.
        f.present_groups[i] = group(f.history[i], f.current);
    }
    const auto module = device.create_shader_module({kLabel, {{kLabel, shader()}}});
    f.combine_pipeline = post::pipeline(device, layout, module, "combine", surface_format, false);
    f.present_pipeline = post::pipeline(device, layout, module, "present", surface_format, false);
    return f;
}

void Feedback::prepare(const gpu::Queue& queue, const FeedbackRequest& request) {
    // 1 and 2: the same frame drawn again keeps everything.
    const bool same = valid && request.scene == scene;
    // Flipping again on a redraw would blend the frame with its own output. When the frame is new,
    // the test for a greater number comes before the unsigned subtraction, which could otherwise
    // wrap: after frame 100, frame 108 continues and 109 starts afresh.
    if (!(same && request.frame == frame)) {
        // A frame number that goes backwards, a gap of more than 8 frames
        // or another scene starts afresh.
        continuous = same && request.frame > frame && request.frame - frame <= kLongestGap;
        index ^= 1;
        valid = true;
        // Stored only after the comparisons above, which need the previous request's values.
        scene = request.scene;
        frame = request.frame;
    }
    // Worked out on redraws as well, so a changed mode takes effect at once. The qualifier is
    // needed because the member `weights` hides the function.
    const auto w = feedback::weights(request.mode, continuous);
    // Padded to the shader's vec4, which reads only x and y.
    const std::array<float, 4> values{w[0], w[1], 0.0f, 0.0f};
    queue.write_buffer(weights, 0, {reinterpret_cast<const uint8_t*>(values.data()), sizeof(values)});
}

namespace {

void full_screen(gpu::CommandEncoder& encoder, const gpu::TextureView& target, const gpu::RenderPipeline& pipeline,
                 const gpu::BindGroup& group) {
    auto pass = encoder.begin_render_pass(
        {kLabel, {{target, std::nullopt, gpu::LoadOp::Clear, {0.0, 0.0, 0.0, 1.0}}}, std::nullopt});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
}

}  // namespace

void Feedback::combine(gpu::CommandEncoder& encoder) const {
    // The same index selects the target and the group that reads the other picture.
    full_screen(encoder, history[index], combine_pipeline, combine_groups[index]);
}

void Feedback::present(gpu::CommandEncoder& encoder, const gpu::TextureView& target) const {
    full_screen(encoder, target, present_pipeline, present_groups[index]);
}

}  // namespace morvek_pc::renderer::feedback
