#include "assets/codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "assets/format.h"
#include "assets/utf8.h"

namespace morvek_assets::codec {

Error ended_early() { return fail("Binary record ends early"); }
Error bad_byte(std::string_view what, uint8_t value) { return fail(format("Invalid {} byte {}", what, value)); }
Error unknown_variant(uint64_t index) { return fail(format("Unknown variant index {}", index)); }
Error invalid_text() { return fail("Binary record text is not valid UTF-8"); }
Error trailing_bytes(size_t count) { return fail(format("Binary record has {} unexpected trailing bytes", count)); }
Error excessive_count(uint64_t count) {
    return fail(format("Binary record count {} exceeds {} elements", count, kMaxEmptyElements));
}

Error too_large() { return fail("Binary record is too large to decode"); }

bool utf8_valid(const std::string& s) { return utf8::valid(s); }

void detail::unbounded_through_cursor() { std::abort(); }

Error unordered_keys() { return fail("Binary record map keys are not in ascending order"); }
Error repeated_key() { return fail("Binary record map repeats a key"); }
Error unordered_elements() { return fail("Binary record set elements are not in ascending order"); }
Error repeated_element() { return fail("Binary record set repeats an element"); }

Result<uint64_t> Reader::long_varint(unsigned bits) {
    const unsigned max_bytes = (bits + 6) / 7;
    uint64_t value = 0;
    for (unsigned i = 0; i < max_bytes; ++i) {
        if (pos_ >= data_.size()) return ended_early();
        const uint8_t b = data_[pos_++];
        if (i == max_bytes - 1) {
            if (b & 0x80) return fail(format("Variable-length integer longer than {} bytes", max_bytes));
            const unsigned left = bits - 7 * i;
            if ((b >> left) != 0) return fail(format("Variable-length integer exceeds {} bits", bits));
        }
        if (b == 0 && i > 0) return fail("Variable-length integer has a redundant last byte");
        value |= uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return value;
    }
    return fail(format("Variable-length integer longer than {} bytes", max_bytes));
}

namespace {

// How many of the next sixteen bytes (all readable, with room for sixteen
// values at out) are one-byte varints before the first that is not; those
// are widened into out, and so may be some of the rest (written over later).
template <class W>
inline unsigned one_byte_run(const uint8_t* p, W* out) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned mask = unsigned(_mm_movemask_epi8(bytes));
    if constexpr (sizeof(W) == 2) {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
    } else {
        for (int k = 0; k < 16; ++k) out[k] = p[k];
    }
    return unsigned(std::countr_zero(mask | 0x10000u));
#else
    unsigned k = 0;
    while (k < 16 && p[k] < 0x80) {
        out[k] = p[k];
        ++k;
    }
    return k;
#endif
}

// One varint from three readable bytes without a branch on its length;
// false for a redundant last byte, a third byte with bits past 16 or a
// continuation, which the checked reader refuses.
inline bool three_byte_varint(const uint8_t*& p, uint16_t& out) {
    const uint32_t b0 = p[0], b1 = p[1], b2 = p[2];
    const uint32_t c0 = b0 >> 7, c1 = c0 & (b1 >> 7);
    // The second byte counts after a continuation, the third after two.
    const uint32_t v = (b0 & 0x7F) | (((b1 & 0x7F) << 7) & (0u - c0)) | ((b2 << 14) & (0u - c1));
    const uint32_t bad = (c0 & ~c1 & uint32_t(b1 == 0)) | (c1 & uint32_t(b2 == 0 || b2 > 3));
    if (bad) return false;
    out = uint16_t(v);
    p += 1 + c0 + c1;
    return true;
}

// One- and two-byte canonical varints from two readable bytes.
template <class W>
inline bool two_byte_varint(const uint8_t*& p, W& out) {
    const uint8_t b0 = p[0];
    if (b0 < 0x80) {
        out = b0;
        p += 1;
        return true;
    }
    const uint8_t b1 = p[1];
    if (b1 >= 0x80 || b1 == 0) return false;
    out = W(uint64_t(b0 & 0x7F) | uint64_t(b1) << 7);
    p += 2;
    return true;
}

#if defined(__SSE2__)
// Whether the next 64 readable bytes are all one-byte varints; if so they
// are widened into out[0..64). Long runs (an image's blank video memory) go
// through this a cache line at a time.
inline bool one_byte_block(const uint8_t* p, uint16_t* out) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) return false;
    const __m128i zero = _mm_setzero_si128();
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi8(a, zero));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi8(a, zero));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi8(b, zero));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(o + 4, _mm_unpacklo_epi8(c, zero));
    _mm_storeu_si128(o + 5, _mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128(o + 6, _mm_unpacklo_epi8(d, zero));
    _mm_storeu_si128(o + 7, _mm_unpackhi_epi8(d, zero));
    return true;
}
#endif

