// The sheathed-locomotion state a second-game actor carries, and the
// unarmed moveset installed for it. A moveset is shared by every copy of
// the actor (editing keeps copies to roll back), never copied with it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "assets/fields.h"
#include "assets/weapon/weapons.h"
#include "core/game/sheathing.h"

namespace morvek_core::morvek2::sheathing {

using game::sheathing::Settings;
using game::sheathing::UnarmedStyle;

struct State {
    Settings settings;
    bool carried = false;
    bool requested = false;  // a sheathe request latched by input, read and cleared by the world

    MORVEK_FIELDS(settings, carried, requested)
    bool operator==(const State&) const = default;
};

struct UnarmedMoves {
    UnarmedStyle style = UnarmedStyle::Murreth;  // Murreth: attacks of the main game
    std::optional<int16_t> rest_yaw;             // the rest stance's yaw, set at installation
    std::map<int16_t, int16_t> clips;            // action code to the clip replacing it
    std::map<int16_t, morvek_assets::weapon::ImportedAttack> attacks;  // action code to its hit timing

    MORVEK_FIELDS(style, rest_yaw, clips, attacks)
    bool operator==(const UnarmedMoves&) const = default;
};

struct Unarmed {
    std::shared_ptr<const UnarmedMoves> moves = std::make_shared<const UnarmedMoves>();
    bool active = false;  // the moveset plays the attack actions

    MORVEK_FIELDS(moves, active)
    bool operator==(const Unarmed& other) const {
        return active == other.active && (moves == other.moves || *moves == *other.moves);
    }
};

}  // namespace morvek_core::morvek2::sheathing
