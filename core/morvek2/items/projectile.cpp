#include "core/morvek2/items/projectile.h"

#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::projectile {

namespace effect = world::items::effect;

morvek_assets::Status Projectile::impact(const math::Vector3<int32_t>& point, const math::Vector3<int32_t>& direction,
                                         uint8_t sound, size_t player, world::items::ItemEffects& context,
                                         random::Random& random) const {
    MORVEK_TRY(context.emit(effect::Impact{point, direction}, random));
    if (owner == player) MORVEK_TRY(context.emit(effect::RaiseAlert{flight.position}, random));
    return context.emit(effect::Sound{sound, flight.position}, random);
}

}  // namespace morvek_core::morvek2::items::projectile
