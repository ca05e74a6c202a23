// The enemy controller of one actor for one update: built by the game for
// each actor in roster order, it chooses the buttons the actor's pad latches.
// The player's actor passes through it as well, its programs handing the
// user's pad on. The record lives for one call and is never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/result.h"
#include "core/actor/actor.h"
#include "core/actor/state.h"
#include "core/math/vector.h"

namespace morvek_core::actor {
struct Context;
}
namespace morvek_core::roster {
struct Roster;
}
namespace morvek_core::items {
struct Items;
}

namespace morvek_core::ai {

struct Intelligence;

struct Controller {
    // An actor moved out of the controlled slot during this update.
    std::optional<actor::Actor> displaced;
    size_t player = 0;        // the player's roster index
    size_t player_model = 0;  // its root scene model
    math::Vector3<int32_t> player_position{};
    int16_t player_yaw = 0;
    uint16_t player_action = 0;  // its motion's action code
    int16_t player_height = 0;   // its character definition's height
    int16_t player_item = 0;     // its active item
    actor::state::State player_status;
    actor::Actor& actor;
    roster::Roster& roster;
    items::Items& items;
    Intelligence& intelligence;
    std::span<const morvek_assets::executable::Command> commands;
    actor::Context& context;
    int32_t clock = 0;
    uint16_t player_pad = 0;  // the user's pad word of this update
    uint16_t attribute = 0;   // working copy of the actor's attribute

    // Runs the actor's programs for this update, pressing its pad.
    morvek_assets::Status update();
};

}  // namespace morvek_core::ai
