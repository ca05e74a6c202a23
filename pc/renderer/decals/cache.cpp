// The retained blood cache: preparation, tile building and its passes.
#include "pc/renderer/decals/cache.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "pc/renderer/configuration.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::renderer::decals::cache {

using render_mesh::Vertex;
using Triangle = std::array<Vertex, 3>;
using SourcePtr = std::shared_ptr<const projected::Source>;

namespace {

// Keeps blood coverage in texture layers, one per receiver triangle, so that many marks on one
// surface cost a single triangle to draw. `prepare` groups the marks by receiver, picks the
// receivers that qualify, gives each a layer and queues quads for those whose marks changed.
// `update_masks` then renders the queued quads into their layers, and has to be encoded before the
// pass in which `draw` samples them. What the layers do not cover is left in `uncached`, one list
// of vertex ranges per decal, for the renderer to draw directly.
template <typename T>
std::span<const uint8_t> bytes_of(const std::vector<T>& records) {
    return {reinterpret_cast<const uint8_t*>(records.data()), records.size() * sizeof(T)};
}

constexpr uint32_t kVertexUsage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst;
constexpr uint32_t kStainFlags = render_mesh::SCENERY | render_mesh::ALPHA | render_mesh::STAIN | render_mesh::SOFT;

float extent(const Triangle& t, int axis) {
    const float a = t[0].position[axis], b = t[1].position[axis], c = t[2].position[axis];
    return std::max({a, b, c}) - std::min({a, b, c});
}

culling::Aabb box_of(const Triangle& t) { return decals::bounds(t); }

// Boxes that merely share a face count as touching.
bool touches(const culling::Aabb& a, const culling::Aabb& b) {
    for (int k = 0; k < 3; ++k)
        if (a.max[k] < b.min[k] || b.max[k] < a.min[k]) return false;
    return true;
}

using Map = std::unordered_map<SourcePtr, std::vector<Stamp>, projected::SourceHash, projected::SourceEqual>;

// Whether range i of the decal takes part: stored marks can hold ranges
// outside their list, which are left to normal drawing.
bool stamped(const Decal& d, size_t i) {
    return i < d.uniform.size() && d.sources[i].source && usable(d.sources[i].range, d.geometry ? d.geometry->size() : 0);
}

}  // namespace

// World length of a tile's edge. The longest extent, height included, fills `kTileUsed` of the
// `kTileTexels` texels: a receiver 4 units long gets a side of 4 * kScale, and the rest is border.
// Anything under 1 unit is treated as 1, which also keeps the side above zero for the divisions
// that follow.
float tile_side(const Triangle& receiver) {
    const float s = std::max({extent(receiver, 0), extent(receiver, 1), extent(receiver, 2)});
    constexpr float kScale = float(kTileTexels) / float(kTileUsed);
    return s > 1.0f ? s * kScale : kScale;
}

// Separating axis test in the ground plane, with height ignored. The edge normals of both
// triangles are tried, six axes in all, and one axis with a gap is enough to rule an overlap out.
bool overlap(const Triangle& a, const Triangle& b) {
    auto xz = [](const Vertex& v) { return std::array<float, 2>{v.position[0], v.position[2]}; };
    const std::array<std::array<float, 2>, 3> pa{xz(a[0]), xz(a[1]), xz(a[2])};
    const std::array<std::array<float, 2>, 3> pb{xz(b[0]), xz(b[1]), xz(b[2])};
    auto separated = [&](const std::array<std::array<float, 2>, 3>& edges_of) {
        for (int e = 0; e < 3; ++e) {
            const auto& p = edges_of[e];
            const auto& q = edges_of[(e + 1) % 3];
            const float dx = q[0] - p[0], dz = q[1] - p[1];
            const float length = std::sqrt(dx * dx + dz * dz);
            // A null axis separates.
            if (!(length > 0.0f)) return true;
            // Unit length makes the projections distances in world units, so `kSeparation` means
            // the same for long and short edges.
            const float nx = -dz / length, nz = dx / length;
            float a0 = INFINITY, a1 = -INFINITY, b0 = INFINITY, b1 = -INFINITY;
            for (const auto& v : pa) {
                const float d = v[0] * nx + v[1] * nz;
                a0 = std::min(a0, d);
                a1 = std::max(a1, d);
            }
            for (const auto& v : pb) {
                const float d = v[0] * nx + v[1] * nz;
                b0 = std::min(b0, d);
                b1 = std::max(b1, d);
            }
            // Neighbours that share an edge meet at one value on that edge's normal, so a1 equals
            // b0 and they count as apart. Without this, adjoining floor triangles would exclude
            // each other from the cache.
            if (a1 <= b0 + kSeparation || b1 <= a0 + kSeparation) return true;
        }
        return false;
    };
    return !separated(pa) && !separated(pb);
}

