// A second-game map's box of cells (map.msd): columns along x and z, layers
// along y, each occupied cell holding one scenery model. The cell of a
// position tells which part of the scenery an object belongs to.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::level::grid {

inline constexpr int16_t kMaxCount = 64;
inline constexpr uint64_t kHeaderSize = 12;
inline constexpr uint64_t kEntrySize = 4;
// A cell is 16 grid units wide along x and z.
inline constexpr int32_t kCellWidth = 16;

struct Grid {
    std::array<int16_t, 3> origin{};
    std::array<int16_t, 3> size{1, 1, 1};  // cells along x, y (layers) and z
    int32_t layer_height = 16;
    // Per cell number (layer fastest, then z, then x): the position of the
    // cell among the occupied cells, which is also its scenery part's.
    std::vector<std::optional<uint32_t>> cells{std::nullopt};

    MORVEK_FIELDS(origin, size, layer_height, cells)
    bool operator==(const Grid&) const = default;
    // Cell lookups divide by the counts and index the cells by number, so a
    // decoded grid must hold what parse guarantees.
    Status validate() const;

    static Result<Grid> parse(ByteSpan msd, uint32_t map);

    // The centre of a cell in grid units; y decreases upward.
    std::array<int32_t, 3> center(int32_t cell) const;
    // The cell a world position belongs to, with the game's arithmetic: an
    // empty cell above the ground layer gives the number below it unchecked,
    // one on the ground layer gives 0.
    Result<uint32_t> object_cell(const std::array<int32_t, 3>& position) const;
};

}  // namespace morvek_assets::morvek2::level::grid
