#include "pc/renderer/post.h"

#include <algorithm>
#include <cstring>

#include <glm/matrix.hpp>

#include "assets/format.h"
#include "pc/renderer/scene_program.h"

namespace morvek_pc::renderer::post {

namespace {

using morvek_assets::format;

// The full-screen triangle: uv (0, 0) at the top left.
constexpr std::string_view kFullScreen = R"glsl(#if defined(MORVEK_VERTEX)
layout(location = 0) out vec2 uv;
void vertex() {
    int i = gl_VertexID;
    uv = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(uv * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
}
#endif
)glsl";

constexpr std::string_view kResolve = R"glsl(#if defined(MORVEK_FRAGMENT)
layout(binding = @unit(0, 0)) uniform sampler2DMS depth_map;
layout(location = 0) out vec4 nearest;
void fragment() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    float depth = 1.0;
    for (int i = 0; i < SAMPLE_COUNT; ++i) depth = min(depth, texelFetch(depth_map, pixel, i).r);
    nearest = vec4(depth, 0.0, 0.0, 1.0);
}
#endif
)glsl";

constexpr std::string_view kBloom = R"glsl(#if defined(MORVEK_FRAGMENT)
layout(binding = @unit(0, 0)) uniform sampler2D source;
layout(std140, binding = @block(0, 2)) uniform BloomOptions { vec4 options; };
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

// The 3 x 3 tent over bilinear samples one source texel apart.
vec3 blur(vec2 at) {
    vec2 texel = 1.0 / vec2(textureSize(source, 0));
    vec3 sum = vec3(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += textureLod(source, at + vec2(x, y) * texel, 0.0).rgb * (float((2 - abs(x)) * (2 - abs(y))) / 16.0);
    return sum;
}

// A threshold with a soft knee half the threshold wide.
void extract() {
    vec3 c = blur(uv);
    float b = max(max(c.r, c.g), c.b);
    float threshold = options.x;
    float knee = 0.5 * threshold;
    float soft = clamp(b - threshold + knee, 0.0, 2.0 * knee);
    float contribution = max(b - threshold, soft * soft / (4.0 * knee + 0.0001));
    colour = vec4(c * contribution / max(b, 0.0001), 1.0);
}

void downsample() { colour = vec4(blur(uv), 1.0); }
#endif
)glsl";

constexpr std::string_view kFinishing = R"glsl(layout(std140, binding = @block(0, 7)) uniform Options {
    mat4 inverse;
    vec4 color;
    vec4 effects;
    vec4 finish;
    vec4 size;
} options;
#if defined(MORVEK_FRAGMENT)
layout(binding = @unit(0, 0)) uniform sampler2D scene;
layout(binding = @unit(0, 1)) uniform sampler2D bloom0;
layout(binding = @unit(0, 2)) uniform sampler2D bloom1;
layout(binding = @unit(0, 3)) uniform sampler2D bloom2;
layout(binding = @unit(0, 4)) uniform sampler2D bloom3;
layout(binding = @unit(0, 6)) uniform DEPTH_TYPE depth_map;
layout(binding = @unit(0, 9)) uniform sampler2D ambient_occlusion;
layout(binding = @unit(0, 10)) uniform sampler2D heat_map;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

// The world point under uv at a depth.
vec3 world(vec2 at, float depth) {
    vec4 p = options.inverse * vec4(at * vec2(2.0, -2.0) + vec2(-1.0, 1.0), depth, 1.0);
    return p.xyz / p.w;
}

vec3 surface(ivec2 pixel) { return world((vec2(pixel) + 0.5) / options.size.xy, depth_at(pixel)); }

