#include "pc/visuals/weapons.h"

namespace morvek_pc::visuals::weapons {

bool metal_weapon(std::string_view) { return false; }

void mark_metal(std::vector<render_mesh::Vertex>&, const morvek_assets::texture::Vram&,
                std::span<const models::Material>) {}

}  // namespace morvek_pc::visuals::weapons
