// The JSON form of records, derived from the same field lists as the binary
// form: an object with the field names as keys in declaration order; a
// tagged-union variant that carries data is an object with one key, the
// variant's name; a variant without data is its name as a string; an absent
// option is null. Include only from source files: it pulls in nlohmann/json.
//
// Reading is strict about types and ranges. A missing key is an error except
// for options (absent) and for records that declare
// `static constexpr bool json_defaults = true;` (the default value stays).
// Keys the record does not know are ignored. A record that declares
// `static constexpr bool json_sequence = true;` is also read from an array of
// its field values in declaration order; with
// `static constexpr std::string_view json_name = "Clip";` a wrong length
// names it ("expected struct Clip with 7 elements"). `Status validate_json() const`, when
// a record has it, runs after a JSON read only (limits that documents users
// edit must meet but decoded state need not).
#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "assets/codec.h"
#include "assets/format.h"
#include "assets/parse.h"

namespace morvek_assets::codec {

using Json = nlohmann::ordered_json;

template <class T>
Json to_json(const T& value);

// The double whose shortest text is the float's shortest text, so a written
// f32 reads "0.1", not "0.10000000149011612".
double json_float(float value);
template <class T>
Status from_json(const Json& json, T& value);

template <class T>
concept CustomJson = requires(const T& t, T& m, const Json& j) {
    { t.json_write() } -> std::same_as<Json>;
    { m.json_read(j) } -> std::same_as<Status>;
};

namespace detail {

inline std::string json_kind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "a value";
    }
}

inline Error json_expected(std::string_view what, const Json& j) {
    return fail(format("invalid type: {}, expected {}", json_kind(j), what));
}

template <class K>
std::string json_key(const K& key) {
    if constexpr (std::is_same_v<K, std::string>)
        return key;
    else if constexpr (std::is_integral_v<K>)
        return format("{}", key);
    else if constexpr (Enumeration<K>)
        return std::string(enum_names(K{})[static_cast<size_t>(key)]);
    else
        static_assert(sizeof(K) == 0, "map key has no JSON form");
}

template <class K>
Status json_key_read(const std::string& text, K& key) {
    if constexpr (std::is_same_v<K, std::string>) {
        key = text;
        return {};
    } else if constexpr (std::is_integral_v<K>) {
        key = MORVEK_TRY(parse_int<K>(text));
        return {};
    } else {
        return from_json(Json(text), key);
    }
}

template <class V, size_t... I>
Status json_variant_read(const std::string& name, const Json* body, V& value, std::index_sequence<I...>) {
    bool found = false;
    Status status;
    (void)((variant_name_of<std::variant_alternative_t<I, V>>() == name
                ? (found = true, status =
                                     [&]() -> Status {
                                         std::variant_alternative_t<I, V> alt{};
                                         if (body) MORVEK_TRY(from_json(*body, alt));
                                         value.template emplace<I>(std::move(alt));
                                         return {};
                                     }(),
                   true)
                : false) ||
           ...);
    if (!found) return fail(format("unknown variant `{}`", name));
    return status;
}

struct FieldCount {
    size_t* count;
    template <class F>
    void operator()(const char*, F&) const {
        ++*count;
    }
};

template <class V>
Status record_from_sequence(const Json& j, V& value) {
    size_t count = 0;
    V::fields(value, FieldCount{&count});
    if (j.size() != count) {
        if constexpr (requires { V::json_name; })
            return fail(format("invalid length {}, expected struct {} with {} elements", j.size(), V::json_name, count));
        return fail(format("invalid length {}, expected an array of {} elements", j.size(), count));
    }
    Status status;
    size_t i = 0;
    V::fields(value, [&](const char* key, auto& field) {
        if (!status.ok()) return;
        status = from_json(j[i++], field);
        if (!status.ok()) status = fail(format("{}: {}", key, status.error()));
    });
    return status;
}

struct AnyField {
    bool* any;
    template <class F>
    void operator()(const char*, F&) const {
        *any = true;
    }
};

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

