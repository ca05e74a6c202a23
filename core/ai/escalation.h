// Escalation of encounters ("damage_escalation" in settings.json): a guard
// who finds the player again hits harder. The reader keeps the values as
// given; they are clamped when applied to a game.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::ai::escalation {

// Active when both values are above 0.
struct Settings {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Settings";

    uint16_t increment = 0;  // extra damage per encounter after the first, percent
    uint16_t maximum = 100;  // the largest extra damage, percent

    MORVEK_FIELDS(increment, maximum)
    bool operator==(const Settings&) const = default;

    // Lowers increment to 100 and maximum to 400.
    void validate();
};

// One guard's count of findings. The default is a new actor's record, and
// resetting it means returning to exactly that.
struct Encounters {
    uint16_t detections = 0;  // stays at 65535, never wraps
    bool ready = true;        // the next finding counts

    void reset() { *this = Encounters{}; }

    // A blow's amount raised by `count` encounters at `step` percent each,
    // up to `maximum` percent.
    static int16_t damage(uint16_t count, int16_t amount, uint16_t step, uint16_t maximum);

    MORVEK_FIELDS(detections, ready)
    bool operator==(const Encounters&) const = default;
};

}  // namespace morvek_core::ai::escalation
