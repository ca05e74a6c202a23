// The frame arithmetic behind Matrix::compose() and Matrix::apply_large(),
// inline for the per-update draws that run it for every item and sprite.
// Matrix's own members forward here: one definition.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "assets/wrap.h"
#include "core/math/math.h"

namespace morvek_core::math::matrix {

namespace detail {

namespace w = morvek_assets::wrap;

static_assert(sizeof(Rotation) == 9 * sizeof(int16_t), "a rotation is its nine entries, unpadded");

// Most rotations that are not the identity differ in the first entry; the
// rest is two words and the last entry, never a library call (eighteen
// bytes are not a size the compiler compares inline).
inline bool is_identity(const Rotation& r) {
    if (r[0][0] != 4096) return false;
    uint64_t words[2];
    std::memcpy(words, &r, sizeof words);
    // Entries (0,0) to (1,0), then (1,1) to (2,1): 4096 and three zeros each.
    constexpr uint64_t kWord = 4096;
    return ((words[0] ^ kWord) | (words[1] ^ kWord) | uint64_t(uint16_t(r[2][2] ^ 4096))) == 0;
}

// Below 2^30 in magnitude: apply_large's whole-vector range.
inline bool small(int32_t c) { return c > -(1 << 30) && c < (1 << 30); }
inline bool small(const Vector3<int32_t>& v) { return small(v.x) && small(v.y) && small(v.z); }

inline int32_t row_low(const std::array<int16_t, 3>& row, int64_t x, int64_t y, int64_t z) {
    return w::to_i32((int64_t(row[0]) * x + int64_t(row[1]) * y + int64_t(row[2]) * z) >> 12);
}

// apply_large() of a vector with a component of 2^30 or more in magnitude,
// out of line: positions that far out are rare.
Vector3<int32_t> apply_split(const Matrix& m, const Vector3<int32_t>& v);

// A frame's bytes: the nine entries, two of padding, the translation.
static_assert(sizeof(Matrix) == 32 && offsetof(Matrix, translation) == 20, "a frame is 32 bytes");
static_assert(std::endian::native == std::endian::little, "entries pack into words low first");
using Halves = uint64_t __attribute__((vector_size(16)));

// Entry (r, k) of the product, saturated to 16 bits.
[[gnu::always_inline]] inline int16_t product(const Rotation& p, const Rotation& c, size_t r, size_t k) {
    return w::sat16((int64_t(p[r][0]) * c[0][k] + int64_t(p[r][1]) * c[1][k] + int64_t(p[r][2]) * c[2][k]) >> 12);
}

[[gnu::always_inline]] inline uint64_t pack(int16_t a, int16_t b, int16_t c, int16_t d) {
    return uint64_t(uint16_t(a)) | uint64_t(uint16_t(b)) << 16 | uint64_t(uint16_t(c)) << 32 |
           uint64_t(uint16_t(d)) << 48;
}

// A frame made of its entries, four to a word, and translation as two
// whole 16-byte halves from registers: one written entry by entry and then
// copied would wait on its narrow stores. The padding is zero.
[[gnu::always_inline]] inline Matrix assemble(uint64_t first, uint64_t second, int16_t last, const Vector3<int32_t>& t) {
    const Halves low = {first, second};
    const Halves high = {uint64_t(uint16_t(last)) | uint64_t(uint32_t(t.x)) << 32,
                         uint64_t(uint32_t(t.y)) | uint64_t(uint32_t(t.z)) << 32};
    Matrix out;
    std::memcpy(static_cast<void*>(&out), &low, sizeof low);
    std::memcpy(reinterpret_cast<char*>(&out) + sizeof low, &high, sizeof high);
    return out;
}

#if defined(__x86_64__)
// Entries within ±16384 keep each product below 2^28 and a row's three
// below 2^31: the sums are exact in 32 bits, and the pairwise multiply-add
// never meets its one overflow (two products of -32768 · -32768).
constexpr int16_t kNarrowEntry = 16384;

[[gnu::always_inline]] inline bool narrow(const Rotation& r) {
    __m128i first;
    std::memcpy(&first, &r, sizeof first);
    const __m128i high = _mm_cmpgt_epi16(first, _mm_set1_epi16(kNarrowEntry));
    const __m128i low = _mm_cmplt_epi16(first, _mm_set1_epi16(int16_t(-kNarrowEntry)));
    return _mm_movemask_epi8(_mm_or_si128(high, low)) == 0 && r[2][2] <= kNarrowEntry && r[2][2] >= -kNarrowEntry;
}

// The first eight entries of the product of two narrow rotations, as
// product() gives them, in the two words assemble() takes: each entry's
// first two products as one multiply-add, the third as another, shifted
// down and saturated to 16 bits four at a time. The factors' pairs are
// shuffled into place from two loads: gathered entry by entry they cost
// more than the products.
[[gnu::always_inline]] inline void narrow_product(const Rotation& p, const Rotation& c, uint64_t& first,
                                                  uint64_t& second) {
    // Entries 0 to 7 of each, as eight 16-bit lanes; entry 8 apart.
    __m128i pe, ce;
    std::memcpy(&pe, &p, sizeof pe);
    std::memcpy(&ce, &c, sizeof ce);
    // The parent's row pairs (p[r][0], p[r][1]) for rows 0 to 2, and its
    // third entries alone: (p[r][2], 0).
    const __m128i rows =
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(pe, _mm_srli_si128(pe, 6)), _mm_srli_si128(pe, 12));
    const __m128i thirds = _mm_setr_epi32(uint16_t(p[0][2]), uint16_t(p[1][2]), uint16_t(p[2][2]), 0);
    // The child's column pairs (c[0][k], c[1][k]) for columns 0 to 2, and
    // its last row alone: (c[2][k], 0).
    const __m128i columns = _mm_unpacklo_epi16(ce, _mm_srli_si128(ce, 6));
    const __m128i last = _mm_insert_epi16(_mm_unpacklo_epi16(_mm_srli_si128(ce, 12), _mm_setzero_si128()), c[2][2], 4);
    // Entries (0,0) (0,1) (0,2) (1,0), then (1,1) (1,2) (2,0) (2,1).
    constexpr int kLowRows = _MM_SHUFFLE(1, 0, 0, 0), kLowColumns = _MM_SHUFFLE(0, 2, 1, 0);
    constexpr int kHighRows = _MM_SHUFFLE(2, 2, 1, 1), kHighColumns = _MM_SHUFFLE(1, 0, 2, 1);
    const __m128i low =
        _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(rows, kLowRows), _mm_shuffle_epi32(columns, kLowColumns)),
                      _mm_madd_epi16(_mm_shuffle_epi32(thirds, kLowRows), _mm_shuffle_epi32(last, kLowColumns)));
    const __m128i high =
        _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(rows, kHighRows), _mm_shuffle_epi32(columns, kHighColumns)),
                      _mm_madd_epi16(_mm_shuffle_epi32(thirds, kHighRows), _mm_shuffle_epi32(last, kHighColumns)));
    const __m128i entries = _mm_packs_epi32(_mm_srai_epi32(low, 12), _mm_srai_epi32(high, 12));
    first = uint64_t(_mm_cvtsi128_si64(entries));
    second = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(entries, entries)));
}

