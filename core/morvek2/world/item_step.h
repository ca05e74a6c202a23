// The parts of the per-frame item step that need no event sink: each kind's
// own step, the pickups of landed items, the marker's return to its owner,
// the rice that lures and poisons guards, and the two changes to a guard's
// behaviour that rice makes (lure and release). What they report goes
// through `Cues`, so the step over any sink shares this code.
#pragma once

#include <cstddef>
#include <optional>

#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/item_effects.h"
#include "core/morvek2/world/move_bodies/event.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::items {

// The voice in which a resurrection's attacker is heard.
inline constexpr uint8_t kResurrectionVoice = 9;

// Where the step's events go: `World::emit` for the actor at `slot`.
struct Cues {
    virtual ~Cues() = default;
    virtual Status emit(size_t slot, const controls::Event& event) = 0;
};

// What one entry's own step leaves for the rest of its frame.
struct KindStep {
    bool alive = true;
    bool pickup = false;  // a landed item that actors may pick up
    // A resurrection's call: the attacker is heard at this point.
    std::optional<Vector3<int32_t>> voice;

    static KindStep of(bool alive, bool pickup = false) {
        KindStep step;
        step.alive = alive;
        step.pickup = pickup;
        return step;
    }
};

// The step's view of the World for one frame: the item context over the
// World's stage, cursor, scene and colliders.
morvek2::items::ItemContext item_context(World& world, const assets::Assets& assets);
// The entry's item effects over the World's pool and alert.
ItemEffects item_effects(World& world, const assets::Assets& assets);

// The kind's step for entry `index`, every kind but the gunshot (whose step
// reports to the sink itself). Quads and the fade go into `frame`.
Result<KindStep> advance_kind(World& world, const assets::Assets& assets, size_t index, ItemEffects& effects,
                              morvek2::items::ItemContext& context, ItemOutput& frame);

// A lured actor gives up the bait: its idle program back to the layout's,
// the player its target.
void release(World& world, size_t slot);
// The actor walks to the item on `model` lying at `position`, forgetting
// what it was doing and its target.
void lure(World& world, size_t slot, uint64_t model, const Vector3<int32_t>& position);
// Every actor baited by the item on `model` is released.
void release_baited(World& world, uint64_t model);
// Adds an item to the world's table: the actors baited by the oldest entry
// a full table gives up are released.
morvek_assets::Result<size_t> insert_item(World& world, morvek2::items::State state);

// After a landed item's update: the first actor touching it that may takes
// it (true), fire setting off a grenade on the way.
Result<bool> landed_pickup(World& world, const assets::Assets& assets, size_t index, Cues& cues);
// Every frame of a marker: its owner touching it takes it back (true).
Result<bool> marker_pickup(World& world, const assets::Assets& assets, size_t index, Cues& cues);
// A living rice's frame: its bait point, the cadence's choice of a guard to
// lure, and the actors touching it eating it or, its owner, taking it back
// (true when it was taken).
Result<bool> rice_frame(World& world, const assets::Assets& assets, size_t index, Cues& cues);

}  // namespace morvek_core::morvek2::world::items
