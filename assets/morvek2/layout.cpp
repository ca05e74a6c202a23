/*
 * Turns layout files into a start position and a list of actors with their patrols. The sequence
 * number picks both the file in the volume and the record in the executable's sequence table, and
 * that record must describe a gameplay sequence before the file is looked at. load reads one
 * sequence; available runs the same parser over all of them with one opened volume and one
 * verified executable.
 */
#include "assets/morvek2/layout.h"

#include <cstdio>
#include <limits>

#include "assets/executable.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::layout {

namespace {

// The blocks follow each other without gaps: 16 + 40 * 24 = 976, and 976 + 20 * 132 = 3616, the
// layout size. A route is 4 bytes and 8 waypoints of 16, which makes 132.
constexpr size_t kSlotsAt = 16;
constexpr size_t kSlotSize = 24;
constexpr size_t kRoutesAt = 976;
constexpr size_t kRouteSize = 132;
constexpr size_t kWaypointSize = 16;

std::array<int32_t, 3> three_i32(const uint8_t* p) { return {load_i32_le(p), load_i32_le(p + 4), load_i32_le(p + 8)}; }

Status check_sequence(size_t sequence) {
    if (sequence >= kSequences) return fail("Morvek 2 sequence must be 0\u2013299");
    return {};
}

}  // namespace

std::string file_name(size_t sequence) {
    // Three digits are a minimum width. Even a 20-digit number needs only 28 bytes with its
    // terminator, so the name fits.
    char name[32];
    std::snprintf(name, sizeof name, "seq%03zu.lay", sequence);
    return name;
}

Result<Layout> Layout::parse(ByteSpan bytes, size_t sequence, const executable::Executable& game, uint32_t table) {
    // Summed in 64 bits, since a 32-bit sum could wrap round to an unrelated address that reads
    // without error.
    const uint64_t address = uint64_t(table) + kSequenceRecordSize * uint64_t(sequence);
    if (address > std::numeric_limits<uint32_t>::max()) return fail("EXE address outside file");
    const ByteSpan record = MORVEK_TRY(game.bytes(uint32_t(address), kSequenceRecordSize));
    const uint16_t map = load_u16_le(record.data() + 2);
    // Only bits 4 to 7 of the first word must read 3, so 0x0031 and 0x1234 both pass and 0x0041
    // fails.
    if (map > kMaxMap || (load_u16_le(record.data()) & 0xF0) != 0x30)
        return fail("Unexpected Morvek 2 gameplay sequence");

    // This one check covers the raw reads below, which stay within the layout size as long as
    // slot, route and waypoint count keep to their limits.
    const ByteSpan file = MORVEK_TRY(slice(bytes, 0, kLayoutSize));
    const uint8_t* p = file.data();
    Layout layout;
    for (size_t slot = 0; slot < kSlots; ++slot) {
        const uint8_t* entry = p + kSlotsAt + kSlotSize * slot;
        const int16_t kind = load_i16_le(entry);
        // An empty slot adds no actor, so an actor's position in the list can differ from its slot
        // number.
        if (kind == -1) continue;
        const uint16_t route = load_u16_le(entry + 2);
        if (route >= kRoutes) return fail("Invalid Morvek 2 patrol index");
        Actor actor;
        // Route 0 means no patrol, and its block is never read. Route 1 starts at 976 + 132 =
        // 1108, with its first waypoint at 1112.
        if (route != 0) {
            const uint8_t* at = p + kRoutesAt + kRouteSize * route;
            const int16_t count = load_i16_le(at + 2);
            if (count < 0 || count > kMaxWaypoints) return fail("Invalid Morvek 2 patrol length");
            for (int16_t i = 0; i < count; ++i) {
                const uint8_t* w = at + 4 + kWaypointSize * size_t(i);
                // The file order is x, code, z, wait, which is why z is read at 8 and code at 4.
                actor.waypoints.push_back(
                    {.x = load_i32_le(w), .z = load_i32_le(w + 8), .code = load_i32_le(w + 4), .wait = load_i32_le(w + 12)});
            }
        }
        actor.slot = slot;
        actor.position = three_i32(entry + 8);
        actor.kind = kind;
        actor.program = load_u16_le(entry + 4);
        actor.value_6 = load_i16_le(entry + 6);
        layout.actors.push_back(std::move(actor));
    }
    layout.start = three_i32(p);
    layout.facing = load_u32_le(p + 12);
    layout.sequence = sequence;
    layout.map = map;
    return layout;
}

Result<Layout> Layout::load(const DiscInput& input, size_t sequence) {
    // parse does not check the sequence number against the limit itself, so it is checked here
    // first.
    MORVEK_TRY(check_sequence(sequence));
    const volume::Volume opened = MORVEK_TRY(volume::Volume::open(input));
    const Bytes bytes = MORVEK_TRY(opened.read(kFolder, file_name(sequence)));
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const auto game = MORVEK_TRY(executable::Executable::create(verified.bytes));
    return parse(bytes, sequence, game, edition::addresses(verified.edition).sequence_table);
}

Result<std::vector<Layout>> Layout::available(const DiscInput& input) {
    const volume::Volume opened = MORVEK_TRY(volume::Volume::open(input));
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const auto game = MORVEK_TRY(executable::Executable::create(verified.bytes));
    const uint32_t table = edition::addresses(verified.edition).sequence_table;
    std::vector<Layout> layouts;
    for (size_t sequence = 0; sequence < kSequences; ++sequence) {
        const std::optional<Bytes> bytes = MORVEK_TRY(opened.optional(kFolder, file_name(sequence)));
        // A sequence without a file is skipped; a file that is present but does not parse ends the
        // whole call.
        if (!bytes) continue;
        layouts.push_back(MORVEK_TRY(parse(*bytes, sequence, game, table)));
    }
    return layouts;
}

}  // namespace morvek_assets::morvek2::layout
