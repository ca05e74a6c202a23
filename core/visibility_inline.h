// The simplified projection's pieces, inline for the loops that project many
// points; visibility.cpp builds its projections from these. Included only
// where a loop needs them, so visibility.h stays light.
#pragma once

#include <cstdint>

#include "assets/wrap.h"
#include "core/projection_inline.h"
#include "core/visibility.h"

namespace morvek_core::visibility::detail {

// One row of a 4.12 rotation applied to a vertex.
inline int32_t row(const std::array<int16_t, 3>& r, const Vertex& v) {
    return morvek_assets::wrap::to_i32((int64_t(r[0]) * v[0] + int64_t(r[1]) * v[1] + int64_t(r[2]) * v[2]) >> 12);
}

inline int32_t clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }

// A view-space point on screen.
inline Screen screen_of(int32_t x, int32_t y, int32_t z) {
    const int32_t sz = clamp(z, 0, 65535);
    const uint32_t q = z <= 150 ? projection::kMaxQuotient : projection::quotient_inline(uint16_t(sz));
    const int32_t sx = clamp((int64_t(clamp(x, -32768, 32767)) * q) >> 16, -1024, 1023);
    const int32_t sy = clamp((int64_t(clamp(y, -32768, 32767)) * q) >> 16, -1024, 1023);
    return {uint32_t(uint16_t(sx)) | (uint32_t(uint16_t(sy)) << 16), uint32_t(sz)};
}

// project_turned().
inline Screen turned(const math::Rotation& r, const Vertex& v) {
    return screen_of(row(r[0], v), row(r[1], v), row(r[2], v));
}

}  // namespace morvek_core::visibility::detail