// compose() where both rotations are narrow and the child's translation
// lies below 2^30 in magnitude, the whole frame in lanes from four loads;
// false, with `out` untouched, for any other frame. The rotation is
// narrow_product()'s with entry (2,2) in a lane of its own. Each
// translation row is row_low() of the child's translation split at bit
// 15, x = 2^15·h + l with l in [0, 2^15): both sums of products are
// exact in 32 bits for narrow rows (below 3·2^29), and (2^15·A + B) >> 12
// is 8·A + (B >> 12), cut to 32 bits as row_low() cuts it. An identity
// factor takes the lanes too: its products are the other factor's
// entries exactly, and a branch on it cost more time than it saved. The
// padding (bytes 18 and 19) is read, never used, and written as zero.
[[gnu::always_inline]] inline bool lanes_compose(const Matrix& parent, const Matrix& child, Matrix& out) {
    const auto* pb = reinterpret_cast<const char*>(&parent);
    const auto* cb = reinterpret_cast<const char*>(&child);
    // Entries 0 to 7, then entry 8, the padding and the translation.
    const __m128i pe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
    const __m128i ph = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + 16));
    const __m128i ce = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb));
    const __m128i ch = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + 16));
    // Narrow: e + 16384 as an unsigned 16-bit value at most 32768, where
    // the saturated difference below is zero. (p22, padding) and (c22,
    // padding): only the entries' bytes count.
    const __m128i zero = _mm_setzero_si128();
    const auto excess = [](__m128i v) __attribute__((always_inline)) {
        return _mm_subs_epu16(_mm_add_epi16(v, _mm_set1_epi16(kNarrowEntry)), _mm_set1_epi16(int16_t(0x8000)));
    };
    // The child's translation (x, y, z, 0): small() lane by lane, each
    // coordinate plus 2^30 above 0.
    const __m128i t = _mm_srli_si128(ch, 4);
    const __m128i fits = _mm_and_si128(_mm_cmpeq_epi16(_mm_or_si128(excess(pe), excess(ce)), zero),
                                       _mm_cmpgt_epi32(_mm_add_epi32(t, _mm_set1_epi32(1 << 30)), zero));
    constexpr int kLastEntries = 0x33;
    const int lasts = _mm_movemask_epi8(_mm_cmpeq_epi16(excess(_mm_unpacklo_epi32(ph, ch)), zero));
    if (_mm_movemask_epi8(fits) != 0xFFFF || (lasts & kLastEntries) != kLastEntries) return false;

    // The parent's row pairs (p[r][0], p[r][1]) and its third entries
    // (p[r][2], any) in lanes 0 to 2; whatever pairs with an entry of its
    // own is multiplied by a zero lane.
    const __m128i pairs = _mm_unpacklo_epi32(pe, _mm_srli_si128(pe, 6));  // R0, R1, (p02, p10), (p12, p20)
    const __m128i rows = _mm_unpacklo_epi64(pairs, _mm_srli_si128(pe, 12));
    const __m128i thirds = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(pairs), _mm_castsi128_ps(ph), _MM_SHUFFLE(0, 0, 3, 2)));
    // The child's column pairs (c[0][k], c[1][k]) and its last row (c[2][k], 0).
    const __m128i columns = _mm_unpacklo_epi16(ce, _mm_srli_si128(ce, 6));
    const __m128i last =
        _mm_unpacklo_epi16(_mm_insert_epi16(_mm_srli_si128(ce, 12), child.rotation[2][2], 2), zero);
    constexpr int kLowRows = _MM_SHUFFLE(1, 0, 0, 0), kLowColumns = _MM_SHUFFLE(0, 2, 1, 0);
    constexpr int kHighRows = _MM_SHUFFLE(2, 2, 1, 1), kHighColumns = _MM_SHUFFLE(1, 0, 2, 1);
    const auto sums = [&](__m128i r, __m128i c, __m128i r3, __m128i c3) __attribute__((always_inline)) {
        return _mm_add_epi32(_mm_madd_epi16(r, c), _mm_madd_epi16(r3, c3));
    };
    const __m128i low = sums(_mm_shuffle_epi32(rows, kLowRows), _mm_shuffle_epi32(columns, kLowColumns),
                             _mm_shuffle_epi32(thirds, kLowRows), _mm_shuffle_epi32(last, kLowColumns));
    const __m128i high = sums(_mm_shuffle_epi32(rows, kHighRows), _mm_shuffle_epi32(columns, kHighColumns),
                              _mm_shuffle_epi32(thirds, kHighRows), _mm_shuffle_epi32(last, kHighColumns));
    // Lane k pairs row k with column k: lane 2 is entry (2,2).
    const __m128i diagonal = sums(rows, columns, thirds, last);
    const __m128i entries = _mm_packs_epi32(_mm_srai_epi32(low, 12), _mm_srai_epi32(high, 12));
    const int corner = _mm_extract_epi16(_mm_packs_epi32(_mm_srai_epi32(diagonal, 12), diagonal), 2);

    // The translation's halves as 16-bit pairs: (hx, hy), (hz, 0), (lx, ly), (lz, 0).
    const __m128i halves = _mm_packs_epi32(_mm_srai_epi32(t, 15), _mm_and_si128(t, _mm_set1_epi32(0x7FFF)));
    const __m128i upper = sums(rows, _mm_shuffle_epi32(halves, _MM_SHUFFLE(0, 0, 0, 0)), thirds,
                               _mm_shuffle_epi32(halves, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128i lower = sums(rows, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 2, 2, 2)), thirds,
                               _mm_shuffle_epi32(halves, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128i moved = _mm_add_epi32(_mm_slli_epi32(upper, 3), _mm_srai_epi32(lower, 12));
    const __m128i translation = _mm_add_epi32(moved, _mm_srli_si128(ph, 4));
    // Entry 8 and zero padding in the first four bytes, the translation after.
    const __m128i second = _mm_or_si128(_mm_slli_si128(translation, 4), _mm_cvtsi32_si128(corner));
    std::memcpy(static_cast<void*>(&out), &entries, sizeof entries);
    std::memcpy(reinterpret_cast<char*>(&out) + sizeof entries, &second, sizeof second);
    return true;
}
#endif

}  // namespace detail

