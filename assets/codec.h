// The compact binary record form shared by save states, rewind frames and
// recordings, derived from the field list of fields.h. Included by the .cpp
// files that encode or decode; record headers include fields.h only.
//
// Encoding: unsigned integers wider than 8 bits are LEB128 varints; signed
// ones are zig-zag mapped first; u8, i8 and bool are one byte; float and
// double are little-endian IEEE words; an option is 0, or 1 and the value; a
// list, string or map is a varint count and its elements (maps in ascending
// key order); fixed arrays, tuples and records are their elements with no
// count; an enumeration or tagged union is a varint variant index and the
// variant's fields; a shared value is the value itself.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/flat_map.h"
#include "assets/result.h"

namespace morvek_assets::codec {

Error ended_early();

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_array : std::false_type {};
template <class T, size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class C>
struct is_map<FlatMap<K, V, C>> : std::true_type {};
template <class T>
struct is_set : std::false_type {};
template <class K, class C, class A>
struct is_set<std::set<K, C, A>> : std::true_type {};
template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};
template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};
template <class T>
struct is_variant : std::false_type {};
template <class... T>
struct is_variant<std::variant<T...>> : std::true_type {};
template <class T>
struct is_shared : std::false_type {};
template <class T>
struct is_shared<std::shared_ptr<T>> : std::true_type {};

template <class T>
constexpr std::string_view variant_name_of() {
    if constexpr (requires { T::variant_name; })
        return T::variant_name;
    else
        return "?";
}

namespace detail {

struct AnyField {
    bool* any;
    template <class F>
    void operator()(const char*, F&) const {
        *any = true;
    }
};

// Whether T is a record with at least one field (a tagged-union variant
// without any is written as its bare name).
template <class T>
bool has_fields() {
    if constexpr (!Record<T>) {
        return false;
    } else {
        bool any = false;
        T sample{};
        T::fields(sample, AnyField{&any});
        return any;
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Writer

namespace detail {

// A word stored little-endian at `at`, in one store.
template <class W>
[[gnu::always_inline]] inline void store_le(uint8_t* at, W word) {
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof(W) == 2)
            word = __builtin_bswap16(word);
        else if constexpr (sizeof(W) == 4)
            word = __builtin_bswap32(word);
        else
            word = __builtin_bswap64(word);
    }
    std::memcpy(at, &word, sizeof word);
}

}  // namespace detail

class Writer {
public:
    std::vector<uint8_t> bytes;

    void byte(uint8_t b) { bytes.push_back(b); }
    void varint(uint64_t v) {
        while (v >= 0x80) {
            bytes.push_back(uint8_t(v) | 0x80);
            v >>= 7;
        }
        bytes.push_back(uint8_t(v));
    }
    // A 2-, 4- or 8-byte word, little-endian.
    template <class W>
    void word(W w) {
        for (size_t i = 0; i < sizeof(W); ++i) bytes.push_back(uint8_t(w >> (8 * i)));
    }
    void raw(std::span<const uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
};

template <class T>
void write(Writer& w, const T& value);

template <class U>
constexpr std::make_unsigned_t<U> zigzag(U n) {
    using Un = std::make_unsigned_t<U>;
    constexpr unsigned kBits = sizeof(U) * 8;
    return static_cast<Un>(static_cast<Un>(n) << 1) ^ static_cast<Un>(n >> (kBits - 1));
}

template <class U>
constexpr U unzigzag(std::make_unsigned_t<U> z) {
    using Un = std::make_unsigned_t<U>;
    return static_cast<U>(static_cast<Un>(z >> 1) ^ static_cast<Un>(0u - static_cast<Un>(z & 1u)));
}

namespace detail {

// Integers the bulk encoder and decoder take: 16, 32 or 64 bits wide.
template <class E>
inline constexpr bool kBulkInteger = [] {
    if constexpr (std::is_integral_v<E> && !std::is_same_v<E, bool>) {
        using U = std::make_unsigned_t<E>;
        return std::is_same_v<U, uint16_t> || std::is_same_v<U, uint32_t> || std::is_same_v<U, uint64_t>;
    } else {
        return false;
    }
}();

// Integers one byte wide, each written as its byte.
template <class E>
inline constexpr bool kByteInteger = [] {
    if constexpr (std::is_integral_v<E> && !std::is_same_v<E, bool>)
        return sizeof(E) == 1;
    else
        return false;
}();

// A value that is nothing but `count` integers of one type laid out one after
// another (an integer, or arrays of them, nested): its binary form is the
// integers in that order, so it is read as one run.
template <class T>
struct flat_integers {
    static constexpr size_t count = 0;
    using type = void;
};
template <class E>
    requires(kBulkInteger<E> || kByteInteger<E>)
struct flat_integers<E> {
    static constexpr size_t count = 1;
    using type = E;
};
template <class T, size_t N>
    requires(flat_integers<T>::count > 0 && N > 0 &&
             sizeof(std::array<T, N>) == N * flat_integers<T>::count * sizeof(typename flat_integers<T>::type))
struct flat_integers<std::array<T, N>> {
    static constexpr size_t count = N * flat_integers<T>::count;
    using type = typename flat_integers<T>::type;
};

// Writes into room made beforehand. A value whose form has a known largest
// size is written through it in one stretch: the room is made once, and no
// byte pays for a capacity check or a reload of the vector's ends. Nothing
// is written past a value's longest form.
//
// A lone field's varint goes a byte at a time: in a record each field has
// its own branch, which learns the field's usual length, and that measured
// faster than a form made in a register, which runs of integers of mixed
// lengths take (put_varints).
struct Cursor {
    uint8_t* at;

