/*
 * Compiles the binary form of BodyTables here, in one place.
 */
#include "assets/codec.h"
#include "assets/executable_tables.h"

namespace morvek_assets::executable {

MORVEK_CODEC_COMPILE(BodyTables)

}  // namespace morvek_assets::executable
