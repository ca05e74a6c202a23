// Bamboo stalks: an upright bamboo card painted with a row of stalks
// becomes one round, eight-sided stalk per painted stalk, standing where it
// was painted, as tall as the card and wrapped in its own texture columns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::vegetation::bamboo {

// The stalks that replace `card` (a triangle list of one bamboo texture),
// their whole cost taken from `budget` at once; an unchanged copy of the
// card when its material is invalid, it lies flat, its texture shows no
// stalk or the budget is short.
std::vector<render_mesh::Vertex> stalks(std::span<const render_mesh::Vertex> card,
                                        std::span<const models::Material> materials, uint64_t& budget);

}  // namespace morvek_pc::visuals::vegetation::bamboo
