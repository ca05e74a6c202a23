/*
 * Expands the codec macro for Collision, pairing with MORVEK_CODEC_COMPILED in its header.
 */
#include "assets/codec.h"
#include "core/morvek2/collision.h"

namespace morvek_core::morvek2::collision {

MORVEK_CODEC_COMPILE(Collision)

}  // namespace morvek_core::morvek2::collision