// Builds two triangles per stamp, placed in the receiver's tile and carrying the stain's own
// coordinates for the mask shader. Returns nothing if even one stamp has no triangle with an area
// in the ground plane; `prepare` then gives up the whole tile, so no mark is lost from a
// half-filled mask.
std::optional<std::vector<MaskVertex>> mask_vertices(const Triangle& receiver, std::span<const Stamp> stamps) {
    const float side = tile_side(receiver);
    const float pad = side * float(kTilePad) / float(kTileTexels);
    const auto box = box_of(receiver);
    // The border lies outside the receiver's box, so its lowest corner lands at kTilePad /
    // kTileTexels in the tile instead of at 0.
    const std::array<float, 2> origin{box.min[0] - pad, box.min[2] - pad};
    auto tile = [&](float x, float z) { return std::array<float, 2>{(x - origin[0]) / side, (z - origin[1]) / side}; };
    std::vector<MaskVertex> out;
    out.reserve(stamps.size() * 6);
    for (const auto& stamp : stamps) {
        const auto& v = *stamp.vertices;
        const auto r = stamp.range;
        // The first triangle with an area: the map from the ground plane to
        // the stain's own frame.
        std::optional<std::array<double, 6>> map;
        float opacity = 0;
        // One triangle is enough, since the map is affine and is applied to the whole range. Its
        // first opacity stands for the stamp as well, which holds because `prepare` admits only
        // receivers whose stamps are all uniform.
        for (uint32_t t = r.start; t + 3 <= r.end && !map; t += 3) {
            const auto &q0 = v[t], &q1 = v[t + 1], &q2 = v[t + 2];
            const double e1x = q1.position[0] - q0.position[0], e1z = q1.position[2] - q0.position[2];
            const double e2x = q2.position[0] - q0.position[0], e2z = q2.position[2] - q0.position[2];
            const double cross = e1x * e2z - e1z * e2x;
            if (!(std::fabs(cross) > kNegligibleArea)) continue;
            // C = C0 + [C1 - C0, C2 - C0] * inverse([Q1 - Q0, Q2 - Q0]) * (p - Q0).
            const double i00 = e2z / cross, i01 = -e2x / cross, i10 = -e1z / cross, i11 = e1x / cross;
            std::array<double, 6> m{};
            for (int k = 0; k < 2; ++k) {
                const double c1 = q1.color[k] - q0.color[k], c2 = q2.color[k] - q0.color[k];
                // Slopes of one stain coordinate along x and z. With Q0 at (0, 0), Q1 at (2, 0),
                // Q2 at (0, 2) and coordinates -1, 1, -1, `cross` is 4, gx is 1 and gz is 0. The
                // offset becomes -1, so the coordinate is x - 1 and its centre lies at x = 1.
                const double gx = c1 * i00 + c2 * i10, gz = c1 * i01 + c2 * i11;
                m[k * 3] = gx;
                m[k * 3 + 1] = gz;
                m[k * 3 + 2] = q0.color[k] - gx * q0.position[0] - gz * q0.position[2];
            }
            map = m;
            opacity = q0.opacity;
        }
        if (!map) return std::nullopt;
        float x0 = INFINITY, x1 = -INFINITY, z0 = INFINITY, z1 = -INFINITY;
        for (uint32_t i = r.start; i < r.end; ++i) {
            x0 = std::min(x0, v[i].position[0]);
            x1 = std::max(x1, v[i].position[0]);
            z0 = std::min(z0, v[i].position[2]);
            z1 = std::max(z1, v[i].position[2]);
        }
        // Widened by the border, so coverage runs on past the marks' own bounds and the linear
        // sampler has something to read there. The corners lie outside the marks, but the affine
        // map extends to them.
        x0 -= pad, z0 -= pad, x1 += pad, z1 += pad;
        const auto& m = *map;
        auto corner = [&](float x, float z) {
            return MaskVertex{tile(x, z),
                              {float(m[0] * x + m[1] * z + m[2]), float(m[3] * x + m[4] * z + m[5])},
                              opacity};
        };
        for (const auto& [x, z] : {std::pair{x0, z0}, {x1, z0}, {x1, z1}, {x0, z0}, {x1, z1}, {x0, z1}})
            out.push_back(corner(x, z));
    }
    return out;
}

