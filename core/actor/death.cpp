// The Dead state. Until death is built a dead actor keeps its action and
// hiding the lower body changes nothing.
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

Result<Answer> Actor::dead(Context&, ActionContext&) { return Answer::keep(); }

void Actor::hide_body(scene::Scene&, bool) {}

}  // namespace morvek_core::actor
