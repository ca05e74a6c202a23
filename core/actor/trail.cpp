/*
 * Records where a blade's two ends are at each active step and reports what drawing the ribbon
 * costs. World and screen histories move together under one count, so an index means the same
 * moment in both. Inactive steps only lower the count, which drops the oldest entry first.
 */
#include "core/actor/trail.h"

#include "assets/format.h"
#include "core/visibility.h"

namespace morvek_core::actor::trail {

Status Trail::validate() const {
    if (count > kMaxCount)
        return morvek_assets::fail(morvek_assets::format("Trail count {} above {}", count, kMaxCount));
    return {};
}

Trail Trail::make(size_t model, const morvek_assets::weapon::Hitbox& hitbox) {
    Trail t;
    t.model = model;
    t.ends = {hitbox.trail_from, hitbox.trail_to};
    return t;
}

std::array<Vector3<int32_t>, 2> world_pair(const Matrix& m, const std::array<Point, 2>& ends) {
    const auto a = m.transform({ends[0][0], ends[0][1], ends[0][2]});
    const auto b = m.transform({ends[1][0], ends[1][1], ends[1][2]});
    return {a, b};
}

std::array<ScreenPoint, 2> screen_pair(const Matrix& view, const std::array<Point, 2>& ends) {
    const visibility::Screen a = visibility::project(view, ends[0]);
    const visibility::Screen b = visibility::project(view, ends[1]);
    return {ScreenPoint{a.screen_x(), a.screen_y()}, ScreenPoint{b.screen_x(), b.screen_y()}};
}

Result<uint32_t> Trail::draw(scene::Scene& scene, const Matrix& view, bool active) {
    if (!active) {
        if (count > 0) --count;
        // Segments join neighbouring entries, so there is one fewer: a count falling from 4 to 3
        // costs 2 * 52 = 104.
        return count == 0 ? 0u : kSegmentBytes * uint32_t(count - 1);
    }
    // Looked up before anything is modified, so an error leaves the history intact.
    const Matrix blade = MORVEK_TRY(scene.world(model));
    count = count + 1 < kMaxCount ? count + 1 : kMaxCount;
    // Runs from the oldest entry down, so none is overwritten before it has been copied.
    for (size_t i = count - 1; i > 0; --i) {
        screen[i] = screen[i - 1];
        world[i] = world[i - 1];
    }
    world[0] = world_pair(blade, ends);
    const Matrix eye = Matrix::compose(view, blade);
    screen[0] = screen_pair(eye, ends);
    // A zero depth makes the cost 0, though the history has already advanced.
    depth = uint16_t((visibility::project(eye, Point{0, 0, 0}).sz >> 2) & 0x3FFF);
    return depth == 0 ? 0u : kSegmentBytes * uint32_t(count - 1);
}

}  // namespace morvek_core::actor::trail
