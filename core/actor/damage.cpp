// Hits and their reactions. Until damage is built a hit changes nothing, the
// Damaged state keeps its action, no blade is recovered and a damage flash
// shows nothing.
#include "core/actor/actor.h"
#include "core/actor/context.h"

namespace morvek_core::actor {

Result<std::optional<Answer>> Actor::damage_control(Context&, ActionContext&) { return std::optional<Answer>(); }

Status Actor::recover_blade(std::span<const Character>, const camera::Camera&, ActionContext&) { return {}; }

Result<Answer> Actor::damaged(Context&, ActionContext&) { return Answer::keep(); }

Status Actor::damage_flash(Context&) { return {}; }

}  // namespace morvek_core::actor
