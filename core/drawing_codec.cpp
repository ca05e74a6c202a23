/*
 * Instantiates the codec for Drawing in this one translation unit.
 */
#include "assets/codec.h"
#include "core/drawing.h"

namespace morvek_core::drawing {

MORVEK_CODEC_COMPILE(Drawing)

}  // namespace morvek_core::drawing
