// The vibration group of the settings (top-level key "vibration"): the
// overall controller vibration strength and a strength per rumble cause,
// which together scale every rumble request the game makes.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "assets/fields.h"
#include "core/effects/rumble.h"

namespace morvek_pc::settings::vibration {

using morvek_core::effects::RumbleAction;

struct Vibration {
    uint16_t overall = 100;  // percent, 0 switches rumble off; key "intensity"
    // Percent per cause; only the causes that were set, a missing one counts
    // as 100.
    std::map<RumbleAction, uint16_t> actions;

    // `intensity` is both the overall key and the per-cause lookup.
    template <class Self, class V>
    static void fields(Self& self, V&& v) {
        v("intensity", self.overall);
        v("actions", self.actions);
    }
    static constexpr std::string_view json_name = "Vibration";
    static constexpr bool json_defaults = true;
    bool operator==(const Vibration&) const = default;

    // Lowers the overall and every stored percentage to 200; adds and
    // removes no cause.
    void validate();

    // The percentage stored for the cause, or 100.
    uint16_t intensity(RumbleAction action) const;

    // The factor a rumble request of the cause is scaled by: overall times
    // the cause's percentage over 10000, in floats; 1.0 with the defaults.
    float gain(RumbleAction action) const;
};

}  // namespace morvek_pc::settings::vibration
