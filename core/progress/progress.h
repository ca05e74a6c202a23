// The main game's campaign progress: per hero an item stock, the best result
// of every stage and layout and how far the hero has come, plus the five best
// training results and the set of finished missions.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "core/game/score.h"

namespace morvek_core::progress {

inline constexpr size_t kCharacters = 2;
inline constexpr size_t kStages = 11;
inline constexpr size_t kLayoutSlots = 3;
inline constexpr size_t kItemSlots = 20;
inline constexpr size_t kTrainings = 5;
// A stock slot holding this count is an item that is not available.
inline constexpr uint8_t kUnavailable = 0xFE;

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

struct Progress {
    std::array<Stock, kCharacters> stock = {kDefaultStock, kDefaultStock};
    std::array<CharacterRecords, kCharacters> records{};
    std::array<int16_t, kCharacters> mission_progress{};  // highest mission finished, 0 to 10
    uint32_t completed = 0;  // bit (g - 1) once mission g is finished
    std::array<Training, kTrainings> trainings{};  // best first

    bool operator==(const Progress&) const = default;
    MORVEK_FIELDS(stock, records, mission_progress, completed, trainings)
};

}  // namespace morvek_core::progress
