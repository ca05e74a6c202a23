/*
 * Keeps an actor in a walk action on the wanted clip: nothing is selected or recomputed while that
 * clip already plays, so velocity is worked out anew only on a switch.
 */
#include "core/morvek2/world/move_bodies/walking.h"

namespace morvek_core::morvek2::world::controls::walking {

morvek_assets::Status Walking::motion(int16_t clip, bool use_clip, actor::Actor& actor,
                                      const actor::Resources& resources) {
    const int16_t action = actor.motion.action;
    if (action != 0x0003 && action != 0x0103) return {};
    const std::optional<int16_t> chosen =
        use_clip ? std::optional<int16_t>(clip) : resources.registry.clip(actor.definition_kind(), action);
    // A registry without a clip for the action counts as success too.
    if (!chosen || actor.motion.clip == chosen) return {};
    MORVEK_TRY(actor.motion.select_clip(action, *chosen, *resources.clips));
    return actor.update_velocity(2, resources);
}

}  // namespace morvek_core::morvek2::world::controls::walking
