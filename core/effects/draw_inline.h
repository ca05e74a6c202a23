// The billboard and draw-record appends, inline for the per-update loops that
// push one or two records per prop; effects.cpp's functions of the same names
// forward here.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "assets/wrap.h"
#include "core/effects/effects.h"
#include "core/effects/view_projection.h"

namespace morvek_core::effects::draw {

// Each record is built in its slot: default-building it and assigning the
// fields costs twice the stores. Compilers without parenthesised aggregate
// initialisation (clang before 16) build it beside the list and move it in.
[[gnu::always_inline]] inline void billboard(std::vector<Billboard>& out, const Graphic& graphic,
                                             const Vector3<int32_t>& position, const std::array<int32_t, 2>& scale,
                                             const Colour& colour, int32_t rotation) {
#if __cpp_aggregate_paren_init >= 201902L
    out.emplace_back(std::nullopt, graphic, position, scale, colour, rotation);
#else
    out.push_back(Billboard{std::nullopt, graphic, position, scale, colour, rotation});
#endif
}

// append_drawing().
[[gnu::always_inline]] inline void drawing(std::vector<Drawing>& out, const Graphic& graphic,
                                           const std::array<int16_t, 2>& screen, const std::array<int32_t, 2>& scale,
                                           const Colour& colour, int32_t rotation, int16_t depth) {
#if __cpp_aggregate_paren_init >= 201902L
    out.emplace_back(std::nullopt, graphic, screen, scale, colour, rotation, depth);
#else
    out.push_back(Drawing{std::nullopt, graphic, screen, scale, colour, rotation, depth});
#endif
}

// Drawing::bytes() of a record with these fields.
[[gnu::always_inline]] inline uint32_t bytes_of(const Graphic& graphic, const std::array<int32_t, 2>& scale,
                                                int32_t rotation) {
    namespace w = morvek_assets::wrap;
    if (std::holds_alternative<Particle>(graphic) || std::holds_alternative<GunParticle>(graphic)) return 24;
    const bool unscaled = w::to_i16(scale[0]) == 4096 && w::to_i16(scale[1]) == 4096;
    return unscaled && rotation == 0 ? 24 : 40;
}

// The sprite record at view depth `z`, which the caller has found within
// 96 to 20015, its origin projected to `origin`; its bytes (Drawing::bytes()).
[[gnu::always_inline]] inline uint32_t sprite_at(std::vector<Drawing>& out, const Graphic& graphic, int32_t z,
                                                 uint32_t scale, const Colour& colour, int32_t rotation,
                                                 const visibility::Screen& origin) {
    namespace w = morvek_assets::wrap;
    const int32_t d = int32_t(w::to_i16(z / 16)) - 5;
    const int16_t p = w::to_i16(w::div32(w::mul32(int32_t(scale / 4), 300), d));
    const uint32_t bytes = bytes_of(graphic, {p, p}, rotation);
    drawing(out, graphic, projection_of(origin).screen, {p, p}, colour, rotation, int16_t(d));
    return bytes;
}

// append_sprite() with the origin's projection taken already.
[[gnu::always_inline]] inline void sprite(std::vector<Drawing>& out, const Graphic& graphic, const Matrix& composed,
                                          uint32_t scale, const Colour& colour, int32_t rotation,
                                          const visibility::Screen& origin) {
    const int32_t z = composed.translation.z;
    if (z > 20015 || z < 96) return;
    (void)sprite_at(out, graphic, z, scale, colour, rotation, origin);
}

// append_sprite(): the origin projected only for a sprite within depth.
[[gnu::always_inline]] inline void sprite(std::vector<Drawing>& out, const Graphic& graphic, const Matrix& composed,
                                          uint32_t scale, const Colour& colour, int32_t rotation) {
    const int32_t z = composed.translation.z;
    if (z > 20015 || z < 96) return;
    sprite(out, graphic, composed, scale, colour, rotation, visibility::detail::origin(composed));
}

// append_standard().
[[gnu::always_inline]] inline void standard(std::vector<Drawing>& out, const Graphic& graphic,
                                            const View::Projection& at, int32_t size, const Colour& colour,
                                            int32_t rotation) {
    namespace w = morvek_assets::wrap;
    if (at.depth4 < 37) return;
    const int32_t p = int32_t(w::to_i16(w::div32(w::mul32(size, 300), at.depth4))) + 1;
    const int16_t depth = int16_t(std::min<int32_t>(at.depth4 / 4, 1249));
    drawing(out, graphic, at.screen, {p, p}, colour, rotation, depth);
}

// Drawing::bytes().
[[gnu::always_inline]] inline uint32_t bytes(const Drawing& d) { return bytes_of(d.graphic, d.scale, d.rotation); }

}  // namespace morvek_core::effects::draw
