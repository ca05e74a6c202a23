// The second game's music as the main window plays it: the eight streamed
// pieces cut out of one XA file by GAME.EXE's cue table, and the soundscape of
// random ambient calls over its own bank. The cue record and its BCD times
// are shared with the narration and story cues.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::morvek2::music {

inline constexpr uint64_t kCueRecordSize = 8;
// The music table ends within this many records.
inline constexpr size_t kMaxMusicRecords = 64;
// Double-speed XA: sectors a second of stream.
inline constexpr uint32_t kSectorsPerSecond = 150;
inline constexpr size_t kMusicSlots = 8;
// The cue number of each music slot.
inline constexpr std::array<uint16_t, kMusicSlots> kMusicCues = {1, 2, 3, 9, 10, 11, 12, 13};

// The letter of the ambience banks, in place of a hero's.
inline constexpr char kAmbienceLetter = 'R';
inline constexpr size_t kAmbientProgram = 2;

struct Ambience {
    std::shared_ptr<const morvek_assets::audio::bank::Bank> bank =
        std::make_shared<const morvek_assets::audio::bank::Bank>();
    uint32_t rate = 0;      // ticks per second
    int16_t interval = 0;   // positive: every `interval` ticks; negative: at random; 0: silent
    bool alternate = false; // the alternate set of secondary calls

    MORVEK_FIELDS(bank, rate, interval, alternate)
    // The bank compares by content.
    bool operator==(const Ambience& other) const {
        const bool same_bank = bank == other.bank || (bank && other.bank && *bank == *other.bank);
        return same_bank && rate == other.rate && interval == other.interval && alternate == other.alternate;
    }
};

// One 8-byte record of a cue table: the times are kept as stored, seconds
// then minutes in BCD.
struct Cue {
    uint16_t number = 0;
    uint8_t flag = 0;  // the repeat flag of the tables that read it
    uint8_t channel = 0;
    std::array<uint8_t, 2> start{};
    std::array<uint8_t, 2> end{};

    MORVEK_FIELDS(number, flag, channel, start, end)
    bool operator==(const Cue&) const = default;

    // A zero end word ends a table.
    bool ends_table() const { return end[0] == 0 && end[1] == 0; }
};

Result<Cue> cue(ByteSpan bytes, uint64_t offset);

// Visits the records of a cue table in order, read one at a time, until the
// end record or `limit` records; the first failure of a read or a visit ends
// it. True when the end record came.
Result<bool> each_cue(const executable::Executable& exe, uint32_t address, size_t limit,
                      const std::function<Status(const Cue&)>& visit);

// A BCD time as sectors, (minutes × 60 + seconds) × 150: "Invalid Morvek 2
// music time" for a byte that is not BCD, "Morvek 2 music seconds outside
// minute" for 60 seconds or more; the seconds byte is checked first.
Result<uint32_t> time(std::array<uint8_t, 2> bytes);

// A stream path of the executable as a disc path: leading backslashes
// dropped, cut at the version's semicolon, backslashes to slashes.
std::string stream_path(std::string_view text);

// The eight music tracks in slot order, repeating, from either edition.
Result<std::vector<morvek_assets::audio::stream::Track>> tracks(const DiscInput& input);

// The map's ambient program (program 2 of "R_E_NN.vab") alone in a bank,
// with the map's interval at the edition's rate (30 or 25 a second; the
// European value scaled by five sixths).
Result<Ambience> ambience(const DiscInput& input, uint32_t map);

}  // namespace morvek_assets::morvek2::music
