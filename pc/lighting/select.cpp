/*
 * Turns the candidate lights into the frame's final list. The movable light goes in first, then
 * the nearest transients, then the nearest lamps and fires together in whatever room is left, so
 * steady lights are the ones dropped when space runs short.
 */
#include "pc/lighting/select.h"

#include <algorithm>
#include <compare>
#include <utility>

#include "pc/settings/graphics.h"

namespace morvek_pc::lighting {

namespace {

float distance2(const Point& a, const Point& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void sort_nearest(std::vector<Source>& sources, const Point& reference) {
    if (sources.size() < 2) return;
    // Keys once per source; the sort then moves indices, not labels.
    thread_local std::vector<std::pair<float, uint32_t>> keys;
    // The buffer outlives the call to reuse its memory, so the previous call's keys must go first.
    keys.clear();
    for (size_t i = 0; i < sources.size(); ++i)
        keys.emplace_back(distance2(sources[i].light.position, reference), uint32_t(i));
    // strong_order ranks even not-a-number distances, which a plain less-than would not order
    // consistently; equal distances keep their incoming order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
    std::vector<Source> sorted;
    sorted.reserve(sources.size());
    // Each index occurs once in the keys, so no source is moved from twice.
    for (const auto& key : keys) sorted.push_back(std::move(sources[key.second]));
    sources = std::move(sorted);
}

std::vector<Source> select(const settings::Lighting& settings, const Point& reference, std::optional<Point> movable,
                           Candidates candidates) {
    std::vector<Source> out;
    if (!settings.enabled || settings.count == 0) return out;
    const float range = float(settings.radius) * 1000.0f;
    if (movable) out.push_back({"Movable light", Light{0, *movable, {1.0f, 0.88f, 0.7f}, range, false}});

    std::vector<Source> working;
    if (settings.lamps) {
        working = std::move(candidates.lamps);
        // Lamp radii are scaled relative to a setting of 12: a setting of 6 gives range 6000 and
        // halves them.
        const float scale = range / 12000.0f;
        for (Source& lamp : working) lamp.light.radius *= scale;
    }
    if (settings.fires) {
        working.reserve(working.size() + candidates.fires.size());
        std::move(candidates.fires.begin(), candidates.fires.end(), std::back_inserter(working));
    }
    sort_nearest(working, reference);
    if (settings.fires) {
        sort_nearest(candidates.transients, reference);
        const size_t n = std::min(candidates.transients.size(), kTransients);
        std::move(candidates.transients.begin(), candidates.transients.begin() + ptrdiff_t(n), std::back_inserter(out));
    }
    // The inner min keeps the unsigned subtraction from wrapping to a huge room.
    const size_t room = kMaxSources - std::min(out.size(), kMaxSources);
    const size_t n = std::min(working.size(), room);
    std::move(working.begin(), working.begin() + ptrdiff_t(n), std::back_inserter(out));
    return out;
}

}  // namespace morvek_pc::lighting
