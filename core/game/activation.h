// The activation budget: how many actors beyond the near distance stay
// active, following the display-packet volume the updates build.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::game::activation {

struct Activation {
    int16_t raw_budget = 0;
    int16_t budget = 0;  // 3 to 6 after the first pass
    int16_t count = 0;   // active actors counted in the current pass

    MORVEK_FIELDS(raw_budget, budget, count)
    bool operator==(const Activation&) const = default;

    // A new pass from the packet bytes the last sampling update built: a
    // smaller budget for more bytes, one less a pass above the last step.
    void update_budget(int32_t sampled_bytes);
};

}  // namespace morvek_core::game::activation
