/*
 * Turns ACM bytes into a row table over an image kept in memory, and builds such images from lists
 * of nodes. Both builders end in parse: from_nodes lays out a complete file and hands it over, and
 * from_grid goes through from_nodes, then replaces the row bounds and attaches the grid. Lookups
 * and set_surface share the one image through byte offsets, so a surface write shows in the next
 * node read while the row table stays as it was.
 */
#include "assets/terrain.h"

#include <algorithm>
#include <limits>

#include "assets/format.h"
#include "assets/wrap.h"

namespace morvek_assets::terrain {

void Node::store(uint8_t* p) const {
    store_u16_le(p, uint16_t(y));
    store_u16_le(p + 2, uint16_t(dy));
    for (int i = 0; i < 4; ++i) store_u16_le(p + 4 + 2 * i, uint16_t(bounds[i]));
    store_u16_le(p + 12, attributes);
    store_u16_le(p + 14, division);
}

std::optional<uint32_t> Grid::cell(int32_t x, int32_t z) const {
    const int64_t dx = int64_t(x) - origin[0];
    const int64_t dz = int64_t(z) - origin[1];
    // The sign test must precede the division, which truncates toward zero and would put a point
    // just below the origin into column 0. With origin (0, 0), size 100 and 8 columns, (250, 130)
    // gives column 2, row 1 and cell 10.
    if (size <= 0 || dx < 0 || dz < 0) return std::nullopt;
    const int64_t column = dx / size;
    const int64_t row = dz / size;
    if (column >= int64_t(columns) || row >= int64_t(rows)) return std::nullopt;
    return uint32_t(uint64_t(row) * columns + uint64_t(column));
}

Status AreaMap::validate() const {
    if (grid && rows.size() < grid->cells())
        return fail(format("Terrain grid of {} cells has only {} rows", grid->cells(), rows.size()));
    return {};
}

Result<AreaMap> AreaMap::parse(Bytes bytes) {
    AreaMap map;
    const ByteSpan data(bytes);
    for (uint32_t entry = 0;; entry += 16) {
        MORVEK_TRY(slice(data, entry, 16));
        const uint32_t pointer = load_u32_le(data.data() + entry + 4);
        // A zero pointer ends the table; bytes that run out before one fail in the slice above.
        if (pointer == 0) break;
        const int16_t stored_count = load_i16_le(data.data() + entry + 2);
        Row row;
        uint32_t nodes = pointer;
        // A negative count marks an indexed row: its pointer leads to the index record, whose
        // first word holds the offset of the nodes. A stored -5 means 5 nodes.
        if (stored_count < 0) {
            nodes = MORVEK_TRY(u32_le(data, pointer));
            row.index = pointer;
        }
        row.count = uint32_t(stored_count < 0 ? -int32_t(stored_count) : int32_t(stored_count));
        row.offset = nodes;
        MORVEK_TRY(slice(data, nodes, uint64_t(row.count) * Node::kSize));
        if (row.index) MORVEK_TRY(slice(data, *row.index, kIndexRecordBytes));
        for (int i = 0; i < 4; ++i) row.bounds[i] = load_i16_le(data.data() + entry + 8 + 2 * i);
        // The game raises every level word by 2 in place when it loads the file.
        const uint16_t level = uint16_t(load_u16_le(data.data() + entry) + 2);
        store_u16_le(bytes.data() + entry, level);
        row.level = int16_t(level);
        map.rows.push_back(row);
        if (entry + 16 == kMaxTableBytes)
            return fail("Unterminated ACM row table");
    }
    // The move comes last because data views this buffer throughout the loop.
    map.bytes = std::move(bytes);
    return map;
}

Result<uint32_t> AreaMap::first_node(const Row& row, int32_t x, int32_t z) const {
    if (!row.index) return 0u;
    const int32_t x0 = row.bounds[0], z0 = row.bounds[1], x1 = row.bounds[2], z1 = row.bounds[3];
    if (x1 == x0 || z1 == z0) return fail("Zero ACM index span");
    // Scales the position to quarters of the row's span. With bounds 0 to 400 on both axes, (250,
    // 100) gives column 2, depth 1 and cell 6, whose start number lies 16 bytes into the index
    // record.
    const int32_t column = wrap::to_i16(wrap::div32(wrap::mul32(wrap::sub32(x, x0), 4), x1 - x0));
    const int32_t depth = wrap::to_i16(wrap::div32(wrap::mul32(wrap::sub32(z, z0), 4), z1 - z0));
    const int32_t cell = column + 4 * depth;
    // Outside the 16 cells the answer is one past the last node number.
    if (cell < 0 || cell > 15) return row.count;
    const int64_t at = int64_t(*row.index) + 4 + 2 * cell;
    if (at < 0) return fail("ACM lookup before file");
    return uint32_t(MORVEK_TRY(u16_le(bytes, uint64_t(at))));
}

Result<Node> AreaMap::node(uint64_t offset) const {
    const ByteSpan record = MORVEK_TRY(slice(bytes, offset, Node::kSize));
    return Node::load(record.data());
}

Status AreaMap::set_surface(uint64_t offset, int16_t y, uint16_t division) {
    // Checks the whole record before the first write, so a bad offset leaves the image unchanged.
    MORVEK_TRY(slice(bytes, offset, Node::kSize));
    uint8_t* p = bytes.data() + offset;
    store_u16_le(p, uint16_t(y));
    store_u16_le(p + 14, division);
    return {};
}

Result<AreaMap> AreaMap::from_nodes(const std::vector<std::pair<int16_t, std::vector<Node>>>& rows) {
    size_t total = (rows.size() + 1) * 16;
    for (const auto& [level, nodes] : rows) total += nodes.size() * Node::kSize;
    // The extra zeroed entry is the terminator parse looks for. Two rows take 48 bytes, so the
    // first row's nodes start at 48.
    Bytes image((rows.size() + 1) * 16, 0);
    image.reserve(total);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [level, nodes] = rows[i];
        const size_t entry = 16 * i;
        store_u16_le(image.data() + entry, uint16_t(level));
        store_u16_le(image.data() + entry + 2, uint16_t(nodes.size()));
        store_u32_le(image.data() + entry + 4, uint32_t(image.size()));
        // Starts inverted so that the first node sets all four limits; a row without nodes keeps
        // bounds that contain no point.
        std::array<int16_t, 4> bounds{32767, 32767, -32768, -32768};
        for (const Node& n : nodes) {
            const size_t at = image.size();
            image.resize(at + Node::kSize);
            n.store(image.data() + at);
            bounds[0] = std::min(bounds[0], n.x_min());
            bounds[1] = std::min(bounds[1], n.z_min());
            bounds[2] = std::max(bounds[2], n.x_max());
            bounds[3] = std::max(bounds[3], n.z_max());
        }
        for (int k = 0; k < 4; ++k) store_u16_le(image.data() + entry + 8 + 2 * k, uint16_t(bounds[k]));
    }
    return parse(std::move(image));
}

