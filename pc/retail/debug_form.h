// The standard debug form the retail harness prints values in: integers in
// decimal, booleans as true or false, lists as [a, b, c], optional values as
// Some(v) or None, vectors and matrices by their members.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/format.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_pc::retail::debug_form {

inline std::string debug(bool v) { return v ? "true" : "false"; }
template <class T>
    requires std::is_integral_v<T>
std::string debug(T v) {
    if constexpr (std::is_signed_v<T>)
        return morvek_assets::format("{}", int64_t(v));
    else
        return morvek_assets::format("{}", uint64_t(v));
}
template <class T, size_t N>
std::string debug(const std::array<T, N>& v);
template <class T>
std::string debug(const std::vector<T>& v);
template <class T>
std::string debug(const std::optional<T>& v);
template <class T>
std::string debug(const morvek_core::math::Vector3<T>& v) {
    return morvek_assets::format("Vector3 {{ x: {}, y: {}, z: {} }}", debug(v.x), debug(v.y), debug(v.z));
}
inline std::string debug(const morvek_core::math::Matrix& m) {
    return morvek_assets::format("Matrix {{ rotation: {}, translation: {} }}", debug(m.rotation),
                                 debug(m.translation));
}
template <class List>
std::string debug_list(const List& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        out += debug(v[i]);
    }
    return out + "]";
}
template <class T, size_t N>
std::string debug(const std::array<T, N>& v) {
    return debug_list(v);
}
template <class T>
std::string debug(const std::vector<T>& v) {
    return debug_list(v);
}
template <class T>
std::string debug(const std::optional<T>& v) {
    return v ? "Some(" + debug(*v) + ")" : "None";
}

}  // namespace morvek_pc::retail::debug_form
