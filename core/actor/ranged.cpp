// Ranged weapons and tools. Until they are built the aiming and item states
// keep their action and the item button answers the fallback.
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

Result<Answer> Actor::shuriken_control(Context&, ActionContext&) { return Answer::keep(); }

Result<Answer> Actor::item_control(Context&, ActionContext&) { return Answer::keep(); }

Result<Answer> Actor::selected_item(Context&, ActionContext&, uint16_t action, uint8_t mode) {
    return Answer{action, mode};
}

}  // namespace morvek_core::actor
