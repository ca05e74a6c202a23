// Capturing and restoring the view's cosmetic state.
#include "pc/window/view/state.h"

#include "assets/checkpoint.h"
#include "core/game/game.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/window/view/view.h"

namespace morvek_pc::window::view {

namespace state {

// The order of these steps is the field order of `MORVEK_FIELDS` in the header, so a field added
// there needs its step at the same place here.
Status State::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(blood.capture(capture));
    MORVEK_TRY(capture.value(clock));
    MORVEK_TRY(capture.value(weather));
    MORVEK_TRY(footprints.capture(capture));
    MORVEK_TRY(contact.capture(capture));
    MORVEK_TRY(capture.value(deaths));
    MORVEK_TRY(capture.value(motion));
    return capture.value(history);
}

}  // namespace state

state::State View::capture_state() const {
    // The state's clock is not optional, so a view whose sky clock has not started yet stores a
    // default one. After a restore `sky_clock` is therefore set, and `cosmetic_tick` no longer
    // starts it.
    return state::State{blood,   sky_clock.value_or(visuals::sky::Clock{}),
                        weather, footprints,
                        contact, deaths,
                        motion,  history};
}

void View::restore_state(state::State state, const morvek_core::game::Game& game) {
    blood = std::move(state.blood);
    sky_clock = state.clock;
    weather = std::move(state.weather);
    footprints = std::move(state.footprints);
    // The canopies belong to the stage the reload built, not to the state.
    auto canopies = std::move(contact.canopies);
    contact = std::move(state.contact);
    contact.canopies = std::move(canopies);
    deaths = std::move(state.deaths);
    // The presented frame shows the moment before the restore. It is dropped here, and the next
    // `update` samples a new one.
    frame.reset();
    history = std::move(state.history);
    motion = std::move(state.motion);
    // Points into the deaths moved in above, so it has to be taken after that move.
    const visuals::interpolation::Frame* present = deaths.frame ? &*deaths.frame : nullptr;
    motion.rebind(game, models, present);
}

}  // namespace morvek_pc::window::view