// A run is looked for only where a one-byte value starts: a list of wider
// values (a sine table, a texture's colours) goes from one value to the next
// without trying a run at each, and blocks of 64 are tried only once a run
// of sixteen has been found.
#if defined(__SSE2__)
// Whether the next 16 readable bytes are eight canonical two-byte varints
// (each first byte with its continuation bit, each second byte without it
// and not zero); if so they go into out[0..8). Tables of angles and
// colours are mostly such values.
inline bool two_byte_block(const uint8_t* p, uint16_t* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(bytes) != 0x5555) return false;
    const __m128i high = _mm_and_si128(bytes, _mm_set1_epi16(int16_t(0xFF00)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0) return false;
    const __m128i low = _mm_and_si128(bytes, _mm_set1_epi16(0x007F));
    const __m128i words = _mm_or_si128(low, _mm_srli_epi16(high, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
    return true;
}
#endif

template <class W>
size_t bulk_varints(const uint8_t* begin, size_t& pos, size_t size, W* out, size_t n) {
    const uint8_t* p = begin + pos;
    const uint8_t* const end = begin + size;
    size_t i = 0;
    while (i < n) {
        if (n - i >= 16 && end - p >= 16 && *p < 0x80) {
            const unsigned run = one_byte_run(p, out + i);
            p += run;
            i += run;
#if defined(__SSE2__)
            if constexpr (sizeof(W) == 2) {
                if (run == 16)
                    while (n - i >= 64 && end - p >= 64 && one_byte_block(p, out + i)) {
                        p += 64;
                        i += 64;
                    }
            }
#endif
            continue;
        }
        if constexpr (sizeof(W) == 2) {
#if defined(__SSE2__)
            if (n - i >= 8 && end - p >= 16 && p[1] < 0x80 && two_byte_block(p, out + i)) {
                p += 16;
                i += 8;
                continue;
            }
#endif
            if (end - p < 3 || !three_byte_varint(p, out[i])) break;
        } else {
            if (end - p < 2 || !two_byte_varint(p, out[i])) break;
        }
        ++i;
    }
    pos = size_t(p - begin);
    return i;
}

}  // namespace

namespace {

// The length of a varint by the bit width of its value (1 to 10 bytes), and
// the continuation bits of its first eight bytes.
constexpr std::array<uint8_t, 65> kVarintLength = [] {
    std::array<uint8_t, 65> out{};
    for (unsigned width = 0; width <= 64; ++width) out[width] = uint8_t(width == 0 ? 1 : (width + 6) / 7);
    return out;
}();
constexpr std::array<uint64_t, 65> kContinuations = [] {
    std::array<uint64_t, 65> out{};
    for (unsigned width = 0; width <= 64; ++width) {
        const unsigned more = std::min<unsigned>(kVarintLength[width], 8) - 1;
        out[width] = more == 0 ? 0 : 0x8080808080808080ull & ((uint64_t(1) << (8 * more)) - 1);
    }
    return out;
}();

// Each 7-bit group of a value below 2^56 in a byte of its own, the low one
// first: 28-bit halves apart, then 14-bit quarters, then the groups.
[[gnu::always_inline]] inline uint64_t spread_groups(uint64_t v) {
    uint64_t g = (v & 0xFFFFFFF) | ((v << 4) & 0x0FFFFFFF00000000);
    g = (g & 0x00003FFF00003FFF) | ((g << 2) & 0x3FFF00003FFF0000);
    return (g & 0x007F007F007F007F) | ((g << 1) & 0x7F007F007F007F00);
}

// The varint of `v`, a value below 2^kBits, at `at`, which has room for the
// longest form of such a value; returns where the form ends. A one-byte
// form is stored as it is; a longer one is made in a register and stored
// whole, with no branch on its length and never past the longest form's
// room: 16-bit values in a 2-byte and a 1-byte store, 32-bit ones in a
// 4-byte and a 1-byte store, wider ones below 2^56 in one 8-byte store.
// Wider values than that, rare, a byte at a time.
template <unsigned kBits>
[[gnu::always_inline]] inline uint8_t* put_varint(uint8_t* at, uint64_t v) {
    constexpr unsigned kMax = (kBits + 6) / 7;
    if (kMax == 1 || v < 0x80) {
        *at = uint8_t(v);
        return at + 1;
    }
    if constexpr (kMax <= 3) {
        const uint32_t u = uint32_t(v);
        const unsigned n = 2 + (kMax == 3 ? unsigned(u >= 0x4000) : 0u);
        const uint32_t groups = (u & 0x7F) | ((u << 1) & 0x7F00) | ((u << 2) & 0x7F0000);
        const uint32_t form = groups | 0x80 | (u >= 0x4000 ? 0x8000u : 0u);
        detail::store_le(at, uint16_t(form));
        if constexpr (kMax == 3) at[2] = uint8_t(form >> 16);
        return at + n;
    } else if constexpr (kMax <= 5) {
        const unsigned width = unsigned(std::bit_width(v));
        const uint64_t form = spread_groups(v) | kContinuations[width];
        detail::store_le(at, uint32_t(form));
        if constexpr (kMax == 5) at[4] = uint8_t(form >> 32);
        return at + kVarintLength[width];
    } else {
        const unsigned width = unsigned(std::bit_width(v));
        if (kMax >= 8 && width <= 56) {
            detail::store_le(at, spread_groups(v) | kContinuations[width]);
            return at + kVarintLength[width];
        }
        while (v >= 0x80) {
            *at++ = uint8_t(v) | 0x80;
            v >>= 7;
        }
        *at++ = uint8_t(v);
        return at;
    }
}

template <class E>
inline uint64_t unsigned_form(E e) {
    if constexpr (std::is_signed_v<E>)
        return zigzag<E>(e);
    else
        return e;
}

#if defined(__SSE2__)
// Eight 16-bit values, zig-zag mapped when signed.
template <class E>
inline __m128i eight_words(const E* p) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (std::is_signed_v<E>)
        return _mm_xor_si128(_mm_slli_epi16(words, 1), _mm_srai_epi16(words, 15));
    else
        return words;
}

// Whether every value of `words` is below 2^7.
inline bool all_one_byte(__m128i words) {
    const __m128i high = _mm_and_si128(words, _mm_set1_epi16(int16_t(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

// Whether every value of `words` is in [2^7, 2^14).
inline bool all_two_byte(__m128i words) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_cmpeq_epi16(_mm_and_si128(words, _mm_set1_epi16(int16_t(0xFF80))), zero);
    const __m128i fits = _mm_cmpeq_epi16(_mm_and_si128(words, _mm_set1_epi16(int16_t(0xC000))), zero);
    return _mm_movemask_epi8(_mm_andnot_si128(one, fits)) == 0xFFFF;
}
#endif

template <class E>
uint8_t* bulk_put_varints(uint8_t* at, const E* p, size_t n) {
    constexpr unsigned kBits = sizeof(E) * 8;
    size_t i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(E) == 2) {
        while (n - i >= 8) {
            const __m128i a = eight_words(p + i);
            if (all_one_byte(a)) {
                if (n - i >= 16) {
                    const __m128i b = eight_words(p + i + 8);
                    if (all_one_byte(b)) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(a, b));
                        at += 16;
                        i += 16;
                        continue;
                    }
                }
                _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(a, a));
                at += 8;
                i += 8;
                continue;
            }
            if (all_two_byte(a)) {
                // The low group with its continuation bit, then the high one.
                const __m128i low = _mm_or_si128(_mm_and_si128(a, _mm_set1_epi16(0x007F)), _mm_set1_epi16(0x0080));
                const __m128i high = _mm_and_si128(_mm_slli_epi16(a, 1), _mm_set1_epi16(0x7F00));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(low, high));
                at += 16;
                i += 8;
                continue;
            }
            for (const size_t end = i + 8; i < end; ++i) at = put_varint<kBits>(at, unsigned_form(p[i]));
        }
    }
