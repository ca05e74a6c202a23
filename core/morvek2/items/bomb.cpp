/*
 * Moves a thrown bomb by one update and reports whether it left the world or should burst. Each
 * dry landing with speed left goes through bounce, until a landing at speed 0 sets it off.
 */
#include "core/morvek2/items/bomb.h"

#include <string>

#include "assets/wrap.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::bomb {

namespace w = morvek_assets::wrap;

void bounce(flight::Flight& flight) {
    // The shift brings a positive speed down to 0, which ends the bouncing: 60 goes 30, 15, 7, 3,
    // 1, 0, so the seventh landing bursts.
    flight.speed >>= 1;
    flight.gravity = flight::kThrowGravity;
    flight.velocity.x >>= 1;
    flight.velocity.z >>= 1;
    flight.velocity.y = w::neg32(flight.velocity.y >> 1);
}

morvek_assets::Result<Throw> fly(flight::Flight& flight, size_t model, uint16_t resting, std::string_view missing,
                                 ItemContext& context, world::items::ItemEffects& effects, random::Random& random) {
    const flight::FlightStep step = MORVEK_TRY(flight.advance(false, context.terrain, context.cursor, context.math));
    if (step.splash) MORVEK_TRY(effects.emit(world::items::effect::Splash{*step.splash}, random));
    Throw result;
    if (step.status == flight::Outcome::Lost) {
        result.alive = false;
    } else if (step.status == flight::Outcome::Landed) {
        if (flight.submerged) {
            result.burst = true;
        } else if (flight.speed != 0) {
            bounce(flight);
        } else {
            collision::Slot* own = context.collision.get_mut(model);
            if (own == nullptr) return morvek_assets::fail(std::string(missing));
            // The flags are replaced as a whole, so nothing from the throw remains set.
            own->flags = resting;
            result.burst = true;
        }
    }
    return result;
}

}  // namespace morvek_core::morvek2::items::bomb