#if defined(__x86_64__)
// Whether every entry lies within ±16384, where products sum exactly in
// 32-bit lanes.
[[gnu::always_inline]] inline bool narrow_rotation(const Rotation& r) { return detail::narrow(r); }
#endif

// Matrix::apply_large().
[[gnu::always_inline]] inline Vector3<int32_t> apply_large(const Matrix& m, const Vector3<int32_t>& v) {
    using namespace detail;
    const Rotation& rotation = m.rotation;
    // Below 2^30 the high parts keep their 16 bits, and 32768·h is a multiple
    // of 4096: the split sum is the whole product shifted, cut to 32 bits.
    if (small(v))
        return {row_low(rotation[0], v.x, v.y, v.z), row_low(rotation[1], v.x, v.y, v.z),
                row_low(rotation[2], v.x, v.y, v.z)};
    return detail::apply_split(m, v);
}

// The translation of compose(parent, child), for the tests that need only
// where the child's origin lands.
[[gnu::always_inline]] inline Vector3<int32_t> composed_translation(const Matrix& parent, const Matrix& child) {
    using namespace detail;
    // An identity parent also moves a translation below 2^30 by itself.
    const Vector3<int32_t> moved = is_identity(parent.rotation) && small(child.translation)
                                       ? child.translation
                                       : apply_large(parent, child.translation);
    return {w::add32(parent.translation.x, moved.x), w::add32(parent.translation.y, moved.y),
            w::add32(parent.translation.z, moved.z)};
}

