// The item kinds and the per-kind processing routines that run them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::items {

namespace kind {

// The item kinds; the number is also the kind's entry in an inventory and
// its pickup icon.
enum class Kind : uint8_t {
    Grapple = 0,
    Shuriken = 1,
    Caltrops = 2,
    Medicine = 3,
    Grenade = 4,
    SmokeBomb = 5,
    Mine = 6,
    PoisonedFood = 7,
    ColoredRice = 8,
    SleepingGas = 9,
    Resurrection = 10,
    Disguise = 11,
    ProtectionCharm = 12,
    SpeedScroll = 13,
    Decoy = 14,
    Darts = 15,
    Dog = 16,
    FireBreath = 17,
    Flute = 18,
    Armor = 19,
    Gun = 20,
    Arrow = 21,
    Napalm = 22,
    Lightning = 23,
    Teleport = 24,
};
MORVEK_ENUM_NAMES(Kind, "Grapple", "Shuriken", "Caltrops", "Medicine", "Grenade", "SmokeBomb", "Mine",
                  "PoisonedFood", "ColoredRice", "SleepingGas", "Resurrection", "Disguise", "ProtectionCharm",
                  "SpeedScroll", "Decoy", "Darts", "Dog", "FireBreath", "Flute", "Armor", "Gun", "Arrow", "Napalm",
                  "Lightning", "Teleport")

inline constexpr size_t kKinds = 25;

// The kind of a number; "Invalid item kind {n}" past 24.
morvek_assets::Result<Kind> try_from(uint64_t number);

}  // namespace kind

// The routines that run a busy slot, one per behaviour other than Empty.
enum class Processor : uint8_t {
    Pickup,
    Shuriken,
    Arrow,
    Gun,
    SightShot,
    Medicine,
    Caltrops,
    Grapple,
    Smoke,
    Fire,
    Mine,
    Poison,
    Napalm,
    Breath,
    Sleep,
    Flute,
    Resurrection,
    Rice,
    Darts,
    Speed,
    Charm,
    Decoy,
    Disguise,
    Dog,
    Lightning,
    Teleport,
};
MORVEK_ENUM_NAMES(Processor, "Pickup", "Shuriken", "Arrow", "Gun", "SightShot", "Medicine", "Caltrops", "Grapple",
                  "Smoke", "Fire", "Mine", "Poison", "Napalm", "Breath", "Sleep", "Flute", "Resurrection", "Rice",
                  "Darts", "Speed", "Charm", "Decoy", "Disguise", "Dog", "Lightning", "Teleport")

inline constexpr size_t kProcessors = 26;

}  // namespace morvek_core::items
