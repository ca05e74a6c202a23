// The actors' root rotations, which a standing actor keeps update after
// update, remembered by their angles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::world {

// An actor's root rotation from its angles, under the math tables the memo
// holds (so they cannot change while it remembers; others forget
// everything). Not state and changes no result: equal to any other memo; a
// copy (and an assigned memo) starts empty.
class RotationMemo {
public:
    RotationMemo() = default;
    RotationMemo(const RotationMemo&) {}
    RotationMemo& operator=(const RotationMemo&) {
        entries_.clear();
        tables_.reset();
        return *this;
    }
    bool operator==(const RotationMemo&) const { return true; }

    // `math.rotate_yxz(angles)` for the actor at `slot`, held by the memo
    // until it is next asked: read where it lies, it is not first copied out
    // in parts and read back whole.
    const math::Rotation& rotation(size_t slot, const math::Vector3<int16_t>& angles, const math::Math& math) {
        // Read in the caller: a standing actor's angles are the ones held.
        if (tables_ == math.shared_tables() && slot < entries_.size()) {
            const Entry& e = entries_[slot];
            if (e.turned && e.angles == angles) return e.rotation;
        }
        return turn(slot, angles, math);
    }

private:
    const math::Rotation& turn(size_t slot, const math::Vector3<int16_t>& angles, const math::Math& math);

    struct Entry {
        bool turned = false;
        math::Vector3<int16_t> angles{};
        math::Rotation rotation{};
    };

    std::shared_ptr<const math::MathTables> tables_;
    std::vector<Entry> entries_;
};

}  // namespace morvek_core::morvek2::world
