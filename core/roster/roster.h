// The actor slots of a mission: the actors by roster index, the order in
// which they update, and the mission's reinforcement options. An actor's
// slot number is its identity in every cross-actor reference.
//
// While an actor runs its update it is taken out of its slot (`take`) and
// put back afterwards (`restore`), so the update may change it freely while
// it reads every other actor through the roster; its slot stays reserved
// meanwhile and no spawn reuses it. An actor that leaves the roster while it
// is out keeps its slot until the next update begins (`retired`), so indices
// held by this update's items and effects still name it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/actor/actor.h"
#include "core/roster/held.h"
#include "core/roster/reinforcement.h"

namespace morvek_core::collision {
struct Slot;
}

namespace morvek_core::roster {

using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

// `nearest` never answers an actor this far away, whatever the range.
inline constexpr int32_t kNearestReach = 20000;

// A builder of `Roster::spawn_with`: the actor for the slot it is given.
template <class B>
concept Builder = std::invocable<B&, size_t> &&
                  std::same_as<std::invoke_result_t<B&, size_t>, Result<actor::Actor>>;

struct Roster {
    bool keep_all_active = false;  // hidden actors keep sampling; distances use the wide length
    std::optional<size_t> reinforcement_limit;
    ReinforcementCall reinforcement_call;
    std::vector<Held> slots;    // slot i holds the actor whose id is i
    std::vector<size_t> live;                        // occupied slots in update order
    std::optional<size_t> reserved;                  // the slot whose actor is taken out
    std::vector<size_t> retired;                     // left while taken out; emptied next update

    MORVEK_FIELDS(keep_all_active, reinforcement_limit, reinforcement_call, slots, live, reserved, retired)
    bool operator==(const Roster&) const = default;
    // A decoded roster keeps the slot invariants the update relies on.
    Status validate() const;

    // --- The update bracket ----------------------------------------------
    // The actor of an occupied slot, leaving the slot empty and reserved.
    // The actor itself stays where it is: only its holder moves.
    Result<Held> take(size_t slot);
    // Puts the taken-out actor back; its slot retires when the actor left
    // `live` meanwhile.
    Status restore(Held&& held);
    // Empties the retired slots.
    void begin_tick();

    // --- Spawning and removal ---------------------------------------------
    // The slot a spawn fills: the first empty one that is not reserved,
    // else one past the end.
    size_t free_slot() const;
    // An actor of the first definition of `kind` ("Missing actor definition").
    Result<size_t> spawn(int16_t kind, const Vector3<int32_t>& position, int16_t yaw, actor::Context& ctx);
    // The builder's actor in the free slot. A failure changes nothing.
    template <Builder B>
    Result<size_t> spawn_with(B&& build);
    // A guard of reinforcement group 0 or 1 (Reinforcement recruitment).
    Result<size_t> spawn_reinforcement(size_t group, const Vector3<int32_t>& position, int16_t yaw,
                                       actor::Context& ctx);
    // Removes an actor and its collision bodies at once; an empty slot is
    // left as it is.
    Status remove(size_t slot, actor::Context& ctx);
    // Removes the taken-out actor from the world while its caller holds it;
    // `restore` then retires its slot.
    Status remove_detached(actor::Actor& actor, actor::Context& ctx);

    // --- Lookups and searches ---------------------------------------------
    // The actor of a slot; none for an empty slot or one past the list (a
    // decoded index may name either).
    const actor::Actor* get(size_t index) const;
    actor::Actor* get_mut(size_t index);
    // The first live actor whose script identity, or kind without one, is
    // the value.
    std::optional<size_t> find(int16_t value) const;
    // The closest other actor in play, horizontally, below both the range
    // and kNearestReach; none while the asking actor is off the floor.
    std::optional<size_t> nearest(const actor::Actor& actor, int16_t range, const math::Math& math) const;
    // A vector's length as the current rules measure it: the console's
    // wrapping length, or the wide one while all enemies stay active.
    int32_t distance(const math::Math& math, const Vector3<int32_t>& v) const;

private:
    Result<size_t> store(size_t slot, Result<actor::Actor> made);
    Status detach(actor::Actor& actor, actor::Context& ctx);
};
MORVEK_CODEC_COMPILED(Roster)

// The roster while one of its actors is taken out: lookups by id answer
// from both places.
struct Actors {
    Roster& roster;
    actor::Actor* current = nullptr;  // the actor taken out, when there is one

    const actor::Actor* get(size_t id) const;
    actor::Actor* get_mut(size_t id);
};

// An actor placed by the editor: built from a definition, then given the
// editor's terrain contact, target and program, and shown at once.
struct Placement {
    size_t definition = 0;
    int16_t kind = 0;
    Vector3<int32_t> point{};
    int16_t facing = 0;
    terrain::Probe map;
    std::optional<size_t> target_model;
    ai::programs::Programs think;

    // The builder `Roster::spawn_with` is given.
    Result<actor::Actor> build(size_t slot, actor::Context& ctx) const;
};

// The two tests of the reinforcement placement search.
// True when an actor stands on the floor spot (x, floor y, z) that a guard
// of the given radius and height would take: the live actors in order, then
// the one taken out. "Missing actor definition" for an actor whose stored
// definition is past the mission's table.
Result<bool> spot_taken(const Actors& actors, const morvek_assets::stage::MissionAssets& assets,
                        const Vector3<int32_t>& spot, int32_t radius, int32_t height);
// True when the collision slot is a static body with a collision model
// that placement must avoid.
bool placement_obstacle(const collision::Slot& slot, const scene::Scene& scene);

template <Builder B>
Result<size_t> Roster::spawn_with(B&& build) {
    const size_t slot = free_slot();
    return store(slot, build(slot));
}

}  // namespace morvek_core::roster
