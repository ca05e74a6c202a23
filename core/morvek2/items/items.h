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
#include <span>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/collision.h"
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
#include "core/scene.h"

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

// The collider a kind registers on insertion: the owner it writes (unless
// the one the collision table gave is kept), its half-extents and flags;
// none for the kinds without one and a marker without a floor.
struct Collider {
    bool keep_owner = false;
    std::optional<size_t> owner;
    Vector3<int16_t> size{};
    uint16_t flags = 0;

    bool operator==(const Collider&) const = default;
};
std::optional<Collider> collider(const State& state);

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

    // Appends an item on a recycled scene model (the last freed) or a new
    // one, writes the inherited floor into the record, places the model and
    // registers the kind's collider; a full table first loses its oldest
    // entry, whose model `evicted` (when given) receives for the world to
    // release what it lured. The collision table's refusal is returned with
    // the eviction and the chosen model's placement standing, the model in
    // neither list.
    morvek_assets::Result<size_t> insert(State state, scene::Models& models,
                                         collision::Collision& collision, std::vector<uint64_t>* evicted = nullptr);
    // Takes entry `index` out, marks its live collider removed and frees its
    // model with the record's floor (the entry's own for a kind without one).
    void remove(size_t index, collision::Collision& collision);
    // The first grapple, for change.
    grapple::Grapple* grapple_mut();

    // A restored table against its scene's model count: at most
    // kMaxEntries, every model inside the scene, no model live twice or both
    // live and free, every marker inside the scene; otherwise "Invalid
    // Morvek 2 item table", since insert would reuse what `free` names.
    morvek_assets::Status check(size_t models) const;

    // Adds the diagnostic report's "item_aim" and "item_held".
    void report(nlohmann::ordered_json& out) const;
};

// The diagnostic form of an entry: "slot", "state", "model" and "transform",
// the scene model's local matrix or null for a model outside the scene.
nlohmann::ordered_json entry_json(const Entry& entry, std::span<const scene::Model> models);
MORVEK_CODEC_COMPILED(Items)

}  // namespace morvek_core::morvek2::items
