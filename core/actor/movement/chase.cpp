// The combat stance and the run toward an opponent. Until these states are
// built both handlers keep their action.
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

Result<Answer> Actor::engage(Context&, ActionContext&, uint16_t, uint16_t, int32_t, int32_t) {
    return Answer::keep();
}

Result<Answer> Actor::chase(Context&, ActionContext&, uint16_t, uint16_t, int32_t, int32_t) {
    return Answer::keep();
}

}  // namespace morvek_core::actor
