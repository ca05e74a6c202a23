// The steps that bind an actor to the world around its control, as the
// game's update runs them. Until their rules arrive each succeeds and
// changes nothing, so the update keeps its order.
#include "core/actor/actor.h"

namespace morvek_core::actor {

Status Actor::corpse(Context&, ActionContext&) { return {}; }

Status Actor::terrain_contact(Context&, const Vector3<int32_t>&, bool) { return {}; }

Status Actor::body_contact(Context&, const Vector3<int32_t>&) { return {}; }

Status Actor::shadow(Context&, items::Items&, roster::Roster&, uint32_t) { return {}; }

Status Actor::look_at_camera(Context&) { return {}; }

Status Actor::look_at_target(size_t, Context&) { return {}; }

Status Actor::prepare_draw(scene::Scene&, const Matrix&, bool, drawing::Drawing&, const MissionAssets&) {
    return {};
}

}  // namespace morvek_core::actor
