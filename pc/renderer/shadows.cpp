#include "pc/renderer/shadows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/glm.hpp>
#include <vector>

#include "pc/renderer/camera.h"
#include "pc/renderer/geometry.h"
#include "pc/renderer/materials/data.h"
#include "pc/renderer/mesh.h"
#include "pc/renderer/shadow_caster.h"
#include "pc/renderer/sun.h"

namespace morvek_pc::renderer::shadows {

namespace {

constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;

gpu::TextureView array_texture(const gpu::Device& device, std::string label, uint32_t side, uint32_t layers,
                               gpu::TextureFormat format, uint32_t usage) {
    gpu::TextureDescriptor d;
    d.label = std::move(label);
    d.size = {side, side, array_layers(device, layers)};
    d.format = format;
    d.usage = usage;
    return device.create_texture(d).create_view({"", gpu::TextureViewDimension::D2Array, 0, std::nullopt, 0, layers});
}

gpu::BindGroupLayout lighting_layout(const gpu::Device& device, bool readable) {
    using gpu::TextureBindingLayout;
    using gpu::TextureSampleType;
    using gpu::TextureViewDimension;
    std::vector<gpu::BindGroupLayoutEntry> entries{
        {0, gpu::ShaderStage::Vertex | kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
        // Depth arrays are also read texel by texel where the device can.
        {1, kFragment, TextureBindingLayout(TextureSampleType::Depth, TextureViewDimension::D2Array, false, 2, !readable)},
        {2, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Comparison}},
        {3, kFragment, TextureBindingLayout(TextureSampleType::Depth, TextureViewDimension::D2, false, 2)},
        {4, kFragment, TextureBindingLayout(TextureSampleType::Depth, TextureViewDimension::D2Array, false, 2, !readable)},
    };
    if (readable) {
        entries.push_back({5, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)});
        entries.push_back({6, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)});
    }
    entries.push_back({7, kFragment, TextureBindingLayout(TextureSampleType::Uint)});
    entries.push_back({8, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)});
    entries.push_back({9, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)});
    entries.push_back({10, kFragment, TextureBindingLayout(TextureSampleType::Float, TextureViewDimension::D3, false, 11)});
    entries.push_back({11, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}});
    return device.create_bind_group_layout({"Point lights and shadow maps", std::move(entries)});
}

gpu::TextureView stand_in(const gpu::Device& device, std::string label, uint32_t layers, gpu::TextureFormat format,
                          uint32_t usage) {
    return array_texture(device, std::move(label), 1, layers, format, usage);
}

// The copies a readable device's shaders load: full size only there.
ReadableDepth readable_copies(const gpu::Device& device, bool readable, uint32_t size, uint32_t layers,
                              uint32_t sun_size, uint32_t shelter_size) {
    constexpr uint32_t kUsage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    auto make = [&](uint32_t side, uint32_t count, std::vector<gpu::TextureView>* views) {
        gpu::TextureDescriptor d;
        d.label = "Readable shadow depth";
        d.size = {side, side, array_layers(device, count)};
        d.format = gpu::TextureFormat::R32Float;
        d.usage = kUsage;
        const auto texture = device.create_texture(d);
        if (views)
            for (uint32_t i = 0; i < count; ++i)
                views->push_back(texture.create_view({"", gpu::TextureViewDimension::D2, 0, std::nullopt, i, 1}));
        return texture.create_view({"", gpu::TextureViewDimension::D2Array, 0, std::nullopt, 0, count});
    };
    ReadableDepth r;
    r.point = make(readable ? size : 1, layers, &r.point_layers);
    gpu::TextureDescriptor sun;
    sun.label = "Readable shadow depth";
    sun.size = {readable ? sun_size : 1, readable ? sun_size : 1, 1};
    sun.format = gpu::TextureFormat::R32Float;
    sun.usage = kUsage;
    r.sun = device.create_texture(sun).create_view();
    r.shelter = make(readable ? shelter_size : 1, 2, &r.shelter_layers);
    return r;
}

}  // namespace

