// Metal weapons: which model identities are metal weapons, and the
// triangles of theirs that look like metal, flagged for the renderer. The
// blood coats on weapons: each weapon part that touched blood keeps a coat
// that follows it, slides along it, dries and sheds drops.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/blood/drops.h"
#include "pc/visuals/call_log.h"
#include "pc/visuals/interpolation.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::settings::blood {
struct Blood;
}
namespace morvek_pc::visuals::models {
struct Meshes;
}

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

// The coat of one weapon part.
struct Coating {
    std::vector<render_mesh::Vertex> vertices;  // coated triangles in the part's own space
    std::array<float, 3> tip{};                 // the coat's point farthest from the part's origin
    std::array<float, 3> tip_world{};           // where `tip` was at the last update
    std::array<float, 3> flow{};                // how far the blood has slid, part-local
    std::array<float, 3> previous_flow{};
    float amount = 0.0f;   // 0 to 1
    float wetness = 0.0f;  // 0 to 1
    uint64_t contact_tick = 0;

    MORVEK_FIELDS(vertices, tip, tip_world, flow, previous_flow, amount, wetness, contact_tick)
    bool operator==(const Coating&) const = default;
};

using Matrices = std::map<interpolation::Part, morvek_core::math::Matrix>;

// Not in this build: the calls are recorded, no coat is made.
struct Weapons {
    std::map<interpolation::Part, Coating> coatings;
    mutable CallLog log;  // const operations record too

    MORVEK_FIELDS(coatings)
    bool operator==(const Weapons&) const = default;

    // The weapon part at `matrix` touched blood at `tick`: its faces, the
    // identity's triangles in `meshes`, pick some up.
    void contact(const interpolation::Part& part, const morvek_core::math::Matrix& matrix, uint64_t tick,
                 const settings::blood::Blood& settings, const models::Meshes& meshes, models::Identity identity);
    // One tick of every coat: `present` holds every weapon part drawn this
    // tick, true while its holder attacks; drops go to `drops`.
    void advance(uint64_t tick, const std::map<interpolation::Part, bool>& present, const Matrices& matrices,
                 std::vector<blood::Drop>& drops, const settings::blood::Blood& settings);
    // The coats' triangles of this frame.
    void append(std::vector<render_mesh::Vertex>& vertices, const Matrices& matrices,
                const settings::blood::Blood& settings, float blend) const;
    void clear() { coatings.clear(); }
};

}  // namespace morvek_pc::visuals::weapons
