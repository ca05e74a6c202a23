/*
 * Turns the executable's fixed 16-byte command records into variable-length mask sequences.
 * Commands::load picks the edition's three addresses and passes them one by one to table(), so a
 * bad record in any table fails the whole load. Command::validate() repeats the reader's
 * guarantees for commands that did not come through it.
 */
#include "assets/morvek2/commands.h"

#include <algorithm>

#include "assets/bytes.h"
#include "assets/executable.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/executable.h"

namespace morvek_assets::morvek2::commands {

namespace {

using morvek_assets::executable::Executable;

Error invalid_sequence() { return fail("Invalid Morvek 2 command sequence"); }

}  // namespace

Status Command::validate() const {
    if (code < 0 || sequence.empty() || sequence.size() > kMaxSequence) return invalid_sequence();
    // In a stored record a 0 word ends the sequence, so the reader never yields one and a command
    // holding one is refused.
    if (std::find(sequence.begin(), sequence.end(), uint16_t(0)) != sequence.end()) return invalid_sequence();
    return {};
}

Result<std::vector<Command>> table(const Executable& exe, uint32_t address) {
    std::vector<Command> out;
    for (size_t index = 0; index < kMaxRecords; ++index) {
        // The whole record is fetched before its code is known, so the end record too must have 16
        // readable bytes.
        const ByteSpan record = MORVEK_TRY(exe.bytes(address + kRecordSize * uint32_t(index), kRecordSize));
        Command command{.code = load_i16_le(record.data()), .sequence = {}};
        // Must come before the negative-code test below, which would refuse -1 as invalid.
        if (command.code == kEndCode) return out;
        for (size_t word = 0; word < kMaxSequence; ++word) {
            const uint16_t mask = load_u16_le(record.data() + 2 + 2 * word);
            // Words 0x10, 0x20, 0 give two masks; seven non-zero words fill the record and need no
            // terminator.
            if (mask == 0) break;
            command.sequence.push_back(mask);
        }
        if (command.code < 0 || command.sequence.empty()) return invalid_sequence();
        out.push_back(std::move(command));
    }
    return fail("Unterminated Morvek 2 command table");
}

Result<Commands> Commands::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const auto& at = edition::addresses(verified.edition).command_tables;
    Commands out;
    out.first = MORVEK_TRY(table(exe, at[0]));
    out.second = MORVEK_TRY(table(exe, at[1]));
    out.third = MORVEK_TRY(table(exe, at[2]));
    return out;
}

}  // namespace morvek_assets::morvek2::commands