// Makes the triangle that shows a finished tile. Origin, border and side must be computed just as
// in `mask_vertices`, or the coverage would slide across the surface.
Triangle receiver_vertices(const Triangle& receiver) {
    const float side = tile_side(receiver);
    const float pad = side * float(kTilePad) / float(kTileTexels);
    const auto box = box_of(receiver);
    Triangle out = receiver;
    for (auto& v : out) {
        const float u = (v.position[0] - (box.min[0] - pad)) / side;
        const float w = (v.position[2] - (box.min[2] - pad)) / side;
        // The first two colour slots are taken over by tile coordinates, so the surface's colour
        // survives only as this one brightness. A colour of (1, 0.5, 0) gives 0.2126 + 0.3576 =
        // 0.5702.
        const float luminance = 0.2126f * v.color[0] + 0.7152f * v.color[1] + 0.0722f * v.color[2];
        // Takes the copy out of the plane of the triangle it was made from. Only height changes,
        // so the tile coordinates still fit.
        v.position[1] -= kReceiverLift;
        v.color = {u, w, luminance};
        v.flags = (v.flags & ~render_mesh::EMITTER) | kStainFlags;
        // Full opacity, because each stamp's own opacity is already part of the mask.
        v.opacity = 1.0f;
    }
    return out;
}

// True while some tile has quads that `update_masks` has not rendered yet.
bool Cache::pending() const {
    return std::any_of(tiles.begin(), tiles.end(), [](const auto& t) { return t && t->pending_vertices > 0; });
}

