// The searching states: waiting for the target, and following it to where
// it was last known.
#pragma once

#include <cstdint>
#include <variant>

#include "assets/fields.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/variants.h"

namespace morvek_core::morvek2::ai::search {

struct Waiting {
    uint8_t turning = 0;   // frames left of the current look-around turn
    uint8_t aligning = 0;  // frames turning to face the target, at most 250

    MORVEK_FIELDS(turning, aligning)
    bool operator==(const Waiting&) const = default;
};

namespace phase {
struct Following {
    static constexpr std::string_view variant_name = "Following";
    bool detour = false;
    int16_t elapsed = 0;  // frames far from the destination

    MORVEK_FIELDS(detour, elapsed)
    bool operator==(const Following&) const = default;
};
struct Looking {
    static constexpr std::string_view variant_name = "Looking";
    uint8_t elapsed = 0;
    uint8_t turning = 0;  // frames left of the current turn

    MORVEK_FIELDS(elapsed, turning)
    bool operator==(const Looking&) const = default;
};
inline constexpr char kWaiting[] = "Waiting";
using Waiting = Payload<kWaiting, search::Waiting>;  // the final wait
}  // namespace phase

using PursuitPhase = std::variant<phase::Following, phase::Looking, phase::Waiting>;

struct Pursuit {
    PursuitPhase phase;
    morvek_core::math::Vector3<int32_t> remembered{};  // the target's last known position

    MORVEK_FIELDS(phase, remembered)
    bool operator==(const Pursuit&) const = default;
};

}  // namespace morvek_core::morvek2::ai::search
