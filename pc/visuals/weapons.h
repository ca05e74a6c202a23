// Metal weapons: which model identities are metal weapons, and the
// triangles of theirs that look like metal, flagged for the renderer.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "assets/texture/vram.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::weapons {

// Not in this build: no key names a metal weapon.
bool metal_weapon(std::string_view key);

// Sets WEAPON_METAL on the metal-looking triangles. Not in this build:
// nothing changes.
void mark_metal(std::vector<render_mesh::Vertex>& vertices, const morvek_assets::texture::Vram& vram,
                std::span<const models::Material> materials);

}  // namespace morvek_pc::visuals::weapons
