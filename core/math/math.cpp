/*
 * Does vector, matrix and angle arithmetic in integers, with 4096 standing both for 1.0 and for a
 * full turn. Sines, roots and arctangents come from tables that a Math object holds by shared
 * pointer; create() validates them once, and the later lookups rely on that. The rotation builders
 * read sines through pair(), and the direction functions join atan2() with the table square root.
 * Much of the arithmetic wraps at 32 bits, so large inputs give wrapped results, not errors.
 */
#include "core/math/math.h"

#include <bit>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/math/angle.h"
#include "core/math/matrix.h"

namespace morvek_core::math {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

// Leading zero bits of m rounded down to even; m != 0.
int even_leading_zeros(uint32_t m) { return std::countl_zero(m) & ~1; }

// The normalised mantissa the square-root tables are indexed with: the sum
// shifted so that its top bit pair lands at bits 6..7 (keeping its sign).
int32_t mantissa(int32_t s, int n) { return n >= 24 ? w::shl32(s, unsigned(n - 24)) : (s >> (24 - n)); }

// The lowest 32-bit value has no positive counterpart and comes back negative.
int32_t abs32(int32_t v) { return v < 0 ? w::neg32(v) : v; }

// Square root rounded down, one binary digit at a time, without a table. The bit starts at the
// highest power of four not above s. For s = 10 that is 4: the first round leaves s = 6 and root =
// 4, the second, with bit 1, leaves s = 1 and root = 3.
uint64_t isqrt64(uint64_t s) {
    if (s == 0) return 0;
    uint64_t root = 0;
    uint64_t bit = uint64_t{1} << ((63 - std::countl_zero(s)) & ~1);
    while (bit != 0) {
        if (s >= root + bit) {
            s -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// Full-size tables of zeros for a default-built Math, so that its lookups stay in range. Built on
// first use, then shared.
const std::shared_ptr<const MathTables>& zero_tables() {
    static const std::shared_ptr<const MathTables> tables = [] {
        auto t = std::make_shared<MathTables>();
        namespace exe = morvek_assets::executable;
        t->sin_cos.assign(exe::kSinCosEntries, {0, 0});
        t->arctangent.assign(exe::kArctangentEntries, 0);
        t->square_root.assign(exe::kSquareRootEntries, 0);
        t->inverse_square_root.assign(exe::kSquareRootEntries, 0);
        return std::shared_ptr<const MathTables>(std::move(t));
    }();
    return tables;
}

}  // namespace

// ---------------------------------------------------------------------------
// Matrix

Vector3<int32_t> Matrix::transform(const Vector3<int16_t>& v) const {
    using matrix::detail::row_low;
    const int32_t rx = row_low(rotation[0], v.x, v.y, v.z);
    const int32_t ry = row_low(rotation[1], v.x, v.y, v.z);
    const int32_t rz = row_low(rotation[2], v.x, v.y, v.z);
    return {w::add32(rx, translation.x), w::add32(ry, translation.y), w::add32(rz, translation.z)};
}

Vector3<int32_t> Matrix::apply_large(const Vector3<int32_t>& v) const { return matrix::apply_large(*this, v); }

// Turns a large vector by splitting each component into 32768·h + l, which keeps the factors of
// each product small. The matrix's translation is not added here.
Vector3<int32_t> matrix::detail::apply_split(const Matrix& m, const Vector3<int32_t>& v) {
    using matrix::detail::row_low;
    // High part h = c / 32768 kept to 16 bits (it wraps for |c| near 2^30);
    // low part l = c - 32768·(c / 32768), the true remainder. The high sum
    // wraps at 32 bits, so it is taken unsigned.
    const int32_t hx = w::to_i16(v.x / 32768), hy = w::to_i16(v.y / 32768), hz = w::to_i16(v.z / 32768);
    const int32_t lx = v.x % 32768, ly = v.y % 32768, lz = v.z % 32768;
    const auto turn = [&](const std::array<int16_t, 3>& row) {
        const uint32_t l = uint32_t(row_low(row, lx, ly, lz));
        const uint32_t h = uint32_t(row[0] * hx) + uint32_t(row[1] * hy) + uint32_t(row[2] * hz);
        // The weight 8 is 32768 / 4096. With a row entry of 4096 and c = 100000, h = 3 and l =
        // 1696: the low part gives 1696, the high part 3 · 4096 · 8 = 98304, together 100000.
        return int32_t(l + 8u * h);
    };
    return {turn(m.rotation[0]), turn(m.rotation[1]), turn(m.rotation[2])};
}

Matrix Matrix::compose(const Matrix& parent, const Matrix& child) { return matrix::compose(parent, child); }

std::string debug_text(const Matrix& m) {
    const auto& r = m.rotation;
    return format("Matrix {{ rotation: [[{}, {}, {}], [{}, {}, {}], [{}, {}, {}]], translation: {} }}", r[0][0],
                  r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2],
                  vector::debug_text(m.translation));
}

// Widened to 64 bits because three products of -32768 with itself make 3221225472, past the signed
// 32-bit range.
int64_t dot(const Vector3<int16_t>& a, const Vector3<int16_t>& b) {
    return int64_t(a.x) * b.x + int64_t(a.y) * b.y + int64_t(a.z) * b.z;
}

// ---------------------------------------------------------------------------
// Math

Math::Math() : tables_(zero_tables()) {}

Result<Math> Math::create(MathTables tables) {
    return create(std::make_shared<const MathTables>(std::move(tables)));
}

Result<Math> Math::create(std::shared_ptr<const MathTables> tables) {
    if (!tables) return fail("Math tables missing");
    MORVEK_TRY(tables->validate());
    return Math(std::move(tables));
}

Status Math::validate() const {
    if (!tables_) return fail("Math tables missing");
    return tables_->validate();
}

// Gives {sine, cosine}. The table is entered with the angle's magnitude, and a negative angle
// flips the sine alone. The mask drops whole turns: 5000 reads entry 904.
std::pair<int32_t, int32_t> Math::pair(int16_t angle) const {
    // |-32768| stays 0x8000, whose low 12 bits select entry 0.
    const uint16_t magnitude = angle < 0 ? uint16_t(0u - uint16_t(angle)) : uint16_t(angle);
    const auto& entry = tables_->sin_cos[magnitude & 4095];
    const int32_t sine = angle < 0 ? -int32_t(entry[0]) : int32_t(entry[0]);
    return {sine, int32_t(entry[1])};
}

// At angle 0, p moves toward -z and q toward +x: p = 100 with q = 0 gives (0, 0, -100).
Vector3<int16_t> Math::velocity(int16_t angle, int16_t p, int16_t q) const {
    const auto [s, c] = pair(angle);
    const int32_t x = w::sub32(w::mul32(q, c), w::mul32(p, s));
    const int32_t z = w::sub32(w::neg32(w::mul32(q, s)), w::mul32(p, c));
    return {w::to_i16(x >> 12), 0, w::to_i16(z >> 12)};
}

// Equals Rx·Ry·Rz, so a column vector turns about z first, then y, then x.
Rotation Math::rotate_xyz(const Vector3<int16_t>& angles) const {
    const auto [sx, cx] = pair(angles.x);
    const auto [sy, cy] = pair(angles.y);
    const auto [sz, cz] = pair(angles.z);
    auto mul = [](int32_t a, int32_t b) { return w::mul32(a, b) >> 12; };
    const int32_t t1 = mul(w::neg32(sy), cz);
    const int32_t t2 = mul(w::neg32(sy), sz);
    Rotation m;
    m[0][0] = w::to_i16(mul(cy, cz));
    // The sign goes on before the shift, which rounds down: a product of 1 becomes -1 here, where
    // negating after the shift would give 0.
    m[0][1] = w::to_i16(w::neg32(w::mul32(cy, sz)) >> 12);
    m[0][2] = w::to_i16(sy);
    m[1][0] = w::to_i16(w::sub32(mul(cx, sz), mul(t1, sx)));
    m[1][1] = w::to_i16(w::add32(mul(cx, cz), mul(t2, sx)));
    m[1][2] = w::to_i16(w::neg32(w::mul32(sx, cy)) >> 12);
    m[2][0] = w::to_i16(w::add32(mul(sx, sz), mul(t1, cx)));
    m[2][1] = w::to_i16(w::sub32(mul(sx, cz), mul(t2, cx)));
    m[2][2] = w::to_i16(mul(cx, cy));
    return m;
}

// Equals Ry·Rx·Rz: a turn about z first, then x, then y. The third column, where the z axis ends
// up, does not depend on the z angle.
Rotation Math::rotate_yxz(const Vector3<int16_t>& angles) const {
    const auto [sx, cx] = pair(angles.x);
    const auto [sy, cy] = pair(angles.y);
    const auto [sz, cz] = pair(angles.z);
    auto mul = [](int32_t a, int32_t b) { return w::mul32(a, b) >> 12; };
    const int32_t t = mul(sx, sy);
    const int32_t u = mul(sx, cy);
    Rotation m;
    m[0][0] = w::to_i16(w::add32(mul(cy, cz), mul(t, sz)));
    m[0][1] = w::to_i16(w::sub32(mul(t, cz), mul(cy, sz)));
    m[0][2] = w::to_i16(mul(sy, cx));
    m[1][0] = w::to_i16(mul(cx, sz));
    m[1][1] = w::to_i16(mul(cx, cz));
    m[1][2] = w::to_i16(w::neg32(sx));
    m[2][0] = w::to_i16(w::sub32(mul(u, sz), mul(sy, cz)));
    m[2][1] = w::to_i16(w::add32(mul(u, cz), mul(sy, sz)));
    m[2][2] = w::to_i16(mul(cx, cy));
    return m;
}

int32_t Math::square_root(int32_t s) const { return int32_t(square_root_fraction(s) >> 12); }

// The root with 12 fraction bits. n is even so that half of it is a whole shift: s = 100 gives n =
// 24, entry 356 and a left shift of 3; s = 400 gives n = 22, the same entry and a shift of 4, so
// twice the root.
uint32_t Math::square_root_fraction(int32_t s) const {
    // Both values make m zero, whose 32 leading zeros would push the last shift count out of
    // range.
    if (s == 0 || s == -1) return 0;
    const uint32_t m = uint32_t(s ^ (s >> 31));
    const int n = even_leading_zeros(m);
    const int32_t v = mantissa(s, n);
    // A sum that wrapped negative gives v down to -256, so adding 256 keeps the index at 0 or
    // above.
    const int32_t e = tables_->square_root[size_t(v + 256)];
    return uint32_t(w::shl32(e, unsigned(30 - n) / 2));
}

int32_t Math::length(const Vector3<int32_t>& v) const {
    return square_root(w::add32(w::add32(w::mul32(v.x, v.x), w::mul32(v.y, v.y)), w::mul32(v.z, v.z)));
}

// Sums the squares in 64 bits, where length() lets them wrap. Up to 0x7FFFFFFF the table answers
// as in length(), past that isqrt64(): (60000, 0, 0) sums to 3600000000 and gives 60000. A larger
// root than the return type holds is capped.
int32_t Math::length_wide(const Vector3<int32_t>& v) const {
    auto magnitude = [](int32_t c) -> uint64_t { return c < 0 ? uint64_t(0u - uint32_t(c)) : uint64_t(c); };
    const uint64_t ax = magnitude(v.x), ay = magnitude(v.y), az = magnitude(v.z);
    const uint64_t s = ax * ax + ay * ay + az * az;
    if (s == 0) return 0;
    if (s <= 0x7FFFFFFFu) return square_root(int32_t(s));
    const uint64_t root = isqrt64(s);
    return root > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(root);
}

int32_t Math::vector_distance(const Vector3<int32_t>& v) const {
    // The wrapped |-2^31| is negative and so counts as within range.
    if (abs32(v.x) <= 4096 && abs32(v.y) <= 4096 && abs32(v.z) <= 4096) return length(v);
    // Dividing by 256 lets longer vectors through before the squares wrap, at the price of
    // precision: 10000 becomes 39, which stands for 9984.
    const Vector3<int32_t> reduced = v.map([](int32_t c) { return c / 256; });
    return w::mul32(length(reduced), 256);
}

Vector3<int32_t> Math::normalized_components(const Vector3<int16_t>& v) const {
    const int32_t x = v.x, y = v.y, z = v.z;
    const int32_t s = w::add32(w::add32(x * x, y * y), z * z);
    const uint32_t m = uint32_t(s ^ (s >> 31));
    // Three 16-bit squares never wrap to -1, so m = 0 only for the zero vector.
    if (m == 0) return {};
    const int n = even_leading_zeros(m);
    const int32_t f = tables_->inverse_square_root[size_t(mantissa(s, n) + 256)];
    // The square root's shift, but to the right: (0, 0, 10) and (0, 0, 20) read one entry with
    // shifts of 3 and 4, and so come out equal.
    const unsigned shift = unsigned(30 - n) / 2;
    return {w::mul32(x, f) >> shift, w::mul32(y, f) >> shift, w::mul32(z, f) >> shift};
}

Vector3<int16_t> Math::normalize_short(const Vector3<int16_t>& v) const {
    return normalized_components(v).map([](int32_t c) { return w::to_i16(c); });
}

// The input is cut to 16 bits before the work, so components must already fit: 70000 would count
// as 4464.
Vector3<int32_t> Math::normalize_vector(const Vector3<int32_t>& v) const {
    return normalized_components(v.map([](int32_t c) { return w::to_i16(c); }));
}

Result<int16_t> Math::atan2(int32_t y, int32_t x) const {
    const int32_t a = angle::arctangent(*tables_, y, x);
    // One marker covers every failure, so the arguments are tested again to name the cause.
    if (a != angle::kNone) return int16_t(a);
    if (y == INT32_MIN) return fail("ratan2 y overflow");
    if (x == INT32_MIN) return fail("ratan2 x overflow");
    return fail("ratan2 table overflow");
}

Result<int16_t> Math::direction(int32_t dx, int32_t dz, int16_t facing) const {
    // Both differences are negated so that angle 0 points toward -z, as in velocity().
    const int16_t t = MORVEK_TRY(atan2(w::neg32(dx), w::neg32(dz)));
    return fold(w::sub16(t, facing));
}

// Yaw comes from the ground plane, pitch from dy against the ground distance. Equal points give
// (0, 0, 0), as atan2() answers 0 for two zeros. The ground distance is the root of a 32-bit sum,
// so it holds only while dx² + dz² fits.
Result<Vector3<int16_t>> Math::vector_rotation(const Vector3<int32_t>& from, const Vector3<int32_t>& to) const {
    const int32_t dx = w::sub32(to.x, from.x);
    const int32_t dy = w::sub32(to.y, from.y);
    const int32_t dz = w::sub32(to.z, from.z);
    const int16_t yaw = MORVEK_TRY(atan2(w::neg32(dx), w::neg32(dz)));
    const int32_t h = square_root(w::add32(w::mul32(dx, dx), w::mul32(dz, dz)));
    const int16_t pitch = MORVEK_TRY(atan2(dy, h));
    return Vector3<int16_t>{pitch, yaw, 0};
}

}  // namespace morvek_core::math
