#include "pc/renderer/effects.h"

#include <algorithm>
#include <span>

namespace morvek_pc::renderer {

namespace {

// Draws [start, end) or its non-empty intersections with the selected
// ranges.
void draw_selected(gpu::RenderPass& pass, const Mesh& mesh, Range range, std::span<const Range> selected,
                   bool every) {
    if (every) {
        mesh.draw(pass, range.start, range.end);
        return;
    }
    for (const auto& s : selected) {
        const uint32_t start = std::max(range.start, s.start);
        const uint32_t end = std::min(range.end, s.end);
        if (start < end) mesh.draw(pass, start, end);
    }
}

}  // namespace

void draw_effects(gpu::RenderPass& pass, const pipelines::BlendSet& set, const EffectMesh& effects,
                  Selection selection, Phase phase, const gpu::RenderPipeline* solid) {
    const Mesh& mesh = effects.mesh;
    const bool every = selection == Selection::Every;
    const std::span<const Range> selected =
        every ? std::span<const Range>() : effects.ranges[selection == Selection::World ? 0 : 1];
    mesh.bind(pass);
    if (phase != Phase::Blended && !effects.solid.empty()) {
        pass.set_pipeline(solid ? *solid : set[0]);
        for (const auto& range : effects.solid) draw_selected(pass, mesh, range, selected, every);
    }
    if (phase == Phase::Opaque) return;
    for (const auto& span : effects.spans) {
        const uint8_t m = span.blend;
        if (m == 0 || m >= set.size()) continue;
        const double c = m == 4 ? 0.25 : 0.5;
        pass.set_blend_constant({c, c, c, 1.0});
        pass.set_pipeline(set[m]);
        const Range range{span.range.start, span.range.end};
        if (m == 5) {
            draw_selected(pass, mesh, range, selected, every);
            continue;
        }
        for (const auto& solid : effects.solid) {
            const Range both{std::max(range.start, solid.start), std::min(range.end, solid.end)};
            if (both.start < both.end) draw_selected(pass, mesh, both, selected, every);
        }
    }
}

}  // namespace morvek_pc::renderer
