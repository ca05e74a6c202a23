// Saturating conversions from floating point, and a saturating addition:
// every float that becomes an integer of the game or of the shell's clocks
// may come from a recording, a setting or a stalled frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace morvek_pc::numeric {

// Rounded to the nearest integer within the type's range, NaN as 0.
template <class T>
T saturate(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(r);
}

// The whole part of a non-negative value as an unsigned type: NaN and
// negatives as 0, beyond the range the maximum.
template <class T>
T whole(double v) {
    static_assert(std::is_unsigned_v<T> || std::is_same_v<T, unsigned __int128>);
    if (!(v > 0)) return 0;
    // 2^(bits) as a double is exact; anything at or above it does not fit.
    const double limit = std::ldexp(1.0, int(sizeof(T) * 8));
    if (v >= limit) return T(~T(0));
    return T(v);
}

template <class T>
T saturating_add(T a, T b) {
    static_assert(std::is_unsigned_v<T> || std::is_same_v<T, unsigned __int128>);
    const T sum = T(a + b);
    return sum < a ? T(~T(0)) : sum;
}

}  // namespace morvek_pc::numeric
