// The sky group of the graphics settings (key "sky"): the optional moving
// sun and moon cycle, and the visual clock that drives it. The clock is
// presentation only; the game never reads it.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::sky {

struct Sky {
    bool enabled = false;
    uint16_t time = 720;  // minutes after midnight the clock starts at
    uint16_t speed = 0;   // game minutes per second of play
    uint16_t sun = 100;   // percent
    uint16_t moon = 25;   // percent
    uint16_t day_ambient = 65;
    uint16_t night_ambient = 30;
    uint16_t heading = 0;  // degrees
    uint16_t relighting = 90;

    MORVEK_FIELDS(enabled, time, speed, sun, moon, day_ambient, night_ambient, heading, relighting)
    static constexpr bool json_defaults = true;
    bool operator==(const Sky&) const = default;

    // Wraps the clock time and the heading, clamps the rest; never fails.
    void validate();
};

// The running sky clock, owned and advanced by the game view once per
// displayed frame. It follows the game's update counter, never wall time,
// so a paused game holds it and a rewind restarts it.
struct Clock {
    bool running = false;
    uint16_t started_at = 0;  // the `time` the clock was started with
    uint64_t update = 0;      // the update counter at the last advance
    double minutes = 0;       // after midnight, below 1440

    MORVEK_FIELDS(running, started_at, update, minutes)
    bool operator==(const Clock&) const = default;

    // Brings the clock up to `update`, the game's update counter.
    void advance(const Sky& sky, uint64_t update);
};

}  // namespace morvek_pc::settings::sky
