// The live item table of a second-game world: every thrown, placed, dropped
// or lingering item in play is one entry, owning one scene model of the
// world's scene and, for most kinds, one collider. Scene models of removed
// entries wait in `free` with the floor and slot number the next item on
// them inherits. The table is saved field by field with the world.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/arrow.h"
#include "core/morvek2/items/caltrop.h"
#include "core/morvek2/items/cloud.h"
#include "core/morvek2/items/dart.h"
#include "core/morvek2/items/fire.h"
#include "core/morvek2/items/grapple.h"
#include "core/morvek2/items/grenade.h"
#include "core/morvek2/items/gun.h"
#include "core/morvek2/items/invisibility.h"
#include "core/morvek2/items/marker.h"
#include "core/morvek2/items/mine.h"
#include "core/morvek2/items/pickup.h"
#include "core/morvek2/items/powder.h"
#include "core/morvek2/items/projectile.h"
#include "core/morvek2/items/resurrection.h"
#include "core/morvek2/items/rice.h"
#include "core/morvek2/items/sleep_bomb.h"
#include "core/morvek2/items/smoke.h"
#include "core/morvek2/items/teleport.h"
#include "core/morvek2/items/trap.h"

namespace morvek_core::morvek2::items {

inline constexpr size_t kMaxEntries = 30;
inline constexpr size_t kMarkerColors = 5;

// The item kinds in their binary order (the variant index is the tag).
using State = std::variant<grapple::Grapple, projectile::Projectile, arrow::Arrow, gun::Gunshot, grenade::Grenade, mine::Mine,
                           smoke::Smoke, caltrop::Caltrop, rice::Rice, dart::Dart, sleep_bomb::SleepBomb, powder::Powder,
                           invisibility::Invisibility, fire::Breath, fire::Blast, teleport::Teleport, marker::Marker,
                           resurrection::Resurrection, cloud::Cloud, trap::Spear, pickup::Pickup>;

struct Entry {
    uint64_t model = 0;  // its scene model, also the key of its collider
    State state;
    int32_t floor = 0;   // the floor that came with the model
    uint8_t slot = 0;    // the model's ordinal among the item models

    MORVEK_FIELDS(model, state, floor, slot)
    bool operator==(const Entry&) const = default;
};

// A scene model given up by a removed entry, with what the next item on it
// inherits.
struct FreeModel {
    uint64_t model = 0;
    int32_t floor = 0;
    uint8_t slot = 0;

    MORVEK_FIELDS(model, floor, slot)
    bool operator==(const FreeModel&) const = default;
};

struct Items {
    aim::Aim aim;
    std::optional<uint8_t> held;  // item model shown in the player's hand
    std::vector<Entry> entries;   // oldest first, at most kMaxEntries
    // By marker colour: the scene model of the marker lying in the stage.
    std::array<std::optional<uint64_t>, kMarkerColors> markers{};
    resurrection::ReturnPoint return_point;
    std::vector<FreeModel> free;  // most recently freed last
    uint8_t rice_phase = 0;       // offsets the poisoned rice's retarget cadence

    MORVEK_FIELDS(aim, held, entries, markers, return_point, free, rice_phase)
    bool operator==(const Items&) const = default;
};
MORVEK_CODEC_COMPILED(Items)

}  // namespace morvek_core::morvek2::items
