// Reading values from JSON through the pull reader: the counterpart of
// codec::to_json, derived from the same field lists, with serde_json's rules
// and texts. Include only from source files that read JSON.
//
//     Result<Settings> s = codec::read_json<Settings>(bytes);  // or a string_view
//
// By type:
// - bool, integers (checked against their width), f32 and f64 (which also
//   take integers), std::string.
// - Enumerations (MORVEK_ENUM_NAMES): the name, case-sensitive, or an object
//   whose only member is the name with the value null; with
//   MORVEK_ENUM_JSON_STRICT any other value is "expected value", as serde's
//   enum form has it.
// - Tagged unions: a variant without fields as its name (or {"Name": null}),
//   one with fields as {"Name": {...}} or {"Name": [...]}.
// - std::optional: null is none; in a record an absent key is none too.
// - std::vector; std::set (any order, repeats dropped); std::array, pairs and tuples of exact length; std::map with
//   string, integer (written as strings) or enumeration keys, where a key
//   repeated in the map keeps the last value.
// - Records, as an object or as an array of the field values in declaration
//   order. An object's keys match exactly and whole; a key given twice fails
//   with "duplicate field `x`" before its value is read; unknown keys are
//   skipped. Fields whose keys do not appear, and those an array leaves out,
//   keep their defaults where the record allows it; null is no placeholder.
//
// Record policies (static members beside the fields):
//   json_name = "Clip"         the name in "expected struct Clip" (default:
//                              the C++ type name)
//   json_struct_variant = true a tagged union's alternative with named
//                              fields: "struct variant Trigger::Enter", its
//                              json_name the union's and its own
//   json_newtype = true        an alternative of one field, read as that
//                              field's value alone: {"AfterTicks": 900}
//                              (it writes itself so, with json_write)
//   json_defaults = true       every field may be left out
//   json_required = N          the first N fields must be given, the rest may
//                              be left out
//   json_deny_unknown = true   an unknown key fails ("unknown field `x`, ...")
//   json_validate = false      validate() is left to the record's users (a
//                              document checked where it is used)
// Without a policy every field but the optional ones must be given.
//
// Hooks (found by member names):
//   using json_stored = S; static T from_stored(const S&);
//       the value is read as S and converted (a stored form that accepts more
//       than the in-memory one, as the blood settings' SavedBlood does);
//   Status json_pull(JsonPull&);  a hand-written read replacing the derived one;
//   Status validate() const; Status validate_json() const;
//       checked after a record is read; their messages gain the position.
#pragma once

#include <array>
#include <limits>
#include <map>
#include <memory>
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

#include "assets/codec.h"
#include "assets/format.h"
#include "assets/json_pull.h"

