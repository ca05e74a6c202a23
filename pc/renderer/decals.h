// Blood marks laid onto the stage's surfaces, as the renderer keeps them:
// one decal per stored page, reused while the page's shared vertex list
// comes back, each piece knowing the surface it lies on. Each frame they are
// drawn directly, through the retained cache's mask layers, or, when very
// many pieces overlap, through the blood composition.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/culling.h"
#include "pc/renderer/mesh.h"
#include "pc/visuals/surfaces/projected.h"

namespace morvek_pc::renderer::decals {

namespace projected = visuals::surfaces::projected;
using Geometry = std::shared_ptr<const std::vector<render_mesh::Vertex>>;

// The composition's identity target packs a source number into 22 bits.
inline constexpr uint32_t kLastSourceNumber = 0x3FFFFF;
// Opacities closer than this count as one.
inline constexpr float kUniformOpacity = 0.00001f;
// Decals are culled with this margin, in world units.
inline constexpr float kMargin = 2.0f;
// Composition pays off only over this many pieces...
inline constexpr uint32_t kCompositionPieces = 127;
// ... whose summed screen area exceeds their bounding rectangle's by this
// many cells of the 256 grid.
inline constexpr uint64_t kCompositionOverdraw = 65'536;
inline constexpr uint32_t kCompositionGrid = 256;

// What one stored blood page offers: its shared vertex list and the source
// ranges over it.
struct Page {
    Geometry geometry;
    std::span<const projected::SourceRange> sources;
};

struct Decal {
    Mesh mesh;
    // The box of each source range that has vertices inside the list, in
    // range order; empty when pieces were not measured.
    std::vector<culling::Aabb> pieces;
    std::vector<projected::SourceRange> sources;
    std::vector<uint8_t> uniform;  // one per source range
    Geometry geometry;             // its address is the page's identity
    culling::Aabb bounds;
    // One u32 per vertex: the number of the source it lies on (location 9).
    std::optional<gpu::Buffer> source_ids;
    // Given when built, kept while reused: unlike the list's address it is
    // never repeated, so a cache that remembers it cannot mistake a new
    // page for a freed one.
    uint64_t serial = 0;
    bool projected = false;
};

// [start, end) with start <= end <= count and at least 3 vertices.
bool usable(projected::Range range, size_t count);
// 1 when the range is usable and its opacities agree within
// kUniformOpacity.
uint8_t uniform(projected::Range range, std::span<const render_mesh::Vertex> vertices);

// Numbers for the sources, from 1 in order of first appearance. Each
// numbered source is held, so its address cannot come back for another
// source while the numbers live.
struct SourceNumbers {
    struct Entry {
        std::shared_ptr<const projected::Source> source;
        uint32_t number = 0;
    };
    std::unordered_map<const projected::Source*, Entry> entries;
    uint32_t next = 1;

    // 0 once kLastSourceNumber is taken.
    uint32_t number(const std::shared_ptr<const projected::Source>& source);
    void clear();
};

// Whether composition pays off this frame: more than kCompositionPieces
// visible pieces whose summed screen area exceeds their bounding
// rectangle's by more than kCompositionOverdraw. A visible decal that is not
// projected turns it off. With `uncovered` (the cache's ranges per decal) a
// decal the cache covers whole takes no part.
bool composition(std::span<const Decal> decals, const glm::mat4& view_projection,
                 const std::vector<std::vector<projected::Range>>* uncovered);

}  // namespace morvek_pc::renderer::decals
