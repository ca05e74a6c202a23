// The item table's part of the game's update. Until the item behaviours
// arrive the table holds no moving item, so the update has nothing to do.
#include "core/items/items.h"

namespace morvek_core::items {

void Items::begin_tick() {}

morvek_assets::Status Items::step(roster::Roster&, actor::Context&, ai::Intelligence&, size_t, int32_t) {
    return {};
}

}  // namespace morvek_core::items
