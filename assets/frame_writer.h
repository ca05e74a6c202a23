// Writes the values of a rewind frame in their compact binary form (codec.h),
// taking unchanged parts from the previous frame instead of encoding them
// again. A frame is taken at every update and most of the state (the
// mission's tables, the scene models of everything standing still, the
// actors' bones at rest) does not change between two of them.
//
// A part is unchanged when its bytes in memory equal those it had when the
// previous frame wrote it: for a value of a trivially copyable type the bytes
// fix the value and so its form, which is then copied from where the previous
// frame holds it. A value with lists, texts or options inside is unchanged
// when each of those holds the same bytes in turn.
//
// Each value of the frame, each record, list or option inside a list, and
// each field of a walked record that holds lists or is a large record, is
// first compared whole with a copy kept of it (an option of such a value
// through the value's copy alone); one that changed is walked field by
// field and element by element for a few frames, then compared whole again
// (later the longer it keeps changing). Lists of trivially copyable records
// are compared the same way with the bytes kept of them, and while they
// change a block at a time, runs of unchanged elements copied at once; a
// trivially copyable record that changed copies its unchanged fields (in a
// list, the fields of its large records too) and encodes the others into
// one reservation of the stage (a scene model whose frames were recomputed
// keeps the forms of its parent, its local offset and its tail). Small
// fields of a walked record in a row are written into one reservation too.
// Equal values whose bytes differ (padding, an empty option's leftovers,
// zero and minus zero) are only encoded again, so the frame is always byte
// for byte the value's form.
//
//     memo.begin(frame, previous.bytes);  // previous: the frame finished last
//     memo.value(game.roster);            // ...every value, in order
//     memo.finish();                      // this frame is the next previous
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>  // SSSE3 and below, all the memo uses: <immintrin.h> costs half a second a file
#endif

#include "assets/change_stamp.h"
#include "assets/codec.h"
#include "assets/frame_writer_move.h"
#include "assets/stamped_list.h"
#include "assets/tracked.h"

namespace morvek_assets::checkpoint {

namespace memo {

template <class T>
inline constexpr bool kPlain = std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>;

// A list of trivially copyable elements.
template <class T>
inline constexpr bool kPlainList = false;
template <class E, class A>
inline constexpr bool kPlainList<std::vector<E, A>> = kPlain<E>;

// A value held in one shared allocation that is never written while
// another holder keeps it (a Frozen value): its form is fixed by the
// allocation.
template <class V>
concept Identified = requires(const V& v) {
    { v.identity() } -> std::same_as<std::shared_ptr<const void>>;
};

// An option's or a list's value type; void for other types.
template <class V, class = void>
struct value_of {
    using type = void;
};
template <class V>
struct value_of<V, std::void_t<typename V::value_type>> {
    using type = typename V::value_type;
};

// Whether a record names a stamped list among its fields' types.
template <class V>
constexpr bool holds_stamped_list() {
    if constexpr (requires(const V& v) {
                      V::field_types([](auto) {});
                      { v.morvek_fields_owner_() } -> std::same_as<V>;
                  }) {
        bool any = false;
        V::field_types([&]<class F>(std::type_identity<F>) {
            any = any || is_stamped_list<std::remove_cvref_t<F>>::value;
        });
        return any;
    } else {
        return false;
    }
}

// Values compared whole with a copy kept of them before they are walked:
// those whose walk keeps nothing in their own place (a trivially copyable
// value or a list of them keeps its bytes there instead). An option of such
// a value (a roster slot's actor) is not: its walk comes to the value, which
// keeps the one copy. Nor is a record that holds a stamped list (the
// collision table, the effects): its walk tells the list's unchanged
// elements by their stamps without reading them, where the comparison would
// read them all, every frame the record stays as it was.
template <class V>
struct kept_whole
    : std::bool_constant<!kPlain<V> && !std::is_same_v<V, bool> && !codec::CustomBinary<V> &&
                         !codec::is_shared<V>::value && !is_stamped_list<V>::value && !holds_stamped_list<V>() &&
                         std::is_copy_constructible_v<V> &&
                         std::is_copy_assignable_v<V> && !kPlainList<V> &&
                         !std::conjunction_v<codec::is_optional<V>, kept_whole<typename value_of<V>::type>> &&
                         (codec::Record<V> || codec::is_vector<V>::value || codec::is_optional<V>::value ||
                          codec::is_array<V>::value || codec::is_map<V>::value || codec::is_variant<V>::value ||
                          std::is_same_v<V, std::string>)> {};

// Whether the n bytes at x and y differ, 0 < n <= 8: two loads of a width
// that overlap, never a byte at a time.
[[gnu::always_inline]] inline uint64_t short_diff(const uint8_t* x, const uint8_t* y, size_t n) {
    const auto words = [&]<class W>(W) -> uint64_t {
        W x0, y0, x1, y1;
        std::memcpy(&x0, x, sizeof(W));
        std::memcpy(&y0, y, sizeof(W));
        std::memcpy(&x1, x + n - sizeof(W), sizeof(W));
        std::memcpy(&y1, y + n - sizeof(W), sizeof(W));
        return uint64_t((x0 ^ y0) | (x1 ^ y1));
    };
    if (n >= 4) return words(uint32_t());
    if (n >= 2) return words(uint16_t());
    return uint64_t(*x ^ *y);
}

// Whether n bytes are equal; short runs without a library call, eight bytes
// at a time and the tail as the last eight.
[[gnu::always_inline]] inline bool equal_bytes(const void* a, const void* b, size_t n) {
    if (n > 64) return std::memcmp(a, b, n) == 0;
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    if (n < 8) return n == 0 || short_diff(x, y, n) == 0;
    uint64_t diff = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t p, q;
        std::memcpy(&p, x + i, 8);
        std::memcpy(&q, y + i, 8);
        diff |= p ^ q;
    }
    if (i < n) {
        uint64_t p, q;
        std::memcpy(&p, x + n - 8, 8);
        std::memcpy(&q, y + n - 8, 8);
        diff |= p ^ q;
    }
    return diff == 0;
}

// The same for a size known when compiling, unrolled and inlined: records
// are compared by the thousand each frame.
template <size_t N>
[[gnu::always_inline]] inline bool equal_fixed(const void* a, const void* b) {
    if constexpr (N > 256) {
        return std::memcmp(a, b, N) == 0;
    } else {
        const auto* x = static_cast<const uint8_t*>(a);
        const auto* y = static_cast<const uint8_t*>(b);
        size_t i = 0;
#if defined(__SSE2__)
        if constexpr (N >= 16) {
            __m128i wide = _mm_setzero_si128();
            for (; i + 16 <= N; i += 16)
                wide = _mm_or_si128(wide, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)),
                                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i))));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) != 0xFFFF) return false;
        }
#endif
        // The tail, shorter than 16 bytes where the wide compare ran: the
        // last 16 bytes again, or a word or two that overlap.
        if constexpr (N == 0) {
            return true;
        } else if constexpr (N <= 8) {
            return short_diff(x, y, N) == 0;
        } else {
#if defined(__SSE2__)
            if constexpr (N >= 16) {
                if constexpr (N % 16 == 0) return true;
                const __m128i tail = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + N - 16)),
                                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + N - 16)));
                return _mm_movemask_epi8(_mm_cmpeq_epi8(tail, _mm_setzero_si128())) == 0xFFFF;
            }
#endif
            return equal_bytes(x + i, y + i, N - i);
        }
    }
}

