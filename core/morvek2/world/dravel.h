// The director that plays a main-game stage on the second game's engine: it
// owns the main game's own `Game` for the stage, binds the `Game`'s actors to
// the World's agents and runs the main game's script and cinematics beside
// the World. Outside cinematics the World plays and the `Game` follows its
// agents; while a cinematic plays the `Game` alone runs and the World waits,
// and its end writes the cinematic cast's results back onto the agents.
//
// While a director runs, the World and the `Game` share one random stream,
// copied from one to the other each frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/game/game.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_core::morvek2::world {
struct World;
namespace assets {
struct Assets;
}
}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::world::dravel {

struct Director {
    game::Game game;         // the whole main-game simulation of the stage
    bool cinematic = false;  // a main-game cinematic is under way; the World waits
    // Entry i: the World agent bound to main-game actor i.
    std::vector<std::optional<size_t>> bindings;
    // The bound actors the current cinematic uses, collected when it starts.
    std::vector<size_t> cast;

    MORVEK_FIELDS(game, cinematic, bindings, cast)
    MORVEK_VALUE_OUT_OF_LINE(Director)
    bool operator==(const Director&) const;

    // Whether a cinematic was under way after the last update.
    bool active() const { return cinematic; }

    // The director of a freshly built `Game` and the fresh scripted World
    // built from it (`world` is prepared in place: protection, gone and
    // absent actors, the population). Nothing is kept unless every binding
    // is valid.
    static morvek_assets::Result<Director> create(game::Game game, World& world, const assets::Assets& assets);
    // One frame, at the start of the session's step: the World mirrored into
    // the `Game` (outside cinematics), one `Game` update, and the cinematic
    // cast collected when one starts or written back when one ends. Whether
    // a cinematic is under way.
    morvek_assets::Result<bool> update(World& world, const assets::Assets& assets, uint16_t pad);
    // After a World step: the `Game`'s effects and stage objects one update.
    morvek_assets::Status advance_ambient(World& world);
    // Whether the live-editing tools may touch the agent: the `Game`'s own
    // check for a bound agent, else allowed.
    morvek_assets::Status editable_actor(size_t agent) const;
    // After the agent's full health changed: the objective values naming its
    // actor rescaled and the actor's full health set.
    void refresh_actor_health(size_t agent, int16_t full_health);
    // A decoded director against the World it drives: every index in range,
    // no agent bound twice, the cast bound.
    morvek_assets::Status validate(const World& world) const;
    // The `Game` through its own capture, then the other fields as values.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

}  // namespace morvek_core::morvek2::world::dravel
