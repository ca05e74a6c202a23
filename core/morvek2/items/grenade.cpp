/*
 * Turns a grenade into a blast by marking its collider and its own record and handing the
 * explosion back for the caller to emit; a grenade set off by a blow is marked as striking first
 * and then takes the same path.
 */
#include "core/morvek2/items/grenade.h"

namespace morvek_core::morvek2::items::grenade {

namespace {

inline constexpr int32_t kExplodedAge = 256;
inline constexpr uint16_t kFireFlag = 0x0100;
inline constexpr uint8_t kGrenadeBlast = 1;

}  // namespace

morvek_assets::Result<world::items::effect::Explosion> Grenade::explode(size_t model,
                                                                        collision::Collision& collision) {
    collision::Slot* own = collision.get_mut(model);
    if (!own) return morvek_assets::fail("Missing Morvek 2 grenade collider");
    // Or-ed in, so the slot's other flags stay, among them the striking flag that ignite has just
    // set.
    own->flags |= kFireFlag;
    age = kExplodedAge;
    return world::items::effect::Explosion{kGrenadeBlast, true, flight.position};
}

morvek_assets::Result<world::items::effect::Explosion> Grenade::ignite(size_t model,
                                                                       collision::Collision& collision) {
    collision::Slot* own = collision.get_mut(model);
    if (!own) return morvek_assets::fail("Missing Morvek 2 grenade collider");
    own->flags |= collision::kStriking;
    // explode leaves the phase alone, so the grenade still counts as flying after the blast.
    phase = projectile::Phase::Flying;
    return explode(model, collision);
}

}  // namespace morvek_core::morvek2::items::grenade