    void byte(uint8_t b) { *at++ = b; }
    void varint(uint64_t v) {
        while (v >= 0x80) {
            *at++ = uint8_t(v) | 0x80;
            v >>= 7;
        }
        *at++ = uint8_t(v);
    }
    template <class W>
    void word(W w) {
        store_le(at, w);
        at += sizeof(W);
    }
};

// The varints of n integers (signed ones zig-zag mapped) at `at`, which has
// room for n of the longest; returns where they end. 16-bit values go
// eight or sixteen at a time where a block is all one- or all two-byte forms.
uint8_t* put_varints(uint8_t* at, const uint16_t* p, size_t n);
uint8_t* put_varints(uint8_t* at, const int16_t* p, size_t n);
uint8_t* put_varints(uint8_t* at, const uint32_t* p, size_t n);
uint8_t* put_varints(uint8_t* at, const int32_t* p, size_t n);
uint8_t* put_varints(uint8_t* at, const uint64_t* p, size_t n);
uint8_t* put_varints(uint8_t* at, const int64_t* p, size_t n);

// `n` integers of one type at `at`, each in its form, as the reader's
// read_integer_run takes them (bytes copied); `at` has room for n of the
// longest. Returns where they end.
template <class E>
uint8_t* put_integer_run(uint8_t* at, const E* p, size_t n) {
    if constexpr (kByteInteger<E>) {
        if (n != 0) std::memcpy(at, p, n);
        return at + n;
    } else {
        // The same objects under the fixed-width type of their width.
        using U = std::make_unsigned_t<E>;
        using Fixed = std::conditional_t<std::is_signed_v<E>, std::make_signed_t<U>, U>;
        return put_varints(at, reinterpret_cast<const Fixed*>(p), n);
    }
}

// The same appended to a writer, wider integers in stretches of a few
// kilobytes of room.
template <class E>
void write_integer_run(Writer& w, const E* p, size_t n) {
    if constexpr (kByteInteger<E>) {
        w.raw(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p), n));
    } else {
        constexpr size_t kBound = (sizeof(E) * 8 + 6) / 7;
        constexpr size_t kRun = 4096 / kBound;
        // A long list (an image's video memory) grows the output once.
        if (const size_t most = w.bytes.size() + n * kBound; most > w.bytes.capacity())
            w.bytes.reserve(std::max(most, 2 * w.bytes.capacity()));
        for (size_t i = 0; i < n; i += kRun) {
            const size_t count = std::min(kRun, n - i);
            const size_t start = w.bytes.size();
            w.bytes.resize(start + count * kBound);
            uint8_t* end = put_integer_run(w.bytes.data() + start, p + i, count);
            w.bytes.resize(size_t(end - w.bytes.data()));
        }
    }
}

// The largest size of a value's form, or kUnbounded for lists, texts, maps,
// shared values and types with a form of their own.
inline constexpr size_t kUnbounded = SIZE_MAX;

constexpr size_t varint_bound(unsigned bits) { return (bits + 6) / 7; }

// The width of an enumeration's or a variant's index as the direct reader
// takes it, which is also what its bound counts, so that the reader never
// looks past the bytes the bound promised: an enumeration's underlying
// width (a negative variant of a signed one widens to 64 bits), the bits of
// a variant's last index.
template <class V>
constexpr unsigned index_bits() {
    if constexpr (is_variant<V>::value) {
        constexpr unsigned kBits = std::bit_width(std::variant_size_v<V> - 1);
        return kBits == 0 ? 1 : kBits;
    } else {
        using U = std::underlying_type_t<V>;
        return std::is_signed_v<U> ? 64 : sizeof(U) * 8;
    }
}
constexpr size_t add_bounds(size_t a, size_t b) { return a == kUnbounded || b == kUnbounded ? kUnbounded : a + b; }
constexpr size_t max_bound(size_t a, size_t b) { return a > b ? a : b; }

template <class T>
constexpr size_t max_encoded_size();

template <class Tuple, size_t... I>
constexpr size_t max_sum(std::index_sequence<I...>) {
    size_t sum = 0;
    ((sum = add_bounds(sum, max_encoded_size<std::tuple_element_t<I, Tuple>>())), ...);
    return sum;
}

template <class V, size_t... I>
constexpr size_t max_alternative(std::index_sequence<I...>) {
    size_t most = 0;
    ((most = max_bound(most, max_encoded_size<std::variant_alternative_t<I, V>>())), ...);
    return most;
}

// A record whose fields are written by hand names no field types: its bound
// is found once, from a default value's fields.
template <class V>
size_t max_walked_record_size() {
    if constexpr (!std::is_default_constructible_v<V>) {
        return kUnbounded;
    } else {
        static const size_t total = [] {
            V probe{};
            size_t sum = 0;
            V::fields(probe, [&](const char*, auto& field) {
                sum = add_bounds(sum, max_encoded_size<std::remove_cvref_t<decltype(field)>>());
            });
            return sum;
        }();
        return total;
    }
}

template <class V>
constexpr size_t max_record_size() {
    if constexpr (requires(const V& v) {
                      V::field_types([](auto) {});
                      { v.morvek_fields_owner_() } -> std::same_as<V>;
                  }) {
        size_t sum = 0;
        V::field_types([&]<class F>(std::type_identity<F>) {
            sum = add_bounds(sum, max_encoded_size<std::remove_cvref_t<F>>());
        });
        return sum;
    } else {
        return max_walked_record_size<V>();
    }
}

template <class T>
constexpr size_t max_encoded_size() {
    using V = std::remove_cv_t<T>;
    if constexpr (CustomBinary<V> || CompiledBinary<V>) {
        return kUnbounded;
    } else if constexpr (std::is_same_v<V, bool> || (std::is_integral_v<V> && sizeof(V) == 1)) {
        return 1;
    } else if constexpr (std::is_integral_v<V>) {
        return varint_bound(sizeof(V) * 8);
    } else if constexpr (std::is_same_v<V, float>) {
        return 4;
    } else if constexpr (std::is_same_v<V, double>) {
        return 8;
    } else if constexpr (Enumeration<V>) {
        return varint_bound(index_bits<V>());
    } else if constexpr (is_array<V>::value) {
        constexpr size_t kCount = std::tuple_size_v<V>;
        const size_t each = max_encoded_size<typename V::value_type>();
        if (kCount == 0) return 0;
        return each == kUnbounded || each > (kUnbounded - 1) / kCount ? kUnbounded : kCount * each;
    } else if constexpr (is_optional<V>::value) {
        return add_bounds(1, max_encoded_size<typename V::value_type>());
    } else if constexpr (is_pair<V>::value || is_tuple<V>::value) {
        return max_sum<V>(std::make_index_sequence<std::tuple_size_v<V>>{});
    } else if constexpr (is_variant<V>::value) {
        const size_t alternatives = max_alternative<V>(std::make_index_sequence<std::variant_size_v<V>>{});
        return add_bounds(varint_bound(index_bits<V>()), alternatives);
    } else if constexpr (std::is_same_v<V, std::monostate>) {
        return 0;
    } else if constexpr (Record<V>) {
        return max_record_size<V>();
    } else {
        return kUnbounded;
    }
}

// Whether a type's form can have a bound at all; a record's is only known
// once its fields have been looked at.
template <class V>
struct may_be_bounded : std::bool_constant<!CustomBinary<V> && !CompiledBinary<V> && !std::is_same_v<V, std::string> &&
                                           !is_vector<V>::value && !is_map<V>::value && !is_set<V>::value &&
                                           !is_shared<V>::value> {};
template <class T, size_t N>
struct may_be_bounded<std::array<T, N>> : may_be_bounded<std::remove_cv_t<T>> {};
template <class T>
struct may_be_bounded<std::optional<T>> : may_be_bounded<std::remove_cv_t<T>> {};
template <class A, class B>
struct may_be_bounded<std::pair<A, B>>
    : std::bool_constant<may_be_bounded<std::remove_cv_t<A>>::value && may_be_bounded<std::remove_cv_t<B>>::value> {};
template <class... T>
struct may_be_bounded<std::tuple<T...>> : std::bool_constant<(may_be_bounded<std::remove_cv_t<T>>::value && ...)> {};
template <class... T>
struct may_be_bounded<std::variant<T...>> : std::bool_constant<(may_be_bounded<std::remove_cv_t<T>>::value && ...)> {};

// Composite values are worth writing through a cursor; a lone integer is
// not worth making room for.
template <class V>
constexpr bool kComposite = may_be_bounded<V>::value &&
                            (is_array<V>::value || is_optional<V>::value || is_pair<V>::value || is_tuple<V>::value ||
                             is_variant<V>::value || Record<V>);

// A record reaches the cursor only when every field has a bound, so a field
// without one is never written through it.
[[noreturn]] void unbounded_through_cursor();

template <class Out, class T>
void write_value(Out& w, const T& value);

template <class T>
void put(Cursor& w, const T& value) {
    if constexpr (may_be_bounded<std::remove_cv_t<T>>::value)
        write_value(w, value);
    else
        unbounded_through_cursor();
}

template <class T>
void put(Writer& w, const T& value) {
    using V = std::remove_cv_t<T>;
    // A compiled record's form is not instantiated here: the write below
    // stays in the else branch so that it is discarded for such a record.
    if constexpr (CompiledBinary<V>) {
        codec_compiled_write(w, value);
    } else {
        if constexpr (kComposite<V>) {
            const size_t bound = max_encoded_size<V>();
            if (bound != kUnbounded) {
                const size_t start = w.bytes.size();
                w.bytes.resize(start + bound);
                Cursor c{w.bytes.data() + start};
                write_value(c, value);
                w.bytes.resize(size_t(c.at - w.bytes.data()));
                return;
            }
        }
        write_value(w, value);
    }
}

template <class Out, class T>
void write_elements(Out& w, const T& range) {
    for (const auto& e : range) put(w, e);
}

// A list of bounded elements is written in stretches of a few kilobytes, so
// the room made for each stays in the cache.
template <class L>
void write_list(Writer& w, const L& list) {
    using E = typename L::value_type;
    if constexpr (!may_be_bounded<E>::value) {
        write_elements(w, list);
    } else {
        const size_t bound = max_encoded_size<E>();
        if (bound == kUnbounded || bound == 0) return write_elements(w, list);
        constexpr size_t kStretch = 4096;
        const size_t run = bound >= kStretch ? 1 : kStretch / bound;
        for (size_t i = 0; i < list.size(); i += run) {
            const size_t end = list.size() - i < run ? list.size() : i + run;
            const size_t start = w.bytes.size();
            w.bytes.resize(start + (end - i) * bound);
            Cursor c{w.bytes.data() + start};
            for (size_t k = i; k < end; ++k) write_value(c, list[k]);
            w.bytes.resize(size_t(c.at - w.bytes.data()));
        }
    }
}

template <class Out, class T>
void write_value(Out& w, const T& value) {
    using V = std::remove_cv_t<T>;
    if constexpr (CustomBinary<V>) {
        value.codec_write(w);
    } else if constexpr (std::is_same_v<V, bool>) {
        w.byte(value ? 1 : 0);
    } else if constexpr (std::is_integral_v<V> && sizeof(V) == 1) {
        w.byte(static_cast<uint8_t>(value));
    } else if constexpr (std::is_integral_v<V> && std::is_unsigned_v<V>) {
        w.varint(value);
    } else if constexpr (std::is_integral_v<V>) {
        w.varint(zigzag<V>(value));
    } else if constexpr (std::is_same_v<V, float>) {
        w.word(std::bit_cast<uint32_t>(value));
    } else if constexpr (std::is_same_v<V, double>) {
        w.word(std::bit_cast<uint64_t>(value));
    } else if constexpr (Enumeration<V>) {
        // A negative variant of a signed enumeration widens to 64 bits.
        using U = std::underlying_type_t<V>;
        w.varint(static_cast<uint64_t>(static_cast<U>(value)));
    } else if constexpr (std::is_same_v<V, std::string>) {
        w.varint(value.size());
        w.raw(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(value.data()), value.size()));
    } else if constexpr (is_vector<V>::value) {
        using E = typename V::value_type;
        w.varint(value.size());
        if constexpr (std::is_same_v<E, uint8_t>)
            w.raw(value);
        else if constexpr (flat_integers<E>::count > 0)
            // Lists of integers and of integer arrays (points, corners) as
            // one run.
            write_integer_run(w, reinterpret_cast<const typename flat_integers<E>::type*>(value.data()),
                              value.size() * flat_integers<E>::count);
        else
            write_list(w, value);
    } else if constexpr (is_array<V>::value) {
        if constexpr (flat_integers<V>::count >= 16 && std::is_same_v<Out, Cursor>) {
            // Long integer arrays (tables of angles) as one run, as read.
            using I = typename flat_integers<V>::type;
            w.at = put_integer_run(w.at, reinterpret_cast<const I*>(value.data()), flat_integers<V>::count);
        } else {
            write_elements(w, value);
        }
    } else if constexpr (is_optional<V>::value) {
        if (value) {
            w.byte(1);
            put(w, *value);
        } else {
            w.byte(0);
        }
    } else if constexpr (is_map<V>::value) {
        w.varint(value.size());
        for (const auto& [k, e] : value) {
            put(w, k);
            put(w, e);
        }
    } else if constexpr (is_set<V>::value) {
        w.varint(value.size());
        for (const auto& e : value) put(w, e);
    } else if constexpr (is_pair<V>::value) {
        put(w, value.first);
        put(w, value.second);
    } else if constexpr (is_tuple<V>::value) {
        std::apply([&](const auto&... e) { (put(w, e), ...); }, value);
    } else if constexpr (is_shared<V>::value) {
        // A shared value is written as the value itself; it must be present.
        put(w, *value);
    } else if constexpr (is_variant<V>::value) {
        w.varint(value.index());
        std::visit([&](const auto& alt) { put(w, alt); }, value);
    } else if constexpr (std::is_same_v<V, std::monostate>) {
    } else if constexpr (Record<V>) {
        V::fields(value, [&](const char*, const auto& field) { put(w, field); });
    } else {
        static_assert(sizeof(V) == 0, "type has no binary form");
    }
}

}  // namespace detail

