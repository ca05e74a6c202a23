// What an attack sequence fires from the weapon or the hand.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_core::morvek2::control::sequence {

enum class Projectile : uint8_t {
    Arrow = 0,
    Gunshot = 1,
    Kunai = 2,
    KunaiFan = 3,  // four kunai at once
    ForwardGunshot = 4,
};
MORVEK_ENUM_NAMES(Projectile, "Arrow", "Gunshot", "Kunai", "KunaiFan", "ForwardGunshot")

}  // namespace morvek_core::morvek2::control::sequence
