/*
 * Expands the shared codec macro for MissionAssets inside the stage namespace.
 */
#include "assets/codec.h"
#include "assets/stage/mission_assets.h"

namespace morvek_assets::stage {

MORVEK_CODEC_COMPILE(MissionAssets)

}  // namespace morvek_assets::stage