ShelterTargets weather_targets(const gpu::Device& device, uint32_t size) {
    gpu::TextureDescriptor d;
    d.label = "Near and stage-wide precipitation shelter";
    d.size = {size, size, array_layers(device, 2)};
    d.format = gpu::TextureFormat::Depth32Float;
    d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    const auto texture = device.create_texture(d);
    ShelterTargets t;
    t.array = texture.create_view({"", gpu::TextureViewDimension::D2Array, 0, std::nullopt, 0, 2});
    for (uint32_t i = 0; i < 2; ++i)
        t.layers[i] = texture.create_view({"", gpu::TextureViewDimension::D2, 0, std::nullopt, i, 1});
    return t;
}

gpu::Buffer buffer(const gpu::Device& device, uint64_t size) {
    return device.create_buffer({"Lighting uniform", size, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
}

Shadows Shadows::create(const gpu::Device& device, const gpu::Texture& vram, const gpu::BindGroupLayout& material_layout,
                        bool readable) {
    Shadows s;
    s.readable_ = readable;
    s.vram_ = vram;
    s.material_layout_ = material_layout;
    // 1.–3.
    s.layout_ = lighting_layout(device, readable);
    s.uniform_ = buffer(device, kUniformSize);
    s.grid_ = light_grid::Grid::create(device);
    // 4.
    gpu::SamplerDescriptor compare;
    compare.label = "Shadow comparison filter";
    compare.mag_filter = gpu::FilterMode::Linear;
    compare.min_filter = gpu::FilterMode::Linear;
    compare.mipmap_filter = gpu::FilterMode::Nearest;
    compare.compare = gpu::CompareFunction::LessEqual;
    s.sampler_ = device.create_sampler(compare);
    // 5. The haze volume is never written at this size: its zeros mean no haze.
    s.sun_view_ = sun::target(device, 1);
    s.shelter_views_ = weather_targets(device, 1);
    gpu::TextureDescriptor haze;
    haze.label = "Rain haze volume";
    haze.dimension = gpu::TextureDimension::D3;
    haze.format = gpu::TextureFormat::Rgba16Float;
    haze.usage = gpu::TextureUsage::TextureBinding;
    s.haze_view_ = device.create_texture(haze).create_view();
    gpu::SamplerDescriptor haze_sampler;
    haze_sampler.label = "Rain haze interpolation";
    haze_sampler.mag_filter = gpu::FilterMode::Linear;
    haze_sampler.min_filter = gpu::FilterMode::Linear;
    s.haze_sampler_ = device.create_sampler(haze_sampler);
    // 7.–8. (before the maps: nothing of them depends on the maps)
    s.face_layout_ = device.create_bind_group_layout(
        {"Shadow face",
         {{0, gpu::ShaderStage::Vertex | kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
          {1, kFragment, gpu::TextureBindingLayout(gpu::TextureSampleType::Uint)}}});
    const auto words = vram.create_view();
    s.face_uniforms_.reserve(kFaces);
    for (uint32_t i = 0; i < kFaces; ++i) {
        auto block = buffer(device, kFaceBlockSize);
        auto group = device.create_bind_group(
            {"Shadow face and original texture", s.face_layout_, {{0, gpu::BufferBinding(block)}, {1, words}}});
        s.face_uniforms_.emplace_back(std::move(block), std::move(group));
    }
    // 9.–10.
    const auto module = device.create_shader_module(
        {"Paletted cutout shadows", caster_program(materials::data::storage_form(device))});
    const auto pipeline_layout = device.create_pipeline_layout({"Shadow face", {s.face_layout_, material_layout}});
    auto pipeline = [&](std::string label, bool streams, gpu::CompareFunction compare, bool bias) {
        gpu::RenderPipelineDescriptor d;
        d.label = std::move(label);
        d.layout = pipeline_layout;
        d.vertex = {module, streams ? "vertex" : "clear_vertex", streams ? geometry::vertex_layouts()
                                                                        : std::vector<gpu::VertexBufferLayout>{}};
        gpu::DepthStencilState depth;
        depth.format = gpu::TextureFormat::Depth32Float;
        depth.depth_write_enabled = true;
        depth.depth_compare = compare;
        if (bias) {
            depth.bias.constant = 2;
            depth.bias.slope_scale = 2.0f;
        }
        d.depth_stencil = depth;
        if (readable)
            d.fragment = gpu::FragmentState{module, streams ? "readable_depth" : "clear_depth",
                                            {gpu::ColorTargetState(gpu::TextureFormat::R32Float)}};
        else if (streams)
            d.fragment = gpu::FragmentState{module, "fragment", {}};
        return device.create_render_pipeline(d);
    };
    s.shelter_pipeline_ = pipeline("Precipitation shelter", true, gpu::CompareFunction::LessEqual, false);
    s.clear_pipeline_ = pipeline("Clear changed shadow region", false, gpu::CompareFunction::Always, false);
    s.caster_pipeline_ = pipeline("Point light shadow caster", true, gpu::CompareFunction::LessEqual, true);
    // 6.
    s.maps(device, 1, 1, false);
    return s;
}

void Shadows::maps(const gpu::Device& device, uint32_t size, uint32_t layers, bool coarse) {
    constexpr uint32_t kDepthUsage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    // 1.
    readable_depth_ = readable_copies(device, readable_, size, layers, sun_size_, shelter_size_);
    // 2.
    gpu::TextureDescriptor d;
    d.label = "Point shadow depth array";
    d.size = {size, size, array_layers(device, layers)};
    d.format = gpu::TextureFormat::Depth32Float;
    d.usage = kDepthUsage;
    const auto array = device.create_texture(d);
    // 3. Stand-in until the height bounds are built from the shelter.
    weather_bounds_ = stand_in(device, "Weather height bounds", 2, gpu::TextureFormat::Rg32Float,
                               gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment);
    // 4.
    point_view_ = array.create_view({"", gpu::TextureViewDimension::D2Array, 0, std::nullopt, 0, layers});
    // 5. The same 1 × 1 texture serves as the bounds until they are built.
    coarse_stand_in_ = stand_in(device, "Coarse point shadow bounds", layers, gpu::TextureFormat::Rg32Float,
                                gpu::TextureUsage::TextureBinding);
    coarse_bounds_.reset();
    if (coarse) coarse_bounds_ = coarse_stand_in_;
    // 6.
    std::vector<gpu::BindGroupEntry> entries{
        {0, gpu::BufferBinding(uniform_)}, {1, point_view_}, {2, sampler_}, {3, sun_view_}, {4, shelter_views_.array},
    };
    if (readable_) {
        entries.push_back({5, readable_depth_.point});
        entries.push_back({6, readable_depth_.shelter});
    }
    entries.push_back({7, grid_.view});
    entries.push_back({8, weather_bounds_});
    entries.push_back({9, coarse_bounds_ ? *coarse_bounds_ : coarse_stand_in_});
    entries.push_back({10, haze_view_});
    entries.push_back({11, haze_sampler_});
    bind_group_ = device.create_bind_group({"Lighting textures", layout_, std::move(entries)});
    // 7.
    layer_views_.clear();
    for (uint32_t i = 0; i < layers; ++i)
        layer_views_.push_back(array.create_view({"Shadow face", gpu::TextureViewDimension::D2, 0, std::nullopt, i, 1}));
}

void Shadows::invalidate() {
    for (auto& state : states_) state.reset();
    for (auto& face : faces_) face.culled.clear();
}

void Shadows::configure(const gpu::Device& device, const FrameLighting& lighting, uint32_t lights,
                        bool coarse_allowed) {
    const auto& l = lighting.settings;
    // 1.–3.
    const uint32_t shadowed = std::min({uint32_t(l.shadow_count), lights, kSlots});
    const bool on = l.enabled && l.shadows && l.count > 0 && shadowed > 0;
    const uint32_t side = on ? std::max(l.resolution, 1u) : 1;
    const uint32_t layers = on ? 6 * shadowed : 1;
    const bool coarse = on && !readable_ && coarse_allowed;
    // 4.
    const uint32_t sun_side =
        l.enabled && l.shadows && l.directional.intensity != 0 ? std::max(l.directional.resolution, 1u) : 1;
    const bool sun_changed = sun_side != sun_size_;
    if (sun_changed) {
        sun_view_ = sun::target(device, sun_side);
        sun_size_ = sun_side;
    }
    // 5.–6.
    const uint32_t shelter = std::max(lighting.shelter_size, 1u);
    if (shelter != shelter_size_) {
        shelter_size_ = shelter;
        shelter_views_ = weather_targets(device, shelter);
    } else if (side == point_size_ && !sun_changed && layers == layer_views_.size() &&
               coarse == coarse_bounds_.has_value()) {
        return;
    }
    // 7.
    maps(device, side, layers, coarse);
    point_size_ = side;
    invalidate();
}

uint32_t adaptive_side(uint32_t point_size, uint32_t previous, float distance) {
    if (!std::isfinite(distance)) return point_size;
    const float t1 = previous > 1024 ? 9200.0f : 6800.0f;
    const uint32_t c1 = distance > t1 ? std::min(point_size, 1024u) : point_size;
    const float t2 = previous > 512 ? 27600.0f : 20400.0f;
    return distance > t2 ? std::min(c1, 512u) : c1;
}

float face_time(float time, float distance, uint32_t slot) {
    if (!(distance > 8000.0f)) return time;
    const float rate = distance > 20000.0f ? 15.0f : 30.0f;
    const float o = float(slot) * 0.125f;
    return (std::floor(time * rate + o) - o) / rate;
}

glm::mat4 cube_matrix(const glm::vec3& position, float radius, uint32_t direction) {
    static constexpr std::array<std::array<glm::vec3, 2>, 6> kAxes{{
        {glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)},
        {glm::vec3(-1, 0, 0), glm::vec3(0, -1, 0)},
        {glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)},
        {glm::vec3(0, -1, 0), glm::vec3(0, 0, -1)},
        {glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)},
        {glm::vec3(0, 0, -1), glm::vec3(0, -1, 0)},
    }};
    const glm::vec3 f = kAxes[direction % 6][0];
    const glm::vec3 sv = glm::normalize(glm::cross(f, kAxes[direction % 6][1]));
    const glm::vec3 u = glm::cross(sv, f);
    glm::mat4 view(1.0f);  // column-major: view[column][row]
    for (int c = 0; c < 3; ++c) {
        view[c][0] = sv[c];
        view[c][1] = u[c];
        view[c][2] = -f[c];
    }
    view[3][0] = -glm::dot(sv, position);
    view[3][1] = -glm::dot(u, position);
    view[3][2] = glm::dot(f, position);
    const float n = kShadowNear;
    const float r = radius;
    glm::mat4 projection(0.0f);
    projection[0][0] = 1.0f;
    projection[1][1] = 1.0f;
    projection[2][2] = r / (n - r);
    projection[3][2] = n * r / (n - r);
    projection[2][3] = -1.0f;
    return projection * view;
}

