/*
 * Instantiates the codec for Construction in this one translation unit.
 */
#include "assets/codec.h"
#include "core/construction.h"

namespace morvek_core::construction {

MORVEK_CODEC_COMPILE(Construction)

}  // namespace morvek_core::construction
