/*
 * Turns events and item actions into readable text by recursion resolved at compile time. Both
 * public functions start from an empty string and hand it to write, which picks a form from the
 * value's type. Records go through write_record, which calls write again for each field, so nested
 * values are appended in field order to that same string.
 */
#include "core/morvek2/world/move_bodies/events.h"

#include <type_traits>

#include "assets/format.h"

namespace morvek_core::morvek2::world::controls {

namespace {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<math::Vector3<T>> : std::true_type {};

// "water_entry" as the variant name "WaterEntry".
std::string camel(std::string_view name) {
    std::string out;
    bool upper = true;
    for (const char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        // Only a to z are shifted; any other character is copied but still ends the word start, so
        // "shot_2b" becomes "Shot2b".
        out += upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

// Declared ahead because write_record and write call each other.
template <class T>
void write(std::string& out, const T& value);

template <class T>
void write_record(std::string& out, std::string_view name, const T& value, bool tuple) {
    out += name;
    bool first = true;
    size_t count = 0;
    // This pass only counts, so that a record without fields prints its bare name and no brackets.
    T::fields(value, [&](const char*, const auto&) { ++count; });
    if (count == 0) return;
    out += tuple ? "(" : " { ";
    T::fields(value, [&](const char* key, const auto& field) {
        if (!first) out += ", ";
        first = false;
        if (!tuple) {
            out += key;
            out += ": ";
        }
        write(out, field);
    });
    out += tuple ? ")" : " }";
}

template <class T>
void write(std::string& out, const T& value) {
    // bool is tested before the integers because it is an integral type as well.
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (morvek_assets::codec::Enumeration<T>) {
        // The enumerator's value is the index into its name table, so the values must run from 0
        // without gaps.
        out += camel(enum_names(value)[static_cast<size_t>(value)]);
    } else if constexpr (std::is_integral_v<T>) {
        out += morvek_assets::format("{}", value);
    } else if constexpr (IsOptional<T>::value) {
        if (!value) {
            out += "None";
            return;
        }
        out += "Some(";
        write(out, *value);
        out += ")";
    } else if constexpr (IsVariant<T>::value) {
        // The variant itself adds nothing to the text; only the alternative it holds is written.
        std::visit([&](const auto& alternative) { write(out, alternative); }, value);
    } else if constexpr (requires { value.text(); }) {
        out += value.text();
    } else if constexpr (IsVector<T>::value) {
        write_record(out, "Vector3", value, false);
    } else {
        // Only the presence of debug_tuple matters, not its value; it drops the field names and
        // switches to round brackets.
        constexpr bool tuple = requires { T::debug_tuple; };
        write_record(out, T::variant_name, value, tuple);
    }
}

}  // namespace

std::string debug_text(const Event& event) {
    std::string out;
    write(out, event);
    return out;
}

std::string debug_text(const control::item::ItemAction& action) {
    std::string out;
    write(out, action);
    return out;
}

}  // namespace morvek_core::morvek2::world::controls
