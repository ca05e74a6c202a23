// The disguise's looks: two appearance snapshots taken once at mission
// setup (the player's own and the look the disguise lends), applied to the
// wearer when it is put on and taken off.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::actor {
struct Actor;
}
namespace morvek_core::scene {
class Scene;
}

namespace morvek_core::items::disguise {

// Body parts a snapshot holds; an actor with more cannot wear or lend a look.
inline constexpr size_t kParts = 15;
// Updates a disguise lasts once it is on.
inline constexpr uint16_t kDuration = 600;

struct Snapshot {
    int16_t mesh_kind = 0;
    int16_t root_height = 0;
    std::array<std::array<int16_t, 3>, kParts> offsets{};  // local offsets of body parts 0 to 14

    MORVEK_FIELDS(mesh_kind, root_height, offsets)
    bool operator==(const Snapshot&) const = default;

    // The actor's look: every body part's local translation kept to 16 bits.
    static morvek_assets::Result<Snapshot> capture(const actor::Actor& actor, const scene::Scene& scene);
    // Gives the actor this look; the actor is unchanged on a message.
    morvek_assets::Status apply(actor::Actor& actor, scene::Scene& scene) const;
};

struct Disguise {
    std::optional<std::array<Snapshot, 2>> snapshots;  // the player's own look, then the lent one
    std::optional<size_t> active;                      // the slot of the disguise being worn
    uint16_t remaining = 0;
    size_t player = 0;  // the player's roster index, whose look element 0 is

    MORVEK_FIELDS(snapshots, active, remaining, player)
    bool operator==(const Disguise&) const = default;
};

}  // namespace morvek_core::items::disguise
