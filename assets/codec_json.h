// The JSON form of records, derived from the same field lists as the binary
// form, as a value tree (nlohmann's ordered_json) and its texts: an object
// with the field names as keys in declaration order; an enumeration as its
// name; a tagged-union variant that carries data as an object with one key,
// the variant's name, and one without data as its name; an absent option as
// null, or left out of a record with the policy json_omit_absent = true; the
// policy json_omitted = {"key", ...} leaves out only the fields it names,
// each when it is an absent option or an empty container.
// Reading is json_read.h's, the one reading path. Include only from source
// files: it pulls in nlohmann/json.
#pragma once

#include <cmath>
#include <nlohmann/json.hpp>

#include "assets/codec.h"
#include "assets/format.h"

namespace morvek_assets::codec {

using Json = nlohmann::ordered_json;

template <class T>
Json to_json(const T& value);

// The double whose shortest text is the float's shortest text, so a written
// f32 reads "0.1", not "0.10000000149011612".
double json_float(float value);

// A type may write itself: Json json_write() const (its reading is then
// written by hand too, see json_read.h).
template <class T>
concept CustomJson = requires(const T& t) {
    { t.json_write() } -> std::same_as<Json>;
};

namespace detail {

// Whether a record's field is one its json_omitted list leaves out now.
template <class V, class F>
bool omitted(std::string_view key, const F& field) {
    if constexpr (requires { V::json_omitted; }) {
        for (const std::string_view name : V::json_omitted) {
            if (name != key) continue;
            if constexpr (is_optional<F>::value)
                return !field.has_value();
            else if constexpr (requires { field.empty(); })
                return field.empty();
        }
    }
    return false;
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
    } else if constexpr (is_vector<V>::value || is_array<V>::value || is_set<V>::value) {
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
        V::fields(value, [&](const char* key, const auto& field) {
            if constexpr (requires { requires V::json_omit_absent; } &&
                          is_optional<std::remove_cvref_t<decltype(field)>>::value)
                if (!field) return;
            if (detail::omitted<V>(key, field)) return;
            out[key] = to_json(field);
        });
        return out;
    } else {
        static_assert(sizeof(V) == 0, "type has no JSON form");
    }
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
