/*
 * Builds the pipelines and sized targets that merge overlapping blood stains, and draws the stain
 * geometry for them. create comes first, since make_targets builds its bind group from the layout
 * made there. In a composed frame geometry runs twice with the same view projection: under the
 * coverage pipeline to fill the targets, then under a composite pipeline that reads them as group
 * 3. The caller sets pipeline and bind groups; geometry binds only vertex buffers.
 */
#include "pc/renderer/decals/composite.h"

#include "pc/renderer/configuration.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::renderer::decals::composite {

void Composite::make_targets(const gpu::Device& device, Size size) {
    Targets t;
    t.opacity = Renderer::attachment(device, size, gpu::TextureFormat::R16Float, 1);
    t.identity = Renderer::attachment(device, size, gpu::TextureFormat::R32Uint, 1);
    t.surface = Renderer::attachment(device, size, gpu::TextureFormat::Rgba16Float, 1);
    t.group = device.create_bind_group(
        {"Blood composition textures", layout, {{0, t.opacity}, {1, t.identity}, {2, t.surface}}});
    targets = std::move(t);
}

namespace {

using gpu::BlendFactor;
using gpu::BlendOperation;

// Takes the source as already multiplied by its alpha. Where the output equals its alpha, two
// stains of 0.5 gather to 0.5 + 0.5 * (1 - 0.5) = 0.75.
constexpr gpu::BlendComponent kOver{BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add};
// Min ignores the factors and keeps the smaller value per channel, so the target needs a high
// clear value; the frame uses 2047.
constexpr gpu::BlendComponent kLeast{BlendFactor::One, BlendFactor::One, BlendOperation::Min};
constexpr gpu::BlendState kAlpha{{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}, kOver};

}  // namespace

Composite Composite::create(const configuration::Context& c) {
    const auto& device = c.device;
    Composite out;
    constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;
    const auto plain = gpu::TextureBindingLayout(gpu::TextureSampleType::UnfilterableFloat);
    out.layout = device.create_bind_group_layout(
        {"Blood composition",
         {{0, kFragment, plain},
          {1, kFragment, gpu::TextureBindingLayout(gpu::TextureSampleType::Uint)},
          {2, kFragment, plain}}});
    const auto scene = scene_bindings(device);
    const auto layout = device.create_pipeline_layout(
        {"Blood composition pipeline", {scene, c.lighting_layout, c.materials_layout, out.layout}});
    // The coverage pass writes the targets that group 3 reads, so it cannot
    // bind them: its layout stops at group 2.
    const auto coverage_layout =
        device.create_pipeline_layout({"Blood coverage pipeline", {scene, c.lighting_layout, c.materials_layout}});
    auto buffers = geometry::vertex_layouts();
    // One u32 per vertex at shader location 9; its place in this list must be slot 2, where
    // geometry binds the identities.
    buffers.push_back({4, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Uint32, 0, 9}}});
    auto pipeline = [&](const char* entry, std::vector<gpu::ColorTargetState> targets) {
        gpu::RenderPipelineDescriptor d;
        d.label = entry;
        d.layout = std::string_view(entry) == "blood_coverage" ? coverage_layout : layout;
        d.vertex = {c.module, "blood_vertex", buffers};
        d.topology = gpu::PrimitiveTopology::TriangleList;
        d.depth_stencil =
            gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, false, gpu::CompareFunction::LessEqual, {}};
        d.multisample = {1, ~0u};
        d.fragment = gpu::FragmentState{c.module, entry, std::move(targets)};
        return device.create_render_pipeline(d);
    };
    // Integer targets cannot blend, so the second target keeps the last triangle drawn that passes
    // the depth test.
    out.coverage = pipeline("blood_coverage", {{gpu::TextureFormat::R16Float, gpu::BlendState{kOver, kOver}},
                                               {gpu::TextureFormat::R32Uint},
                                               {gpu::TextureFormat::Rgba16Float, gpu::BlendState{kLeast, kLeast}}});
    const auto format = configuration::colour_format(c.key, c.surface_format);
    out.composite = pipeline("blood_composite", {{format, kAlpha}});
    out.snow_composite = pipeline("snow_blood_composite", {{format, kAlpha}});
    return out;
}

void Composite::geometry(const Renderer& renderer, gpu::RenderPass& pass, const glm::mat4& view_projection) const {
    const auto frustum = culling::Frustum::create(view_projection);
    const auto& cache = renderer.blood_cache;
    // uncached is indexed by decal, so with a list of another length every visible decal is drawn
    // whole instead.
    const bool ranged = cache && cache->uncached.size() == renderer.decals.size();
    // The identity target is cleared to 0, so counting starts at 1. Visible decals of 12 and 6
    // vertices take instances 1 and 5, the next one 7.
    uint32_t base = 1;
    for (size_t i = 0; i < renderer.decals.size(); ++i) {
        const auto& decal = renderer.decals[i];
        if (!frustum.contains(decal.bounds, kMargin)) continue;
        const uint32_t instance = base;
        base += decal.mesh.count / 3;
        // The activation keeps such decals out; never bind what is absent.
        if (!decal.identities || decal.mesh.count == 0) continue;
        decal.mesh.bind(pass);
        pass.set_vertex_buffer(2, *decal.identities);
        if (ranged) {
            // The first vertex stays relative to the whole list and the instance is unchanged, so
            // leaving ranges out does not renumber the remaining triangles.
            for (const auto& r : cache->uncached[i])
                if (r.start < r.end) pass.draw(r.end - r.start, 1, r.start, instance);
        } else {
            pass.draw(decal.mesh.count, 1, 0, instance);
        }
    }
}

}  // namespace morvek_pc::renderer::decals::composite
