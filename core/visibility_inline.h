// The simplified projection's pieces, inline for the loops that project many
// points; visibility.cpp builds its projections from these. Included only
// where a loop needs them, so visibility.h stays light.
#pragma once

#include <cstdint>
#include <optional>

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

// project().
inline Screen projected(const Matrix& m, const Vertex& v) {
    namespace w = morvek_assets::wrap;
    const int32_t x = w::add32(m.translation.x, row(m.rotation[0], v));
    const int32_t y = w::add32(m.translation.y, row(m.rotation[1], v));
    const int32_t z = w::add32(m.translation.z, row(m.rotation[2], v));
    return screen_of(x, y, z);
}

// project_origin(): the origin's rows are all 0, so the translation is the
// view point. The draws that know only that point project it alone.
inline Screen origin_at(const math::Vector3<int32_t>& t) { return screen_of(t.x, t.y, t.z); }
inline Screen origin(const Matrix& m) { return origin_at(m.translation); }

inline constexpr Visibility kHiddenView{0, Class::Hidden};
// Without a screen test the projection would go unused.
inline constexpr uint16_t kScreenTests = option::kNotBehind | option::kOnScreen | option::kInRange;

inline bool screen_tested(uint16_t options) {
    return !(options & option::kDistanceOnly) && (options & kScreenTests);
}

inline bool passes(uint16_t options, const Screen& s) {
    const uint32_t e = (s.sz >> 4) & 0xFFF;
    if ((options & option::kNotBehind) && e == 0) return false;
    if ((options & option::kOnScreen) &&
        (s.screen_x() > 240 || s.screen_x() < -240 || s.screen_y() > 180 || s.screen_y() < -180))
        return false;
    return !((options & option::kInRange) && e > 1250);
}

inline Visibility by_depth(int32_t tz) {
    if (tz > 20015) return kHiddenView;
    const uint16_t depth = tz > 0 ? uint16_t((tz >> 4) & 0xFFF) : uint16_t(0);
    return {depth, tz > 4799 ? Class::Far : Class::Near};
}

// clip(), for the per-update draws of many props.
inline Visibility clipped(const Matrix& m, uint16_t options, const Vertex& v) {
    if (options & option::kHidden) return kHiddenView;
    // The origin test by its entries: an array compare of six bytes is a
    // library call.
    const bool at_origin = (v[0] | v[1] | v[2]) == 0;
    if (screen_tested(options) && !passes(options, at_origin ? origin(m) : projected(m, v))) return kHiddenView;
    return by_depth(m.translation.z);
}

// clip_origin(), for the per-update draws of many sprites.
inline Visibility clipped_origin(const Matrix& m, uint16_t options, std::optional<Screen>& taken) {
    taken.reset();
    if (options & option::kHidden) return kHiddenView;
    if (screen_tested(options)) {
        taken = origin(m);
        if (!passes(options, *taken)) return kHiddenView;
    }
    return by_depth(m.translation.z);
}

}  // namespace morvek_core::visibility::detail
