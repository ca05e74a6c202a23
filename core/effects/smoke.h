// A smoke puff of the effect table: it drifts, grows at random intervals and
// fades out as its life runs down.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::effects::smoke {

struct Smoke {
    static constexpr std::string_view variant_name = "Smoke";
    math::Vector3<int32_t> position{};
    std::array<int16_t, 3> velocity{};
    int32_t scale = 0;  // 4096 = 1.0
    uint8_t life = 0;
    uint8_t event = 0;  // the puff grows on the update whose life equals it
    uint8_t image = 0;  // 0 ordinary puffs, 1 burst puffs
    int32_t rotation = 0;

    MORVEK_FIELDS(position, velocity, scale, life, event, image, rotation)
    bool operator==(const Smoke&) const = default;
};

}  // namespace morvek_core::effects::smoke