// The screen-space horizon estimate: 1 unoccluded, never below 0.2.
float occlusion(ivec2 pixel, vec3 position) {
    vec3 right = surface(pixel + ivec2(1, 0)) - position;
    vec3 left = position - surface(pixel - ivec2(1, 0));
    vec3 down = surface(pixel + ivec2(0, 1)) - position;
    vec3 up = position - surface(pixel - ivec2(0, 1));
    vec3 dx = dot(right, right) < dot(left, left) ? right : left;
    vec3 dy = dot(down, down) < dot(up, up) ? down : up;
    vec3 n = cross(dx, dy);
    if (dot(n, n) < 0.00001) return 1.0;
    n = normalize(n);
    vec2 centre = (vec2(pixel) + 0.5) / options.size.xy;
    if (dot(n, world(centre, 0.0) - position) < 0.0) n = -n;
    float radius = options.effects.z;
    float screen = clamp(radius / max(1.0, (length(dx) + length(dy)) * 0.5), 2.0, 64.0);
    ivec2 extent = ivec2(options.size.xy);
    float sum = 0.0;
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) * 0.785398163;
        vec2 direction = vec2(cos(angle), sin(angle));
        float horizon = 0.0;
        for (int j = 0; j < 2; ++j) {
            ivec2 q = pixel + ivec2(roundEven(direction * screen * (0.35 + 0.5 * float(j))));
            if (any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, extent))) continue;
            float depth = depth_at(q);
            if (depth >= 0.999999) continue;
            vec3 delta = world((vec2(q) + 0.5) / options.size.xy, depth) - position;
            float d = length(delta);
            if (d < 1.0 || d > radius) continue;
            horizon = max(horizon, max(0.0, dot(n, delta / d) - 0.08) * (1.0 - d / radius));
        }
        sum += horizon;
    }
    return 1.0 - clamp(sum / 8.0 * options.effects.y * 2.0, 0.0, 0.8);
}

// The half-resolution occlusion upsampled with weights that fade where the
// texel's distance differs from the pixel's; full resolution where no
// texel fits.
float reconstructed_occlusion(vec2 at, float depth, ivec2 pixel) {
    vec3 position = world(at, depth);
    float distance = length(position - world(at, 0.0));
    ivec2 extent = textureSize(ambient_occlusion, 0);
    vec2 s = at * vec2(extent) - 0.5;
    vec2 base = floor(s);
    vec2 blend = fract(s);
    float tolerance = max(32.0, distance * 0.003);
    float value = 0.0;
    float weight = 0.0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            ivec2 texel = clamp(ivec2(base) + ivec2(x, y), ivec2(0), extent - ivec2(1));
            vec2 g = texelFetch(ambient_occlusion, texel, 0).rg;
            float edge = max(0.0, 1.0 - abs(g.y * 1000.0 - distance) / tolerance);
            float bilinear = (x == 0 ? 1.0 - blend.x : blend.x) * (y == 0 ? 1.0 - blend.y : blend.y);
            float contribution = bilinear * edge * edge;
            value += g.x * contribution;
            weight += contribution;
        }
    if (weight < 0.00001) return occlusion(pixel, position);
    return value / weight;
}

void occlusion_pass() {
    ivec2 pixel = ivec2(uv * options.size.xy);
    float depth = depth_at(pixel);
    if (depth >= 0.999999) {
        colour = vec4(1.0, 0.0, 0.0, 1.0);
        return;
    }
    vec2 centre = (vec2(pixel) + 0.5) / options.size.xy;
    vec3 position = world(centre, depth);
    float distance = length(position - world(centre, 0.0));
    colour = vec4(occlusion(pixel, position), distance / 1000.0, 0.0, 1.0);
}

vec4 clip_point(vec2 at, float depth) {
    return options.inverse * vec4(at * vec2(2.0, -2.0) + vec2(-1.0, 1.0), depth, 1.0);
}

