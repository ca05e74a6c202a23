/*
 * Compiles the codec that actor.h announces for Actor.
 */
#include "assets/codec.h"
#include "core/actor/actor.h"

namespace morvek_core::actor {

MORVEK_CODEC_COMPILE(Actor)

}  // namespace morvek_core::actor
