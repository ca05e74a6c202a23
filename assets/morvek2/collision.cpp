/*
 * Decodes MCD grids, finds the cell and scan start for a point, applies surface edits, converts a
 * grid to main-game terrain and reads the rule table. parse and validate enforce the same limits,
 * which the lookups rely on: a positive cell size, a matching cell count and band starts inside
 * the surface list. Edits work on a copy of the cells, which is then sorted, measured and given
 * fresh band starts before it becomes a new grid.
 */
#include "assets/morvek2/collision.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "assets/checkpoint.h"
#include "assets/executable.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"
#include "assets/wrap.h"

namespace morvek_assets::morvek2::collision {

namespace {

// Lies inside the 16-bit range, so both ends of an edited surface can be stored without wrapping.
constexpr int32_t kEditLimit = 32000;

Error invalid_grid() { return fail("Invalid Morvek 2 collision grid"); }
Error count_mismatch() { return fail("Morvek 2 collision cell count mismatch"); }
Error reversed_surface() { return fail("Reversed Morvek 2 collision surface"); }
Error invalid_band() { return fail("Invalid Morvek 2 collision height index"); }

// Takes a signed value so that a negative dimension is refused before it is cast to size_t.
bool dimension_ok(int64_t n) { return n >= 1 && n <= int64_t(kMaxGridCells); }

// Equal bounds pass: a surface without area is accepted here and left out later by into_terrain.
bool reversed(const terrain::Node& n) { return n.bounds[0] > n.bounds[2] || n.bounds[1] > n.bounds[3]; }

// The main game's attributes word for a second-game surface: the slope kind
// from the two top bits, and the class that the main game treats apart.
uint16_t terrain_attributes(uint16_t a) {
    // Only the top two bits and the class survive. 0x4100 has top bits 1 and class 1, giving
    // 0x0000 + 3 = 0x0003; 0xC200 gives 0x8000 + 1 = 0x8001.
    static constexpr std::array<uint16_t, 4> kBase = {0x2000, 0x0000, 0x4000, 0x8000};
    return uint16_t(kBase[a >> 14] + (surface_class(a) == 1 ? 3 : 1));
}

// The height a surface is sorted by after an edit: its upper end.
int32_t edit_key(const terrain::Node& n) { return int32_t(n.y) + std::min<int32_t>(n.dy, 0); }

// Measures both ends of each surface, since dy may have either sign: y 100 with dy -30 gives low
// 70 and high 100. The far end is saturated to 16 bits, and an empty cell gets 0 for both.
void recompute_heights(Cell& cell) {
    if (cell.surfaces.empty()) {
        cell.low = 0;
        cell.high = 0;
        return;
    }
    int16_t low = std::numeric_limits<int16_t>::max(), high = std::numeric_limits<int16_t>::min();
    for (const terrain::Node& n : cell.surfaces) {
        const int16_t end = wrap::sat16(int32_t(n.y) + n.dy);
        low = std::min({low, n.y, end});
        high = std::max({high, n.y, end});
    }
    cell.low = low;
    cell.high = high;
}

// Takes the height-changed surfaces out and puts each back after every
// surface whose key is not greater than its own.
void reorder(Cell& cell, const std::set<size_t>& changed) {
    // Unchanged surfaces keep their relative order, and changed ones go back in ascending order of
    // their old index. With keys 10, 20, 30 and the first surface edited to 20, kept holds 20 and
    // 30, and the edited surface lands between them.
    std::vector<terrain::Node> kept, taken;
    kept.reserve(cell.surfaces.size());
    for (size_t i = 0; i < cell.surfaces.size(); ++i)
        (changed.count(i) ? taken : kept).push_back(cell.surfaces[i]);
    for (const terrain::Node& n : taken) {
        const int32_t key = edit_key(n);
        const auto at = std::find_if(kept.begin(), kept.end(),
                                     [&](const terrain::Node& other) { return edit_key(other) > key; });
        kept.insert(at, n);
    }
    cell.surfaces = std::move(kept);
}

}  // namespace

// Picks the highest quarter whose lower edge h has reached. For low 0 and high 100, h 80 uses
// bands[3], 50 uses bands[2], 30 uses bands[1], and 10 or anything below low uses bands[0]. When
// low equals high, a query at that height takes bands[3].
std::optional<size_t> Cell::band_start(int32_t h) const {
    if (h > high) return std::nullopt;
    const int32_t d = h - low;
    const int32_t s = int32_t(high) - low;
    if (d >= s * 3 / 4) return bands[3];
    if (d >= s / 2) return bands[2];
    if (d >= s / 4) return bands[1];
    return bands[0];
}

std::vector<Cell> filled_cells(size_t n, const Cell& cell) { return std::vector<Cell>(n, cell); }

Status Collision::validate() const {
    if (cell_size < 1 || columns < 1 || columns > kMaxGridCells || rows < 1 || rows > kMaxGridCells)
        return invalid_grid();
    // The dimensions are already bounded here, so the product is at most 64 * 64 = 4096 and cannot
    // overflow.
    if (cells->size() != columns * rows) return count_mismatch();
    for (const Cell& cell : *cells) {
        for (const terrain::Node& n : cell.surfaces)
            if (reversed(n)) return reversed_surface();
        // A start equal to the list size is valid and means an empty scan. Unlike parse, this also
        // checks bands[0], which a decoded grid could hold as any number.
        for (size_t start : cell.bands)
            if (start > cell.surfaces.size()) return invalid_band();
    }
    return {};
}

Result<Collision> Collision::parse(ByteSpan bytes) {
    const ByteSpan head = MORVEK_TRY(slice(bytes, 0, 4));
    if (head[3] != kMcdMagic) return fail("Invalid Morvek 2 MCD");

    Collision grid;
    grid.x = MORVEK_TRY(i16_le(bytes, 4));
    grid.z = MORVEK_TRY(i16_le(bytes, 6));
    const int16_t columns = MORVEK_TRY(i16_le(bytes, 8));
    const int16_t rows = MORVEK_TRY(i16_le(bytes, 10));
    grid.cell_size = MORVEK_TRY(i16_le(bytes, 12));
    // Checked while the values are still signed; a negative cell size or dimension would otherwise
    // survive as a huge unsigned number or a wrong divisor.
    if (grid.cell_size < 1 || !dimension_ok(columns) || !dimension_ok(rows)) return invalid_grid();
    grid.columns = size_t(columns);
    grid.rows = size_t(rows);

    const uint16_t count = MORVEK_TRY(u16_le(bytes, 14));
    if (count != grid.columns * grid.rows) return count_mismatch();

    // The whole table is sliced at once, so the raw loads from each 16-byte record below need no
    // bounds checks of their own.
    const ByteSpan table = MORVEK_TRY(slice(bytes, kMcdHeaderSize, uint64_t(kMcdCellSize) * count));
    std::vector<Cell> cells;
    cells.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = table.data() + kMcdCellSize * i;
        Cell cell;
        // A record holds low at byte 0, high at 2, the surface count at 4, three band starts at 6,
        // 8 and 10, and at 12 the list's offset from the start of the file.
        cell.low = load_i16_le(record);
        cell.high = load_i16_le(record + 2);
        const uint16_t n = load_u16_le(record + 4);
        if (n > kMaxCellSurfaces) return fail("Excessive Morvek 2 collision cell");
        // Lists of different cells may overlap: each cell copies its own.
        const ByteSpan list = MORVEK_TRY(slice(bytes, load_u32_le(record + 12), uint64_t(terrain::Node::kSize) * n));
        cell.surfaces.reserve(n);
        for (size_t s = 0; s < n; ++s) {
            cell.surfaces.push_back(terrain::Node::load(list.data() + terrain::Node::kSize * s));
            if (reversed(cell.surfaces.back())) return reversed_surface();
        }
        // The file stores no start for band 0, which stays 0; the word in its place is the surface
        // count.
        for (size_t band = 1; band < 4; ++band) {
            const uint16_t start = load_u16_le(record + 4 + 2 * band);
            if (start > n) return invalid_band();
            cell.bands[band] = start;
        }
        cells.push_back(std::move(cell));
    }
    grid.cells = std::move(cells);
    return grid;
}

