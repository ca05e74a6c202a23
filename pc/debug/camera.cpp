#include "pc/debug/camera.h"

namespace morvek_pc::debug::camera {

void Camera::advance(const controls::Controls&, float, float) {}

}  // namespace morvek_pc::debug::camera