template <class T>
void write(Writer& w, const T& value) {
    detail::put(w, value);
}

template <class T>
std::vector<uint8_t> encode(const T& value) {
    Writer w;
    write(w, value);
    return std::move(w.bytes);
}

// ---------------------------------------------------------------------------
// Reader

// The memory a decode may keep in the lists, texts, maps and shared values
// it makes, per byte of its input. The worst list is the effect table,
// whose empty slot is one byte read and a 96-byte optional effect in memory
// (an empty text, one byte and a 32-byte string, is far behind); 128 covers
// it with the allocation cost of a list of one slot. Every such value
// claims its memory from the reader before it is made, so no input, however
// its counts lie, makes a decode hold more than this multiple of its size
// (and kMemoryFloor); while a list that outgrew its first room moves, its
// old room, at most half its claim, is held as well.
inline constexpr uint64_t kMemoryPerInputByte = 128;
inline constexpr uint64_t kMemoryFloor = 1 << 16;
// What one allocation costs beside its bytes: the allocator's header and
// rounding, which a list of tiny lists pays once per element.
inline constexpr uint64_t kAllocationCost = 32;

class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data), memory_(memory_for(data.size())) {}
    // The same with the memory it may hand out capped at `most` as well.
    Reader(std::span<const uint8_t> data, uint64_t most)
        : data_(data), memory_(std::min(most, memory_for(data.size()))) {}

    // What a decode of `size` input bytes may hold.
    static constexpr uint64_t memory_for(uint64_t size) {
        return size > (UINT64_MAX - kMemoryFloor) / kMemoryPerInputByte ? UINT64_MAX
                                                                          : size * kMemoryPerInputByte + kMemoryFloor;
    }
    // Takes `bytes` from the memory the decode may still hold, before a
    // value that needs them is made; false, taking nothing, when they are
    // not left.
    bool claim(uint64_t bytes) {
        if (bytes > memory_) return false;
        memory_ -= bytes;
        return true;
    }
    uint64_t memory_left() const { return memory_; }

    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool at_end() const { return pos_ == data_.size(); }

    Result<uint8_t> byte() {
        if (pos_ >= data_.size()) return ended_early();
        return data_[pos_++];
    }
    // A varint of a `bits`-wide (at least 14) unsigned value; refuses
    // over-long encodings, a last byte carrying bits beyond the width and a
    // redundant last byte of zero, which the writer never writes.
    Result<uint64_t> varint(unsigned bits) {
        uint64_t value;
        if (short_varint(value)) return value;
        return long_varint(bits);
    }
    // The next byte without a result: false (and nothing read) at the end.
    bool next_byte(uint8_t& b) {
        if (pos_ >= data_.size()) return false;
        b = data_[pos_++];
        return true;
    }
    // One- and two-byte varints, the most common, without a result: false
    // (and nothing read) for any other.
    bool short_varint(uint64_t& value) {
        const size_t left = data_.size() - pos_;
        if (left == 0) return false;
        const uint8_t b0 = data_[pos_];
        if (b0 < 0x80) {
            value = b0;
            pos_ += 1;
            return true;
        }
        if (left == 1) return false;
        const uint8_t b1 = data_[pos_ + 1];
        if (b1 >= 0x80 || b1 == 0) return false;
        value = uint64_t(b0 & 0x7F) | uint64_t(b1) << 7;
        pos_ += 2;
        return true;
    }
    // Canonical varints of unsigned 16-, 32- or 64-bit values into
    // out[0..n): runs of one-byte values sixteen at a time, 16-bit values
    // from three bytes at once without a branch on their length, wider ones
    // through the short path. Stops before the first value the checked reader
    // must see (a refusal, a longer varint, or one too near the end). Returns
    // how many it read.
    size_t varints(uint16_t* out, size_t n);
    size_t varints(uint32_t* out, size_t n);
    size_t varints(uint64_t* out, size_t n);
    Result<std::span<const uint8_t>> raw(size_t n);
    // The unread input, and moving past what was taken from it directly.
    const uint8_t* cursor() const { return data_.data() + pos_; }
    void advance_to(const uint8_t* at) { pos_ = size_t(at - data_.data()); }

