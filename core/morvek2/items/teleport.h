// A teleport waiting to move its user behind the chosen actor.
#pragma once

#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"

namespace morvek_core::morvek2::items::teleport {

struct Teleport {
    static constexpr std::string_view variant_name = "Teleport";
    uint64_t owner = 0;  // the actor to be moved
    std::optional<uint64_t> target;
    int32_t age = 0;

    MORVEK_FIELDS(owner, target, age)
    bool operator==(const Teleport&) const = default;
};

}  // namespace morvek_core::morvek2::items::teleport
