#include "assets/codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <set>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/script/command.h"
#include "assets/sha256.h"
#include "tests/support/peak_memory.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::codec {
namespace {

using B = std::vector<uint8_t>;

template <class T>
B bytes_of(const T& v) {
    return encode(v);
}

// ---------------------------------------------------------------------------
// Writing: the exact bytes of every rule.

TEST(CodecWrite, UnsignedVarints) {
    EXPECT_EQ(bytes_of(uint16_t{0}), (B{0x00}));
    EXPECT_EQ(bytes_of(uint16_t{127}), (B{0x7F}));
    EXPECT_EQ(bytes_of(uint16_t{128}), (B{0x80, 0x01}));
    EXPECT_EQ(bytes_of(uint16_t{300}), (B{0xAC, 0x02}));
    EXPECT_EQ(bytes_of(uint16_t{0xFFFF}), (B{0xFF, 0xFF, 0x03}));
    EXPECT_EQ(bytes_of(uint32_t{0xFFFFFFFF}), (B{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
    EXPECT_EQ(bytes_of(uint64_t{~0ull}), (B{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST(CodecWrite, SignedZigZag) {
    EXPECT_EQ(bytes_of(int16_t{0}), (B{0x00}));
    EXPECT_EQ(bytes_of(int16_t{-1}), (B{0x01}));
    EXPECT_EQ(bytes_of(int16_t{1}), (B{0x02}));
    EXPECT_EQ(bytes_of(int16_t{-2}), (B{0x03}));
    EXPECT_EQ(bytes_of(int16_t{-64}), (B{0x7F}));
    EXPECT_EQ(bytes_of(int16_t{64}), (B{0x80, 0x01}));
    EXPECT_EQ(bytes_of(int16_t{32767}), (B{0xFE, 0xFF, 0x03}));
    EXPECT_EQ(bytes_of(int16_t{-32768}), (B{0xFF, 0xFF, 0x03}));
    EXPECT_EQ(bytes_of(int32_t{INT32_MIN}), (B{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
    EXPECT_EQ(bytes_of(int64_t{INT64_MIN}), (B{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST(CodecWrite, BytesBoolsAndFloats) {
    EXPECT_EQ(bytes_of(uint8_t{0xFF}), (B{0xFF}));
    EXPECT_EQ(bytes_of(int8_t{-1}), (B{0xFF}));
    EXPECT_EQ(bytes_of(true), (B{0x01}));
    EXPECT_EQ(bytes_of(false), (B{0x00}));
    EXPECT_EQ(bytes_of(1.0f), (B{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(bytes_of(-2.0), (B{0, 0, 0, 0, 0, 0, 0x00, 0xC0}));
}

enum class Colour : uint8_t { Red, Green, Blue };
MORVEK_ENUM_NAMES(Colour, "Red", "Green", "Blue")

struct Point {
    int16_t x = 0;
    int16_t y = 0;
    MORVEK_FIELDS(x, y)
    bool operator==(const Point&) const = default;
};

struct Idle {
    static constexpr std::string_view variant_name = "Idle";
    MORVEK_NO_FIELDS()
    bool operator==(const Idle&) const = default;
};
struct Walk {
    static constexpr std::string_view variant_name = "Walk";
    uint16_t speed = 0;
    Point to;
    MORVEK_FIELDS(speed, to)
    bool operator==(const Walk&) const = default;
};
using Action = std::variant<Idle, Walk>;

TEST(CodecWrite, Containers) {
    EXPECT_EQ(bytes_of(std::optional<uint16_t>{}), (B{0x00}));
    EXPECT_EQ(bytes_of(std::optional<uint16_t>{300}), (B{0x01, 0xAC, 0x02}));
    EXPECT_EQ(bytes_of(std::string("hé")), (B{0x03, 'h', 0xC3, 0xA9}));
    EXPECT_EQ(bytes_of(std::vector<int16_t>{1, -1}), (B{0x02, 0x02, 0x01}));
    EXPECT_EQ(bytes_of(std::vector<uint8_t>{9, 8}), (B{0x02, 9, 8}));
    EXPECT_EQ(bytes_of(std::array<uint16_t, 3>{1, 2, 3}), (B{1, 2, 3}));
    EXPECT_EQ(bytes_of(std::pair<uint8_t, int16_t>{5, -3}), (B{5, 5}));
    EXPECT_EQ(bytes_of(std::tuple<bool, uint32_t>{true, 128}), (B{1, 0x80, 0x01}));
    // Maps in ascending key order whatever the insertion order.
    std::map<int16_t, uint8_t> m{{5, 1}, {-1, 2}};
    EXPECT_EQ(bytes_of(m), (B{0x02, 0x01, 2, 0x0A, 1}));
    // Sets likewise, read back whole.
    const std::set<uint64_t> slots{300, 2};
    EXPECT_EQ(bytes_of(slots), (B{0x02, 0x02, 0xAC, 0x02}));
    EXPECT_EQ(morvek_assets::codec::decode<std::set<uint64_t>>(bytes_of(slots)).value(), slots);
    EXPECT_EQ(bytes_of(std::make_shared<const Point>(Point{1, -1})), (B{0x02, 0x01}));
}

TEST(CodecWrite, EnumsVariantsAndRecords) {
    EXPECT_EQ(bytes_of(Colour::Blue), (B{0x02}));
    EXPECT_EQ(bytes_of(Point{3, -3}), (B{0x06, 0x05}));
    EXPECT_EQ(bytes_of(Action{Idle{}}), (B{0x00}));
    EXPECT_EQ(bytes_of(Action{Walk{200, {1, 2}}}), (B{0x01, 0xC8, 0x01, 0x02, 0x04}));
}

// Every field of a fixed-size record at its longest form, as a stretch of a
// list is written in one go.
struct Longest {
    uint64_t u64 = ~0ull;
    int32_t i32 = INT32_MIN;
    uint16_t u16 = 0xFFFF;
    int8_t i8 = -1;
    bool flag = true;
    double f64 = -0.5;
    Colour colour = Colour::Blue;
    std::array<std::array<int16_t, 2>, 2> grid{{{-32768, 32767}, {-32768, -32768}}};
    std::optional<uint32_t> maybe = 0xFFFFFFFF;
    std::pair<int64_t, bool> pair{INT64_MIN, false};
    Action action{Walk{0xFFFF, {-32768, 32767}}};
    MORVEK_FIELDS(u64, i32, u16, i8, flag, f64, colour, grid, maybe, pair, action)
    bool operator==(const Longest&) const = default;
};

TEST(CodecWrite, FixedSizeRecordsAtTheirLongestForms) {
    // 10 + 5 + 3 + 1 + 1 + 8 + 1 + 12 + 6 + 11 and the variant's 1 + 3 +
    // 3 + 3 bytes.
    constexpr size_t kLongest = 68;
    const B one = encode(Longest{});
    ASSERT_EQ(one.size(), kLongest);
    EXPECT_EQ(B(one.begin() + 10, one.begin() + 15), (B{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
    EXPECT_EQ(B(one.end() - 10, one.end()), (B{0x01, 0xFF, 0xFF, 0x03, 0xFF, 0xFF, 0x03, 0xFE, 0xFF, 0x03}));
    EXPECT_EQ(decode<Longest>(one).value(), Longest{});
    // Over many stretches, with shorter forms between: every record keeps
    // its bytes.
    std::vector<Longest> list(700);
    for (size_t i = 0; i < list.size(); i += 3) {
        list[i].u64 = i;
        list[i].maybe.reset();
        list[i].action = Idle{};
    }
    const B many = encode(list);
    auto back = decode<std::vector<Longest>>(many);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, list);
    B joined = encode(uint64_t{list.size()});
    for (const Longest& l : list) {
        const B b = encode(l);
        joined.insert(joined.end(), b.begin(), b.end());
    }
    EXPECT_EQ(many, joined);
    // Inside a record with a list, and inside a map.
    std::map<int16_t, Longest> keyed{{-1, Longest{}}, {7, list[3]}};
    EXPECT_EQ(decode<decltype(keyed)>(encode(keyed)).value(), keyed);
}

// A record's longest form is a constant: the sum of its fields' own, named
// by the fields' types alone. A record deriving from one that names its
// fields, with a `fields` of its own over more of them, is bounded by what
// it writes, not by its base's list (which would leave the writers short
// of room).
struct Based {
    uint32_t id = 0xFFFFFFFF;
    MORVEK_FIELDS(id)
};
struct Extended : Based {
    std::array<int32_t, 4> more{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    template <class Self, class V>
    static void fields(Self& self, V&& v) {
        v("id", self.id);
        v("more", self.more);
    }
};

TEST(CodecWrite, LongestFormsAreKnownWhenCompiling) {
    constexpr size_t kLongest = detail::max_encoded_size<Longest>();
    constexpr size_t kTable = detail::max_encoded_size<std::array<std::optional<Longest>, 3>>();
    static_assert(kTable == 3 * (1 + kLongest));
    static_assert(detail::max_encoded_size<Based>() == 5);
    static_assert(detail::max_encoded_size<std::tuple<Longest, std::vector<uint8_t>>>() == detail::kUnbounded);
    // The same sum as a default value's fields give.
    EXPECT_EQ(kLongest, detail::max_walked_record_size<Longest>());
    EXPECT_GE(kLongest, encode(Longest{}).size());
    EXPECT_EQ(detail::max_encoded_size<Extended>(), 5 + 4 * 5);
    EXPECT_EQ(detail::max_encoded_size<Extended>(), encode(Extended{}).size());
}

// The writer's number forms against the plain ones, a byte at a time: the
// varint of every length at each integer width (its 7k-bit edges and random
// values between), alone, in a record written into room of its longest form
// (no byte written past it), and in lists of every length 0-70 and longer,
// which go sixteen or eight at a time where they can.
void plain_varint(B& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(uint8_t(v) | 0x80);
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

template <class E>
void plain_integer(B& out, E e) {
    if constexpr (std::is_signed_v<E>)
        plain_varint(out, zigzag<E>(e));
    else
        plain_varint(out, e);
}

// Unsigned forms of every length a width has: each 2^7k - 1 and 2^7k, their
// neighbours, and random values of k groups.
template <class E>
std::vector<E> values_of_every_length(std::mt19937_64& rng) {
    using U = std::make_unsigned_t<E>;
    constexpr unsigned kBits = sizeof(E) * 8;
    std::vector<U> forms{0, 1, U(~U(0)), U(~U(0) - 1)};
    for (unsigned k = 1; 7 * k < kBits; ++k) {
        const uint64_t edge = uint64_t(1) << (7 * k);
        for (uint64_t v : {edge - 2, edge - 1, edge, edge + 1}) forms.push_back(U(v));
    }
    for (unsigned k = 1; 7 * (k - 1) < kBits; ++k)
        for (int i = 0; i < 8; ++i) {
            const uint64_t low = k == 1 ? 0 : uint64_t(1) << (7 * (k - 1));
            const uint64_t high = 7 * k >= kBits ? uint64_t(U(~U(0))) : (uint64_t(1) << (7 * k)) - 1;
            forms.push_back(U(low + rng() % (high - low + 1)));
        }
    std::vector<E> out;
    for (U u : forms) {
        if constexpr (std::is_signed_v<E>)
            out.push_back(unzigzag<E>(u));
        else
            out.push_back(u);
    }
    return out;
}

template <class E>
void compare_number_forms(std::mt19937_64& rng) {
    const std::vector<E> values = values_of_every_length<E>(rng);
    std::vector<size_t> lengths;
    for (E v : values) {
        B plain;
        plain_integer(plain, v);
        lengths.push_back(plain.size());
        ASSERT_EQ(encode(v), plain) << +v;
        // In a record written into room of its longest form, with guard
        // bytes after that room.
        const std::tuple<E, E, uint8_t, E> record{v, E(~v), 0x5A, v};
        B expected;
        plain_integer(expected, v);
        plain_integer(expected, E(~v));
        expected.push_back(0x5A);
        plain_integer(expected, v);
        ASSERT_EQ(encode(record), expected) << +v;
        const size_t bound = detail::max_encoded_size<decltype(record)>();
        B room(bound + 16, 0xEE);
        detail::Cursor c{room.data()};
        detail::write_value(c, record);
        ASSERT_EQ(B(room.data(), c.at), expected);
        ASSERT_EQ(B(room.begin() + bound, room.end()), B(16, 0xEE)) << +v;
    }
    // Every length the width has was met.
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), (sizeof(E) * 8 + 6) / 7);
    // Lists: all one-byte values, all two-byte, those broken by a longer
    // one now and then, and values of every length mixed.
    auto pick = [&](int kind) -> E {
        const E any = values[rng() % values.size()];
        const E one = E(std::is_signed_v<E> ? E(int(rng() % 128) - 64) : E(rng() % 128));
        const E two = E(std::is_signed_v<E> ? E(int(rng() % 8000) + 64) * (rng() % 2 ? 1 : -1) : E(128 + rng() % 16000));
        switch (kind) {
            case 0: return one;
            case 1: return two;
            case 2: return rng() % 20 ? (rng() % 2 ? one : two) : any;
            default: return any;
        }
    };
    for (int kind = 0; kind < 4; ++kind)
        for (size_t length = 0; length <= 70; ++length) {
            std::vector<E> list(length);
            for (E& e : list) e = pick(kind);
            B plain;
            plain_varint(plain, length);
            for (E e : list) plain_integer(plain, e);
            ASSERT_EQ(encode(list), plain) << "kind " << kind << " length " << length;
            ASSERT_EQ(decode<std::vector<E>>(plain).value(), list);
        }
    // Long arrays, one run in a record's room, as in a table of angles.
    for (int kind = 0; kind < 4; ++kind) {
        std::tuple<std::array<E, 40>, uint8_t> record{};
        B plain;
        for (E& e : std::get<0>(record)) {
            e = pick(kind);
            plain_integer(plain, e);
        }
        plain.push_back(0);
        ASSERT_EQ(encode(record), plain) << "kind " << kind;
        const size_t bound = detail::max_encoded_size<decltype(record)>();
        B room(bound + 16, 0xEE);
        detail::Cursor c{room.data()};
        detail::write_value(c, record);
        ASSERT_EQ(B(room.data(), c.at), plain);
        ASSERT_EQ(B(room.begin() + bound, room.end()), B(16, 0xEE));
    }
    // Over several stretches of the writer's room.
    std::vector<E> list(20000);
    for (size_t i = 0; i < list.size(); ++i) list[i] = pick(int(i / 700 % 4));
    B plain;
    plain_varint(plain, list.size());
    for (E e : list) plain_integer(plain, e);
    ASSERT_EQ(encode(list), plain);
}

TEST(CodecWrite, NumberFormsMatchThePlainForms) {
    std::mt19937_64 rng(90);
    compare_number_forms<uint16_t>(rng);
    compare_number_forms<int16_t>(rng);
    compare_number_forms<uint32_t>(rng);
    compare_number_forms<int32_t>(rng);
    compare_number_forms<uint64_t>(rng);
    compare_number_forms<int64_t>(rng);
    // Lists of integer arrays go as one run of their integers; byte lists
    // as their bytes.
    std::vector<std::array<int16_t, 3>> points(37);
    B plain;
    plain_varint(plain, points.size());
    for (auto& p : points)
        for (auto& e : p) {
            e = int16_t(rng() >> (48 + rng() % 16));
            plain_integer(plain, e);
        }
    EXPECT_EQ(encode(points), plain);
    const std::vector<int8_t> signed_bytes{-1, 0, 127, -128};
    EXPECT_EQ(encode(signed_bytes), (B{4, 0xFF, 0x00, 0x7F, 0x80}));
    // Enumerations and variant indices, floats and doubles in their words.
    EXPECT_EQ(encode(std::tuple<Colour, Action, float, double>{Colour::Green, Walk{}, -1.0f, 0.5}),
              (B{0x01, 0x01, 0, 0, 0, 0, 0, 0x80, 0xBF, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
}

// ---------------------------------------------------------------------------
// Reading: every refusal.

template <class T>
std::string refusal(const B& b) {
    auto r = decode<T>(b);
    return r.ok() ? std::string("accepted") : r.error();
}

TEST(CodecRead, Refusals) {
    struct Case {
        const char* what;
        std::string got;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"empty u16", refusal<uint16_t>({}), "Binary record ends early"},
        {"continuation then end", refusal<uint32_t>({0x80}), "Binary record ends early"},
        {"i16 third byte 4", refusal<int16_t>({0xFF, 0xFF, 0x04}), "Variable-length integer exceeds 16 bits"},
        {"u16 four bytes", refusal<uint16_t>({0xFF, 0xFF, 0x83, 0x00}), "Variable-length integer longer than 3 bytes"},
        {"u32 fifth byte 16", refusal<uint32_t>({0xFF, 0xFF, 0xFF, 0xFF, 0x10}),
         "Variable-length integer exceeds 32 bits"},
        {"u32 six bytes", refusal<uint32_t>({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
         "Variable-length integer longer than 5 bytes"},
        {"u64 tenth byte 2", refusal<uint64_t>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
         "Variable-length integer exceeds 64 bits"},
        {"u64 eleven bytes", refusal<uint64_t>({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
         "Variable-length integer longer than 10 bytes"},
        {"i64 tenth byte 2", refusal<int64_t>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
         "Variable-length integer exceeds 64 bits"},
        {"list count over-long", refusal<std::vector<uint8_t>>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
         "Variable-length integer exceeds 64 bits"},
        {"bool 2", refusal<bool>({0x02}), "Invalid bool byte 2"},
        {"bool 0xFF in a record", refusal<std::pair<uint8_t, bool>>({0x01, 0xFF}), "Invalid bool byte 255"},
        {"option 2", refusal<std::optional<uint8_t>>({0x02, 0x00}), "Invalid option byte 2"},
        {"option missing value", refusal<std::optional<uint16_t>>({0x01}), "Binary record ends early"},
        {"enum 3", refusal<Colour>({0x03}), "Unknown variant index 3"},
        {"variant 2", refusal<Action>({0x02}), "Unknown variant index 2"},
        {"string shorter than count", refusal<std::string>({0x05, 'a'}), "Binary record ends early"},
        {"string bad utf-8", refusal<std::string>({0x01, 0xFF}), "Binary record text is not valid UTF-8"},
        {"list shorter than count", refusal<std::vector<uint16_t>>({0x03, 0x01}), "Binary record ends early"},
        {"huge list count", refusal<std::vector<Point>>({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), "Binary record ends early"},
        // Elements of no bytes: the count alone is bounded.
        {"huge count of empty records",
         refusal<std::vector<Idle>>({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
         "Binary record count 18446744073709551615 exceeds 65536 elements"},
        {"empty records one past the limit", refusal<std::vector<std::monostate>>({0x81, 0x80, 0x04}),
         "Binary record count 65537 exceeds 65536 elements"},
        {"huge count of empty map entries", refusal<std::map<std::tuple<>, Idle>>({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
         "Binary record count 4294967295 exceeds 65536 elements"},
        {"array short", refusal<std::array<uint8_t, 3>>({1, 2}), "Binary record ends early"},
        {"trailing", refusal<uint8_t>({1, 2}), "Binary record has 1 unexpected trailing bytes"},
        {"record short", refusal<Point>({0x02}), "Binary record ends early"},
        // The writer never gives a varint a last byte of zero.
        {"96 with a redundant byte", refusal<uint16_t>({0xE0, 0x00}), "Variable-length integer has a redundant last byte"},
        {"1 in three bytes", refusal<uint32_t>({0x81, 0x80, 0x00}), "Variable-length integer has a redundant last byte"},
        {"a count with a redundant byte", refusal<std::vector<uint8_t>>({0x80, 0x00}),
         "Variable-length integer has a redundant last byte"},
        {"a redundant byte in a list", refusal<std::vector<uint16_t>>({0x02, 0x01, 0x81, 0x00}),
         "Variable-length integer has a redundant last byte"},
        // Map keys in ascending order, each once, as written.
        {"a repeated map key", refusal<std::map<uint16_t, uint8_t>>({0x02, 0x05, 0x01, 0x05, 0x02}),
         "Binary record map repeats a key"},
        {"unsorted map keys", refusal<std::map<uint16_t, uint8_t>>({0x02, 0x06, 0x01, 0x05, 0x02}),
         "Binary record map keys are not in ascending order"},
        {"unsorted text keys", refusal<std::map<std::string, uint8_t>>({0x02, 0x01, 'b', 0x01, 0x01, 'a', 0x02}),
         "Binary record map keys are not in ascending order"},
        // Set elements likewise.
        {"a repeated set element", refusal<std::set<uint64_t>>({0x02, 0x05, 0x05}), "Binary record set repeats an element"},
        {"unsorted set elements", refusal<std::set<uint64_t>>({0x02, 0x06, 0x05}),
         "Binary record set elements are not in ascending order"},
        {"set short", refusal<std::set<uint64_t>>({0x02, 0x05}), "Binary record ends early"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(CodecRead, WidthEdgesAccepted) {
    EXPECT_EQ(decode<std::vector<Idle>>(B{0x80, 0x80, 0x04}).value().size(), 65536u);
    EXPECT_EQ(*decode<int16_t>(B{0xFF, 0xFF, 0x03}), -32768);
    EXPECT_EQ(*decode<uint32_t>(B{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), 0xFFFFFFFFu);
    EXPECT_EQ(*decode<uint64_t>(B{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), ~0ull);
}

// The rules of the checked varint reader, one byte at a time, as the model
// the reader's short path is compared with.
std::string model_varint(const B& b, unsigned bits) {
    const unsigned max_bytes = (bits + 6) / 7;
    uint64_t value = 0;
    for (unsigned i = 0; i < max_bytes; ++i) {
        if (i >= b.size()) return "Binary record ends early";
        const uint8_t byte = b[i];
        if (i == max_bytes - 1) {
            if (byte & 0x80) return "Variable-length integer longer than " + std::to_string(max_bytes) + " bytes";
            if ((byte >> (bits - 7 * i)) != 0) return "Variable-length integer exceeds " + std::to_string(bits) + " bits";
        }
        if (byte == 0 && i > 0) return "Variable-length integer has a redundant last byte";
        value |= uint64_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) return std::to_string(value) + " in " + std::to_string(i + 1);
    }
    return "Variable-length integer longer than " + std::to_string(max_bytes) + " bytes";
}

TEST(CodecRead, VarintsOfEveryLengthFollowTheModel) {
    std::mt19937_64 rng(90);
    size_t accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        // Random bytes, their continuation bits set for a chosen length.
        const size_t length = 1 + rng() % 11;
        B b(length + rng() % 3);
        for (size_t i = 0; i < b.size(); ++i) {
            b[i] = uint8_t(rng());
            if (rng() % 8) b[i] = i + 1 < length ? (b[i] | 0x80) : (b[i] & 0x7F);
            if (rng() % 16 == 0) b[i] &= 0x80;
        }
        if (rng() % 8 == 0) b.resize(rng() % (b.size() + 1));
        for (unsigned bits : {16u, 32u, 64u}) {
            Reader r(b);
            const auto got = r.varint(bits);
            const std::string text = got.ok() ? std::to_string(*got) + " in " + std::to_string(r.position()) : got.error();
            ASSERT_EQ(text, model_varint(b, bits)) << "round " << round << " bits " << bits;
            accepted += got.ok();
        }
    }
    EXPECT_GT(accepted, 10000u);
}

// Integer lists, read in one loop, against reading their elements one by one.
template <class E>
std::string elementwise(const B& b) {
    Reader r(b);
    auto n = r.varint(64);
    if (!n.ok()) return n.error();
    std::string out;
    for (uint64_t i = 0; i < *n; ++i) {
        auto e = take<E>(r);
        if (!e.ok()) return e.error();
        out += std::to_string(*e) + ",";
    }
    return r.at_end() ? out : "Binary record has " + std::to_string(r.remaining()) + " unexpected trailing bytes";
}

template <class E>
std::string listwise(const B& b) {
    auto list = decode<std::vector<E>>(b);
    if (!list.ok()) return list.error();
    std::string out;
    for (E e : *list) out += std::to_string(e) + ",";
    return out;
}

// Values of every width, or mostly one-byte ones (runs the bulk decoder
// takes sixteen at a time, broken by a longer value now and then), or long
// lists of one-byte runs of every length, taken 64 at a time, or mostly
// two-byte values (taken eight at a time) among one- and three-byte ones.
template <class E>
void compare_integer_lists(std::mt19937_64& rng) {
    for (size_t round = 0; round < 300; ++round) {
        const bool small = round > 70 && round < 200;
        const bool runs = round >= 142 && round < 200;
        const bool pairs = round >= 200;
        const size_t length = runs ? 60 + rng() % 300 : pairs ? rng() % 120 : round % 71;
        std::vector<E> list(length);
        for (E& e : list) {
            const uint64_t wide = rng() >> (rng() % 64);
            if (pairs)
                e = static_cast<E>(rng() % 8 ? 64 + rng() % 8000 : rng() % 2 ? rng() % 64 : wide);
            else
                e = static_cast<E>(runs ? (rng() % 90 ? rng() % 128 : wide) : small && rng() % 12 ? rng() % 64 : wide);
        }
        const B written = encode(list);
        ASSERT_EQ(decode<std::vector<E>>(written).value(), list);
        for (int cut = 0; cut < 5; ++cut) {
            B b = written;
            if (cut == 1 && b.size() > 1) b.resize(1 + rng() % (b.size() - 1));
            if (cut == 2 && b.size() > 1) b[1 + rng() % (b.size() - 1)] = uint8_t(rng());
            if (cut == 3) b.push_back(0x00);
            // A last byte made redundant (0x00) or a value made longer (0x80).
            if (cut == 4 && b.size() > 1) b[1 + rng() % (b.size() - 1)] = rng() % 2 ? 0x00 : 0x80;
            ASSERT_EQ(listwise<E>(b), elementwise<E>(b)) << "length " << length << " small " << small << " cut " << cut;
        }
    }
}

TEST(CodecRead, IntegerListsOfEveryLengthMatchTheirElements) {
    std::mt19937_64 rng(7);
    compare_integer_lists<uint16_t>(rng);
    compare_integer_lists<int16_t>(rng);
    compare_integer_lists<uint32_t>(rng);
    compare_integer_lists<int32_t>(rng);
    compare_integer_lists<uint64_t>(rng);
    compare_integer_lists<int64_t>(rng);
}

// Integer arrays and lists of them, read as one run of integers, against the
// same binary form read element by element (each integer wrapped in a
// one-field tuple, which the run never takes): the same values or the same
// message, whole, cut short, corrupted or extended.
template <class Fast, class Plain>
std::string read_form(const B& b) {
    if constexpr (std::is_same_v<Fast, Plain>) {
        auto v = decode<Fast>(b);
        if (!v.ok()) return v.error();
        const B again = encode(*v);
        return "ok " + std::string(again.begin(), again.end());
    } else {
        return read_form<Plain, Plain>(b);
    }
}

template <class Fast, class Plain, class Make>
void compare_integer_runs(std::mt19937_64& rng, Make make) {
    for (size_t round = 0; round < 142; ++round) {
        const Fast value = make(round % 71, round > 70);
        const B written = encode(value);
        ASSERT_EQ(encode(decode<Fast>(written).value()), written);
        for (int cut = 0; cut < 4; ++cut) {
            B b = written;
            if (cut == 1 && b.size() > 1) b.resize(1 + rng() % (b.size() - 1));
            if (cut == 2 && b.size() > 1) b[1 + rng() % (b.size() - 1)] = uint8_t(rng());
            if (cut == 3) b.push_back(0x00);
            ASSERT_EQ((read_form<Fast, Fast>(b)), (read_form<Fast, Plain>(b))) << "round " << round << " cut " << cut;
        }
    }
}

TEST(CodecRead, IntegerArraysAndTheirListsMatchTheirElements) {
    std::mt19937_64 rng(91);
    auto value = [&](bool small) { return small && rng() % 12 ? rng() % 64 : rng() >> (rng() % 64); };
    compare_integer_runs<std::vector<std::array<int16_t, 3>>, std::vector<std::array<std::tuple<int16_t>, 3>>>(
        rng, [&](size_t n, bool small) {
            std::vector<std::array<int16_t, 3>> out(n);
            for (auto& a : out)
                for (auto& e : a) e = int16_t(value(small));
            return out;
        });
    compare_integer_runs<std::vector<std::array<std::array<uint32_t, 2>, 2>>,
                         std::vector<std::array<std::array<std::tuple<uint32_t>, 2>, 2>>>(rng, [&](size_t n, bool small) {
        std::vector<std::array<std::array<uint32_t, 2>, 2>> out(n);
        for (auto& a : out)
            for (auto& row : a)
                for (auto& e : row) e = uint32_t(value(small));
        return out;
    });
    compare_integer_runs<std::vector<std::array<uint8_t, 3>>, std::vector<std::array<std::tuple<uint8_t>, 3>>>(
        rng, [&](size_t n, bool) {
            std::vector<std::array<uint8_t, 3>> out(n);
            for (auto& a : out)
                for (auto& e : a) e = uint8_t(rng());
            return out;
        });
    // Arrays long enough to go as one run, alone and in a list of them.
    compare_integer_runs<std::array<uint16_t, 24>, std::array<std::tuple<uint16_t>, 24>>(rng, [&](size_t, bool small) {
        std::array<uint16_t, 24> out{};
        for (auto& e : out) e = uint16_t(value(small));
        return out;
    });
    compare_integer_runs<std::vector<std::array<int64_t, 20>>, std::vector<std::array<std::tuple<int64_t>, 20>>>(
        rng, [&](size_t n, bool small) {
            std::vector<std::array<int64_t, 20>> out(n % 8);
            for (auto& a : out)
                for (auto& e : a) e = int64_t(value(small));
            return out;
        });
}

// Records of bounded form, read straight from the input when it holds their
// largest size, against the same form read field by field (the twin's first
// field has a form of its own, so the twin is never read directly): the same
// values or the same message, for records alone and in lists, whole, cut
// short, corrupted or extended.
struct Range {
    int32_t value = 0;
    MORVEK_FIELDS(value)
    Status validate() const { return value > 5 ? Status(fail("Range past 5")) : Status(); }
};

template <class Level>
struct Bounded {
    Level level{};
    int32_t offset = 0;
    Range range;  // 0..5, refused past that
    bool visible = false;

    MORVEK_FIELDS(level, offset, range, visible)
};

// An integer's form, read through the checked reader.
template <class I>
struct Checked {
    I value = 0;
    void codec_write(Writer& w) const { write(w, value); }
    Status codec_read(Reader& r) { return read(r, value); }
};

template <class Id, class Level>
struct Fields {
    Id id{};
    int64_t stamp = 0;
    std::optional<uint32_t> count;
    Colour colour = Colour::Red;
    std::array<int16_t, 3> point{};
    std::variant<std::monostate, int16_t, Bounded<Level>> choice;
    std::optional<Bounded<Level>> inner;
    float weight = 0;
    uint8_t flags = 0;
    std::array<std::array<Level, 3>, 2> rows{};  // nested arrays, as a matrix's

    MORVEK_FIELDS(id, stamp, count, colour, point, choice, inner, weight, flags, rows)
};
using Direct = Fields<uint16_t, int16_t>;
using ByField = Fields<Checked<uint16_t>, Checked<int16_t>>;

template <class T>
std::string read_record(const B& b) {
    auto v = decode<T>(b);
    if (!v.ok()) return v.error();
    const B again = encode(*v);
    return "ok " + std::string(again.begin(), again.end());
}

// A list of the twins, its count checked as the direct list's is.
std::string read_by_field_list(const B& b) {
    Reader r(b);
    auto n = r.varint(64);
    if (!n.ok()) return n.error();
    if (auto counted = detail::check_count(r, *n, detail::min_encoded_size<Direct>()); !counted.ok())
        return counted.error();
    std::vector<ByField> values;
    for (uint64_t i = 0; i < *n; ++i) {
        auto v = take<ByField>(r);
        if (!v.ok()) return v.error();
        values.push_back(*v);
    }
    if (!r.at_end()) return trailing_bytes(r.remaining()).message;
    const B again = encode(values);
    return "ok " + std::string(again.begin(), again.end());
}

TEST(CodecRead, BoundedRecordsReadDirectlyMatchTheirFields) {
    std::mt19937_64 rng(33);
    auto number = [&]() -> uint64_t { return rng() % 3 ? rng() % 200 : rng() >> (rng() % 64); };
    auto bounded = [&] {
        Bounded<int16_t> out;
        out.level = int16_t(number());
        out.offset = int32_t(number());
        out.range.value = int32_t(rng() % 7);  // 6 is refused
        out.visible = rng() % 2;
        return out;
    };
    auto make = [&] {
        Direct f;
        f.id = uint16_t(number());
        f.stamp = int64_t(number());
        if (rng() % 2) f.count = uint32_t(number());
        f.colour = Colour(rng() % 3);
        for (auto& e : f.point) e = int16_t(number());
        switch (rng() % 3) {
            case 0: f.choice = std::monostate{}; break;
            case 1: f.choice = int16_t(number()); break;
            default: f.choice = bounded();
        }
        if (rng() % 2) f.inner = bounded();
        f.weight = float(int64_t(number())) / 8;
        f.flags = uint8_t(rng());
        for (auto& row : f.rows)
            for (auto& e : row) e = int16_t(number());
        return f;
    };
    for (int round = 0; round < 3000; ++round) {
        const bool list = round % 2 == 1;
        B written;
        if (list) {
            // Short lists, and lists long enough that their last elements
            // are read by the checked reader once fewer bytes remain than
            // an element's largest form.
            std::vector<Direct> values(rng() % 4 ? rng() % 6 : rng() % 40);
            for (auto& v : values) v = make();
            written = encode(values);
        } else {
            written = encode(make());
        }
        B b = written;
        const int cut = round / 2 % 5;
        if (cut == 1 && b.size() > 1) b.resize(1 + rng() % (b.size() - 1));
        if (cut == 2 && b.size() > 1) b[1 + rng() % (b.size() - 1)] = uint8_t(rng());
        if (cut == 3) b.push_back(0x00);
        if (cut == 4 && b.size() > 1) b[rng() % b.size()] = uint8_t(rng() % 2 ? 0x80 : rng() % 2 ? 0x00 : 0xFF);
        if (list)
            ASSERT_EQ(read_record<std::vector<Direct>>(b), read_by_field_list(b))
                << "round " << round;
        else
            ASSERT_EQ(read_record<Direct>(b), read_record<ByField>(b)) << "round " << round;
    }
}

// Indices of every width read straight from the input at its very end: the
// input is a heap block of exactly the value's largest size, so a look past
// it is a sanitizer fault. Each input is also read through a twin with a
// form of its own, which the direct path never takes, for the checked
// reader's answer.
enum class Index8 : uint8_t { A, B, C };
MORVEK_ENUM_NAMES(Index8, "A", "B", "C")
enum class Index16 : uint16_t { A, B, C };
MORVEK_ENUM_NAMES(Index16, "A", "B", "C")
enum class Index32 : uint32_t { A, B, C };
MORVEK_ENUM_NAMES(Index32, "A", "B", "C")
enum class Index64 : uint64_t { A, B, C };
MORVEK_ENUM_NAMES(Index64, "A", "B", "C")
enum class SignedIndex8 : int8_t { A, B, C };
MORVEK_ENUM_NAMES(SignedIndex8, "A", "B", "C")

// A variant of `N` empty alternatives, whose form is its index alone.
template <size_t>
using Blank = std::monostate;
template <class Seq>
struct Blanks;
template <size_t... I>
struct Blanks<std::index_sequence<I...>> {
    using type = std::variant<Blank<I>...>;
};
template <size_t N>
using Choice = typename Blanks<std::make_index_sequence<N>>::type;

template <class T>
struct ReadChecked {
    T value{};
    void codec_write(Writer& w) const { write(w, value); }
    Status codec_read(Reader& r) { return read(r, value); }
};

// `bytes` decoded from a heap block of their exact size: the value's form
// in hex, or the refusal.
template <class T>
std::string read_exact(const B& bytes) {
    const auto block = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.get());
    auto v = decode<T>(std::span<const uint8_t>(block.get(), bytes.size()));
    return v.ok() ? "ok " + sha256::hex(encode(*v)) : v.error();
}

struct AtTheEnd {
    std::string what;
    std::string got;
    std::string want;
};

// The index bytes `index` as a present option, alone and as a list's only
// element, read directly and by the twin; the option's largest form is
// exactly the bytes given.
template <class X>
std::vector<AtTheEnd> at_the_end(const char* what, const B& index, const std::string& want) {
    EXPECT_EQ(detail::max_encoded_size<std::optional<X>>(), 1 + index.size()) << what;
    B lone{0x01};
    lone.insert(lone.end(), index.begin(), index.end());
    B list{0x01};
    list.insert(list.end(), lone.begin(), lone.end());
    const std::string listed = want.starts_with("ok ") ? "ok 01" + want.substr(3) : want;
    return {
        {std::string(what) + ", direct", read_exact<std::optional<X>>(lone), want},
        {std::string(what) + ", checked", read_exact<std::optional<ReadChecked<X>>>(lone), want},
        {std::string(what) + ", in a list", read_exact<std::vector<std::optional<X>>>(list), listed},
        {std::string(what) + ", checked in a list", read_exact<std::vector<std::optional<ReadChecked<X>>>>(list),
         listed},
    };
}

TEST(CodecRead, IndicesAtTheEndOfTheirInputAreReadNoFurther) {
    const std::string early = "Binary record ends early";
    const std::string too_long = "Variable-length integer longer than 10 bytes";
    const B c2{0x80, 0x80}, c3{0x80, 0x80, 0x80}, c5(5, 0x80), c10(10, 0x80);
    const std::vector<std::vector<AtTheEnd>> tables = {
        at_the_end<Index8>("8-bit enumeration, continued", c2, early),
        at_the_end<Index8>("8-bit enumeration, index 256", {0x80, 0x02}, "Unknown variant index 256"),
        at_the_end<Index8>("8-bit enumeration, index 128", {0x80, 0x01}, "Unknown variant index 128"),
        at_the_end<Index8>("8-bit enumeration, redundant byte", {0x81, 0x00},
                           "Variable-length integer has a redundant last byte"),
        at_the_end<Index16>("16-bit enumeration, continued", c3, early),
        at_the_end<Index16>("16-bit enumeration, index 65536", {0x80, 0x80, 0x04}, "Unknown variant index 65536"),
        at_the_end<Index32>("32-bit enumeration, continued", c5, early),
        at_the_end<Index64>("64-bit enumeration, continued", c10, too_long),
        at_the_end<SignedIndex8>("signed enumeration, continued", c10, too_long),
        at_the_end<Choice<1>>("variant of 1, continued", {0x80}, early),
        at_the_end<Choice<2>>("variant of 2, continued", {0x80}, early),
        at_the_end<Choice<128>>("variant of 128, continued", {0x80}, early),
        at_the_end<Choice<129>>("variant of 129, continued", c2, early),
        at_the_end<Choice<129>>("variant of 129, index 128", {0x80, 0x01}, "ok 018001"),
        at_the_end<Choice<129>>("variant of 129, index 256", {0x80, 0x02}, "Unknown variant index 256"),
    };
    for (const auto& table : tables)
        for (const AtTheEnd& c : table) EXPECT_EQ(c.got, c.want) << c.what;
}

// A script command whose camera pan's index is continued to the end of its
// nine bytes.
TEST(CodecRead, APanIndexContinuedToTheEndOfItsCommand) {
    B bytes{0x04};  // the pan
    bytes.resize(9, 0x80);
    EXPECT_EQ(read_exact<script::Command>(bytes), "Binary record ends early");
}

// Lists as the writer has always written them, byte by byte: a run of
// one-byte values longer than sixteen, broken by two- and three-byte ones,
// in the same bytes for each width; signed lists zig-zag mapped.
TEST(CodecRead, HandMadeIntegerListsReadAsWritten) {
    B bytes{22};
    for (int i = 0; i < 18; ++i) bytes.push_back(uint8_t(i * 7));
    for (uint8_t b : {0x80, 0x01, 0x7F, 0xFF, 0xFF, 0x03, 0x00}) bytes.push_back(b);
    std::vector<uint64_t> values;
    for (int i = 0; i < 18; ++i) values.push_back(uint64_t(i * 7));
    for (uint64_t v : {128u, 127u, 65535u, 0u}) values.push_back(v);
    EXPECT_EQ(decode<std::vector<uint16_t>>(bytes).value(), std::vector<uint16_t>(values.begin(), values.end()));
    EXPECT_EQ(decode<std::vector<uint32_t>>(bytes).value(), std::vector<uint32_t>(values.begin(), values.end()));
    EXPECT_EQ(decode<std::vector<uint64_t>>(bytes).value(), values);
    std::vector<int32_t> zigzagged;
    for (uint64_t v : values) zigzagged.push_back(unzigzag<int32_t>(uint32_t(v)));
    EXPECT_EQ(decode<std::vector<int32_t>>(bytes).value(), zigzagged);
    EXPECT_EQ(zigzagged[1], -4);
    EXPECT_EQ(encode(decode<std::vector<uint16_t>>(bytes).value()), bytes);
    // A redundant byte in the middle of the run is refused, and a list read
    // over one already there replaces it whole.
    B redundant = bytes;
    redundant[5] = 0x81;
    redundant.insert(redundant.begin() + 6, 0x00);
    EXPECT_EQ(decode<std::vector<uint16_t>>(redundant).error(), "Variable-length integer has a redundant last byte");
    std::vector<uint16_t> over(500, 9);
    Reader r(bytes);
    ASSERT_TRUE(read(r, over).ok());
    EXPECT_EQ(over, std::vector<uint16_t>(values.begin(), values.end()));
}

// A list that claims as many one-byte slots as the input has bytes, each
// slot a hundred bytes in memory, refused after a thousand of them: the room
// made ahead is bounded by the input, not by the count times the slot.
TEST(CodecRead, ReservationIsBoundedByTheInput) {
    using Slot = std::optional<std::array<uint64_t, 12>>;
    constexpr uint64_t kCount = 12'000'000;
    B input = encode(kCount);
    const size_t start = input.size();
    input.resize(start + kCount, 0x00);
    input[start + 1000] = 0x02;
    const morvek_test::ChildPeak peak =
        morvek_test::peak_in_child([&] { return decode<std::vector<Slot>>(input).error(); }, uint64_t(768) << 20);
    ASSERT_TRUE(peak.finished) << (peak.over_limit ? "over the limit" : "died");
    EXPECT_EQ(peak.answer, "Invalid option byte 2");
    // The slot count times the slot is 1.2 GB; the input is 12 MB.
    EXPECT_LE(peak.growth, uint64_t(64) << 20);
}

// Memory in proportion to the input: a list of slots as large as the
// multiple (128 bytes, beyond the game's worst, whose empty form is one
// byte) reads at any count its input holds; a heavier slot whose count asks
// for more than the multiple of the input is refused before its room is
// made, where it would otherwise grow as its slots are read.
TEST(CodecRead, MemoryIsBoundedByAMultipleOfTheInput) {
    using Worst = std::optional<std::array<uint64_t, 15>>;
    using Heavier = std::optional<std::array<uint64_t, 32>>;
    static_assert(sizeof(Worst) == kMemoryPerInputByte);
    const auto empty_slots = [](uint64_t count) {
        B input = encode(count);
        input.resize(input.size() + count, 0x00);
        return input;
    };
    EXPECT_EQ(decode<std::vector<Worst>>(empty_slots(100'000)).value().size(), 100'000u);
    EXPECT_EQ(decode<std::vector<Heavier>>(empty_slots(100'000)).error(), "Binary record is too large to decode");
    // Ten million heavier slots would be 2.6 GB; the input is 10 MB.
    const B hostile = empty_slots(10'000'000);
    const morvek_test::ChildPeak peak = morvek_test::peak_in_child(
        [&] { return decode<std::vector<Heavier>>(hostile).error(); }, uint64_t(512) << 20);
    ASSERT_TRUE(peak.finished) << (peak.over_limit ? "over the limit" : "died");
    EXPECT_EQ(peak.answer, "Binary record is too large to decode");
    EXPECT_LE(peak.growth, uint64_t(32) << 20);
}

template <class T>
Status read_as(Reader& r) {
    T value{};
    return read(r, value);
}

// A reader given less memory than its input's multiple: every kind of value
// that allocates claims before it is made, and one past what is left is
// refused; with the whole multiple the same bytes read.
TEST(CodecRead, EveryAllocationIsClaimed) {
    const std::string text(40, 'a');
    const std::map<uint16_t, uint8_t> map{{1, 2}};
    const struct {
        const char* what;
        B bytes;
        Status (*read)(Reader&);
    } cases[] = {
        {"text", encode(text), read_as<std::string>},
        {"bytes", encode(B(40, 7)), read_as<B>},
        {"integers", encode(std::vector<uint16_t>{1, 2}), read_as<std::vector<uint16_t>>},
        {"points", encode(std::vector<std::array<int16_t, 2>>{{1, 2}}), read_as<std::vector<std::array<int16_t, 2>>>},
        {"records", encode(std::vector<Point>{{1, 2}}), read_as<std::vector<Point>>},
        {"a map", encode(map), read_as<std::map<uint16_t, uint8_t>>},
        {"a set", encode(std::set<uint16_t>{1, 2}), read_as<std::set<uint16_t>>},
        {"a shared value", encode(std::make_shared<const Point>(Point{1, 2})), read_as<std::shared_ptr<const Point>>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reader short_of_memory(c.bytes, kAllocationCost);
        EXPECT_EQ(c.read(short_of_memory).error(), "Binary record is too large to decode");
        Reader enough(c.bytes);
        EXPECT_TRUE(c.read(enough).ok());
        EXPECT_LT(enough.memory_left(), Reader::memory_for(c.bytes.size()));
    }
}

// Memory running out within a decode, however it comes, is its refusal.
struct Exhausting {
    void codec_write(Writer&) const {}
    Status codec_read(Reader&) { throw std::bad_alloc(); }
};

TEST(CodecRead, RunningOutOfMemoryIsARefusal) {
    EXPECT_EQ(decode<std::vector<Exhausting>>(B{0x01}).error(), "Binary record is too large to decode");
    const B present{0x01};
    Reader r(present);
    EXPECT_EQ(take<std::optional<Exhausting>>(r).error(), "Binary record is too large to decode");
}

TEST(CodecRead, FailedReadLeavesNothingBehind) {
    // A list of two points with data for one and a half: no partial list.
    const B data{0x02, 0x02, 0x04, 0x06};
    auto result = decode<std::vector<Point>>(data);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Binary record ends early");
    // A failed take leaves the reader's caller with no value at all.
    Reader reader(data);
    ASSERT_TRUE(take<uint8_t>(reader).ok());
    auto points = take<std::array<Point, 2>>(reader);
    EXPECT_FALSE(points.ok());
}

// ---------------------------------------------------------------------------
// A record with every field kind: write -> read -> write is the identity,
// and the JSON form reads back the same value.

struct Everything {
    bool flag = false;
    uint8_t u8 = 0;
    int8_t i8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    float f32 = 0;
    double f64 = 0;
    Colour colour = Colour::Red;
    std::string name;
    std::vector<uint8_t> raw;
    std::vector<Point> points;
    std::array<int16_t, 3> triple{};
    std::optional<Point> maybe;
    std::optional<uint32_t> absent;
    std::map<uint16_t, std::string> names;
    std::pair<int32_t, bool> pair{};
    std::tuple<uint8_t, int16_t, std::string> tuple{};
    std::vector<Action> actions;
    std::shared_ptr<const std::vector<Point>> shared;
    MORVEK_FIELDS(flag, u8, i8, u16, i16, u32, i32, u64, i64, f32, f64, colour, name, raw, points, triple, maybe,
                  absent, names, pair, tuple, actions, shared)
};

Everything sample() {
    Everything e;
    e.flag = true;
    e.u8 = 200;
    e.i8 = -100;
    e.u16 = 65535;
    e.i16 = -32768;
    e.u32 = 4000000000u;
    e.i32 = INT32_MIN;
    e.u64 = ~0ull;
    e.i64 = INT64_MIN + 1;
    e.f32 = 1.5f;
    e.f64 = -0.1;
    e.colour = Colour::Green;
    e.name = "ナイフ";
    e.raw = {0, 255, 7};
    e.points = {{1, 2}, {-3, 4}};
    e.triple = {-1, 0, 1};
    e.maybe = Point{9, -9};
    e.names = {{3, "three"}, {1, "one"}};
    e.pair = {-5, true};
    e.tuple = {7, -7, "seven"};
    e.actions = {Idle{}, Walk{12, {5, 6}}};
    e.shared = std::make_shared<const std::vector<Point>>(std::vector<Point>{{100, -100}});
    return e;
}

TEST(CodecRoundTrip, EveryFieldKind) {
    const B first = encode(sample());
    auto back = decode<Everything>(first);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(encode(*back), first);
    EXPECT_EQ(back->name, "ナイフ");
    EXPECT_EQ(back->actions[1], (Action{Walk{12, {5, 6}}}));
    ASSERT_TRUE(back->shared);
    EXPECT_EQ((*back->shared)[0], (Point{100, -100}));
    EXPECT_FALSE(back->absent);
    // Every proper prefix is refused.
    for (size_t n = 0; n < first.size(); ++n)
        EXPECT_FALSE(decode<Everything>(std::span<const uint8_t>(first.data(), n)).ok()) << n;
}

TEST(CodecJson, FormAndRoundTrip) {
    const Json j = to_json(sample());
    // Declaration order of keys.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "flag");
    EXPECT_EQ(keys[1], "u8");
    EXPECT_EQ(keys.back(), "shared");
    EXPECT_EQ(j["colour"], "Green");
    EXPECT_TRUE(j["absent"].is_null());
    EXPECT_EQ(j["actions"][0], "Idle");
    EXPECT_EQ(j["actions"][1]["Walk"]["speed"], 12);
    EXPECT_EQ(j["names"]["3"], "three");

    auto back = read_json<Everything>(compact(j));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(encode(*back), encode(sample()));

    auto text = to_json_text(sample());
    auto parsed = read_json<Everything>(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(encode(*parsed), encode(sample()));
}

TEST(CodecJson, Refusals) {
    struct Case {
        const char* text;
        std::string want;
    };
    const std::vector<Case> cases = {
        {R"({"x": 1})", "missing field `y` at line 1 column 8"},
        {R"({"x": 40000, "y": 0})", "invalid value: integer `40000`, expected i16 at line 1 column 11"},
        {R"({"x": "1", "y": 0})", "invalid type: string \"1\", expected i16 at line 1 column 9"},
        {R"([1])", "invalid length 1, expected struct Point with 2 elements at line 1 column 3"},
        {R"({"x": 1, "y": 2)", "EOF while parsing an object at line 1 column 15"},
    };
    for (const auto& c : cases) {
        auto r = read_json<Point>(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.want) << c.text;
    }
    EXPECT_EQ(*read_json<Point>("[1, 2]"), (Point{1, 2}));
    EXPECT_EQ(read_json<Colour>(R"("Purple")").error(),
              "unknown variant `Purple`, expected one of `Red`, `Green`, `Blue` at line 1 column 8");
    EXPECT_EQ(read_json<Action>(R"({"Run": {}})").error(),
              "unknown variant `Run`, expected `Idle` or `Walk` at line 1 column 6");
    EXPECT_EQ(read_json<std::optional<Point>>("null").value(), std::nullopt);
    EXPECT_EQ(read_json<uint16_t>("-1").error(), "invalid value: integer `-1`, expected u16 at line 1 column 2");
}

struct Validating {
    std::vector<uint8_t> rows;
    uint8_t count = 0;
    MORVEK_FIELDS(rows, count)
    Status validate() const {
        if (rows.size() < count) return fail("Too few rows");
        return {};
    }
};

TEST(CodecRead, ValidateRunsAfterBothForms) {
    EXPECT_EQ(decode<Validating>(B{0x01, 0x00, 0x02}).error(), "Too few rows");
    EXPECT_TRUE(decode<Validating>(B{0x02, 0x00, 0x00, 0x02}).ok());
    EXPECT_EQ(read_json<Validating>(R"({"rows": [1], "count": 3})").error(), "Too few rows at line 1 column 25");
    EXPECT_TRUE(read_json<Validating>(R"([[1, 2], 2])").ok());
}

// ---------------------------------------------------------------------------
// Writing JSON text.

TEST(CodecJsonText, FloatsAsTheirShortestText) {
    EXPECT_EQ(compact(to_json(0.1f)), "0.1");
    EXPECT_EQ(compact(to_json(0.1)), "0.1");
    EXPECT_EQ(compact(to_json(std::vector<float>{1.5f, -0.0f, 3.4028235e38f, 1e-45f, 16777216.0f})),
              "[1.5,-0.0,3.4028235e+38,1e-45,16777216.0]");
    // Every float of a sweep over the bit patterns, and doubles, read back
    // bit for bit.
    for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 40'009) {
        const float f = std::bit_cast<float>(uint32_t(bits));
        if (!std::isfinite(f)) continue;
        const std::string text = compact(to_json(f));
        auto back = read_json<float>(text);
        ASSERT_TRUE(back.ok()) << text << ": " << back.error();
        ASSERT_EQ(std::bit_cast<uint32_t>(*back), uint32_t(bits)) << text;
    }
    uint64_t seed = 1;
    for (int i = 0; i < 100'000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double d = std::bit_cast<double>(seed);
        if (!std::isfinite(d)) continue;
        const std::string text = compact(to_json(d));
        auto back = read_json<double>(text);
        ASSERT_TRUE(back.ok()) << text << ": " << back.error();
        ASSERT_EQ(std::bit_cast<uint64_t>(*back), seed) << text;
    }
}

struct Texts {
    std::string plain = "ナイフ \"quoted\" back\\slash \x7f";
    std::string controls = std::string("\0\x01\b\t\n\f\r\x1f", 8);
    std::map<std::string, uint16_t> empty_map;
    std::vector<Point> empty_list;
    std::optional<Point> none;
    std::vector<double> numbers = {100.0, 1e16, 1e15, 1e-5, 0.0001, 123456789012345678.0, -0.0, 5e-324,
                                   1.7976931348623157e308, 0.1};
    std::vector<int64_t> integers = {INT64_MIN, 0, -1};
    uint64_t large = UINT64_MAX;
    std::map<std::string, std::vector<Point>> nested = {{"a", {{1, 2}}}, {"b", {}}};
    MORVEK_FIELDS(plain, controls, empty_map, empty_list, none, numbers, integers, large, nested)
};

TEST(CodecJsonText, PrettyAndCompactAsPython3WritesThem) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const Json tree = to_json(Texts{});
    const std::string pretty_text = pretty(tree);
    const std::string compact_text = compact(tree);
    EXPECT_EQ(pretty_text, morvek_test::python_json_dump(pretty_text, true));
    EXPECT_EQ(compact_text, morvek_test::python_json_dump(pretty_text, false));
    EXPECT_EQ(pretty_text.substr(0, 4), "{\n  ");
    EXPECT_NE(pretty_text.find("\"empty_map\": {},\n"), std::string::npos) << pretty_text;
    EXPECT_EQ(pretty_text.back(), '}');
    EXPECT_EQ(compact_text.find_first_of(" \n"), compact_text.find(' '));  // spaces only inside strings
}

TEST(CodecJsonText, InvalidTextIsReplacedNotThrown) {
    EXPECT_EQ(compact(to_json(std::string("a\xff"))), "\"a\xef\xbf\xbd\"");
    EXPECT_EQ(pretty(to_json(std::map<std::string, int>{{"\xc3", 1}})), "{\n  \"\xef\xbf\xbd\": 1\n}");
}

}  // namespace
}  // namespace morvek_assets::codec
