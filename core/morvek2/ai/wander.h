// The wander state: stroll to random points near home.
#pragma once

#include <cstdint>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/ai/variants.h"
#include "core/random.h"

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

}  // namespace morvek_core::morvek2::ai::wander
