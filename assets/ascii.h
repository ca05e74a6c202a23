// ASCII-only letter case: the other bytes, UTF-8 included, stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace morvek_assets::ascii {

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline std::string lower(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

constexpr bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace morvek_assets::ascii