private:
    Result<uint64_t> long_varint(unsigned bits);

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    uint64_t memory_;
};

bool utf8_valid(const std::string& s);

// A list or map of elements that encode to no bytes at all (empty records,
// monostate, empty arrays) can claim any count without the input growing, so
// its count has this limit instead of the bytes remaining.
inline constexpr uint64_t kMaxEmptyElements = 1 << 16;

Error bad_byte(std::string_view what, uint8_t value);
Error unknown_variant(uint64_t index);
Error invalid_text();
Error trailing_bytes(size_t count);
Error excessive_count(uint64_t count);
// A value whose memory is past what the reader may still hand out, or a
// decode that ran out of memory anyway.
Error too_large();
Error unordered_keys();
Error repeated_key();
Error unordered_elements();
Error repeated_element();

// For a type with a form of its own that makes a value on the heap (a
// holder's shared value, an owned part): claims the allocation of `bytes`
// before it is made, as the reader's own lists and shared values do.
inline Status claim_allocation(Reader& r, uint64_t bytes) {
    if (bytes > UINT64_MAX - kAllocationCost || !r.claim(bytes + kAllocationCost)) return too_large();
    return {};
}

template <class T>
Status read(Reader& r, T& value);

namespace detail {

// The fewest bytes any value of T encodes to; 0 for a type with a binary form
// of its own, whose size is its own business.
template <class T>
uint64_t min_encoded_size();

template <class Tuple, size_t... I>
uint64_t min_sum(std::index_sequence<I...>) {
    return (uint64_t(0) + ... + min_encoded_size<std::tuple_element_t<I, Tuple>>());
}

// Found once per record type, from a default value's fields.
template <class V>
uint64_t min_record_size() {
    static const uint64_t total = [] {
        V probe{};
        uint64_t sum = 0;
        V::fields(probe, [&](const char*, auto& field) {
            sum += min_encoded_size<std::remove_cvref_t<decltype(field)>>();
        });
        return sum;
    }();
    return total;
}

template <class T>
uint64_t min_encoded_size() {
    using V = std::remove_cv_t<T>;
    if constexpr (CompiledBinary<V>) {
        return codec_compiled_min_size(static_cast<const V*>(nullptr));
    } else if constexpr (CustomBinary<V>) {
        return 0;
    } else if constexpr (std::is_same_v<V, float>) {
        return 4;
    } else if constexpr (std::is_same_v<V, double>) {
        return 8;
    } else if constexpr (std::is_integral_v<V> || Enumeration<V> || std::is_same_v<V, std::string> ||
                         is_vector<V>::value || is_optional<V>::value || is_map<V>::value || is_set<V>::value ||
                         is_variant<V>::value) {
        return 1;  // a byte, a varint, a count or a tag
    } else if constexpr (is_array<V>::value) {
        return std::tuple_size_v<V> * min_encoded_size<typename V::value_type>();
    } else if constexpr (is_pair<V>::value || is_tuple<V>::value) {
        return min_sum<V>(std::make_index_sequence<std::tuple_size_v<V>>{});
    } else if constexpr (is_shared<V>::value) {
        return min_encoded_size<typename V::element_type>();
    } else if constexpr (std::is_same_v<V, std::monostate>) {
        return 0;
    } else if constexpr (Record<V>) {
        return min_record_size<V>();
    } else {
        return 0;
    }
}

// Refuses a count that the remaining input cannot hold: every element takes
// at least `size` bytes, or, when it may take none, at most
// kMaxEmptyElements of them.
inline Status check_count(const Reader& r, uint64_t count, uint64_t size) {
    if (size == 0) return count > kMaxEmptyElements ? Status(excessive_count(count)) : Status();
    // count > remaining / size, without a division.
    uint64_t need;
    if (__builtin_mul_overflow(count, size, &need) || need > r.remaining()) return ended_early();
    return {};
}

// The room made ahead for a list of `count` elements of `element_size` bytes
// in memory: no more than the remaining input's size in bytes (and a few
// elements), however small the elements' encoding; the list grows past it as
// elements are read.
inline size_t reservation(const Reader& r, uint64_t count, size_t element_size) {
    const uint64_t size = std::max<size_t>(1, element_size);
    uint64_t need;
    // The common case, a list whose elements fit, without a division.
    if (count <= 16 || (!__builtin_mul_overflow(count, size, &need) && need <= r.remaining())) return size_t(count);
    const uint64_t bound = std::max<uint64_t>(16, r.remaining() / size);
    return size_t(std::min(count, bound));
}

// Claims the memory of `count` values of `size` bytes in one allocation
// (none for no values), before it is made; false when it is not left.
[[gnu::always_inline]] inline bool claim(Reader& r, uint64_t count, uint64_t size) {
    if (count == 0) return true;
    uint64_t bytes;
    return !__builtin_mul_overflow(count, size, &bytes) && !__builtin_add_overflow(bytes, kAllocationCost, &bytes) &&
           r.claim(bytes);
}

// Room for one more element of a list that is to hold `count`: a list that
// outgrew its first room doubles, never past `count`, so that it holds no
// more than it claimed. The direct path never grows a list, so that its
// loop pays for no such check.
template <class L>
[[gnu::always_inline]] inline void make_room(L& out, uint64_t count) {
    if (out.size() == out.capacity())
        out.reserve(size_t(std::min<uint64_t>(count, std::max<size_t>(16, 2 * out.capacity()))));
}

// `n` integers into out[0..n): the bulk decoder takes what it can, anything
// it leaves goes through the checked reader, so that a refusal is the
// checked reader's. Bytes are copied.
template <class E>
Status read_integer_run(Reader& r, E* out, size_t n) {
    if constexpr (kByteInteger<E>) {
        auto b = MORVEK_TRY(r.raw(n));
        if (n != 0) std::memcpy(out, b.data(), n);
    } else {
        // The unsigned form in place (the same object under its unsigned
        // type), then the zig-zag mapping for signed values.
        using U = std::make_unsigned_t<E>;
        U* raw = reinterpret_cast<U*>(out);
        for (size_t i = 0; i < n;) {
            i += r.varints(raw + i, n - i);
            if (i == n) break;
            uint64_t z;
            if (!r.short_varint(z)) z = MORVEK_TRY(r.varint(sizeof(E) * 8));
            raw[i++] = static_cast<U>(z);
        }
        if constexpr (std::is_signed_v<E>) {
            for (size_t i = 0; i < n; ++i) out[i] = unzigzag<E>(raw[i]);
        }
    }
    return {};
}

// A list of integers wider than a byte (its count checked against the
// input: each takes a byte at least), read into `out` in place.
template <class E>
Status read_integers(Reader& r, uint64_t n, std::vector<E>& out) {
    out.resize(static_cast<size_t>(n));
    if constexpr (kBulkInteger<E>) {
        return read_integer_run(r, out.data(), size_t(n));
    } else {
        // Other integer types (long long, character types), one by one.
        for (size_t i = 0; i < n; ++i) MORVEK_TRY(read(r, out[i]));
    }
    return {};
}

// Values whose form has a largest size (records, arrays and options of
// integers, floats, enumerations and small variants) are read, when that
// many bytes remain, straight from the input with no check of its end. This
// path only declines: anything the checked reader would refuse (a varint it
// does not take, a byte other than 0 or 1, an index out of range, a value its
// type refuses) makes it return false, and the checked reader then reads the
// same bytes from the start and gives its message.
template <class T>
bool read_fixed(const uint8_t*& p, T& value);

// A canonical varint of a `kBits`-wide value, as the checked reader takes it,
// from at most varint_bound(kBits) bytes: a longer form is declined before
// any byte past them is looked at.
template <unsigned kBits>
[[gnu::always_inline]] inline bool fixed_varint(const uint8_t*& p, uint64_t& out) {
    constexpr unsigned kMax = (kBits + 6) / 7;
    if (p[0] < 0x80) {
        out = p[0];
        ++p;
        return true;
    }
    uint64_t v = p[0] & 0x7F;
    for (unsigned i = 1; i < kMax; ++i) {
        const uint8_t b = p[i];
        if (i == kMax - 1 && ((b & 0x80) || (unsigned(b) >> (kBits - 7 * i)) != 0)) return false;
        if (b == 0) return false;
        v |= uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            p += i + 1;
            out = v;
            return true;
        }
    }
    return false;
}

