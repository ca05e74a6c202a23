/*
 * Compiles the codec for the trial State that state.h marks as compiled.
 */
#include "assets/codec.h"
#include "core/game/trial/state.h"

namespace morvek_core::game::trial {

MORVEK_CODEC_COMPILE(State)

}  // namespace morvek_core::game::trial