template <class T>
Json to_json(const T& value) {
    using V = std::remove_cv_t<T>;
    if constexpr (CustomJson<V>) {
        return value.json_write();
    } else if constexpr (std::is_same_v<V, bool>) {
        return Json(value);
    } else if constexpr (std::is_integral_v<V>) {
        if constexpr (std::is_signed_v<V>)
            return Json(static_cast<int64_t>(value));
        else
            return Json(static_cast<uint64_t>(value));
    } else if constexpr (std::is_floating_point_v<V>) {
        if (!std::isfinite(value)) return Json(nullptr);
        if constexpr (std::is_same_v<V, float>) return Json(json_float(value));
        return Json(static_cast<double>(value));
    } else if constexpr (Enumeration<V>) {
        return Json(std::string(enum_names(V{})[static_cast<size_t>(value)]));
    } else if constexpr (std::is_same_v<V, std::string>) {
        return Json(value);
    } else if constexpr (is_vector<V>::value || is_array<V>::value) {
        Json out = Json::array();
        for (const auto& e : value) out.push_back(to_json(e));
        return out;
    } else if constexpr (is_optional<V>::value) {
        return value ? to_json(*value) : Json(nullptr);
    } else if constexpr (is_map<V>::value) {
        Json out = Json::object();
        for (const auto& [k, e] : value) out[detail::json_key(k)] = to_json(e);
        return out;
    } else if constexpr (is_pair<V>::value) {
        return Json::array({to_json(value.first), to_json(value.second)});
    } else if constexpr (is_tuple<V>::value) {
        Json out = Json::array();
        std::apply([&](const auto&... e) { (out.push_back(to_json(e)), ...); }, value);
        return out;
    } else if constexpr (is_shared<V>::value) {
        return value ? to_json(*value) : Json(nullptr);
    } else if constexpr (is_variant<V>::value) {
        return std::visit(
            [](const auto& alt) -> Json {
                using A = std::remove_cvref_t<decltype(alt)>;
                const std::string name(variant_name_of<A>());
                if (!detail::has_fields<A>() && !CustomJson<A>) {
                    return Json(name);
                } else {
                    Json out = Json::object();
                    out[name] = to_json(alt);
                    return out;
                }
            },
            value);
    } else if constexpr (std::is_same_v<V, std::monostate>) {
        return Json(nullptr);
    } else if constexpr (Record<V>) {
        Json out = Json::object();
        V::fields(value, [&](const char* key, const auto& field) { out[key] = to_json(field); });
        return out;
    } else {
        static_assert(sizeof(V) == 0, "type has no JSON form");
    }
}