// Whether two values hold the same bytes throughout, and so have the same
// binary form; false wherever that cannot be told (a form of the type's own,
// a field that is not a member of the record, a shared value, which a copy
// shares rather than holds).
template <class T>
bool same_bytes(const T& a, const T& b);

template <class T, size_t... I>
bool same_elements(const T& a, const T& b, std::index_sequence<I...>) {
    return (same_bytes(std::get<I>(a), std::get<I>(b)) && ...);
}

template <class V>
bool same_fields(const V& a, const V& b) {
    bool same = true;
    const auto* base = reinterpret_cast<const uint8_t*>(&a);
    V::fields(a, [&](const char*, const auto& field) {
        if (!same) return;
        using F = std::remove_cvref_t<decltype(field)>;
        const auto* at = reinterpret_cast<const uint8_t*>(&field);
        if (at < base || at + sizeof(F) > base + sizeof(V)) {
            same = false;
            return;
        }
        const F& other = *reinterpret_cast<const F*>(reinterpret_cast<const uint8_t*>(&b) + (at - base));
        same = same_bytes(field, other);
    });
    return same;
}

template <class T>
bool same_bytes(const T& a, const T& b) {
    using V = std::remove_cv_t<T>;
    if constexpr (kPlain<V>) {
        return equal_fixed<sizeof(V)>(&a, &b);
    } else if constexpr (std::is_same_v<V, bool>) {
        return a == b;
    } else if constexpr (is_tracked<V>::value) {
        return same_bytes(*a, *b);
    } else if constexpr (codec::CustomBinary<V>) {
        return false;
    } else if constexpr (std::is_same_v<V, std::string>) {
        return a == b;
    } else if constexpr (codec::is_vector<V>::value) {
        using E = typename V::value_type;
        if (a.size() != b.size()) return false;
        if constexpr (std::is_same_v<E, bool>) {
            return a == b;
        } else if constexpr (kPlain<E>) {
            return a.empty() || equal_bytes(a.data(), b.data(), a.size() * sizeof(E));
        } else {
            for (size_t i = 0; i < a.size(); ++i)
                if (!same_bytes(a[i], b[i])) return false;
            return true;
        }
    } else if constexpr (codec::is_array<V>::value) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!same_bytes(a[i], b[i])) return false;
        return true;
    } else if constexpr (codec::is_optional<V>::value) {
        if (bool(a) != bool(b)) return false;
        return !a || same_bytes(*a, *b);
    } else if constexpr (codec::is_map<V>::value) {
        if (a.size() != b.size()) return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (!same_bytes(x->first, y->first) || !same_bytes(x->second, y->second)) return false;
        return true;
    } else if constexpr (codec::is_pair<V>::value || codec::is_tuple<V>::value) {
        return same_elements(a, b, std::make_index_sequence<std::tuple_size_v<V>>{});
    } else if constexpr (codec::is_variant<V>::value) {
        if (a.index() != b.index()) return false;
        return std::visit(
            [&](const auto& x) {
                using X = std::remove_cvref_t<decltype(x)>;
                return same_bytes(x, *std::get_if<X>(&b));
            },
            a);
    } else if constexpr (codec::Record<V>) {
        return same_fields(a, b);
    } else {
        return false;
    }
}


// Room past a value's longest form that the quick writers below may store
// into.
inline constexpr size_t kSlack = 16;

// The LEB128 form of `z` at `at`. A byte at a time: written inline in each
// field's place, each loop learns its field's usual length, which measured
// faster than a form made in a register without a branch.
[[gnu::always_inline]] inline uint8_t* put_varint(uint8_t* at, uint64_t z) {
    while (z >= 0x80) {
        *at++ = uint8_t(z) | 0x80;
        z >>= 7;
    }
    *at++ = uint8_t(z);
    return at;
}

#if defined(__x86_64__) || defined(__i386__)
// Eight 16-bit values (signed ones zig-zag mapped) of which none takes three
// bytes, in one go: each value's one- or two-byte form made in its lane,
// then the lanes' bytes closed up by a shuffle picked by which values take
// one byte.
struct WordShuffles {
    alignas(16) uint8_t order[256][16];
    uint8_t length[256];
};
inline constexpr WordShuffles kWordShuffles = [] {
    WordShuffles t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned k = 0;
        for (unsigned i = 0; i < 8; ++i) {
            t.order[mask][k++] = uint8_t(2 * i);
            if (((mask >> i) & 1) == 0) t.order[mask][k++] = uint8_t(2 * i + 1);
        }
        t.length[mask] = uint8_t(k);
        for (; k < 16; ++k) t.order[mask][k] = 0x80;
    }
    return t;
}();

// Whether the processor shuffles bytes (SSSE3).
inline const bool kByteShuffle = [] {
#if defined(__SSSE3__)
    return true;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
#endif
}();

// The forms of p[0..8) at `at` (16 bytes of room); null, nothing written,
// when one of them takes three bytes.
template <bool kSigned>
__attribute__((target("ssse3"))) inline uint8_t* put_eight_words(uint8_t* at, const void* p) {
    const __m128i v = _mm_loadu_si128(static_cast<const __m128i*>(p));
    const __m128i z = kSigned ? _mm_xor_si128(_mm_slli_epi16(v, 1), _mm_srai_epi16(v, 15)) : v;
    const __m128i zero = _mm_setzero_si128();
    const __m128i short_enough = _mm_cmpeq_epi16(_mm_and_si128(z, _mm_set1_epi16(int16_t(0xC000))), zero);
    if (_mm_movemask_epi8(short_enough) != 0xFFFF) return nullptr;
    const __m128i one_byte = _mm_cmpeq_epi16(_mm_and_si128(z, _mm_set1_epi16(int16_t(0xFF80))), zero);
    const __m128i low = _mm_or_si128(_mm_and_si128(z, _mm_set1_epi16(0x7F)), _mm_andnot_si128(one_byte, _mm_set1_epi16(0x80)));
    const __m128i lanes = _mm_or_si128(low, _mm_slli_epi16(_mm_srli_epi16(z, 7), 8));
    const unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(one_byte, zero))) & 0xFF;
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kWordShuffles.order[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(lanes, order));
    return at + kWordShuffles.length[mask];
}
#endif

// The forms of n 16-bit integers, eight at a time where the processor can.
template <class E>
[[gnu::always_inline]] inline uint8_t* put_words(uint8_t* at, const E* p, size_t n) {
    size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (kByteShuffle) {
        for (; i + 8 <= n; i += 8) {
            uint8_t* end = put_eight_words<std::is_signed_v<E>>(at, p + i);
            if (end == nullptr) break;
            at = end;
        }
    }
#endif
    for (; i < n; ++i) {
        if constexpr (std::is_signed_v<E>)
            at = put_varint(at, codec::zigzag<E>(p[i]));
        else
            at = put_varint(at, p[i]);
    }
    return at;
}

// Whether a record is nothing but 16-bit integers of type W one after
// another (a point of a pose's angles), so that a list of them is one run.
template <class E, class W>
bool flat_words() {
    if constexpr (!codec::Record<E> || sizeof(E) % 2 != 0) {
        return false;
    } else {
        static const bool flat = [] {
            const E e{};
            const auto* base = reinterpret_cast<const uint8_t*>(&e);
            size_t next = 0;
            bool in_order = true;
            E::fields(e, [&](const char*, const auto& field) {
                using F = std::remove_cvref_t<decltype(field)>;
                in_order = in_order && std::is_same_v<F, W> &&
                           size_t(reinterpret_cast<const uint8_t*>(&field) - base) == next;
                next += 2;
            });
            return in_order && next == sizeof(E);
        }();
        return flat;
    }
}

