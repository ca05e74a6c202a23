/*
 * Draws vertices or a shader probe into an offscreen target and returns the pixels, with lighting
 * inputs that a test can set. The constructor makes a renderer and small lighting textures; the
 * setters then replace those textures or clear the shadow depths to chosen values. The lighting
 * bind group is built anew for each draw, so a replaced texture is picked up by the next one. Both
 * drawing methods first upload the camera and lighting records, then record one pass, submit it
 * and read the target back. If the renderer can't be created, a test failure is recorded and the
 * harness must not be drawn with.
 */
#include "tests/support/scene_harness.h"

#include <gtest/gtest.h>

#include <cstring>


#include "pc/renderer/camera.h"
#include "pc/renderer/geometry.h"
#include "tests/support/gpu_device.h"

namespace morvek_test {

namespace gpu = morvek_pc::gpu;
namespace renderer = morvek_pc::renderer;

namespace {

constexpr uint32_t kPointLayers = 6;
// RenderAttachment is needed because clear_depths() fills the shadow textures through render
// passes. The readable copies share this usage, although their format is a colour one.
constexpr uint32_t kDepthUsage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;

// Copies the floats as raw bytes in host order and adds no padding, so the order of the calls
// alone decides the layout.
template <size_t N>
void append(std::vector<uint8_t>& out, const std::array<float, N>& values) {
    const size_t at = out.size();
    out.resize(at + 4 * N);
    std::memcpy(out.data() + at, values.data(), 4 * N);
}

gpu::Texture texture(const gpu::Device& device, const char* label, gpu::Extent3d size, gpu::TextureFormat format,
                     uint32_t usage, gpu::TextureDimension dimension = gpu::TextureDimension::D2) {
    gpu::TextureDescriptor d;
    d.label = label;
    d.size = size;
    d.format = format;
    d.usage = usage;
    d.dimension = dimension;
    return device.create_texture(d);
}

// States the array dimension outright, so that a texture with a single layer can also be bound
// where the shader expects an array.
gpu::TextureView array_view(const gpu::Texture& texture, uint32_t layers) {
    return texture.create_view({"", gpu::TextureViewDimension::D2Array, 0, std::nullopt, 0, layers});
}

// Covers exactly one mip level and one layer, as a render attachment requires.
gpu::TextureView layer_view(const gpu::Texture& texture, uint32_t layer) {
    return texture.create_view({"", gpu::TextureViewDimension::D2, 0, 1, layer, 1});
}

}  // namespace

// The result is written to the start of the camera buffer as it stands, so this order must be the
// one the shaders read. A new field has to be added in the same place on both sides.
std::vector<uint8_t> SceneCamera::bytes() const {
    std::vector<uint8_t> out;
    append(out, matrix);
    for (const auto& v : {viewport, fog, options, fog_color, detail, eye, water, motion}) append(out, v);
    append(out, rays);
    return out;
}

// A light takes 32 bytes, with the colour 16 bytes after the position: light 3 is at 96 and 112.
LightingRecord& LightingRecord::light(size_t index, Vec4 position, Vec4 color) {
    put(32 * index, position);
    return put(32 * index + 16, color);
}

// Matrices start at 8192, just after light 255, and take 64 bytes each, so face 2 is at 8320.
LightingRecord& LightingRecord::matrix(size_t face, const Mat4& matrix) { return put(8192 + 64 * face, matrix); }

SceneHarness::SceneHarness(const gpu::Adapter& adapter, const renderer::pipelines::Options& options,
                           const morvek_assets::texture::Vram& vram)
    : options_(options) {
    auto made = renderer::Renderer::create(adapter, {64, 64}, gpu::TextureFormat::Rgba8Unorm, vram);
    if (!made) {
        // Recorded as a failure and not thrown, so the object still exists with an empty renderer.
        // The destructor allows for that.
        ADD_FAILURE() << made.error();
        return;
    }
    renderer_ = std::move(*made);
    fail_on_gpu_errors(renderer_.device);
    const auto& d = renderer_.device;
    module_ = options.shader(d, renderer_.gl);
    uniform_ = d.create_buffer({"Lighting uniform", renderer::shadows::kUniformSize,
                                gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    // The count to allocate can depend on the device, so it is asked for here and not written as a
    // constant.
    const uint32_t two = morvek_pc::renderer::array_layers(d, 2);
    const uint32_t one = morvek_pc::renderer::array_layers(d, 1);
    cells_ = texture(d, "World light cells", {1, 1, 1}, gpu::TextureFormat::Rgba32Uint,
                     gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst);
    bounds_ = texture(d, "Weather height bounds", {1, 1, two}, gpu::TextureFormat::R32Float, kDepthUsage);
    // One texel is enough until set_coarse_bounds() puts a two-channel texture with mip levels in
    // its place.
    coarse_ = texture(d, "Coarse point shadow bounds", {1, 1, one}, gpu::TextureFormat::R32Float, kDepthUsage);
    haze_ = texture(d, "Rain haze volume", {1, 1, 1}, gpu::TextureFormat::Rgba16Float,
                    gpu::TextureUsage::TextureBinding, gpu::TextureDimension::D3);
    gpu::SamplerDescriptor compare;
    compare.label = "Shadow comparison filter";
    compare.mag_filter = gpu::FilterMode::Linear;
    compare.min_filter = gpu::FilterMode::Linear;
    // A comparison passes when the reference depth is at most the stored one. With depths cleared
    // to 1.0, a reference within 0 to 1 passes everywhere, so nothing is in shadow by default.
    compare.compare = gpu::CompareFunction::LessEqual;
    compare_ = d.create_sampler(compare);
    gpu::SamplerDescriptor linear;
    linear.label = "Rain haze interpolation";
    linear.mag_filter = gpu::FilterMode::Linear;
    linear.min_filter = gpu::FilterMode::Linear;
    linear_ = d.create_sampler(linear);
    // The renderer's own materials apply until use_materials() is called.
    materials_ = renderer_.materials.bind_group();
    // Makes the shadow textures, which don't exist before this call, and clears them.
    set_shadow_side(shadow_side_);
}

SceneHarness::~SceneHarness() {
    // Waits for submitted work before the members are destroyed. The check covers a constructor
    // that returned early without a device.
    if (renderer_.device) renderer_.device.poll(gpu::PollMode::Wait);
}

void SceneHarness::set_light_cells(uint32_t width, uint32_t height, const std::vector<uint32_t>& indices) {
    cells_ = texture(device(), "World light cells", {width, height, 1}, gpu::TextureFormat::Rgba32Uint,
                     gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst);
    // A cell is four 32-bit values, 16 bytes, so a 2 by 1 grid takes 8 indices.
    std::vector<uint8_t> bytes(size_t(width) * height * 16);
    // Copies the smaller of the two sizes: missing indices stay zero and surplus ones are ignored.
    std::memcpy(bytes.data(), indices.data(), std::min(bytes.size(), indices.size() * 4));
    renderer_.queue.write_texture({cells_}, bytes, {0, width * 16, height}, {width, height, 1});
}

// Replaces all the shadow textures and resets them to 1.0, so depths chosen earlier are lost. Call
// this before clear_depths(), not after.
void SceneHarness::set_shadow_side(uint32_t side) {
    const auto& d = device();
    shadow_side_ = side;
    const uint32_t point_layers = morvek_pc::renderer::array_layers(d, kPointLayers);
    const uint32_t two = morvek_pc::renderer::array_layers(d, 2);
    sun_ = texture(d, "Sun shadow", {side, side, 1}, gpu::TextureFormat::Depth32Float, kDepthUsage);
    points_ = texture(d, "Point shadow depth array", {side, side, point_layers}, gpu::TextureFormat::Depth32Float,
                      kDepthUsage);
    shelter_ = texture(d, "Precipitation shelter", {side, side, two}, gpu::TextureFormat::Depth32Float, kDepthUsage);
    // The copies have the same side and layers as the depth textures they mirror. The sun shadow
    // has none.
    point_copy_ = texture(d, "Readable shadow depth", {side, side, point_layers}, gpu::TextureFormat::R32Float,
                          kDepthUsage);
    shelter_copy_ = texture(d, "Readable shadow depth", {side, side, two}, gpu::TextureFormat::R32Float, kDepthUsage);
    clear_depths(1.0f, 1.0f, 1.0f);
}

void SceneHarness::set_coarse_bounds(uint32_t tiles, const std::vector<std::array<float, 2>>& levels) {
    const auto& d = device();
    const uint32_t layers = morvek_pc::renderer::array_layers(d, kPointLayers);
    gpu::TextureDescriptor t;
    t.label = "Coarse point shadow bounds";
    t.size = {tiles, tiles, layers};
    // One mip level per entry, so `levels` can't be empty or longer than the chain `tiles` allows:
    // 4 tiles allow 3 levels, of sides 4, 2 and 1.
    t.mip_level_count = uint32_t(levels.size());
    t.format = gpu::TextureFormat::Rg32Float;
    t.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
    coarse_ = d.create_texture(t);
    for (uint32_t level = 0; level < levels.size(); ++level) {
        // The side halves at each level and stops at 1, as mip sizes do.
        const uint32_t side = std::max(tiles >> level, 1u);
        const float bound[2] = {levels[level][0], levels[level][1]};
        // Two floats make 8 bytes per texel, and all layers go up in one write. With 4 tiles and 6
        // layers, level 1 takes 2 × 2 × 6 × 8 = 192 bytes.
        std::vector<uint8_t> bytes(size_t(side) * side * layers * 8);
        // Repeats the same pair over every texel and layer, so a level has one bound throughout.
        for (size_t i = 0; i < bytes.size(); i += 8) std::memcpy(bytes.data() + i, bound, 8);
        renderer_.queue.write_texture({coarse_, level}, bytes, {0, side * 8, side}, {side, side, layers});
    }
}

void SceneHarness::clear_depths(float sun, float point, float shelter) {
    auto encoder = device().create_command_encoder("Clear test depths");
    // The pass draws nothing; its clear on load is what writes the value.
    auto clear_depth = [&](const gpu::Texture& texture, uint32_t layer, float value) {
        auto pass = encoder.begin_render_pass(
            {"Clear test depth", {}, gpu::RenderPassDepthAttachment(layer_view(texture, layer), gpu::LoadOp::Clear, value)});
        pass.end();
    };
    // The copies have a single channel, so only the red part of the clear colour matters.
    auto clear_copy = [&](const gpu::Texture& texture, uint32_t layer, float value) {
        auto pass = encoder.begin_render_pass(
            {"Clear test depth copy",
             {{layer_view(texture, layer), std::nullopt, gpu::LoadOp::Clear, {value, 0, 0, 0}, gpu::StoreOp::Store}},
             std::nullopt});
        pass.end();
    };
    clear_depth(sun_, 0, sun);
    // Each depth layer and its copy get the same value, so a shader sees the same shadows
    // whichever of the two it reads.
    for (uint32_t layer = 0; layer < kPointLayers; ++layer) {
        clear_depth(points_, layer, point);
        clear_copy(point_copy_, layer, point);
    }
    for (uint32_t layer = 0; layer < 2; ++layer) {
        clear_depth(shelter_, layer, shelter);
        clear_copy(shelter_copy_, layer, shelter);
    }
    device().queue().submit(encoder.finish());
}

// Undoes use_materials(): the atlas is dropped and the renderer's own materials are bound again.
// The bind group is fetched after the flush, so one that the flush replaced isn't kept.
void SceneHarness::flush_materials(float time) {
    const auto flushed = renderer_.materials.flush(device(), renderer_.queue, time);
    EXPECT_TRUE(flushed.ok()) << flushed.error();
    atlas_.reset();
    materials_ = renderer_.materials.bind_group();
}

void SceneHarness::use_materials(std::vector<renderer::materials::data::Material> records, uint32_t side, bool relief,
                                 const std::vector<std::vector<uint8_t>>& layer_texels) {
    // `layer_texels` may have at most this many entries, since entry n is written to layer n.
    const uint32_t layers = relief ? 3 : 2;
    atlas_ = renderer::materials::atlas::Atlas::create(device(), renderer_.queue, side, layers, std::move(records), {});
    for (size_t layer = 0; layer < layer_texels.size(); ++layer)
        renderer_.queue.write_texture({atlas_->colour(), 0, {0, 0, uint32_t(layer)}}, layer_texels[layer],
                                      {0, side * 4, side}, {side, side, 1});
    // The atlas stays in atlas_ for as long as the harness uses this group, until the next
    // use_materials() or flush_materials().
    materials_ = atlas_->bindings(device(), renderer_.materials.layout());
}

gpu::BindGroup SceneHarness::lighting_group() const {
    const auto& d = device();
    // The views use the layer counts the shaders expect, not the allocated ones, which must be at
    // least as large.
    const uint32_t two = 2;
    std::vector<gpu::BindGroupEntry> entries{
        {0, gpu::BufferBinding(uniform_)}, {1, array_view(points_, kPointLayers)}, {2, compare_},
        {3, sun_.create_view()},           {4, array_view(shelter_, two)},
    };
    // A bind group has to match its layout exactly, so 5 and 6 are added only when the layout has
    // them. The later bindings keep their numbers either way.
    if (renderer_.shadows.readable()) {
        entries.push_back({5, array_view(point_copy_, kPointLayers)});
        entries.push_back({6, array_view(shelter_copy_, two)});
    }
    entries.push_back({7, cells_.create_view()});
    entries.push_back({8, array_view(bounds_, two)});
    // Mip and layer counts are left at their defaults, because the number of levels changes with
    // set_coarse_bounds().
    entries.push_back({9, coarse_.create_view({"", gpu::TextureViewDimension::D2Array})});
    entries.push_back({10, haze_.create_view()});
    entries.push_back({11, linear_});
    return d.create_bind_group({"Lighting textures", renderer_.shadows.layout(), std::move(entries)});
}

// Runs at the start of every draw and probe, so changes made to the camera or lighting records in
// between take effect without a further call.
void SceneHarness::upload() {
    renderer_.queue.write_buffer(renderer_.camera_buffer, 0, camera_.bytes());
    renderer_.queue.write_buffer(uniform_, 0, lighting_.bytes());
}

Pixels SceneHarness::draw(ScenePass pass, const std::vector<morvek_pc::render_mesh::Vertex>& vertices, gpu::Color clear,
                          gpu::TextureFormat format) {
    upload();
    const auto& d = device();
    // Only the members drawn: each member of the set is a program link, and
    // every test's options give programs of their own.
    using renderer::pipelines::Member;
    const auto member = [&](Member m, size_t blend = 0) -> const gpu::RenderPipeline* {
        // try_emplace adds an empty pipeline for a new key, and `fresh` says that it still has to
        // be made. Later draws with the same format, member and blend reuse it.
        auto [it, fresh] = pipelines_.try_emplace({format, m, blend});
        if (fresh)
            it->second = renderer::pipelines::create_member(d, format, renderer_.scene_layout, module_, 1, m, blend);
        // The pointer must survive later insertions, as DepthThenOpaque holds the first one while
        // the second may be added.
        return &it->second;
    };
    std::vector<const gpu::RenderPipeline*> pipelines;
    switch (pass) {
        case ScenePass::Opaque: pipelines = {member(Member::Opaque)}; break;
        case ScenePass::Scenery: pipelines = {member(Member::Scenery)}; break;
        case ScenePass::Translucent: pipelines = {member(Member::Layered, 2)}; break;
        case ScenePass::Alpha: pipelines = {member(Member::Layered, 5)}; break;
        case ScenePass::GroundBlood: pipelines = {member(Member::GroundBlood)}; break;
        // The list is also the draw order: the first pipeline lays down depth, and the second
        // draws the same vertices against it in the same pass.
        case ScenePass::DepthThenOpaque: pipelines = {member(Member::DepthOnly), member(Member::Layered, 0)}; break;
    }
    gpu::TextureDescriptor t;
    t.label = "Target";
    t.size = {side_, side_, 1};
    t.format = format;
    // CopySrc lets read_texture() copy the result out.
    t.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const auto target = d.create_texture(t);
    const auto depth = renderer::Renderer::attachment(d, {side_, side_}, gpu::TextureFormat::Depth32Float, 1);
    const auto buffers = renderer::geometry::Buffers::create(d, vertices);
    const auto lighting = lighting_group();
    auto encoder = d.create_command_encoder("Scene harness");
    {
        auto p = encoder.begin_render_pass(
            {"Scene harness",
             {{target.create_view(), std::nullopt, gpu::LoadOp::Clear, clear, gpu::StoreOp::Store}},
             gpu::RenderPassDepthAttachment(depth)});
        for (const auto* pipeline : pipelines) {
            p.set_pipeline(*pipeline);
            p.set_bind_group(0, renderer_.scene_bind_group);
            p.set_bind_group(1, lighting);
            p.set_bind_group(2, materials_);
            buffers.bind(p);
            p.draw(uint32_t(vertices.size()));
        }
        // The pass must have ended before the encoder is finished.
        p.end();
    }
    d.queue().submit(encoder.finish());
    return read_texture(d, target);
}

Pixels SceneHarness::probe(const std::string& piece, const std::string& entry) {
    upload();
    const auto& d = device();
    // Built on each call from the shared probe piece and the one named, with no cache like that of
    // draw().
    const auto module = options_.module(d, renderer_.gl, {"probe", piece});
    gpu::RenderPipelineDescriptor desc;
    desc.label = "Probe";
    // With the scene's layout, a probe can read the same camera, lighting and materials as a draw.
    desc.layout = renderer_.scene_layout;
    desc.vertex = {module, "vertex", renderer::geometry::vertex_layouts()};
    // The target holds 8 bits per channel, so results are clamped to 0 to 1 and rounded to steps
    // of 1/255. A probe has to scale larger values into that range.
    desc.fragment = gpu::FragmentState{module, entry, {{gpu::TextureFormat::Rgba8Unorm}}};
    const auto pipeline = d.create_render_pipeline(desc);
    // Two screen-space triangles over the whole target.
    morvek_pc::render_mesh::Vertex v;
    // Double-sided, so the winding of the two triangles doesn't matter.
    v.flags = morvek_pc::render_mesh::SCREEN | morvek_pc::render_mesh::SCREEN_WIDE | morvek_pc::render_mesh::DOUBLE_SIDED;
    std::vector<morvek_pc::render_mesh::Vertex> quad;
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-160, -120}, {160, -120}, {160, 120},
                                                                   {-160, -120}, {160, 120}, {-160, 120}}) {
        v.position = {x, y, 0.5f};
        quad.push_back(v);
    }
    Target target(d, gpu::TextureFormat::Rgba8Unorm);
    const auto buffers = renderer::geometry::Buffers::create(d, quad);
    const auto lighting = lighting_group();
    auto encoder = d.create_command_encoder("Probe");
    {
        // No depth attachment, in keeping with the pipeline, which has no depth state.
        auto p = encoder.begin_render_pass({"Probe", {target.attachment()}, std::nullopt});
        p.set_pipeline(pipeline);
        p.set_bind_group(0, renderer_.scene_bind_group);
        p.set_bind_group(1, lighting);
        p.set_bind_group(2, materials_);
        buffers.bind(p);
        p.draw(uint32_t(quad.size()));
        p.end();
    }
    d.queue().submit(encoder.finish());
    return target.read();
}

}  // namespace morvek_test
