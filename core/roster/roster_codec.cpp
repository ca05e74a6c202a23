/*
 * Compiles the Roster codec that roster.h declares with MORVEK_CODEC_COMPILED.
 */
#include "assets/codec.h"
#include "core/roster/roster.h"

namespace morvek_core::roster {

MORVEK_CODEC_COMPILE(Roster)

}  // namespace morvek_core::roster
