// Semantic versions (SemVer 2.0.0): parsing and their order, in which a
// version with build metadata follows the same version without it.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvek_pc::online::semver {

struct Version {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    std::vector<std::string> pre_release;  // the identifiers after "-"
    std::vector<std::string> build;        // the identifiers after "+"

    bool operator==(const Version&) const = default;
};

// Nothing for text that is not a whole version ("1.2", "v1.2.3", "01.2.3").
std::optional<Version> parse(std::string_view text);

// Numbers, then the pre-release part (none after any), then the build part
// (none before any); identifiers compared one by one, numeric ones as
// numbers and before alphanumeric ones, a list that is a prefix first.
std::strong_ordering operator<=>(const Version& a, const Version& b);

}  // namespace morvek_pc::online::semver
