// How the stage objects' and scenery's events reach the world during the
// environment phase: an alarm they raise is taken here, every other event
// goes on to the inner sink.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <variant>

#include "assets/result.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/environment/environment.h"

namespace morvek_core::morvek2::world {

template <class S>
concept EnvironmentSink = requires(S& sink, const environment::Event& event) {
    { sink.emit(event) } -> std::same_as<morvek_assets::Status>;
};

// The alarm's counter for an environment alert of `kind`: half the
// difficulty's raise for kind 1, three quarters for kind 2, whole otherwise,
// the 16-bit value shifted unsigned.
morvek_assets::Result<int16_t> alert_counter(const std::array<int16_t, 3>& alert_raise, uint8_t difficulty,
                                             uint8_t kind);

// The environment phase's sink: `Alert` sets the AI's global alarm at the
// alert's place, the rest goes to `inner`.
template <EnvironmentSink Inner>
struct AlertEvents {
    ai::runtime::System& ai;
    const std::array<int16_t, 3>& alert_raise;  // the combat rules'
    uint8_t difficulty = 1;
    Inner& inner;

    morvek_assets::Status emit(const environment::Event& event) {
        const auto* alert = std::get_if<environment::event::Alert>(&event);
        if (!alert) return inner.emit(event);
        const int16_t counter = MORVEK_TRY(alert_counter(alert_raise, difficulty, alert->kind));
        ai.global.perception.alert = ai::status::Alert{counter, alert->position};
        return {};
    }
};

}  // namespace morvek_core::morvek2::world
