// What the mesh builders ask of the render-ready model set: draw a refined
// or replaced mesh for disc geometry when it holds one. Every call answers
// whether it drew; when it did not, the builders convert the disc faces
// themselves. The model set implements this; tests pass fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "assets/model/model.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/posing.h"

namespace morvek_assets::weapon {
struct Equipment;
}

namespace morvek_pc::visuals::appearance::cast {
struct Cast;
}

namespace morvek_pc::render_mesh {

using Geometries = std::span<const morvek_assets::model::Geometry>;

class ModelSet {
public:
    virtual ~ModelSet() = default;

    // Appends the deformed mesh of these geometries, transformed by the
    // matrix; false, with nothing appended, when the set has none.
    virtual bool visit_deformed(Geometries geometries, const morvek_core::math::Matrix& matrix, bool fog,
                                uint32_t required, bool caster, std::vector<Vertex>& out) const = 0;
    // The same for one character part by its key. A triangle whose first
    // vertex lacks a required flag is left out; without `caster`, so is
    // one whose first vertex is TRANSLUCENT.
    virtual bool visit_part(const visuals::interpolation::Part& key, Geometries geometries,
                            const morvek_core::math::Matrix& matrix, bool fog, uint32_t required, bool caster,
                            std::vector<Vertex>& out) const = 0;
    // Appends the part, from its render source with its deformation for
    // this key and matrix and its motion rules, to the indexed mesh and its
    // posing frame; false when the source has no mesh for it.
    virtual bool append_indexed(const visuals::interpolation::Part& key, Geometries geometries,
                                const morvek_core::math::Matrix& matrix, Indexed& out) const = 0;
    // The shared skinning source an indexed mesh's posing frame adopts.
    virtual std::shared_ptr<const visuals::posing::Token> skinning_source() const = 0;
    // The bound secondary-motion rules of a part's geometry, or none; a set
    // without rules binds none.
    virtual std::optional<std::span<const visuals::motion::BoundRule>> motion_rules(
        visuals::models::Identity /*identity*/) const {
        return std::nullopt;
    }
    // The player's imported equipment, which the part visit draws in place
    // of the player's own held and stowed weapons; none by default.
    virtual const morvek_assets::weapon::Equipment* player_equipment() const { return nullptr; }
    // The bodies and equipment the part visit dresses a group of actors in;
    // none by default.
    virtual const visuals::appearance::cast::Cast* actor_cast() const { return nullptr; }
};

}  // namespace morvek_pc::render_mesh
