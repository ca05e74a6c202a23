// An actor as the contact layer's foliage step sees it: who it is and where
// it stands this update.
#pragma once

#include <array>
#include <cstddef>

namespace morvek_pc::visuals::contact::steps {

struct Actor {
    size_t identity = 0;                // the actor instance's, stable while it lives
    std::array<float, 3> position{};    // world units, negative Y up
    bool operator==(const Actor&) const = default;
};

}  // namespace morvek_pc::visuals::contact::steps