// Writes the form of a value whose longest form is known (codec.h's rules)
// at `at`, with room for it and kSlack more; returns where it ends. Integers,
// options, arrays and records of them are written here, field after field
// inline; anything else through the codec's own writer.
template <class T>
[[gnu::always_inline]] inline uint8_t* quick(uint8_t* at, const T& v) {
    using V = std::remove_cv_t<T>;
    if constexpr (codec::CustomBinary<V>) {
        codec::detail::Cursor c{at};
        codec::detail::put(c, v);
        return c.at;
    } else if constexpr (std::is_same_v<V, bool>) {
        *at = v ? 1 : 0;
        return at + 1;
    } else if constexpr (std::is_integral_v<V> && sizeof(V) == 1) {
        *at = static_cast<uint8_t>(v);
        return at + 1;
    } else if constexpr (std::is_integral_v<V> && std::is_unsigned_v<V>) {
        return put_varint(at, v);
    } else if constexpr (std::is_integral_v<V>) {
        return put_varint(at, codec::zigzag<V>(v));
    } else if constexpr (codec::Enumeration<V>) {
        // A negative variant of a signed enumeration widens to 64 bits.
        using U = std::underlying_type_t<V>;
        return put_varint(at, static_cast<uint64_t>(static_cast<U>(v)));
    } else if constexpr (codec::is_array<V>::value) {
        using Flat = codec::detail::flat_integers<V>;
        if constexpr (Flat::count >= 8 && (std::is_same_v<typename Flat::type, int16_t> ||
                                           std::is_same_v<typename Flat::type, uint16_t>)) {
            // Rotations and other runs of 16-bit integers.
            return put_words(at, reinterpret_cast<const typename Flat::type*>(v.data()), Flat::count);
        } else {
            for (const auto& e : v) at = quick(at, e);
            return at;
        }
    } else if constexpr (codec::is_optional<V>::value) {
        if (!v) {
            *at = 0;
            return at + 1;
        }
        *at = 1;
        return quick(at + 1, *v);
    } else if constexpr (codec::is_pair<V>::value) {
        at = quick(at, v.first);
        return quick(at, v.second);
    } else if constexpr (codec::Record<V> && !std::is_same_v<V, std::string> && !codec::is_vector<V>::value &&
                         !codec::is_map<V>::value && !codec::is_set<V>::value && !codec::is_tuple<V>::value &&
                         !codec::is_variant<V>::value && !codec::is_shared<V>::value) {
        V::fields(v, [&](const char*, const auto& field) __attribute__((always_inline)) { at = quick(at, field); });
        return at;
    } else {
        codec::detail::Cursor c{at};
        codec::detail::put(c, v);
        return c.at;
    }
}

// The same with every field's writer inlined into one function.
template <class T>
[[gnu::flatten]] uint8_t* quick_flat(uint8_t* at, const T& v) {
    return quick(at, v);
}

// A record's form in straight-line code, as `quick` writes it, and where
// each of its fields' forms ends from its start.
template <class E>
[[gnu::flatten]] uint8_t* quick_fields(uint8_t* at, const E& e, uint32_t* ends) {
    uint8_t* const start = at;
    E::fields(e, [&](const char*, const auto& field) {
        at = quick(at, field);
        *ends++ = uint32_t(at - start);
    });
    return at;
}

// Which bytes of two N-byte records differ, bit k for byte k: a changed
// record's leaves told apart by one pass of wide compares, then a bit test
// each, rather than a compare each.
template <size_t N>
struct ByteDiff {
    static constexpr size_t kWords = (N + 63) / 64;
    uint64_t bits[kWords] = {};

    // Sets the `count` (at most 16) bits of `d` from bit `at` on.
    [[gnu::always_inline]] void put(size_t at, uint64_t d) {
        bits[at / 64] |= d << (at % 64);
        if (at % 64 > 48 && at / 64 + 1 < kWords) bits[at / 64 + 1] |= d >> (64 - at % 64);
    }
    // Whether no byte of [offset, offset + size) differs.
    [[gnu::always_inline]] bool none(size_t offset, size_t size) const {
        const size_t end = offset + size;
        for (size_t w = offset / 64; w * 64 < end; ++w) {
            uint64_t m = bits[w];
            if (w == offset / 64) m &= ~uint64_t(0) << (offset % 64);
            if (end < (w + 1) * 64) m &= ~uint64_t(0) >> ((w + 1) * 64 - end);
            if (m != 0) return false;
        }
        return true;
    }
};

// Bit k: whether byte k of the word is not zero.
[[gnu::always_inline]] inline uint64_t nonzero_bytes(uint64_t x) {
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    return ((x & 0x0101010101010101u) * 0x0102040810204080u) >> 56;
}

// The portable form: eight bytes at a time, the tail byte by byte.
template <size_t N>
ByteDiff<N> byte_diff_portable(const uint8_t* a, const uint8_t* b) {
    ByteDiff<N> out;
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        out.put(i, nonzero_bytes(x ^ y));
    }
    for (; i < N; ++i)
        if (a[i] != b[i]) out.bits[i / 64] |= uint64_t(1) << (i % 64);
    return out;
}

template <size_t N>
[[gnu::always_inline]] inline ByteDiff<N> byte_diff(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    if constexpr (N >= 16) {
        ByteDiff<N> out;
        const auto differ = [&](size_t at) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
            return uint64_t(~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu);
        };
        size_t i = 0;
        for (; i + 16 <= N; i += 16) out.put(i, differ(i));
        // The tail again as the last 16 bytes, the bytes already seen shifted out.
        if constexpr (N % 16 != 0) out.put(i, differ(N - 16) >> (16 - N % 16));
        return out;
    }
#endif
    return byte_diff_portable<N>(a, b);
}

// Records that `quick` writes field by field; those of kSplit bytes or more
// have their fields walked in turn as a record's leaves.
inline constexpr size_t kSplit = 32;
template <class V>
inline constexpr bool kInlineRecord =
    codec::Record<V> && !codec::CustomBinary<V> && !std::is_same_v<V, std::string> && !codec::is_vector<V>::value &&
    !codec::is_map<V>::value && !codec::is_set<V>::value && !codec::is_tuple<V>::value &&
    !codec::is_variant<V>::value && !codec::is_shared<V>::value;

// Runs `f(leaf, offset)` on each field of a record in order, the fields of
// fields that are records themselves in their place: the parts whose forms
// follow one another in the record's form. `offset`: where the leaf lies in
// `base`'s bytes, or SIZE_MAX for one outside them.
template <class V, class F>
[[gnu::always_inline]] inline void each_leaf(const V& v, const uint8_t* base, size_t size, F& f) {
    V::fields(v, [&](const char*, const auto& field) {
        using L = std::remove_cvref_t<decltype(field)>;
        if constexpr (kInlineRecord<L> && sizeof(L) >= kSplit) {
            each_leaf(field, base, size, f);
        } else {
            const size_t offset = size_t(reinterpret_cast<const uint8_t*>(&field) - base);
            f(field, sizeof(L) <= size && offset <= size - sizeof(L) ? offset : SIZE_MAX);
        }
    });
}

// The number of a record's leaves.
template <class V>
size_t leaf_count(const V& v) {
    size_t n = 0;
    auto count = [&](const auto&, size_t) { ++n; };
    each_leaf(v, reinterpret_cast<const uint8_t*>(&v), sizeof(V), count);
    return n;
}

}  // namespace memo

