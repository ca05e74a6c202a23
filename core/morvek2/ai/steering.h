// How a second-game guard turns toward a point, and a pad input held for a
// counted number of frames: quick turns, the walks after them, and jumps.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/input.h"

namespace morvek_core::morvek2::ai::behavior {
struct Decision;
}

namespace morvek_core::morvek2::ai::steering {

// The error of a turn at zero speed (and of the one quotient that overflows).
inline constexpr char kZeroSpeed[] = "Morvek 2 AI cannot turn at zero speed";

// Pad buttons the steering presses.
using input::kDown;
using input::kLeft;
using input::kRight;
using input::kUp;

// The turn from `facing` toward the offset (dx, dz), in -2047..2048: a
// facing differs from the bearing `atan2` gives by half a turn. Not the main
// game's `Math::direction`, which negates the offset and folds otherwise.
// `atan2`'s message is passed on.
morvek_assets::Result<int16_t> direction(const math::Math& math, int32_t dx, int32_t dz, uint16_t facing);

struct ForcedInput {
    uint16_t held = 0;      // the buttons pressed while it lasts
    int16_t remaining = 0;  // frames left

    MORVEK_FIELDS(held, remaining)
    bool operator==(const ForcedInput&) const = default;

    // The input of a computed frame count r: held = buttons | bits 16-31 of
    // r, remaining = bits 0-15, so a negative count holds every button.
    static ForcedInput from_count(uint16_t buttons, int32_t r);
    // `buttons` for angle / speed (toward zero) + extra frames.
    static morvek_assets::Result<ForcedInput> turn(uint16_t buttons, int32_t angle, int16_t speed, int32_t extra);
};

// What `steer` reads of the guard; the combat context starts with these.
struct Parameters {
    std::optional<int32_t> ahead_height;  // the ahead sample's floor; none without one
    uint16_t ahead_material = 0;
    uint16_t yaw = 0;
    int16_t turn_speed = 0;
    int16_t preset = 0;       // the turn used when there is no offset (the sight angle)
    bool aware = false;       // suspicious, fighting or searching
    bool blocked = false;
    bool forced = false;      // a forced input is pending
    bool left_floor = false;  // the left sample has a floor
    bool right_floor = false;
};

// The buttons that turn toward the offset (dx, dz) and walk when it lies
// nearly ahead; an idle guard blocked at an edge turns on the spot toward a
// side with floor. Never asks for a motion.
morvek_assets::Result<behavior::Decision> steer(int32_t dx, int32_t dz, const Parameters& params,
                                                const math::Math& math);

}  // namespace morvek_core::morvek2::ai::steering
