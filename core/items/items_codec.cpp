/*
 * Compiles the Items codec once, here, for the declaration in the header.
 */
#include "assets/codec.h"
#include "core/items/items.h"

namespace morvek_core::items {

MORVEK_CODEC_COMPILE(Items)

}  // namespace morvek_core::items
