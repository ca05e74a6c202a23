/*
 * Holds the MORVEK_CODEC_COMPILE(Camera) that pairs with MORVEK_CODEC_COMPILED(Camera) in
 * camera.h.
 */
#include "assets/codec.h"
#include "core/camera/camera.h"

namespace morvek_core::camera {

MORVEK_CODEC_COMPILE(Camera)

}  // namespace morvek_core::camera
