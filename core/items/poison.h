// The poisoned food's own state: the guard it lured and what it took from
// that guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "core/ai/programs.h"

namespace morvek_core::items::poison {

struct Poison {
    std::optional<size_t> target;                 // the lured guard
    std::optional<ai::programs::Idle> idle;       // its idle program before the food took it over
    int16_t remaining = 0;                        // countdown in updates

    MORVEK_FIELDS(target, idle, remaining)
    bool operator==(const Poison&) const = default;
};

}  // namespace morvek_core::items::poison
