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
#include "pc/render_mesh/culling.h"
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

using Page = projected::Page;

struct Decal {
    Mesh mesh;
    // For stain decals while composition or the cache is on: the box of
    // each usable source range, in range order.
    std::vector<culling::Aabb> pieces;
    std::vector<projected::SourceRange> sources;
    std::vector<uint8_t> uniform;  // one per source range
    Geometry geometry;             // the page's shared list, its identity
    culling::Aabb bounds;
    // "Blood receiver identities", with the pieces: one u32 per vertex, the
    // identity of its range's receiver, 0 outside every range (location 9).
    std::optional<gpu::Buffer> identities;
    // Given when built, kept while reused, never repeated.
    uint64_t serial = 0;
    bool projected = false;
    // Every vertex is ground blood (see `is_stain`).
    bool stain = false;
};

// [start, end) with start <= end <= count and at least 3 vertices.
bool usable(projected::Range range, size_t count);
// 1 when the range is usable and its opacities agree within
// kUniformOpacity.
uint8_t uniform(projected::Range range, std::span<const render_mesh::Vertex> vertices);
// Ground blood: SCENERY, ALPHA, STAIN and SOFT, none of the flags of
// screen, debug, interface, emitting, sky, water, footprint, wet-contact
// or unlit geometry, and WEAPON_COAT only with FOLIAGE.
bool is_stain(const render_mesh::Vertex& vertex);
// The box of the positions; an empty list gives +inf minimum and -inf
// maximum.
culling::Aabb bounds(std::span<const render_mesh::Vertex> vertices);

// Receiver identities, from 1 in order of first appearance; equal
// receivers built apart share one. Each key is held, so the map never
// compares against a freed receiver.
struct SourceNumbers {
    std::unordered_map<std::shared_ptr<const projected::Source>, uint32_t, projected::SourceHash,
                       projected::SourceEqual>
        entries;
    uint32_t next = 1;

    // 0 for none, and once kLastSourceNumber is taken.
    uint32_t number(const std::shared_ptr<const projected::Source>& source);
    void clear();
};

// Whether composition pays off this frame: at least 128 pieces of the
// visible decals with work left (`uncached`: the cache's ranges per decal,
// when they belong to this list), whose summed screen area exceeds their
// union's by more than kCompositionOverdraw. A visible decal with work left
// that is not a stain, or has no identities, turns it off.
bool composition(std::span<const Decal> decals, const glm::mat4& view_projection,
                 const std::vector<std::vector<projected::Range>>* uncached);

}  // namespace morvek_pc::renderer::decals
