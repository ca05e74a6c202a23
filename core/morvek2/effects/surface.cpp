/*
 * Turns a plane's slope into corner points, one quotient per axis, and splits fading decals into
 * the quads that draw them.
 */
#include "core/morvek2/effects/surface.h"

#include <limits>

#include "assets/wrap.h"

namespace morvek_core::morvek2::effects::surface {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr const char* kInvalid = "Invalid Morvek 2 effect surface";

// One quotient of the height, truncated toward zero as the console divides;
// none where the console would trap.
std::optional<int32_t> quotient(int16_t rise, int32_t offset, int16_t span) {
    const int32_t product = w::mul32(rise, offset);
    // INT32_MIN / -1 has no 32-bit result and is undefined in C++, as is division by zero, so both
    // are caught before the divide.
    if (span == 0 || (span == -1 && product == std::numeric_limits<int32_t>::min())) return std::nullopt;
    return product / span;
}

}  // namespace

// The slope uses the full x and z; only the result is cut to 16 bits. With rise 100, span 400 and
// x 50, the x part is 5000 / 400 = 12.
Result<math::Vector3<int16_t>> Plane::point(int32_t x, int32_t z) const {
    const auto along_x = quotient(rise[0], x, span[0]);
    const auto along_z = quotient(rise[1], z, span[1]);
    if (!along_x || !along_z) return fail(kInvalid);
    return math::Vector3<int16_t>{w::to_i16(x), w::to_i16(w::add32(*along_x, *along_z)), w::to_i16(z)};
}

Result<std::array<math::Vector3<int16_t>, 4>> Plane::corners(int32_t half) const {
    const int32_t low = w::neg32(half);
    std::array<math::Vector3<int16_t>, 4> out{};
    const std::array<std::array<int32_t, 2>, 4> at{{{low, low}, {half, low}, {low, half}, {half, half}}};
    // One failing corner ends the call, so no partly filled square is returned.
    for (size_t i = 0; i < at.size(); ++i) out[i] = MORVEK_TRY(point(at[i][0], at[i][1]));
    return out;
}

void Quad::blood(const Quad& quad, int32_t shade, std::vector<Quad>& quads) {
    if (shade >= 128) {
        quads.push_back(quad);
        return;
    }
    const uint8_t c = w::to_u8(shade);
    // Shade 126 gives two quads coloured 126, 126, 126 that differ only in blend.
    for (const Blend blend : {Blend::Mode2, Blend::Mode3}) {
        Quad copy = quad;
        copy.blend = blend;
        copy.colour = {c, c, c};
        quads.push_back(copy);
    }
}

}  // namespace morvek_core::morvek2::effects::surface
