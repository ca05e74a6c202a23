// The one conversion of renderer arithmetic from floating point to 32-bit
// integers: texel rectangles, grid cells and counts, filter patterns and
// resampling weights may come from any float, and a plain cast out of range
// is undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace morvek_pc::renderer {

// The whole part (toward zero) within the type's range, not-a-number as 0.
template <class T>
    requires std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>
constexpr T saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(v);
}

}  // namespace morvek_pc::renderer