// A float or double from its little-endian IEEE word at `p`.
template <class V>
[[gnu::always_inline]] inline V little_endian_float(const uint8_t* p) {
    using Bits = std::conditional_t<sizeof(V) == 4, uint32_t, uint64_t>;
    Bits u;
    std::memcpy(&u, p, sizeof u);
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof u == 4)
            u = __builtin_bswap32(u);
        else
            u = __builtin_bswap64(u);
    }
    return std::bit_cast<V>(u);
}

// Integers, floats, bools and enumerations, read where their field is.
template <class V>
inline constexpr bool kFixedScalar = !CustomBinary<V> && !CompiledBinary<V> &&
                                     (std::is_integral_v<V> || std::is_same_v<V, float> || std::is_same_v<V, double> ||
                                      Enumeration<V>);

template <class V>
[[gnu::always_inline]] inline bool fixed_scalar(const uint8_t*& p, V& value) {
    if constexpr (std::is_same_v<V, bool>) {
        if (*p > 1) return false;
        value = *p++ == 1;
        return true;
    } else if constexpr (std::is_integral_v<V> && sizeof(V) == 1) {
        value = static_cast<V>(*p++);
        return true;
    } else if constexpr (std::is_integral_v<V>) {
        uint64_t z;
        if (!fixed_varint<sizeof(V) * 8>(p, z)) return false;
        if constexpr (std::is_unsigned_v<V>)
            value = static_cast<V>(z);
        else
            value = unzigzag<V>(static_cast<std::make_unsigned_t<V>>(z));
        return true;
    } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
        value = little_endian_float<V>(p);
        p += sizeof(V);
        return true;
    } else {
        static_assert(Enumeration<V>);
        uint64_t index;
        if (!fixed_varint<index_bits<V>()>(p, index) || index >= enum_names(V{}).size()) return false;
        value = static_cast<V>(static_cast<std::underlying_type_t<V>>(index));
        return true;
    }
}