std::optional<Redraw> redraw(const std::optional<FaceState>& previous, const FaceState& next) {
    const uint32_t w = next.size;
    const Redraw whole{{0, 0, w, w}, true, true};
    if (!previous || previous->size != w) return whole;
    const auto& p = *previous;
    const bool same_matrix = p.matrix == next.matrix;
    bool others_equal = true;
    for (size_t i = 0; i < next.parameters.size(); ++i)
        if (i != 1 && p.parameters[i] != next.parameters[i]) others_equal = false;
    const bool time_changed = p.parameters[1] != next.parameters[1];
    if (same_matrix && others_equal && !time_changed && p.drawn == next.drawn && p.strict == next.strict &&
        p.damage == next.damage)
        return std::nullopt;
    if (same_matrix && others_equal && p.strict == next.strict) {
        if (const auto region = p.damage.union_with(next.damage).region(time_changed))
            return Redraw{*region, *region == whole.region, false};
        return Redraw{{0, 0, w, w}, true, false};
    }
    return Redraw{{0, 0, w, w}, true, false};
}

namespace {

culling::MeshKey key_of(const Mesh& mesh) {
    return {uint64_t(reinterpret_cast<uintptr_t>(mesh.buffers.poses.object().get())), mesh.generation,
            mesh.indices.has_value()};
}

}  // namespace

