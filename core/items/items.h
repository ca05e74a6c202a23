// The mission's table of world items. Only what the actor logic already
// reads is held so far: the kind latched for a throw from a wall hang, and
// the requests through which actors make items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_core::actor {
struct Actor;
struct Context;
}  // namespace morvek_core::actor
namespace morvek_core::roster {
struct Roster;
struct Actors;
}  // namespace morvek_core::roster
namespace morvek_core::scene {
struct Scene;
}
namespace morvek_core::ai {
struct Intelligence;
}

namespace morvek_core::items {

namespace kind {

// The item kinds; the number is also the kind's entry in an inventory.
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

}  // namespace kind

// A wish to use an item: where it is made, where it is aimed (callers
// without an aim pass the position again) and its kind.
struct ItemRequest {
    math::Vector3<int32_t> position{};
    math::Vector3<int32_t> target{};
    kind::Kind kind = kind::Kind::Grapple;
};

struct Items {
    // The kind a throw from a wall hang releases; none once taken.
    std::optional<kind::Kind> wall_kind = kind::Kind::Grapple;
    std::optional<size_t> summoned_dog;  // the animal's slot, kept from the stage setup on

    MORVEK_FIELDS(wall_kind, summoned_dog)
    bool operator==(const Items&) const = default;

    // Takes the item from the requester and makes it.
    morvek_assets::Status request(const ItemRequest& request, actor::Actor& requester, size_t player,
                                  roster::Roster& roster, actor::Context& ctx);
    // Throws `kind` from a wall hang, from `position` along `yaw`.
    morvek_assets::Status wall_throw(kind::Kind kind, actor::Actor& thrower, const math::Vector3<int32_t>& position,
                                     int16_t yaw, roster::Roster& roster, actor::Context& ctx);

    // The first slot, free ones included, whose model holds the collision
    // slot; its kind is Grapple when there is none.
    std::optional<size_t> item_for_contact(const scene::Scene& scene, size_t collision) const;
    kind::Kind kind_for_contact(const scene::Scene& scene, size_t collision) const;

    // A pickup of `kind` at `position`; false when none was made.
    morvek_assets::Result<bool> drop(kind::Kind kind, std::optional<size_t> owner,
                                     const math::Vector3<int32_t>& position, const math::Vector3<int32_t>& velocity,
                                     roster::Actors& actors, actor::Context& ctx);
    // Rebuilds the mission's layout pickups.
    morvek_assets::Status restore_layout(roster::Actors& actors, actor::Context& ctx);
    // Turns everything the actor carries into pickups.
    morvek_assets::Status spill_inventory(size_t actor, roster::Actors& actors, actor::Context& ctx);
    // Keeps the player's and the model actor's looks for the disguise.
    morvek_assets::Status capture_disguises(const actor::Actor& player, const actor::Actor& model,
                                            scene::Scene& scene);

    // --- The update -------------------------------------------------------
    // Empties this update's draw lists, keeping their storage.
    void begin_tick();
    // Every item's update.
    morvek_assets::Status step(roster::Roster& roster, actor::Context& ctx, ai::Intelligence& intelligence,
                               size_t player, int32_t clock);
};

namespace use_item {

// A local vector turned into the world by the actor's facing, or by the
// first-person camera for the player.
morvek_assets::Result<math::Vector3<int32_t>> throw_vector(const actor::Actor& actor, size_t player,
                                                           const math::Vector3<int32_t>& local,
                                                           actor::Context& ctx);

}  // namespace use_item

}  // namespace morvek_core::items
