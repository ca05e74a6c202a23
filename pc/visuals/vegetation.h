// Which stage triangles are vegetation and of what kind: a table from
// texture identity to kind, the pack's entries put over the built-in ones,
// the pass that rebuilds cards, shrubs and trunks within the shared budget,
// and the per-vertex sway weights the renderer's wind reads.
#pragma once

#include <array>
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
// shared budget: cards split and (at levels 1 and 2) copied tilted both
// ways, shrubs and trunks refined, and from level 3 leaves, blossoms,
// autumn and shrubs grown into canopies and bamboo cards into stalks. The
// vegetation moves behind the other triangles, kind by kind.
void prepare(std::vector<render_mesh::Vertex>& vertices, std::span<const models::Material> materials,
             const Rules& rules, uint16_t foliage, uint64_t& budget);
// The sway flags and weights: each vegetation vertex weighted by its height
// above the lowest vegetation vertex of the list, trunks a quarter and
// without flutter.
void wind(std::vector<render_mesh::Vertex>& vertices, std::span<const models::Material> materials,
          const Rules& rules);

// A position as the bit patterns of its coordinates, both zeros alike.
using Point = std::array<uint32_t, 3>;
Point point(const std::array<float, 3>& position);

// The built-in table's text.
extern const std::string_view kRules;

}  // namespace morvek_pc::visuals::vegetation
