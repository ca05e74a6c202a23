/*
 * Computes the fixed-point tables from their formulas once, on first use, and serves them in three
 * ways: as plain tables, as a Math built over them, and as words written into a test executable.
 * The generator and the planting code both respect the overlap between the two root tables, so a
 * change to that layout has to be made in both.
 */
#include "tests/support/math_tables.h"

#include <cmath>
#include <numbers>

namespace morvek_test {

namespace exe = morvek_assets::executable;

namespace {

// Rounds to nearest, halves away from zero. The result must fit 16 bits; the largest value
// produced here is 512 · 16 = 8192.
int16_t fixed(double v) { return static_cast<int16_t>(std::lround(v)); }

exe::MathTables generate() {
    exe::MathTables t;
    const double turn = 2.0 * std::numbers::pi;

    t.sin_cos.resize(exe::kSinCosEntries);
    for (size_t k = 0; k < exe::kSinCosEntries; ++k) {
        const double a = turn * double(k) / 4096.0;
        // A quarter turn, k = 1024, gives {4096, 0}, where 4096 stands for 1.
        t.sin_cos[k] = {fixed(4096.0 * std::sin(a)), fixed(4096.0 * std::cos(a))};
    }

    t.arctangent.resize(exe::kArctangentEntries);
    // A slope of 1, q = 1024, is an eighth of a turn and gives 512.
    for (size_t q = 0; q < exe::kArctangentEntries; ++q)
        t.arctangent[q] = fixed(std::atan(double(q) / 1024.0) * 4096.0 / turn);

    // Entry v + 256: a positive mantissa v in 64..255 gives 512·sqrt(v), so
    // that 64 maps to 4096; a wrapped negative one (-256..-65) reads the
    // magnitude's root.
    t.square_root.assign(exe::kSquareRootEntries, 0);
    t.inverse_square_root.assign(exe::kSquareRootEntries, 0);
    for (int v = 64; v <= 255; ++v) {
        t.square_root[size_t(v + 256)] = fixed(512.0 * std::sqrt(double(v)));
        // 64 maps to 32768 / 8 = 4096, so here too 4096 stands for 1.
        t.inverse_square_root[size_t(v + 256)] = fixed(32768.0 / std::sqrt(double(v)));
    }
    // These fill entries 0 to 191; -256 lands on entry 0 with 512 · 16 = 8192. Entries 192 to 319
    // keep their zeros.
    for (int v = -256; v <= -65; ++v) {
        t.square_root[size_t(v + 256)] = fixed(512.0 * std::sqrt(double(-v)));
        t.inverse_square_root[size_t(v + 256)] = fixed(32768.0 / std::sqrt(double(-v)));
    }
    // The inverse window overlaps the square-root window's upper piece in
    // RAM: its entries 118..309 are the same words as square_root 320..511,
    // and its entries 310..319 lie past the square-root window.
    const size_t shared = (exe::kSquareRootHighAddress - exe::kInverseSquareRootAddress) / 2;
    // Has to follow the loops above, because it replaces the inverse roots they wrote for
    // mantissas -138 to -65 (entries 118 to 191).
    for (size_t i = 0; i < exe::kSquareRootPiece; ++i)
        t.inverse_square_root[shared + i] = t.square_root[exe::kSquareRootPiece + exe::kSquareRootGap + i];
    for (size_t i = shared + exe::kSquareRootPiece; i < 320; ++i) t.inverse_square_root[i] = 0;

    // Weights of the start value, end value, start tangent and end tangent. Halfway, r = 16, they
    // are 2048, 2048, 512 and -512; the first two add up to 4096.
    for (size_t r = 0; r < exe::kMotionBasisRows; ++r) {
        const double s = double(r) / 32.0;
        const double s2 = s * s, s3 = s2 * s;
        t.motion_basis[r] = {fixed(4096.0 * (2 * s3 - 3 * s2 + 1)), fixed(4096.0 * (-2 * s3 + 3 * s2)),
                             fixed(4096.0 * (s3 - 2 * s2 + s)), fixed(4096.0 * (s3 - s2))};
    }
    return t;
}

}  // namespace

const exe::MathTables& synthetic_math_tables() {
    static const exe::MathTables tables = generate();
    return tables;
}

const morvek_core::math::Math& synthetic_math() {
    static const morvek_core::math::Math math = morvek_core::math::Math::create(synthetic_math_tables()).value();
    return math;
}

void plant_math_tables(ExeBuilder& b, const exe::MathTables& t) {
    std::vector<int16_t> sin_cos;
    sin_cos.reserve(t.sin_cos.size() * 2);
    for (const auto& e : t.sin_cos) {
        sin_cos.push_back(e[0]);
        sin_cos.push_back(e[1]);
    }
    b.poke_i16s(exe::kSinCosAddress, sin_cos);
    b.poke_i16s(exe::kArctangentAddress, t.arctangent);
    // The inverse window first: the square-root pieces overwrite the words
    // both tables share.
    b.poke_i16s(exe::kInverseSquareRootAddress, t.inverse_square_root);
    const std::span<const int16_t> root(t.square_root);
    b.poke_i16s(exe::kSquareRootLowAddress, root.first(exe::kSquareRootPiece));
    // The entries between the two pieces are not written, since the executable has no room set
    // aside for them.
    b.poke_i16s(exe::kSquareRootHighAddress, root.last(exe::kSquareRootPiece));
    std::vector<int16_t> basis;
    for (const auto& row : t.motion_basis) basis.insert(basis.end(), row.begin(), row.end());
    b.poke_i16s(exe::kMotionBasisAddress, basis);
}

}  // namespace morvek_test
