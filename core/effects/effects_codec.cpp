/*
 * Invokes the codec macro for Effects inside that type's own namespace.
 */
#include "assets/codec.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

MORVEK_CODEC_COMPILE(Effects)

}  // namespace morvek_core::effects
