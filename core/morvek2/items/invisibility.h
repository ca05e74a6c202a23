// An invisibility spell in progress.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::morvek2::items::invisibility {

struct Invisibility {
    static constexpr std::string_view variant_name = "Invisibility";
    uint64_t owner = 0;  // the actor made invisible
    uint32_t age = 0;
    bool trail = false;  // its ribbon effect is running

    MORVEK_FIELDS(owner, age, trail)
    bool operator==(const Invisibility&) const = default;
};

}  // namespace morvek_core::morvek2::items::invisibility
