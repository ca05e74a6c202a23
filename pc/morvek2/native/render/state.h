// The saved presentation of a gameplay or cutscene drawing: what must
// survive a save state or a rewind so that the cosmetic effects continue
// seamlessly (the visual environment, the sky clock, secondary motion and,
// for gameplay, the wounds). Meshes, lights and model sets are rebuilt from
// the restored session instead.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/checkpoint.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/wounds.h"
#include "pc/morvek2/native/content.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/sky.h"

namespace morvek_pc::morvek2::native::render::state {

struct SceneState {
    std::optional<environment::state::State> environment;
    visuals::sky::Clock clock;

    MORVEK_FIELDS(environment, clock)
    bool operator==(const SceneState&) const = default;
};

struct State {
    SceneState scene;
    // Its settings are not written: a decoded motion has none recorded, so
    // the next tick recomputes the inputs.
    visuals::motion::Motion motion;
    std::optional<wounds::Wounds> wounds;  // gameplay only

    MORVEK_FIELDS(scene, motion, wounds)
    bool operator==(const State&) const = default;

    // Into a rewind frame: the environment's presence and its own capture,
    // the clock and the motion as values, then the wounds' binary form.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& recorder) const;
    // Whether the state fits the content of tag `content` (gameplay has
    // wounds, a cutscene none), then the motion's own check.
    morvek_assets::Status validate(Content content) const;
};

}  // namespace morvek_pc::morvek2::native::render::state
