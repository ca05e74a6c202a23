// The pass order's preparation of the retained blood cache.
#include "pc/renderer/decals/cache.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace morvek_pc::renderer::decals::cache {

using render_mesh::Vertex;

namespace {

template <typename T>
std::span<const uint8_t> bytes_of(const std::vector<T>& records) {
    return {reinterpret_cast<const uint8_t*>(records.data()), records.size() * sizeof(T)};
}

constexpr uint32_t kVertexUsage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst;

// The parts of [0, count) that no covered range takes, in order.
std::vector<projected::Range> complement(std::vector<projected::Range> covered, uint32_t count) {
    std::sort(covered.begin(), covered.end(), [](auto a, auto b) { return a.start < b.start; });
    std::vector<projected::Range> out;
    uint32_t at = 0;
    for (const auto& r : covered) {
        if (r.start > at) out.push_back({at, r.start});
        at = std::max(at, r.end);
    }
    if (at < count) out.push_back({at, count});
    return out;
}

}  // namespace

Square square(const std::array<Vertex, 3>& receiver) {
    float x0 = receiver[0].position[0], x1 = x0;
    float z0 = receiver[0].position[2], z1 = z0;
    for (const auto& v : receiver) {
        x0 = std::min(x0, v.position[0]);
        x1 = std::max(x1, v.position[0]);
        z0 = std::min(z0, v.position[2]);
        z1 = std::max(z1, v.position[2]);
    }
    const float extent = std::max(x1 - x0, z1 - z0);
    constexpr float kScale = float(kTileTexels) / float(kTileUsed);
    const float side = !(extent > kTileSmallest) ? kScale : extent * kScale;
    const float border = 2.0f * side / float(kTileTexels);
    return {{x0 - border, z0 - border}, side};
}

bool Cache::pending() const {
    return std::any_of(tiles.begin(), tiles.end(), [](const Tile& t) { return t.pending_vertices > 0; });
}

bool Cache::prepare(const gpu::Device& device, std::span<const Decal> decals) {
    // 1.
    const bool same = identities.size() == decals.size() &&
                      std::equal(decals.begin(), decals.end(), identities.begin(),
                                 [](const Decal& d, uint64_t serial) { return d.serial == serial; });
    if (same) return false;
    // 2. The new identities and the stamps per source.
    identities.clear();
    for (const auto& d : decals) identities.push_back(d.serial);
    sources.clear();
    std::unordered_map<const projected::Source*, size_t> source_index;
    for (const auto& d : decals) {
        if (!d.projected) continue;
        const size_t n = std::min(d.sources.size(), d.uniform.size());
        for (size_t i = 0; i < n; ++i) {
            const auto& s = d.sources[i];
            // A range outside the list cannot be laid into a mask.
            if (!s.source || !usable(s.range, d.geometry->size())) continue;
            auto [at, added] = source_index.emplace(s.source.get(), sources.size());
            if (added) sources.push_back({s.source, {}});
            sources[at->second].stamps.push_back({d.serial, d.geometry, s.range, d.uniform[i]});
        }
    }
    // Tiles: kept for sources that still have stamps (redrawn only when
    // their stamps changed), new ones on the lowest free layers.
    std::vector<Tile> kept;
    std::vector<bool> taken(mask_layers.size(), false);
    for (auto& tile : tiles) {
        const auto found = source_index.find(tile.source.get());
        if (found == source_index.end()) continue;
        taken[tile.layer] = true;
        kept.push_back(std::move(tile));
    }
    tiles = std::move(kept);
    std::unordered_map<const projected::Source*, size_t> tile_index;
    for (size_t i = 0; i < tiles.size(); ++i) tile_index.emplace(tiles[i].source.get(), i);
    size_t free_layer = 0;
    for (const auto& entry : sources) {
        if (tile_index.count(entry.source.get())) continue;
        while (free_layer < taken.size() && taken[free_layer]) ++free_layer;
        if (free_layer == taken.size()) break;  // the masks are full: the rest stays uncovered
        taken[free_layer] = true;
        Tile tile;
        tile.source = entry.source;
        tile.receiver = entry.source->vertices();
        tile.square = square(tile.receiver);
        tile.layer = uint32_t(free_layer);
        tile_index.emplace(entry.source.get(), tiles.size());
        tiles.push_back(std::move(tile));
    }
    for (auto& tile : tiles) {
        const auto& stamps = sources[source_index.at(tile.source.get())].stamps;
        if (tile.stamps == stamps) continue;
        tile.stamps = stamps;
        std::vector<Vertex> vertices;
        for (const auto& stamp : stamps)
            for (uint32_t v = stamp.range.start; v < stamp.range.end; ++v) {
                Vertex x = (*stamp.geometry)[v];
                x.flags = (x.flags | kStampSet) & ~kStampCleared;
                vertices.push_back(x);
            }
        tile.pending = device.create_buffer({"Blood mask stamps", vertices.size() * sizeof(Vertex), kVertexUsage},
                                            bytes_of(vertices));
        tile.pending_vertices = uint32_t(vertices.size());
    }
    // 3.
    receivers.reset();
    if (!tiles.empty()) {
        std::vector<Vertex> corners;
        std::vector<uint32_t> layers;
        for (const auto& tile : tiles)
            for (const auto& v : tile.receiver) {
                corners.push_back(v);
                layers.push_back(tile.layer);
            }
        std::vector<geometry::PoseRecord> poses;
        std::vector<geometry::AttributeRecord> attributes;
        for (const auto& v : corners) {
            poses.push_back(geometry::pose_record(v));
            attributes.push_back(geometry::attribute_record(v));
        }
        constexpr const char* kLabel = "Cached blood receiver layers";
        Receivers r;
        r.buffers.poses =
            device.create_buffer({kLabel, poses.size() * sizeof(geometry::PoseRecord), kVertexUsage}, bytes_of(poses));
        r.buffers.attributes = device.create_buffer(
            {kLabel, attributes.size() * sizeof(geometry::AttributeRecord), kVertexUsage}, bytes_of(attributes));
        r.layers = device.create_buffer({kLabel, layers.size() * sizeof(uint32_t), kVertexUsage}, bytes_of(layers));
        r.count = uint32_t(corners.size());
        receivers = std::move(r);
    }
    // 4. What each decal still draws itself.
    uncovered.clear();
    for (const auto& d : decals) {
        std::vector<projected::Range> covered;
        if (d.projected) {
            const size_t n = std::min(d.sources.size(), d.uniform.size());
            for (size_t i = 0; i < n; ++i) {
                const auto& s = d.sources[i];
                if (s.source && usable(s.range, d.geometry->size()) && tile_index.count(s.source.get()))
                    covered.push_back(s.range);
            }
        }
        uncovered.push_back(complement(std::move(covered), d.mesh.count));
    }
    return true;
}

void Cache::draw(gpu::RenderPass& pass, bool snow) const {
    if (!receivers) return;
    pass.set_pipeline(snow ? snow_pipeline : pipeline);
    pass.set_bind_group(3, masks);
    receivers->buffers.bind(pass);
    pass.set_vertex_buffer(2, receivers->layers);
    pass.draw(receivers->count);
}

}  // namespace morvek_pc::renderer::decals::cache
