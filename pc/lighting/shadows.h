// Which of the frame's lights hold one of the few shadow slots: a slot
// follows its light by position from frame to frame and fades its shadow
// in and out over about 0.3 seconds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pc/lighting/light.h"

namespace morvek_pc::lighting::shadows {

// A slot follows a light that moved less than 2000 units.
inline constexpr float kFollow2 = 4'000'000.0f;

struct Slot {
    std::array<float, 3> position{};  // of the light it followed last
    float fade = 0;                   // 0 to 1
    bool operator==(const Slot&) const = default;
};

// Per light, the slot it casts its shadow through and how strongly.
using Assignment = std::optional<std::pair<uint32_t, float>>;

struct Selection {
    std::vector<std::optional<Slot>> slots;  // as many as the previous frame wanted

    // `lights` in priority order, of which the first `considered` count and
    // the first `shadowed` (at most the slots wanted) should cast; `elapsed`
    // seconds since the previous frame, when known. One entry per
    // considered light.
    std::vector<Assignment> update(std::span<const Light> lights, size_t considered, size_t shadowed,
                                   std::optional<float> elapsed);
};

}  // namespace morvek_pc::lighting::shadows
