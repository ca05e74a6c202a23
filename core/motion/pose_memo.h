// The samples of a clip's frame remembered across updates: a standing cast
// plays the same idle loops again and again, and every sample of a frame
// depends on the clip's keys, the frame and the basis alone. The rotation of
// each sampled angle is kept beside it for publishing the pose. A clip is
// known by its address, which names one clip only while the list lives
// unchanged, so the memo holds the shared, immutable clip list and the math
// tables it samples with (`use`) and forgets every frame when either
// changes. A frame with a failing sample is not kept. Never saved and
// changes no result: equal to any other memo, and a copy starts empty.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "assets/motion/clip.h"
#include "core/math/math.h"
#include "core/motion/sampling.h"

namespace morvek_core::motion {

class PoseMemo {
public:
    // What motion::sample() gives for each track of one clip at one time.
    struct Frame {
        Value root;
        std::vector<Value> bones;
        std::vector<math::Rotation> rotations;  // Math::rotate_yxz() of each of `bones`
    };

    PoseMemo() = default;
    PoseMemo(const PoseMemo&) {}
    PoseMemo& operator=(const PoseMemo&) { return *this; }
    bool operator==(const PoseMemo&) const { return true; }

    // The clip list and the math the next frames are sampled with.
    void use(const std::shared_ptr<const std::vector<morvek_assets::motion::Clip>>& clips, const math::Math& math);

    // motion::sample() of every track of `clip` at `time` with `basis`;
    // none for a clip outside the held list, a basis other than the held
    // tables' one, a time outside the clip's frames, or a sample that fails
    // (the caller samples itself and meets the error).
    const Frame* frame(const morvek_assets::motion::Clip& clip, int16_t time, const Basis& basis);

    // The frame handed out last, for publishing the pose it gave with the
    // math of `math`; none where that is other than the held math, before
    // any frame or after the memo forgot.
    const Frame* last(const math::Math& math) const;

private:
    void forget();

    std::shared_ptr<const std::vector<morvek_assets::motion::Clip>> clips_;
    std::optional<math::Math> math_;
    // The frames made, where they stay put, and per clip of the list the
    // frame of each time from 0 to the clip's duration (none: not made).
    std::deque<Frame> frames_;
    std::vector<std::vector<const Frame*>> by_clip_;
    const Frame* last_ = nullptr;
};

}  // namespace morvek_core::motion
