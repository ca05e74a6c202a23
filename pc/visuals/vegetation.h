// Which stage triangles are vegetation and of what kind: a table from
// texture identity to kind, the pack's entries put over the built-in ones,
// the pass that rebuilds cards, shrubs and trunks within the shared budget,
// and the per-vertex sway weights the renderer's wind reads.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::visuals::vegetation {

// Kinds are handled in ascending order.
enum class Kind : uint8_t { Off, Leaves, Blossoms, Autumn, Bamboo, Grass, Shrub, Trunk };
MORVEK_ENUM_NAMES(Kind, "off", "leaves", "blossoms", "autumn", "bamboo", "grass", "shrub", "trunk")

using Rules = std::map<std::string, Kind>;  // texture identity → kind

// The built-in table, with every pack entry over it when `use_pack` is on
// (an "off" entry takes a built-in texture out of vegetation).
Rules rules(const pack::Pack& pack, bool use_pack);

// Rebuilds the vegetation of a mesh for the foliage level within the
// shared budget. Not in this build: the list is left as it is.
void prepare(std::vector<render_mesh::Vertex>& vertices, std::span<const models::Material> materials,
             const Rules& rules, uint16_t foliage, uint64_t& budget);
// Writes the sway flags and weights. Not in this build: nothing changes.
void wind(std::vector<render_mesh::Vertex>& vertices, std::span<const models::Material> materials,
          const Rules& rules);

// The built-in table's text.
extern const std::string_view kRules;

}  // namespace morvek_pc::visuals::vegetation