void fragment() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    float depth = depth_at(p);
    vec2 at = uv;
    // Only scenery at or behind the plumes is displaced.
    if (HEAT && options.finish.w > 0.0) {
        vec4 h = textureLod(heat_map, uv, 0.0);
        if (h.w > 0.0001) {
            float plume_depth = h.z / h.w * 1000.0;
            vec2 warped = clamp(uv + h.xy / max(1.0, h.w), 0.0, 1.0);
            vec4 s = clip_point(uv, depth);
            vec4 n = clip_point(warped, depth_at(ivec2(warped * options.size.xy)));
            if (1.0 / s.w >= plume_depth && 1.0 / n.w >= plume_depth) at = warped;
        }
    }
    vec3 c = textureLod(scene, at, 0.0).rgb;
    vec3 base = c;
    if (depth < 0.999999 && options.effects.y > 0.0) {
        float ao = HALF_RES_AO ? reconstructed_occlusion(uv, depth, p) : occlusion(p, world(uv, depth));
        // Lamps and flames above 1 are spared.
        c *= mix(ao, 1.0, clamp(max(max(c.r, c.g), c.b) - 1.0, 0.0, 1.0));
    }
    if (options.finish.z > 0.0) {
        vec2 texel = 1.0 / options.size.xy;
        vec3 neighbours = (textureLod(scene, at + vec2(texel.x, 0.0), 0.0).rgb +
                           textureLod(scene, at - vec2(texel.x, 0.0), 0.0).rgb +
                           textureLod(scene, at + vec2(0.0, texel.y), 0.0).rgb +
                           textureLod(scene, at - vec2(0.0, texel.y), 0.0).rgb) * 0.25;
        c = max(vec3(0.0), c + (base - neighbours) * options.finish.z);
    }
    if (options.effects.x > 0.0)
        c += options.effects.x * (0.35 * textureLod(bloom0, at, 0.0).rgb + 0.3 * textureLod(bloom1, at, 0.0).rgb +
                                  0.2 * textureLod(bloom2, at, 0.0).rgb + 0.15 * textureLod(bloom3, at, 0.0).rgb);
    // Linear light first, then the curve and gamma; saturation and contrast
    // on the encoded values.
    c *= options.color.x * vec3(1.0 + 0.3 * options.color.w, 1.0, 1.0 - 0.3 * options.color.w);
    if (options.effects.w != 0.0) c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    c = pow(max(c, vec3(0.0)), vec3(1.0 / (2.2 * options.finish.x)));
    float gray = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(gray), c, options.color.z);
    c = (c - 0.5) * options.color.y + 0.5;
    c *= 1.0 - options.finish.y * smoothstep(0.15, 0.7, length(uv - vec2(0.5)));
    colour = vec4(clamp(c, 0.0, 1.0), 1.0);
    gl_FragDepth = depth;
}
#endif
)glsl";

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

