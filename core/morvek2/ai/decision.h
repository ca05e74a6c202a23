// One frame's result of an AI program step: a motion to start, a forced
// input to begin and the pad buttons to press.
#pragma once

#include <cstdint>
#include <optional>

#include "core/morvek2/ai/steering.h"

namespace morvek_core::morvek2::ai::behavior {

struct Decision {
    std::optional<uint16_t> motion;
    std::optional<steering::ForcedInput> forced;
    uint16_t buttons = 0;

    bool operator==(const Decision&) const = default;
};

}  // namespace morvek_core::morvek2::ai::behavior