#endif
    for (; i < n; ++i) at = put_varint<kBits>(at, unsigned_form(p[i]));
    return at;
}

}  // namespace

uint8_t* detail::put_varints(uint8_t* at, const uint16_t* p, size_t n) { return bulk_put_varints(at, p, n); }
uint8_t* detail::put_varints(uint8_t* at, const int16_t* p, size_t n) { return bulk_put_varints(at, p, n); }
uint8_t* detail::put_varints(uint8_t* at, const uint32_t* p, size_t n) { return bulk_put_varints(at, p, n); }
uint8_t* detail::put_varints(uint8_t* at, const int32_t* p, size_t n) { return bulk_put_varints(at, p, n); }
uint8_t* detail::put_varints(uint8_t* at, const uint64_t* p, size_t n) { return bulk_put_varints(at, p, n); }
uint8_t* detail::put_varints(uint8_t* at, const int64_t* p, size_t n) { return bulk_put_varints(at, p, n); }

size_t Reader::varints(uint16_t* out, size_t n) { return bulk_varints(data_.data(), pos_, data_.size(), out, n); }
size_t Reader::varints(uint32_t* out, size_t n) { return bulk_varints(data_.data(), pos_, data_.size(), out, n); }
size_t Reader::varints(uint64_t* out, size_t n) { return bulk_varints(data_.data(), pos_, data_.size(), out, n); }

Result<std::span<const uint8_t>> Reader::raw(size_t n) {
    if (n > data_.size() - pos_) return ended_early();
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
}

}  // namespace morvek_assets::codec
