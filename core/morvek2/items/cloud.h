// A status cloud released at an actor's joint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/collision.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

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

    // One update of the cloud; whether it stays.
    morvek_assets::Result<bool> advance(size_t model, collision::Collision& collision,
                                        world::items::ItemEffects& effects, random::Random& random);
};

}  // namespace morvek_core::morvek2::items::cloud
