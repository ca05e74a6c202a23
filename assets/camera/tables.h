// The main game's camera constants from the main executable: the offset sets
// the camera places around the followed actor, four further points and two
// groups of initial values. The camera keeps a copy and saves it with its
// state.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::camera {

// x, y, z in world units.
using Vector = std::array<int16_t, 3>;
// Four vectors; in the executable each takes 8 bytes, the last 2 unused.
using OffsetSet = std::array<Vector, 4>;

inline constexpr uint32_t kBaseOffsetsAddress = 0x80011BC0;
inline constexpr std::array<uint32_t, 4> kRandomOffsetsAddresses{0x80089F50, 0x80089F70, 0x80089F90, 0x80089FB0};
inline constexpr uint32_t kModeOffsetsAddress = 0x80011A64;  // set n at + 32n
inline constexpr size_t kModeOffsetSets = 10;
inline constexpr std::array<uint32_t, 4> kPointAddresses{0x800979F4, 0x800979FC, 0x80097A28, 0x80097A30};
inline constexpr uint32_t kInitialAAddress = 0x80089F10;
inline constexpr uint32_t kInitialBAddress = 0x80089F20;

struct CameraTables {
    OffsetSet base_offsets{};
    std::array<OffsetSet, 4> random_offsets{};  // one picked at random by a camera mode
    std::array<OffsetSet, kModeOffsetSets> mode_offsets{};
    std::array<Vector, 4> points{};
    std::array<int16_t, 6> initial_a{};
    std::array<int16_t, 6> initial_b{};

    MORVEK_FIELDS(base_offsets, random_offsets, mode_offsets, points, initial_a, initial_b)
    bool operator==(const CameraTables&) const = default;

    static Result<CameraTables> load(const executable::Executable& exe);
};

}  // namespace morvek_assets::camera