// Returns false when the list is the one already prepared, leaving tiles and `uncached` as they
// were, and true after working both out anew. Masks are only queued here; nothing is rendered.
bool Cache::prepare(const gpu::Device& device, std::span<const Decal> decals) {
    if (tiles.size() != kSlots) tiles.resize(kSlots);
    // Stain decals never change once built: the same shared lists in
    // the same order mean the same cache.
    const bool same = identities.size() == decals.size() &&
                      std::equal(decals.begin(), decals.end(), identities.begin(),
                                 [](const Decal& d, const Geometry& g) { return d.geometry == g; });
    if (same) return false;
    identities.clear();
    identities.reserve(decals.size());
    // The shared pointers are kept, not bare addresses, so a freed list cannot hand its address to
    // a new one and pass for unchanged.
    for (const auto& d : decals) identities.push_back(d.geometry);
    // Stamps per receiver, receivers in order of first mention.
    Map map;
    // A hash map has no dependable order. This list makes the choice of layers follow the decals
    // instead, and it may name receivers that are later dropped from `map`.
    std::vector<SourcePtr> order;
    for (const auto& d : decals) {
        if (!d.stain) continue;
        const size_t n = std::min(d.sources.size(), d.uniform.size());
        for (size_t i = 0; i < n; ++i) {
            if (!stamped(d, i)) continue;
            const auto& s = d.sources[i];
            auto [at, added] = map.try_emplace(s.source);
            if (added) order.push_back(s.source);
            at->second.push_back({d.geometry, s.range, d.uniform[i] != 0});
        }
    }
    for (auto it = map.begin(); it != map.end();) {
        const auto t = it->first->vertices();
        // A receiver has to gather enough marks to be worth a layer, and must be small enough
        // along each axis for the tile's fixed number of texels. One stamp of uneven opacity rules
        // it out, since a mask quad carries a single opacity.
        const bool kept = it->second.size() >= kLeastStamps && extent(t, 0) <= kLargestReceiver &&
                          extent(t, 1) <= kLargestReceiver && extent(t, 2) <= kLargestReceiver &&
                          std::all_of(it->second.begin(), it->second.end(), [](const Stamp& s) { return s.uniform; });
        it = kept ? std::next(it) : map.erase(it);
    }
    // Rather none than an arbitrary subset.
    if (map.size() > kSlots) map.clear();
    // Boxes of stains that name no receiver at all. They can never enter a tile, so receivers
    // close to them are kept out of the cache too and both go through the direct path.
    std::vector<culling::Aabb> free_stains;
    for (const auto& d : decals)
        if (d.stain && d.sources.empty()) free_stains.push_back(d.bounds);
    // Receivers that overlap at one height in the ground plane.
    std::vector<std::pair<SourcePtr, Triangle>> candidates;
    for (const auto& s : order)
        if (map.count(s)) candidates.push_back({s, s->vertices()});
    std::vector<bool> conflict(candidates.size(), false);
    // Every pair is compared, which stays bounded because at most `kSlots` candidates are left.
    // Height is taken from each triangle's first vertex alone.
    for (size_t i = 0; i < candidates.size(); ++i)
        for (size_t j = i + 1; j < candidates.size(); ++j) {
            const auto& a = candidates[i].second;
            const auto& b = candidates[j].second;
            if (!(std::fabs(a[0].position[1] - b[0].position[1]) < kLayerHeight)) continue;
            // Both sides lose their place. If A overlaps B and B overlaps C, all three are drawn
            // directly, even when A and C are apart.
            if (overlap(a, b)) conflict[i] = conflict[j] = true;
        }
    for (size_t i = 0; i < candidates.size(); ++i) {
        auto box = box_of(candidates[i].second);
        for (int k = 0; k < 3; ++k) box.min[k] -= kFreeStainReach, box.max[k] += kFreeStainReach;
        const bool near_free =
            std::any_of(free_stains.begin(), free_stains.end(), [&](const auto& f) { return touches(box, f); });
        if (conflict[i] || near_free) map.erase(candidates[i].first);
    }
    // Set when a receiver enters or leaves the cache, not when only its marks change, because the
    // receiver buffers hold one triangle per tile and nothing about its stamps.
    bool rebuild = false;
    for (auto& tile : tiles)
        if (tile && !map.count(tile->source)) {
            tile.reset();
            rebuild = true;
        }
    // Receivers already cached keep their layer, so a mask with unchanged marks is not rendered
    // again.
    std::unordered_map<SourcePtr, size_t, projected::SourceHash, projected::SourceEqual> slot_of;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i]) slot_of.emplace(tiles[i]->source, i);
    for (const auto& receiver : order) {
        const auto found = map.find(receiver);
        if (found == map.end()) continue;
        // Moved out first, since erasing the entry destroys it.
        std::vector<Stamp> stamps = std::move(found->second);
        map.erase(found);
        size_t slot = kSlots;
        if (const auto s = slot_of.find(receiver); s != slot_of.end()) {
            slot = s->second;
        } else {
            for (size_t i = 0; i < tiles.size(); ++i)
                if (!tiles[i]) {
                    slot = i;
                    break;
                }
        }
        if (slot == kSlots) continue;  // every layer taken: drawn normally
        auto& tile = tiles[slot];
        // Same lists and ranges in the same order mean the layer already holds, or has queued, the
        // right coverage. `uniform` needs no comparison, as every stamp that gets this far has it
        // set.
        if (tile && tile->stamps.size() == stamps.size() &&
            std::equal(stamps.begin(), stamps.end(), tile->stamps.begin(), [](const Stamp& a, const Stamp& b) {
                return a.vertices == b.vertices && a.range == b.range;
            }))
            continue;
        const auto receiver_triangle = receiver->vertices();
        auto quads = mask_vertices(receiver_triangle, stamps);
        // An existing tile must be dropped along with its triangle. Its old mask would otherwise
        // go on showing while the marks are also drawn directly.
        if (!quads) {
            if (tile) rebuild = true;
            tile.reset();
            continue;
        }
        if (!tile) rebuild = true;
        Tile t;
        t.stamps = std::move(stamps);
        t.source = receiver;
        // A tile whose stamps change keeps its receiver vertices.
        t.receiver = tile ? tile->receiver : receiver_vertices(receiver_triangle);
        // Holds all of the tile's stamps, not just the added ones, because the layer is cleared
        // before it is rendered. A queue not yet rendered is replaced with the old tile.
        t.pending = device.create_buffer({"Blood mask stamps", quads->size() * sizeof(MaskVertex), kVertexUsage},
                                         bytes_of(*quads));
        t.pending_vertices = uint32_t(quads->size());
        tile = std::move(t);
        slot_of[receiver] = slot;
    }
    // The vertex's layer number is the tile's index, the same index `update_masks` uses to pick
    // the view to render into.
    if (rebuild) {
        std::vector<Vertex> vertices;
        std::vector<uint32_t> layers;
        for (size_t i = 0; i < tiles.size(); ++i)
            if (tiles[i])
                for (const auto& v : tiles[i]->receiver) {
                    vertices.push_back(v);
                    layers.push_back(uint32_t(i));
                }
        // Left empty when no tile remains, which makes `draw` return at once.
        receivers.reset();
        if (!vertices.empty()) {
            Receivers r;
            r.buffers = geometry::Buffers::create(device, vertices);
            r.layers = device.create_buffer(
                {"Cached blood receiver layers", layers.size() * sizeof(uint32_t), kVertexUsage}, bytes_of(layers));
            r.count = uint32_t(vertices.size());
            receivers = std::move(r);
        }
    }
    std::unordered_set<SourcePtr, projected::SourceHash, projected::SourceEqual> cached;
    for (const auto& tile : tiles)
        if (tile) cached.insert(tile->source);
    uncached.clear();
    uncached.reserve(decals.size());
    for (const auto& d : decals) {
        const uint32_t count = d.mesh.count;
        // Added for every decal, even one with nothing to draw, so that index i here and in the
        // decal list stay the same decal. A decal wholly covered by tiles keeps an empty list and
        // is skipped.
        auto& out = uncached.emplace_back();
        if (d.stain && !d.sources.empty() && !cached.empty()) {
            // Collects the gaps between cached ranges, which are expected in rising order. For 30
            // vertices with [3, 9) and [12, 18) cached, the result is [0, 3), [9, 12) and [18,
            // 30). A range that is not cached is passed over and so stays inside a gap.
            uint32_t cursor = 0;
            for (size_t i = 0; i < d.sources.size(); ++i) {
                if (!stamped(d, i) || !cached.count(d.sources[i].source)) continue;
                const auto r = d.sources[i].range;
                if (cursor < r.start) out.push_back({cursor, r.start});
                // The maximum keeps the cursor from moving back when one range lies inside an
                // earlier one.
                cursor = std::max(cursor, r.end);
            }
            if (cursor < count) out.push_back({cursor, count});
        } else if (count > 0) {
            out.push_back({0, count});
        }
    }
    return true;
}

