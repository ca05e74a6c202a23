// The second game's fixed-point lookup tables, read from its own GAME.EXE
// into the record the main game's executable fills, so one set of math
// routines serves both games.
#pragma once

#include <cstdint>

#include "assets/executable.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::math {

// A quarter turn of sine, angles 0 to 1,024.
inline constexpr size_t kQuarterWaveEntries = 1025;
// The square-root and fourth tables, at places the edition record leaves out.
inline constexpr uint32_t kEuropeSquareRoot = 0x800866B4;
inline constexpr uint32_t kEuropeFourthTable = 0x80086848;
inline constexpr uint32_t kJapanSquareRoot = 0x80088728;
inline constexpr uint32_t kJapanFourthTable = 0x800888BC;

// Verifies GAME.EXE, then expands the quarter-wave sine into 4,096 (sine,
// cosine) pairs and copies the arctangent, square-root and fourth tables
// whole (the square-root window's middle too: the math never reads it), with
// the motion spline basis last.
Result<morvek_assets::executable::MathTables> math_tables(const DiscInput& input);

}  // namespace morvek_assets::morvek2::math