namespace morvek_assets::codec {

template <class T>
Status read_json(JsonPull& in, T& value);

// One value that takes the whole input (white space may follow it).
template <class T>
Result<T> read_json(std::span<const uint8_t> bytes) {
    JsonPull in(bytes);
    T value{};
    MORVEK_TRY(read_json(in, value));
    MORVEK_TRY(in.finish());
    return value;
}

template <class T>
Result<T> read_json(std::string_view text) {
    return read_json<T>(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

template <class T>
concept PullJson = requires(T& t, JsonPull& in) {
    { t.json_pull(in) } -> std::same_as<Status>;
};

// An alternative read as its one field's value alone (json_newtype).
template <class T>
concept NewtypeJson = requires { requires T::json_newtype; };

template <class T>
concept StoredJson = requires(const typename T::json_stored& stored) {
    { T::from_stored(stored) } -> std::same_as<T>;
};

namespace detail {

// The unqualified name of a type, from the compiler's function signature.
template <class T>
constexpr std::string_view type_name() {
    const std::string_view signature = __PRETTY_FUNCTION__;
    const size_t start = signature.find("T = ") + 4;
    const std::string_view full = signature.substr(start, signature.find_first_of(";]", start) - start);
    size_t nesting = 0;
    size_t cut = 0;
    for (size_t i = 0; i + 1 < full.size(); ++i) {
        if (full[i] == '<') ++nesting;
        if (full[i] == '>') --nesting;
        if (nesting == 0 && full[i] == ':' && full[i + 1] == ':') cut = i + 2;
    }
    return full.substr(cut);
}

template <class T>
constexpr std::string_view record_name() {
    if constexpr (requires { T::json_name; })
        return T::json_name;
    else
        return type_name<T>();
}

// "struct Clip", or "struct variant Trigger::Enter".
template <class T>
std::string record_description() {
    if constexpr (requires { requires T::json_struct_variant; })
        return format("struct variant {}", record_name<T>());
    else
        return format("struct {}", record_name<T>());
}

template <class V>
constexpr std::string_view integer_name() {
    constexpr bool kSigned = std::is_signed_v<V>;
    switch (sizeof(V)) {
        case 1: return kSigned ? "i8" : "u8";
        case 2: return kSigned ? "i16" : "u16";
        case 4: return kSigned ? "i32" : "u32";
        default: return kSigned ? "i64" : "u64";
    }
}

template <class T>
const std::vector<std::string_view>& field_names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        T sample{};
        T::fields(sample, [&](const char* key, auto&) { out.push_back(key); });
        return out;
    }();
    return names;
}

// How many leading fields an array must give; the object form requires the
// same fields, options excepted.
template <class T>
size_t required_fields(size_t count) {
    if constexpr (requires { T::json_required; })
        return T::json_required;
    else if constexpr (requires { requires T::json_defaults; })
        return 0;
    else
        return count;
}

// Which fields of the object being read have been given.
class SeenFields {
public:
    explicit SeenFields(size_t count) {
        if (count > 64) many_.resize(count);
    }
    bool test(size_t i) const { return many_.empty() ? (few_ >> i) & 1 : bool(many_[i]); }
    void set(size_t i) {
        if (many_.empty())
            few_ |= uint64_t{1} << i;
        else
            many_[i] = true;
    }

private:
    uint64_t few_ = 0;
    std::vector<bool> many_;
};

// Keys usually come in declaration order: try the one after the last match
// first.
inline size_t find_field(const std::vector<std::string_view>& names, std::string_view key, size_t hint) {
    if (hint < names.size() && names[hint] == key) return hint;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == key) return i;
    return names.size();
}

template <class V>
Status read_field(JsonPull& in, V& value, size_t index) {
    Status status;
    size_t i = 0;
    V::fields(value, [&](const char*, auto& field) {
        if (i++ == index) status = read_json(in, field);
    });
    return status;
}

template <class V>
Status read_record_object(JsonPull& in, V& value) {
    const auto& names = field_names<V>();
    const size_t required = required_fields<V>(names.size());
    SeenFields seen(names.size());
    size_t hint = 0;
    bool first = true;
    while (true) {
        const auto key = MORVEK_TRY(in.next_key(first));
        if (!key) break;
        const size_t index = find_field(names, *key, hint);
        if (index == names.size()) {
            if constexpr (requires { requires V::json_deny_unknown; })
                return in.container_error('}', format("unknown field `{}`, {}", *key, expected_one_of(names)));
            MORVEK_TRY(in.colon());
            MORVEK_TRY(in.skip());
            continue;
        }
        if (seen.test(index)) return in.container_error('}', format("duplicate field `{}`", names[index]));
        seen.set(index);
        hint = index + 1;
        MORVEK_TRY(in.colon());
        MORVEK_TRY(read_field(in, value, index));
    }
    std::optional<std::string_view> missing;
    size_t i = 0;
    V::fields(value, [&](const char* key, auto& field) {
        const size_t at = i++;
        if (missing || seen.test(at) || at >= required) return;
        if constexpr (is_optional<std::remove_cvref_t<decltype(field)>>::value)
            field.reset();
        else
            missing = key;
    });
    if (missing) return in.container_error('}', format("missing field `{}`", *missing));
    return {};
}

template <class V>
Status read_record_array(JsonPull& in, V& value) {
    const auto& names = field_names<V>();
    const size_t required = required_fields<V>(names.size());
    Status status;
    bool first = true;
    bool ended = false;
    size_t i = 0;
    V::fields(value, [&](const char*, auto& field) {
        if (!status.ok() || ended) return;
        auto more = in.next_element(first);
        if (!more.ok()) {
            status = std::move(more).take_error();
        } else if (!*more) {
            ended = true;
            if (i < required)
                status = in.container_error(
                    ']', format("invalid length {}, expected {} with {} element{}", i, record_description<V>(),
                                names.size(), names.size() == 1 ? "" : "s"));
        } else {
            status = read_json(in, field);
            ++i;
        }
    });
    return status;
}

template <class V>
Status read_record(JsonPull& in, V& value) {
    const auto p = in.peek();
    if (p != '{' && p != '[') return in.invalid_type(record_description<V>());
    MORVEK_TRY(in.enter());
    in.bump();
    if (p == '{') {
        MORVEK_TRY(read_record_object(in, value));
        in.leave();
        MORVEK_TRY(in.end_object());
    } else {
        MORVEK_TRY(read_record_array(in, value));
        in.leave();
        MORVEK_TRY(in.end_array());
    }
    if constexpr (Validated<V> && !requires { requires !V::json_validate; })
        if (Status s = value.validate(); !s.ok()) return in.error(s.error());
    if constexpr (requires { { value.validate_json() } -> std::same_as<Status>; })
        if (Status s = value.validate_json(); !s.ok()) return in.error(s.error());
    return {};
}

template <class V>
Status read_enum(JsonPull& in, V& value) {
    static constexpr auto names = enum_names(V{});
    auto pick = [&](std::string_view name) -> Status {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                value = static_cast<V>(static_cast<std::underlying_type_t<V>>(i));
                return {};
            }
        }
        return in.error(format("unknown variant `{}`, {}", name, expected_one_of(names)));
    };
    constexpr bool kStrict = requires { enum_json_strict(V{}); };
    const auto p = in.peek();
    if (p == '"') return pick(MORVEK_TRY(in.string()));
    if (p != '{') {
        if constexpr (kStrict) return in.peek_error(p ? "expected value" : "EOF while parsing a value");
        return in.invalid_type("variant identifier");
    }
    MORVEK_TRY(in.enter());
    in.bump();
    if (const auto key = in.peek(); key != '"') {
        if constexpr (kStrict)
            return in.peek_error(!key          ? "EOF while parsing a value"
                                 : key == '}' ? "expected value"
                                              : "key must be a string");
        return in.invalid_type("variant identifier");
    }
    MORVEK_TRY(pick(MORVEK_TRY(in.string())));
    MORVEK_TRY(in.colon());
    MORVEK_TRY(in.null());
    in.leave();
    return in.end_variant();
}