// Renders the queued quads, one pass per layer because each pass targets a single view. Clearing
// removes the coverage of earlier stamps, and dropping the buffer afterwards means a tile costs
// nothing until its marks change again.
void Cache::update_masks(gpu::CommandEncoder& encoder) {
    for (size_t i = 0; i < tiles.size() && i < layer_views.size(); ++i) {
        auto& tile = tiles[i];
        if (!tile || !tile->pending) continue;
        auto pass = encoder.begin_render_pass(
            {"Update retained blood mask", {{layer_views[i], std::nullopt, gpu::LoadOp::Clear, {0, 0, 0, 0}}},
             std::nullopt});
        pass.set_pipeline(mask_pipeline);
        pass.set_vertex_buffer(0, *tile->pending);
        pass.draw(tile->pending_vertices);
        pass.end();
        tile->pending.reset();
        tile->pending_vertices = 0;
    }
}

// Draws all cached receivers in one call. Groups 0 to 2 must already be bound by the caller, as
// only the coverage group is set here, and the pipeline is left changed.
void Cache::draw(gpu::RenderPass& pass, bool snow) const {
    if (!receivers) return;
    pass.set_pipeline(snow ? cached_snow_blood : cached_blood);
    pass.set_bind_group(3, group);
    receivers->buffers.bind(pass);
    // Slot 2 is the layout that `create` appends after those of the geometry buffers.
    pass.set_vertex_buffer(2, receivers->layers);
    pass.draw(receivers->count);
}

