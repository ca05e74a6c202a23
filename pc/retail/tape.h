// Retail replay tapes: for every mission of a retail recording, the retail
// game's starting state and the exact updates it ran (pad input, draw
// cadence, whether a frame was presented, clock and seed at each start), so
// that the native Game replays the run without the recording. Time is
// counted in the retail field counter. Tapes are JSON, written compact in
// key order, and only to a new file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/retail/observation.h"
#include "pc/session/options.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::retail::tape {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr uint32_t kVersion = 1;
// The player's 25 item counts and the aiming flag.
inline constexpr size_t kInventoryBytes = 26;
inline constexpr size_t kAimingByte = 25;

// The retail game's state at a mission boundary.
struct Initial {
    uint64_t stage = 0;
    int16_t character = 0;
    uint64_t layout = 1;  // counted from 1
    uint8_t language = 0;
    uint8_t difficulty = 0;
    uint32_t seed = 0;
    uint32_t epoch = 0;
    uint8_t armor = 0;  // 0 none; 1 or 255 worn, 255 the heroine's second armoured body
    std::array<uint8_t, kInventoryBytes> inventory{};
    // Per actor in roster order: the terrain cursor's node and row.
    std::vector<std::pair<uint64_t, uint64_t>> terrain_caches;
    // (stage object index, timer) of the ambient-sound objects.
    std::vector<std::pair<uint64_t, int32_t>> sound_timers;

    MORVEK_FIELDS(stage, character, layout, language, difficulty, seed, epoch, armor, inventory, terrain_caches,
                  sound_timers)
    bool operator==(const Initial&) const = default;

    // From the RAM of a boundary observation; the sound timers stay empty.
    static Result<Initial> capture(const observation::Observation& boundary, const observation::Ram& ram);
    // The ambient-sound objects' timers from RAM, into the game and into
    // `sound_timers` (replacing it).
    void capture_sounds(morvek_core::game::Game& game, const observation::Ram& ram);
    // Launch options of `mission` with this state's layout, hero, language
    // and difficulty.
    Result<session::Options> options(uint64_t mission) const;
    // The native game in exactly this state.
    Result<morvek_core::game::Game> load(const morvek_assets::game::GameAssets& assets) const;
};

// One retail game update.
struct Update {
    uint32_t field = 0;  // the field at which it ended
    uint16_t input = 0;
    uint8_t skip = 0;    // draw cadence 0 to 2: the update's phase
    bool swap = false;   // a display frame was presented
    uint32_t clock = 0;  // at its start
    uint32_t seed = 0;   // at its start

    MORVEK_FIELDS(field, input, skip, swap, clock, seed)
    bool operator==(const Update&) const = default;
};

struct Mission {
    Initial initial;
    uint32_t entry_field = 0;
    std::optional<uint32_t> result_field;  // the results screen; none when unfinished
    std::optional<uint32_t> result_end;
    std::vector<Update> updates;

    MORVEK_FIELDS(initial, entry_field, result_field, result_end, updates)
    bool operator==(const Mission&) const = default;
};

struct Tape {
    uint32_t version = kVersion;
    uint32_t length = 0;  // the recording's length in fields, key "fields"
    std::string source_inputs_sha256;
    std::string source_updates_sha256;
    std::vector<Mission> missions;

    // Validated by its readers (open), not by the JSON reader.
    static constexpr bool json_validate = false;
    // By hand: the field list's own name is `fields`.
    template <class Self, class V>
    static void fields(Self& s, V&& v) {
        v("version", s.version);
        v("fields", s.length);
        v("source_inputs_sha256", s.source_inputs_sha256);
        v("source_updates_sha256", s.source_updates_sha256);
        v("missions", s.missions);
    }
    bool operator==(const Tape&) const = default;

    // Reads and validates a tape file.
    static Result<Tape> open(const std::filesystem::path& path);
    // The timeline rules.
    Status validate() const;
    // Completes the missions built from a recording with the archive's
    // metadata and the recording's digest, validates and writes the tape to
    // a new file at `replay`; nothing is written unless all else succeeded.
    Status save(const std::filesystem::path& archive, const std::filesystem::path& recording,
                const std::filesystem::path& replay, bool scenario);
};

}  // namespace morvek_pc::retail::tape
