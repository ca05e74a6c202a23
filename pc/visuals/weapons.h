// Metal weapons: which model identities are metal weapons, and the
// triangles of theirs that look like metal, flagged for the renderer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "assets/texture/vram.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::weapons {

// Every second-game weapon, and the main game's weapons (and their grips)
// other than numbers 1 to 3.
bool metal_weapon(std::string_view key);

// Sets WEAPON_METAL on the triangles two of whose corners look like metal:
// bright and nearly grey, sampled from the material image, else the
// texture memory, times the vertex colour. Blended triangles never are. An
// image that cannot be sampled counts as white.
void mark_metal(std::vector<render_mesh::Vertex>& vertices, const morvek_assets::texture::Vram& vram,
                std::span<const models::Material> materials);

}  // namespace morvek_pc::visuals::weapons
