/*
 * Builds the loot table from two places on the disc: six column bytes in the executable and a run
 * of 8-byte rows in the game module. Loading stops at the first check that fails, so a table it
 * returns already meets the bounds that validate applies to tables that came another way.
 */
#include "assets/morvek2/loot.h"

#include <algorithm>
#include <bitset>

#include "assets/bytes.h"
#include "assets/executable.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::loot {

namespace {

using morvek_assets::executable::Executable;

Error invalid_item() { return fail("Invalid Morvek 2 loot item"); }
Error invalid_actor() { return fail("Invalid Morvek 2 loot actor"); }

}  // namespace

Result<Loot> Loot::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    if (verified.edition != edition::Edition::Japan)
        return fail("Native Morvek 2 inventories require the Japanese disc");
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const ByteSpan columns = MORVEK_TRY(exe.bytes(kColumnsAddress, 6));
    Loot out;
    for (size_t i = 0; i < out.columns.size(); ++i) {
        out.columns[i] = columns[i];
        if (out.columns[i] >= kItemCount) return invalid_item();
    }

    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes module = MORVEK_TRY(volume.game_module());
    // All 48 records, 384 bytes, are sliced at once, so every record pointer in the loop stays in
    // bounds.
    const ByteSpan block = MORVEK_TRY(slice(module, kRowsOffset, kRecordSize * kMaxRecords));
    std::bitset<kMaxCode + 1> seen;
    for (uint32_t index = 0; index < kMaxRecords; ++index) {
        const uint8_t* record = block.data() + kRecordSize * index;
        const uint16_t code = load_u16_le(record);
        // The end code must be tested first: 0xFFFF is above 255 and would otherwise be refused as
        // an invalid actor.
        if (code == kEndCode) return out;
        if (code > kMaxCode || seen[code]) return invalid_actor();
        seen[code] = true;
        Row row{.code = int16_t(code), .amounts = {}};
        std::copy(record + 2, record + kRecordSize, row.amounts.begin());
        out.rows.push_back(row);
    }
    return fail("Unterminated Morvek 2 loot table");
}

Status Loot::validate() const {
    for (const size_t column : columns)
        if (column >= kItemCount) return invalid_item();
    std::bitset<kMaxCode + 1> seen;
    for (const Row& row : rows) {
        // The code is signed, so negatives are refused before the cast to size_t could index far
        // outside the bitset.
        if (row.code < 0 || row.code > kMaxCode || seen[size_t(row.code)]) return invalid_actor();
        seen[size_t(row.code)] = true;
    }
    return {};
}

}  // namespace morvek_assets::morvek2::loot
