// Gunfire of the enhanced combat effects: the muzzle flash with its smoke
// and the streaks where a shot strikes.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/render_effects/combat/painter.h"

namespace morvek_core::effects {
struct Effects;
}
namespace morvek_core::effects::impact {
struct Impact;
}
namespace morvek_core::scene {
class Scene;
}

namespace morvek_pc::render_effects::combat::gun {

// Three flames and a core while the flash lasts (3 updates after a shot,
// 1.8 after a hit), then five rising smoke puffs unless `state` is 2 (a hit
// on an actor, which bleeds instead). `direction` is unit or zero, `t` the
// time in updates.
void gun_impact(const Rows& rows, const Vec3& position, const Vec3& direction, uint8_t state, float t, Sink sink);

// The world point an impact effect was placed at in its last step: its
// offset, through its scene node when it has one; none when the node is
// not in the scene.
std::optional<Vec3> impact_point(const morvek_core::effects::impact::Impact& impact,
                                 const morvek_core::scene::Scene& scene);
// Updates since the impact began, between the last two updates.
float impact_time(const morvek_core::effects::impact::Impact& impact, float fraction);

// Every watched slot paired with a gun effect: impacts as muzzle flashes,
// sparks of a hit as streaks.
void gunfire(Painter& painter, const morvek_core::effects::Effects& effects, const morvek_core::scene::Scene& scene,
             float fraction);

}  // namespace morvek_pc::render_effects::combat::gun
