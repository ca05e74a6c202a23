// The AI system's per-frame globals: the perception state, the indicator
// shown this frame and the last, and what the player's decision stores; the
// pad entry points that set the indicator and press a decision's buttons.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/ai/perception.h"
#include "core/morvek2/ai/status.h"

namespace morvek_core::morvek2::ai::runtime {
struct Facts;
struct Reactions;
}  // namespace morvek_core::morvek2::ai::runtime

namespace morvek_core::morvek2::ai::entry {

// A new world starts with the indicator at `Suspicious` over a clear one.
struct Global {
    perception::Global perception;
    status::Ki radar = status::ki::Suspicious{};
    status::Ki previous_radar = status::ki::Clear{};
    uint16_t player_held = 0;    // the player's buttons, stored at its decision
    int16_t rotation_phase = 0;  // 4096ths of a turn; advanced by every fighter

    MORVEK_FIELDS(perception, radar, previous_radar, player_held, rotation_phase)
    bool operator==(const Global&) const = default;
};

// The indicator for the frame's closest threat: `Spotted` at 0, `Searching`
// below -24000, `Suspicious` from -24000 below 0, `Nearby` (24000 - d) / 240
// up to 23760, `Clear` beyond.
status::Ki radar(int32_t nearest_distance);

// How far the deciding NPC stands from the player: 2147483647 when more than
// 32766 apart on x or z, else the table length of the 32-bit square sum.
int32_t player_distance(const runtime::Reactions& reactions, const runtime::Facts& facts);
// The indicator from `nearest_distance`, then `complete`; the buttons.
uint16_t finish(runtime::Reactions& reactions, Global& global, uint16_t buttons);
// Presses the buttons on the NPC's pad; the buttons.
uint16_t complete(runtime::Reactions& reactions, uint16_t buttons);

// What the decision frame asks of its reactions record: the idle decision,
// the sight test, and the actors by index that corpse discovery and the ally
// target search look at.
template <class R>
concept Reactions = requires(R& r, combat::Context& context, Global& global, size_t index) {
    { r.idle(context, global) } -> std::same_as<morvek_assets::Result<uint16_t>>;
    { r.sight(context) } -> std::same_as<morvek_assets::Result<int16_t>>;
    r.corpses();
    r.nearest_target(index);
};

}  // namespace morvek_core::morvek2::ai::entry