// Scalars and arrays of them, nested (points, a matrix's rows), which are
// read inline where they are met.
template <class V>
struct fixed_inline : std::bool_constant<kFixedScalar<V>> {};
template <class T, size_t N>
struct fixed_inline<std::array<T, N>> : fixed_inline<T> {};

// A part of a bounded value: scalars and their arrays inline, the rest
// through read_fixed.
template <class T>
[[gnu::always_inline]] inline bool fixed_part(const uint8_t*& p, T& value) {
    if constexpr (kFixedScalar<T>) {
        return fixed_scalar(p, value);
    } else if constexpr (fixed_inline<T>::value) {
        for (auto& e : value)
            if (!fixed_part(p, e)) return false;
        return true;
    } else {
        return read_fixed(p, value);
    }
}

template <class V, size_t... I>
bool fixed_variant(const uint8_t*& p, V& value, uint64_t index, std::index_sequence<I...>) {
    if (index >= sizeof...(I)) return false;
    bool ok = false;
    (void)((index == I ? (ok = fixed_part(p, value.template emplace<I>()), true) : false) || ...);
    return ok;
}

template <class Tuple, size_t... I>
bool fixed_elements(const uint8_t*& p, Tuple& value, std::index_sequence<I...>) {
    return (fixed_part(p, std::get<I>(value)) && ...);
}

template <class T>
bool read_fixed(const uint8_t*& p, T& value) {
    using V = T;
    if constexpr (CustomBinary<V> || CompiledBinary<V>) {
        return false;
    } else if constexpr (kFixedScalar<V>) {
        return fixed_scalar(p, value);
    } else if constexpr (is_array<V>::value) {
        for (auto& e : value)
            if (!fixed_part(p, e)) return false;
        return true;
    } else if constexpr (is_optional<V>::value) {
        const uint8_t tag = *p;
        if (tag > 1) return false;
        ++p;
        if (tag == 0) {
            value.reset();
            return true;
        }
        typename V::value_type inner{};
        if (!fixed_part(p, inner)) return false;
        value = std::move(inner);
        return true;
    } else if constexpr (is_pair<V>::value || is_tuple<V>::value) {
        return fixed_elements(p, value, std::make_index_sequence<std::tuple_size_v<V>>{});
    } else if constexpr (is_variant<V>::value) {
        uint64_t index;
        if (!fixed_varint<index_bits<V>()>(p, index)) return false;
        return fixed_variant(p, value, index, std::make_index_sequence<std::variant_size_v<V>>{});
    } else if constexpr (std::is_same_v<V, std::monostate>) {
        return true;
    } else if constexpr (Record<V> && may_be_bounded<V>::value) {
        bool ok = true;
        V::fields(value, [&](const char*, auto& field) {
            if (ok) ok = fixed_part(p, field);
        });
        if constexpr (Validated<V>) ok = ok && value.validate().ok();
        return ok;
    } else {
        return false;
    }
}

