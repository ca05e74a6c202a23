// A status cloud released at an actor's joint.
#pragma once

#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::items::cloud {

using morvek_core::math::Vector3;

struct Cloud {
    static constexpr std::string_view variant_name = "Cloud";
    std::optional<uint64_t> owner;
    Vector3<int32_t> position{};
    Vector3<int32_t> direction{};  // where the gas drifts
    int32_t age = 0;

    MORVEK_FIELDS(owner, position, direction, age)
    bool operator==(const Cloud&) const = default;
};

}  // namespace morvek_core::morvek2::items::cloud
