// Writes ACM terrain files for tests: plain and indexed rows, the row table
// terminator and the index records, laid out the way the disc files are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/bytes.h"
#include "assets/terrain.h"

namespace morvek_test {

struct AcmRow {
    uint16_t level_word = 0;  // as stored; the reader raises it by 2
    std::vector<morvek_assets::terrain::Node> nodes;
    // Present: the row is stored in indexed form with these 16 start positions.
    std::optional<std::array<uint16_t, 16>> index;
    // The layer bounds; by default the union of the nodes' rectangles.
    std::optional<std::array<int16_t, 4>> bounds;
    // Overrides the stored node count (e.g. -32768 for 32,768 indexed nodes).
    std::optional<int16_t> stored_count;
};

AcmRow plain_row(uint16_t level_word, std::vector<morvek_assets::terrain::Node> nodes);
AcmRow indexed_row(uint16_t level_word, std::vector<morvek_assets::terrain::Node> nodes,
                   const std::array<uint16_t, 16>& index);

// The row table, then per row its index record (indexed rows) and its nodes.
morvek_assets::Bytes write_acm(const std::vector<AcmRow>& rows);

// A surface with the whole 4 x 4 mask set.
morvek_assets::terrain::Node flat_node(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y,
                                       uint16_t attributes = 0, uint16_t division = 0xFFFF, int16_t dy = 0);

// A map built with AreaMap::from_nodes; a failure fails the running test.
morvek_assets::terrain::AreaMap terrain_map(
    const std::vector<std::pair<int16_t, std::vector<morvek_assets::terrain::Node>>>& rows);

// A synthetic 4,095-row area map: every row an indexed layer of 4 x 4
// surfaces over the same 1,000 x 1,000 terrain units, one layer every 4
// height units from -8,000 up, so a query crosses a few layers.
morvek_assets::terrain::AreaMap layered_map();

}  // namespace morvek_test
