// The second game's move-control step for one actor and one frame: the
// player's hero and every enemy alike, the hero driven by the player's pad,
// the enemies by the pads their AI presses. `state` reads the actor's pad,
// runs the body of its state and leaves the next action in the request;
// the world then applies it through `motion`. The driver keeps nothing
// between frames: what lasts is in the actor, the controls and the world.
//
// This header is the driver's contract. `Sink` is an event sink as the
// `Events` concept of events.h states it. The members are defined in
// driver_definitions.h, which only the units that instantiate the driver
// include: the world's own sinks in driver.cpp, the native session's and the
// comparison harness's beside them in pc/, the test sinks in tests/support.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/morvek2/motions.h"
#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/attack.h"
#include "core/morvek2/move_rules/dispatch.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/move_bodies/context.h"
#include "core/morvek2/world/move_bodies/wall.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::controls {

// What the world update decides for the actor before building its driver.
struct Permissions {
    bool sheathe_enabled = false;
    bool sheathe_request = false;
    bool input_enabled = false;
};

template <class Sink>
struct Driver {
    random::Random& random;
    Parts parts;
    Context<Sink> context;
    // The resources the world runs with, where a wall alignment puts the
    // clip map it rewrote: set when the driver is built over assets it may
    // change, none when they are lent read-only.
    actor::Resources* resources = nullptr;

    // The driver of the actor at `index` over the world's parts: every agent
    // but that one reached through the context's others. Built member by
    // member (see Context's constructor).
    Driver(World& world, const assets::Assets& assets, size_t index, Sink& events, const Permissions& permissions);
    static Driver create(World& world, const assets::Assets& assets, size_t index, Sink& events,
                         const Permissions& permissions);
    static Driver create(World& world, assets::Assets& assets, size_t index, Sink& events,
                         const Permissions& permissions);

    Status state(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                 const actor::Resources& tables);
    Status cue(actor::Actor& actor, control::Request& request, control::ControlInput& input, uint32_t code,
               const actor::Resources& tables);
    Status motion(actor::Actor& actor, uint16_t action, uint8_t kind, const actor::Resources& tables);

    // The bodies of the states, `Normal` and `Ready` sharing the standing one.
    Status standing(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                    const actor::Resources& tables);
    Status crouched(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                    const actor::Resources& tables);
    Status wall(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                const actor::Resources& tables);
    // Also called by the world for an actor that hangs on or catches a
    // ledge (`from_world`); true when it caught one.
    Result<bool> ledge(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                       const actor::Resources& tables, bool from_world);
    Status swimming(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                    const actor::Resources& tables);
    Status jumping(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                   const actor::Resources& tables);
    Status special(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                   const actor::Resources& tables);
    Status item_control(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                        const actor::Resources& tables);
    Status attack(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                  const actor::Resources& tables);
    Status hurt(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                const actor::Resources& tables);

    // The attack body's parts: the attacker's side of a stealth kill, which
    // plays in place of the rest; the chain and cue table of one frame,
    // true when it handed the frame to the special body; the handlers of the
    // attack actions (`handed_over` set by `Special`) and of the combat cues.
    Status stealth_attack(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                          const actor::Resources& tables);
    Result<bool> attack_cues(actor::Actor& actor, control::Request& request, const control::ControlInput& input,
                             const actor::Resources& tables, bool chain);
    Status attack_action(actor::Actor& actor, const control::attack::AttackAction& action, bool& handed_over);
    Status combat_cue(const actor::Actor& actor, const control::attack::CombatCue& cue);
    // An arrow or a shot of an attack, toward the actor's target.
    Status ranged_attack(actor::Actor& actor, control::sequence::Projectile projectile);

private:
    // Whether the player may use the unarmed moveset this frame.
    bool unarmed(const actor::Actor& actor, const control::ControlInput& input) const;
    Status roll_surface(actor::Actor& actor, control::Request& request, const control::ControlInput& input,
                        const actor::Resources& tables, uint16_t held);
    Status crouch_moves(actor::Actor& actor, control::Request& request, const control::ControlInput& input,
                        const actor::Resources& tables, const morvek_assets::morvek2::motions::Clip& clip);
    Status wall_moves(actor::Actor& actor, control::Request& request, uint16_t& held, uint16_t mode,
                      bool is_player, const actor::Resources& tables, std::optional<WallUse>& kept);
    // The ledge grab, its cues carried out by the context.
    Result<bool> grab(Standing& record, actor::Actor& actor, control::Request& request, const actor::Resources& tables);
    Status ledge_moves(Standing& record, actor::Actor& actor, control::Request& request, control::ControlInput& input,
                       const actor::Resources& tables);
    Result<bool> handle(Standing& record, actor::Actor& actor, control::Request& request,
                        const actor::Resources& tables, control::dispatch::StandingCue cue);
    Status standing_moves(Standing& record, actor::Actor& actor, control::Request& request,
                          const control::ControlInput& input, const actor::Resources& tables);
    Status standing_tail(Standing& record, actor::Actor& actor, control::Request& request,
                         const control::ControlInput& input, const actor::Resources& tables, uint16_t move);
};

}  // namespace morvek_core::morvek2::world::controls
