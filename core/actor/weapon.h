// One weapon attached to an actor: which weapon, the scene coordinate that
// carries its model and its placement relative to the carrying body part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_core::actor::weapon {

// The hold a weapon takes when it is attached; 0 and 1 are the others.
inline constexpr int8_t kAttachedGrip = 2;

struct Weapon {
    int16_t number = 0;  // key of the mission's weapon tables
    size_t model = 0;    // scene coordinate carrying the weapon model
    math::Matrix offset = math::Matrix::identity();  // identity at attachment, then the composed placement
    int8_t grip = kAttachedGrip;

    MORVEK_FIELDS(number, model, offset, grip)
    bool operator==(const Weapon&) const = default;
};

}  // namespace morvek_core::actor::weapon
