// The game view's cosmetic state that follows the simulation through rewind
// frames, save states and level-studio re-applies: an owned copy of each
// cosmetic system. The presented frame, the stage-surface tree, the lamps,
// the meshes and the GPU resources are rebuilt instead.
#pragma once

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/death/death.h"
#include "pc/visuals/footprints.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/sky.h"
#include "pc/visuals/weather/weather.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_pc::window::view::state {

struct State {
    visuals::blood::Blood blood;
    visuals::sky::Clock clock;
    visuals::weather::Weather weather;
    visuals::footprints::Footprints footprints;
    visuals::contact::Contact contact;
    visuals::death::Deaths deaths;  // with its present frame
    visuals::motion::Motion motion;
    visuals::interpolation::History history;

    MORVEK_FIELDS(blood, clock, weather, footprints, contact, deaths, motion, history)
    bool operator==(const State&) const = default;

    // Into a rewind frame, fields in order; the first error is returned.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

}  // namespace morvek_pc::window::view::state
