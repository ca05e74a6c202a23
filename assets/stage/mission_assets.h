// Everything one main-game mission needs from the disc, assembled by the
// mission loader. The fields below are those the stage construction and the
// packet budget read; they keep their places in the record's field order,
// and the loader's other fields join them there. Large parts are shared
// between copies (the running game, save states, rewind frames).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/stage/layout.h"

namespace morvek_assets::stage {

using Parts = std::vector<model::Part>;
// Models of IMAGE/MODELS.ARC by entry number; 25 is the shadow model, 26 the
// grappling hook.
using NumberedModels = std::map<uint32_t, std::vector<model::Geometry>>;

struct MissionAssets {
    std::shared_ptr<const Parts> map = std::make_shared<const Parts>();      // MAP.MAD; every part a root
    std::shared_ptr<const Parts> objects = std::make_shared<const Parts>();  // OBJECTS.MAD; one part per object
    std::vector<Placement> placements;                                      // placed objects of STAGE.CON
    std::shared_ptr<const NumberedModels> item_models = std::make_shared<const NumberedModels>();
    // The active layout: its enemies, pickups, file bytes and index.
    std::vector<Enemy> enemies;
    std::vector<Pickup> pickups;
    Bytes layout_bytes;
    uint32_t layout = 0;

    // The shared parts, empty when unset.
    const Parts& map_parts() const;
    const Parts& object_parts() const;
    const NumberedModels& numbered_models() const;

    // Makes a layout the active one: its index, bytes, enemies and pickups
    // replace the active layout's; nothing else changes.
    void select_layout(Layout chosen);

    MORVEK_FIELDS(map, objects, placements, item_models, enemies, pickups, layout_bytes, layout)
    // Shared parts compare by content.
    bool operator==(const MissionAssets& other) const;
};

}  // namespace morvek_assets::stage
