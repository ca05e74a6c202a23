// Unicode simple letter case from a table of our own (cmake/unicode_case.py
// writes assets/unicode_case_table.cpp), so that a name folds alike on every
// machine whatever its C library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace morvek_assets::unicode {

namespace detail {
struct LowerRun {
    char32_t first;
    char32_t last;
    int32_t delta;
    uint8_t step;  // the run maps first, first + step, ... up to last
};
struct CasedRun {
    char32_t first;
    char32_t last;
};
// In code point order, defined by the generated table.
std::span<const LowerRun> lower_runs();
std::span<const CasedRun> cased_runs();
}  // namespace detail

// The code point's simple lower case (one code point; U+0130 gives i).
inline char32_t simple_lower(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    const std::span<const detail::LowerRun> runs = detail::lower_runs();
    const auto after = std::upper_bound(runs.begin(), runs.end(), c,
                                        [](char32_t point, const detail::LowerRun& run) { return point < run.first; });
    if (after == runs.begin()) return c;
    const detail::LowerRun& run = *(after - 1);
    if (c > run.last || (c - run.first) % run.step != 0) return c;
    return char32_t(int32_t(c) + run.delta);
}

// Whether the code point is a lower, upper or title case letter.
inline bool cased(char32_t c) {
    const std::span<const detail::CasedRun> runs = detail::cased_runs();
    const auto after = std::upper_bound(runs.begin(), runs.end(), c,
                                        [](char32_t point, const detail::CasedRun& run) { return point < run.first; });
    return after != runs.begin() && c <= (after - 1)->last;
}

}  // namespace morvek_assets::unicode
