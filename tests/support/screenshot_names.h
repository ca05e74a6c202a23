// The numbers a screenshot's file name carries after its prefix:
// "morvek2-9-120-1767200000000000000.png" read with the prefix "morvek2-"
// gives 9, 120 and the time it was taken; none for another name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace morvek_test {

inline std::optional<std::vector<uint64_t>> screenshot_numbers(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(".png")) return std::nullopt;
    std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    std::vector<uint64_t> out;
    while (true) {
        const size_t dash = rest.find('-');
        const std::string_view digits = rest.substr(0, dash);
        if (digits.empty() || digits.size() > 19) return std::nullopt;
        uint64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + uint64_t(c - '0');
        }
        out.push_back(value);
        if (dash == std::string_view::npos) return out;
        rest = rest.substr(dash + 1);
    }
}

}  // namespace morvek_test
