// Ranged weapons and tools. Until they are built the aiming and item states
// keep their action, the item button answers the fallback and the ranged
// attacks shoot nothing.
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

Result<Answer> Actor::shuriken_control(Context&, ActionContext&) { return Answer::keep(); }

Result<Answer> Actor::item_control(Context&, ActionContext&) { return Answer::keep(); }

Result<Answer> Actor::selected_item(Context&, ActionContext&, uint16_t action, uint8_t mode) {
    return Answer{action, mode};
}

Status Actor::bow_control(Context&, ActionContext&, uint8_t) { return {}; }

Status Actor::gun_control(Context&, ActionContext&, int16_t, int16_t) { return {}; }

Status Actor::fire_control(Context&, ActionContext&) { return {}; }

Status Actor::lightning_control(Context&, ActionContext&) { return {}; }

}  // namespace morvek_core::actor