// The vertex step flips y, so tile coordinate 0 lands on the texture's first row and the receiver
// can sample with the coordinates it stores. The shape is solid up to a radius of 0.52 and gone
// from 0.82, with half coverage at 0.67. The ripple shifts those limits by at most 0.045.
std::string mask_shader() {
    return R"(#if defined(MORVEK_VERTEX)
layout(location = 0) in vec2 tile_position;
layout(location = 1) in vec2 tile_uv;
layout(location = 2) in float tile_opacity;
layout(location = 0) out vec2 mask_uv;
layout(location = 1) out float mask_opacity;
void vertex() {
    gl_Position = vec4(tile_position.x * 2.0 - 1.0, 1.0 - tile_position.y * 2.0, 0.0, 1.0);
    mask_uv = tile_uv;
    mask_opacity = tile_opacity;
}
#endif
#if defined(MORVEK_FRAGMENT)
layout(location = 0) in vec2 mask_uv;
layout(location = 1) in float mask_opacity;
layout(location = 0) out vec4 coverage;
float stain_shape(vec2 p) {
    float ripple = sin(11.0 * p.x + sin(9.0 * p.y)) * sin(13.0 * p.y - 3.0 * p.x);
    float radius = length(p) + 0.045 * ripple;
    return 1.0 - smoothstep(0.52, 0.82, radius);
}
// Premultiplied, so that "over" leaves 1 - the product of (1 - a).
void fragment() {
    float a = clamp(stain_shape(mask_uv) * mask_opacity, 0.0, 1.0);
    coverage = vec4(a, 0.0, 0.0, a);
}
#endif
)";
}

