// The arithmetic of the navigation tools: the pointer in device coordinates
// and the actor tool's conversions between game headings and degrees.
#pragma once

#include <array>
#include <cstdint>

namespace morvek_pc::window {

// x from -1 at the left edge, y from -1 at the bottom, and the width /
// height aspect; a side of 0 counts as 1.
struct DevicePoint {
    float x = 0;
    float y = 0;
    float aspect = 1;
};
DevicePoint device_point(std::array<double, 2> cursor, std::array<uint32_t, 2> size);

// A heading (4096 to a turn, wrapped into one turn) in whole degrees 0-359.
int16_t facing_of_heading(int16_t heading);
// Degrees as a heading, truncated toward zero.
int16_t heading_of_facing(int16_t facing);

}  // namespace morvek_pc::window
