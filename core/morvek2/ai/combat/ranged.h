// The two fighters that do not close in: archers and gunners keep their
// distance, retreat from a close target and shoot on a chance; dogs run at
// their target and bite.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::morvek2::ai::behavior {
struct Decision;
}

namespace morvek_core::morvek2::ai::combat {

struct Context;

inline constexpr char kMissingRangedActor[] = "Missing Morvek 2 ranged actor";

struct Ranged {
    uint8_t attack_delay = 0;  // frames since the last attack press
    bool thrown_item = false;  // caltrops asked for in this close encounter

    MORVEK_FIELDS(attack_delay, thrown_item)
    bool operator==(const Ranged&) const = default;

    // One frame: turn away from and step back before a close target, shoot
    // a far one that lies ahead, otherwise aim. Errors of the context pass up.
    static morvek_assets::Result<behavior::Decision> update(Ranged& ranged, Context& context);
};

struct Dog {
    uint8_t waiting = 0;  // frames chasing since the last bite, wrapping

    MORVEK_FIELDS(waiting)
    bool operator==(const Dog&) const = default;

    // One frame: bite a target close ahead, else chase it, straight at first,
    // then turning, then steering fully.
    static morvek_assets::Result<behavior::Decision> update(Dog& dog, Context& context);
};

}  // namespace morvek_core::morvek2::ai::combat
