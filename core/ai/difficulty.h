// Enemy difficulty, stored in the launch options and written into the game.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::ai {

enum class Difficulty : uint8_t { Easy, Normal, Hard };
MORVEK_ENUM_NAMES(Difficulty, "Easy", "Normal", "Hard")

// The difficulty `step` places further along Easy, Normal, Hard, wrapping
// both ways.
constexpr Difficulty cycle(Difficulty value, int32_t step) {
    const int32_t n = (int32_t(value) + step % 3 + 3) % 3;
    return Difficulty(n);
}

// The form diagnostic reports write.
constexpr std::string_view lower_name(Difficulty difficulty) {
    switch (difficulty) {
        case Difficulty::Easy: return "easy";
        case Difficulty::Normal: return "normal";
        case Difficulty::Hard: return "hard";
    }
    return {};
}

}  // namespace morvek_core::ai
