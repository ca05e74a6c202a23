// Which weapon parts of the session's actors carry blood this tick: every
// held weapon that takes blood has its parts' coats advanced (attacking or
// not), and those of the actors whose melee attack hit, or of the player
// striking a bleeding target, pick up blood by contact.
#pragma once

#include <map>
#include <set>

#include "assets/result.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_pc::morvek2::native {
struct Session;
}
namespace morvek_pc::morvek2::native::render {
class Models;
}
namespace morvek_pc::visuals::blood {
struct Blood;
}

namespace morvek_pc::morvek2::native::render::weapons {

// The player's strikes that count as melee contact.
inline constexpr uint16_t kPlayerStrikeFirst = 2336;
inline constexpr uint16_t kPlayerStrikeLast = 2342;

struct Parts {
    std::map<visuals::interpolation::Part, bool> weapon_parts;  // true while the holder attacks
    std::set<visuals::interpolation::Part> striking_parts;

    bool operator==(const Parts&) const = default;
};

// The weapon parts of the tick; "Missing native weapon definition" or
// "Missing native weapon instance" for an actor the session cannot resolve.
morvek_assets::Result<Parts> parts(const Session& session, const Models& models, const visuals::blood::Blood& blood);

}  // namespace morvek_pc::morvek2::native::render::weapons
