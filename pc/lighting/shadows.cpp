/*
 * Carries shadow slots from one frame to the next in two passes over the same list. Slots already
 * held first look for their light by position, then lights among the first `shadowed` still
 * without a slot take the empty ones. The slots are the only state kept between calls, so updates
 * must come once per frame and in frame order.
 */
#include "pc/lighting/shadows.h"

#include <algorithm>

namespace morvek_pc::lighting::shadows {

namespace {

float distance2(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Steps of a sixth miss the ends by a rounding; a fade that close to them
// has arrived.
constexpr float kArrived = 1e-5f;

float faded(float fade, float step) {
    const float f = std::clamp(fade + step, 0.0f, 1.0f);
    return f < kArrived ? 0.0f : f > 1.0f - kArrived ? 1.0f : f;
}

}  // namespace

std::vector<Assignment> Selection::update(std::span<const Light> lights, size_t considered, size_t shadowed,
                                          std::optional<float> elapsed) {
    considered = std::min(considered, lights.size());
    std::vector<Assignment> result(considered);
    const size_t previous = slots.size();
    slots.resize(shadowed);
    // One frame counts for at most 0.1 s, so a long stall moves a fade by a third at most. At 0.05
    // s the step is about 0.167, and six such frames complete a fade.
    const float g = elapsed ? std::min(0.1f, std::max(0.0f, *elapsed)) / 0.3f : 1.0f;
    if (considered == 0) {
        std::fill(slots.begin(), slots.end(), std::nullopt);
        return result;
    }
    for (size_t j = 0; j < slots.size(); ++j) {
        std::optional<Slot>& slot = slots[j];
        if (!slot) continue;
        std::optional<size_t> best;
        float nearest = 0;
        for (size_t i = 0; i < considered; ++i) {
            if (result[i]) continue;
            const float d2 = distance2(lights[i].position, slot->position);
            // Written as a negation so that a NaN distance is passed over too.
            if (!(d2 < kFollow2)) continue;
            if (!best || d2 < nearest) {
                best = i;
                nearest = d2;
            }
        }
        if (!best) {
            slot.reset();
            continue;
        }
        slot->position = lights[*best].position;
        // A light that fell behind the first `shadowed` keeps its slot while it fades out; the
        // slot is freed at 0.
        slot->fade = faded(slot->fade, *best < shadowed ? g : -g);
        if (!(slot->fade > 0)) {
            slot.reset();
            continue;
        }
        result[*best] = std::pair{uint32_t(j), slot->fade};
    }
    const float fresh = previous != 0 && elapsed ? g : 1.0f;
    for (size_t i = 0; i < std::min(considered, shadowed); ++i) {
        if (result[i]) continue;
        const auto empty = std::find(slots.begin(), slots.end(), std::nullopt);
        if (empty == slots.end()) break;
        *empty = Slot{lights[i].position, fresh};
        result[i] = std::pair{uint32_t(empty - slots.begin()), fresh};
    }
    return result;
}

}  // namespace morvek_pc::lighting::shadows