class FrameWriter {
public:
    // Starts a frame appended to `frame`. `previous` must be the bytes of the
    // frame that the last `finish` closed, unchanged; a frame begun and never
    // finished is forgotten, and nothing is taken from it.
    void begin(codec::Writer& frame, std::span<const uint8_t> previous) {
        frame_ = &frame;
        previous_ = previous;
        writing_ = ++frames_;
        begun_epoch_ = memo::stamp_epoch.fetch_add(1, std::memory_order_relaxed) + 1;
        verifying_ = memo::verify_stamps.load(std::memory_order_relaxed);
        cursor_ = 0;
        run_from_ = run_to_ = 0;
        staged_ = 0;
        moves_.clear();
        if (stage_.size() < kStage + memo::kSlack) stage_.resize(kStage + memo::kSlack);
    }
    // Keeps the frame begun last as the one the next frame compares with.
    void finish() {
        kept_ = writing_;
        kept_epoch_ = begun_epoch_;
    }
    // Forgets every kept part.
    void clear() { *this = FrameWriter(); }

    // Where the frame begun last holds bytes of the previous frame, in the
    // order they were written: copies of at least kUnchanged bytes, and the
    // runs `moved` added.
    const std::vector<Move>& moves() const { return moves_; }
    // Adds such a run written into the frame past the memo, after every
    // byte the memo wrote: frame[at, at + n) holds previous[from, from + n).
    void moved(size_t from, size_t at, size_t n) {
        if (n == 0) return;
        if (!moves_.empty() && moves_.back().at + moves_.back().n == at && moves_.back().from + moves_.back().n == from)
            moves_.back().n += n;
        else
            moves_.push_back(Move{from, at, n});
    }
    static constexpr size_t kUnchanged = 64;

    // Appends the value's form to the frame.
    template <class T>
    void value(const T& v) {
        if (cursor_ == places_.size()) places_.emplace_back();
        element(places_[cursor_++], v);
        flush();
    }

private:
    // What the previous frames wrote at one place of the walk.
    struct Node {
        const void* type = nullptr;  // the type last written here
        uint64_t frame = 0;          // the frame that wrote `start`..`end`
        size_t start = 0;            // its form in that frame: a whole part, or a list's first element
        size_t end = 0;
        std::vector<uint8_t> kept;   // the part's bytes in memory, or a list's elements'
        std::shared_ptr<void> copy;  // a copy of a value compared whole
        bool armed = false;          // `copy` holds the value as this place last wrote it
        uint8_t misses = 0;          // comparisons in a row that found the value changed
        uint32_t walks = 0;          // frames the value is walked before it is compared whole again
        std::vector<size_t> ends;    // a list's elements: where each one's form ends, from the first one's start
        std::vector<uint32_t> fields;  // a record's fields, per element: where each one's form ends, from the record's start
        std::vector<Node> children;  // a record's fields, an option's value, a list's elements
        memo::Stamp stamp;           // a stamped value's stamp when this place last wrote it
    };

    template <class T>
    static constexpr char kTag = 0;

    // Frames a changed value is walked part by part, doubled for each
    // comparison in a row that found it changed, up to kMostMisses times.
    static constexpr uint32_t kWalks = 8;
    static constexpr uint8_t kMostMisses = 5;

    // Parts smaller than this cost less to encode than to compare and copy.
    static constexpr size_t kSmallest = 32;

    // Fields a walked record writes straight into the stage: small and
    // trivially copyable, with a bound.
    template <class F>
    static constexpr bool kSmallPlain = (memo::kPlain<F> || std::is_same_v<F, bool>) && sizeof(F) < kSmallest &&
                                        codec::detail::may_be_bounded<F>::value;
    // The room a walked record reserves at a time for such fields: more
    // than the longest form of any of them (ten bytes a byte at most).
    static constexpr size_t kRun = 512;
    static_assert(kRun >= 10 * kSmallest);

    template <class T>
    bool holds(const Node& node) const {
        return node.type == &kTag<T> && node.frame == kept_ && kept_ != 0 && node.start <= node.end &&
               node.end <= previous_.size();
    }
    template <class T>
    void claim(Node& node) {
        if (node.type != &kTag<T>) {
            node = Node();
            node.type = &kTag<T>;
        }
        node.frame = writing_;
    }

    // The frame under construction is the writer's bytes, then the staged
    // bytes, then the copy not yet made (previous_[run_from_, run_to_)).
    // Small forms and short copies gather in the stage, which goes into the
    // frame a few kilobytes at a time, so that a record written field by
    // field pays for no growth check of the frame per field.
    static constexpr size_t kStage = 8192;
    // Copies up to this size are staged; longer ones go straight in.
    static constexpr size_t kShortCopy = 256;

    // Where the next byte goes.
    size_t at() const { return frame_->bytes.size() + staged_ + (run_to_ - run_from_); }
    // Copies previous_[from, to) to the frame; touching runs are copied at once.
    [[gnu::always_inline]] void copy(size_t from, size_t to) {
        if (from == to) return;
        if (run_from_ != run_to_ && from == run_to_) {
            run_to_ = to;
            return;
        }
        settle();
        run_from_ = from;
        run_to_ = to;
    }
    // Makes the pending copy part of the stage (a short one) or the frame.
    [[gnu::always_inline]] void settle() {
        const size_t n = run_to_ - run_from_;
        if (n == 0) return;
        // A field or two: one fixed copy of 16 bytes, the stage's slack
        // taking what lies past the run.
        if (n <= 16 && staged_ + n <= kStage && run_from_ + 16 <= previous_.size()) {
            std::memcpy(stage_.data() + staged_, previous_.data() + run_from_, 16);
            staged_ += n;
            run_from_ = run_to_ = 0;
            return;
        }
        settle_longer();
    }
    void settle_longer() {
        const size_t n = run_to_ - run_from_;
        if (n >= kUnchanged) moved(run_from_, frame_->bytes.size() + staged_, n);
        if (n <= kShortCopy && staged_ + n <= kStage) {
            std::memcpy(stage_.data() + staged_, previous_.data() + run_from_, n);
            staged_ += n;
        } else {
            drain();
            frame_->bytes.insert(frame_->bytes.end(), previous_.data() + run_from_, previous_.data() + run_to_);
        }
        run_from_ = run_to_ = 0;
    }
    void drain() {
        if (staged_ == 0) return;
        frame_->bytes.insert(frame_->bytes.end(), stage_.data(), stage_.data() + staged_);
        staged_ = 0;
    }
    // Everything written so far in the frame itself.
    void flush() {
        settle();
        drain();
    }
    codec::Writer& out() {
        flush();
        return *frame_;
    }
    // Room for `n` bytes (at most kStage) and kSlack more in the stage, after
    // everything written so far. Inline where nothing waits to be copied and
    // the stage has the room, as for most small forms of a frame.
    [[gnu::always_inline]] uint8_t* room(size_t n) {
        if (run_from_ == run_to_ && staged_ + n <= kStage) return stage_.data() + staged_;
        return room_after(n);
    }
    // The same after the pending copy, draining the stage if it is full.
    uint8_t* room_after(size_t n) {
        settle();
        if (staged_ + n > kStage) drain();
        return stage_.data() + staged_;
    }

    // Appends the form of a value that is not walked.
    template <class T>
    void put(const T& v) {
        using V = std::remove_cv_t<T>;
        if constexpr (codec::detail::may_be_bounded<V>::value) {
            const size_t bound = codec::detail::max_encoded_size<V>();
            if (bound <= kStage) {
                uint8_t* start = room(bound);
                staged_ += size_t(memo::quick_flat(start, v) - start);
                return;
            }
        }
        codec::write(out(), v);
    }
    // A count or a marker byte, in its form.
    void put_count(size_t n) { put(uint64_t(n)); }

