/*
 * Compiles the Scene codec, the counterpart of MORVEK_CODEC_COMPILED in scene.h.
 */
#include "assets/codec.h"
#include "core/scene.h"

namespace morvek_core::scene {

MORVEK_CODEC_COMPILE(Scene)

}  // namespace morvek_core::scene
