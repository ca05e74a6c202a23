// The sleep state: doze off near home, look around while awake.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/morvek2/ai/sentry.h"

namespace morvek_core::morvek2::ai::sleep {

struct Sleep {
    int16_t wait = 0;       // frames awake away from home in an idle motion
    sentry::Sentry sentry;  // the look-around while awake

    MORVEK_FIELDS(wait, sentry)
    bool operator==(const Sleep&) const = default;
};

}  // namespace morvek_core::morvek2::ai::sleep
