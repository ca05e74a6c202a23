/*
 * Drives a spear that thrusts out, waits and draws back, all timed by its age. launch() fixes
 * velocity and orientation once; advance() later only flips the velocity, so the spear returns
 * without turning round. Each update also looks at the contacts of the spear's collider to find
 * struck bodies.
 */
#include "core/morvek2/items/trap.h"

#include "assets/wrap.h"
#include "core/morvek2/items/placement.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::trap {

namespace w = morvek_assets::wrap;

inline constexpr int32_t kSpearSpeed = 400;
inline constexpr int32_t kThrustEnd = 5;     // moves out while younger
inline constexpr int32_t kTurnAge = 34;      // reverses here
inline constexpr int32_t kReturnEnd = 39;    // moves back from the turn until here
inline constexpr int32_t kSpearLife = 40;
inline constexpr uint8_t kStruckSound = 50;

Spear Spear::launch(const math::Vector3<int32_t>& origin, const math::Vector3<int32_t>& direction,
                    const math::Math& math) {
    const math::Vector3<int32_t> unit =
        math.normalized_components({w::to_i16(direction.x), w::to_i16(direction.y), w::to_i16(direction.z)});
    // Unit components are scaled by 4096, so a full one gives 4096 * 400 >> 12 = 400.
    const math::Vector3<int32_t> velocity{w::mul32(unit.x, kSpearSpeed) >> 12, w::mul32(unit.y, kSpearSpeed) >> 12,
                                          w::mul32(unit.z, kSpearSpeed) >> 12};
    Spear spear;
    spear.transform = {pointing_back(velocity, math), origin};
    spear.flight = {origin, velocity, 0, kSpearSpeed, 0, false};
    return spear;
}

morvek_assets::Result<bool> Spear::advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                                           random::Random& random) {
    namespace effect = world::items::effect;
    // The tests use the age before the increment: 0 to 4 move out, 34 only reverses, 35 to 38 move
    // back, and 39 is the last update.
    const int32_t a = age;
    age = w::add32(age, 1);
    if (a == kTurnAge) {
        flight.velocity = {w::neg32(flight.velocity.x), w::neg32(flight.velocity.y), w::neg32(flight.velocity.z)};
    } else if ((a >= 0 && a < kThrustEnd) || (a > kTurnAge && a < kReturnEnd)) {
        const flight::FlightStep step =
            MORVEK_TRY(flight.advance(false, context.terrain, context.cursor, context.math));
        if (step.splash) MORVEK_TRY(effects.emit(effect::Splash{*step.splash}, random));
    }
    transform.translation = flight.position;
    MORVEK_TRY(show(context.models, model, transform));

    // A missing collider is no error here; the thrust simply plays on. Bodies are counted first so
    // that the slot is flagged once while the sound is emitted for each body.
    if (collision::Slot* own = context.collision.get_mut(model)) {
        size_t bodies = 0;
        for (const size_t other : own->contacts)
            if (other < context.collision.slots.size() && (context.collision.slots[other].flags & collision::kBody))
                ++bodies;
        if (bodies > 0) own->flags |= collision::kRemoved;  // one strike only
        for (size_t i = 0; i < bodies; ++i) MORVEK_TRY(effects.emit(effect::Sound{kStruckSound, flight.position}, random));
    }
    return w::add32(a, 1) < kSpearLife;
}

}  // namespace morvek_core::morvek2::items::trap