template <class V, size_t... I>
Status read_variant(JsonPull& in, V& value, std::index_sequence<I...>) {
    static constexpr std::array<std::string_view, sizeof...(I)> names = {
        variant_name_of<std::variant_alternative_t<I, V>>()...};
    const auto p = in.peek();
    if (p != '"' && p != '{') return in.invalid_type("variant identifier");
    const bool tagged = p == '{';
    if (tagged) {
        MORVEK_TRY(in.enter());
        in.bump();
        if (in.peek() != '"') return in.invalid_type("variant identifier");
    }
    const std::string_view name = MORVEK_TRY(in.string());
    size_t index = names.size();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) index = i;
    if (index == names.size()) return in.error(format("unknown variant `{}`, {}", name, expected_one_of(names)));
    if (tagged) MORVEK_TRY(in.colon());
    Status status;
    (void)((index == I ? (status = [&]() -> Status {
                              using A = std::variant_alternative_t<I, V>;
                              A alt{};
                              if constexpr (NewtypeJson<A>) {
                                  if (!tagged) return in.error("invalid type: unit variant, expected newtype variant");
                                  Status inner;
                                  A::fields(alt, [&](const char*, auto& field) { inner = read_json(in, field); });
                                  MORVEK_TRY(inner);
                              } else if (!PullJson<A> && !has_fields<A>()) {
                                  if (tagged) MORVEK_TRY(in.null());
                              } else {
                                  if (!tagged) return in.error("invalid type: unit variant, expected struct variant");
                                  MORVEK_TRY(read_json(in, alt));
                              }
                              value.template emplace<I>(std::move(alt));
                              return {};
                          }(),
                          true)
                       : false) ||
           ...);
    MORVEK_TRY(status);
    if (!tagged) return {};
    in.leave();
    return in.end_variant();
}