gpu::RenderPipeline pipeline(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                             const gpu::ShaderModule& module, std::string_view fragment_entry,
                             gpu::TextureFormat format, bool depth) {
    gpu::RenderPipelineDescriptor d;
    d.label = kPassLabel;
    d.layout = device.create_pipeline_layout({kPassLabel, {layout}});
    d.vertex = {module, "vertex", {}};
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

std::string depth_shader(std::string_view text, uint32_t sample_count, bool sampled) {
    const bool multisampled = sample_count >= 2;
    const std::string extent = multisampled ? "textureSize(depth_map)" : "textureSize(depth_map, 0)";
    // GLSL declares before use: the function is declared ahead of the text
    // and defined after it, where `depth_map` is known.
    std::string out = format("const int SAMPLE_COUNT = {};\n#if defined(MORVEK_FRAGMENT)\nfloat depth_at(ivec2 pixel);\n#endif\n",
                             sample_count);
    out += text;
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
    const std::string sample =
        multisampled ? "texelFetch(depth_map, point, i).r"
        : sampled    ? "textureLod(depth_map, (vec2(point) + vec2(0.5)) / vec2(textureSize(depth_map, 0)), 0.0).r"
                     : "texelFetch(depth_map, point, 0).r";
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

std::string finishing_module(bool half_res_ao, bool heat, uint32_t sample_count, bool sampled) {
    return format("const bool HALF_RES_AO = {}; const bool HEAT = {};\n", half_res_ao ? "true" : "false",
                  heat ? "true" : "false") +
           depth_shader(finishing_shader(), sample_count, sampled);
}

Features Features::of(const settings::Graphics& g, uint32_t sample_count) {
    Features f;
    f.half_res_ao = g.post.occlusion != 0;
    f.heat = g.lighting.heat_shimmer != 0 && g.lighting.count != 0 && g.lighting.enabled;
    f.resolve = f.half_res_ao && sample_count >= 2;
    f.depth_samples = f.resolve ? 1 : sample_count;
    return f;
}

Size occlusion_size(Size size, bool on) {
    if (!on) return {1, 1};
    return {size.width - size.width / 2, size.height - size.height / 2};
}

Size heat_size(Size size, bool on) {
    if (!on) return {1, 1};
    return {(size.width + 3) / 4, (size.height + 3) / 4};
}

Size pyramid_size(Size size, uint32_t level) {
    return {std::max(1u, size.width >> level), std::max(1u, size.height >> level)};
}

std::array<float, 32> options_block(const glm::mat4& inverse, const settings::Graphics& g, Size size, bool plumes) {
    std::array<float, 32> block{};
    std::memcpy(block.data(), &inverse[0][0], 16 * sizeof(float));
    const auto& p = g.post;
    const std::array<float, 16> rest{
        percent(g.exposure), percent(p.contrast), percent(p.saturation), percent(p.temperature),
        percent(p.bloom), percent(p.occlusion), float(p.occlusion_radius) * 100.0f, p.filmic ? 1.0f : 0.0f,
        percent(p.gamma), percent(p.vignette), percent(p.sharpen), plumes ? 1.0f : 0.0f,
        float(size.width), float(size.height), 0.0f, 0.0f};
    std::copy(rest.begin(), rest.end(), block.begin() + 16);
    return block;
}

glm::mat4 general_inverse(const glm::mat4& m) { return glm::inverse(m); }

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
    const gpu::TextureView depth = post.resolve ? post.resolve->target : depth_view;
    const auto occlusion_target = target(device, occlusion_size(size, features.half_res_ao), gpu::TextureFormat::Rg16Float);
    const auto heat_target = target(device, heat_size(size, features.heat), gpu::TextureFormat::Rgba16Float);
    post.scene = target(device, size, gpu::TextureFormat::Rgba16Float);
    post.depth = target(device, size, gpu::TextureFormat::Depth32Float);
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
    const TextureBindingLayout filtered(TextureSampleType::Float, TextureViewDimension::D2, false, 1);
    const auto bloom_layout = device.create_bind_group_layout(
        {kBloomLayoutLabel,
         {{0, kFragment, filtered},
          {1, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}},
          {2, kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)}}});
    const auto bloom = module(kBloomShaderLabel, bloom_shader());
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
    // 9. A multisampled texture names no sampler; single-sample depth is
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

void Post::prepare(const gpu::Queue& queue, const glm::mat4& view_projection, const settings::Graphics& graphics,
                   std::span<const lighting::Light> lights, float time) {
    bool plumes = false;
    if (heat) plumes = heat->prepare(queue, view_projection, lights, time, graphics.lighting.heat_shimmer, size);
    const auto block = options_block(general_inverse(view_projection), graphics, size, plumes);
    queue.write_buffer(parameters, 0, {reinterpret_cast<const uint8_t*>(block.data()), sizeof(block)});
    const std::array<float, 4> threshold{percent(graphics.post.bloom_threshold), 0.0f, 0.0f, 0.0f};
    queue.write_buffer(bloom_parameters, 0, {reinterpret_cast<const uint8_t*>(threshold.data()), sizeof(threshold)});
}

namespace {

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

void Post::draw(gpu::CommandEncoder& encoder, const gpu::TextureView& output, bool bloom) const {
    // 1 to 3.
    if (resolve) full_screen(encoder, kResolvePass, resolve->target, resolve->pipeline, resolve->group);
    if (occlusion_stage)
        full_screen(encoder, kOcclusionPass, occlusion_stage->target, occlusion_stage->pipeline, occlusion_stage->group);
    if (heat) heat->draw(encoder);
    if (bloom)
        for (uint32_t i = 0; i < kPyramidLevels; ++i)
            full_screen(encoder, kBloomPass, pyramid[i], i == 0 ? extract_pipeline : downsample_pipeline,
                        bloom_groups[i]);
    full_screen(encoder, kFinishPass, output, finish_pipeline, finish_group,
                gpu::RenderPassDepthAttachment(depth, gpu::LoadOp::Clear, 1.0f, gpu::StoreOp::Store));
}

}  // namespace morvek_pc::renderer::post
