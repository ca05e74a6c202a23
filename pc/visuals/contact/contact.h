// The contact layer: particles, flashes, ripples and wet marks where
// bodies, weapons and weather meet the stage, and the stage's canopies
// that leaves fall from. Not in this build: it keeps only the canopies.
#pragma once

#include <vector>

#include "pc/visuals/contact/foliage.h"

namespace morvek_pc::visuals::contact {

struct Contact {
    std::vector<foliage::Canopy> canopies;  // world space, of the loaded stage

    // Removes every particle, flash, ripple and wet mark; the canopies stay.
    void clear() {}
};

}  // namespace morvek_pc::visuals::contact
