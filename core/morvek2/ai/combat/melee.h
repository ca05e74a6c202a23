// A close fighter's approach and strike clock, and the hand-to-hand
// programs that drive it: the blade, heavy-weapon and unarmed fighters by
// distance band, and the separate approach program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::ai::behavior {
struct Decision;
}

namespace morvek_core::morvek2::ai::combat {

struct Context;

// A new one is all zero.
struct Melee {
    uint8_t attack_delay = 0;  // frames since the last attack press
    bool engaged = false;      // closed in; false while walking to the approach point
    // The approach point relative to the target (y always 0); zero asks for a new one.
    morvek_core::math::Vector3<int32_t> offset{};

    MORVEK_FIELDS(attack_delay, engaged, offset)
    bool operator==(const Melee&) const = default;

    // One frame of each weapon program: walk to the approach point, then
    // fight by the target's distance. Errors of the context pass up.
    static morvek_assets::Result<behavior::Decision> blade(Melee& melee, Context& context);
    static morvek_assets::Result<behavior::Decision> heavy(Melee& melee, Context& context);
    static morvek_assets::Result<behavior::Decision> unarmed(Melee& melee, Context& context);
    // The blade fighter's bands: 3000 and beyond, 2000 to 2999, below 2000.
    // `far` and `close` may leave a motion in `motion`.
    static morvek_assets::Result<uint16_t> far(Context& context, std::optional<uint16_t>& motion, uint16_t buttons);
    static morvek_assets::Result<uint16_t> middle(Context& context, uint16_t buttons);
    static morvek_assets::Result<uint16_t> close(const Melee& melee, Context& context, std::optional<uint16_t>& motion,
                                                 uint16_t buttons);
    // The approach program; `apply_motion` starts a motion at once.
    static morvek_assets::Result<behavior::Decision> approach_combat(
        Melee& melee, Context& context, const std::function<morvek_assets::Status(int16_t)>& apply_motion);
};

}  // namespace morvek_core::morvek2::ai::combat
