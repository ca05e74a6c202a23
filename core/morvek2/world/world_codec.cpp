/*
 * Expands MORVEK_CODEC_COMPILE for Items and for World, each inside the namespace that holds the
 * type.
 */
#include "assets/codec.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::items {

MORVEK_CODEC_COMPILE(Items)

}  // namespace morvek_core::morvek2::items

namespace morvek_core::morvek2::world {

MORVEK_CODEC_COMPILE(World)

}  // namespace morvek_core::morvek2::world
