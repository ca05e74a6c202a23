// Debug labels painted over the scene.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace morvek_pc::debug::overlay {

struct Label {
    // 0: `position` in fractions of the screen; 1: pixels from the top-left
    // corner; 2: x pixels from the left and y pixels up from the bottom.
    uint8_t anchor = 0;
    std::array<float, 2> position{};
    std::string text;
    std::array<float, 3> color{1, 1, 1};  // each 0 to 1
    bool operator==(const Label&) const = default;
};

}  // namespace morvek_pc::debug::overlay
