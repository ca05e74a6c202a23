// The sleep state: doze off near home, look around while awake.
#pragma once

#include <cstdint>
#include <functional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/sentry.h"
#include "core/random.h"

namespace morvek_core::morvek2::ai::sleep {

using morvek_assets::Result;
using morvek_assets::Status;

// The motion of a sleeping guard.
inline constexpr int16_t kAsleepMotion = 1804;

// One frame's buttons and whether the guard sleeps through it.
struct Step {
    uint16_t buttons = 0;
    bool asleep = false;

    bool operator==(const Step&) const = default;
};

struct Sleep {
    int16_t wait = 0;       // frames awake away from home in an idle motion
    sentry::Sentry sentry;  // the look-around while awake

    MORVEK_FIELDS(wait, sentry)
    bool operator==(const Sleep&) const = default;

    // One frame: an idle guard falls asleep at home once its motion has
    // looped, or away from home after 451 idle frames, never while the alarm
    // runs; a sleeper woken by the alarm (or flag 0x40000) presses Circle and
    // remembers its own position as `destination`; an awake guard looks
    // around. `change_motion` is the behaviour's, which changes `actor`.
    Result<Step> update(const actor::Actor& actor, const math::Vector3<int32_t>& home, bool alarm,
                        math::Vector3<int32_t>& destination, random::Random& random,
                        const std::function<Status(int16_t)>& change_motion);
};

}  // namespace morvek_core::morvek2::ai::sleep