    // A list of trivially copyable elements with a bound (the angles of a
    // pose, the points of a route), in one reservation of the stage where
    // it fits.
    template <class V>
    void put_list(const V& v) {
        using E = typename V::value_type;
        if constexpr (codec::detail::may_be_bounded<E>::value) {
            const size_t bound = codec::detail::max_encoded_size<E>();
            constexpr size_t kCount = 10;  // the longest count
            if (bound != codec::detail::kUnbounded && bound != 0 && v.size() <= (kStage - kCount) / bound) {
                uint8_t* const start = room(kCount + v.size() * bound);
                uint8_t* p = memo::put_varint(start, v.size());
                if (memo::flat_words<E, int16_t>())
                    p = memo::put_words(p, reinterpret_cast<const int16_t*>(v.data()), v.size() * sizeof(E) / 2);
                else if (memo::flat_words<E, uint16_t>())
                    p = memo::put_words(p, reinterpret_cast<const uint16_t*>(v.data()), v.size() * sizeof(E) / 2);
                else
                    for (const auto& e : v) p = memo::quick(p, e);
                staged_ += size_t(p - start);
                return;
            }
        }
        codec::write(out(), v);
    }

    template <class T>
    void walk(Node& node, const T& v) {
        using V = std::remove_cv_t<T>;
        if constexpr (memo::kPlain<V>) {
            // A small value of a form of its own is written through the
            // frame itself, and so copied where its bytes did not change.
            if constexpr (sizeof(V) < kSmallest && codec::detail::may_be_bounded<V>::value)
                put(v);
            else
                whole(node, v, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&v), sizeof(V)));
        } else if constexpr (std::is_same_v<V, bool>) {
            put(v);
        } else if constexpr (is_tracked<V>::value) {
            tracked(node, v);
        } else if constexpr (is_stamped_list<V>::value) {
            stamped_list(node, v);
        } else if constexpr (memo::Identified<V>) {
            identified(node, v);
        } else if constexpr (codec::is_vector<V>::value) {
            using E = typename V::value_type;
            if constexpr (std::is_same_v<E, bool>) {
                codec::write(out(), v);
            } else if constexpr (!memo::kPlain<E>) {
                claim<V>(node);
                put_count(v.size());
                if (node.children.size() < v.size()) node.children.resize(v.size());
                for (size_t i = 0; i < v.size(); ++i) element(node.children[i], v[i]);
            } else if constexpr (sizeof(E) < 16) {
                whole(node, v,
                      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(E)));
            } else if (!unchanged_list(node, v)) {
                elements(node, v);
            }
        } else if constexpr (memo::Stamped<V>) {
            stamped(node, v);
        } else if constexpr (codec::is_optional<V>::value) {
            claim<V>(node);
            option(node, v);
        } else if constexpr (codec::is_array<V>::value) {
            claim<V>(node);
            if (node.children.size() < v.size()) node.children.resize(v.size());
            for (size_t i = 0; i < v.size(); ++i) element(node.children[i], v[i]);
        } else if constexpr (codec::Record<V> && !codec::CustomBinary<V>) {
            claim<V>(node);
            if (const size_t fields = fields_of(v); node.children.size() < fields) node.children.resize(fields);
            Node* const children = node.children.data();
            size_t k = 0;
            // Small trivially copyable fields in a row are written into one
            // reservation of the stage, [run, run_end), kept open until a
            // field of another kind comes.
            uint8_t* run = nullptr;
            uint8_t* run_end = nullptr;
            const auto close = [&] {
                if (run != nullptr) staged_ = size_t(run - stage_.data());
                run = nullptr;
            };
            // A field holding lists, or a large record, is compared whole
            // like a list's element: an actor that moves keeps most of
            // them. A small option or array costs less to walk.
            V::fields(v, [&](const char*, const auto& field) __attribute__((always_inline)) {
                using F = std::remove_cvref_t<decltype(field)>;
                if constexpr (kSmallPlain<F>) {
                    const size_t bound = codec::detail::max_encoded_size<F>();
                    if (bound > kRun) {
                        // A small record holding a field of a form of its
                        // own has no bound: the codec's writer takes it.
                        close();
                        codec::write(out(), field);
                        ++k;
                        return;
                    }
                    if (run == nullptr || size_t(run_end - run) < bound) {
                        close();
                        run = room(kRun);
                        run_end = run + kRun;
                    }
                    run = memo::quick(run, field);
                    ++k;
                } else {
                    close();
                    if constexpr (!codec::detail::may_be_bounded<F>::value || sizeof(F) >= kSmallest)
                        element(children[k++], field);
                    else
                        walk(children[k++], field);
                }
            });
            close();
        } else {
            codec::write(out(), v);
        }
    }

    // An option's marker, then its value in the place's one child.
    template <class V>
    void option(Node& node, const V& v) {
        if (v) {
            put(uint8_t(1));
            if (node.children.empty()) node.children.resize(1);
            element(node.children[0], *v);
        } else {
            put(uint8_t(0));
        }
    }

    // Copies the form this place held in the previous frame where
    // `unchanged` says it stands, else runs `write`, which claims the place.
    // Checked (memo::verify_stamps), an unchanged value is written anyway,
    // and a form that then differs from the previous frame's counts in
    // `missed_stamps`.
    template <class V, class Write>
    void copied_unless_changed(Node& node, bool unchanged, Write&& write) {
        const size_t start = at();
        const size_t old_start = node.start;
        const size_t old_end = node.end;
        if (unchanged && !verifying_) {
            claim<V>(node);
            copy(old_start, old_end);
        } else {
            if (unchanged) flush();
            write();
            if (unchanged) {
                flush();
                const auto& bytes = frame_->bytes;
                const size_t n = bytes.size() - start;
                if (n != old_end - old_start || std::memcmp(bytes.data() + start, previous_.data() + old_start, n) != 0)
                    memo::missed_stamps.fetch_add(1, std::memory_order_relaxed);
            }
        }
        node.start = start;
        node.end = at();
    }

    // A value reporting a change stamp, written as the option it stands
    // for. While its owner and stamp are those this place met last frame,
    // its form is copied from there unread.
    template <class V>
    void stamped(Node& node, const V& v) {
        const memo::Stamp now = v.change_stamp();
        const bool unchanged = holds<V>(node) && now.owner != nullptr && node.stamp.owner == now.owner &&
                               node.stamp.stamp == now.stamp;
        copied_unless_changed<V>(node, unchanged, [&] {
            claim<V>(node);
            option(node, v);
        });
        node.stamp = now;
    }

    // A field with a stamp of its own (Tracked): while it is the holder this
    // place met last frame and nothing wrote it since that frame began, its
    // form is copied from there unread. The value's own place follows the
    // copy where it keeps no places below it (a list of plain values), so
    // that its next change is still compared with what it kept.
    template <class V>
    void tracked(Node& node, const V& v) {
        const memo::Stamp now = v.change_stamp();
        const bool unchanged = holds<V>(node) && kept_epoch_ != 0 && node.stamp.owner == now.owner &&
                               now.stamp < kept_epoch_ && !node.children.empty();
        const size_t old_start = node.start;
        copied_unless_changed<V>(node, unchanged, [&] {
            claim<V>(node);
            if (node.children.empty()) node.children.resize(1);
            element(node.children[0], *v);
        });
        if (unchanged && !verifying_) {
            Node& inner = node.children[0];
            if (inner.frame == kept_ && inner.children.empty()) {
                inner.start = inner.start - old_start + node.start;
                inner.end = inner.end - old_start + node.start;
                inner.frame = writing_;
            }
        }
        node.stamp = now;
    }

    // A value whose allocation fixes its form: copied from the previous
    // frame while it is the allocation this place met there, which the
    // place keeps so that no writer edits it in place.
    template <class V>
    void identified(Node& node, const V& v) {
        std::shared_ptr<const void> identity = v.identity();
        const bool unchanged = holds<V>(node) && node.copy != nullptr && node.copy == identity;
        copied_unless_changed<V>(node, unchanged, [&] {
            claim<V>(node);
            codec::write(out(), v);
            node.copy = std::const_pointer_cast<void>(std::move(identity));
        });
    }

    // A list with a change stamp per element. Met in the allocation this
    // place met last frame, an element whose stamp is older than that frame
    // is copied from there unread; the others, and every element of a list
    // met elsewhere, go as they would in a plain list.
    template <class V>
    void stamped_list(Node& node, const V& v) {
        using E = typename V::value_type;
        using L = std::vector<E>;
        // The place's stamp: the allocation and the frame a stamped list
        // wrote there last, which must be the frame before.
        const bool trusted = holds<L>(node) && kept_epoch_ != 0 && v.owner() != nullptr &&
                             node.stamp.owner == v.owner() && node.stamp.stamp == kept_;
        const uint64_t* const stamps = trusted ? v.stamps() : nullptr;
        if constexpr (memo::kPlain<E>) {
            if constexpr (kByLeaves<E>) {
                if (codec::detail::max_encoded_size<E>() <= kStage) {
                    leaf_elements(node, v.items(), stamps);
                    node.stamp = {v.owner(), writing_};
                    return;
                }
            }
            if (stamps != nullptr && sizeof(E) >= 16)
                elements(node, v.items(), stamps);
            else
                walk(node, v.items());
        } else {
            claim<L>(node);
            const size_t n = v.size();
            put_count(n);
            if (node.children.size() < n) node.children.resize(n);
            for (size_t i = 0; i < n; ++i) {
                Node& child = node.children[i];
                const bool unchanged = kKeptWhole<E> && stamps != nullptr && stamps[i] < kept_epoch_ && holds<E>(child);
                copied_unless_changed<E>(child, unchanged, [&] { element(child, v[i]); });
            }
        }
        node.stamp = {v.owner(), writing_};
    }

    // A list of trivially copyable records compared whole, with the bytes
    // `elements` keeps of it, before it is compared element by element: one
    // that keeps its bytes (the parents of a pose) is copied at once. As a
    // value compared whole with its copy, one found changed is compared
    // element by element only for a while.
    template <class V>
    bool unchanged_list(Node& node, const V& v) {
        if (node.walks > 0) {
            --node.walks;
            return false;
        }
        const size_t n = v.size();
        const size_t bytes = n * sizeof(typename V::value_type);
        // A list its parent copied whole last frame was not written then:
        // that is no change, and it is compared whole again next frame
        // rather than walked.
        if (!holds<V>(node)) return false;
        if (node.ends.size() == n && node.kept.size() == bytes &&
            (n == 0 || memo::equal_bytes(node.kept.data(), v.data(), bytes))) {
            put_count(n);
            const size_t first = at();
            copy(node.start, node.end);
            claim<V>(node);
            node.start = first;
            node.end = at();
            node.misses = 0;
            return true;
        }
        if (node.misses < kMostMisses) ++node.misses;
        node.walks = kWalks << node.misses;
        return false;
    }

    template <class V>
    static constexpr bool kKeptWhole = memo::kept_whole<V>::value;

    // A value compared whole with the copy kept of it. One that changed is
    // walked part by part for a few frames (it is likely to change again,
    // and its unchanged parts are still copied), then compared whole again;
    // the longer it keeps changing, the longer it is walked before the next
    // comparison.
    template <class T>
    void element(Node& node, const T& v) {
        using V = std::remove_cv_t<T>;
        if constexpr (kKeptWhole<V>) {
            const size_t start = at();
            const bool valid = holds<V>(node);
            claim<V>(node);
            const bool armed = valid && node.walks == 0 && node.armed;
            if (armed && memo::same_bytes(*static_cast<const V*>(node.copy.get()), v)) {
                copy(node.start, node.end);
                node.misses = 0;
            } else {
                walk(node, v);
                if (armed) {
                    if (node.misses < kMostMisses) ++node.misses;
                    node.walks = kWalks << node.misses;
                    node.armed = false;
                } else if (node.walks > 0) {
                    --node.walks;
                } else {
                    // Compared whole from the next frame on.
                    if (node.copy)
                        *static_cast<V*>(node.copy.get()) = v;
                    else
                        node.copy = std::make_shared<V>(v);
                    node.armed = true;
                }
            }
            node.start = start;
            node.end = at();
        } else {
            walk(node, v);
        }
    }

    // A part compared whole: `bytes` are what it holds in memory. A record
    // that changed takes its unchanged fields from the previous frame.
    template <class V>
    void whole(Node& node, const V& v, std::span<const uint8_t> bytes) {
        const size_t start = at();
        const bool valid = holds<V>(node) && node.kept.size() == bytes.size();
        claim<V>(node);
        if (valid && memo::equal_bytes(node.kept.data(), bytes.data(), bytes.size())) {
            copy(node.start, node.end);
        } else {
            if constexpr (kByFields<V>) {
                node.fields.resize(field_count(v));
                record(v, valid ? node.kept.data() : nullptr, node.start, node.fields.data());
            } else if constexpr (codec::is_vector<V>::value) {
                put_list(v);
            } else {
                put(v);
            }
            node.kept.assign(bytes.begin(), bytes.end());
        }
        node.start = start;
        node.end = at();
    }

    // Records whose fields are compared one by one when the whole differs.
    template <class E>
    static constexpr bool kByFields = memo::kPlain<E> && codec::Record<E> && !codec::CustomBinary<E>;

    template <class E>
    static size_t field_count(const E& e) {
        size_t n = 0;
        E::fields(e, [&](const char*, const auto&) { ++n; });
        return n;
    }
    // The same, counted once for the type.
    template <class E>
    static size_t fields_of(const E& e) {
        static const size_t n = field_count(e);
        return n;
    }

    // The fields of a record that `kept` holds the bytes of: bit k for its
    // k-th field. A field of a few bytes costs less to encode than to
    // compare and copy, and is never counted kept.
    template <class E>
    static uint64_t kept_fields(const E& e, const uint8_t* kept) {
        const auto* base = reinterpret_cast<const uint8_t*>(&e);
        uint64_t bits = 0;
        size_t k = 0;
        E::fields(e, [&](const char*, const auto& field) {
            using F = std::remove_cvref_t<decltype(field)>;
            const size_t offset = size_t(reinterpret_cast<const uint8_t*>(&field) - base);
            if constexpr (sizeof(F) >= 8 && sizeof(F) <= sizeof(E))
                if (k < 64 && offset <= sizeof(E) - sizeof(F))
                    bits |= uint64_t(memo::equal_fixed<sizeof(F)>(kept + offset, base + offset)) << k;
            ++k;
        });
        return bits;
    }

    // The fields worth copying rather than encoding again: those of at
    // least kSmallest bytes.
    template <class E>
    static uint64_t large_fields(const E& e) {
        uint64_t bits = 0;
        size_t k = 0;
        E::fields(e, [&](const char*, const auto& field) {
            if (sizeof(field) >= kSmallest && k < 64) bits |= uint64_t(1) << k;
            ++k;
        });
        return bits;
    }

    // Writes a trivially copyable record at `p`, with room for its bound,
    // and returns where it ends. With `kept`, the bytes it held when the
    // previous frame wrote it from `old_start` on, each field whose bytes
    // are unchanged is copied from there, unless no large field is: then
    // the record is written whole in straight-line code (a moved scene
    // model, whose frames both changed). `ends`: where each field's form
    // ends, from the record's start; read for the previous frame, written
    // for this one.
    template <class E>
    uint8_t* record_at(uint8_t* p, const E& e, const uint8_t* kept, size_t old_start, uint32_t* ends) {
        const uint64_t same = kept != nullptr ? kept_fields(e, kept) : 0;
        if ((same & large_fields(e)) == 0) return memo::quick_fields(p, e, ends);
        uint8_t* const start = p;
        const uint8_t* const old = previous_.data();
        const size_t old_size = previous_.size();
        each_field(e, same, old_start, ends, [&](const auto& field, bool unchanged, size_t old_from, size_t old_to) {
            if (unchanged) {
                const size_t n = old_to - old_from;
                // One fixed move where 16 bytes can be read; the stage's
                // slack takes what lies past the form.
                if (n <= 16 && old_from + 16 <= old_size)
                    std::memcpy(p, old + old_from, 16);
                else
                    std::memcpy(p, old + old_from, n);
                p += n;
            } else {
                p = memo::quick(p, field);
            }
            return size_t(p - start);
        });
        return p;
    }

    // A trivially copyable record compared whole that changed: written
    // into the stage as `record_at` does where its bound fits, field by
    // field otherwise.
    template <class E>
    void record(const E& e, const uint8_t* kept, size_t old_start, uint32_t* ends) {
        if constexpr (codec::detail::may_be_bounded<E>::value) {
            const size_t bound = codec::detail::max_encoded_size<E>();
            if (bound <= kStage) {
                uint8_t* const start = room(bound);
                staged_ += size_t(record_at(start, e, kept, old_start, ends) - start);
                return;
            }
        }
        const size_t start = at();
        const uint64_t same = kept != nullptr ? kept_fields(e, kept) : 0;
        each_field(e, same, old_start, ends, [&](const auto& field, bool unchanged, size_t old_from, size_t old_to) {
            if (unchanged)
                copy(old_from, old_to);
            else
                put(field);
            return at() - start;
        });
    }

    // Runs `write(field, unchanged, from, to)` on each field of a record in
    // order: whether `same` has its bit, and where in the previous frame
    // its old form lies. `write` returns where the field's new form ends
    // from the record's start, which `ends` then holds.
    template <class E, class Write>
    static void each_field(const E& e, uint64_t same, size_t old_start, uint32_t* ends, Write&& write) {
        size_t k = 0;
        size_t old_from = old_start;
        E::fields(e, [&](const char*, const auto& field) {
            const size_t old_to = old_start + ends[k];
            const bool unchanged = k < 64 && ((same >> k) & 1) != 0;
            ends[k++] = uint32_t(write(field, unchanged, old_from, old_to));
            old_from = old_to;
        });
    }

    // Lists whose changed records are written leaf by leaf (memo::each_leaf),
    // each run of leaves whose bytes did not change copied from the
    // previous frame: a scene model that turned keeps the forms of its
    // parent, its local offset and its tail. A smaller record (a bone's
    // frame) costs less to write whole than to compare part by part.
    template <class E>
    static constexpr bool kByLeaves = kByFields<E> && codec::detail::may_be_bounded<E>::value && sizeof(E) >= 64;

    // previous_[from, to) at `p`, sixteen bytes at a time where they can be
    // read; the room past the form takes what lies beyond it.
    [[gnu::always_inline]] uint8_t* copy_form(uint8_t* p, size_t from, size_t to) const {
        const size_t n = to - from;
        const uint8_t* const src = previous_.data() + from;
        if (n <= 16 && from + 16 <= previous_.size()) {
            std::memcpy(p, src, 16);
        } else if (from + ((n + 15) & ~size_t(15)) <= previous_.size()) {
            for (size_t k = 0; k < n; k += 16) std::memcpy(p + k, src + k, 16);
        } else {
            std::memcpy(p, src, n);
        }
        return p + n;
    }

    // Writes a record of a list at `p`, with room for its bound and kSlack
    // more, and returns where it ends. `kept`: the bytes it held when the
    // previous frame wrote it from `old_start` on, or null; `ends`: where
    // each leaf's form ends from the record's start, read for the previous
    // frame and written for this one. `all_kept`: whether every leaf's form
    // was copied.
    template <class E>
    [[gnu::flatten]] uint8_t* leaves_at(uint8_t* p, const E& e, const uint8_t* kept, size_t old_start,
                                        uint32_t* ends, bool& all_kept) {
        uint8_t* const start = p;
        const auto* const base = reinterpret_cast<const uint8_t*>(&e);
        size_t k = 0;
        size_t old_from = old_start;  // leaf k's form in the previous frame
        size_t run = 0;               // where the copy not yet made starts there
        bool pending = false;
        bool all = kept != nullptr;
        const memo::ByteDiff<sizeof(E)> diff =
            kept != nullptr ? memo::byte_diff<sizeof(E)>(kept, base) : memo::ByteDiff<sizeof(E)>();
        auto leaf = [&](const auto& field, size_t offset) {
            const size_t old_to = old_start + ends[k];
            if (kept != nullptr && offset != SIZE_MAX && diff.none(offset, sizeof(field))) {
                if (!pending) {
                    run = old_from;
                    pending = true;
                }
                ends[k] = uint32_t(size_t(p - start) + (old_to - run));
            } else {
                all = false;
                if (pending) {
                    p = copy_form(p, run, old_from);
                    pending = false;
                }
                p = memo::quick(p, field);
                ends[k] = uint32_t(p - start);
            }
            old_from = old_to;
            ++k;
        };
        memo::each_leaf(e, base, sizeof(E), leaf);
        if (pending) p = copy_form(p, run, old_from);
        all_kept = all;
        return p;
    }

    // `elements` for kByLeaves records. With `stamps` (a stamped list met
    // in the same allocation last frame), an element whose stamp is older
    // than that frame is copied unread, and one that is not is written
    // leaf by leaf without being compared whole first.
    template <class V>
    void leaf_elements(Node& node, const V& v, const uint64_t* stamps = nullptr) {
        using E = typename V::value_type;
        constexpr size_t kSize = sizeof(E);
        const size_t bound = codec::detail::max_encoded_size<E>();
        const bool valid = holds<V>(node);
        claim<V>(node);
        const size_t n = v.size();
        const size_t kept_count = valid ? std::min(node.ends.size(), n) : 0;
        put_count(n);
        const size_t first = at();
        const size_t old_first = node.start;  // the first element's form in the previous frame
        node.ends.resize(n);
        if (node.kept.size() < n * kSize) node.kept.resize(n * kSize);
        const size_t per = n != 0 ? memo::leaf_count(v[0]) : 0;
        if (node.fields.size() < n * per) node.fields.resize(n * per);
        const auto* bytes = reinterpret_cast<const uint8_t*>(v.data());
        uint8_t* kept = node.kept.data();
        size_t* ends = node.ends.data();
        uint32_t* leaf_ends = node.fields.data();
        const auto look = [&](size_t j) {
            return j < kept_count && same_element<kSize>(stamps, kept, bytes, j);
        };
        size_t old_at = 0;  // where element i's form starts in the previous frame, from its first
        size_t i = 0;
        bool unchanged = look(0);  // whether element i is
        while (i < n) {
            if (unchanged) {
                i = unchanged_run<kSize>(i, stamps == nullptr ? kept_count : 0, kept, bytes, ends, first, old_first,
                                         old_at, look);
                unchanged = false;
                continue;
            }
            // A run of changed records in one reservation of the stage.
            uint8_t* const start = room(bound);
            const size_t from = at() - first;
            const uint8_t* const last = stage_.data() + kStage - bound;
            uint8_t* p = start;
            // The records after a changed one are written leaf by leaf
            // without being compared whole first, until one whose leaves
            // all kept their bytes.
            // With stamps, until one whose stamp says unchanged.
            bool all_kept = false;
            bool next = false;
            do {
                const bool old = i < kept_count;
                const size_t old_end = old ? ends[i] : 0;
                p = leaves_at(p, v[i], old ? kept + i * kSize : nullptr, old_first + old_at, leaf_ends + i * per,
                              all_kept);
                std::memcpy(kept + i * kSize, bytes + i * kSize, kSize);
                old_at = old_end;
                ends[i] = from + size_t(p - start);
                ++i;
                if (stamps != nullptr) next = look(i);
            } while (i < n && !(stamps != nullptr ? next : all_kept) && p <= last);
            unchanged = stamps != nullptr ? next : look(i);
            staged_ += size_t(p - start);
        }
        node.kept.resize(n * kSize);
        node.start = first;
        node.end = at();
    }

    // Whether element j of a list kept in `kept` is unchanged: its bytes
    // equal, or with `stamps`, its stamp older than the frame before
    // (checked against the bytes under memo::verify_stamps, a miss counted).
    template <size_t kSize>
    [[gnu::always_inline]] bool same_element(const uint64_t* stamps, const uint8_t* kept, const uint8_t* bytes,
                                             size_t j) const {
        if (stamps == nullptr) return memo::equal_fixed<kSize>(kept + j * kSize, bytes + j * kSize);
        if (stamps[j] >= kept_epoch_) return false;
        if (!verifying_ || memo::equal_fixed<kSize>(kept + j * kSize, bytes + j * kSize)) return true;
        memo::missed_stamps.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    // Copies the run of unchanged elements that starts at `i`, found a block
    // at a time past it (among the first `kept_count`; none for a list told
    // by its stamps) and then one by one with `same`, and returns where the
    // run ends; the run's `ends` follow it to where it now lies.
    template <size_t kSize, class Same>
    size_t unchanged_run(size_t i, size_t kept_count, const uint8_t* kept, const uint8_t* bytes, size_t* ends,
                         size_t first, size_t old_first, size_t& old_at, const Same& same) {
        constexpr size_t kBlock = kSize >= 1024 ? 1 : 1024 / kSize;
        size_t j = i + 1;
        while (j + kBlock <= kept_count && std::memcmp(kept + j * kSize, bytes + j * kSize, kBlock * kSize) == 0)
            j += kBlock;
        while (same(j)) ++j;
        const size_t old_end = ends[j - 1];
        copy(old_first + old_at, old_first + old_end);
        const size_t now = at() - first;
        if (now != old_end)
            for (size_t k = i; k < j; ++k) ends[k] = ends[k] - old_end + now;
        old_at = old_end;
        return j;
    }

    // A list of trivially copyable records compared element by element.
    // Runs of unchanged elements are found a block at a time and copied at
    // once; `ends` holds where each element's form ends from the list's
    // first element, so a run that did not move keeps its entries as they
    // are. A run of changed records is written into one reservation of the
    // stage. With `stamps`, as for `leaf_elements`: an element whose stamp
    // is older than the frame before is copied unread.
    template <class V>
    void elements(Node& node, const V& v, const uint64_t* stamps = nullptr) {
        using E = typename V::value_type;
        if constexpr (kByLeaves<E>) {
            if (codec::detail::max_encoded_size<E>() <= kStage) {
                leaf_elements(node, v, stamps);
                return;
            }
        }
        constexpr size_t kSize = sizeof(E);
        const bool valid = holds<V>(node);
        claim<V>(node);
        const size_t n = v.size();
        const size_t kept_count = valid ? std::min(node.ends.size(), n) : 0;
        put_count(n);
        const size_t first = at();
        const size_t old_first = node.start;  // the first element's form in the previous frame
        node.ends.resize(n);
        if (node.kept.size() < n * kSize) node.kept.resize(n * kSize);
        size_t per = 0;
        if constexpr (kByFields<E>) {
            if (n != 0) {
                per = field_count(v[0]);
                if (node.fields.size() < n * per) node.fields.resize(n * per);
            }
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(v.data());
        uint8_t* kept = node.kept.data();
        size_t* ends = node.ends.data();
        const auto same = [&](size_t j) {
            return j < kept_count && same_element<kSize>(stamps, kept, bytes, j);
        };
        size_t old_at = 0;  // where element i's form starts in the previous frame, from its first
        size_t i = 0;
        bool unchanged = same(0);  // whether element i is
        while (i < n) {
            if (unchanged) {
                i = unchanged_run<kSize>(i, stamps == nullptr ? kept_count : 0, kept, bytes, ends, first, old_first,
                                         old_at, same);
                unchanged = false;
                continue;
            }
            if constexpr (kByFields<E> && codec::detail::may_be_bounded<E>::value) {
                const size_t bound = codec::detail::max_encoded_size<E>();
                if (bound <= kStage) {
                    uint8_t* const start = room(bound);
                    const size_t from = at() - first;
                    const uint8_t* const last = stage_.data() + kStage - bound;
                    uint8_t* p = start;
                    do {
                        const bool old = i < kept_count;
                        const size_t old_end = old ? ends[i] : 0;
                        p = record_at(p, v[i], old ? kept + i * kSize : nullptr, old_first + old_at,
                                      node.fields.data() + i * per);
                        std::memcpy(kept + i * kSize, bytes + i * kSize, kSize);
                        old_at = old_end;
                        ends[i] = from + size_t(p - start);
                        unchanged = same(++i);
                    } while (i < n && !unchanged && p <= last);
                    staged_ += size_t(p - start);
                    continue;
                }
            }
            const bool old = i < kept_count;
            const size_t old_end = old ? ends[i] : 0;
            if constexpr (kByFields<E>) {
                record(v[i], old ? kept + i * kSize : nullptr, old_first + old_at, node.fields.data() + i * per);
            } else {
                put(v[i]);
            }
            std::memcpy(kept + i * kSize, bytes + i * kSize, kSize);
            old_at = old_end;
            ends[i] = at() - first;
            unchanged = same(++i);
        }
        node.kept.resize(n * kSize);
        node.start = first;
        node.end = at();
    }

    std::vector<Node> places_;
    std::vector<uint8_t> stage_;
    size_t staged_ = 0;
    size_t cursor_ = 0;
    codec::Writer* frame_ = nullptr;
    std::span<const uint8_t> previous_;
    size_t run_from_ = 0;   // previous_[run_from_, run_to_): copied next
    size_t run_to_ = 0;
    std::vector<Move> moves_;
    uint64_t frames_ = 0;   // frames begun
    uint64_t writing_ = 0;  // the frame being written
    uint64_t kept_ = 0;     // the frame last finished, 0 for none
    bool verifying_ = false;  // memo::verify_stamps, as the frame began
    uint64_t begun_epoch_ = 0;  // the stamp epoch the frame being written began
    uint64_t kept_epoch_ = 0;   // the epoch the frame last finished began: older stamps were met there
};

}  // namespace morvek_assets::checkpoint
