// The cosmetic blood state: drops, pools, wounds and weapon coatings that
// follow the game's blood effects. Not in this build: nothing is kept.
#pragma once

namespace morvek_pc::visuals::blood {

struct Blood {
    bool operator==(const Blood&) const = default;
};

}  // namespace morvek_pc::visuals::blood
