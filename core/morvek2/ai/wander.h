// The wander state: stroll to random points near home.
#pragma once

#include <cstdint>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/ai/variants.h"
#include "core/random.h"

namespace morvek_core::morvek2::ai::combat {
struct Context;
}

namespace morvek_core::morvek2::ai::wander {

inline constexpr char kBegin[] = "Begin";
inline constexpr char kWalking[] = "Walking";

using Begin = Unit<kBegin>;
using Walking = Unit<kWalking>;

struct Waiting {
    static constexpr std::string_view variant_name = "Waiting";
    uint8_t remaining = 0;  // frames left standing
    uint8_t turning = 0;    // frames left holding the right-turn button

    MORVEK_FIELDS(remaining, turning)
    bool operator==(const Waiting&) const = default;
};

using Wander = std::variant<Begin, Walking, Waiting>;

// A turn to a side chosen by one draw, held for 700 / `turn_speed` frames
// (16-bit); a negative count holds every button. "Morvek 2 AI cannot turn at
// zero speed" without a draw.
morvek_assets::Result<steering::ForcedInput> random_turn(int16_t turn_speed, random::Random& random);

// One frame of strolling: a new goal within 4000 of `home` on each axis
// (written into `destination`, the sight record's), steered to until within
// 1000; blocked, or after four loops of the walk, a stand; turning away from
// an edge ahead. Nothing while a forced input runs or the idle motion plays.
morvek_assets::Result<behavior::Decision> update(Wander& wander, combat::Context& context,
                                                 const math::Vector3<int32_t>& home,
                                                 math::Vector3<int32_t>& destination, const math::Math& math,
                                                 random::Random& random);

}  // namespace morvek_core::morvek2::ai::wander
