/*
 * Holds MORVEK_CODEC_COMPILE for Collision, the counterpart of MORVEK_CODEC_COMPILED in its
 * header.
 */
#include "assets/codec.h"
#include "core/collision.h"

namespace morvek_core::collision {

MORVEK_CODEC_COMPILE(Collision)

}  // namespace morvek_core::collision
