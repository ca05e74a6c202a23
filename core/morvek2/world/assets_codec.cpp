/*
 * Compiles the codec of `Assets` by way of the shared macro.
 */
#include "assets/codec.h"
#include "core/morvek2/world/assets.h"

namespace morvek_core::morvek2::world::assets {

MORVEK_CODEC_COMPILE(Assets)

}  // namespace morvek_core::morvek2::world::assets
