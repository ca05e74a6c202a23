// What the player pressed in the last 20 seconds of play, with the game as
// it was just before each update, for diagnostic reports.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "pc/diagnostics/recent/recent.h"

#include <nlohmann/json_fwd.hpp>

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::window::diagnostics {

// One update as it was just before it ran. The fields are declared in the
// order of its JSON object.
struct Input {
    uint64_t tick_before = 0;
    int32_t clock_before = 0;
    uint32_t rng_before = 0;
    uint16_t buttons = 0;  // the pad mask given to the update
    std::array<int32_t, 3> player_position{};
    int16_t player_health = 0;
    int32_t alert = 0;
    int32_t strain = 0;

    MORVEK_FIELDS(tick_before, clock_before, rng_before, buttons, player_position, player_health, alert, strain)
    bool operator==(const Input&) const = default;
};

struct RecentInputs {
    uint64_t stage_id = 0;  // the game's stage at the latest record
    morvek_pc::diagnostics::recent::Recent<Input> recent;

    // Adds the record of the coming update; a new stage or a tick that did
    // not advance starts the queue over first.
    void record(const morvek_core::game::Game& game, uint16_t pad);
    // {"stage_id", "scene" (null before the first record), "inputs"}.
    nlohmann::ordered_json json_write() const;
    bool operator==(const RecentInputs&) const = default;
};

}  // namespace morvek_pc::window::diagnostics
