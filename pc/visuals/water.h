// Which stage triangles are water and which of those fall: a table from
// texture identity to kind, the pack's entries put over the built-in ones,
// and the pass that flags (and, with detail, curves) a mesh's water.
#pragma once

#include <array>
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

// Flags the water triangles of a mesh and, with detail, rebuilds each
// waterfall group (by semi-transparency mode and translucency) as a curved
// sheet while the shared budget pays for it. The waterfalls move behind
// the other triangles.
void prepare(std::vector<render_mesh::Vertex>& vertices, std::span<const models::Material> materials,
             const Rules& rules, const settings::water::Water& settings, uint64_t& budget);

// The built-in table's text.
extern const std::string_view kRules;

// One open edge of a waterfall that sheds spray.
struct Edge {
    std::array<float, 3> a{};
    std::array<float, 3> b{};
    bool bottom = false;  // a level edge at the foot: splashes, not a veil

    MORVEK_FIELDS(a, b, bottom)
    bool operator==(const Edge&) const = default;
};

// Waterfall spray: the steep open sides and the foot edges of the stage's
// tall waterfalls, turned every frame into camera-facing soft particles
// whose motion is a function of the time alone (nothing to simulate or
// save).
struct Spray {
    std::vector<Edge> edges;  // at most kMaxEdges

    // Kept per stage, drawn per frame.
    static constexpr size_t kMaxEdges = 256;
    static constexpr size_t kDrawnEdges = 32;

    // From a flagged stage triangle list, three vertices each; only the
    // WATERFALL triangles count.
    static Spray create(std::span<const render_mesh::Vertex> vertices);
    // The particles at `time` seconds for the camera's view-projection:
    // nothing with spray off, else one soft batch.
    render_effects::Geometry geometry(float time, const glm::mat4& camera, const settings::water::Water& settings) const;

    MORVEK_FIELDS(edges)
    bool operator==(const Spray&) const = default;
};

}  // namespace morvek_pc::visuals::water
