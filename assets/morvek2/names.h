// The game's model names: ASCII letters, digits and "_" only, since the
// game builds file names from them and compares them byte for byte.
#pragma once

#include <algorithm>
#include <string_view>

namespace morvek_assets::morvek2 {

constexpr bool model_name_byte(char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Non-empty and of name bytes only; callers add their own length limits.
constexpr bool model_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), model_name_byte);
}

}  // namespace morvek_assets::morvek2
