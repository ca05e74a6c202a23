// The ledge grab's codes and probe, and the surface tests the crouched and
// jumping bodies make of the floor they stand on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::control::ledge {

using morvek_assets::Result;

// A code the ledge grab and the Ledge body hand to their callback: the
// variant in the low byte, its argument in the second (0x1400 is the voice
// 20).
struct LedgeCue {
    enum Variant : uint8_t {
        Voice = 0,
        Rumble = 1,  // the grab's
        Recover = 2,  // with the callback's value as the held word
        None = 3,
        HiddenMission = 4,
    };

    uint16_t code = 0;

    static constexpr LedgeCue of(Variant variant, uint8_t argument = 0) {
        return {uint16_t(variant | argument << 8)};
    }
    constexpr uint8_t variant() const { return uint8_t(code); }
    constexpr uint8_t argument() const { return uint8_t(code >> 8); }
    constexpr bool operator==(const LedgeCue&) const = default;
};

// The three samples of the ledge probe, left, centre and right, with the
// cursor as the centre sample left it.
struct LedgeProbe {
    std::optional<terrain::Surface> cursor;
    std::array<uint32_t, 3> found{};  // 1 where a level was found
    std::array<int32_t, 3> level{};
    uint8_t edges = 0;  // the samples that may be grabbed

    bool operator==(const LedgeProbe&) const = default;
};

// Whether the surface the cursor names is of a kind other than plain
// ground; a cursor from a save state may name none: "Invalid Morvek 2
// surface index".
Result<bool> special_surface(const morvek_assets::morvek2::collision::Collision& stage, const terrain::Surface& at);

// The jumping body's floor without a surface under it.
morvek_assets::Error empty_jump_surface();

}  // namespace morvek_core::morvek2::control::ledge
