/*
 * Splits a version text at its separators into checked parts, and orders two versions part by
 * part. `parse` gives the three core parts to `number` and the lists after "-" and "+" to
 * `identifiers`, and the first bad part rejects the whole text. The comparison walks the same
 * parts in order of weight and stops at the first difference. Identifiers stay as text, so numeric
 * ones are recognised again when compared.
 */
#include "pc/online/semver.h"

#include <algorithm>

namespace morvek_pc::online::semver {

namespace {

bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// A number without leading zeros that fits 64 bits.
std::optional<uint64_t> number(std::string_view s) {
    if (!digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    for (const char c : s) {
        const uint64_t digit = uint64_t(c - '0');
        // Tests for overflow before it can happen. At 1844674407370955161 a next digit 5 gives
        // exactly UINT64_MAX and passes; a 6 lowers the bound to ...160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Non-empty dot-separated identifiers; numeric pre-release identifiers
// without leading zeros.
std::optional<std::vector<std::string>> identifiers(std::string_view s, bool pre_release) {
    std::vector<std::string> out;
    while (true) {
        const size_t dot = s.find('.');
        const std::string_view part = s.substr(0, dot);
        // An empty part comes from an empty list, a doubled dot or a dot at the end, as in "rc..1"
        // or "rc.".
        if (part.empty() || !std::all_of(part.begin(), part.end(), identifier_char)) return std::nullopt;
        // "rc.0" passes and "rc.01" does not; in a build list "01" is allowed.
        if (pre_release && digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
        out.emplace_back(part);
        if (dot == std::string_view::npos) return out;
        s.remove_prefix(dot + 1);
    }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool na = digits(a);
    const bool nb = digits(b);
    if (na && nb) {
        // Build identifiers may carry leading zeros: compare by value.
        const size_t za = std::min(a.find_first_not_of('0'), a.size());
        // An identifier of zeros only has no other digit, so the search gives npos; the minimum
        // turns that into an empty text, which stands for zero.
        const size_t zb = std::min(b.find_first_not_of('0'), b.size());
        const std::string_view va = std::string_view(a).substr(za);
        const std::string_view vb = std::string_view(b).substr(zb);
        // Without leading zeros the longer number is the larger: "9" comes before "10". Nothing is
        // converted, so numbers beyond 64 bits compare correctly too.
        if (va.size() != vb.size()) return va.size() <=> vb.size();
        if (const int c = va.compare(vb); c != 0) return c <=> 0;
        return a.compare(b) <=> 0;  // equal values: by text, so that only equal texts are equal
    }
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    // Compares character codes, so upper case comes first: "Beta" before "alpha".
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_list(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (const auto c = compare_identifier(a[i], b[i]); c != 0) return c;
    // No difference in the shared part: "alpha" (1 identifier) comes before "alpha.1" (2).
    return a.size() <=> b.size();
}

}  // namespace

std::optional<Version> parse(std::string_view text) {
    // The "+" is cut off first because a build list may contain "-": in "1.0.0+a-b" there is no
    // pre-release part.
    const size_t plus = text.find('+');
    const std::string_view head = text.substr(0, plus);
    const size_t dash = head.find('-');
    const std::string_view core = head.substr(0, dash);

    Version v;
    const size_t first = core.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = core.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto major = number(core.substr(0, first));
    const auto minor = number(core.substr(first + 1, second - first - 1));
    const auto patch = number(core.substr(second + 1));
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    // Tests for the separator and not for text after it, so "1.2.3-" is rejected.
    if (dash != std::string_view::npos) {
        auto ids = identifiers(head.substr(dash + 1), true);
        if (!ids) return std::nullopt;
        v.pre_release = std::move(*ids);
    }
    if (plus != std::string_view::npos) {
        auto ids = identifiers(text.substr(plus + 1), false);
        if (!ids) return std::nullopt;
        v.build = std::move(*ids);
    }
    return v;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (const auto c = a.major <=> b.major; c != 0) return c;
    if (const auto c = a.minor <=> b.minor; c != 0) return c;
    if (const auto c = a.patch <=> b.patch; c != 0) return c;
    // "1.0.0-rc.1" comes before "1.0.0"; build data below works the other way, with "1.0.0" before
    // "1.0.0+5".
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (const auto c = compare_list(a.pre_release, b.pre_release); c != 0) return c;
    if (a.build.empty() != b.build.empty())
        return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    return compare_list(a.build, b.build);
}

}  // namespace morvek_pc::online::semver