// Creates the layers, bindings and pipelines with every tile empty, so `draw` does nothing until
// `prepare` has found receivers.
Cache Cache::create(const configuration::Context& c) {
    const auto& device = c.device;
    Cache cache;
    cache.tiles.resize(kSlots);
    gpu::TextureDescriptor t;
    t.label = "Retained blood coverage";
    t.size = {kTileTexels, kTileTexels, kSlots};
    t.format = gpu::TextureFormat::R16Float;
    t.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    const auto texture = device.create_texture(t);
    cache.layer_views.reserve(kSlots);
    // One single-layer view per tile, as a render target. The bind group below reads the same
    // texture through an array view instead, picking the layer by number.
    for (uint32_t i = 0; i < kSlots; ++i)
        cache.layer_views.push_back(
            texture.create_view({"Retained blood coverage", gpu::TextureViewDimension::D2, 0, 1, i, 1}));
    gpu::SamplerDescriptor s;
    s.label = "Blood coverage interpolation";
    s.mag_filter = gpu::FilterMode::Linear;
    s.min_filter = gpu::FilterMode::Linear;
    const auto sampler = device.create_sampler(s);
    constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;
    const auto layout = device.create_bind_group_layout(
        {"Cached blood coverage",
         {{0, kFragment,
           gpu::TextureBindingLayout(gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2Array)},
          {1, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}}}});
    cache.group = device.create_bind_group(
        {"Cached blood coverage",
         layout,
         {{0, texture.create_view({"Retained blood coverage", gpu::TextureViewDimension::D2Array})}, {1, sampler}}});
    // The order fixes the group numbers: coverage comes last and is therefore group 3 in `draw`.
    const auto shading = device.create_pipeline_layout(
        {"Cached blood shading", {scene_bindings(device), c.lighting_layout, c.materials_layout, layout}});

    // The mask pass.
    const auto mask_module = device.create_shader_module({"Blood mask generation", {{"blood mask", mask_shader()}}});
    {
        gpu::RenderPipelineDescriptor d;
        d.label = "Cache blood masks";
        // The mask shader reads nothing but its vertices, so the layout is empty and
        // `update_masks` binds no groups.
        d.layout = device.create_pipeline_layout({"Cache blood masks", {}});
        // Offsets 0, 8 and 16 have to follow the field order of `MaskVertex`: tile position, stain
        // coordinates, opacity.
        d.vertex = {mask_module,
                    "vertex",
                    {{sizeof(MaskVertex),
                      gpu::VertexStepMode::Vertex,
                      {{gpu::VertexFormat::Float32x2, 0, 0},
                       {gpu::VertexFormat::Float32x2, 8, 1},
                       {gpu::VertexFormat::Float32, 16, 2}}}}};
        d.topology = gpu::PrimitiveTopology::TriangleList;
        // Two stamps of 0.5 on one texel give 0.5 + 0.5 * (1 - 0.5) = 0.75, in either order. The
        // target stores only red, but the factor comes from the alpha the shader writes, which is
        // why it outputs the coverage twice.
        constexpr gpu::BlendComponent kOver{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha,
                                            gpu::BlendOperation::Add};
        d.fragment = gpu::FragmentState{
            mask_module, "fragment", {{gpu::TextureFormat::R16Float, gpu::BlendState{kOver, kOver}}}};
        cache.mask_pipeline = device.create_render_pipeline(d);
    }
    // The receivers.
    const auto module = c.key.options.blood_cache_shader(device, c.gl);
    auto buffers = geometry::vertex_layouts();
    // One layer number per vertex, read at location 9.
    buffers.push_back({4, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Uint32, 0, 9}}});
    const auto format = configuration::colour_format(c.key, c.surface_format);
    // The two pipelines differ only in their fragment entry, so clear and snowy weather share
    // buffers, bindings and depth state.
    auto pipeline = [&](const char* entry) {
        gpu::RenderPipelineDescriptor d;
        d.label = entry;
        d.layout = shading;
        d.vertex = {module, "cached_blood_vertex", buffers};
        d.topology = gpu::PrimitiveTopology::TriangleList;
        // Depth is tested but not written, so nearer geometry hides the blood while the blood
        // itself blocks nothing drawn later.
        d.depth_stencil =
            gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, false, gpu::CompareFunction::LessEqual, {}};
        d.multisample = {c.samples, ~0u};
        const gpu::BlendState alpha{
            {gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::OneMinusSrcAlpha, gpu::BlendOperation::Add},
            {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha, gpu::BlendOperation::Add}};
        d.fragment = gpu::FragmentState{module, entry, {{format, alpha}}};
        return device.create_render_pipeline(d);
    };
    cache.cached_blood = pipeline("cached_blood");
    cache.cached_snow_blood = pipeline("cached_snow_blood");
    return cache;
}

}  // namespace morvek_pc::renderer::decals::cache
