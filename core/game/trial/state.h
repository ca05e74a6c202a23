// The runtime state of a tile mission (a mission made with the game's
// mission editor): where it stands, the clock it shows, the penalties seen
// so far and the one-update cue and notice the host reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/fields.h"

namespace morvek_core::game::trial {

enum class Reason : uint8_t { PlayerDown, ProtectedDied, Spotted, TimeUp };
MORVEK_ENUM_NAMES(Reason, "PlayerDown", "ProtectedDied", "Spotted", "TimeUp")

namespace phase {
struct Running {
    static constexpr std::string_view variant_name = "Running";
    MORVEK_NO_FIELDS()
    bool operator==(const Running&) const = default;
};
struct Cleared {
    static constexpr std::string_view variant_name = "Cleared";
    uint16_t timer = 0;  // updates since the result began
    MORVEK_FIELDS(timer)
    bool operator==(const Cleared&) const = default;
};
struct Failed {
    static constexpr std::string_view variant_name = "Failed";
    Reason reason = Reason::PlayerDown;
    uint16_t timer = 0;
    MORVEK_FIELDS(reason, timer)
    bool operator==(const Failed&) const = default;
};
}  // namespace phase

using Phase = std::variant<phase::Running, phase::Cleared, phase::Failed>;

// A cue the host plays after the update.
struct Signal {
    size_t cue = 0;
    bool flag = false;

    MORVEK_FIELDS(cue, flag)
    bool operator==(const Signal&) const = default;
};

// A message the host shows while it lasts.
struct Notice {
    std::string text;
    uint16_t updates = 0;

    MORVEK_FIELDS(text, updates)
    bool operator==(const Notice&) const = default;
};

struct State {
    Phase phase = phase::Running{};
    int32_t final_clock = 0;     // the clock as the running phase last kept it
    std::optional<size_t> focus;  // the actor the camera follows after an objective test
    int16_t remaining = -1;      // enemies still standing
    std::optional<Signal> signal;
    std::optional<Notice> notice;
    // The last seen criticals, murders, friend hits and times found.
    std::array<int16_t, 4> baselines{};
    std::optional<std::array<int16_t, 2>> plate;  // column and row of the plate that fired last

    MORVEK_FIELDS(phase, final_clock, focus, remaining, signal, notice, baselines, plate)
    bool operator==(const State&) const = default;
};
MORVEK_CODEC_COMPILED(State)

}  // namespace morvek_core::game::trial