// Matrix::compose().
[[gnu::always_inline]] inline Matrix compose(const Matrix& parent, const Matrix& child) {
    using namespace detail;
#if defined(__x86_64__)
    {
        Matrix out;
        if (lanes_compose(parent, child, out)) return out;
    }
#endif
    // An identity factor contributes its other factor's entries times 4096,
    // shifted back by 12: that entry exactly.
    const bool plain_parent = is_identity(parent.rotation);
    const bool plain_child = is_identity(child.rotation);
    const Rotation& p = parent.rotation;
    const Rotation& c = child.rotation;
    uint64_t first, second;
    int16_t last;
    if (plain_child || plain_parent) {
        const Rotation& kept = plain_child ? p : c;
        std::memcpy(&first, &kept, sizeof first);
        std::memcpy(&second, reinterpret_cast<const char*>(&kept) + sizeof first, sizeof second);
        last = kept[2][2];
#if defined(__x86_64__)
    } else if (narrow(p) && narrow(c)) {
        narrow_product(p, c, first, second);
        last = product(p, c, 2, 2);
#endif
    } else {
        first = pack(product(p, c, 0, 0), product(p, c, 0, 1), product(p, c, 0, 2), product(p, c, 1, 0));
        second = pack(product(p, c, 1, 1), product(p, c, 1, 2), product(p, c, 2, 0), product(p, c, 2, 1));
        last = product(p, c, 2, 2);
    }
    return assemble(first, second, last, composed_translation(parent, child));
}

}  // namespace morvek_core::math::matrix
