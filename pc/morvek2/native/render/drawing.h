// The drawing state of one gameplay content: what lasts from one displayed
// frame to the next while a session is drawn.
//
// Not built yet: only the blend factor and the per-update tick, which has
// nothing to advance.
#pragma once

#include "assets/result.h"

namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::render {

struct Drawing {
    // Between the last two fixed updates, 1.0 showing the last as it is.
    float blend = 1.0f;

    bool operator==(const Drawing&) const = default;

    // After each fixed update of the session.
    morvek_assets::Status tick(const Session& session, const settings::Graphics& graphics);
};

}  // namespace morvek_pc::morvek2::native::render
