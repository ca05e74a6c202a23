// The cosmetic blood state: drops, pools, wounds and weapon coatings that
// follow the game's blood effects. Not in this build: nothing is kept.
#pragma once

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings::blood {
struct Blood;
}
namespace morvek_pc::visuals::models {
class Models;
}
namespace morvek_pc::visuals::surfaces {
struct Surfaces;
}
namespace morvek_pc::visuals::interpolation {
struct Frame;
}

namespace morvek_pc::visuals::blood {

struct Blood {
    bool operator==(const Blood&) const = default;

    // Restyles, drops or trims the stored marks and clears weapon coatings
    // as the options require.
    void configure(const settings::blood::Blood&) {}

    // Follows the game's blood effects one update.
    void tick(const morvek_core::game::Game&, const models::Models&, const surfaces::Surfaces&,
              const settings::blood::Blood&, const interpolation::Frame* /*frame*/) {}
};

}  // namespace morvek_pc::visuals::blood
