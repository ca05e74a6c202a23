// The contact layer: particles, flashes, ripples and wet marks where
// bodies, weapons and weather meet the stage, and the stage's canopies
// that leaves fall from. Not in this build: it keeps only the canopies.
#pragma once

#include <vector>

#include "pc/visuals/contact/foliage.h"

#include <array>

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::visuals::surfaces {
struct Surfaces;
}
namespace morvek_pc::visuals::weather {
struct Sample;
}

namespace morvek_pc::visuals::contact {

struct Contact {
    std::vector<foliage::Canopy> canopies;  // world space, of the loaded stage

    // Removes every particle, flash, ripple and wet mark; the canopies stay.
    void clear() {}
    // Drops the marks the weather made.
    void clear_weather() {}
    // Advances one update: bodies, weapons and weather against the stage.
    void tick(const morvek_core::game::Game&, const surfaces::Surfaces&, const settings::Graphics&,
              const weather::Sample&, const std::array<float, 3>& /*eye*/) {}
};

}  // namespace morvek_pc::visuals::contact
