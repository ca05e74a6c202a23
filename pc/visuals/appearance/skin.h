// Skin weights and skinning transforms of custom bodies.
#pragma once

#include <array>
#include <cstdint>

namespace morvek_pc::visuals::appearance::skin {

// One vertex's skin weights: up to four joints (rig part numbers), slot by
// slot; a slot whose weight is exactly zero is ignored when skinning.
struct Influence {
    std::array<uint8_t, 4> joints{};
    std::array<float, 4> weights{};
    bool operator==(const Influence&) const = default;
};

// One joint's skinning transform: a linear part (its three axis columns) and
// a translation, with the normal matrix (three columns); identity by default.
struct Transform {
    std::array<std::array<float, 3>, 3> axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::array<float, 3> translation{};
    std::array<std::array<float, 3>, 3> normal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    bool operator==(const Transform&) const = default;
};

}  // namespace morvek_pc::visuals::appearance::skin
