// Locomotion: walking, jumping, ledges, crouching, walls, swimming and the
// grappling hook, with the checks the control runs outside the handlers.
// Until these states are built every handler keeps its action and every
// check finds nothing.
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

Result<Answer> Actor::walk(Context&, ActionContext&, uint16_t, int32_t, int32_t) { return Answer::keep(); }

Answer Actor::start_jump(Context&, ActionContext&, uint16_t, int32_t, int32_t) { return Answer::keep(); }

Result<Answer> Actor::jump(Context&, ActionContext&, uint16_t) { return Answer::keep(); }

Result<bool> Actor::hang_check(Context&) { return false; }

Result<Answer> Actor::hang(Context&, uint16_t, size_t) { return Answer::keep(); }

Result<Answer> Actor::crouch(Context&, ActionContext&, uint16_t, uint16_t) { return Answer::keep(); }

Result<bool> Actor::swim_check(Context&, ActionContext&) { return false; }

Result<Answer> Actor::swim(Context&, ActionContext&, uint16_t) { return Answer::keep(); }

Result<Answer> Actor::wall(Context&, ActionContext&, uint16_t, uint16_t) { return Answer::keep(); }

Result<Answer> Actor::grapple_control(Context&, ActionContext&) { return Answer::keep(); }

void Actor::walking_motion(Context&, ActionContext&) {}

bool Actor::guard_input(size_t, const ai::Intelligence&) const { return false; }

}  // namespace morvek_core::actor
