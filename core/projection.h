// The console geometry engine's perspective transform, bit for bit: rotate
// and translate a vertex, divide by its depth with the engine's reciprocal
// algorithm, clamp to the screen, and record every overflow and saturation
// in a flag word laid out like the engine's flag register. The packet budget
// and several game rules depend on what the console would have shown, so
// nothing here may be approximated.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_core::projection {

using math::Matrix;
using Vertex = std::array<int16_t, 3>;

// Fixed settings of the transform.
inline constexpr int32_t kDistance = 300;  // projection distance H
inline constexpr int32_t kCueA = -32500;   // depth-cue coefficient DQA
inline constexpr int32_t kCueB = 0x2F282E0;  // DQB
inline constexpr uint32_t kMaxQuotient = 0x1FFFF;
// Quotients above this saturate the depth cue (flag bit 15).
inline constexpr uint32_t kCueLimit = 67597;

// Flag word bits.
namespace flag {
inline constexpr uint32_t kError = 1u << 31;
inline constexpr uint32_t kXHigh = 1u << 30;
inline constexpr uint32_t kYHigh = 1u << 29;
inline constexpr uint32_t kZHigh = 1u << 28;
inline constexpr uint32_t kXLow = 1u << 27;
inline constexpr uint32_t kYLow = 1u << 26;
inline constexpr uint32_t kZLow = 1u << 25;
inline constexpr uint32_t kXRange = 1u << 24;
inline constexpr uint32_t kYRange = 1u << 23;
inline constexpr uint32_t kZRange = 1u << 22;
inline constexpr uint32_t kDepth = 1u << 18;     // depth outside 0..65535
inline constexpr uint32_t kNear = 1u << 17;      // depth below 151, no division
inline constexpr uint32_t kProductHigh = 1u << 16;
inline constexpr uint32_t kProductLow = 1u << 15;  // also the depth-cue quotient limit
inline constexpr uint32_t kScreenX = 1u << 14;
inline constexpr uint32_t kScreenY = 1u << 13;
inline constexpr uint32_t kCue = 1u << 12;       // depth-cue value outside 0..4096
// The bits that set the error summary.
inline constexpr uint32_t kErrors = 0x7F87E000;
}  // namespace flag

struct Point {
    uint32_t xy = 0;     // screen x in the low half, screen y in the high half
    uint32_t flags = 0;
    int32_t x = 0;       // view space, before saturation
    int32_t y = 0;
    int32_t z = 0;
    uint16_t sz = 0;     // depth saturated to 0..65535

    int16_t screen_x() const { return static_cast<int16_t>(static_cast<uint16_t>(xy)); }
    int16_t screen_y() const { return static_cast<int16_t>(static_cast<uint16_t>(xy >> 16)); }

    MORVEK_FIELDS(xy, flags, x, y, z, sz)
    bool operator==(const Point&) const = default;
};

// A point with the perspective quotient its depth gave.
struct Projected {
    Point point;
    uint32_t quotient = 0;
};

struct Triangle {
    std::array<Point, 3> points;
    uint32_t flags = 0;  // the three flag words, the third vertex's depth cue and the summary
};

// The engine's 257-entry unsigned Newton-Raphson seed table.
const std::array<uint8_t, 257>& reciprocal_table();

// The perspective quotient 300 / depth in 16.16, at most 0x1FFFF; depths
// below 151 skip the division and give 0x1FFFF.
uint32_t quotient(uint16_t depth);

// The transform alone: no depth cue, no summary bit.
Projected geometry(const Matrix& m, const Vertex& v);

// The depth-cue bits (12 and 15) of a quotient, and the summary bit when
// they or the given flags hold an error.
uint32_t depth_cue(uint32_t flags, uint32_t quotient);

// The transform with the depth cue and the summary bit added.
Point point(const Matrix& m, const Vertex& v);

// The engine's three-vertex transform: each point with its own transform
// flags, and the combined word with the third vertex's depth cue.
Triangle triangle(const Matrix& m, const Vertex& a, const Vertex& b, const Vertex& c);

// Twice the signed screen area; positive means facing the camera.
int32_t area(const Point& p0, const Point& p1, const Point& p2);

}  // namespace morvek_core::projection
