/*
 * Finds the flame lights whose hot air is in view and draws a plume for each as an instanced quad
 * into the small heat target, which the finishing pass samples. Heat::prepare selects and uploads
 * the plumes and keeps their number in plume_count; Heat::draw relies on that number, so prepare
 * has to run first in every frame.
 */
#include "pc/renderer/post/heat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <glm/matrix.hpp>

#include "pc/render_mesh/culling.h"
#include "pc/renderer/post.h"
#include "pc/renderer/scene_program.h"
#include "pc/renderer/shader_text.h"

namespace morvek_pc::renderer::post::heat {

namespace {

const std::string_view kShader = shader_text::heat();

// Floats as integers ordered like the IEEE total order.
int32_t total_order(float value) {
    const auto bits = std::bit_cast<int32_t>(value);
    // Negative floats grow as integers while their value falls, so the lower 31 bits are flipped:
    // -2.0 becomes 0xBFFFFFFF, below -1.0 at 0xC07FFFFF. Unlike a float comparison, this also
    // gives NaN a fixed place.
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

}  // namespace

std::string shader() { return scene_program::bind(kShader); }

// Depends on the position alone, so a light that stays put keeps its phase from frame to frame
// while lights apart from each other usually differ.
float phase(const std::array<float, 3>& p) {
    // A remainder of the dividend's sign, then into [0, 2π).
    float value = std::fmod(0.0137f * p[0] + 0.0091f * p[1] + 0.0073f * p[2], kTwoPi);
    if (value < 0.0f) value += kTwoPi;
    return value;
}

std::vector<Record> plumes(const glm::mat4& m, std::span<const lighting::Light> lights) {
    const auto frustum = culling::Frustum::create(m);
    std::vector<std::pair<float, Record>> found;
    for (const auto& light : lights) {
        if (!light.flame) continue;
        const auto [x, y, z] = light.position;
        // A flame size of 1000 gives 700 and a height of 2800; sizes of 100 and 2000 are held at
        // 300 and 800.
        const float w = std::clamp(0.7f * light.flame_size, 300.0f, 800.0f);
        const float h = 4.0f * w;
        // Negative y is up: the plume rises from the light.
        const float cy = y - h / 2.0f;
        // The clip-space w of the plume's centre, which under a perspective projection grows with
        // the distance ahead of the camera. The negated test below drops centres behind the camera
        // and also a NaN.
        const float key = m[0][3] * x + m[1][3] * cy + m[2][3] * z + m[3][3];
        if (!(key > 0.0f)) continue;
        // The box reaches equally far along x and z, so it holds the upright quad whichever way it
        // turns to the camera.
        const culling::Aabb box{{x - w, y - h, z - w}, {x + w, y, z + w}};
        if (!frustum.contains(box, 0.0f)) continue;
        // The record keeps the light's position, the foot of the plume, not the centre used for
        // the key. Its eight floats are the two four-float attributes set up in Heat::create.
        found.push_back({key, {x, y, z, w, h, phase(light.position), 0.0f, 0.0f}});
    }
    // Nearest first, so the cap below drops the farthest plumes. Equal keys keep the order of the
    // lights.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return total_order(a.first) < total_order(b.first); });
    std::vector<Record> kept;
    for (size_t i = 0; i < found.size() && i < kMostPlumes; ++i) kept.push_back(found[i].second);
    return kept;
}

// The inverse's first column is the world direction of clip-space x, the camera's right. A column
// of (0.5, 0, 0) has scale 2 and gives (1, 0, 0).
std::array<float, 3> right(const glm::mat4& m) {
    const glm::mat4 inverse = glm::inverse(m);
    const glm::vec3 column(inverse[0]);
    const float scale = 1.0f / std::sqrt(column.x * column.x + column.y * column.y + column.z * column.z);
    // A zero column makes the scale infinite and an overflowing one makes it 0; both return a zero
    // vector, as does NaN.
    if (!(std::isfinite(scale) && scale > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {column.x * scale, column.y * scale, column.z * scale};
}

Heat Heat::create(const gpu::Device& device, const gpu::TextureView& target, const gpu::TextureView& depth_view,
                  const gpu::Sampler& depth_sampler, uint32_t sample_count, bool sampled) {
    using gpu::ShaderStage;
    Heat heat;
    heat.target = target;
    heat.parameters = buffer(device, kOptionsBytes);
    const bool multisampled = sample_count >= 2;
    const auto layout = device.create_bind_group_layout(
        {kLayoutLabel,
         {{0, ShaderStage::Vertex | ShaderStage::Fragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
          {1, ShaderStage::Fragment,
           gpu::TextureBindingLayout(gpu::TextureSampleType::UnfilterableFloat, gpu::TextureViewDimension::D2,
                                     multisampled, multisampled ? std::nullopt : std::optional<uint32_t>(2))},
          {2, ShaderStage::Fragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::NonFiltering}}}});
    heat.group = device.create_bind_group(
        {kLayoutLabel, layout, {{0, gpu::BufferBinding(heat.parameters)}, {1, depth_view}, {2, depth_sampler}}});
    const auto module =
        device.create_shader_module({kShaderLabel, {{kShaderLabel, depth_shader(shader(), sample_count, sampled)}}});
    gpu::RenderPipelineDescriptor d;
    d.label = kShaderLabel;
    d.layout = device.create_pipeline_layout({kLayoutLabel, {layout}});
    d.vertex = {module,
                "vertex",
                {{kPlumeBytes,
                  gpu::VertexStepMode::Instance,
                  {{gpu::VertexFormat::Float32x4, 0, 0}, {gpu::VertexFormat::Float32x4, 16, 1}}}}};
    // Overlapping plumes add up, so the result does not depend on their order.
    const gpu::BlendComponent add{gpu::BlendFactor::One, gpu::BlendFactor::One, gpu::BlendOperation::Add};
    d.fragment = gpu::FragmentState{
        module, "fragment", {gpu::ColorTargetState(gpu::TextureFormat::Rgba16Float, gpu::BlendState{add, add})}};
    heat.pipeline = device.create_render_pipeline(d);
    heat.instances = device.create_buffer(
        {kInstancesLabel, kMostPlumes * kPlumeBytes, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    return heat;
}

bool Heat::prepare(const gpu::Queue& queue, const glm::mat4& view_projection, std::span<const lighting::Light> lights,
                   float time, uint16_t shimmer, Size size) {
    // 1 to 4.
    const auto kept = plumes(view_projection, lights);
    // Stored before the early return, so that draw skips a frame without plumes instead of
    // repeating the last ones.
    plume_count = uint32_t(kept.size());
    if (plume_count == 0) return false;
    queue.write_buffer(instances, 0, {reinterpret_cast<const uint8_t*>(kept.data()), kept.size() * sizeof(Record)});
    const auto r = right(view_projection);
    std::array<float, 24> block{};
    std::memcpy(block.data(), &view_projection[0][0], 16 * sizeof(float));
    // Follows the 16 matrix floats: the right vector with padding, then time, strength (50 becomes
    // 0.5) and the size Post passes in, which is the full scene's and not the heat target's.
    const std::array<float, 8> rest{r[0], r[1], r[2], 0.0f, time, float(shimmer) / 100.0f, float(size.width),
                                    float(size.height)};
    std::copy(rest.begin(), rest.end(), block.begin() + 16);
    queue.write_buffer(parameters, 0, {reinterpret_cast<const uint8_t*>(block.data()), sizeof(block)});
    return true;
}

void Heat::draw(gpu::CommandEncoder& encoder) const {
    if (plume_count == 0) return;
    // Clearing to zero gives the additive blending an empty start.
    auto pass =
        encoder.begin_render_pass({kPassLabel, {{target, std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 0}}}, std::nullopt});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.set_vertex_buffer(0, instances);
    // Six vertices make the two triangles of a quad, once for each uploaded record.
    pass.draw(6, plume_count);
    pass.end();
}

}  // namespace morvek_pc::renderer::post::heat