// The direct path for a value of bounded form when the input holds its
// largest size; false when it declines or cannot be taken.
template <class V>
bool try_fixed(Reader& r, V& value) {
    const size_t bound = max_encoded_size<V>();
    if (bound == kUnbounded || r.remaining() < bound) return false;
    const uint8_t* p = r.cursor();
    if (!read_fixed(p, value)) return false;
    r.advance_to(p);
    return true;
}

// Elements of bounded form appended to `out` (up to `n` in all) straight
// from the input while it holds their largest size; stops before the first
// the direct path declines, which is left unread.
template <class L>
void fixed_list(Reader& r, L& out, uint64_t n) {
    using E = typename L::value_type;
    const size_t bound = max_encoded_size<E>();
    if (bound == kUnbounded) return;
    const uint8_t* p = r.cursor();
    const uint8_t* const end = p + r.remaining();
    // Within the room already made; the checked reader grows the list.
    const size_t most = size_t(std::min<uint64_t>(n, out.capacity()));
    while (out.size() < most && size_t(end - p) >= bound) {
        const uint8_t* q = p;
        if (!read_fixed(q, out.emplace_back())) {
            out.pop_back();
            break;
        }
        p = q;
    }
    r.advance_to(p);
}

template <class V, size_t... I>
Status read_variant(Reader& r, V& value, uint64_t index, std::index_sequence<I...>) {
    if (index >= sizeof...(I)) return unknown_variant(index);
    Status status;
    // The chosen alternative made fresh in place, then read into.
    (void)((index == I ? (status = read(r, value.template emplace<I>()), true) : false) || ...);
    return status;
}

template <class T>
Status read_value(Reader& r, T& value) {
    using V = T;
    if constexpr (CustomBinary<V>) {
        return value.codec_read(r);
    } else if constexpr (std::is_same_v<V, bool>) {
        uint8_t b;
        if (!r.next_byte(b)) return ended_early();
        if (b > 1) return bad_byte("bool", b);
        value = b == 1;
        return {};
    } else if constexpr (std::is_integral_v<V> && sizeof(V) == 1) {
        uint8_t b;
        if (!r.next_byte(b)) return ended_early();
        value = static_cast<V>(b);
        return {};
    } else if constexpr (std::is_integral_v<V>) {
        // The short forms without a result; the rest checked.
        uint64_t z;
        if (!r.short_varint(z)) z = MORVEK_TRY(r.varint(sizeof(V) * 8));
        if constexpr (std::is_unsigned_v<V>)
            value = static_cast<V>(z);
        else
            value = unzigzag<V>(static_cast<std::make_unsigned_t<V>>(z));
        return {};
    } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
        auto b = MORVEK_TRY(r.raw(sizeof(V)));
        value = little_endian_float<V>(b.data());
        return {};
    } else if constexpr (Enumeration<V>) {
        const uint64_t index = MORVEK_TRY(r.varint(64));
        if (index >= enum_names(V{}).size()) return unknown_variant(index);
        value = static_cast<V>(static_cast<std::underlying_type_t<V>>(index));
        return {};
    } else if constexpr (std::is_same_v<V, std::string>) {
        const uint64_t n = MORVEK_TRY(r.varint(64));
        if (n > r.remaining()) return ended_early();
        if (!claim(r, n, 1)) return too_large();
        auto b = MORVEK_TRY(r.raw(static_cast<size_t>(n)));
        std::string s(b.begin(), b.end());
        if (!utf8_valid(s)) return invalid_text();
        value = std::move(s);
        return {};
    } else if constexpr (is_vector<V>::value) {
        using E = typename V::value_type;
        const uint64_t n = MORVEK_TRY(r.varint(64));
        // Byte and integer lists are read over the list already there, which
        // keeps its memory.
        if constexpr (std::is_same_v<E, uint8_t>) {
            if (n > r.remaining()) return ended_early();
            if (!claim(r, n, 1)) return too_large();
            auto b = MORVEK_TRY(r.raw(static_cast<size_t>(n)));
            value.assign(b.begin(), b.end());
            return {};
        } else if constexpr (std::is_integral_v<E> && sizeof(E) > 1) {
            MORVEK_TRY(check_count(r, n, 1));
            if (!claim(r, n, sizeof(E))) return too_large();
            return read_integers(r, n, value);
        } else if constexpr (is_array<E>::value && flat_integers<E>::count > 0) {
            // Lists of integer arrays (points, corners) as one run, in place.
            using I = typename flat_integers<E>::type;
            constexpr size_t k = flat_integers<E>::count;
            MORVEK_TRY(check_count(r, n, k));
            if (!claim(r, n, sizeof(E))) return too_large();
            value.resize(static_cast<size_t>(n));
            return read_integer_run(r, reinterpret_cast<I*>(value.data()), size_t(n) * k);
        } else {
            V out;
            MORVEK_TRY(check_count(r, n, min_encoded_size<E>()));
            if (!claim(r, n, sizeof(E))) return too_large();
            out.reserve(reservation(r, n, sizeof(E)));
            // Each element made fresh in its place, then read into: those of
            // bounded form straight from the input while it holds their
            // largest size, the rest (and any the direct path declines)
            // through the checked reader.
            if constexpr (kComposite<E>) fixed_list(r, out, n);
            for (uint64_t i = out.size(); i < n; ++i) {
                make_room(out, n);
                MORVEK_TRY(read(r, out.emplace_back()));
            }
            value = std::move(out);
            return {};
        }
    } else if constexpr (is_array<V>::value) {
        if constexpr (flat_integers<V>::count >= 16 || kByteInteger<typename flat_integers<V>::type>) {
            // Byte arrays and long integer arrays as one run; short ones by
            // the inline path.
            return read_integer_run(r, reinterpret_cast<typename flat_integers<V>::type*>(value.data()),
                                    flat_integers<V>::count);
        } else {
            if constexpr (kComposite<V>)
                if (try_fixed(r, value)) return {};
            for (auto& e : value) MORVEK_TRY(read(r, e));
            return {};
        }
    } else if constexpr (is_optional<V>::value) {
        if constexpr (kComposite<V>)
            if (try_fixed(r, value)) return {};
        uint8_t tag;
        if (!r.next_byte(tag)) return ended_early();
        if (tag > 1) return bad_byte("option", tag);
        if (tag == 0) {
            value.reset();
            return {};
        }
        typename V::value_type inner{};
        MORVEK_TRY(read(r, inner));
        value = std::move(inner);
        return {};
    } else if constexpr (is_map<V>::value) {
        const uint64_t n = MORVEK_TRY(r.varint(64));
        MORVEK_TRY(check_count(
            r, n, min_encoded_size<typename V::key_type>() + min_encoded_size<typename V::mapped_type>()));
        // Each entry its own node: the entry, the tree's links and colour.
        if (!claim(r, n, sizeof(typename V::value_type) + 4 * sizeof(void*) + kAllocationCost)) return too_large();
        V out;
        for (uint64_t i = 0; i < n; ++i) {
            typename V::key_type k{};
            typename V::mapped_type e{};
            MORVEK_TRY(read(r, k));
            // The writer gives the keys in ascending order, each once.
            if (!out.empty() && !out.key_comp()(out.rbegin()->first, k))
                return out.key_comp()(k, out.rbegin()->first) ? unordered_keys() : repeated_key();
            MORVEK_TRY(read(r, e));
            out.emplace_hint(out.end(), std::move(k), std::move(e));
        }
        value = std::move(out);
        return {};
    } else if constexpr (is_set<V>::value) {
        const uint64_t n = MORVEK_TRY(r.varint(64));
        MORVEK_TRY(check_count(r, n, min_encoded_size<typename V::key_type>()));
        if (!claim(r, n, sizeof(typename V::value_type) + 4 * sizeof(void*) + kAllocationCost)) return too_large();
        V out;
        for (uint64_t i = 0; i < n; ++i) {
            typename V::key_type k{};
            MORVEK_TRY(read(r, k));
            // The writer gives the elements in ascending order, each once.
            if (!out.empty() && !out.key_comp()(*out.rbegin(), k))
                return out.key_comp()(k, *out.rbegin()) ? unordered_elements() : repeated_element();
            out.emplace_hint(out.end(), std::move(k));
        }
        value = std::move(out);
        return {};
    } else if constexpr (is_pair<V>::value) {
        MORVEK_TRY(read(r, value.first));
        return read(r, value.second);
    } else if constexpr (is_tuple<V>::value) {
        Status status;
        std::apply([&](auto&... e) { (void)((status = read(r, e), status.ok()) && ...); }, value);
        return status;
    } else if constexpr (is_shared<V>::value) {
        using E = std::remove_const_t<typename V::element_type>;
        // The value and its counts in one allocation.
        if (!claim(r, 1, sizeof(E) + 2 * sizeof(void*))) return too_large();
        auto fresh = std::make_shared<E>();
        MORVEK_TRY(read(r, *fresh));
        value = std::move(fresh);
        return {};
    } else if constexpr (is_variant<V>::value) {
        const uint64_t index = MORVEK_TRY(r.varint(64));
        return read_variant(r, value, index, std::make_index_sequence<std::variant_size_v<V>>{});
    } else if constexpr (std::is_same_v<V, std::monostate>) {
        return {};
    } else if constexpr (Record<V>) {
        if constexpr (kComposite<V>)
            if (try_fixed(r, value)) return {};
        Status status;
        V::fields(value, [&](const char*, auto& field) {
            if (status.ok()) status = read(r, field);
        });
        if (!status.ok()) return status;
        if constexpr (Validated<V>) return value.validate();
        return {};
    } else {
        static_assert(sizeof(V) == 0, "type has no binary form");
    }
}

}  // namespace detail

