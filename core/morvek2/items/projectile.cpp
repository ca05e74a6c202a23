/*
 * Launches a thrown blade, settles it once it has landed, and reports its strikes. The phase
 * carries the state between updates, while a strike changes nothing in the blade and goes out
 * purely as effects.
 */
#include "core/morvek2/items/projectile.h"

#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::projectile {

namespace effect = world::items::effect;

namespace {

inline constexpr int32_t kShurikenSpeed = 500;
inline constexpr int32_t kKunaiSpeed = 300;

}  // namespace

Projectile Projectile::launch(Kind kind, uint64_t owner, const math::Vector3<int32_t>& origin,
                              const math::Vector3<int16_t>& direction, const math::Math& math) {
    // One normalized vector feeds both the model's facing and the flight, so the two agree.
    const math::Vector3<int32_t> unit = math.normalized_components(direction);
    const bool shuriken = kind == Kind::Shuriken;
    Projectile p;
    p.kind = kind;
    p.owner = owner;
    p.transform = {facing(unit, shuriken ? 4096 : -4096, math), origin};
    p.flight = {origin, unit, 0, shuriken ? kShurikenSpeed : kKunaiSpeed, 0, false};
    p.phase = Phase::Flying;
    p.trail = true;
    return p;
}

morvek_assets::Result<bool> Projectile::settled(size_t model, ItemContext& context) {
    // A blade still marked Flying enters as not falling; a successful call leaves it Falling or
    // Resting, and the next call reads that back.
    const bool falling = MORVEK_TRY(flight.settle(phase == Phase::Falling, model, transform, context));
    phase = falling ? Phase::Falling : Phase::Resting;
    return true;
}

morvek_assets::Status Projectile::impact(const math::Vector3<int32_t>& point, const math::Vector3<int32_t>& direction,
                                         uint8_t sound, size_t player, world::items::ItemEffects& context,
                                         random::Random& random) const {
    // The effects go out in this order, and a failure stops the ones after it: a failed impact
    // raises no alert and plays no sound.
    MORVEK_TRY(context.emit(effect::Impact{point, direction}, random));
    if (owner == player) MORVEK_TRY(context.emit(effect::RaiseAlert{flight.position}, random));
    return context.emit(effect::Sound{sound, flight.position}, random);
}

}  // namespace morvek_core::morvek2::items::projectile
