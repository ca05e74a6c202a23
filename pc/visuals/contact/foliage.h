// Canopies of falling foliage: boxes around a tree's blossom or autumn
// leaves in model space, each with the colour its petals or leaves take.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/material.h"
#include "pc/visuals/vegetation/botanical.h"
#include "pc/visuals/vegetation.h"

namespace morvek_pc::visuals::contact::foliage {

struct Canopy {
    std::array<float, 3> lower{};   // smallest coordinates (the top: y points down)
    std::array<float, 3> upper{};
    std::array<float, 3> colour{};  // nominally 0 to 1
    bool blossom = false;           // petals; else autumn leaves

    MORVEK_FIELDS(lower, upper, colour, blossom)
    bool operator==(const Canopy&) const = default;

    // At most a blossom canopy, then an autumn one, of a mesh: the box of
    // each kind's regions' vertices (a vertex's material numbers its region
    // from 1), coloured by the reddish opaque texels of their images.
    static std::vector<Canopy> local(std::span<const render_mesh::Vertex> vertices,
                                     std::span<const models::Material> materials, const vegetation::Rules& rules);
    // The canopy of one placement in world space: its corners shaped by the
    // placement's crown variant, if any, then rotated (rows) and moved;
    // the box around them.
    static Canopy transformed(const Canopy& canopy, const std::array<std::array<float, 3>, 3>& rotation,
                              const std::array<float, 3>& translation,
                              const std::optional<vegetation::botanical::Variant>& variant);
};

}  // namespace morvek_pc::visuals::contact::foliage
