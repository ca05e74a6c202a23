/*
 * Compiles the field codec of Combat once, apart from its header.
 */
#include "assets/codec.h"
#include "core/actor/combat.h"

namespace morvek_core::actor::combat {

MORVEK_CODEC_COMPILE(Combat)

}  // namespace morvek_core::actor::combat
