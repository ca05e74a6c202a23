/*
 * Reads the variable-length and pointer-linked tables of the executable into owned rows. Every
 * access goes through Executable::bytes or string, so a bad address ends the whole read with an
 * error instead of a partial list. Tables that end with a marker are walked under a fixed record
 * limit, and reaching that limit without the marker is a failure too. Rows that hold pointers are
 * followed at once, as a character's motions and name are.
 */
#include "assets/executable_tables.h"

#include "assets/executable.h"

namespace morvek_assets::executable {

namespace {

// RAM addresses are 32-bit: a table that runs past the top wraps like the
// console's address arithmetic.
uint32_t at(uint32_t address, size_t offset) { return static_cast<uint32_t>(address + offset); }

Result<uint32_t> read_u32(const Executable& exe, uint32_t address) {
    const ByteSpan span = MORVEK_TRY(exe.bytes(address, 4));
    return load_u32_le(span.data());
}

Result<int16_t> read_i16(const Executable& exe, uint32_t address) {
    const ByteSpan span = MORVEK_TRY(exe.bytes(address, 2));
    return load_i16_le(span.data());
}

}  // namespace

// Commands::commands relies on this to refuse both a pattern that ends at once and one with a
// fifth mask.
Status Command::validate() const {
    if (pattern.empty() || pattern.size() > kMaxCommandMasks) return fail("Invalid controller command pattern");
    return {};
}

Result<std::vector<Character>> Executable::characters() const { return characters_at(kCharacterTableAddress); }

// The marker must be among the first 256 records, so at most 255 characters are returned. Its
// record is fetched whole before the kind is tested, so all 24 bytes must lie in the file even for
// the end marker.
Result<std::vector<Character>> Executable::characters_at(uint32_t address) const {
    std::vector<Character> out;
    for (size_t n = 0; n < kMaxCharacters; ++n) {
        const ByteSpan record = MORVEK_TRY(bytes(at(address, kCharacterRecordSize * n), kCharacterRecordSize));
        const uint8_t* p = record.data();
        Character row;
        row.kind = load_i16_le(p);
        if (row.kind == -1) return out;
        for (size_t i = 0; i < row.parameters.size(); ++i) row.parameters[i] = load_i16_le(p + 2 + 2 * i);
        // Offsets 12 and 16 hold RAM addresses, not inline data. A registry or name that can't be
        // read fails the whole table.
        row.motions = MORVEK_TRY(motion_registry(load_u32_le(p + 12)));
        row.name = MORVEK_TRY(string(load_u32_le(p + 16)));
        out.push_back(std::move(row));
    }
    return fail("Unterminated character table");
}

Result<std::vector<MotionRegistration>> Executable::common_motions() const {
    return motion_registry(kCommonMotionsAddress);
}

Result<std::vector<MotionRegistration>> Executable::motion_registry(uint32_t address) const {
    std::vector<MotionRegistration> out;
    for (size_t n = 0; n < kMaxMotionRegistrations; ++n) {
        // Only the first 4 of a record's 8 bytes are used, but the step to the next one is the
        // full 8.
        const ByteSpan record = MORVEK_TRY(bytes(at(address, kMotionRecordSize * n), kMotionRecordSize));
        const int16_t action = load_i16_le(record.data());
        if (action == -1) return out;
        out.push_back({action, load_i16_le(record.data() + 2)});
    }
    return fail("Unterminated motion registry");
}

Result<std::vector<int16_t>> Executable::appearance(size_t sound_stage) const {
    if (sound_stage >= kSoundStages) return fail("Invalid sound stage");
    // The table holds one pointer per stage: stage 3 has its pointer 12 bytes in, and the list of
    // kinds starts where that points.
    const uint32_t pointer = MORVEK_TRY(read_u32(*this, at(kAppearanceAddress, 4 * sound_stage)));
    std::vector<int16_t> out;
    for (size_t k = 0; k < kCastSlots; ++k) {
        const int16_t kind = MORVEK_TRY(read_i16(*this, at(pointer, 2 * k)));
        // Only -1 ends the list; other negative kinds are kept.
        if (kind == -1) return out;
        out.push_back(kind);
    }
    return fail("Unterminated stage appearance table");
}

Result<BodyTables> Executable::body_tables() const {
    // Both tables are indexed by the same contact code: code 5 has its angle at byte 10 and its
    // direction at byte 20.
    const ByteSpan angles = MORVEK_TRY(bytes(kBodyAnglesAddress, 2 * kBodyCodes));
    const ByteSpan directions = MORVEK_TRY(bytes(kBodyDirectionsAddress, 4 * kBodyCodes));
    BodyTables tables;
    for (size_t c = 0; c < kBodyCodes; ++c) {
        tables.angles[c] = load_i16_le(angles.data() + 2 * c);
        tables.directions[c] = {load_i16_le(directions.data() + 4 * c), load_i16_le(directions.data() + 4 * c + 2)};
    }
    return tables;
}

// One table serves all missions, so the walk goes on past rows of other missions until the marker.
// Skipped rows count towards the 256-record limit, and a mission without rows gives an empty list,
// not an error.
Result<std::vector<StoryActor>> Executable::story_actors(size_t mission) const {
    std::vector<StoryActor> out;
    for (size_t n = 0; n < kMaxStoryActors; ++n) {
        const ByteSpan record =
            MORVEK_TRY(bytes(at(kStoryActorsAddress, kStoryActorRecordSize * n), kStoryActorRecordSize));
        const uint8_t* p = record.data();
        const int16_t key = load_i16_le(p);
        if (key == -1) return out;
        // The key is the mission number counted from 1.
        if (key <= 0 || uint64_t(key - 1) != mission) continue;
        // Mission 0 gets here with key 1. Keys of 0 or less were dropped before the unsigned
        // comparison, where they would have wrapped.
        StoryActor actor;
        actor.kind = load_i16_le(p + 2);
        // A stored -12 becomes -12000; the full 16-bit range times 1000 fits in 32 bits.
        for (size_t i = 0; i < 3; ++i) actor.position[i] = int32_t(load_i16_le(p + 4 + 2 * i)) * 1000;
        actor.yaw = load_i16_le(p + 10);
        actor.program = load_i16_le(p + 12);
        out.push_back(actor);
    }
    return fail("Unterminated story actor table");
}

Result<DeathEvents> Executable::death_events() const { return death_events_at(kDeathEventsAddress); }

Result<DeathEvents> Executable::death_events_at(uint32_t address) const {
    DeathEvents lists;
    for (size_t list = 0; list < kDeathEventLists; ++list) {
        // The address names a table of six pointers, each to a list of its own.
        const uint32_t pointer = MORVEK_TRY(read_u32(*this, at(address, 4 * list)));
        bool closed = false;
        for (size_t n = 0; n < kMaxDeathEvents && !closed; ++n) {
            const ByteSpan record =
                MORVEK_TRY(bytes(at(pointer, kDeathEventRecordSize * n), kDeathEventRecordSize));
            const uint8_t* p = record.data();
            const DeathEvent event{load_i16_le(p), load_i16_le(p + 2), {load_i16_le(p + 4), load_i16_le(p + 6)}};
            // The event is stored before it is tested, so the closing event stays in the list,
            // unlike the -1 markers of the other tables.
            lists[list].push_back(event);
            closed = event.kind == kDeathEventEnd;
        }
        // The flag tells a list closed by its 256th event from one that ran out of records.
        if (!closed) return fail("Unterminated stealth death events");
    }
    return lists;
}

Result<std::vector<Command>> Executable::commands() const {
    std::vector<Command> out;
    for (size_t slot = 0; slot < kCommandSlots; ++slot) {
        const uint32_t address = MORVEK_TRY(read_u32(*this, at(kCommandTableAddress, 4 * slot)));
        // A null pointer ends the table and is tested before anything is read through it.
        if (address == 0) return out;
        Command command;
        command.id = static_cast<uint16_t>(MORVEK_TRY(read_i16(*this, address)));
        // At most four masks and the -1 after them; a fifth mask is an error
        // and nothing past it is read.
        bool ended = false;
        // Counting starts at 1 because the id takes the first 16-bit value. With masks A and B the
        // loop reads A at byte 2, B at byte 4 and -1 at byte 6, then stops.
        for (size_t k = 1; k <= kMaxCommandMasks + 1 && !ended; ++k) {
            const int16_t mask = MORVEK_TRY(read_i16(*this, at(address, 2 * k)));
            // The test is on the signed value, so 0xFFFF ends a pattern and can't be one of its
            // masks.
            if (mask == -1)
                ended = true;
            else
                command.pattern.push_back(static_cast<uint16_t>(mask));
        }
        MORVEK_TRY(command.validate());
        out.push_back(std::move(command));
    }
    return fail("Unterminated controller command table");
}

}  // namespace morvek_assets::executable
