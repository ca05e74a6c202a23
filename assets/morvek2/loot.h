// What each enemy of the second game starts a mission carrying: six item
// columns from GAME.EXE and one row of amount codes per actor code from the
// game module. Japanese edition only; the table travels in every
// second-game save state. The amount codes are read by the inventory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::loot {

// A Japanese-only address: the European executable has no such table.
inline constexpr uint32_t kColumnsAddress = 0x8008E7E0;
// The inventory's item counters, which a column names.
inline constexpr size_t kItemCount = 20;
inline constexpr uint32_t kRowsOffset = 31516;
inline constexpr uint32_t kRecordSize = 8;
inline constexpr uint32_t kMaxRecords = 48;
inline constexpr uint16_t kEndCode = 0xFFFF;
// Actor codes are bytes in the game's lookup.
inline constexpr int16_t kMaxCode = 255;

struct Row {
    int16_t code = 0;               // the actor code, 0 to 255
    std::array<uint8_t, 6> amounts{};  // per column: 0 none, 1-127 drawn, 128-255 fixed

    MORVEK_FIELDS(code, amounts)
    bool operator==(const Row&) const = default;
};

struct Loot {
    std::array<size_t, 6> columns{};  // the item counter each column fills
    std::vector<Row> rows;             // in stored order, codes unique

    MORVEK_FIELDS(columns, rows)
    bool operator==(const Loot&) const = default;

    // Verifies GAME.EXE; "Native Morvek 2 inventories require the Japanese
    // disc" for the European one; "Invalid Morvek 2 loot item" for a column
    // of 20 or more; "Invalid Morvek 2 loot actor" for a code above 255 or a
    // repeated one; "Unterminated Morvek 2 loot table" when 48 records hold
    // no end.
    static Result<Loot> load(const DiscInput& input);
    // Decoded tables hold to the same bounds, since the inventory indexes its
    // counters by column and looks rows up by code.
    Status validate() const;
};

}  // namespace morvek_assets::morvek2::loot
