/*
 * Builds the pipelines and render targets for lighting wet surfaces in deferred passes. The sky,
 * material and fallback pipelines fill three surface textures from meshes, the prepare pipeline
 * reads those and writes two quarter-size shadow textures, and the light pipeline reads all five.
 * create makes what does not depend on the screen size; prepare makes the textures and the bind
 * groups that tie them to the layouts.
 */
#include "pc/renderer/wet_lighting.h"

#include <utility>
#include <vector>

#include "pc/renderer/configuration.h"
#include "pc/renderer/geometry.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::renderer::wet_lighting {

namespace {

using gpu::TextureFormat;

// Non-filterable 2-D textures of the fragment stage, one per sample type.
gpu::BindGroupLayout textures(const gpu::Device& device, const char* label,
                              std::initializer_list<gpu::TextureSampleType> types) {
    // Binding numbers follow the order of the list, so the bind groups made in prepare must number
    // their views in the same order as the types passed here.
    std::vector<gpu::BindGroupLayoutEntry> entries;
    uint32_t binding = 0;
    for (const auto type : types)
        entries.push_back({binding++, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout(type)});
    return device.create_bind_group_layout({label, std::move(entries)});
}

// Holds what the five pipelines have in common. It keeps references only, so it must not outlive
// the device and module it was given.
struct Builder {
    const gpu::Device& device;
    const gpu::ShaderModule& module;

    // No blending, every channel written, one sample, triangle lists; a
    // full-screen pass has no vertex buffers.
    gpu::RenderPipeline build(const gpu::PipelineLayout& layout, const char* vertex, const char* fragment,
                              std::vector<TextureFormat> targets, bool mesh,
                              std::optional<gpu::DepthStencilState> depth) const {
        gpu::RenderPipelineDescriptor d;
        d.label = fragment;
        d.layout = layout;
        d.vertex = {module, vertex, mesh ? geometry::vertex_layouts() : std::vector<gpu::VertexBufferLayout>{}};
        d.topology = gpu::PrimitiveTopology::TriangleList;
        d.depth_stencil = depth;
        d.multisample = {1, ~0u};
        gpu::FragmentState state{module, fragment, {}};
        for (const auto format : targets) state.targets.emplace_back(format);
        d.fragment = std::move(state);
        return device.create_render_pipeline(d);
    }
};

}  // namespace

// Rounding up keeps a partly filled last block covered and a non-zero size from becoming zero:
// 1921 gives 481, 1920 gives 480, and 1 gives 1.
Size screen_shadow_size(Size size) { return {(size.width + 3) / 4, (size.height + 3) / 4}; }

WetLighting WetLighting::create(const configuration::Context& c) {
    using Sample = gpu::TextureSampleType;
    const auto& device = c.device;
    WetLighting w;
    w.surfaces_layout = textures(device, kSurfacesLayout,
                                 {Sample::UnfilterableFloat, Sample::Uint, Sample::UnfilterableFloat,
                                  Sample::UnfilterableFloat, Sample::UnfilterableFloat});
    // The first three surfaces without the shadow textures. The prepare pass renders into those
    // two, and a texture cannot be sampled in the same pass that has it as an attachment.
    w.geometry_layout =
        textures(device, kGeometryLayout, {Sample::UnfilterableFloat, Sample::Uint, Sample::UnfilterableFloat});
    const auto bindings = scene_bindings(device);
    const auto prepare_layout = device.create_pipeline_layout(
        {kPrepareLayout, {bindings, c.lighting_layout, c.materials_layout, w.geometry_layout}});
    const auto light_layout = device.create_pipeline_layout(
        {kLightLayout, {bindings, c.lighting_layout, c.materials_layout, w.surfaces_layout}});
    const auto module = c.key.options.wet_shader(device, c.gl, true);
    const Builder b{device, module};
    // The order is that of the fragment outputs, so a pass using these three pipelines must attach
    // diffuse, geometry and emission in this order.
    const std::vector<TextureFormat> prepared{kDiffuseFormat, kGeometryFormat, kEmissionFormat};
    // Nearer fragments replace farther ones in all three textures, which leaves one surface per
    // pixel to be lit.
    const gpu::DepthStencilState tested{TextureFormat::Depth32Float, true, gpu::CompareFunction::Less, {}};
    w.prepare_pipeline = b.build(prepare_layout, "deferred_vertex", "prepare_screen_shadows",
                                 {kScreenShadowFormat, kScreenShadowFormat}, false, std::nullopt);
    w.sky_pipeline = b.build(c.scene_layout, "vertex", "deferred_sky", prepared, true, tested);
    w.material_pipeline = b.build(c.scene_layout, "vertex", "deferred_material", prepared, true, tested);
    w.fallback_pipeline = b.build(c.scene_layout, "vertex", "deferred_fallback", prepared, true, tested);
    // The full-screen triangles must neither be rejected by depth nor change it, but a pipeline
    // still has to declare the depth format of the pass it is used in.
    const gpu::DepthStencilState untested{TextureFormat::Depth32Float, false, gpu::CompareFunction::Always, {}};
    w.light_pipeline = b.build(light_layout, "deferred_vertex", "deferred_light",
                               {configuration::colour_format(c.key, c.surface_format)}, false, untested);
    return w;
}

const Targets& WetLighting::prepare(const gpu::Device& device, Size size) {
    // The returned reference points into this object, so a later call with another size replaces
    // what it refers to.
    if (targets && targets->size == size) return *targets;
    Targets t;
    t.diffuse = Renderer::attachment(device, size, kDiffuseFormat, 1);
    t.geometry = Renderer::attachment(device, size, kGeometryFormat, 1);
    t.emission = Renderer::attachment(device, size, kEmissionFormat, 1);
    // Bind groups hold on to particular views, so both are rebuilt together with the textures.
    t.geometry_group = device.create_bind_group(
        {kGeometryLayout, geometry_layout, {{0, t.diffuse}, {1, t.geometry}, {2, t.emission}}});
    const Size quarter = screen_shadow_size(size);
    t.shadow_a = Renderer::attachment(device, quarter, kScreenShadowFormat, 1);
    t.shadow_b = Renderer::attachment(device, quarter, kScreenShadowFormat, 1);
    t.surfaces_group = device.create_bind_group(
        {kSurfacesLayout,
         surfaces_layout,
         {{0, t.diffuse}, {1, t.geometry}, {2, t.emission}, {3, t.shadow_a}, {4, t.shadow_b}}});
    t.size = size;
    // Stored only once every view and group exists, so the size check above never matches a
    // half-made set.
    targets = std::move(t);
    return *targets;
}

}  // namespace morvek_pc::renderer::wet_lighting
