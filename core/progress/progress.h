// The main game's campaign progress: per hero an item stock, the best result
// of every stage and layout and how far the hero has come, plus the five best
// training results and the set of finished missions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/game/stage.h"
#include "assets/result.h"
#include "assets/script/language.h"
#include "core/game/score.h"
#include "core/random.h"

namespace morvek_core::progress {

inline constexpr size_t kCharacters = 2;
inline constexpr size_t kStages = 11;
inline constexpr size_t kLayoutSlots = 3;
inline constexpr size_t kItemSlots = 20;
inline constexpr size_t kTrainings = 5;
inline constexpr int32_t kLastMission = 10;
// A stock slot holding this count is an item that is not available.
inline constexpr uint8_t kUnavailable = 0xFE;
// A slot holding this count is an item kept as a whole, never counted.
inline constexpr uint8_t kKeptWhole = 0xFF;
// Counts stay at most this, so a returned loadout never wraps a byte.
inline constexpr uint8_t kMaxCount = 99;
// A training slot never played reads as this time: one hour less one second.
inline constexpr int32_t kTrainingUnplayed = 107970;

struct Training {
    uint8_t character = 0;
    uint8_t grade = 0;
    int32_t clock = 0;  // 0 for an empty entry

    bool operator==(const Training&) const = default;
    MORVEK_FIELDS(character, grade, clock)
};

using Stock = std::array<uint8_t, kItemSlots>;
using StageRecords = std::array<game::score::Record, kLayoutSlots>;
using CharacterRecords = std::array<StageRecords, kStages>;

inline constexpr Stock kDefaultStock = {0xFF, 6, 6, 2, 1, 1, kUnavailable, 3, 5,
                                        kUnavailable, kUnavailable, kUnavailable, kUnavailable,
                                        kUnavailable, kUnavailable, kUnavailable, kUnavailable,
                                        kUnavailable, kUnavailable, kUnavailable};

// A finished mission as the campaign enters it.
struct Completion {
    morvek_assets::game::Stage stage;  // mission number 0 for the training
    uint8_t character = 0;
    uint8_t layout = 0;           // the layout slot the mission was played with
    game::score::Record result;   // the clock and the counters
    Stock carried{};              // by item slot, slot 0 (always carried) unused; kKeptWhole for an item kept whole
    morvek_assets::script::Language language = morvek_assets::script::Language::English;
};

struct Outcome {
    std::optional<uint8_t> placement;  // the training's new place, 0 to 4
    game::score::Record result;
    game::score::Breakdown breakdown;
    game::score::Record stored;  // the stage slot's record afterwards
    bool replaced = false;

    bool operator==(const Outcome&) const = default;
    MORVEK_FIELDS(placement, result, breakdown, stored, replaced)
};

struct Progress {
    std::array<Stock, kCharacters> stock = {kDefaultStock, kDefaultStock};
    std::array<CharacterRecords, kCharacters> records{};
    std::array<int16_t, kCharacters> mission_progress{};  // highest mission finished, 0 to 10
    uint32_t completed = 0;  // bit (g - 1) once mission g is finished
    std::array<Training, kTrainings> trainings{};  // best first

    bool operator==(const Progress&) const = default;
    MORVEK_FIELDS(stock, records, mission_progress, completed, trainings)

    // Enters a finished mission: its record, the training table, the item
    // rewards and gifts (drawn from the campaign's generator) and the items
    // carried back. A completion outside the tables is refused and changes
    // nothing.
    morvek_assets::Result<Outcome> complete(const Completion& completion, random::Random& random);
    // The first layout slot of the stage without a result; none when all are
    // played.
    morvek_assets::Result<std::optional<uint8_t>> next_layout(size_t character, uint64_t stage) const;
};

}  // namespace morvek_core::progress
