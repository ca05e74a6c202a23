/*
 * Instantiates the Cinematic codec here, pairing with the macro in its header.
 */
#include "assets/codec.h"
#include "core/game/cinematic.h"

namespace morvek_core::game::cinematic {

MORVEK_CODEC_COMPILE(Cinematic)

}  // namespace morvek_core::game::cinematic
