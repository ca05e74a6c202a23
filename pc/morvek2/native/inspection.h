// The developer tools' inspection view of a running second-game session:
// the geometry and labels drawn over the frame while it shows.
//
// Not built yet: the view adds no geometry and no labels.
#pragma once

#include <glm/mat4x4.hpp>

#include "pc/debug/overlay.h"

namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::inspection {

// What the inspection view draws of `session` through `clip` at the
// surface's `aspect`.
debug::overlay::Drawn overlay(const Session& session, const debug::Debug& tools, const glm::mat4& clip, float aspect);

}  // namespace morvek_pc::morvek2::native::inspection
