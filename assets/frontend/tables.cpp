/*
 * Copies fixed-address tables out of the menu executable, plus one from the main executable, into
 * a single structure. Array sizes in that structure set how much is read from most tables, so
 * changing one changes the read too. The first failure abandons the load, and no partly filled
 * tables are returned.
 */
#include "assets/frontend/tables.h"

#include "assets/executable.h"

namespace morvek_assets::frontend {

namespace {

using executable::Executable;

template <size_t N>
Status points(const Executable& exe, uint32_t address, uint32_t stride, std::array<Point, N>& out) {
    for (size_t i = 0; i < N; ++i) {
        // Reads just the two values, not the whole stride: eight menu points 16 bytes apart end at
        // 0x80052698, exactly where the grid begins.
        const ByteSpan at = MORVEK_TRY(exe.bytes(address + uint32_t(i) * stride, 4));
        out[i] = {load_i16_le(at.data()), load_i16_le(at.data() + 2)};
    }
    return {};
}

}  // namespace

Result<Tables> Tables::load(const AssetReader& assets, const Executable& main) {
    Tables t;
    const Bytes menu_bytes = MORVEK_TRY(assets.menu_executable());
    const auto menu = MORVEK_TRY(Executable::create(menu_bytes));

    const ByteSpan indices = MORVEK_TRY(menu.bytes(kMenuIndicesAddress, 2 * t.menu_indices.size()));
    for (size_t i = 0; i < t.menu_indices.size(); ++i) t.menu_indices[i] = load_i16_le(indices.data() + 2 * i);

    const ByteSpan words = MORVEK_TRY(menu.bytes(kMenuWordsAddress, 4 * t.menu_words.size()));
    for (size_t i = 0; i < t.menu_words.size(); ++i) t.menu_words[i] = load_u32_le(words.data() + 4 * i);

    const ByteSpan grid = MORVEK_TRY(menu.bytes(kMenuGridAddress, 2 * 32));
    // Stored row by row, eight to a row: value 13 goes to row 1, column 5.
    for (size_t i = 0; i < 32; ++i) t.menu_grid[i / 8][i % 8] = load_i16_le(grid.data() + 2 * i);

    // Records of 16 bytes, of which the two values at the start.
    MORVEK_TRY(points(menu, kMenuPointsAddress, 16, t.menu_points));

    const ByteSpan rows = MORVEK_TRY(main.bytes(kMainRowsAddress, 32));
    for (size_t i = 0; i < 32; ++i) t.main_rows[i / 8][i % 8] = rows[i];

    // These points are packed without gaps, hence a stride of 4.
    MORVEK_TRY(points(menu, kFirstPointsAddress, 4, t.first_points));
    MORVEK_TRY(points(menu, kSecondPointsAddress, 4, t.second_points));
    t.first_motions = MORVEK_TRY(menu.motion_registry(kFirstMotionsAddress));
    t.second_motions = MORVEK_TRY(menu.motion_registry(kSecondMotionsAddress));
    return t;
}

}  // namespace morvek_assets::frontend
