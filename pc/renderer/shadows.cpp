/*
 * Draws the depth maps of point lights, sun and precipitation shelter, and packs lights, matrices
 * and filter data into one uniform block. Faces share one numbering: six per light slot, then the
 * sun, then two shelter layers; it indexes cull records, drawn states and face blocks alike.
 * `draw` gives lights their slots and calls `draw_face`, which culls, compares with the state last
 * drawn and repaints what changed. `configure` resizes the maps in place and `staged` builds a
 * resized copy, both through `maps` and `invalidate`. `draw_haze` uses the shelter states that
 * `draw` left.
 */
#include "pc/renderer/shadows.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

#include "pc/renderer/camera.h"
#include "pc/renderer/geometry.h"
#include "pc/renderer/materials/data.h"
#include "pc/renderer/mesh.h"
#include "pc/render_mesh/saturate.h"
#include "pc/renderer/shadow_caster.h"
#include "pc/renderer/sun.h"

namespace morvek_pc::renderer::shadows {

namespace {

constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;

// The view covers exactly `layers` layers, whatever count `array_layers` picks for the allocation.
// The caller keeps just the view; the texture handle ends here.
gpu::TextureView array_texture(const gpu::Device& device, std::string label, uint32_t side, uint32_t layers,
                               gpu::TextureFormat format, uint32_t usage) {
    gpu::TextureDescriptor d;
    d.label = std::move(label);
    d.size = {side, side, array_layers(device, layers)};
    d.format = format;
    d.usage = usage;
    return device.create_texture(d).create_view({"", gpu::TextureViewDimension::D2Array, 0, std::nullopt, 0, layers});
}

// The layout and the entries that `maps` pushes have to agree in number, type and condition, so a
// binding added here needs its partner there.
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
    // The float copies exist as bindings on readable devices alone. The numbers after them don't
    // close the gap otherwise, so the shader text finds 7 to 11 in the same place on both kinds of
    // device.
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

// A texture of one texel per layer fills a binding whose real content is switched off, since a
// bind group has to supply every entry of its layout.
gpu::TextureView stand_in(const gpu::Device& device, std::string label, uint32_t layers, gpu::TextureFormat format,
                          uint32_t usage) {
    return array_texture(device, std::move(label), 1, layers, format, usage);
}

// The copies a readable device's shaders load: full size only there.
ReadableDepth readable_copies(const gpu::Device& device, bool readable, uint32_t size, uint32_t layers,
                              uint32_t sun_size, uint32_t shelter_size) {
    constexpr uint32_t kUsage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    // Returns the array view for the shaders. If `views` is given, it also appends one
    // single-layer view per layer, which `draw_face` needs as colour attachments.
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
    // On devices that don't read copies the sides shrink to 1 while the layer counts stay, so
    // every view in the struct is valid either way.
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

// One uniform block and bind group per face.
std::vector<std::pair<gpu::Buffer, gpu::BindGroup>> face_blocks(const gpu::Device& device,
                                                                const gpu::BindGroupLayout& layout,
                                                                const gpu::Texture& vram) {
    const auto words = vram.create_view();
    std::vector<std::pair<gpu::Buffer, gpu::BindGroup>> blocks;
    blocks.reserve(kFaces);
    // `draw_face` writes its block through the queue while passes are still being recorded. Faces
    // sharing one block would overwrite each other's matrix before any of them is drawn.
    for (uint32_t i = 0; i < kFaces; ++i) {
        auto block = buffer(device, kFaceBlockSize);
        auto group = device.create_bind_group(
            {"Shadow face and original texture", layout, {{0, gpu::BufferBinding(block)}, {1, words}}});
        blocks.emplace_back(std::move(block), std::move(group));
    }
    return blocks;
}

}  // namespace

// One texture is seen in two ways: `array` for sampling both layers, and `layers[i]` as the depth
// attachment while layer i is drawn. A size of 1 serves as a placeholder that `draw` leaves
// undrawn.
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

// Builds all that does not depend on the map sizes, then calls `maps` with the smallest ones.
// `maps` puts the uniform, grid, sampler, sun, shelter and rain objects in the bind group, so they
// have to exist by then.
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
    gpu::SamplerDescriptor compare;
    compare.label = "Shadow comparison filter";
    compare.mag_filter = gpu::FilterMode::Linear;
    compare.min_filter = gpu::FilterMode::Linear;
    compare.mipmap_filter = gpu::FilterMode::Nearest;
    // A comparison passes where the receiver's depth is at most the stored one, that is, where it
    // is lit. Linear filtering then blends the results of neighbouring texels.
    compare.compare = gpu::CompareFunction::LessEqual;
    s.sampler_ = device.create_sampler(compare);
    s.sun_view_ = sun::target(device, 1);
    s.shelter_views_ = weather_targets(device, 1);
    s.rain_ = rain_haze::Volume::create(device, readable);
    // 7.–8. (before the maps: nothing of them depends on the maps)
    s.face_layout_ = device.create_bind_group_layout(
        {"Shadow face",
         {{0, gpu::ShaderStage::Vertex | kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
          {1, kFragment, gpu::TextureBindingLayout(gpu::TextureSampleType::Uint)}}});
    s.face_uniforms_ = face_blocks(device, s.face_layout_, vram);
    // 9.–10.
    const auto module = device.create_shader_module(
        {"Paletted cutout shadows", caster_program(materials::data::storage_form(device))});
    const auto pipeline_layout = device.create_pipeline_layout({"Shadow face", {s.face_layout_, material_layout}});
    // `streams` separates pipelines that draw meshes from the clearing one, which reads no vertex
    // buffers. A readable device also writes depth to an R32Float target. On others the clearing
    // pipeline needs no fragment stage at all.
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
        // The bias pushes stored depth away from the light, more so on steep surfaces, to keep a
        // surface from shadowing itself. The shelter pipeline goes without it.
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
    // `Always` lets the clearing triangle replace nearer depth, which `LessEqual` would keep.
    s.clear_pipeline_ = pipeline("Clear changed shadow region", false, gpu::CompareFunction::Always, false);
    s.caster_pipeline_ = pipeline("Point light shadow caster", true, gpu::CompareFunction::LessEqual, true);
    // One-texel maps make the bind group complete before the first `configure`.
    s.maps(device, 1, 1, false);
    // The second pattern fills 16 entries and leaves the others zero.
    s.patterns_ = {filter_samples(32), filter_samples(16)};
    return s;
}

// Recreates the textures that follow the map sizes and then the bind group that holds their views.
// It reads `sun_size_`, `shelter_size_` and their views from the members, so a caller has to
// update those first. The new textures hold no drawn faces, which is why `configure` and `staged`
// call `invalidate` afterwards.
void Shadows::maps(const gpu::Device& device, uint32_t size, uint32_t layers, bool coarse) {
    constexpr uint32_t kDepthUsage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    readable_depth_ = readable_copies(device, readable_, size, layers, sun_size_, shelter_size_);
    gpu::TextureDescriptor d;
    d.label = "Point shadow depth array";
    d.size = {size, size, array_layers(device, layers)};
    d.format = gpu::TextureFormat::Depth32Float;
    d.usage = kDepthUsage;
    const auto array = device.create_texture(d);
    // On a readable device the bounds read the float copy, so `readable_depth_` must already be
    // the new one here.
    weather_bounds_ = weather_bounds::Bounds::create(device, shelter_size_,
                                                     readable_ ? readable_depth_.shelter : shelter_views_.array);
    point_view_ = array.create_view({"", gpu::TextureViewDimension::D2Array, 0, std::nullopt, 0, layers});
    coarse_bounds_.reset();
    if (coarse)
        coarse_bounds_ = bounds::Bounds::create(device, size, layers, point_view_);
    else
        coarse_stand_in_ = stand_in(device, "Coarse point shadow bounds", layers, gpu::TextureFormat::Rg32Float,
                                    gpu::TextureUsage::TextureBinding);
    std::vector<gpu::BindGroupEntry> entries{
        {0, gpu::BufferBinding(uniform_)}, {1, point_view_}, {2, sampler_}, {3, sun_view_}, {4, shelter_views_.array},
    };
    if (readable_) {
        entries.push_back({5, readable_depth_.point});
        entries.push_back({6, readable_depth_.shelter});
    }
    entries.push_back({7, grid_.view});
    entries.push_back({8, weather_bounds_.view()});
    entries.push_back({9, coarse_bounds_ ? coarse_bounds_->view() : coarse_stand_in_});
    entries.push_back({10, rain_.view()});
    entries.push_back({11, rain_.sampler()});
    bind_group_ = device.create_bind_group({"Lighting textures", layout_, std::move(entries)});
    // The number of these views doubles as the current layer count in `current`, so the list must
    // hold nothing from the previous array.
    layer_views_.clear();
    for (uint32_t i = 0; i < layers; ++i)
        layer_views_.push_back(array.create_view({"Shadow face", gpu::TextureViewDimension::D2, 0, std::nullopt, i, 1}));
}

// A throwaway one-texel shelter target satisfies the dispatch, so the object's own targets are
// left out of it and the method can be const.
std::function<void(gpu::CommandEncoder&)> Shadows::rain_warm_dispatch(const gpu::Device& device) const {
    return rain_.warm_dispatch(device, weather_targets(device, 1).array, sampler_);
}

// An empty state makes `redraw` answer with a full repaint, and an empty cull list makes
// `draw_face` cull every mesh again. Both are needed once the targets have been replaced.
void Shadows::invalidate() {
    for (auto& state : states_) state.reset();
    for (auto& face : faces_) face.culled.clear();
}

// Works out the map sizes a frame needs without changing anything. With shadows on, a limit of 4
// and 3 lights, 3 lights are shadowed and the array gets 18 layers, provided `kSlots` allows it. A
// feature that is off gets size 1, not 0, because a texture can't be empty. The sun doesn't depend
// on the point light count.
Shadows::Sizes Shadows::sizes(const FrameLighting& lighting, uint32_t lights, bool coarse_allowed) const {
    const auto& l = lighting.settings;
    const uint32_t shadowed = std::min({uint32_t(l.shadow_count), lights, kSlots});
    const bool on = l.enabled && l.shadows && l.count > 0 && shadowed > 0;
    Sizes s;
    s.side = on ? std::max(l.resolution, 1u) : 1;
    s.layers = on ? 6 * shadowed : 1;
    s.coarse = on && !readable_ && coarse_allowed;
    s.sun = l.enabled && l.shadows && l.directional.intensity != 0 ? std::max(l.directional.resolution, 1u) : 1;
    s.shelter = std::max(lighting.shelter_size, 1u);
    return s;
}

// Must fill the fields in the same order and meaning as `sizes`, since the comparison of the two
// decides whether anything is rebuilt.
Shadows::Sizes Shadows::current() const {
    return {point_size_, uint32_t(layer_views_.size()), coarse_bounds_.has_value(), sun_size_, shelter_size_};
}

// Does nothing while the wanted sizes match the present ones, so it can be called every frame. Sun
// and shelter targets are replaced just when their own size changes, but `maps` runs for any
// change because the bind group holds all their views together.
void Shadows::configure(const gpu::Device& device, const FrameLighting& lighting, uint32_t lights,
                        bool coarse_allowed) {
    const Sizes want = sizes(lighting, lights, coarse_allowed);
    const Sizes was = current();
    if (want == was) return;
    if (want.sun != was.sun) {
        sun_view_ = sun::target(device, want.sun);
        sun_size_ = want.sun;
    }
    if (want.shelter != was.shelter) {
        shelter_size_ = want.shelter;
        shelter_views_ = weather_targets(device, want.shelter);
    }
    // Runs after the sun and shelter members are updated, because it reads them. All faces are
    // then invalidated, including those whose own size stayed the same.
    maps(device, want.side, want.layers, want.coarse);
    point_size_ = want.side;
    invalidate();
}

// Gives a resized copy and leaves this object as it is, or nothing when the sizes already fit.
// Buffers and targets that a frame writes are replaced in the copy before `maps`, so its new bind
// group refers to its own uniform and grid.
std::optional<Shadows> Shadows::staged(const gpu::Device& device, const FrameLighting& lighting, uint32_t lights,
                                       bool coarse_allowed) const {
    const Sizes want = sizes(lighting, lights, coarse_allowed);
    if (want == current()) return std::nullopt;
    // Whatever the old look draws or writes this frame stays its own.
    Shadows s = *this;
    s.uniform_ = buffer(device, kUniformSize);
    s.grid_ = light_grid::Grid::create(device);
    s.face_uniforms_ = face_blocks(device, face_layout_, vram_);
    s.sun_view_ = sun::target(device, want.sun);
    s.sun_size_ = want.sun;
    s.shelter_views_ = weather_targets(device, want.shelter);
    s.shelter_size_ = want.shelter;
    s.maps(device, want.side, want.layers, want.coarse);
    s.point_size_ = want.side;
    // The copied states describe the old targets and would make the blank new ones look up to
    // date.
    s.invalidate();
    return s;
}

// Halves the face size with distance, using a later threshold on the way out than on the way back
// so that a light near the limit doesn't flip each frame. With `point_size` 2048 and distance
// 8000, a face that was 2048 stays so (8000 is below 9200), and one that was 1024 stays 1024 (8000
// is above 6800). A distance that isn't finite gets full size.
uint32_t adaptive_side(uint32_t point_size, uint32_t previous, float distance) {
    if (!std::isfinite(distance)) return point_size;
    const float t1 = previous > 1024 ? 9200.0f : 6800.0f;
    const uint32_t c1 = distance > t1 ? std::min(point_size, 1024u) : point_size;
    const float t2 = previous > 512 ? 27600.0f : 20400.0f;
    return distance > t2 ? std::min(c1, 512u) : c1;
}

// Slows the sway of distant faces by rounding time down to ticks, 30 per second beyond 8000 and 15
// beyond 20000. Between ticks the time is equal, so `redraw` can skip the face. The slot shifts
// its ticks by an eighth each, which spreads repaints over frames: at time 1.01 and distance
// 10000, slot 0 gives 1.0 and slot 6 about 1.008.
float face_time(float time, float distance, uint32_t slot) {
    // The negated test also sends a NaN distance to the exact time.
    if (!(distance > 8000.0f)) return time;
    const float rate = distance > 20000.0f ? 15.0f : 30.0f;
    const float o = float(slot) * 0.125f;
    return (std::floor(time * rate + o) - o) / rate;
}

// Joins a view from the light along one axis to a square 90-degree projection. Depth is 0 at
// `kShadowNear` and 1 at `radius`, so six directions cover the whole sphere of the light.
glm::mat4 cube_matrix(const glm::vec3& position, float radius, uint32_t direction) {
    // Each pair is a look direction and its up vector, in the cube map order +x, -x, +y, -y, +z,
    // -z. Changing one changes how the face's image is turned.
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
    // The three axes become the rows of the rotation. The look direction is negated because view
    // space looks along -z.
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
    // Check with z = -n: the row gives -nr/(n-r) + nr/(n-r) = 0. With z = -r it gives r, and
    // dividing by w = r makes 1.
    projection[2][2] = r / (n - r);
    projection[3][2] = n * r / (n - r);
    projection[2][3] = -1.0f;
    return projection * view;
}

// Decides how much of a face to repaint: nothing if the states are equal, a region if just casters
// or time changed, otherwise the whole face. The `full` flag is set when there is no earlier state
// or the size changed, because then the old content of the layer outside the face counts for
// nothing either.
std::optional<Redraw> redraw(const std::optional<FaceState>& previous, const FaceState& next) {
    const uint32_t w = next.size;
    const Redraw whole{{0, 0, w, w}, true, true};
    if (!previous || previous->size != w) return whole;
    const auto& p = *previous;
    const bool same_matrix = p.matrix == next.matrix;
    // Entry 1 is the time. It is compared separately because a change of time alone still allows a
    // partial repaint.
    bool others_equal = true;
    for (size_t i = 0; i < next.parameters.size(); ++i)
        if (i != 1 && p.parameters[i] != next.parameters[i]) others_equal = false;
    const bool time_changed = p.parameters[1] != next.parameters[1];
    if (same_matrix && others_equal && !time_changed && p.drawn == next.drawn && p.strict == next.strict &&
        p.damage == next.damage)
        return std::nullopt;
    // The old damage covers where casters were, the new one where they are now, so the union
    // erases and redraws both. A changed list of meshes without indices rules this out, as does a
    // new matrix.
    if (same_matrix && others_equal && p.strict == next.strict) {
        if (const auto region = p.damage.union_with(next.damage).region(time_changed))
            return Redraw{*region, *region == whole.region, false};
        return Redraw{{0, 0, w, w}, true, false};
    }
    return Redraw{{0, 0, w, w}, true, false};
}

namespace {

// The buffer's address together with the generation tells whether a cached result belongs to the
// same geometry, without looking at the vertices. Whether the mesh is indexed is part of the key
// because the culling takes it into account.
culling::MeshKey key_of(const Mesh& mesh) {
    return {uint64_t(reinterpret_cast<uintptr_t>(mesh.buffers.poses.object().get())), mesh.generation,
            mesh.indices.has_value()};
}

}  // namespace

// Brings one face up to date. It refreshes the cull results, builds the state that would be drawn,
// lets `redraw` compare it with the last one, checks the budget and only then writes the block and
// records the pass. The two early returns leave `states_` alone, so the face is considered again
// at the next call.
void Shadows::draw_face(gpu::CommandEncoder& encoder, const gpu::Queue& queue, uint32_t face, const glm::mat4& matrix,
                        const FaceParameters& parameters, const ShadowCasters& casters, Budget* budget) {
    using renderer::culling::Rect;
    const float sway = parameters[2];
    const uint32_t w = face < kSunFace ? slot_sizes_[face / 6] : face == kSunFace ? sun_size_ : shelter_size_;
    // 2.–3.
    auto& record = faces_[face];
    // Has to be evaluated before the record takes the new values. Cull results depend on matrix,
    // sway and size, so a change in one of them voids the whole list.
    const bool reuse = record.matrix == matrix && record.sway == sway && record.size == w;
    record.matrix = matrix;
    record.sway = sway;
    record.size = w;
    const auto frustum = renderer::culling::Frustum::create(matrix);
    std::vector<const Mesh*> meshes;
    // Null meshes are dropped. Shelter faces also drop meshes without bounds, whose extent
    // `weather_matrices` has not been able to include in its box.
    auto offer = [&](const Mesh* mesh) {
        if (mesh && (face < kShelterFace || mesh->bounds)) meshes.push_back(mesh);
    };
    for (const Mesh* mesh : casters.meshes) offer(mesh);
    offer(casters.extra);
    for (size_t i = 0; i < meshes.size(); ++i) {
        const Mesh& mesh = *meshes[i];
        const auto key = key_of(mesh);
        // Entries are matched by position, so a mesh inserted at the front causes the ones behind
        // it to be culled again.
        if (reuse && i < record.culled.size() && record.culled[i].first == key) continue;
        culling::Culled culled;
        // An empty mesh keeps an entry without ranges, so the positions in the two lists still
        // agree.
        if (mesh.count == 0) {
        } else if (mesh.chunks.empty()) {
            // Without chunks there is nothing to test. The mesh is drawn whole, taken to hold
            // foliage and counted as damaging the entire face.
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
    // Drops entries of meshes that are gone; from here `record.culled[i]` belongs to `meshes[i]`.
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
    // With still air or no foliage in view the time has no effect on the image. Zeroing it in the
    // compared state keeps the passing clock from forcing a repaint; the block written below still
    // gets the real parameters.
    if (sway == 0.0f || !foliage) {
        next.parameters[1] = 0;
        next.parameters[2] = 0;
    }
    const auto decided = redraw(states_[face], next);
    if (!decided) return;
    const Redraw r = *decided;
    // Just whole repaints are charged; partial ones go through for free. When the budget is spent,
    // an old image may stay on for a while, but a face that has none yet sets `waiting` so that
    // the caller can tell.
    if (budget && r.whole) {
        if (budget->whole_faces == 0) {
            if (!states_[face]) budget->waiting = true;
            return;
        }
        --budget->whole_faces;
    }
    // Stored once the repaint is certain. Storing it before the budget test would mark a skipped
    // face as current.
    states_[face] = std::move(next);
    // The matrix takes floats 0 to 15 by columns, and the parameters follow from 16. The rest
    // stays zero.
    std::array<float, kFaceBlockSize / 4> block{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) block[size_t(c * 4 + row)] = matrix[c][row];
    std::copy(parameters.begin(), parameters.end(), block.begin() + 16);
    queue.write_buffer(face_uniforms_[face].first, 0,
                       std::span(reinterpret_cast<const uint8_t*>(block.data()), sizeof(block)));
    const gpu::TextureView& depth =
        face < kSunFace ? layer_views_[face] : face == kSunFace ? sun_view_ : shelter_views_.layers[face - kShelterFace];
    gpu::RenderPassDescriptor pass_descriptor;
    pass_descriptor.label = "Shadow face";
    // A whole repaint clears to the far depth of 1. A partial one has to load, or the texels
    // outside its region would be lost.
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
    pass.set_bind_group(0, face_uniforms_[face].second);
    pass.set_bind_group(1, casters.materials);
    // A face smaller than its layer uses the corner at the origin, `w` texels on each side. `draw`
    // passes the ratio of the two sizes to the shaders.
    pass.set_viewport(0, 0, float(w), float(w), 0, 1);
    pass.set_scissor_rect(r.region.x0, r.region.y0, r.region.x1 - r.region.x0, r.region.y1 - r.region.y0);
    // The loaded region still holds the old casters, whose nearer depth would win over the new
    // ones. One triangle resets it, cut down to the region by the scissor.
    if (!r.whole) {
        pass.set_pipeline(clear_pipeline_);
        pass.draw(3, 1, 0, 0);
    }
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
    pass.end();
    // The derived bounds have to learn which texels changed. After a full repaint the report
    // covers the whole layer, since texels outside a shrunken face are cleared as well.
    if (face < kSunFace) {
        if (coarse_bounds_) coarse_bounds_->report(face, r.full ? Rect{0, 0, point_size_, point_size_} : r.region);
    } else if (face >= kShelterFace) {
        weather_bounds_.report(face - kShelterFace, r.region);
    }
}

// Draws the faces of one light that matter to the camera and returns all six matrices, because the
// uniform stores the whole set even when a face was skipped.
std::array<glm::mat4, 6> Shadows::draw_point_faces(gpu::CommandEncoder& encoder, const gpu::Queue& queue,
                                                   const FrameLighting& lighting, const glm::mat4& view_projection,
                                                   const lighting::Light& light, uint32_t slot,
                                                   const ShadowCasters& casters, Budget* budget) {
    // Unprojects the middle of the screen at depth 0 and takes that point as the eye.
    const glm::vec4 eye4 = glm::inverse(view_projection) * glm::vec4(0, 0, 0, 1);
    const glm::vec3 eye = glm::vec3(eye4) / eye4.w;
    const glm::vec3 position(light.position[0], light.position[1], light.position[2]);
    // 1.–2.
    const float d = glm::distance(eye, position);
    float time = lighting.time;
    if (lighting.adaptive) {
        // `slot_sizes_` is both input and output: the side chosen last time picks the threshold
        // for this one.
        slot_sizes_[slot] = adaptive_side(point_size_, slot_sizes_[slot], d);
        time = face_time(lighting.time, d, slot);
    } else {
        slot_sizes_[slot] = point_size_;
    }
    const auto camera = renderer::culling::Volume::create(view_projection);
    std::array<glm::mat4, 6> matrices;
    for (uint32_t f = 0; f < 6; ++f) {
        matrices[f] = cube_matrix(position, light.radius, f);
        // A face whose volume misses the camera's can't shade a visible point, so its map may stay
        // out of date until it comes into view.
        if (!renderer::culling::Volume::create(matrices[f]).intersects(camera)) continue;
        // The order is fixed by the users of the array: `draw_face` reads the sway at 2, `redraw`
        // treats 1 as the time. Entry 3 is 0 here and 1 for the shelter layers.
        const FaceParameters p{lighting.settings.lamps ? 1.0f : 0.0f, time, lighting.sway, 0,
                               position.x, position.y, position.z, float(lighting.settings.source_size),
                               light.flame_size, 0, 0, 0};
        draw_face(encoder, queue, 6 * slot + f, matrices[f], p, casters, budget);
    }
    return matrices;
}

// Spreads up to 32 points over a disc by turning each one by the golden angle. The square root in
// the radius gives each point the same area; with 16 taps the radii run from about 0.18 to 0.98.
// Each entry holds a unit direction and a radius, and the fourth float is used for group boxes
// below.
FilterPattern filter_samples(uint32_t taps) {
    const uint32_t n = std::min(taps, 32u);
    FilterPattern samples{};
    for (uint32_t i = 0; i < n; ++i) {
        const float angle = float(i) * 2.39996314f;
        samples[i] = {std::cos(angle), std::sin(angle), std::sqrt((float(i) + 0.5f) / float(n)), 0.0f};
    }
    // Bands of the disc, then left to right.
    auto key = [](const std::array<float, 4>& s) {
        // Maps -1..1 to 0..1023. Dividing the vertical part by 128 gives eight bands, so y = 0
        // lands on 511 and in band 3. Neighbours in the order are then close on the disc.
        const uint32_t qx = saturate<uint32_t>((s[0] * s[2] * 0.5f + 0.5f) * 1023.0f);
        const uint32_t qy = saturate<uint32_t>((s[1] * s[2] * 0.5f + 0.5f) * 1023.0f);
        return std::tuple(qy / 128, qx, qy);
    };
    std::stable_sort(samples.begin(), samples.begin() + n,
                     [&](const auto& a, const auto& b) { return key(a) < key(b); });
    // Each run of eight samples gets the box around its points, as lowest x, lowest y, highest x
    // and highest y. The four values travel in the unused fourth floats of the run's first four
    // samples.
    for (uint32_t first = 0; first < n; first += 8) {
        const uint32_t end = std::min(first + 8, n);
        std::array<float, 4> box{samples[first][0] * samples[first][2], samples[first][1] * samples[first][2],
                                 samples[first][0] * samples[first][2], samples[first][1] * samples[first][2]};
        for (uint32_t i = first + 1; i < end; ++i) {
            const float x = samples[i][0] * samples[i][2];
            const float y = samples[i][1] * samples[i][2];
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
        for (uint32_t j = 0; j < 4 && first + j < end; ++j) samples[first + j][3] = box[j];
    }
    return samples;
}

// Gives a flame's brightness factor and the offset of its light at a moment. It depends on nothing
// but its arguments, so equal inputs give equal results. At a motion of 100 the brightness stays
// within 8 percent of 1 and the offset within 40, 15 and 40 units.
Flicker flicker(const lighting::Light& light, uint16_t flame_motion, float time) {
    if (!light.flame || flame_motion == 0) return {};
    constexpr float kTurn = 6.2831855f;
    const float s = float(flame_motion) / 100.0f;
    const auto& p = light.position;
    // The position sets the phase, so flames in different places don't move in step. `fmod` keeps
    // the sign of its dividend, hence the correction that brings negative results into one turn.
    float phase = std::fmod(0.0137f * p[0] + 0.0091f * p[1] + 0.0073f * p[2], kTurn);
    if (phase < 0.0f) phase += kTurn;
    const float t = time;
    // Each product rounded to single precision in turn, as the shaders see it.
    auto pair = [&](float rate, float shift, float second_shift) {
        const float fast = rate * t;
        const float slow = fast * 1.73f;
        // The weights add up to 1, so the sum stays between -1 and 1. The factor 1.73 between the
        // rates keeps the pattern from repeating soon.
        return 0.6f * std::sin(fast + phase + shift) + 0.4f * std::sin(slow + 2.0f * phase + second_shift);
    };
    const float a = pair(3.1f, 0.0f, 0.0f);
    const float b = pair(4.3f, 2.0f, -2.0f);
    const float c = pair(2.7f, 4.0f, -4.0f);
    const float d = pair(5.1f, 1.0f, -1.0f);
    return {1.0f + 0.08f * s * d, glm::vec3(40.0f * s * a, 15.0f * s * b, 40.0f * s * c)};
}

// Builds two orthographic views along the fall: one of fixed size around `focus`, and one wide
// enough for all the boxes. `precipitation` must have unit length, as it is used as an axis
// unscaled, and must not be parallel to z, where the cross product has no direction.
std::array<glm::mat4, 2> weather_matrices(const glm::vec3& precipitation, const glm::vec3& focus,
                                          std::span<const renderer::culling::Aabb> boxes, uint32_t side) {
    // A look along the fall from the origin, up toward +z.
    const glm::vec3& p = precipitation;
    const glm::vec3 sv = glm::normalize(glm::cross(p, glm::vec3(0, 0, 1)));
    const glm::vec3 u = glm::cross(sv, p);
    glm::mat4 view(1.0f);
    for (int c = 0; c < 3; ++c) {
        view[c][0] = sv[c];
        view[c][1] = u[c];
        view[c][2] = -p[c];
    }
    // 2.–3.
    const glm::vec3 centre = glm::vec3(view * glm::vec4(focus, 1.0f));
    // Starting from a cube around the focus keeps the depth range valid when there are no boxes.
    glm::vec3 low = centre - glm::vec3(20000.0f);
    glm::vec3 high = centre + glm::vec3(20000.0f);
    for (const auto& box : boxes)
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of `corner` choose between minimum and maximum on each axis: 5 is
            // binary 101, so x and z take the maximum and y the minimum.
            const glm::vec3 world(box.min[0] + float(corner & 1) * (box.max[0] - box.min[0]),
                                  box.min[1] + float((corner >> 1) & 1) * (box.max[1] - box.min[1]),
                                  box.min[2] + float((corner >> 2) & 1) * (box.max[2] - box.min[2]));
            const glm::vec3 v = glm::vec3(view * glm::vec4(world, 1.0f));
            low = glm::min(low, v);
            high = glm::max(high, v);
        }
    const glm::vec3 middle = (low + high) * 0.5f;
    // Half the longer side plus a margin, with the near layer's extent as the least. A box 50000
    // by 30000 gives 27000.
    float wide = std::max(0.5f * std::max(high.x - low.x, high.y - low.y) + 2000.0f, 20000.0f);
    if (std::isnan(wide)) wide = 20000.0f;
    const std::array<std::array<float, 3>, 2> layers{{{centre.x, centre.y, 20000.0f}, {middle.x, middle.y, wide}}};
    // Whole texels, both over the box's depth.
    std::array<glm::mat4, 2> out;
    for (size_t i = 0; i < 2; ++i) {
        const auto [cx, cy, h] = layers[i];
        const float texel = 2.0f * h / float(std::max(side, 1u));
        // Moving the centre in whole texels keeps still geometry on the same texels while the
        // focus drifts. For h = 20000 and side 1024 a texel is 39.0625 units, and a smaller drift
        // within it leaves these terms unchanged.
        const float x0 = std::floor(cx / texel) * texel;
        const float y0 = std::floor(cy / texel) * texel;
        // View space looks along -z, so the highest z is the nearest. The margin of 1000 at both
        // ends keeps the outermost casters inside the range.
        const float near = -(high.z + 1000.0f);
        const float far = -(low.z - 1000.0f);
        glm::mat4 ortho(0.0f);
        ortho[0][0] = 2.0f / (2.0f * h);
        ortho[1][1] = 2.0f / (2.0f * h);
        ortho[2][2] = -1.0f / (far - near);
        ortho[3] = {-x0 / h, -y0 / h, -near / (far - near), 1.0f};
        out[i] = ortho * view;
    }
    return out;
}

namespace {

// The uniform's layout in floats.
constexpr size_t kLightFloats = 8;
// 256 lights of 8 floats come first and end at 2048. The matrices follow by face index; 49 of them
// take 784 floats and end at 2832.
constexpr size_t kMatrices = 2048;
constexpr size_t kLater = 2832;  // `options` onward
constexpr size_t kUniformFloats = kUniformSize / 4;

// Writes at `at` and moves it on, so the order of the calls is the layout the shaders read.
// Inserting a value shifts all that follow.
void put(std::array<float, kUniformFloats>& staging, size_t& at, std::initializer_list<float> values) {
    for (const float v : values) staging[at++] = v;
}

void put(std::array<float, kUniformFloats>& staging, size_t& at, const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) staging[at++] = m[c][r];
}

// Uses a position of its own, so matrices can be written by index in between without disturbing
// the running one.
void put_matrix(std::array<float, kUniformFloats>& staging, size_t index, const glm::mat4& m) {
    size_t at = kMatrices + index * 16;
    put(staging, at, m);
}

}  // namespace

// Updates the lighting for a frame: picks lights, draws their faces, then the sun's and the
// shelter's, and fills the staging array on the way. The array goes to the GPU in a single write
// at the end. `configure` should have set the sizes for this frame before.
void Shadows::draw(gpu::CommandEncoder& encoder, const gpu::Queue& queue, const FrameLighting& lighting,
                   const glm::mat4& view_projection, std::span<const lighting::Light> lights,
                   const ShadowCasters& casters, Budget* budget) {
    const auto& l = lighting.settings;
    // The light section of the uniform has room for 256, so lights beyond that are left out.
    // Disabled lighting gives 0, and the loops below then have nothing to do.
    const size_t m = l.enabled && l.count != 0 ? std::min<size_t>(lights.size(), 256) : 0;
    const size_t shadowed = l.shadows ? std::min({m, size_t(l.shadow_count), size_t(kSlots)}) : 0;
    const auto assigned = selection_.update(lights, m, shadowed, lighting.elapsed);
    grid_.update(queue, lights.first(m), l.count);
    std::array<float, kUniformFloats> staging{};
    const glm::mat4 inverse = glm::inverse(view_projection);
    const glm::vec4 eye4 = inverse * glm::vec4(0, 0, 0, 1);
    const glm::vec3 eye = glm::vec3(eye4) / eye4.w;
    // The point at depth 1 gives the view direction. If the far plane lies at infinity the
    // division doesn't give a finite length, and `forward_known` keeps the result from being used.
    const glm::vec4 ahead4 = inverse * glm::vec4(0, 0, 1, 1);
    const glm::vec3 ahead = glm::vec3(ahead4) / ahead4.w - eye;
    const float reach = glm::length(ahead);
    const bool forward_known = reach > 0.0f && std::isfinite(reach);
    const glm::vec3 forward = forward_known ? ahead / reach : glm::vec3(0.0f);
    std::array<glm::vec3, kSlots> offsets{};
    // Lights are written in the grid's order, so entry k of the uniform is
    // `lights[grid_.order[k]]`. Slots and fades are still looked up by the original index.
    for (size_t k = 0; k < grid_.order.size(); ++k) {
        const size_t i = grid_.order[k];
        assert(i < m);
        const auto& light = lights[i];
        const Flicker f = flicker(light, l.flame_motion, lighting.time);
        float shadow = 0;
        if (i < assigned.size() && assigned[i]) {
            const auto [slot, fade] = *assigned[i];
            assert(slot < kSlots);
            // Packs two values in one float: 0 means no shadow, otherwise the whole part is the
            // slot plus 1 and the remainder half the fade. Slot 2 at fade 1 gives 3.5. The half
            // keeps a full fade from reaching the next slot's number.
            shadow = float(slot + 1) + 0.5f * fade;
            offsets[slot] = f.offset;
            const auto matrices =
                draw_point_faces(encoder, queue, lighting, view_projection, light, slot, casters, budget);
            for (uint32_t face = 0; face < 6; ++face) put_matrix(staging, 6 * slot + face, matrices[face]);
        }
        size_t at = k * kLightFloats;
        // The position is written without the flicker; its offset goes into the per-slot values
        // further down, and the shadow map is drawn from the steady position too. A flame
        // therefore doesn't force its faces to be redrawn.
        put(staging, at,
            {light.position[0], light.position[1], light.position[2], light.radius, light.color[0] * f.factor,
             light.color[1] * f.factor, light.color[2] * f.factor, shadow});
    }
    const glm::vec3 toward_sun(lighting.sun_direction[0], lighting.sun_direction[1], lighting.sun_direction[2]);
    const glm::mat4 sun = sun::matrix(l.directional, view_projection, -toward_sun);
    // Written even when the sun casts no shadow; the flag `sun_face` in the block below tells the
    // shaders whether the map counts.
    put_matrix(staging, kSunFace, sun);
    const bool sun_face = l.shadows && l.enabled && l.directional.intensity != 0;
    const float lamps = l.lamps ? 1.0f : 0.0f;
    if (sun_face)
        draw_face(encoder, queue, kSunFace, sun, {lamps, lighting.time, lighting.sway, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                  casters, budget);
    size_t at = kLater;
    // 0 is off, 1 lights without shadows, 2 lights with them.
    const float mode = !l.enabled ? 0.0f : l.shadows ? 2.0f : 1.0f;
    put(staging, at, {lighting.ambient, float(l.intensity) / 100.0f, float(std::min<uint16_t>(l.count, 16)), mode});
    put(staging, at, {lamps, float(l.softness), lighting.ambient_tint, coarse_bounds_ ? 1.0f : 0.0f});
    put(staging, at, glm::inverse(sun));
    put(staging, at, {toward_sun.x, toward_sun.y, toward_sun.z, lighting.sun_strength});
    put(staging, at, {lighting.sun_color[0], lighting.sun_color[1], lighting.sun_color[2], sun_face ? 1.0f : 0.0f});
    // The shelter layers.
    std::vector<renderer::culling::Aabb> boxes;
    for (const Mesh* mesh : casters.meshes)
        if (mesh && mesh->bounds) boxes.push_back(*mesh->bounds);
    // Placing the focus 6000 units ahead spends more of the near layer on what is in view. Without
    // a known direction it stays at the eye.
    const glm::vec3 focus = forward_known ? eye + 6000.0f * forward : eye;
    const glm::vec3 fall(lighting.precipitation[0], lighting.precipitation[1], lighting.precipitation[2]);
    const auto shelter = weather_matrices(fall, focus, boxes, shelter_size_);
    const std::array<glm::mat4, 2> shelter_inverse{glm::inverse(shelter[0]), glm::inverse(shelter[1])};
    put(staging, at, shelter[0]);
    put(staging, at, shelter[1]);
    put(staging, at, shelter_inverse[0]);
    put(staging, at, shelter_inverse[1]);
    const auto& w = lighting.weather;
    const auto& rain = lighting.rain;
    put(staging, at, {w[0], w[1], w[2], w[3]});
    put(staging, at, {rain[0], rain[1], rain[2], rain[3]});
    put(staging, at, {float(l.source_size), lighting.daylight, lighting.flash, 0});
    const auto& cells = grid_.cells;
    const float scale = cells.cell_size > 1.0f ? 1.0f / cells.cell_size : 1.0f;
    put(staging, at, {cells.origin[0], cells.origin[1], cells.origin[2], scale});
    put(staging, at, {float(cells.dims[0]), float(cells.dims[1]), float(cells.dims[2]), 0});
    for (const auto& sample : pattern(lighting.adaptive)) put(staging, at, {sample[0], sample[1], sample[2], sample[3]});
    // The third column of the inverse is the world direction in which the layer's depth grows.
    // Both layers share it because they share one view.
    const glm::vec3 depth_axis = glm::normalize(glm::vec3(shelter_inverse[0][2]));
    put(staging, at, {depth_axis.x, depth_axis.y, depth_axis.z, 0});
    // Clip space is 2 wide, so twice the length of a column is the layer's width or height in the
    // world: 40000 for the near layer.
    for (const auto& inv : shelter_inverse)
        put(staging, at, {2.0f * glm::length(glm::vec3(inv[0])), 2.0f * glm::length(glm::vec3(inv[1])), 0, 0});
    // The first value scales lookups to the used part of a layer: a 512 face in a 2048 layer gives
    // 0.25.
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        put(staging, at,
            {float(slot_sizes_[slot]) / float(point_size_), offsets[slot].x, offsets[slot].y, offsets[slot].z});
    // Catches a change of layout that was made on one side alone.
    assert(at == kUniformFloats);
    // A size of 1 is the placeholder, so there is nothing to draw. The height bounds are recorded
    // after the layer they are derived from.
    if (shelter_size_ > 1)
        for (uint32_t layer = 0; layer < 2; ++layer) {
            draw_face(encoder, queue, kShelterFace + layer, shelter[layer],
                      {0, lighting.time, lighting.sway, 1, 0, 0, 0, 0, 0, 0, 0, 0}, casters, budget);
            if (lighting.weather_height_bounds) weather_bounds_.draw(encoder, queue, layer, shelter[layer]);
        }
    // Has to follow the point faces, whose changed regions were reported to it while they were
    // drawn.
    if (coarse_bounds_) coarse_bounds_->reduce(encoder, queue);
    queue.write_buffer(uniform_, 0, std::span(reinterpret_cast<const uint8_t*>(staging.data()), kUniformSize));
}

// Packs the shelter matrices, the view rays and the eye into the rain volume's uniform and records
// its update. It belongs after `draw`, which sets the shelter states.
void Shadows::draw_haze(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                        const std::array<glm::vec4, 4>& rays, const glm::vec4& eye, float density) {
    // Without both shelter layers there is no sheltered air to follow:
    // density 0 clears the volume rather than keep an earlier frame's haze.
    const auto& near = states_[kShelterFace];
    const auto& wide = states_[kShelterFace + 1];
    const bool sheltered = near && wide;
    // The matrices come from the stored states rather than from the current camera, so they match
    // what the maps really contain even if the budget put off a repaint.
    const std::array<glm::mat4, 2> matrices{sheltered ? near->matrix : glm::mat4(1.0f),
                                            sheltered ? wide->matrix : glm::mat4(1.0f)};
    std::array<float, rain_haze::kUniformSize / 4> u{};
    size_t at = 0;
    for (const auto& column : rays) u[at++] = column.x, u[at++] = column.y, u[at++] = column.z, u[at++] = column.w;
    for (const auto& m : matrices)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) u[at++] = m[c][r];
    for (const auto& m : matrices) {
        const glm::mat4 inverse = glm::inverse(m);
        u[at++] = 2.0f * glm::length(glm::vec3(inverse[0]));
        u[at++] = 2.0f * glm::length(glm::vec3(inverse[1]));
        // Skips two floats that stay zero, so each layer's pair of extents takes four.
        at += 2;
    }
    u[at++] = eye.x;
    u[at++] = eye.y;
    u[at++] = eye.z;
    u[at++] = sheltered ? density : 0.0f;
    assert(at == u.size());
    rain_.draw(device, queue, encoder, shelter_views_.array, sampler_,
               std::span<const uint8_t, rain_haze::kUniformSize>(reinterpret_cast<const uint8_t*>(u.data()),
                                                                 rain_haze::kUniformSize));
}

}  // namespace morvek_pc::renderer::shadows
