/*
 * Holds the compiled codec for Hud, which the header only declares.
 */
#include "assets/codec.h"
#include "core/game/hud.h"

namespace morvek_core::hud {

MORVEK_CODEC_COMPILE(Hud)

}  // namespace morvek_core::hud
