#include "core/morvek2/actor.h"

namespace morvek_core::morvek2::actor {

// Sheathed locomotion is not built yet: no unarmed moves, and the toggle
// leaves the request as it is.
bool Actor::unarmed_available() const { return false; }

void Actor::request_sheathing(control::Request&, const Resources&) {}

}  // namespace morvek_core::morvek2::actor