Result<AreaMap> AreaMap::from_grid(const Grid& grid, const std::vector<std::vector<Node>>& cells) {
    if (grid.size <= 0 || grid.columns < 1 || grid.columns > 64 || grid.rows < 1 || grid.rows > 64 ||
        cells.size() != grid.cells())
        return fail("Invalid terrain cell grid");
    for (const auto& cell : cells)
        if (cell.size() > kMaxRowNodes) return fail("Excessive terrain cell");
    std::vector<std::pair<int16_t, std::vector<Node>>> rows;
    rows.reserve(cells.size());
    // Every cell gets the highest key, 32765 + 2.
    for (const auto& cell : cells) rows.emplace_back(int16_t(32765), cell);
    AreaMap map = MORVEK_TRY(from_nodes(rows));
    for (size_t n = 0; n < map.rows.size(); ++n) {
        const int64_t column = int64_t(n % grid.columns), row = int64_t(n / grid.columns);
        // Computed in 64 bits so that the range check sees the true value before narrowing. Origin
        // -100 and size 50 give column 1 the span -50 to -1, sharing no edge with column 2.
        const int64_t x_min = grid.origin[0] + column * grid.size;
        const int64_t z_min = grid.origin[1] + row * grid.size;
        const int64_t x_max = x_min + grid.size - 1;
        const int64_t z_max = z_min + grid.size - 1;
        for (int64_t v : {x_min, z_min, x_max, z_max})
            if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
                return fail("Terrain grid exceeds coordinate range");
        // Replaces the node extents in the row table only; the image's own table keeps them.
        map.rows[n].bounds = {int16_t(x_min), int16_t(z_min), int16_t(x_max), int16_t(z_max)};
    }
    map.grid = grid;
    return map;
}

}  // namespace morvek_assets::terrain
