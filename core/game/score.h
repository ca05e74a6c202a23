// The result of one finished mission, as the campaign records it, and the
// score and grade the results screen shows for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::game::score {

inline constexpr size_t kGrades = 5;
inline constexpr int16_t kBestGrade = 4;

// The results screen's lines, in breakdown order (the grade has a name).
inline constexpr std::array<std::string_view, 5> kBreakdownLabels = {
    "Stealth kills", "Other kills", "Civilian penalty", "Undetected bonus", "Total score"};
inline constexpr std::array<std::string_view, kGrades> kGradeNames = {"Thug", "Novice", "Ninja", "Master Ninja",
                                                                      "Grand Master"};

// How a result scores; every value is the console's 16-bit arithmetic.
struct Breakdown {
    int16_t stealth_kills = 0;
    int16_t other_kills = 0;
    int16_t civilian_penalty = 0;
    int16_t undetected_bonus = 0;
    int16_t total = 0;  // may be negative
    int16_t grade = 0;  // 0 to 4

    bool operator==(const Breakdown&) const = default;
    MORVEK_FIELDS(stealth_kills, other_kills, civilian_penalty, undetected_bonus, total, grade)
};

struct Record {
    uint8_t bosses = 0;
    uint8_t enemies = 0;
    uint8_t found = 0;  // times the player was found
    uint8_t murders = 0;
    uint8_t criticals = 0;
    uint8_t friend_hits = 0;
    int32_t clock = 0;  // updates taken

    // A record with neither bosses nor enemies is an empty slot.
    bool filled() const { return bosses != 0 || enemies != 0; }
    // The score on the given stage (stage 8 punishes being found twice as
    // hard); an empty slot scores zeros.
    Breakdown score(uint64_t stage) const;
    bool operator==(const Record&) const = default;

    MORVEK_FIELDS(bosses, enemies, found, murders, criticals, friend_hits, clock)
};

}  // namespace morvek_core::game::score
