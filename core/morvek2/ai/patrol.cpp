#include "core/morvek2/ai/patrol.h"

namespace morvek_core::morvek2::ai::patrol {

namespace {

// Only the low byte of a layout turn code counts; 3 and unknown codes turn
// nowhere.
Turn layout_turn(int32_t code) {
    switch (code & 0xFF) {
        case 1: return Turn::Left;
        case 2: return Turn::Right;
        case 4: return Turn::Back;
        default: return Turn::None;
    }
}

}  // namespace

Patrol Patrol::create(std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints,
                      const morvek_core::math::Vector3<int32_t>& position) {
    Patrol patrol;
    if (waypoints.empty()) return patrol;
    patrol.route.reserve(waypoints.size() + 1);
    for (const auto& w : waypoints)
        patrol.route.push_back({w.x, w.z, layout_turn(w.code), static_cast<int16_t>(w.wait)});
    patrol.route.push_back({position.x, position.z, Turn::None, kClosingPause});
    return patrol;
}

std::vector<std::pair<int32_t, int32_t>> Patrol::waypoints() const {
    std::vector<std::pair<int32_t, int32_t>> points;
    points.reserve(route.size());
    for (const Waypoint& w : route) points.emplace_back(w.x, w.z);
    return points;
}

}  // namespace morvek_core::morvek2::ai::patrol
