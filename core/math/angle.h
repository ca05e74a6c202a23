// The arctangent behind Math::atan2() as a plain number, inline for the
// guards' steering, which asks it many times an update: a result handed
// back through memory is written in parts and read back whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "assets/executable.h"
#include "assets/wrap.h"

namespace morvek_core::math::angle {

// What arctangent() answers where Math::atan2() fails; every angle it gives
// is a 16-bit one.
inline constexpr int32_t kNone = std::numeric_limits<int32_t>::min();

// Math::atan2() of (x, y) with `tables`, or kNone.
inline int32_t arctangent(const morvek_assets::executable::MathTables& tables, int32_t y, int32_t x) {
    if (y == std::numeric_limits<int32_t>::min() || x == std::numeric_limits<int32_t>::min()) return kNone;
    const int32_t ay = y < 0 ? -y : y;
    const int32_t ax = x < 0 ? -x : x;
    if (ay == 0 && ax == 0) return 0;
    const int32_t lo = ay < ax ? ay : ax;
    const int32_t hi = ay < ax ? ax : ay;
    const int32_t q = lo >= (1 << 21) ? lo / (hi >> 10) : (lo * 1024) / hi;
    if (size_t(q) >= tables.arctangent.size()) return kNone;
    const int32_t entry = uint16_t(tables.arctangent[size_t(q)]);
    int32_t h = ay < ax ? entry : 1024 - entry;
    if (x < 0) h = 2048 - h;
    if (y < 0) h = -h;
    return morvek_assets::wrap::to_i16(h);
}

}  // namespace morvek_core::math::angle
