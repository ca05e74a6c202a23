/*
 * Fills the shared math record from the second game's executable. The edition found while
 * verifying the file picks each table's address, and a failed read ends the whole load. Sine and
 * cosine are the only tables computed here, both from one stored quarter wave; the others are
 * copied as stored.
 */
#include "assets/morvek2/math.h"

#include <vector>

#include "assets/morvek2/executable.h"
#include "assets/morvek2/motions.h"

namespace morvek_assets::morvek2::math {

namespace {

using morvek_assets::executable::Executable;
using morvek_assets::executable::MathTables;

// The four quarters of the turn: rising, falling, negated rising, negated
// falling; each boundary belongs to the quarter before it.
int16_t sine(const std::vector<int16_t>& quarter, uint32_t angle) {
    // The modulo lets callers pass angles beyond one turn. Angle 3000 lies in the third quarter
    // and gives -quarter[952]; angle 1024 gives the peak, quarter[1024].
    const uint32_t i = angle % 4096;
    if (i <= 1024) return quarter[i];
    if (i <= 2048) return quarter[2048 - i];
    if (i <= 3072) return int16_t(-quarter[i - 2048]);
    return int16_t(-quarter[4096 - i]);
}

}  // namespace

Result<MathTables> math_tables(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const edition::Addresses& at = edition::addresses(verified.edition);
    const bool europe = verified.edition == edition::Edition::Europe;

    const std::vector<int16_t> quarter = MORVEK_TRY(exe.i16s(at.sine_table, kQuarterWaveEntries));
    MathTables tables;
    tables.arctangent = MORVEK_TRY(exe.i16s(at.second_math_table, morvek_assets::executable::kArctangentEntries));
    tables.square_root = MORVEK_TRY(
        exe.i16s(europe ? kEuropeSquareRoot : kJapanSquareRoot, morvek_assets::executable::kSquareRootEntries));
    tables.inverse_square_root = MORVEK_TRY(
        exe.i16s(europe ? kEuropeFourthTable : kJapanFourthTable, morvek_assets::executable::kSquareRootEntries));

    tables.sin_cos.resize(morvek_assets::executable::kSinCosEntries);
    // Cosine is the sine a quarter turn further on, so angle 0 pairs quarter[0] with
    // quarter[1024].
    for (uint32_t a = 0; a < tables.sin_cos.size(); ++a)
        tables.sin_cos[a] = {sine(quarter, a), sine(quarter, a + 1024)};

    static_assert(motions::kSplineBasisSize == morvek_assets::executable::kMotionBasisRows * 8);
    const Bytes basis = MORVEK_TRY(motions::spline_basis(exe, verified.edition));
    // Each row is four 16-bit values in 8 bytes: row 2, column 3 is read from byte 22.
    for (size_t r = 0; r < morvek_assets::executable::kMotionBasisRows; ++r)
        for (size_t c = 0; c < 4; ++c) tables.motion_basis[r][c] = load_i16_le(basis.data() + 8 * r + 2 * c);
    return tables;
}

}  // namespace morvek_assets::morvek2::math
