/*
 * Decodes the game module's pointer table into lists of timed stealth events. read follows one
 * pointer per hero and style, list walks the four-byte entries behind it, and action turns an
 * entry's last two bytes into a variant. The first bad pointer, frame, type or control fails the
 * whole table.
 */
#include "assets/morvek2/registry/stealth.h"

namespace morvek_assets::morvek2::registry::stealth {

namespace {

constexpr uint16_t kEnd = 0xFFFF;
constexpr size_t kEntrySize = 4;

Result<StealthAction> action(uint8_t type, uint8_t parameter) {
    switch (type) {
    case 0: return StealthAction(TypeZero{parameter});
    // Parameter 0x85 gives size 5 and bits 0x800: the product 0x850 keeps only bits 10 and 11.
    case 1: return StealthAction(TypeOne{size_t(parameter & 0x3F), int16_t((parameter * 16) & 0xC00)});
    case 2: return StealthAction(TypeTwo{parameter});
    case 4:
        switch (parameter & 0xF) {
        case 1: return StealthAction(Control1{});
        case 2: return StealthAction(Control2{});
        case 3: return StealthAction(Control3{});
        case 4: return StealthAction(Control4{});
        case 5: return StealthAction(Control5{});
        default: return fail("Unknown Morvek 2 stealth control");
        }
    default: return fail("Unknown Morvek 2 stealth event");
    }
}

Result<std::vector<StealthEvent>> list(ByteSpan module, uint64_t offset, edition::Edition edition) {
    std::vector<StealthEvent> events;
    for (size_t i = 0; i < kMaxEntries; ++i) {
        const ByteSpan entry = MORVEK_TRY(slice(module, offset + kEntrySize * i, kEntrySize));
        const uint16_t stored = load_u16_le(entry.data());
        // The end mark has its top bit set too, so it must be tested before the frame check.
        if (stored == kEnd) return events;
        if (stored & 0x8000) return fail("Invalid Morvek 2 stealth event frame");
        int16_t frame = int16_t(stored);
        if (edition == edition::Edition::Europe) {
            frame = int16_t(5 * int32_t(stored) / 6);
            // Two stored frames can round to one, since 6 and 7 both become 5; the second then
            // moves to 6.
            if (!events.empty() && events.back().frame == frame) ++frame;
        }
        events.push_back({frame, MORVEK_TRY(action(entry[2], entry[3]))});
    }
    return fail("Unterminated Morvek 2 stealth events");
}

}  // namespace

Result<Table> read(ByteSpan module, edition::Edition edition) {
    const edition::Addresses addresses = edition::addresses(edition);
    Table table;
    for (size_t hero = 0; hero < kHeroes; ++hero) {
        for (size_t style = 0; style < kStyles; ++style) {
            const uint32_t pointer =
                MORVEK_TRY(u32_le(module, addresses.stealth_events + 4 * uint64_t(kStyles * hero + style)));
            // A pointer below the base would wrap in the unsigned subtraction. The upper end is
            // left to the slice in list.
            if (pointer < addresses.module_base) return fail("Invalid Morvek 2 stealth event pointer");
            table[hero][style] = MORVEK_TRY(list(module, pointer - addresses.module_base, edition));
        }
    }
    return table;
}

}  // namespace morvek_assets::morvek2::registry::stealth
