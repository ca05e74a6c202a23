// The three command tables of GAME.EXE: the short runs of pad states that
// make up the second game's special moves. The move control recognises a
// command when the pad's latest masks equal its sequence; the enemy AI writes
// a sequence into an enemy's pad so that the same code recognises it. Both
// editions carry the tables, each at its own addresses; they travel in every
// second-game save state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::morvek2::commands {

// A stored record: the code, then seven sequence words.
inline constexpr uint32_t kRecordSize = 16;
// The code that ends a table; the rest of its record is not read.
inline constexpr int16_t kEndCode = -1;
// The pad keeps seven masks of history, so no sequence is longer.
inline constexpr size_t kMaxSequence = 7;
// The game examines at most this many records per table, so a table holds at
// most one entry fewer.
inline constexpr size_t kMaxRecords = 256;

struct Command {
    int16_t code = 0;                // never negative
    std::vector<uint16_t> sequence;  // 1 to 7 non-zero masks, newest first

    MORVEK_FIELDS(code, sequence)
    bool operator==(const Command&) const = default;

    // A decoded command holds to what the table reader guarantees, since
    // matching walks the whole sequence against the pad's seven masks:
    // "Invalid Morvek 2 command sequence" otherwise.
    Status validate() const;
};

struct Commands {
    std::vector<Command> first;   // standing
    std::vector<Command> second;  // crouched
    std::vector<Command> third;   // ready

    MORVEK_FIELDS(first, second, third)
    bool operator==(const Commands&) const = default;

    // Verifies GAME.EXE and reads the three tables at the edition's
    // addresses, first to third.
    static Result<Commands> load(const DiscInput& input);
};

// One table at a RAM address: records until the code -1, each sequence
// stopping before its first 0 word. "Invalid Morvek 2 command sequence" for
// another negative code or an empty sequence, "Unterminated Morvek 2 command
// table" when 256 records hold no end.
Result<std::vector<Command>> table(const morvek_assets::executable::Executable& exe, uint32_t address);

}  // namespace morvek_assets::morvek2::commands
