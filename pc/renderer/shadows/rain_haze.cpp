#include "pc/renderer/shadows/rain_haze.h"

#include <string_view>

#include "pc/gpu/bindings.h"
#include "pc/renderer/scene_program.h"

namespace morvek_pc::renderer::shadows::rain_haze {

namespace {

constexpr const char* kLabel = "Rain haze volume";

constexpr std::string_view kShader = R"glsl(
layout(std140, binding = @block(0, 0)) uniform Volume {
    mat4 rays;
    mat4 matrices[2];
    vec4 spans[2];
    vec4 eye;
} volume;
layout(binding = @unit(0, 1)) uniform sampler2DArrayShadow weather_map;
layout(binding = IMAGE_UNIT, rgba16f) writeonly uniform image3D haze;
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

const float RAIN_VOLUME_FAR = 250000.0;

float rain_view_coordinate(float depth) {
    return log2(1.0 + depth / 1000.0) / log2(1.0 + RAIN_VOLUME_FAR / 1000.0);
}

float rain_view_depth(float coordinate) {
    return 1000.0 * (exp2(coordinate * log2(1.0 + RAIN_VOLUME_FAR / 1000.0)) - 1.0);
}

float shelter_compare(vec2 uv, int layer, float depth) {
    return textureGrad(weather_map, vec4(uv, float(layer), depth), vec2(0.0), vec2(0.0));
}

// The near layer first, fading into the stage-wide one towards its border.
float rain_air_exposure(vec3 p0, vec3 p1, vec2 spread) {
    float exposure = 0.0;
    float remaining = 1.0;
    for (int layer = 0; layer < 2; ++layer) {
        if (remaining < 0.001) break;
        vec3 p = layer == 0 ? p0 : p1;
        vec2 uv = p.xy * vec2(0.5, -0.5) + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) continue;
        vec2 offset = spread / volume.spans[layer].xy;
        float sampled = 0.5 * (shelter_compare(uv - offset, layer, p.z) + shelter_compare(uv + offset, layer, p.z));
        float weight = layer == 0 ? 1.0 - smoothstep(0.75, 0.95, max(abs(p.x), abs(p.y))) : remaining;
        exposure += sampled * weight;
        remaining -= weight;
    }
    return exposure;
}

float rain_view_exposure(vec3 start0, vec3 delta0, vec3 start1, vec3 delta1, float radius) {
    float exposed = 0.0;
    for (int s = 0; s < 6; ++s) {
        float t = (float(s) + 0.5) / 6.0;
        vec2 spread = (s & 1) == 0 ? vec2(radius, radius) : vec2(radius, -radius);
        exposed += rain_air_exposure(start0 + delta0 * t, start1 + delta1 * t, spread);
    }
    return exposed / 6.0;
}

void main() {
    ivec3 size = imageSize(haze);
    ivec3 texel = ivec3(gl_GlobalInvocationID);
    if (any(greaterThanEqual(texel, size))) return;
    vec2 uv = (vec2(texel.xy) + 0.5) / vec2(size.xy);
    vec2 ndc = vec2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0);
    float depth = rain_view_depth(float(texel.z) / float(max(size.z - 1, 1)));
    vec3 ray = volume.rays[0].xyz + volume.rays[1].xyz * ndc.x + volume.rays[2].xyz * ndc.y;
    vec3 position = volume.rays[3].xyz + ray * depth;
    vec3 delta = position - volume.eye.xyz;
    float distance = length(delta);
    float radius = 80.0 + min(distance / 30.0, 420.0);
    vec3 start0 = (volume.matrices[0] * vec4(volume.eye.xyz, 1.0)).xyz;
    vec3 delta0 = (volume.matrices[0] * vec4(delta, 0.0)).xyz;
    vec3 start1 = (volume.matrices[1] * vec4(volume.eye.xyz, 1.0)).xyz;
    vec3 delta1 = (volume.matrices[1] * vec4(delta, 0.0)).xyz;
    float exposed = rain_view_exposure(start0, delta0, start1, delta1, radius);
    float amount = min(0.94, 1.0 - exp(-distance * volume.eye.w * exposed / 18000.0));
    imageStore(haze, texel, vec4(amount));
}
)glsl";

}  // namespace

std::string shader() {
    std::string text(kShader);
    const std::string_view name = "IMAGE_UNIT";
    text.replace(text.find(name), name.size(), std::to_string(gpu::bindings::image_unit(0, 3)));
    return scene_program::bind(text);
}

Volume Volume::create(const gpu::Device& device, bool readable) {
    constexpr uint32_t kCompute = gpu::ShaderStage::Compute;
    Volume v;
    v.size_ = readable ? std::array<uint32_t, 3>{1, 1, 1} : kSize;
    gpu::TextureDescriptor d;
    d.label = kLabel;
    d.dimension = gpu::TextureDimension::D3;
    d.size = {v.size_[0], v.size_[1], v.size_[2]};
    d.format = gpu::TextureFormat::Rgba16Float;
    d.usage = gpu::TextureUsage::TextureBinding | (readable ? 0u : uint32_t(gpu::TextureUsage::StorageBinding));
    v.view_ = device.create_texture(d).create_view();
    gpu::SamplerDescriptor s;
    s.label = "Rain haze interpolation";
    s.mag_filter = gpu::FilterMode::Linear;
    s.min_filter = gpu::FilterMode::Linear;
    v.sampler_ = device.create_sampler(s);
    v.uniform_ = device.create_buffer({"Rain haze rays", kUniformSize, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    if (readable) return v;
    gpu::StorageTextureBindingLayout storage;
    storage.access = gpu::StorageTextureAccess::WriteOnly;
    storage.format = gpu::TextureFormat::Rgba16Float;
    storage.view_dimension = gpu::TextureViewDimension::D3;
    v.layout_ = device.create_bind_group_layout(
        {kLabel,
         {{0, kCompute, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
          {1, kCompute, gpu::TextureBindingLayout(gpu::TextureSampleType::Depth, gpu::TextureViewDimension::D2Array, false, 2)},
          {2, kCompute, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Comparison}},
          {3, kCompute, storage}}});
    const auto module = device.create_shader_module({kLabel, {{kLabel, shader()}}});
    v.pipeline_ =
        device.create_compute_pipeline({kLabel, device.create_pipeline_layout({kLabel, {v.layout_}}), module, "main"});
    return v;
}

namespace {

// The shelter's array view is made once per shelter texture.
bool same_view(const gpu::TextureView& a, const gpu::TextureView& b) { return a == b || a.texture() == b.texture(); }

}  // namespace

void Volume::draw(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                  const gpu::TextureView& shelter, const gpu::Sampler& comparison,
                  std::span<const uint8_t, kUniformSize> uniform) {
    if (!pipeline_) return;
    if (!bind_group_ || !shelter_ || !same_view(*shelter_, shelter)) {
        shelter_ = shelter;
        bind_group_ = device.create_bind_group({"Rain haze preparation",
                                                layout_,
                                                {{0, gpu::BufferBinding(uniform_)}, {1, shelter}, {2, comparison}, {3, view_}}});
    }
    queue.write_buffer(uniform_, 0, uniform);
    auto pass = encoder.begin_compute_pass("");
    pass.set_pipeline(*pipeline_);
    pass.set_bind_group(0, *bind_group_);
    pass.dispatch_workgroups((size_[0] + 7) / 8, (size_[1] + 7) / 8, size_[2]);
    pass.end();
}

}  // namespace morvek_pc::renderer::shadows::rain_haze
