// The second game's stage collision: the grid of an MCD file (square cells
// over the horizontal plane, each with the surfaces that touch it), its
// surface edits and its conversions to and from main-game terrain, and the
// rule table of GAME.EXE that the collision logic reads by index.
//
// Grid coordinates and heights are collision units (world units / 10); the
// surfaces are the main game's terrain nodes, with exclusive upper bounds.
// A grid's cells and imported terrain never change after loading except by
// an edit: each is held once, shared by every copy of the grid and copied by
// the first writer, so copies of a world share them and an unchanged grid
// compares equal at once. A grid is captured as a shared part (compared by
// content, which then costs a pointer comparison per frame); the rules are
// captured as a value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/frozen.h"
#include "assets/morvek2/collision/dravel.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "assets/terrain.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_assets::morvek2::collision {

// A grid has 1 to 64 cells along each axis.
inline constexpr size_t kMaxGridCells = 64;
// The game's own limit on one cell's surface list.
inline constexpr size_t kMaxCellSurfaces = 8192;
inline constexpr size_t kMcdHeaderSize = 16;
inline constexpr size_t kMcdCellSize = 16;
inline constexpr uint8_t kMcdMagic = 0xA0;
// Cells of a grid built from main-game terrain.
inline constexpr int16_t kDravelCellSize = 512;
inline constexpr uint16_t kMaxWaterDepth = 16000;
// Surface classes (bits 8-11 of the attributes) on imported stages.
inline constexpr uint16_t kWaterClass = 2;
inline constexpr uint16_t kWaterBottomClass = 3;

inline uint16_t surface_class(uint16_t attributes) { return (attributes >> 8) & 0xF; }

struct Cell {
    int16_t low = 0;   // smallest height among the surfaces
    int16_t high = 0;  // largest height among the surfaces
    // Where the scan of each quarter of low..high starts in `surfaces`.
    std::array<size_t, 4> bands{};
    std::vector<terrain::Node> surfaces;

    MORVEK_FIELDS(low, high, bands, surfaces)
    bool operator==(const Cell&) const = default;

    // The start of the band a floor query at height h scans from, or none
    // above `high`.
    std::optional<size_t> band_start(int32_t h) const;
};

// n copies of one cell.
std::vector<Cell> filled_cells(size_t n, const Cell& cell);

// One surface of the level studio's edits: the cell's and the surface's
// positions as read, and the node whose height, slope, attributes and mask
// replace the surface's (its bounds must be the surface's).
struct SurfaceEdit {
    size_t cell = 0;
    size_t surface = 0;
    terrain::Node node;

    MORVEK_FIELDS(cell, surface, node)
    bool operator==(const SurfaceEdit&) const = default;
};

struct Collision {
    int16_t x = 0;  // origin corner
    int16_t z = 0;
    size_t columns = 0;
    size_t rows = 0;
    int16_t cell_size = 0;
    // Row by row: column c of row r is r * columns + c. Written through
    // `cells.edit()`.
    Frozen<std::vector<Cell>> cells;
    // Present only for a grid built from main-game terrain.
    std::optional<Frozen<dravel::Dravel>> dravel;

    MORVEK_FIELDS(x, z, columns, rows, cell_size, cells, dravel)
    bool operator==(const Collision&) const = default;

    // A grid decoded from a save state is held to what parse guarantees:
    // the terrain queries divide by the cell size and start their scans at
    // the band starts.
    Status validate() const;

    // An MCD file; no partial grid on failure.
    static Result<Collision> parse(ByteSpan bytes);
    // The main game's terrain map: an imported grid's source map, otherwise
    // the cells converted into a grid map.
    Result<terrain::AreaMap> into_terrain() &&;
    // The cell under (x, z) in collision units, or none.
    std::optional<size_t> cell_index(int32_t x, int32_t z) const;

    // A new grid with the edits applied; this grid is left as it was.
    Result<Collision> edited(const std::vector<SurfaceEdit>& edits) const;
    // A grid over a main-game map in height-row form, keeping the map.
    static Result<Collision> from_dravel(const terrain::AreaMap& map);
    // Rebuilds the water bottoms of an imported grid `depth` world units
    // under its water surfaces; nothing changes on failure.
    Status set_dravel_water_depth(uint16_t depth);

    Status capture(checkpoint::Capture& capture) const;
};

inline constexpr uint64_t kRulesSize = 128;
// A stored word of 0xFFFF marks an absent value.
inline constexpr uint16_t kAbsentValue = 0xFFFF;

struct Rules {
    std::array<std::optional<int16_t>, 16> optional_values{};
    std::array<std::array<int16_t, 2>, 16> pairs{};
    std::array<std::array<int16_t, 2>, 4> group_pairs{};
    // The bytes as read: 1 and other non-zero values mean different things.
    std::array<std::array<uint8_t, 4>, 4> flags{};

    MORVEK_FIELDS(optional_values, pairs, group_pairs, flags)
    bool operator==(const Rules&) const = default;

    // The probe's transition byte from the standing floor's transition kind
    // (bits 12-13 of its attributes) to a sampled floor's: 1 means the
    // sampled floor does not count, any non-zero value blocks a step.
    uint8_t transition(uint16_t from, uint16_t to) const { return flags[from & 3][to & 3]; }
    // The (x, z) offset of probe direction i (0 to 3, mask bit 1 << i).
    const std::array<int16_t, 2>& probe_direction(size_t i) const { return group_pairs[i & 3]; }

    // The 128 bytes at the edition's address of its verified GAME.EXE; every
    // block of 128 bytes is a table.
    static Result<Rules> load(const DiscInput& input);

    Status capture(checkpoint::Capture& capture) const;
};

}  // namespace morvek_assets::morvek2::collision
