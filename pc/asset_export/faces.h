// What the template export and its usage catalog both read from a disc
// face: where its first corners lie and how it blends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/model/model.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::exports {

// Corners 0, 1 and 2 as floats; none when one names no vertex of the
// geometry (the loader refuses such faces, so only hand-made ones do).
inline std::optional<std::array<vec3::Vec, 3>> first_corners(const morvek_assets::model::Geometry& geometry,
                                                             const morvek_assets::model::Face& face) {
    if (face.corners.size() < 3) return std::nullopt;
    std::array<vec3::Vec, 3> out{};
    for (size_t i = 0; i < 3; ++i) {
        const size_t index = face.corners[i].vertex;
        if (index >= geometry.vertices.size()) return std::nullopt;
        const auto& v = geometry.vertices[index];
        out[i] = {float(v[0]), float(v[1]), float(v[2])};
    }
    return out;
}

// (P1 − P0) × (P2 − P0).
inline vec3::Vec face_cross(const std::array<vec3::Vec, 3>& p) {
    return vec3::cross(vec3::sub(p[1], p[0]), vec3::sub(p[2], p[0]));
}

// 0 opaque; a semi-transparent face its page's mode + 1, or 1 untextured.
inline uint8_t blend(const morvek_assets::model::Face& face) {
    if (!face.translucent) return 0;
    if (!face.texture) return 1;
    return uint8_t(((face.texture->page >> 5) & 3) + 1);
}

}  // namespace morvek_pc::visuals::exports
