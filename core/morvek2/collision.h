// The second game's collision records that outlive a step. The AI system
// keeps the cover test's cache with its own state: whether a cover-class
// collider (an environment object without the frozen, 0x0200 or 0x0040
// bits) stands near a point, rescanned only every 64th frame, so between
// scans the enemy sight code reads the answer it cached even after the
// colliders moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/wrap.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::collision {

struct Cover {
    std::optional<size_t> excluded;  // slot the query ignores
    std::optional<size_t> cached;    // the cover slot of the last full scan, or none

    MORVEK_FIELDS(excluded, cached)
    bool operator==(const Cover&) const = default;

    static constexpr uint16_t kClassMask = 0x9240;
    static constexpr uint16_t kCoverClass = 0x1000;
    static constexpr uint32_t kRescanMask = 63;
    static constexpr int32_t kReach = 2000;  // exclusive, per axis

    // The first live slot of the collider table (its `slots`, the first
    // `count` live) within reach of `point` on every axis, scanned when
    // `frame` is a multiple of 64 and stored in `cached`; otherwise the
    // cached answer.
    template <class Table>
    std::optional<size_t> check(const Table& table, const math::Vector3<int32_t>& point, uint32_t frame) {
        if ((frame & kRescanMask) != 0) return cached;
        auto near = [](int32_t a, int32_t b) {
            const int32_t d = morvek_assets::wrap::sub32(a, b);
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
