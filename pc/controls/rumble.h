// Controller vibration: the effect that plays on the active gamepad and
// what the controls remember of it. An effect is one or two motors, each
// with a magnitude and an envelope in the gamepad layer's ticks of 50 ms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "pc/controls/gamepad.h"

namespace morvek_pc::controls::rumble {

inline constexpr uint32_t kTickMs = 50;

enum class Motor : uint8_t { Strong, Weak };
MORVEK_ENUM_NAMES(Motor, "Strong", "Weak")

// One motor's part of an effect, in ticks from the effect's start.
struct BaseEffect {
    Motor motor = Motor::Strong;
    uint16_t magnitude = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t attack = 0;  // envelope rising from 0 over the first ticks
    uint32_t fade = 0;    // and falling to 0 over the last
    MORVEK_FIELDS(motor, magnitude, start, length, attack, fade)
    bool operator==(const BaseEffect&) const = default;
};

struct Effect {
    std::vector<BaseEffect> motors;
    uint32_t ticks = 0;   // one play
    bool repeat = false;  // plays without end
    MORVEK_FIELDS(motors, ticks, repeat)
    bool operator==(const Effect&) const = default;
};

// An effect started on a gamepad; dropping it stops the vibration.
struct Playing {
    Effect effect;
    gamepad::Id gamepad = 0;
    MORVEK_FIELDS(effect, gamepad)
    bool operator==(const Playing&) const = default;
};

// The second game's motor values with which the running effect started.
struct NativeMotors {
    gamepad::Id gamepad = 0;
    uint16_t small = 0;
    uint16_t large = 0;
    MORVEK_FIELDS(gamepad, small, large)
    bool operator==(const NativeMotors&) const = default;
};

struct State {
    std::optional<Playing> effect;
    std::optional<NativeMotors> native;
    std::optional<std::string> vibration_error;  // of the last effect refused
    MORVEK_FIELDS(effect, native, vibration_error)
    bool operator==(const State&) const = default;
};

}  // namespace morvek_pc::controls::rumble
