// Recording the patches of the enhanced combat effects for exact
// comparisons:
//
//     morvek_test::PatchLog log;
//     gun::gun_impact(morvek_test::kAlongZ, {0, 0, 1000}, {1, 0, 0}, 0, 0.0f, log);
//     log.patches.size()  // 9
//
// kAlongZ is the camera looking along +z from the origin (a point's depth is
// its z); `patches_of` reads back what a painter appended.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/math/math.h"
#include "pc/render_effects/combat/painter.h"

namespace morvek_test {

struct Patch {
    morvek_pc::render_effects::Vec3 centre{};
    morvek_pc::render_effects::combat::Axes axes{};
    morvek_pc::render_effects::Vec3 colour{};
    uint8_t flags = 0;
    bool radial = false;
    float opacity = 0.0f;
    bool operator==(const Patch&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Patch& p) {
    const auto v = [&](const morvek_pc::render_effects::Vec3& x) -> std::ostream& {
        return out << "(" << x[0] << ", " << x[1] << ", " << x[2] << ")";
    };
    out << "centre ";
    v(p.centre) << " a ";
    v(p.axes[0]) << " b ";
    v(p.axes[1]) << " colour ";
    v(p.colour) << " flags " << int(p.flags) << (p.radial ? " radial" : " strip") << " opacity " << p.opacity;
    return out;
}

struct PatchLog {
    std::vector<Patch> patches;
    void operator()(const morvek_pc::render_effects::Vec3& centre, const morvek_pc::render_effects::combat::Axes& axes,
                    const morvek_pc::render_effects::Vec3& colour, uint8_t flags, bool radial, float opacity) {
        patches.push_back({centre, axes, colour, flags, radial, opacity});
    }
};

inline const morvek_pc::render_effects::combat::Rows kAlongZ{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
inline const morvek_core::math::Matrix kViewAlongZ{};

// The patch each surface was made from, read back from its vertices
// (corners c0 and c3 of the first triangle pair).
inline std::vector<Patch> patches_of(const std::vector<morvek_pc::render_effects::Surface>& surfaces) {
    std::vector<Patch> out;
    for (const auto& s : surfaces) {
        if (s.vertices.size() != 6) continue;
        const auto& c0 = s.vertices[0].position;
        const auto& c1 = s.vertices[1].position;
        const auto& c2 = s.vertices[2].position;
        const auto& c3 = s.vertices[4].position;
        Patch p;
        for (int i = 0; i < 3; ++i) {
            p.centre[i] = (c0[i] + c3[i]) / 2;
            p.axes[0][i] = (c1[i] - c0[i]) / 2;
            p.axes[1][i] = (c2[i] - c0[i]) / 2;
        }
        p.colour = s.vertices[0].color;
        p.flags = uint8_t(s.vertices[0].flags >> 23);
        p.radial = s.vertices[0].uv[1] != 0.0f;
        p.opacity = s.vertices[0].opacity;
        out.push_back(p);
    }
    return out;
}

}  // namespace morvek_test
