// The GPU side of one drawable vertex list: its two vertex streams, its
// culling chunks, for indexed meshes the index buffer and the posing pass,
// and for plain scenery the runs of triangles of one shading class, which
// the pass order draws with one pipeline each. Effect meshes add the
// batches and the world, HUD and solid ranges the effect drawing reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_mesh/vertex.h"
#include "pc/render_mesh/culling.h"
#include "pc/renderer/geometry.h"
#include "pc/renderer/posing.h"

namespace morvek_pc::renderer {

// SCREEN, DEBUG, UI, SCENERY, ALPHA, STAIN, SKY, FOOTPRINT and WET_CONTACT:
// plain scenery has SCENERY alone of these.
inline constexpr uint32_t kSceneryMask = 0x303D42;
// DEBUG and UI: triangles drawn over the scene rather than in the world.
inline constexpr uint32_t kOverlayMask = render_mesh::DEBUG | render_mesh::UI;
static_assert(kOverlayMask == 0x140);

// 2 unlit, 1 water, 0 other.
uint8_t shading_class(const render_mesh::Vertex& vertex);
bool plain_scenery(const render_mesh::Vertex& vertex);

// A run of plain-scenery triangles of one shading class: vertex positions
// (plain meshes) or index-list positions (indexed ones), end exclusive.
struct Batch {
    uint32_t start = 0;
    uint32_t end = 0;
    uint8_t shading = 0;
    bool operator==(const Batch&) const = default;
};

struct Mesh {
    struct Indices {
        std::vector<uint32_t> list;  // as last written
        gpu::Buffer buffer;          // "Mesh indices"
    };

    std::vector<Batch> batches;  // valid while `batched`
    geometry::Buffers buffers;
    std::vector<culling::Chunk> chunks;
    std::optional<posing::Posing> posing;
    std::optional<Indices> indices;
    uint64_t generation = 0;  // changes whenever the geometry is replaced
    std::optional<culling::Aabb> bounds;  // of the SCENERY vertices
    uint32_t count = 0;  // vertices (plain) or indices (indexed) to draw; 0 draws nothing
    bool dynamic = false;
    bool batched = false;
    // The material indices its drawn vertices carry, ascending, each once;
    // none when not known (indexed meshes).
    std::optional<std::vector<uint32_t>> materials;
    // Every flag its drawn vertices carry (an indexed mesh's: all it lists),
    // together.
    uint32_t flags = 0;

    // Counts the new geometry, splits plain scenery into batches and
    // rebuilds the chunks.
    void set_geometry(std::span<const render_mesh::Vertex> vertices, uint32_t count);
    // Both vertex streams and, when indexed, the whole index buffer.
    void bind(gpu::RenderPass& pass) const;
    // Elements [first, end), one instance.
    void draw(gpu::RenderPass& pass, uint32_t first, uint32_t end) const;
};

// Vertex positions, end exclusive.
struct Range {
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const Range&) const = default;
};

struct EffectMesh {
    Mesh mesh;
    std::vector<render_effects::Batch> spans;  // the geometry's batches, unchanged
    std::array<std::vector<Range>, 2> ranges;  // world triangles, then DEBUG or UI ones
    std::vector<Range> interface;              // the UI ones
    std::vector<Range> solid;                  // triangles without ALPHA that may hold solid texels
    std::vector<Range> blended;                // triangles without ALPHA
    // Whether every vertex the world selection draws is a plain effect
    // (`plain_effect`): of the solid triangles, and of each span's.
    bool plain_solid = false;
    std::vector<bool> plain_spans;
};

}  // namespace morvek_pc::renderer
