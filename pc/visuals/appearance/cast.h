// The cast of a second-game drawing of main-game cinematics: each member's
// appearance and equipment, and which member draws a part. A new cast is
// empty; casts are made with subsystem 40's cinematics.
#pragma once

#include <map>
#include <vector>

#include "assets/weapon/equipment.h"
#include "pc/visuals/appearance/appearance.h"

namespace morvek_pc::visuals::appearance::cast {

struct Cast {
    std::vector<Appearance> members;
    std::vector<std::vector<morvek_assets::weapon::Equipment::Entry>> equipment;  // per member
    std::map<models::Identity, size_t> index;  // part → member
};

}  // namespace morvek_pc::visuals::appearance::cast