template <class T>
Status from_json(const Json& j, T& value) {
    using V = T;
    if constexpr (CustomJson<V>) {
        return value.json_read(j);
    } else if constexpr (std::is_same_v<V, bool>) {
        if (!j.is_boolean()) return detail::json_expected("a boolean", j);
        value = j.get<bool>();
        return {};
    } else if constexpr (std::is_integral_v<V>) {
        if (j.is_number_unsigned()) {
            const uint64_t u = j.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<V>::max()))
                return fail(format("invalid value: integer `{}`, expected a {}-bit integer", u, sizeof(V) * 8));
            value = static_cast<V>(u);
            return {};
        }
        if (j.is_number_integer()) {
            const int64_t i = j.get<int64_t>();
            if constexpr (std::is_unsigned_v<V>) {
                if (i < 0)
                    return fail(format("invalid value: integer `{}`, expected an unsigned integer", i));
                if (static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<V>::max()))
                    return fail(format("invalid value: integer `{}`, expected a {}-bit integer", i, sizeof(V) * 8));
            } else {
                if (i < static_cast<int64_t>(std::numeric_limits<V>::min()) ||
                    i > static_cast<int64_t>(std::numeric_limits<V>::max()))
                    return fail(format("invalid value: integer `{}`, expected a {}-bit integer", i, sizeof(V) * 8));
            }
            value = static_cast<V>(i);
            return {};
        }
        return detail::json_expected("an integer", j);
    } else if constexpr (std::is_floating_point_v<V>) {
        if (!j.is_number()) return detail::json_expected("a number", j);
        value = static_cast<V>(j.get<double>());
        return {};
    } else if constexpr (Enumeration<V>) {
        if (!j.is_string()) return detail::json_expected("a variant name", j);
        const auto& name = j.get_ref<const std::string&>();
        const auto names = enum_names(V{});
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                value = static_cast<V>(static_cast<std::underlying_type_t<V>>(i));
                return {};
            }
        }
        return fail(format("unknown variant `{}`", name));
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (!j.is_string()) return detail::json_expected("a string", j);
        value = j.get<std::string>();
        return {};
    } else if constexpr (is_vector<V>::value) {
        if (!j.is_array()) return detail::json_expected("an array", j);
        V out;
        out.reserve(j.size());
        for (const auto& e : j) {
            typename V::value_type item{};
            MORVEK_TRY(from_json(e, item));
            out.push_back(std::move(item));
        }
        value = std::move(out);
        return {};
    } else if constexpr (is_array<V>::value) {
        if (!j.is_array()) return detail::json_expected("an array", j);
        if (j.size() != value.size())
            return fail(format("invalid length {}, expected an array of {} elements", j.size(), value.size()));
        V out{};
        for (size_t i = 0; i < out.size(); ++i) MORVEK_TRY(from_json(j[i], out[i]));
        value = std::move(out);
        return {};
    } else if constexpr (is_optional<V>::value) {
        if (j.is_null()) {
            value.reset();
            return {};
        }
        typename V::value_type inner{};
        MORVEK_TRY(from_json(j, inner));
        value = std::move(inner);
        return {};
    } else if constexpr (is_map<V>::value) {
        if (!j.is_object()) return detail::json_expected("an object", j);
        V out;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename V::key_type k{};
            MORVEK_TRY(detail::json_key_read(it.key(), k));
            typename V::mapped_type e{};
            MORVEK_TRY(from_json(it.value(), e));
            out.insert_or_assign(std::move(k), std::move(e));
        }
        value = std::move(out);
        return {};
    } else if constexpr (is_pair<V>::value) {
        if (!j.is_array() || j.size() != 2) return detail::json_expected("an array of 2 elements", j);
        MORVEK_TRY(from_json(j[0], value.first));
        return from_json(j[1], value.second);
    } else if constexpr (is_tuple<V>::value) {
        constexpr size_t kSize = std::tuple_size_v<V>;
        if (!j.is_array() || j.size() != kSize)
            return detail::json_expected(format("an array of {} elements", kSize), j);
        Status status;
        size_t i = 0;
        std::apply([&](auto&... e) { (void)((status = from_json(j[i++], e), status.ok()) && ...); }, value);
        return status;
    } else if constexpr (is_shared<V>::value) {
        using E = std::remove_const_t<typename V::element_type>;
        auto fresh = std::make_shared<E>();
        MORVEK_TRY(from_json(j, *fresh));
        value = std::move(fresh);
        return {};
    } else if constexpr (is_variant<V>::value) {
        if (j.is_string())
            return detail::json_variant_read(j.get<std::string>(), nullptr, value,
                                             std::make_index_sequence<std::variant_size_v<V>>{});
        if (j.is_object() && j.size() == 1)
            return detail::json_variant_read(j.begin().key(), &j.begin().value(), value,
                                             std::make_index_sequence<std::variant_size_v<V>>{});
        return detail::json_expected("a variant name or a one-key object", j);
    } else if constexpr (std::is_same_v<V, std::monostate>) {
        return {};
    } else if constexpr (Record<V>) {
        if constexpr (requires { requires V::json_sequence; }) {
            if (j.is_array()) {
                MORVEK_TRY(detail::record_from_sequence(j, value));
                if constexpr (Validated<V>) MORVEK_TRY(value.validate());
                if constexpr (requires { value.validate_json(); }) MORVEK_TRY(value.validate_json());
                return {};
            }
        }
        if (!j.is_object()) return detail::json_expected("an object", j);
        Status status;
        V::fields(value, [&](const char* key, auto& field) {
            if (!status.ok()) return;
            auto it = j.find(key);
            using F = std::remove_cvref_t<decltype(field)>;
            if (it == j.end()) {
                if constexpr (is_optional<F>::value) {
                    field.reset();
                } else if constexpr (requires { V::json_defaults; }) {
                } else {
                    status = fail(format("missing field `{}`", key));
                }
                return;
            }
            status = from_json(*it, field);
            if (!status.ok()) status = fail(format("{}: {}", key, status.error()));
        });
        if (!status.ok()) return status;
        if constexpr (Validated<V>) MORVEK_TRY(value.validate());
        if constexpr (requires { value.validate_json(); }) MORVEK_TRY(value.validate_json());
        return {};
    } else {
        static_assert(sizeof(V) == 0, "type has no JSON form");
    }
}

// Reads a value from JSON; a failure leaves nothing behind.
template <class T>
Result<T> from_json(const Json& j) {
    T value{};
    MORVEK_TRY(from_json(j, value));
    return value;
}

// Parses JSON text into a value. Syntax errors read
// "{problem} at line {line} column {column}".
Result<Json> parse_json_text(std::string_view text);

template <class T>
Result<T> parse_json(std::string_view text) {
    const Json j = MORVEK_TRY(parse_json_text(text));
    return from_json<T>(j);
}

// As parse_json_text, but an object that repeats a key is refused with
// "duplicate field `{key}`" (the plain parser keeps the last value).
Result<Json> parse_json_text_unique(std::string_view text);

template <class T>
Result<T> parse_json_unique(std::string_view text) {
    const Json j = MORVEK_TRY(parse_json_text_unique(text));
    return from_json<T>(j);
}

// The texts of a value tree, byte for byte as Python's json module writes
// them (numbers as the shortest text that reads back the same, strings with
// only the required escapes, invalid UTF-8 replaced): pretty with two spaces
// per level, one member per line and ": " after keys, as every user file is
// written; compact without any white space, as save states keep JSON.
std::string pretty(const Json& j);
std::string compact(const Json& j);

template <class T>
std::string to_json_text(const T& value) {
    return pretty(to_json(value));
}

}  // namespace morvek_assets::codec
