/*
 * Expands the codec macro for Level in this one source file.
 */
#include "assets/codec.h"
#include "assets/morvek2/level.h"

namespace morvek_assets::morvek2::level {

MORVEK_CODEC_COMPILE(Level)

}  // namespace morvek_assets::morvek2::level
