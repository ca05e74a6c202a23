// The retained blood cache: every stain lying on one floor triangle (a
// receiver) is baked into one 256 x 256 coverage layer, and the receiver
// triangle is drawn once with it, instead of every stain each frame and
// overlaps darkened twice. Stains the cache does not take stay with the
// normal decal drawing through the uncached ranges kept here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/decals.h"
#include "pc/renderer/geometry.h"

namespace morvek_pc::renderer::configuration {
struct Context;
}

namespace morvek_pc::renderer::decals::cache {

inline constexpr uint32_t kSlots = 256;
// A tile maps its receiver onto texels 2 to 254 of a layer's 256.
inline constexpr uint32_t kTileTexels = 256;
inline constexpr uint32_t kTileUsed = 252;
inline constexpr uint32_t kTilePad = 2;
// A receiver is cached with at least this many stamps, all uniform, and
// no wider than kLargestReceiver along any axis.
inline constexpr size_t kLeastStamps = 4;
inline constexpr float kLargestReceiver = 4000.0f;
// Receivers nearer in height than this may hide each other's blood.
inline constexpr float kLayerHeight = 1.0f;
inline constexpr float kSeparation = 0.001f;
inline constexpr float kNegligibleArea = 0.001f;
// A free stain this near a receiver keeps it uncached.
inline constexpr float kFreeStainReach = 1.0f;
// Receiver triangles are drawn this far above the floor (y points down).
inline constexpr float kReceiverLift = 0.5f;

// One stain range on one receiver.
struct Stamp {
    Geometry vertices;  // the decal's shared list
    projected::Range range;
    bool uniform = false;
};

// A vertex of the mask pass: tile space, mask coordinates, opacity.
struct MaskVertex {
    std::array<float, 2> position{};
    std::array<float, 2> uv{};
    float opacity = 0;
};
static_assert(sizeof(MaskVertex) == 20);

// One cached receiver in its slot.
struct Tile {
    std::vector<Stamp> stamps;
    std::shared_ptr<const projected::Source> source;
    std::array<render_mesh::Vertex, 3> receiver{};
    // "Blood mask stamps" not yet rendered into the layer, and its count.
    std::optional<gpu::Buffer> pending;
    uint32_t pending_vertices = 0;
};

// Every tile's receiver vertices, slot by slot, and each vertex's layer as
// a u32 in "Cached blood receiver layers" (vertex buffer 2).
struct Receivers {
    geometry::Buffers buffers;
    gpu::Buffer layers;
    uint32_t count = 0;
};

struct Cache {
    std::vector<std::optional<Tile>> tiles;     // kSlots; slot i owns layer i
    std::vector<gpu::TextureView> layer_views;  // view i: layer i alone
    std::vector<Geometry> identities;           // the decals' lists at the last rebuild
    std::vector<std::vector<projected::Range>> uncached;  // per decal
    std::optional<Receivers> receivers;
    gpu::BindGroup group;  // group 3: "Cached blood coverage"
    gpu::RenderPipeline mask_pipeline;
    gpu::RenderPipeline cached_blood;
    gpu::RenderPipeline cached_snow_blood;

    // The coverage texture, its views, sampler and group, and the
    // pipelines for the context's device, options and formats.
    static Cache create(const configuration::Context& context);

    // Rebuilds from the list when its shared lists differ from the
    // remembered ones; false when nothing changed.
    bool prepare(const gpu::Device& device, std::span<const Decal> decals);
    bool pending() const;
    // One "Update retained blood mask" pass per pending tile, slot by slot;
    // the stamps are dropped once recorded.
    void update_masks(gpu::CommandEncoder& encoder);
    // The receivers with their coverage (the snow variant with `snow`).
    void draw(gpu::RenderPass& pass, bool snow) const;
};

// The layer's side in world units for a receiver: its largest extent
// over 252 of 256 texels, or 256 / 252 units for a tiny or broken one.
float tile_side(const std::array<render_mesh::Vertex, 3>& receiver);
// Whether two triangles overlap in the ground plane (x, z) by more than
// kSeparation on every edge normal.
bool overlap(const std::array<render_mesh::Vertex, 3>& a, const std::array<render_mesh::Vertex, 3>& b);
// The mask quads of one receiver's stamps; none when a stamp has no
// triangle of usable area.
std::optional<std::vector<MaskVertex>> mask_vertices(const std::array<render_mesh::Vertex, 3>& receiver,
                                                     std::span<const Stamp> stamps);
// The three vertices a cached receiver is drawn with.
std::array<render_mesh::Vertex, 3> receiver_vertices(const std::array<render_mesh::Vertex, 3>& receiver);

// The stand-alone mask program ("Blood mask generation").
std::string mask_shader();

}  // namespace morvek_pc::renderer::decals::cache
