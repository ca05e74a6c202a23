/*
 * Expands the assets codec macro for Playback inside the story playback namespace.
 */
#include "assets/codec.h"
#include "core/morvek2/story/playback.h"

namespace morvek_core::morvek2::story::playback {

MORVEK_CODEC_COMPILE(Playback)

}  // namespace morvek_core::morvek2::story::playback
