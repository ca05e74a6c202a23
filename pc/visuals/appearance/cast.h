// The cast of a second-game drawing of main-game cinematics: the bodies it
// uses, and for each actor that wears one its body and equipment. A new
// cast is empty; casts are made with subsystem 40's cinematics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "assets/weapon/equipment.h"
#include "pc/visuals/appearance/appearance.h"

namespace morvek_pc::visuals::appearance::cast {

struct Actor {
    morvek_assets::weapon::Equipment equipment;
    size_t appearance = 0;  // into the cast's appearances
};

struct Cast {
    std::vector<Appearance> appearances;
    std::map<uint64_t, Actor> actors;               // by actor identity
    std::map<models::Identity, size_t> sources;     // part geometry → appearance

    // Both, and which appearance owns each part geometry: of two owning the
    // same geometry, the later.
    static Cast create(std::vector<Appearance> appearances, std::map<uint64_t, Actor> actors);
    // The meshes of the appearance that owns the geometry, or none.
    const models::Meshes* source(models::Identity identity) const;
};

}  // namespace morvek_pc::visuals::appearance::cast
