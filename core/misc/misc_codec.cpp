/*
 * Expands the codec macro for Misc, declared compiled in its header.
 */
#include "assets/codec.h"
#include "core/misc/misc.h"

namespace morvek_core::misc {

MORVEK_CODEC_COMPILE(Misc)

}  // namespace morvek_core::misc
