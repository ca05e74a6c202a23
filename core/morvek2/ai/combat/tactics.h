// A fighting guard's weapon program, and the two tactics that wrap one:
// keeping to home and circling the target.
#pragma once

#include <cstdint>
#include <variant>

#include "assets/fields.h"
#include "core/morvek2/ai/combat/melee.h"
#include "core/morvek2/ai/combat/ranged.h"
#include "core/morvek2/ai/variants.h"

namespace morvek_core::morvek2::ai::combat::tactics {

namespace fighter {
inline constexpr char kUnarmed[] = "Unarmed";
inline constexpr char kBlade[] = "Blade";
inline constexpr char kHeavy[] = "Heavy";
inline constexpr char kRanged[] = "Ranged";
using Unarmed = Payload<kUnarmed, Melee>;
using Blade = Payload<kBlade, Melee>;
using Heavy = Payload<kHeavy, Melee>;
using Ranged = Payload<kRanged, combat::Ranged>;
struct Dog {
    static constexpr std::string_view variant_name = "Dog";
    combat::Dog state;
    uint8_t attack_delay = 0;

    MORVEK_FIELDS(state, attack_delay)
    bool operator==(const Dog&) const = default;
};
}  // namespace fighter

// The melee variants come first: their offset is the state's target position.
using Fighter = std::variant<fighter::Unarmed, fighter::Blade, fighter::Heavy, fighter::Ranged, fighter::Dog>;

struct Flank {
    bool engaged = false;  // false while circling, true once the weapon program runs
    Fighter fighter;

    MORVEK_FIELDS(engaged, fighter)
    bool operator==(const Flank&) const = default;
};

struct GuardHome {
    bool roaming = false;      // false while keeping to home
    uint8_t return_delay = 0;  // frames fighting near the target; its wrap lets a roamer return
    Fighter fighter;

    MORVEK_FIELDS(roaming, return_delay, fighter)
    bool operator==(const GuardHome&) const = default;
};

}  // namespace morvek_core::morvek2::ai::combat::tactics