// An integer read into its width, or the error naming the width.
template <class V>
Status integer_from(JsonPull& in, const JsonNumber& n, V& value) {
    if (n.kind == JsonNumber::Kind::Unsigned &&
        n.unsigned_value <= static_cast<uint64_t>(std::numeric_limits<V>::max())) {
        value = static_cast<V>(n.unsigned_value);
        return {};
    }
    if constexpr (std::is_signed_v<V>) {
        if (n.kind == JsonNumber::Kind::Negative && n.signed_value >= std::numeric_limits<V>::min()) {
            value = static_cast<V>(n.signed_value);
            return {};
        }
    }
    return in.number_error(n, integer_name<V>());
}

template <class K>
Status read_map_key(JsonPull& in, std::string_view text, K& key) {
    if constexpr (std::is_same_v<K, std::string>) {
        key.assign(text);
        return {};
    } else if constexpr (Enumeration<K>) {
        // Read the key as the enumeration's name: a JSON string of it.
        static constexpr auto names = enum_names(K{});
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == text) {
                key = static_cast<K>(static_cast<std::underlying_type_t<K>>(i));
                return {};
            }
        }
        return in.error(format("unknown variant `{}`, {}", text, expected_one_of(names)));
    } else if constexpr (std::is_integral_v<K> && !std::is_same_v<K, bool>) {
        JsonPull digits(text);
        auto n = text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9')) ? Result<JsonNumber>(Error{})
                                                                                       : digits.number();
        if (!n.ok() || !digits.finish().ok()) return in.error("invalid value: expected key to be a number in quotes");
        return integer_from(in, *n, key);
    } else {
        static_assert(sizeof(K) == 0, "map key has no JSON form");
    }
}