Result<terrain::AreaMap> Collision::into_terrain() && {
    // An imported grid gives up its source map unconverted, which is why the method runs only on a
    // grid being discarded.
    if (dravel) return std::move(dravel->edit().terrain);
    std::vector<std::vector<terrain::Node>> lists;
    lists.reserve(cells->size());
    for (const Cell& cell : *cells) {
        std::vector<terrain::Node>& list = lists.emplace_back();
        list.reserve(cell.surfaces.size());
        for (const terrain::Node& n : cell.surfaces) {
            // Upper bounds are exclusive here and inclusive in the main game, so 0 to 10 becomes 0
            // to 9. An empty span such as 5 to 5 would turn into the reversed 5 to 4, so it is
            // dropped first.
            if (n.bounds[2] <= n.bounds[0] || n.bounds[3] <= n.bounds[1]) continue;
            terrain::Node converted = n;
            --converted.bounds[2];
            --converted.bounds[3];
            converted.attributes = terrain_attributes(n.attributes);
            list.push_back(converted);
        }
    }
    // Dimensions past the grid limit stay refused rather than wrapping.
    const auto dimension = [](size_t n) { return uint32_t(std::min(n, kMaxGridCells + 1)); };
    return terrain::AreaMap::from_grid(terrain::Grid{{x, z}, dimension(columns), dimension(rows), cell_size}, lists);
}

