// The drawing state of one 3-D cutscene.
//
// Not built yet: only the blend factor and the per-update tick, which has
// nothing to advance.
#pragma once

#include "assets/result.h"

namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::morvek2::native::story {
struct Story;
}

namespace morvek_pc::morvek2::native::render::story {

struct Drawing {
    // Between the last two fixed updates, 1.0 showing the last as it is.
    float blend = 1.0f;

    bool operator==(const Drawing&) const = default;

    // After each fixed update of the story.
    morvek_assets::Status tick(const native::story::Story& story, const settings::Graphics& graphics);
};

}  // namespace morvek_pc::morvek2::native::render::story
