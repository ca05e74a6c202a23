/*
 * Maps the nearest threat distance to an indicator state, measures the NPC's distance to the
 * player and presses the decided buttons. finish sets the indicator and then goes through
 * complete, so perception.nearest_distance must be current before it runs; complete alone leaves
 * the indicator as it was.
 */
#include "core/morvek2/ai/entry.h"

#include "assets/wrap.h"
#include "core/morvek2/ai/runtime_reactions.h"

namespace morvek_core::morvek2::ai::entry {

namespace {

namespace w = morvek_assets::wrap;

constexpr int32_t kRadarSpan = 24000;
constexpr int32_t kRadarStep = 240;
constexpr int32_t kFarAxis = 32766;

}  // namespace

status::Ki radar(int32_t d) {
    if (d == 0) return status::ki::Spotted{};
    if (d < -kRadarSpan) return status::ki::Searching{};
    if (d < 0) return status::ki::Suspicious{};
    // A distance of 1 gives 23999 / 240 = 99 and 23760 gives 240 / 240 = 1, so the level fits its
    // byte; 23761 is already Clear.
    if (d <= kRadarSpan - kRadarStep) {
        // Unsigned 16-bit division, as the indicator's level byte takes it.
        const uint16_t level = uint16_t(uint16_t(w::to_u16(kRadarSpan - d)) / uint16_t(kRadarStep));
        return status::ki::Nearby{uint8_t(level)};
    }
    return status::ki::Clear{};
}

int32_t player_distance(const runtime::Reactions& reactions, const runtime::Facts& facts) {
    const auto& npc = reactions.agent.actor.position;
    const int32_t dx = w::sub32(facts.player_position.x, npc.x);
    const int32_t dz = w::sub32(facts.player_position.z, npc.z);
    auto far = [](int32_t v) { return v > kFarAxis || v < -kFarAxis; };
    // Within this limit dx * dx + dz * dz is at most 2147221512, which fits a signed 32-bit value.
    if (far(dx) || far(dz)) return perception::kNobodyNear;
    const int32_t dy = w::sub32(facts.player_position.y, npc.y);
    const int32_t sum = w::add32(w::add32(w::mul32(dx, dx), w::mul32(dz, dz)), w::mul32(dy, dy));
    if (sum == 0) return 0;
    return reactions.assets.math.length({dx, dy, dz});
}

uint16_t finish(runtime::Reactions& reactions, Global& global, uint16_t buttons) {
    global.radar = radar(global.perception.nearest_distance);
    return complete(reactions, buttons);
}

uint16_t complete(runtime::Reactions& reactions, uint16_t buttons) {
    reactions.agent.actor.pad.update(buttons);
    return buttons;
}

}  // namespace morvek_core::morvek2::ai::entry
