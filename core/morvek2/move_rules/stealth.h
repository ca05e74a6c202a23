// The stealth kill in progress, kept in the player's controls.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/math/vector.h"
#include "core/morvek2/move_rules/death.h"

namespace morvek_core::morvek2::control::stealth {

struct StealthSession {
    death::StealthPlayback playback;
    morvek_core::math::Vector3<int32_t> origin{};  // the attacker's position when the kill began

    MORVEK_FIELDS(playback, origin)
    bool operator==(const StealthSession&) const = default;
};

}  // namespace morvek_core::morvek2::control::stealth
