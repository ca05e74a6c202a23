// Building a second-game grid over a main-game terrain map, and the water
// bottoms of such a grid.
#include <algorithm>
#include <array>
#include <limits>

#include "assets/morvek2/collision.h"

namespace morvek_assets::morvek2::collision {

namespace {

struct Imported {
    terrain::Node surface;
    size_t offset = 0;  // the node's byte offset in the map
};

// The second game's attributes word for a main-game node: the slope kind
// from the two top bits, and the class from the main game's surface flags.
uint16_t imported_attributes(uint16_t a) {
    // Top bits 0 and 3 share an orientation.
    static constexpr std::array<uint16_t, 4> kOrientation = {0x4000, 0x8000, 0xC000, 0x4000};
    uint16_t kind = 0;
    // The first matching flag wins, so the order of tests matters. 0x8006 has both 0x2 and 0x4 set
    // and becomes 0xC000 + 0x100 = 0xC100. No branch yields class 3, which leaves that class free
    // to mark generated water bottoms.
    if (a & 0x2)
        kind = 0x100;
    else if (a & 0x4)
        kind = 0x200;
    else if (a & 0x200)
        kind = 0x400;
    else if (a & 0x100)
        kind = 0x401;
    return uint16_t(kOrientation[a >> 14] + kind);
}

// Cells of kDravelCellSize covering `span` units, or 0 for none.
int64_t cells_over(int64_t span) { return span > 0 ? (span + kDravelCellSize - 1) / kDravelCellSize : 0; }

}  // namespace

Result<Collision> Collision::from_dravel(const terrain::AreaMap& map) {
    if (map.grid) return fail("Expected a Dravel height-row terrain map");

    constexpr int32_t kTop = std::numeric_limits<int16_t>::max();
    std::vector<Imported> imported;
    // Each limit starts at the opposite extreme, so the first node replaces all four.
    int32_t min_x = kTop, min_z = kTop, max_x = std::numeric_limits<int16_t>::min(), max_z = max_x;
    for (const terrain::Row& row : map.rows) {
        for (uint64_t n = 0; n < row.count; ++n) {
            const uint64_t offset = row.node_offset(n);
            terrain::Node node = MORVEK_TRY(map.node(offset));
            // The map's upper bounds are inclusive and become exclusive by adding one, so 99 turns
            // into 100. A bound of 32767 has no 16-bit successor and is refused.
            if (node.bounds[2] == kTop || node.bounds[3] == kTop)
                return fail("Dravel terrain exceeds Morvek 2 coordinate range");
            ++node.bounds[2];
            ++node.bounds[3];
            node.attributes = imported_attributes(node.attributes);
            min_x = std::min<int32_t>(min_x, node.bounds[0]);
            min_z = std::min<int32_t>(min_z, node.bounds[1]);
            max_x = std::max<int32_t>(max_x, node.bounds[2]);
            max_z = std::max<int32_t>(max_z, node.bounds[3]);
            imported.push_back({node, size_t(offset)});
        }
    }
    if (imported.empty()) return fail("Empty Dravel terrain");

    // Partial cells round up: a span of 1025 units gives (1025 + 511) / 512 = 3 columns.
    const int64_t columns = cells_over(int64_t(max_x) - min_x);
    const int64_t rows = cells_over(int64_t(max_z) - min_z);
    if (columns < 1 || columns > int64_t(kMaxGridCells) || rows < 1 || rows > int64_t(kMaxGridCells))
        return fail("Dravel terrain exceeds Morvek 2 collision grid");

    Collision grid;
    grid.x = int16_t(min_x);
    grid.z = int16_t(min_z);
    grid.columns = size_t(columns);
    grid.rows = size_t(rows);
    grid.cell_size = kDravelCellSize;
    Cell empty;
    // The full height range and zero band starts make band_start return 0 for every 16-bit height,
    // so a query scans the whole list. Water bottoms can then be added or removed without updating
    // the cell's heights or bands.
    empty.low = std::numeric_limits<int16_t>::min();
    empty.high = std::numeric_limits<int16_t>::max();
    std::vector<Cell> cells = filled_cells(grid.columns * grid.rows, empty);
    std::vector<std::vector<size_t>> cell_nodes(cells.size());
    for (const Imported& entry : imported) {
        const auto& b = entry.surface.bounds;
        // Truncating division, as the game's.
        const int64_t first_column = (int64_t(b[0]) - min_x) / kDravelCellSize;
        // The upper bound is exclusive, so one is taken off first: a node from 0 to 512 past the
        // origin stays in column 0 and does not spill into column 1.
        const int64_t last_column = (int64_t(b[2]) - 1 - min_x) / kDravelCellSize;
        const int64_t first_row = (int64_t(b[1]) - min_z) / kDravelCellSize;
        const int64_t last_row = (int64_t(b[3]) - 1 - min_z) / kDravelCellSize;
        for (int64_t r = first_row; r <= last_row; ++r) {
            for (int64_t c = first_column; c <= last_column; ++c) {
                const size_t index = size_t(r) * grid.columns + size_t(c);
                // A node is copied into each cell it overlaps. Both lists grow together, so
                // cell_nodes[i][s] is the map offset of surface s in cell i.
                cells[index].surfaces.push_back(entry.surface);
                cell_nodes[index].push_back(entry.offset);
            }
        }
    }
    grid.cells = std::move(cells);
    grid.dravel = dravel::Dravel{.terrain = map, .cell_nodes = std::move(cell_nodes), .water_depth = 0};
    return grid;
}

Status Collision::set_dravel_water_depth(uint16_t depth) {
    // The cap also keeps the depth within int16_t for the casts below, and a multiple of 10
    // converts to collision units without a remainder.
    if (depth > kMaxWaterDepth || depth % 10 != 0)
        return fail("Imported water depth must be 0\u201316000 game units, in multiples of 10");
    if (!dravel) return fail("Water depth requires an imported Dravel stage");
    // Returns before any edit() call, so storage shared with other copies of the grid stays
    // shared.
    if (int16_t(depth) == (*dravel)->water_depth) return {};

    const int32_t m = depth / 10;
    // Checks every water surface before the first write, which is what leaves the grid unchanged
    // on failure.
    for (const Cell& cell : *cells)
        for (const terrain::Node& n : cell.surfaces)
            if (surface_class(n.attributes) == kWaterClass && int32_t(n.y) + m > std::numeric_limits<int16_t>::max())
                return fail("Imported water bottom exceeds terrain coordinates");

    std::vector<Cell>& written = cells.edit();
    dravel::Dravel& imported = dravel->edit();
    const size_t count = std::min(written.size(), imported.cell_nodes.size());
    for (size_t i = 0; i < count; ++i) {
        std::vector<terrain::Node>& surfaces = written[i].surfaces;
        std::vector<size_t>& offsets = imported.cell_nodes[i];
        // Bottoms are always appended after the imported surfaces, so the first one found marks
        // where the generated tail begins, and cutting there removes them all.
        const auto bottom = std::find_if(surfaces.begin(), surfaces.end(), [](const terrain::Node& n) {
            return surface_class(n.attributes) == kWaterBottomClass;
        });
        const size_t kept = size_t(bottom - surfaces.begin());
        surfaces.resize(kept);
        offsets.resize(std::min(offsets.size(), kept));
        // Depth 0 only strips the old bottoms.
        if (depth == 0) continue;
        // Stops at kept, so bottoms appended by this loop are not visited.
        for (size_t s = 0; s < kept; ++s) {
            if (surface_class(surfaces[s].attributes) != kWaterClass) continue;
            // A copy, not a reference, because push_back may move the list's storage.
            terrain::Node under = surfaces[s];
            // Larger y is lower: depth 250 gives m = 25, so water at 100 gets its bottom at 125.
            under.y = int16_t(under.y + m);
            // Setting bits is enough to change the class, as 2 | 3 is 3, and the slope bits
            // remain.
            under.attributes |= kWaterBottomClass << 8;
            surfaces.push_back(under);
            // A decoded grid may hold fewer offsets than surfaces.
            if (s < offsets.size()) {
                const size_t offset = offsets[s];
                // The bottom shares the map node of the water surface above it.
                offsets.push_back(offset);
            }
        }
    }
    imported.water_depth = int16_t(depth);
    return {};
}

}  // namespace morvek_assets::morvek2::collision