void Shadows::draw_face(gpu::CommandEncoder& encoder, const gpu::Queue& queue, uint32_t face, const glm::mat4& matrix,
                        const FaceParameters& parameters, const ShadowCasters& casters) {
    using renderer::culling::Rect;
    const float sway = parameters[2];
    // 1.
    const uint32_t w = face < kSunFace ? slot_sizes_[face / 6] : face == kSunFace ? sun_size_ : shelter_size_;
    // 2.–3.
    auto& record = faces_[face];
    const bool reuse = record.matrix == matrix && record.sway == sway && record.size == w;
    record.matrix = matrix;
    record.sway = sway;
    record.size = w;
    const auto frustum = renderer::culling::Frustum::create(matrix);
    // 4.
    std::vector<const Mesh*> meshes;
    auto offer = [&](const Mesh* mesh) {
        if (mesh && (face < kShelterFace || mesh->bounds)) meshes.push_back(mesh);
    };
    for (const Mesh* mesh : casters.meshes) offer(mesh);
    offer(casters.extra);
    for (size_t i = 0; i < meshes.size(); ++i) {
        const Mesh& mesh = *meshes[i];
        const auto key = key_of(mesh);
        if (reuse && i < record.culled.size() && record.culled[i].first == key) continue;
        culling::Culled culled;
        if (mesh.count == 0) {
        } else if (mesh.chunks.empty()) {
            culled.ranges = {{0, mesh.count}};
            culled.foliage = true;
            culled.damage = {Rect{0, 0, w, w}, Rect{0, 0, w, w}};
        } else {
            culled = frustum.cull(mesh.chunks, sway, key.indexed, matrix, w);
        }
        if (i < record.culled.size())
            record.culled[i] = {key, std::move(culled)};
        else
            record.culled.emplace_back(key, std::move(culled));
    }
    record.culled.resize(meshes.size());
    // 5.–6.
    FaceState next;
    next.matrix = matrix;
    next.parameters = parameters;
    next.size = w;
    bool foliage = false;
    std::vector<size_t> draws;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const auto& [key, culled] = record.culled[i];
        if (culled.ranges.empty()) continue;
        draws.push_back(i);
        next.damage = next.damage.union_with(culled.damage);
        foliage = foliage || culled.foliage;
        next.drawn.emplace_back(key.buffer, key.generation);
        if (!key.indexed) next.strict.emplace_back(key.buffer, key.generation);
    }
    if (sway == 0.0f || !foliage) {
        next.parameters[1] = 0;
        next.parameters[2] = 0;
    }
    // 7.
    const auto decided = redraw(states_[face], next);
    if (!decided) return;
    const Redraw r = *decided;
    states_[face] = std::move(next);
    // 8.
    std::array<float, kFaceBlockSize / 4> block{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) block[size_t(c * 4 + row)] = matrix[c][row];
    std::copy(parameters.begin(), parameters.end(), block.begin() + 16);
    queue.write_buffer(face_uniforms_[face].first, 0,
                       std::span(reinterpret_cast<const uint8_t*>(block.data()), sizeof(block)));
    // 9.
    const gpu::TextureView& depth =
        face < kSunFace ? layer_views_[face] : face == kSunFace ? sun_view_ : shelter_views_.layers[face - kShelterFace];
    gpu::RenderPassDescriptor pass_descriptor;
    pass_descriptor.label = "Shadow face";
    pass_descriptor.depth_stencil_attachment =
        gpu::RenderPassDepthAttachment(depth, r.whole ? gpu::LoadOp::Clear : gpu::LoadOp::Load, 1.0f);
    if (readable_) {
        const gpu::TextureView& copy = face < kSunFace    ? readable_depth_.point_layers[face]
                                       : face == kSunFace ? readable_depth_.sun
                                                          : readable_depth_.shelter_layers[face - kShelterFace];
        pass_descriptor.color_attachments.emplace_back(copy, std::nullopt, r.whole ? gpu::LoadOp::Clear : gpu::LoadOp::Load,
                                                       gpu::Color{1, 1, 1, 1});
    }
    auto pass = encoder.begin_render_pass(pass_descriptor);
    // 10.
    pass.set_bind_group(0, face_uniforms_[face].second);
    pass.set_bind_group(1, casters.materials);
    pass.set_viewport(0, 0, float(w), float(w), 0, 1);
    pass.set_scissor_rect(r.region.x0, r.region.y0, r.region.x1 - r.region.x0, r.region.y1 - r.region.y0);
    // 11.
    if (!r.whole) {
        pass.set_pipeline(clear_pipeline_);
        pass.draw(3, 1, 0, 0);
    }
    // 12.
    pass.set_pipeline(face < kShelterFace ? caster_pipeline_ : shelter_pipeline_);
    for (const size_t i : draws) {
        const Mesh& mesh = *meshes[i];
        mesh.buffers.bind(pass);
        if (mesh.indices) pass.set_index_buffer(mesh.indices->buffer, gpu::IndexFormat::Uint32);
        for (const auto& [start, end] : record.culled[i].second.ranges) {
            if (end <= start) continue;
            if (mesh.indices)
                pass.draw_indexed(end - start, 1, start, 0, 0);
            else
                pass.draw(end - start, 1, start, 0);
        }
    }
    // 13.
    pass.end();
    // 14. The coarse and weather bounds take reports once they are built.
}