// With origin (0, 0), cell size 100 and 4 columns, the point (250, 130) gives 1 * 4 + 2 = 6. The
// column is not checked alone: (450, 0) gives index 4, the first cell of the second row, and (-50,
// 0) truncates to cell 0.
std::optional<size_t> Collision::cell_index(int32_t px, int32_t pz) const {
    if (cell_size < 1) return std::nullopt;
    // Truncating division, as the game's: only the resulting index decides
    // whether the point has a cell.
    const int64_t index = (int64_t(pz) - z) / cell_size * int64_t(columns) + (int64_t(px) - x) / cell_size;
    if (index < 0 || uint64_t(index) >= cells->size()) return std::nullopt;
    return size_t(index);
}

Result<Collision> Collision::edited(const std::vector<SurfaceEdit>& edits) const {
    if (dravel) return fail("Edit imported Dravel terrain through its source map");
    // All edits go into this copy, so a failure part way through leaves no trace in the grid.
    std::vector<Cell> result = *cells;
    std::set<std::pair<size_t, size_t>> seen;
    std::set<size_t> touched;
    std::map<size_t, std::set<size_t>> height_changed;
    for (const SurfaceEdit& edit : edits) {
        // Naming the same surface twice fails even when both edits are identical, so the result
        // never depends on the order of edits.
        if (!seen.insert({edit.cell, edit.surface}).second) return fail("Duplicate terrain surface edit");
        if (edit.cell >= cells->size() || edit.surface >= (*cells)[edit.cell].surfaces.size())
            return fail("Missing Morvek 2 terrain surface");
        // Indices refer to the lists as read. Sorting waits until every edit is in place,
        // otherwise an earlier edit could shift the surface a later one names.
        const terrain::Node& source = (*cells)[edit.cell].surfaces[edit.surface];
        const terrain::Node& node = edit.node;
        if (node.bounds != source.bounds) return fail("Keep the source surface footprint when editing terrain");
        const int32_t end = int32_t(node.y) + node.dy;
        // Both ends must fit: y 31000 with dy 2000 ends at 33000 and is refused.
        if (node.y < -kEditLimit || node.y > kEditLimit || end < -kEditLimit || end > kEditLimit)
            return fail("Edited terrain exceeds the supported coordinate range");
        terrain::Node& target = result[edit.cell].surfaces[edit.surface];
        // An edit that changes nothing leaves the cell untouched, so its band starts survive.
        if (node == target) continue;
        target = node;
        // Only a height change can alter the sort order; a new mask or attributes word keeps the
        // surface in place.
        if (node.y != source.y || node.dy != source.dy) height_changed[edit.cell].insert(edit.surface);
        touched.insert(edit.cell);
    }
    for (size_t index : touched) {
        Cell& cell = result[index];
        if (const auto changed = height_changed.find(index); changed != height_changed.end())
            reorder(cell, changed->second);
        recompute_heights(cell);
        // The old starts may skip surfaces that have moved or changed height. Zero makes each
        // query scan from the start of the list.
        cell.bands = {};
    }
    Collision out;
    out.x = x;
    out.z = z;
    out.columns = columns;
    out.rows = rows;
    out.cell_size = cell_size;
    out.cells = std::move(result);
    return out;
}

Status Collision::capture(checkpoint::Capture& capture) const { return capture.shared(*this); }

Result<Rules> Rules::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const auto exe = MORVEK_TRY(morvek_assets::executable::Executable::create(verified.bytes));
    // The table's address depends on the edition, so the executable must be identified before it
    // can be read.
    const ByteSpan table = MORVEK_TRY(exe.bytes(edition::addresses(verified.edition).collision_rules, kRulesSize));
    const uint8_t* p = table.data();

    Rules rules;
    for (size_t i = 0; i < rules.optional_values.size(); ++i) {
        const uint16_t word = load_u16_le(p + 2 * i);
        // An absent word stays empty, so -1, which has the same bits, never appears as a value.
        if (word != kAbsentValue) rules.optional_values[i] = int16_t(word);
    }
    // The tables lie back to back: 16 words in bytes 0 to 31, 16 pairs in 32 to 95, 4 group pairs
    // in 96 to 111 and 16 flags in 112 to 127.
    for (size_t i = 0; i < rules.pairs.size(); ++i)
        rules.pairs[i] = {load_i16_le(p + 32 + 4 * i), load_i16_le(p + 34 + 4 * i)};
    for (size_t i = 0; i < rules.group_pairs.size(); ++i)
        rules.group_pairs[i] = {load_i16_le(p + 96 + 4 * i), load_i16_le(p + 98 + 4 * i)};
    // The flags are stored row by row: byte 118 is i = 6 and becomes flags[1][2].
    for (size_t i = 0; i < 16; ++i) rules.flags[i / 4][i % 4] = p[112 + i];
    return rules;
}

Status Rules::capture(checkpoint::Capture& capture) const { return capture.value(*this); }

}  // namespace morvek_assets::morvek2::collision