template <class T>
Status read(Reader& r, T& value) {
    if constexpr (CompiledBinary<T>) {
        return codec_compiled_read(r, value);
    } else if constexpr (detail::kByteInteger<T>) {
        uint8_t b;
        if (!r.next_byte(b)) return ended_early();
        value = static_cast<T>(b);
        return {};
    } else if constexpr (std::is_integral_v<T> && sizeof(T) > 1) {
        // The short forms inline where the field is read; the rest checked.
        uint64_t z;
        if (!r.short_varint(z)) return detail::read_value(r, value);
        if constexpr (std::is_unsigned_v<T>)
            value = static_cast<T>(z);
        else
            value = unzigzag<T>(static_cast<std::make_unsigned_t<T>>(z));
        return {};
    } else {
        return detail::read_value(r, value);
    }
}

// Runs a decode: memory running out within it is its refusal, too_large(),
// with everything it made given back.
template <class F>
auto guarded(F&& decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        return too_large();
    }
}

// Reads one value that must take all of `bytes`; a failure gives nothing.
template <class T>
Result<T> decode(std::span<const uint8_t> bytes) {
    return guarded([&]() -> Result<T> {
        Reader r(bytes);
        T value{};
        MORVEK_TRY(read(r, value));
        if (!r.at_end()) return trailing_bytes(r.remaining());
        return value;
    });
}

// Reads one value from the front of the reader's input; on failure the value
// is left untouched.
template <class T>
Result<T> take(Reader& r) {
    return guarded([&]() -> Result<T> {
        T value{};
        MORVEK_TRY(read(r, value));
        return value;
    });
}

}  // namespace morvek_assets::codec

// Defines the compiled entry points that MORVEK_CODEC_COMPILED declared: the
// derived form, instantiated here once. Place in the record's namespace.
#define MORVEK_CODEC_COMPILE(Type)                                                                        \
    static_assert(::morvek_assets::codec::CompiledBinary<Type> && ::morvek_assets::codec::Record<Type>);  \
    void codec_compiled_write(::morvek_assets::codec::Writer& w, const Type& v) {                        \
        ::morvek_assets::codec::detail::write_value(w, v);                                                \
    }                                                                                                    \
    ::morvek_assets::Status codec_compiled_read(::morvek_assets::codec::Reader& r, Type& v) {            \
        return ::morvek_assets::codec::detail::read_value(r, v);                                          \
    }                                                                                                    \
    uint64_t codec_compiled_min_size(const Type*) { return ::morvek_assets::codec::detail::min_record_size<Type>(); }
