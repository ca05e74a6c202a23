/*
 * Turns what stage objects report into values the world can use: a counter for the alarm and an
 * item state for a shot. Neither function stores anything; the sinks that call them set the alarm
 * or queue the item for later insertion.
 */
#include "core/morvek2/world/environment_events.h"

#include "assets/wrap.h"

namespace morvek_core::morvek2::world {

morvek_assets::Result<int16_t> alert_counter(const std::array<int16_t, 3>& alert_raise, uint8_t difficulty,
                                             uint8_t kind) {
    if (difficulty < 1 || difficulty > 3) return morvek_assets::fail("Invalid Morvek 2 alert difficulty");
    // Going through uint16_t keeps a negative entry from being sign-extended: -2 becomes 65534,
    // which kind 1 halves to 32767. For a raise of 300, kind 2 gives 900 >> 2 = 225.
    const uint32_t v = uint16_t(alert_raise[difficulty - 1]);
    if (kind == 1) return morvek_assets::wrap::to_i16(v >> 1);
    if (kind == 2) return morvek_assets::wrap::to_i16(v * 3 >> 2);
    return alert_raise[difficulty - 1];
}

}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::world::effects {

morvek2::items::State launched_item(const environment::event::Shoot& shot, const math::Math& math,
                                    random::Random& random) {
    namespace it = morvek2::items;
    switch (shot.kind) {
        case environment::Shot::Spear:
            return it::trap::Spear::launch(shot.position, shot.velocity, math);
        case environment::Shot::Arrow: {
            // The shot points at its target: its horizontal length is how far
            // the arrow must carry.
            const int32_t distance = math.length({shot.velocity.x, 0, shot.velocity.z});
            return it::arrow::Arrow::launch(shot.position, shot.velocity, distance, math, random);
        }
        case environment::Shot::Smoke:
            // Leaves the switch instead of returning, so the smoke built below is also the result
            // for a value outside the enumerators.
            break;
    }
    it::smoke::Smoke smoke;
    smoke.flight = {shot.position, shot.velocity, it::flight::kThrowGravity, 0, 0, false};
    smoke.transform.translation = shot.position;
    return smoke;
}

}  // namespace morvek_core::morvek2::world::effects
