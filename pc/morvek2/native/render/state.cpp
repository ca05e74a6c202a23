/*
 * Writes the saved presentation into a rewind frame and checks that a restored one belongs to the
 * kind of scene it is given to.
 */
#include "pc/morvek2/native/render/state.h"

namespace morvek_pc::morvek2::native::render::state {

using morvek_assets::fail;
using morvek_assets::Status;

Status State::capture(morvek_assets::checkpoint::Capture& recorder) const {
    MORVEK_TRY(recorder.value(scene.environment.has_value()));
    if (scene.environment) MORVEK_TRY(scene.environment->capture(recorder));
    MORVEK_TRY(recorder.value(scene.clock));
    MORVEK_TRY(recorder.value(motion));
    return recorder.value(wounds);
}

Status State::validate(Content content) const {
    // Both mismatches fail: gameplay without wounds, and a cutscene with them. The motion is
    // checked after that.
    const bool fits = (content == Content::Gameplay && wounds) || (content == Content::Story && !wounds);
    if (!fits) return fail("Saved native M2 presentation belongs to another scene");
    return motion.validate();
}

}  // namespace morvek_pc::morvek2::native::render::state
