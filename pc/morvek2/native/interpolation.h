// The display snapshots of the native second game: after each update the
// world matrix of every drawn part, from which the renderer blends the last
// two updates at the display's rate.
//
// Keys: an actor's parts are `part::Actor` {owner = the actor's key, node =
// the scene node, model = the definition kind the actor is drawn with,
// rendered false}; an actor's key is the scene node of its rig's root, so a
// rebuilt actor never blends from the body it replaced. A story actor's are
// {owner = the actor's index, node = the joint, model = the animation's model
// number}. The snapshot keeps the gameplay sequence in `cinematic_id` with
// `cinematic` false: the history blends only within one sequence.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "assets/result.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_core::morvek2::actor {
struct Actor;
}
namespace morvek_core::morvek2::world {
struct World;
struct Instance;
namespace assets {
struct Assets;
}
}  // namespace morvek_core::morvek2::world
namespace morvek_pc::morvek2::native::story {
struct Story;
}

namespace morvek_pc::morvek2::native::interpolation {

// The weapon nodes of an actor in ascending order and the weapon model of
// its definition, by name (none when the definition names none).
struct Weapons {
    std::vector<size_t> nodes;
    std::optional<std::string> model;

    bool operator==(const Weapons&) const = default;
};

// The actor's definition is that of its current body when it has one, else
// its own kind's: "Missing native actor definition" when the assets lack it.
morvek_assets::Result<Weapons> weapons(const morvek_core::morvek2::actor::Actor& actor,
                                       const morvek_core::morvek2::world::Instance& instance,
                                       const morvek_core::morvek2::world::assets::Assets& assets);

// The World's snapshot after its update: every drawn actor's root and part
// matrices and those of its weapon models, the camera view, tick and mode,
// and the gameplay sequence. An unresolvable scene node gives the scene's
// message. The World is left unchanged: its scene's cached frames, which the
// game's logic reads, are walked on a copy.
// A snapshot no longer needed (`spare`) gives up its lists' room once the
// new one is complete; it is left alone on a failure.
morvek_assets::Result<visuals::interpolation::Snapshot> gameplay(
    const morvek_core::morvek2::world::World& world, const morvek_core::morvek2::world::assets::Assets& assets,
    visuals::interpolation::Snapshot* spare = nullptr);

// A 3-D cutscene's snapshot: the part matrices of each actor the story
// poses.
morvek_assets::Result<visuals::interpolation::Snapshot> story(const story::Story& story);

}  // namespace morvek_pc::morvek2::native::interpolation
