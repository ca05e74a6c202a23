/*
 * Expands the codec macro for Campaign in one source file.
 */
#include "assets/codec.h"
#include "pc/campaign/campaign.h"

namespace morvek_pc::campaign {

MORVEK_CODEC_COMPILE(Campaign)

}  // namespace morvek_pc::campaign
