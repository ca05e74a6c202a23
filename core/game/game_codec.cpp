/*
 * Expands the codec macro for Game inside the morvek_core::game namespace.
 */
#include "assets/codec.h"
#include "core/game/game.h"

namespace morvek_core::game {

MORVEK_CODEC_COMPILE(Game)

}  // namespace morvek_core::game
