/*
 * Holds the compiled codec for State, which the header only declares.
 */
#include "assets/codec.h"
#include "core/game/moveset.h"

namespace morvek_core::game::moveset {

MORVEK_CODEC_COMPILE(State)

}  // namespace morvek_core::game::moveset