std::array<glm::mat4, 6> Shadows::draw_point_faces(gpu::CommandEncoder& encoder, const gpu::Queue& queue,
                                                   const FrameLighting& lighting, const glm::mat4& view_projection,
                                                   const lighting::Light& light, uint32_t slot,
                                                   const ShadowCasters& casters) {
    const glm::vec4 eye4 = glm::inverse(view_projection) * glm::vec4(0, 0, 0, 1);
    const glm::vec3 eye = glm::vec3(eye4) / eye4.w;
    const glm::vec3 position(light.position[0], light.position[1], light.position[2]);
    // 1.–2.
    const float d = glm::distance(eye, position);
    float time = lighting.time;
    if (lighting.adaptive) {
        slot_sizes_[slot] = adaptive_side(point_size_, slot_sizes_[slot], d);
        time = face_time(lighting.time, d, slot);
    } else {
        slot_sizes_[slot] = point_size_;
    }
    // 3.
    const auto camera = renderer::culling::Volume::create(view_projection);
    std::array<glm::mat4, 6> matrices;
    for (uint32_t f = 0; f < 6; ++f) {
        matrices[f] = cube_matrix(position, light.radius, f);
        if (!renderer::culling::Volume::create(matrices[f]).intersects(camera)) continue;
        const FaceParameters p{lighting.settings.lamps ? 1.0f : 0.0f, time, lighting.sway, 0,
                               position.x, position.y, position.z, float(lighting.settings.source_size),
                               light.flame_size, 0, 0, 0};
        draw_face(encoder, queue, 6 * slot + f, matrices[f], p, casters);
    }
    return matrices;
}

void Shadows::draw(gpu::CommandEncoder&, const gpu::Queue&, const FrameLighting&, const glm::mat4&,
                   std::span<const lighting::Light>, const ShadowCasters&) {}

void Shadows::draw_haze(const gpu::Device&, const gpu::Queue&, gpu::CommandEncoder&, const std::array<glm::vec4, 4>&,
                        const glm::vec4&, float) {}

}  // namespace morvek_pc::renderer::shadows
