/*
 * Makes small, predictable blood geometry and the GPU objects needed to run decal steps on it. The
 * builders append vertices and the ranges that tie them to receiver surfaces, and return
 * themselves so calls can be chained. Order matters in those chains: a stain's range begins at the
 * vertices added before it, and a mark's range goes to the patch added last.
 */
#include "tests/support/blood_pages.h"

#include <cstring>

#include "pc/renderer/configuration.h"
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
    return std::make_shared<const projected::Source>(projected::Source::create(corners));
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
    const std::array<std::array<float, 2>, 4> frame{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    // The surface's brightness under the stain, as a cached receiver has it.
    float luminance = 0;
    // These are the Rec. 709 luminance weights, which sum to 1, so a grey receiver of 0.6 gives
    // 0.6. The first vertex's colour stands for the whole receiver, and without a source the
    // luminance stays 0.
    if (source) {
        const auto c = source->vertices()[0].color;
        luminance = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    }
    for (uint32_t t = 0; t < triangles; ++t) {
        // Even and odd triangles are the two halves of the square, split along the diagonal from
        // corner 0 to corner 2. One triangle covers half the stain; from the third on they repeat
        // the same halves, which adds vertices without adding area.
        const std::array<int, 3> corner = t % 2 == 0 ? std::array{0, 1, 2} : std::array{0, 2, 3};
        for (int k : corner) {
            rm::Vertex v;
            v.position = c[k];
            v.color = {frame[k][0], frame[k][1], luminance};
            v.flags = rm::SCENERY | rm::ALPHA | rm::STAIN | rm::SOFT;
            v.opacity = opacity;
            v.normal = {0, -1, 0};
            vertices_.push_back(v);
        }
    }
    // The range ends one past the last vertex: a two-triangle stain added after 6 vertices is
    // recorded as 6 to 12. The source is moved only here, after its colour has been read.
    sources_.push_back({{start, uint32_t(vertices_.size())}, std::move(source)});
    return *this;
}

// The bounds are stored unchecked and no vertices are added, so a test can record ranges that
// overlap or leave gaps.
PageBuilder& PageBuilder::range(std::shared_ptr<const projected::Source> source, uint32_t start, uint32_t end) {
    sources_.push_back({{start, end}, std::move(source)});
    return *this;
}

// The index counts from the start of the page, not of the latest stain, and at() throws when there
// is no such vertex.
PageBuilder& PageBuilder::opacity(uint32_t vertex, float opacity) {
    vertices_.at(vertex).opacity = opacity;
    return *this;
}

StoredPage PageBuilder::build() const {
    // The vertices are copied into a new shared block, so the builder can go on being changed
    // without touching pages already built, and two builds never share geometry.
    return {std::make_shared<const std::vector<rm::Vertex>>(vertices_), sources_};
}

MarkBuilder& MarkBuilder::patch(uint32_t vertices, float tag,
                                std::optional<morvek_pc::visuals::interpolation::Part> part) {
    morvek_pc::visuals::blood::Patch patch;
    patch.part = std::move(part);
    for (uint32_t i = 0; i < vertices; ++i) {
        rm::Vertex v;
        // patch(3, 2.0f) gives (2, 0, 0), (2, 0, 1) and (2, 0, 2): x names the patch and z the
        // vertex within it.
        v.position = {tag, 0, float(i)};
        v.flags = rm::SCENERY | rm::ALPHA | rm::STAIN | rm::SOFT;
        v.opacity = 0.5f;
        v.normal = {0, -1, 0};
        patch.vertices.push_back(v);
    }
    mark_.patches.push_back(std::move(patch));
    return *this;
}

MarkBuilder& MarkBuilder::range(std::shared_ptr<const projected::Source> source, uint32_t start, uint32_t end) {
    // A patch must have been added first, because back() on an empty list is undefined.
    mark_.patches.back().sources.push_back({{start, end}, std::move(source)});
    return *this;
}

namespace {

// Both stages share one source, and the guards keep gl_Position out of the fragment build. Each
// vertex lands on the same point, so triangles have no area and no fragments are produced.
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
    // The targets follow the order of the given formats, which has to match the attachments of the
    // pass that uses the pipeline.
    for (auto f : formats) targets.push_back({f});
    d.fragment = gpu::FragmentState{module, "stand_in_fragment", targets};
    if (depth) d.depth_stencil = gpu::DepthStencilState{};
    return device.create_render_pipeline(d);
}

morvek_pc::renderer::decals::cache::Cache cache_for(const Renderer& r) {
    using morvek_pc::renderer::configuration::Context;
    // The context is built from the renderer's graphics settings and size at the time of the call,
    // so a cache made before either changes does not follow the change.
    return morvek_pc::renderer::decals::cache::Cache::create(Context::create(r, r.graphics, r.size));
}

morvek_pc::renderer::decals::composite::Composite composite_for(const Renderer& r) {
    using morvek_pc::renderer::configuration::Context;
    return morvek_pc::renderer::decals::composite::Composite::create(Context::create(r, r.graphics, r.size));
}

}  // namespace morvek_test
