// Blood on weapons: each weapon part that touched flesh keeps a coat of its
// own triangles that follows it, slides towards the ground along it, dries
// over a minute, drips while the weapon hangs and flings drops when it is
// swung.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "assets/fields.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/blood/body.h"
#include "pc/visuals/blood/drops.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/models/identity.h"

namespace morvek_pc::settings::blood {
struct Blood;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::models {
struct Meshes;
}

namespace morvek_pc::visuals::blood::weapons {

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
// Every weapon part present this update: whether its holder attacks.
using Present = std::map<interpolation::Part, bool>;
// The weapon's triangles in its own space, asked for only when a new coat
// is made.
using MeshSource = std::function<std::vector<render_mesh::Vertex>()>;

inline constexpr size_t kCoatings = 128;

// The roster indices of the actors whose weapons touched blood this update:
// those of the update's hit vibrations, and the player while one of its
// grab motions holds an actor one of whose parts bled this update.
std::set<size_t> contacts(const morvek_core::game::Game& game, const std::vector<body::Contact>& contacts);

struct Weapons {
    std::map<interpolation::Part, Coating> coatings;

    MORVEK_FIELDS(coatings)
    bool operator==(const Weapons&) const = default;

    // The main game's update: the weapon parts its actors carry, a contact
    // for each of an actor in `touched` that is drawn, then `advance`.
    void tick(const morvek_core::game::Game& game, const render_mesh::ModelSet* models, const Matrices& transforms,
              const std::set<size_t>& touched, std::vector<Drop>& drops, const settings::blood::Blood& settings);
    // The weapon part at `matrix` touched blood at `tick`: an existing coat
    // is refreshed, else the mesh's faces that take blood are coated.
    void contact(const interpolation::Part& part, const morvek_core::math::Matrix& matrix, uint64_t tick,
                 const settings::blood::Blood& settings, const MeshSource& mesh);
    // The same with the identity's mesh of the second game's mesh set; an
    // identity the set lacks coats nothing.
    void contact(const interpolation::Part& part, const morvek_core::math::Matrix& matrix, uint64_t tick,
                 const settings::blood::Blood& settings, const models::Meshes& meshes, models::Identity identity);
    // One tick of every coat: gone without its weapon, dried, slid, its
    // drips and flings; then at most 128 kept, the oldest contacts going.
    void advance(uint64_t tick, const Present& present, const Matrices& transforms, std::vector<Drop>& drops,
                 const settings::blood::Blood& settings);
    // The coats' triangles of this frame, blended between the last two
    // updates' flow.
    void append(std::vector<render_mesh::Vertex>& vertices, const Matrices& transforms,
                const settings::blood::Blood& settings, float blend) const;
    void clear() { coatings.clear(); }
};

}  // namespace morvek_pc::visuals::blood::weapons
