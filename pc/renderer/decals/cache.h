// The retained blood cache: blood that no longer changes is kept in one
// mask layer per floor triangle and drawn with that triangle, instead of
// every stain being drawn again each frame. The pass order prepares it from
// the decal list whenever the list's identities change; the mask passes run
// only for tiles with pending stamps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/decals.h"
#include "pc/renderer/geometry.h"

namespace morvek_pc::renderer::decals::cache {

// A tile maps its receiver's bounding square onto kTileUsed of a layer's
// kTileTexels texels, with kTileBorder on each side for the filter.
inline constexpr uint32_t kTileTexels = 256;
inline constexpr uint32_t kTileUsed = 252;
inline constexpr uint32_t kTileBorder = 2;
// A receiver no larger than this is taken as this large.
inline constexpr float kTileSmallest = 0.001f;
// The flags of stamp vertices: set, then cleared.
inline constexpr uint32_t kStampSet =
    render_mesh::SCENERY | render_mesh::ALPHA | render_mesh::STAIN | render_mesh::SOFT;
inline constexpr uint32_t kStampCleared = render_mesh::EMITTER;

// One range of one decal, laid into its source's mask.
struct Stamp {
    uint64_t serial = 0;  // of the decal
    Geometry geometry;
    projected::Range range;
    uint8_t uniform = 0;
    bool operator==(const Stamp& o) const { return serial == o.serial && range == o.range && uniform == o.uniform; }
};

struct SourceStamps {
    std::shared_ptr<const projected::Source> source;
    std::vector<Stamp> stamps;
};

// The receiver's square on the floor plane (x, z), side and origin.
struct Square {
    std::array<float, 2> origin{};
    float side = 0;
    bool operator==(const Square&) const = default;
};
Square square(const std::array<render_mesh::Vertex, 3>& receiver);

struct Tile {
    std::shared_ptr<const projected::Source> source;
    std::array<render_mesh::Vertex, 3> receiver{};
    Square square;
    uint32_t layer = 0;
    std::vector<Stamp> stamps;
    // "Blood mask stamps", waiting for the mask pass, and its vertex count.
    std::optional<gpu::Buffer> pending;
    uint32_t pending_vertices = 0;
};

// "Cached blood receiver layers": every tile's receiver triangle, and each
// vertex's mask layer as a u32 (vertex buffer 2).
struct Receivers {
    geometry::Buffers buffers;
    gpu::Buffer layers;
    uint32_t count = 0;
};

struct Cache {
    // Made with the cache: the pipelines, the mask layers and their group.
    gpu::RenderPipeline stamp_pipeline;
    gpu::RenderPipeline pipeline;
    gpu::RenderPipeline snow_pipeline;
    std::vector<gpu::TextureView> mask_layers;  // one view per layer
    gpu::BindGroup masks;                        // group 3
    // Kept from the decal list.
    std::vector<uint64_t> identities;  // decal serials, in list order
    std::vector<SourceStamps> sources;  // in order of first stamp
    std::vector<Tile> tiles;
    std::optional<Receivers> receivers;
    std::vector<std::vector<projected::Range>> uncovered;  // per decal

    bool pending() const;
    // Rebuilds from the list when its identities differ from the
    // remembered ones; false when nothing changed.
    bool prepare(const gpu::Device& device, std::span<const Decal> decals);
    // The receiver layers with the cached blood pipeline (its snow variant
    // with `snow`), into an open scene pass.
    void draw(gpu::RenderPass& pass, bool snow) const;
};

}  // namespace morvek_pc::renderer::decals::cache
