// Which stage triangles are water and which of those fall: a table from
// texture identity to kind, the pack's entries put over the built-in ones,
// and the pass that flags (and, with detail, curves) a mesh's water.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::settings::water {
struct Water;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::visuals::water {

enum class Kind : uint8_t { Off, Surface, Waterfall };
MORVEK_ENUM_NAMES(Kind, "off", "surface", "waterfall")

using Rules = std::map<std::string, Kind>;  // texture identity → kind

// The built-in table, with every pack entry over it when `use_pack` is on
// (an "off" entry switches a built-in texture off).
Rules rules(const pack::Pack& pack, bool use_pack);

// Flags the water triangles of a mesh and curves its waterfalls within the
// shared budget. Not in this build: the list is left as it is.
void prepare(std::vector<render_mesh::Vertex>& vertices, std::span<const models::Material> materials,
             const Rules& rules, const settings::water::Water& settings, uint64_t& budget);

// The built-in table's text.
extern const std::string_view kRules;

// Waterfall spray and mist emitters along the open downstream edges of the
// stage's falling water. Not in this build: a stage gives no emitters.
struct Spray {
    size_t emitters = 0;
    size_t faces = 0;  // the water triangles it was made from

    // From the shadow-casting stage triangles, three vertices each.
    static Spray create(std::span<const render_mesh::Vertex> vertices) { return {0, vertices.size() / 3}; }
    // The spray particles at `time` seconds seen by the camera.
    render_effects::Geometry geometry(float /*time*/, const glm::mat4& /*camera*/,
                                      const settings::water::Water&) const {
        return {};
    }
    bool operator==(const Spray&) const = default;
};

}  // namespace morvek_pc::visuals::water
