// The walkable terrain of a main-game stage: the ACM area map. A map is its
// file image plus a small table of layers (rows); node records are never
// copied out of the image, every lookup is a byte offset into it, so the
// floor queries that run many times per update allocate nothing.
//
// Terrain coordinates are world coordinates divided by 10; y grows downward.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::terrain {

namespace editing {
struct SurfaceEdit;
}

// One surface: a 16-byte record of the image, fields in image order.
struct Node {
    int16_t y = 0;   // surface height
    int16_t dy = 0;  // height change across a slope
    std::array<int16_t, 4> bounds{};  // x_min, z_min, x_max, z_max, inclusive
    uint16_t attributes = 0;
    uint16_t division = 0;  // occupancy of the 4 x 4 subdivision, bit column + 4 * row

    static constexpr size_t kSize = 16;
    MORVEK_FIELDS(y, dy, bounds, attributes, division)
    bool operator==(const Node&) const = default;

    int16_t x_min() const { return bounds[0]; }
    int16_t z_min() const { return bounds[1]; }
    int16_t x_max() const { return bounds[2]; }
    int16_t z_max() const { return bounds[3]; }

    // Whether (x, z) lies in the rectangle; its edges belong to it.
    bool contains(int32_t x, int32_t z) const {
        return z_min() <= z && x_min() <= x && x <= x_max() && z <= z_max();
    }
    // The node from 16 bytes the caller has bounds-checked. Inline: the floor
    // queries read one for every node they examine.
    static Node load(const uint8_t* p) {
        Node n;
        n.y = load_i16_le(p);
        n.dy = load_i16_le(p + 2);
        for (int i = 0; i < 4; ++i) n.bounds[i] = bound_at(p, i);
        n.attributes = load_u16_le(p + 12);
        n.division = load_u16_le(p + 14);
        return n;
    }
    // One of `bounds` (x_min, z_min, x_max, z_max) read from the record's
    // bytes alone, for a scan that passes most records over on them.
    static int16_t bound_at(const uint8_t* p, int i) { return load_i16_le(p + 4 + 2 * i); }
    void store(uint8_t* p) const;
};

// One layer of the map.
struct Row {
    int16_t level = 0;  // layer key: the stored level word plus 2
    std::array<int16_t, 4> bounds{};  // x_min, z_min, x_max, z_max of the layer
    uint32_t count = 0;   // nodes in the layer
    uint32_t offset = 0;  // byte offset of the first node record
    std::optional<uint32_t> index;  // byte offset of the 4 x 4 start index, indexed rows only

    MORVEK_FIELDS(level, bounds, count, offset, index)
    bool operator==(const Row&) const = default;

    bool contains(int32_t x, int32_t z) const {
        return bounds[0] <= x && x <= bounds[2] && bounds[1] <= z && z <= bounds[3];
    }
    // Byte offset of node number n of the layer.
    uint64_t node_offset(uint64_t n) const { return uint64_t(offset) + Node::kSize * n; }
};

// The cell grid of a map converted from a grid of cells: row i is cell i.
struct Grid {
    std::array<int16_t, 2> origin{};  // x, z of the grid's corner
    uint32_t columns = 0;
    uint32_t rows = 0;
    int16_t size = 0;  // edge length of a cell

    MORVEK_FIELDS(origin, columns, rows, size)
    bool operator==(const Grid&) const = default;

    // The cell number row * columns + column under (x, z), or none off the grid.
    std::optional<uint32_t> cell(int32_t x, int32_t z) const;
    uint64_t cells() const { return uint64_t(columns) * rows; }
};

// The row table of an ACM file must end before this offset.
inline constexpr uint32_t kMaxTableBytes = 65536;
inline constexpr uint32_t kIndexRecordBytes = 36;
inline constexpr uint32_t kMaxRowNodes = 32767;

struct AreaMap {
    Bytes bytes;  // the ACM image, level words already raised by 2
    std::vector<Row> rows;
    std::optional<Grid> grid;

    MORVEK_FIELDS(bytes, rows, grid)
    bool operator==(const AreaMap&) const = default;

    // Decoded maps must not promise grid cells they have no rows for.
    Status validate() const;

    // Reads an ACM file; the map keeps the bytes and raises every level word
    // in them by 2.
    static Result<AreaMap> parse(Bytes bytes);
    // Builds a map from layers given as a level word and their nodes.
    static Result<AreaMap> from_nodes(const std::vector<std::pair<int16_t, std::vector<Node>>>& rows);
    // Builds a map with one layer per grid cell, cells in row-major order.
    static Result<AreaMap> from_grid(const Grid& grid, const std::vector<std::vector<Node>>& cells);

    // The number of the row's first node worth testing at (x, z).
    Result<uint32_t> first_node(const Row& row, int32_t x, int32_t z) const;
    // The node record at a byte offset of the image.
    Result<Node> node(uint64_t offset) const;
    // Moves one surface: writes its height and occupancy mask into the image.
    Status set_surface(uint64_t offset, int16_t y, uint16_t division);
    // A new map with the surfaces replaced (assets/terrain/editing.h); a
    // surface whose height changes may move to the layer the queries would
    // look for it in. Only the rows that gain or lose surfaces are rebuilt,
    // their arrays appended to the image. This map is not changed.
    Result<AreaMap> edited(std::span<const editing::SurfaceEdit> edits) const;
};

}  // namespace morvek_assets::terrain
