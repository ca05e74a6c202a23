// Math tables generated from formulas, shaped like the console's: sine and
// cosine in 4.12, arctangent in 4096ths of a turn, the square-root and
// inverse-square-root windows over normalised mantissas, and cubic Hermite
// weights. Where the two root windows share RAM in the executable, the
// generated entries agree, so planting the tables and reading them back gives
// the same value.
#pragma once

#include "assets/executable.h"
#include "core/math/math.h"
#include "tests/support/exe_builder.h"

namespace morvek_test {

const morvek_assets::executable::MathTables& synthetic_math_tables();
// Their motion basis.
inline const auto& synthetic_motion_basis() { return synthetic_math_tables().motion_basis; }
// A Math over those tables (copies share them).
const morvek_core::math::Math& synthetic_math();

// Writes the tables at their RAM addresses of the main executable.
void plant_math_tables(ExeBuilder& exe, const morvek_assets::executable::MathTables& tables);

}  // namespace morvek_test
