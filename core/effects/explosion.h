// The fireball of an explosion and the embers it throws: one record, two
// kinds of effect with their own steps.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::effects::explosion {

struct Explosion {
    static constexpr std::string_view variant_name = "Explosion";
    math::Vector3<int32_t> position{};
    std::array<int16_t, 3> velocity{};
    int32_t rotation = 0;
    int32_t scale = 0;  // 4096 = 1.0
    uint8_t life = 0;
    uint8_t phase = 0;

    MORVEK_FIELDS(position, velocity, rotation, scale, life, phase)
    bool operator==(const Explosion&) const = default;
};

// The same record as an ember: a kind of its own in the table.
struct Ember : Explosion {
    static constexpr std::string_view variant_name = "Ember";
    bool operator==(const Ember&) const = default;
};

}  // namespace morvek_core::effects::explosion
