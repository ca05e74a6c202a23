// The second game's collision records that outlive a step. The AI system
// keeps the cover test's cache with its own state.
#pragma once

#include <cstddef>
#include <optional>

#include "assets/fields.h"

namespace morvek_core::morvek2::collision {

struct Cover {
    std::optional<size_t> excluded;  // slot the query ignores
    std::optional<size_t> cached;    // the cover slot of the last full scan, or none

    MORVEK_FIELDS(excluded, cached)
    bool operator==(const Cover&) const = default;
};

}  // namespace morvek_core::morvek2::collision