template <class V>
Status read_value(JsonPull& in, V& value) {
    if constexpr (PullJson<V>) {
        return value.json_pull(in);
    } else if constexpr (StoredJson<V>) {
        typename V::json_stored stored{};
        MORVEK_TRY(read_json(in, stored));
        value = V::from_stored(stored);
        return {};
    } else if constexpr (std::is_same_v<V, bool>) {
        value = MORVEK_TRY(in.boolean());
        return {};
    } else if constexpr (std::is_integral_v<V>) {
        const auto p = in.peek();
        if (!p || !(*p == '-' || (*p >= '0' && *p <= '9'))) return in.invalid_type(integer_name<V>());
        return integer_from(in, MORVEK_TRY(in.number()), value);
    } else if constexpr (std::is_floating_point_v<V>) {
        constexpr std::string_view kTypeName = std::is_same_v<V, float> ? "f32" : "f64";
        const auto p = in.peek();
        if (!p || !(*p == '-' || (*p >= '0' && *p <= '9'))) return in.invalid_type(kTypeName);
        const JsonNumber n = MORVEK_TRY(in.number());
        if constexpr (std::is_same_v<V, float>) {
            const std::optional<float> narrowed = n.f32();
            if (!narrowed) return in.out_of_range();
            value = *narrowed;
        } else {
            value = n.kind == JsonNumber::Kind::Float      ? n.float_value
                    : n.kind == JsonNumber::Kind::Negative ? static_cast<double>(n.signed_value)
                                                           : static_cast<double>(n.unsigned_value);
        }
        return {};
    } else if constexpr (Enumeration<V>) {
        return read_enum(in, value);
    } else if constexpr (std::is_same_v<V, std::string>) {
        value.assign(MORVEK_TRY(in.string()));
        return {};
    } else if constexpr (is_vector<V>::value || is_set<V>::value) {
        // A set takes its elements in any order and a repeat once.
        if (in.peek() != '[') return in.invalid_type("a sequence");
        MORVEK_TRY(in.enter());
        in.bump();
        V out;
        bool first = true;
        while (MORVEK_TRY(in.next_element(first))) {
            typename V::value_type e{};
            MORVEK_TRY(read_json(in, e));
            if constexpr (is_set<V>::value)
                out.insert(std::move(e));
            else
                out.push_back(std::move(e));
        }
        in.leave();
        MORVEK_TRY(in.end_array());
        value = std::move(out);
        return {};
    } else if constexpr (is_array<V>::value || is_pair<V>::value || is_tuple<V>::value) {
        constexpr size_t kSize = std::tuple_size_v<V>;
        const std::string expected = is_array<V>::value ? format("an array of length {}", kSize)
                                                        : format("a tuple of size {}", kSize);
        if (in.peek() != '[') return in.invalid_type(expected);
        MORVEK_TRY(in.enter());
        in.bump();
        V out{};
        Status status;
        bool first = true;
        size_t i = 0;
        auto element = [&](auto& e) {
            if (!status.ok()) return;
            auto more = in.next_element(first);
            if (!more.ok())
                status = std::move(more).take_error();
            else if (!*more)
                status = in.container_error(']', format("invalid length {}, expected {}", i, expected));
            else
                status = read_json(in, e);
            ++i;
        };
        if constexpr (is_array<V>::value)
            for (auto& e : out) element(e);
        else
            std::apply([&](auto&... e) { (element(e), ...); }, out);
        MORVEK_TRY(status);
        in.leave();
        MORVEK_TRY(in.end_array());
        value = std::move(out);
        return {};
    } else if constexpr (is_optional<V>::value) {
        if (in.peek() == 'n') {
            MORVEK_TRY(in.null());
            value.reset();
            return {};
        }
        typename V::value_type inner{};
        MORVEK_TRY(read_json(in, inner));
        value = std::move(inner);
        return {};
    } else if constexpr (is_map<V>::value) {
        if (in.peek() != '{') return in.invalid_type("a map");
        MORVEK_TRY(in.enter());
        in.bump();
        V out;
        bool first = true;
        while (true) {
            const auto text = MORVEK_TRY(in.next_key(first));
            if (!text) break;
            typename V::key_type key{};
            MORVEK_TRY(read_map_key(in, *text, key));
            MORVEK_TRY(in.colon());
            typename V::mapped_type e{};
            MORVEK_TRY(read_json(in, e));
            out.insert_or_assign(std::move(key), std::move(e));
        }
        in.leave();
        MORVEK_TRY(in.end_object());
        value = std::move(out);
        return {};
    } else if constexpr (is_shared<V>::value) {
        using E = std::remove_const_t<typename V::element_type>;
        auto fresh = std::make_shared<E>();
        MORVEK_TRY(read_json(in, *fresh));
        value = std::move(fresh);
        return {};
    } else if constexpr (is_variant<V>::value) {
        return read_variant(in, value, std::make_index_sequence<std::variant_size_v<V>>{});
    } else if constexpr (std::is_same_v<V, std::monostate>) {
        return in.null();
    } else if constexpr (Record<V>) {
        return read_record(in, value);
    } else {
        static_assert(sizeof(V) == 0, "type has no JSON form");
    }
}

}  // namespace detail

// Reads one value at the reader's position; after an error the reader is
// done and the value may be partly written.
template <class T>
Status read_json(JsonPull& in, T& value) {
    return detail::read_value(in, value);
}

}  // namespace morvek_assets::codec
