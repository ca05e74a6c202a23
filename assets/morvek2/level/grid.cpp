/*
 * Turns a map file into numbered cells and converts between cell numbers and positions. Numbers
 * run layer first, then z, then x, and parsing, centres and lookups all rely on that order. Counts
 * are checked before anything multiplies or divides by them.
 */
#include "assets/morvek2/level/grid.h"

namespace morvek_assets::morvek2::level::grid {

namespace {

constexpr uint32_t kMapWithLowLayers = 4;

Error invalid_dimensions() { return fail("Invalid Morvek 2 map dimensions"); }

bool valid_count(int16_t count) { return count >= 1 && count <= kMaxCount; }

// Needs counts that passed valid_count: a negative one would convert to a huge unsigned value. At
// 64 a side the product is 262,144.
uint64_t cell_count(const std::array<int16_t, 3>& size) {
    return uint64_t(size[0]) * uint64_t(size[1]) * uint64_t(size[2]);
}

}  // namespace

Status Grid::validate() const {
    for (const int16_t count : size)
        if (!valid_count(count)) return invalid_dimensions();
    if (cells.size() != cell_count(size)) return invalid_dimensions();
    return {};
}

Result<Grid> Grid::parse(ByteSpan msd, uint32_t map) {
    Grid grid;
    grid.origin = MORVEK_TRY(short3(msd, 0));
    grid.size = MORVEK_TRY(short3(msd, 6));
    for (const int16_t count : grid.size)
        if (!valid_count(count)) return invalid_dimensions();
    const uint64_t count = cell_count(grid.size);
    const ByteSpan entries = MORVEK_TRY(slice(msd, kHeaderSize, kEntrySize * count));
    grid.cells.assign(count, std::nullopt);
    uint32_t occupied = 0;
    // The first two bytes of an entry decide occupancy; occupied cells are numbered in file order.
    // Entries 5, 0, 7 become 0, empty, 1.
    for (uint64_t i = 0; i < count; ++i)
        if (load_u16_le(&entries[kEntrySize * i]) != 0) grid.cells[i] = occupied++;
    grid.layer_height = map == kMapWithLowLayers ? 6 : 16;
    return grid;
}

// With origin 0, size {2, 3, 4} and layers 16 high, cell 17 is column 1, layer 2, row 1, so its
// centre is (24, -40, 24).
std::array<int32_t, 3> Grid::center(int32_t cell) const {
    // 64-bit steps, cut to 32 bits at the end: a cell number far outside the
    // grid must not overflow.
    const int64_t i = cell;
    const int64_t layers = size[1];
    const int64_t columns = size[2];
    const int64_t h = layer_height;
    const int64_t x = origin[0] + (i / (layers * columns)) * kCellWidth + kCellWidth / 2;
    const int64_t y = origin[1] - h / 2 - (i % layers) * h;
    const int64_t z = origin[2] + ((i / layers) % columns) * kCellWidth + kCellWidth / 2;
    return {int32_t(uint32_t(uint64_t(x))), int32_t(uint32_t(uint64_t(y))), int32_t(uint32_t(uint64_t(z)))};
}

Result<uint32_t> Grid::object_cell(const std::array<int32_t, 3>& position) const {
    const int32_t gx = position[0] / 1000;
    const int32_t gy = position[1] / -1000;
    const int32_t gz = position[2] / 1000;
    const int32_t v = origin[1] + gy;
    // Below the origin the two forms differ: -1 / 6 gives layer 0, while -1 >> 4 gives layer -1.
    const int32_t layer = layer_height == 6 ? v / 6 : v >> 4;
    // The column offsets and the cell number wrap as the game's unsigned
    // arithmetic does; a position left of the origin gives a large offset.
    const uint32_t a = uint32_t(gx - origin[0]) >> 4;
    const uint32_t b = uint32_t(gz - origin[2]) >> 4;
    // In that same grid, position (20000, -35000, 18000) gives a = 1, b = 1, layer 2, hence (1 * 4
    // + 1) * 3 + 2 = 17.
    const uint32_t wrapped = (a * uint32_t(size[2]) + b) * uint32_t(size[1]) + uint32_t(layer);
    const int16_t n = int16_t(uint16_t(wrapped));
    if (n < 0 || size_t(n) >= cells.size()) return fail("Morvek 2 object is outside its map grid");
    if (cells[size_t(n)]) return uint32_t(n);
    // The n == 0 case keeps the subtraction from wrapping to a huge cell number.
    if (int16_t(uint16_t(uint32_t(layer))) > 0) return n == 0 ? 0u : uint32_t(n - 1);
    return 0u;
}

}  // namespace morvek_assets::morvek2::level::grid
