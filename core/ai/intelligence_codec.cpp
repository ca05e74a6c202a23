/*
 * Compiles the codec for the Intelligence record in this one place.
 */
#include "assets/codec.h"
#include "core/ai/intelligence.h"

namespace morvek_core::ai {

MORVEK_CODEC_COMPILE(Intelligence)

}  // namespace morvek_core::ai
