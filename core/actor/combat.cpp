// Melee: starting attacks from the pad, the Attack state and the clearing of
// attack volumes and trails. Until melee is built no attack starts: the
// proposal passes unchanged, the Attack state keeps its action and the snap
// to the collision centre leaves the actor where it is.
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

Result<Answer> Actor::attack_input(Context&, ActionContext&, uint16_t, uint16_t action, uint8_t mode) {
    return Answer{action, mode};
}

Result<Answer> Actor::attack_control(Context&, ActionContext&, uint16_t) { return Answer::keep(); }

Status Actor::clear_attack(Context&, uint8_t) { return {}; }

void Actor::snap_attack(scene::Scene&, const collision::Collision&) {}

}  // namespace morvek_core::actor
