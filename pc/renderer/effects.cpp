/*
 * Draws effect triangles as intersections of vertex ranges: the solid or blended ranges, the batch
 * spans and the ranges of the chosen selection. mark_plain works out ahead of time which draws
 * hold only plain world vertices, and draw_effects uses those flags to pick between two pipeline
 * sets. The flags are a snapshot, so mark_plain must run again whenever the vertices, ranges or
 * spans change.
 */
#include "pc/renderer/effects.h"

#include <algorithm>
#include <span>
#include <vector>

namespace morvek_pc::renderer {

namespace {

// Draws [start, end) or its non-empty intersections with the selected
// ranges.
void draw_selected(gpu::RenderPass& pass, const Mesh& mesh, Range range, std::span<const Range> selected,
                   bool every) {
    // The selected ranges are ignored here, so the caller may pass none.
    if (every) {
        mesh.draw(pass, range.start, range.end);
        return;
    }
    for (const auto& s : selected) {
        const uint32_t start = std::max(range.start, s.start);
        const uint32_t end = std::min(range.end, s.end);
        // Range [10, 40) with selected [0, 12) and [30, 60) draws [10, 12) and [30, 40). Selected
        // ranges that overlap would draw their shared triangles twice.
        if (start < end) mesh.draw(pass, start, end);
    }
}

}  // namespace

bool all_semi_transparent(uint32_t flags) {
    namespace rm = render_mesh;
    // One comparison tests four bits: the first two must be set, the last two clear.
    return (flags & (rm::TRANSLUCENT | rm::BLEND_ALL | rm::BLOOD_HD | rm::SKY)) == (rm::TRANSLUCENT | rm::BLEND_ALL);
}

bool plain_effect(const render_mesh::Vertex& vertex) {
    const uint32_t flags = vertex.flags;
    return (flags & ~pipelines::kEffectFlags) == 0 && (flags & render_mesh::UNLIT) && vertex.material == 0;
}

void mark_plain(EffectMesh& effects, std::span<const render_mesh::Vertex> vertices) {
    // Counts of the world's vertices that are not plain, of the world's
    // solid ones and of its blended ones, before each position.
    const size_t n = vertices.size();
    std::vector<uint8_t> kind(n, 0);  // bit 0 world, bit 1 solid, bit 2 blended
    const auto mark = [&](const std::vector<Range>& ranges, uint8_t bit) {
        for (const auto& r : ranges)
            for (uint32_t i = r.start; i < std::min<uint32_t>(r.end, uint32_t(n)); ++i) kind[i] |= bit;
    };
    mark(effects.ranges[0], 1);
    mark(effects.solid, 2);
    mark(effects.blended, 4);
    // Prefix counts, one longer than the vertices: counts[end] - counts[start] is the number in
    // [start, end). Marks 0, 1, 1, 0 give 0, 0, 1, 2, 2, so [1, 3) holds two and [3, 4) none.
    std::vector<uint32_t> world(n + 1, 0);
    std::vector<uint32_t> solid(n + 1, 0);
    std::vector<uint32_t> blended(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        // Vertices outside the world ranges never count, which is why draw_effects trusts the
        // flags for the world selection only.
        const bool counted = (kind[i] & 1) && !plain_effect(vertices[i]);
        world[i + 1] = world[i] + (counted ? 1 : 0);
        solid[i + 1] = solid[i] + (counted && (kind[i] & 2) ? 1 : 0);
        blended[i + 1] = blended[i] + (counted && (kind[i] & 4) ? 1 : 0);
    }
    const auto none = [&](const std::vector<uint32_t>& counts, uint32_t start, uint32_t end) {
        start = std::min<uint32_t>(start, uint32_t(n));
        end = std::min<uint32_t>(end, uint32_t(n));
        return start >= end || counts[end] == counts[start];
    };
    // All opaque ranges share one pipeline, so a single vertex that is not plain decides for them
    // all.
    effects.plain_solid = solid[n] == 0;
    effects.plain_spans.clear();
    for (const auto& span : effects.spans) {
        // Mode 5 draws its whole span, the others only its blended part, and the counts must cover
        // the same vertices as the draw.
        const auto& counts = span.blend == 5 ? world : blended;
        effects.plain_spans.push_back(none(counts, span.range.start, span.range.end));
    }
}

void draw_effects(gpu::RenderPass& pass, const pipelines::BlendSet& set, const EffectMesh& effects,
                  Selection selection, Phase phase, const gpu::RenderPipeline* solid,
                  const pipelines::BlendSet* plain) {
    const Mesh& mesh = effects.mesh;
    const bool every = selection == Selection::Every;
    const std::span<const Range> selected =
        every ? std::span<const Range>() : effects.ranges[selection == Selection::World ? 0 : 1];
    // The effect set's member for a plain draw, when it has one.
    const auto member = [&](size_t m, bool plain_draw) -> const gpu::RenderPipeline& {
        // An empty member of the plain set falls back to the effect set.
        const bool narrow = plain && selection == Selection::World && plain_draw && (*plain)[m];
        return narrow ? (*plain)[m] : set[m];
    };
    mesh.bind(pass);
    if (phase != Phase::Blended && !effects.solid.empty()) {
        pass.set_pipeline(solid ? *solid : member(0, effects.plain_solid));
        for (const auto& range : effects.solid) draw_selected(pass, mesh, range, selected, every);
    }
    if (phase == Phase::Opaque) return;
    for (size_t i = 0; i < effects.spans.size(); ++i) {
        const auto& span = effects.spans[i];
        const uint8_t m = span.blend;
        // Member 0 is the opaque pipeline, used above and not for batches; a larger number would
        // index past the set.
        if (m == 0 || m >= set.size()) continue;
        const double c = m == 4 ? 0.25 : 0.5;
        pass.set_blend_constant({c, c, c, 1.0});
        // The bounds check lets spans without a flag draw with the effect set.
        pass.set_pipeline(member(m, i < effects.plain_spans.size() && effects.plain_spans[i]));
        const Range range{span.range.start, span.range.end};
        if (m == 5) {
            draw_selected(pass, mesh, range, selected, every);
            continue;
        }
        // Span [0, 30) with blended [6, 12) and [24, 36) draws [6, 12) and [24, 30).
        for (const auto& own : effects.blended) {
            const Range both{std::max(range.start, own.start), std::min(range.end, own.end)};
            if (both.start < both.end) draw_selected(pass, mesh, both, selected, every);
        }
    }
}

}  // namespace morvek_pc::renderer
