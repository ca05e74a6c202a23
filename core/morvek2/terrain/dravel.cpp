#include "core/morvek2/terrain/dravel.h"

#include <algorithm>
#include <utility>

#include "core/terrain.h"

namespace morvek_core::morvek2::terrain::dravel {

namespace {

namespace source = morvek_core::terrain;
using morvek_assets::fail;
using morvek_assets::terrain::AreaMap;

// The main game's surface flags the water rules read.
constexpr uint16_t kWaterSurface = 0x4;
// A surface whose link word is this keeps its stored height in a rough query.
constexpr uint16_t kNoLink = 0xFFFF;
// Water bottoms of the imported grid (class 3).
constexpr uint16_t kClassMask = 0x0F00;
constexpr uint16_t kWaterBottom = 0x0300;

// Rectangles of the grid's surfaces exclude their upper bounds.
bool holds(const Node& n, int32_t x, int32_t z) {
    return n.bounds[0] <= x && x < n.bounds[2] && n.bounds[1] <= z && z < n.bounds[3];
}

// The byte offsets of a layer's nodes, empty for a layer the map lacks.
std::pair<uint64_t, uint64_t> layer_span(const AreaMap& map, uint64_t row) {
    if (row >= map.rows.size()) return {0, 0};
    const auto& r = map.rows[size_t(row)];
    return {r.offset, r.node_offset(r.count)};
}

// The floor under the point by the main game's query from a fresh cursor.
Result<std::optional<int32_t>> source_level(const AreaMap& map, source::Cursor& cursor,
                                            const Vector3<int32_t>& point, uint16_t flags) {
    cursor = source::Cursor{};
    const int32_t h = MORVEK_TRY(source::level(map, cursor, point, flags));
    return h == source::kNoFloor ? std::nullopt : std::optional(h);
}

}  // namespace

Result<std::optional<int32_t>> level(const Collision& collision, Cursor& cursor, const Vector3<int32_t>& point,
                                     Lookup lookup) {
    if (!collision.dravel) return fail("Missing imported Morvek 2 terrain");
    const auto& imported = **collision.dravel;
    const AreaMap& map = imported.terrain;
    const bool rough = lookup == Lookup::Rough;
    const int32_t x = point.x / 10, y = point.y / 10, z = point.z / 10;
    const int32_t level_y = y * 10;

    // 1, 2. The main game's floor; a water surface above the point gives way
    // when the stage has water bottoms.
    source::Cursor found;
    std::optional<int32_t> floor =
        MORVEK_TRY(source_level(map, found, point, rough ? source::kFirstMatch : uint16_t{0}));
    if (floor && imported.water_depth != 0 && (found.attributes & kWaterSurface) && *floor < level_y)
        floor.reset();

    cursor.current.reset();
    cursor.attributes = morvek_assets::morvek2::collision::dravel::imported_attributes(found.attributes);

    // The point's cell; a zero cell size puts every point outside.
    std::optional<size_t> cell;
    if (collision.cell_size > 0) {
        const int64_t column = (int64_t(x) - collision.x) / collision.cell_size;
        const int64_t row = (int64_t(z) - collision.z) / collision.cell_size;
        if (column >= 0 && uint64_t(column) < collision.columns && row >= 0 && uint64_t(row) < collision.rows) {
            const uint64_t index = uint64_t(row) * collision.columns + uint64_t(column);
            if (index < collision.cells->size() && index < imported.cell_nodes.size()) cell = size_t(index);
        }
    }

    std::optional<size_t> entry;
    if (cell) {
        const auto& surfaces = (*collision.cells)[*cell].surfaces;
        const auto& offsets = imported.cell_nodes[*cell];
        const size_t count = std::min(surfaces.size(), offsets.size());
        // The surface of the found layer that gave the height.
        const auto [first, end] = layer_span(map, found.row);
        for (size_t i = 0; floor && i < count; ++i) {
            if (offsets[i] < first || offsets[i] >= end) continue;
            const Node n = MORVEK_TRY(map.node(offsets[i]));
            if (n.attributes != found.attributes || !n.contains(x, z)) continue;
            const int32_t h = rough && n.division == kNoLink ? n.y : MORVEK_TRY(source::node_level(n, x, z));
            if (h != source::kNoFloor && int64_t(h) * 10 == *floor) {
                entry = i;
                break;
            }
        }
        // Water bottoms under a surface above the point, within the depth.
        const int32_t depth = imported.water_depth / 10;
        for (size_t i = 0; depth != 0 && i < count; ++i) {
            const Node& bottom = surfaces[i];
            if ((bottom.attributes & kClassMask) != kWaterBottom || !holds(bottom, x, z)) continue;
            const Node water = MORVEK_TRY(map.node(offsets[i]));
            const int32_t p = MORVEK_TRY(source::node_level(water, x, z));
            if (p == source::kNoFloor || p >= y || y > p + depth) continue;
            const int32_t below = (p + depth) * 10;
            if (floor && *floor <= below) continue;
            source::Cursor probe;
            const auto surface = MORVEK_TRY(source_level(map, probe, {point.x, p * 10, point.z}, 0));
            if (surface != p * 10 || !(probe.attributes & kWaterSurface)) continue;
            entry = i;
            cursor.attributes = bottom.attributes;
            floor = rough ? int32_t(bottom.y) * 10 : below;
        }
    }

    if (entry) cursor.current = Surface{*cell, *entry};
    if (!floor) return std::optional<int32_t>{};
    return std::optional<int32_t>{lookup == Lookup::Relative ? *floor - level_y : *floor};
}

}  // namespace morvek_core::morvek2::terrain::dravel
