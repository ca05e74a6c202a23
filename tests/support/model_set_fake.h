// A model set for tests of the mesh builders: it claims the geometries whose
// first vertex has a chosen x and hands back chosen deformed triangles, or
// declines; every deformed visit is recorded.
//
//     morvek_test::FakeModelSet models;
//     models.claimed = 50;                      // parts whose first vertex x is 50
//     models.triangles = {a, b, c};             // world-space triangles it hands back
//     rm::append_geometry(out, parts, matrix, &models);
//     models.calls                              // {fog, required, caster} per visit
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "pc/visuals/mesh/model_set.h"

namespace morvek_test {

// A model set that only answers deformed visits: it draws no part, indexes
// nothing and shares no skinning.
struct DeformedOnlyModelSet : morvek_pc::render_mesh::ModelSet {
    using Vertex = morvek_pc::render_mesh::Vertex;

    bool visit_part(const morvek_pc::visuals::interpolation::Part&, morvek_pc::render_mesh::Geometries,
                    const morvek_core::math::Matrix&, bool, uint32_t, bool, std::vector<Vertex>&) const override {
        return false;
    }
    bool append_indexed(const morvek_pc::visuals::interpolation::Part&, morvek_pc::render_mesh::Geometries,
                        const morvek_core::math::Matrix&, morvek_pc::render_mesh::Indexed&) const override {
        return false;
    }
    std::shared_ptr<const morvek_pc::visuals::posing::Token> skinning_source() const override { return nullptr; }
};

struct FakeModelSet : DeformedOnlyModelSet {

    std::optional<int16_t> claimed;  // none: declines everything
    // Three vertices tagged 77 in `material` unless a test chooses others.
    std::vector<Vertex> triangles = std::vector<Vertex>(3, tagged(77));
    mutable std::vector<std::tuple<bool, uint32_t, bool>> calls;  // fog, required, caster

    // As the real set: a triangle whose first vertex lacks a required flag
    // is left out, and without `caster` one whose first vertex is
    // TRANSLUCENT.
    bool visit_deformed(morvek_pc::render_mesh::Geometries geometries, const morvek_core::math::Matrix&, bool fog,
                        uint32_t required, bool caster, std::vector<Vertex>& out) const override {
        calls.emplace_back(fog, required, caster);
        if (!claimed || geometries.empty() || geometries[0].vertices.empty() ||
            geometries[0].vertices[0][0] != *claimed)
            return false;
        for (size_t i = 0; i + 3 <= triangles.size(); i += 3) {
            const uint32_t flags = triangles[i].flags;
            if ((flags & required) != required) continue;
            if (!caster && (flags & morvek_pc::render_mesh::TRANSLUCENT)) continue;
            out.insert(out.end(), triangles.begin() + ptrdiff_t(i), triangles.begin() + ptrdiff_t(i + 3));
        }
        return true;
    }

    static Vertex tagged(uint32_t material) {
        Vertex v;
        v.material = material;
        return v;
    }
};

}  // namespace morvek_test
