// The Dead state. Until death is built a dead actor keeps its action.
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

Result<Answer> Actor::dead(Context&, ActionContext&) { return Answer::keep(); }

}  // namespace morvek_core::actor
