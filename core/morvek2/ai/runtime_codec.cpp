/*
 * Holds the compiled codecs of `Agent` and `System` for other units.
 */
#include "assets/codec.h"
#include "core/morvek2/ai/runtime.h"

namespace morvek_core::morvek2::ai::runtime {

MORVEK_CODEC_COMPILE(Agent)
MORVEK_CODEC_COMPILE(System)

}  // namespace morvek_core::morvek2::ai::runtime
