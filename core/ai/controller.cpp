#include "core/ai/controller.h"

namespace morvek_core::ai {

morvek_assets::Status Controller::update() {
    // Until the programs run, the player's pad is the user's and every other
    // actor's pad is released.
    actor.pad.update(actor.id == player ? player_pad : 0);
    return {};
}

}  // namespace morvek_core::ai
