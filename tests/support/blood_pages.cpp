#include "tests/support/blood_pages.h"

#include <cstring>

#include "pc/renderer/geometry.h"

namespace morvek_test {

namespace gpu = morvek_pc::gpu;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::renderer::Renderer;

std::shared_ptr<const projected::Source> floor_source(std::array<float, 3> corner, float size) {
    std::array<rm::Vertex, 3> corners;
    corners[0].position = corner;
    corners[1].position = {corner[0] + size, corner[1], corner[2]};
    corners[2].position = {corner[0], corner[1], corner[2] + size};
    for (auto& v : corners) v.flags = rm::SCENERY;
    auto source = std::make_shared<projected::Source>();
    std::memcpy(source->bits.data(), static_cast<const void*>(corners.data()), sizeof(source->bits));
    return source;
}

std::vector<morvek_pc::renderer::decals::Page> pages_of(const std::vector<StoredPage>& stored) {
    std::vector<morvek_pc::renderer::decals::Page> out;
    for (const auto& s : stored) out.push_back(s.page());
    return out;
}

PageBuilder& PageBuilder::stain(std::shared_ptr<const projected::Source> source, std::array<float, 3> center,
                                float radius, float opacity, uint32_t triangles) {
    const uint32_t start = uint32_t(vertices_.size());
    const float x = center[0], y = center[1], z = center[2];
    const std::array<std::array<float, 3>, 4> c{{{x - radius, y, z - radius},
                                                 {x + radius, y, z - radius},
                                                 {x + radius, y, z + radius},
                                                 {x - radius, y, z + radius}}};
    for (uint32_t t = 0; t < triangles; ++t) {
        const std::array<int, 3> corner = t % 2 == 0 ? std::array{0, 1, 2} : std::array{0, 2, 3};
        for (int k : corner) {
            rm::Vertex v;
            v.position = c[k];
            v.flags = rm::ALPHA | rm::STAIN | rm::EMITTER;
            v.opacity = opacity;
            v.normal = {0, -1, 0};
            vertices_.push_back(v);
        }
    }
    sources_.push_back({{start, uint32_t(vertices_.size())}, std::move(source)});
    return *this;
}

PageBuilder& PageBuilder::range(std::shared_ptr<const projected::Source> source, uint32_t start, uint32_t end) {
    sources_.push_back({{start, end}, std::move(source)});
    return *this;
}

PageBuilder& PageBuilder::opacity(uint32_t vertex, float opacity) {
    vertices_.at(vertex).opacity = opacity;
    return *this;
}

StoredPage PageBuilder::build() const {
    return {std::make_shared<const std::vector<rm::Vertex>>(vertices_), sources_};
}

namespace {

const char* kStandIn =
    "#if defined(MORVEK_VERTEX)\n"
    "void stand_in_vertex() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n"
    "#endif\n"
    "#if defined(MORVEK_FRAGMENT)\n"
    "void stand_in_fragment() {}\n"
    "#endif\n";

}  // namespace

gpu::RenderPipeline stand_in_pipeline(const gpu::Device& device, const std::string& label,
                                      const gpu::PipelineLayout& layout, std::vector<gpu::VertexBufferLayout> buffers,
                                      std::vector<gpu::TextureFormat> formats, bool depth) {
    const auto module = device.create_shader_module({label, {{"stand-in", kStandIn}}});
    gpu::RenderPipelineDescriptor d;
    d.label = label;
    d.layout = layout;
    d.vertex = {module, "stand_in_vertex", std::move(buffers)};
    std::vector<gpu::ColorTargetState> targets;
    for (auto f : formats) targets.push_back({f});
    d.fragment = gpu::FragmentState{module, "stand_in_fragment", targets};
    if (depth) d.depth_stencil = gpu::DepthStencilState{};
    return device.create_render_pipeline(d);
}

namespace {

const auto stand_in = stand_in_pipeline;

std::vector<gpu::BindGroupLayout> scene_groups(const Renderer& r) {
    return {morvek_pc::renderer::scene_bindings(r.device), r.shadows.layout(), r.materials.layout()};
}

gpu::VertexBufferLayout u32_at_9() { return {4, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Uint32, 0, 9}}}; }

}  // namespace

morvek_pc::renderer::decals::cache::Cache stand_in_cache(const Renderer& r, uint32_t layers) {
    const auto& device = r.device;
    morvek_pc::renderer::decals::cache::Cache c;
    const auto none = device.create_pipeline_layout({"Stand-in blood stamps", {}});
    c.stamp_pipeline = stand_in(device, "Stand-in blood stamps", none,
                                {{sizeof(rm::Vertex), gpu::VertexStepMode::Vertex,
                                  {{gpu::VertexFormat::Float32x3, 0, 0}}}},
                                {gpu::TextureFormat::R8Unorm}, false);
    const auto masks_layout = device.create_bind_group_layout(
        {"Stand-in blood masks",
         {{0, gpu::ShaderStage::Fragment,
           gpu::TextureBindingLayout(gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2Array)}}});
    auto groups = scene_groups(r);
    groups.push_back(masks_layout);
    const auto layout = device.create_pipeline_layout({"Stand-in cached blood", groups});
    auto buffers = morvek_pc::renderer::geometry::vertex_layouts();
    buffers.push_back(u32_at_9());
    c.pipeline = stand_in(device, "Stand-in cached blood", layout, buffers, {r.surface_format}, true);
    c.snow_pipeline = stand_in(device, "Stand-in cached snow blood", layout, buffers, {r.surface_format}, true);
    gpu::TextureDescriptor t;
    t.label = "Stand-in blood masks";
    t.size = {morvek_pc::renderer::decals::cache::kTileTexels, morvek_pc::renderer::decals::cache::kTileTexels,
              layers};
    t.format = gpu::TextureFormat::R8Unorm;
    t.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
    const auto masks = device.create_texture(t);
    for (uint32_t layer = 0; layer < layers; ++layer) {
        c.mask_layers.push_back(masks.create_view(
            {"Stand-in blood mask " + std::to_string(layer), gpu::TextureViewDimension::D2, 0, 1, layer, 1}));
    }
    c.masks = device.create_bind_group({"Stand-in blood masks",
                                        masks_layout,
                                        {{0, masks.create_view({"Stand-in blood masks", gpu::TextureViewDimension::D2Array})}}});
    return c;
}

morvek_pc::renderer::decals::composite::Composite stand_in_composite(const Renderer& r) {
    const auto& device = r.device;
    morvek_pc::renderer::decals::composite::Composite c;
    c.targets_layout = device.create_bind_group_layout(
        {"Stand-in composition targets",
         {{0, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout()},
          {1, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout(gpu::TextureSampleType::Uint)},
          {2, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout()}}});
    auto buffers = morvek_pc::renderer::geometry::vertex_layouts();
    buffers.push_back(u32_at_9());
    const auto coverage_layout = device.create_pipeline_layout({"Stand-in blood coverage", scene_groups(r)});
    c.coverage = stand_in(device, "Stand-in blood coverage", coverage_layout, buffers,
                          {gpu::TextureFormat::R16Float, gpu::TextureFormat::R32Uint, gpu::TextureFormat::Rgba16Float},
                          true);
    auto groups = scene_groups(r);
    groups.push_back(c.targets_layout);
    const auto layout = device.create_pipeline_layout({"Stand-in blood composite", groups});
    c.composite = stand_in(device, "Stand-in blood composite", layout, buffers, {r.surface_format}, true);
    c.snow_composite = stand_in(device, "Stand-in snow blood composite", layout, buffers, {r.surface_format}, true);
    return c;
}

}  // namespace morvek_test
