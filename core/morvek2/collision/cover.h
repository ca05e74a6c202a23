// Whether a cover-class collider (an environment object without the frozen,
// 0x0200 or 0x0040 bits) stands near a point, rescanned only every 64th
// frame: between scans the enemy sight code reads the answer it cached, even
// after the colliders moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/wrap.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::collision {

struct Cover {
    std::optional<size_t> excluded;  // slot index the scan skips
    std::optional<size_t> cached;    // the last scan's cover slot

    MORVEK_FIELDS(excluded, cached)
    bool operator==(const Cover&) const = default;

    static constexpr uint16_t kClassMask = 0x9240;
    static constexpr uint16_t kCoverClass = 0x1000;
    static constexpr uint32_t kRescanMask = 63;
    static constexpr int32_t kReach = 2000;  // exclusive, per axis

    // The first live slot of `table` (its `slots`, `count` live) within
    // reach of `point` on every axis, scanned when `frame` is a multiple of
    // 64, otherwise the cached answer.
    template <class Table>
    std::optional<size_t> check(const Table& table, const math::Vector3<int32_t>& point, uint32_t frame) {
        if ((frame & kRescanMask) != 0) return cached;
        namespace w = morvek_assets::wrap;
        auto near = [](int32_t a, int32_t b) {
            const int32_t d = w::sub32(a, b);
            return d > -kReach && d < kReach;
        };
        cached.reset();
        for (size_t i = 0; i < table.count && i < table.slots.size(); ++i) {
            const auto& slot = table.slots[i];
            if (excluded == i || (slot.flags & kClassMask) != kCoverClass) continue;
            if (near(slot.position.x, point.x) && near(slot.position.z, point.z) &&
                near(slot.position.y, point.y)) {
                cached = i;
                break;
            }
        }
        return cached;
    }
};

}  // namespace morvek_core::morvek2::collision
