/*
 * Compiles here the codec that math.h declares for Math.
 */
#include "assets/codec.h"
#include "core/math/math.h"

namespace morvek_core::math {

MORVEK_CODEC_COMPILE(Math)

}  // namespace morvek_core::math
