/*
 * Samples every track of a clip once for each requested time and hands the stored result back on
 * later requests. frame() returns null until use() has supplied a clip list and the math; after
 * that it looks a frame up by the clip's position and the time, and samples on a miss. last()
 * repeats what the latest frame() call returned, including null. Frame pointers hold only until
 * the memo forgets, which can happen inside a later frame() call.
 */
#include "core/motion/pose_memo.h"

namespace morvek_core::motion {

namespace {

// Far more than the frames of every clip a mission's cast plays; past it the
// memo starts again rather than grow without end.
constexpr size_t kMaxFrames = 1 << 16;

}  // namespace

void PoseMemo::use(const std::shared_ptr<const std::vector<morvek_assets::motion::Clip>>& clips,
                   const math::Math& math) {
    if (clips == clips_ && math_ && math.shared_tables() == math_->shared_tables()) return;
    clips_ = clips;
    math_ = math;
    forget();
}

void PoseMemo::forget() {
    frames_.clear();
    by_clip_.clear();
    last_ = nullptr;
}

const PoseMemo::Frame* PoseMemo::frame(const morvek_assets::motion::Clip& clip, int16_t time, const Basis& basis) {
    last_ = nullptr;
    if (!clips_ || clips_->empty() || !math_ || &basis != &math_->tables().motion_basis) return nullptr;
    const auto* first = clips_->data();
    if (&clip < first || &clip >= first + clips_->size()) return nullptr;
    // Looked up by place, not hashed: the whole cast asks every update.
    if (time < 0 || time > clip.duration) return nullptr;
    const size_t index = size_t(&clip - first);
    if (index < by_clip_.size() && size_t(time) < by_clip_[index].size()) {
        if (const Frame* known = by_clip_[index][size_t(time)]) return last_ = known;
    }

    Frame made;
    auto root = sample(clip.root, time, clip.duration, basis);
    if (!root.ok()) return nullptr;
    made.root = *root;
    made.bones.reserve(clip.bones.size());
    made.rotations.reserve(clip.bones.size());
    for (const auto& track : clip.bones) {
        auto value = sample(track, time, clip.duration, basis);
        if (!value.ok()) return nullptr;
        made.bones.push_back(*value);
        made.rotations.push_back(math_->rotate_yxz(*value));
    }
    // This must come before `times` is taken, because forgetting also empties by_clip_, and a
    // reference into it would dangle.
    if (frames_.size() >= kMaxFrames) forget();
    if (by_clip_.size() <= index) by_clip_.resize(clips_->size());
    auto& times = by_clip_[index];
    // Both ends count: a duration of 30 needs 31 places.
    if (times.empty()) times.resize(size_t(clip.duration) + 1);
    frames_.push_back(std::move(made));
    return last_ = times[size_t(time)] = &frames_.back();
}

const PoseMemo::Frame* PoseMemo::last(const math::Math& math) const {
    if (!math_ || math.shared_tables() != math_->shared_tables()) return nullptr;
    return last_;
}

}  // namespace morvek_core::motion
