// Controller vibration: the effect that plays on the active gamepad and
// what the controls remember of it. An effect is one or two motors, each
// with a magnitude and an envelope in the gamepad layer's ticks of 50 ms.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "core/effects/rumble.h"
#include "pc/controls/gamepad.h"

namespace morvek_pc::controls::rumble {

inline constexpr uint32_t kTickMs = 50;
// The second game's looping effect: both motors for this many ticks.
inline constexpr uint32_t kNativeTicks = 5;
// SDL ends a vibration after at most 65,535 ms: a send whose values hold
// on asks for this long and is renewed after kRenewMs.
inline constexpr uint32_t kLongestSend = 60000;
inline constexpr uint32_t kRenewMs = 30000;

// Milliseconds on some steady clock; the controls' clock is a parameter so
// that tests step it.
using Clock = std::function<uint64_t()>;
uint64_t steady_milliseconds();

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
    uint64_t started = 0;                // on the controls' clock
    std::array<uint16_t, 2> sent{};      // strong, weak, as last sent
    uint64_t sent_at = 0;
    bool open_ended = false;  // the last send holds until renewed
    bool finished = false;    // a one-shot effect past its end; (0, 0) sent
    MORVEK_FIELDS(effect, gamepad, started, sent, sent_at, open_ended, finished)
    bool operator==(const Playing&) const = default;
};

// The second game's pad motors as its session leaves them each frame.
struct MotorState {
    uint8_t small = 0;  // the small motor's switch, non-zero is on
    uint8_t large = 0;  // the large motor's strength
    std::optional<morvek_core::effects::RumbleAction> cause;  // none vibrates nothing
    MORVEK_FIELDS(small, large, cause)
    bool operator==(const MotorState&) const = default;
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

// A request's duration in updates of 1/30 s as ticks:
// ceil(ceil(n × 1000 / 30) / 50), 0 for 0.
uint32_t ticks(uint16_t updates);
// The main game's request at a gain: the strong motor for attack + fade + 1
// ticks with its envelope, the weak one for the first `attack` ticks when
// the pulse is not 0; played once. Magnitudes clamped to 0-65535.
Effect request(uint8_t strength, uint16_t pulse, uint16_t fade, float gain);
// The second game's motors: both for kNativeTicks, repeating.
Effect native(uint16_t small, uint16_t large);
// The strong and weak motor values at a tick of the effect; (0, 0) past the
// end of one that plays once.
std::array<uint16_t, 2> levels(const Effect& effect, uint64_t tick);
// The first tick after `tick` whose values differ (the end of a one-shot
// effect counts), none when they never change.
std::optional<uint64_t> next_change(const Effect& effect, uint64_t tick);

}  // namespace morvek_pc::controls::rumble
