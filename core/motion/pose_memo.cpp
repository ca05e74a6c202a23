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
    last_ = nullptr;
}

const PoseMemo::Frame* PoseMemo::frame(const morvek_assets::motion::Clip& clip, int16_t time, const Basis& basis) {
    last_ = nullptr;
    if (!clips_ || clips_->empty() || !math_ || &basis != &math_->tables().motion_basis) return nullptr;
    const auto* first = clips_->data();
    if (&clip < first || &clip >= first + clips_->size()) return nullptr;
    const uint64_t key = uint64_t(&clip - first) << 16 | uint16_t(time);
    if (const auto found = frames_.find(key); found != frames_.end()) return last_ = &found->second;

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
    if (frames_.size() >= kMaxFrames) forget();
    return last_ = &frames_.emplace(key, std::move(made)).first->second;
}

const PoseMemo::Frame* PoseMemo::last(const math::Math& math) const {
    if (!math_ || math.shared_tables() != math_->shared_tables()) return nullptr;
    return last_;
}

}  // namespace morvek_core::motion
