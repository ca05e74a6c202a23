/*
 * Plays motion clips on a pose and writes the pose to the scene. Selecting a clip sets a negative
 * frame that counts up to 0 while the pose blends towards the clip's first keys; after that
 * advance() samples the tracks frame by frame. Each track names its own clip, which lets overlay()
 * mix two clips under one frame counter. TrackMemo is an optional store of sampled values and
 * their rotations, used only for the very clips and basis it was given. The publish methods read
 * the pose and leave the motion unchanged.
 */
#include "core/morvek2/motion.h"

#include <algorithm>

#include "assets/format.h"
#include "assets/wrap.h"

namespace morvek_core::morvek2::motion {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::morvek2::motions::Clip;
using morvek_assets::motion::Key;
using morvek_assets::wrap::add16;
using morvek_assets::wrap::add32;
using morvek_assets::wrap::div32;
using morvek_assets::wrap::rem32;
using morvek_assets::wrap::sar32;
using morvek_assets::wrap::sub32;
using morvek_assets::wrap::to_i16;
using Value = morvek_core::motion::Value;

namespace {

// The index wraps at 32, so joint 33 shares bit 1. Bit 0 serves both the root and joint 0, and bit
// 31, which keeps the root's x and z, is also that of joint 31.
constexpr bool bit(uint32_t mask, size_t k) { return (mask >> (k % 32)) & 1u; }

// Within a half turn: a magnitude past 2048 loses a turn towards zero, then
// the remainder of a turn keeps the sign.
int16_t in_range(int16_t angle) {
    // For example 3000 becomes -1096, the same direction, and 2048 itself stays.
    int32_t a = angle;
    if (a > 2048) a -= 4096;
    if (a < -2048) a += 4096;
    return int16_t(rem32(a, 4096));
}

// A step of the blend: the remaining distance over the frames left.
int32_t blend(int32_t current, int32_t target, int16_t frame) {
    // The frame must be negative, as zero would divide by zero. From 0 to 100 starting at frame
    // -4, the steps give 25, 50, 75 and 100: at frame -1 the divisor is 1, so the blend lands
    // exactly on the target.
    return add32(current, div32(sub32(target, current), -int32_t(frame)));
}

// The value a track gives at the frame: its first key while blending or
// for a still clip, nothing past the clip's end.
Result<std::optional<Value>> track_value(const Track& track, const Clips& clips, bool blending, bool still,
                                         int16_t frame, const Basis& basis) {
    // The clip is looked up per track because an overlay can leave tracks of different clips side
    // by side.
    const auto found = clips.find(track.clip);
    if (found == clips.end()) return fail("Missing Morvek 2 motion");
    const Clip& clip = found->second;
    const std::vector<Key>* keys = &clip.root;
    if (track.joint) {
        if (*track.joint >= clip.joints.size()) return fail("Missing Morvek 2 joint track");
        keys = &clip.joints[*track.joint];
    }
    if (blending || still) {
        if (keys->empty()) return fail("Empty Morvek 2 track");
        const auto& v = keys->front().value;
        return std::optional<Value>(Value{v[0], v[1], v[2]});
    }
    // The frame runs by the length of the selected clip, so a track from a shorter clip can be
    // past its end. No value then means the pose keeps what it had.
    if (frame > clip.frames) return std::optional<Value>();
    const Value value =
        MORVEK_TRY(morvek_core::motion::sample_with(*keys, frame, clip.frames, basis, morvek_core::motion::evaluate));
    return std::optional<Value>(value);
}

}  // namespace

// Everything goes together: last_ points into entries_, and the entries point at clips that clips_
// keeps alive.
void TrackMemo::forget() {
    entries_.clear();
    last_ = nullptr;
    clips_.reset();
    math_.reset();
    given_.clear();
}

// The old entries must go first, since their cells were sampled from the previous clips and basis.
void TrackMemo::take(const std::shared_ptr<const Clips>& clips, const math::Math& math) {
    forget();
    clips_ = clips;
    math_ = math;
}

bool TrackMemo::holds(const Clips& clips, const Basis& basis) const {
    // Compares addresses, not contents, so an equal but separate set of clips does not match and
    // advance() then works without the memo.
    return clips_ && math_ && clips_.get() == &clips && &math_->tables().motion_basis == &basis;
}

TrackMemo::Entry* TrackMemo::entry(int16_t number, const Clips& clips) {
    // Tracks of one pose mostly share a clip, so remembering the last entry saves a search per
    // track.
    if (last_ != nullptr && last_clip_ == number) return last_;
    auto at = entries_.find(number);
    if (at == entries_.end()) {
        const auto found = clips.find(number);
        if (found == clips.end()) return nullptr;
        const Clip& clip = found->second;
        Entry e;
        e.clip = &clip;
        e.tracks = clip.joints.size() + 1;
        // One row per frame from 0 to the last inclusive, one column per track: 20 frames and 15
        // joints need 21 * 16 = 336 cells. A negative length is treated as 0. The cells are filled
        // only when sample() first needs them.
        const size_t cells = (size_t(std::max<int16_t>(clip.frames, 0)) + 1) * e.tracks;
        e.cells.resize(cells);
        e.known.resize(cells);
        at = entries_.emplace(number, std::move(e)).first;
    }
    last_clip_ = number;
    last_ = &at->second;
    return last_;
}

Result<const TrackMemo::Cell*> TrackMemo::sample(const Track& track, int16_t frame, const Clips& clips,
                                                 const Basis& basis) {
    Entry* e = entry(track.clip, clips);
    if (e == nullptr) return fail("Missing Morvek 2 motion");
    const Clip& clip = *e->clip;
    // Column 0 is the root and joint k is column k + 1, so with 16 tracks joint 3 at frame 2 is
    // cell 2 * 16 + 4 = 36.
    const size_t column = track.joint ? *track.joint + 1 : 0;
    if (column >= e->tracks) return fail("Missing Morvek 2 joint track");
    // A null cell is a normal answer, matching the missing value of track_value(); only a negative
    // frame or missing data is an error.
    if (frame > clip.frames) return static_cast<const Cell*>(nullptr);
    if (frame < 0) return fail("Animation time outside clip");
    const size_t at = size_t(frame) * e->tracks + column;
    Cell& cell = e->cells[at];
    if (!e->known[at]) {
        const std::vector<Key>& keys = track.joint ? clip.joints[*track.joint] : clip.root;
        cell.value =
            MORVEK_TRY(morvek_core::motion::sample_with(keys, frame, clip.frames, basis, morvek_core::motion::evaluate));
        // Needs the math stored by take(); advance() ensures that by dropping a memo whose holds()
        // is false.
        cell.rotation = math_->rotate_yxz(cell.value);
        // Set last, so a cell whose sampling failed stays unknown and is tried again.
        e->known[at] = 1;
    }
    return &cell;
}

Result<Motion> Motion::create(std::span<const morvek_assets::model::Part> parts) {
    Motion motion;
    motion.pose = MORVEK_TRY(Pose::create(parts));
    return motion;
}

// The lookup comes before any change, so a missing clip leaves the motion as it was.
Status Motion::select_clip(int16_t action_code, int16_t number, const Clips& clips) {
    const auto found = clips.find(number);
    if (found == clips.end()) return fail(format("Missing Morvek 2 motion {}", number));
    const Clip& selected = found->second;
    const size_t n = std::min(selected.joints.size(), pose.rotations.size());

    action = action_code;
    clip = number;
    // A blend of 4 starts at frame -4 and blends through -1; a blend of 0 starts directly on the
    // clip's first frame.
    frame = to_i16(-int32_t(selected.blend));
    loops = 0;
    mask |= kKeepRootOffset;

    tracks.clear();
    tracks.reserve(n + 1);
    // The root comes first, so joint k is always at tracks[k + 1]; the pose updates and overlay()
    // rely on this.
    tracks.push_back({number, std::nullopt});
    for (size_t k = 0; k < n; ++k) tracks.push_back({number, k});

    for (size_t k = 0; k < n; ++k) {
        auto& r = pose.rotations[k];
        // blend() works on plain numbers. An angle of 4100 heading for 4 would spin back a whole
        // turn; reduced to 4 here, it stays put.
        r = {in_range(r.x), in_range(r.y), in_range(r.z)};
    }
    return {};
}

Result<std::optional<int16_t>> Motion::select(int16_t action_code, int16_t kind, const Registry& registry,
                                              const Clips& clips) {
    // An action code of -1 restarts the current clip. Having no clip is not an error: the result
    // is empty and nothing changes.
    const std::optional<int16_t> number = action_code == -1 ? clip : registry.clip(kind, action_code);
    if (!number) return std::optional<int16_t>();
    MORVEK_TRY(select_clip(action_code, *number, clips));
    return number;
}

Status Motion::update_pose(const Clips& clips, const Basis& basis, bool blending, bool still, TrackMemo* memo) {
    // The memo holds sampled frames only, while blending and still clips read the first key
    // directly.
    if (memo != nullptr && !blending && !still && frame >= 0) return update_remembered(clips, basis, *memo);
    auto& root = pose.translations;
    if (bit(mask, 0)) {
        if (tracks.empty()) return fail("Missing Morvek 2 root track");
        const std::optional<Value> value = MORVEK_TRY(track_value(tracks[0], clips, blending, still, frame, basis));
        // A pose without parts has no root to move.
        if (value && !root.empty()) {
            // Only the height is scaled to the model, with 4096 as one: a root_height of 2048
            // turns y = 100 into 50.
            const int32_t target[3] = {value->x, sar32(int32_t(value->y) * pose.root_height, 12), value->z};
            int32_t* current[3] = {&root[0].x, &root[0].y, &root[0].z};
            for (size_t c = 0; c < 3; ++c)
                *current[c] = blending ? blend(*current[c], target[c], frame) : target[c];
        }
    }
    // Runs after the root track is applied and undoes its sideways part. It does not depend on bit
    // 0, so it also clears an offset left from earlier.
    if (!blending && !still && !bit(mask, 31) && !root.empty()) {
        root[0].x = 0;
        root[0].z = 0;
    }
    // The track list includes the root, hence the minus one, and the pose may have fewer joints
    // than the clip.
    const size_t joints = std::min(tracks.empty() ? size_t(0) : tracks.size() - 1, pose.rotations.size());
    for (size_t k = 0; k < joints; ++k) {
        if (!bit(mask, k)) continue;
        const std::optional<Value> value = MORVEK_TRY(track_value(tracks[k + 1], clips, blending, still, frame, basis));
        if (!value) continue;
        auto& r = pose.rotations[k];
        if (blending)
            r = {to_i16(blend(r.x, value->x, frame)), to_i16(blend(r.y, value->y, frame)),
                 to_i16(blend(r.z, value->z, frame))};
        else
            r = *value;
    }
    return {};
}

// update_pose() at a frame of the clip, neither blending nor still: each
// track's cell read where the memo holds it, sampled into it otherwise.
Status Motion::update_remembered(const Clips& clips, const Basis& basis, TrackMemo& memo) {
    const auto cell_of = [&](const Track& track) -> Result<const TrackMemo::Cell*> {
        if (const TrackMemo::Cell* known = memo.known(track, frame)) return known;
        return memo.sample(track, frame, clips, basis);
    };
    auto& root = pose.translations;
    if (bit(mask, 0)) {
        if (tracks.empty()) return fail("Missing Morvek 2 root track");
        const TrackMemo::Cell* cell = MORVEK_TRY(cell_of(tracks[0]));
        // A pose without parts has no root to move.
        if (cell && !root.empty()) {
            const Value& value = cell->value;
            root[0] = {value.x, sar32(int32_t(value.y) * pose.root_height, 12), value.z};
        }
    }
    // The blending and still checks of update_pose() are not repeated, because that method calls
    // this one only when both are false.
    if (!bit(mask, 31) && !root.empty()) {
        root[0].x = 0;
        root[0].z = 0;
    }
    const size_t joints = std::min(tracks.empty() ? size_t(0) : tracks.size() - 1, pose.rotations.size());
    for (size_t k = 0; k < joints; ++k) {
        if (!bit(mask, k)) continue;
        const TrackMemo::Cell* cell = MORVEK_TRY(cell_of(tracks[k + 1]));
        if (!cell) continue;
        // Notes which cell the joint's angles came from, so that its ready rotation can be reused
        // when the pose is written.
        memo.give(k, *cell);
        pose.rotations[k] = cell->value;
    }
    return {};
}

Result<int16_t> Motion::advance(const Clips& clips, const Basis& basis, bool apply, TrackMemo* memo) {
    // A negative loop count marks a finished motion, which stays finished until a clip is selected
    // again.
    if (loops < 0) return int16_t(-1);
    if (!clip) return fail("Morvek 2 motion not selected");
    // A memo taken for other clips or another basis is ignored for this call rather than refilled.
    if (memo != nullptr && !memo->holds(clips, basis)) memo = nullptr;
    // The memo's entry for the clip answers where the map would be searched.
    const Clip* playing = nullptr;
    if (memo != nullptr) {
        playing = memo->clip(*clip, clips);
    } else {
        const auto found = clips.find(*clip);
        if (found != clips.end()) playing = &found->second;
    }
    if (playing == nullptr) return fail("Missing Morvek 2 motion");
    const int16_t duration = playing->frames;
    if (apply) {
        const bool blending = frame < 0;
        const bool still = duration == 0;
        MORVEK_TRY(update_pose(clips, basis, blending, still, memo));
        // The wrap below adds one in this same call, making it -1, so a still clip is finished
        // once its pose has been applied. Starting from -1 would end at 0 and play on. Without
        // `apply` this mark is not set.
        if (still && !blending) loops = -2;
    }
    frame = add16(frame, 1);
    // The last frame is played too: a duration of 20 takes 21 updates, from 0 to 20. The value
    // returned is the frame to be played next, not the one just applied.
    if (frame > duration) {
        frame = 0;
        loops = add16(loops, 1);
    }
    return frame;
}

Result<std::pair<bool, int16_t>> Motion::overlay(int16_t action_code, uint32_t overlay_mask, int16_t kind,
                                                 const Registry& registry, const Clips& clips) {
    const std::optional<int16_t> number = action_code == -1 ? clip : registry.clip(kind, action_code);
    if (!number) return std::pair<bool, int16_t>(false, 0);

    // select_clip() is used just to build the new track list; the playback state it resets is put
    // back afterwards, so the base clip goes on at its own frame without a new blend.
    std::vector<Track> saved = tracks;
    const std::optional<int16_t> saved_clip = clip;
    const int16_t saved_action = action, saved_frame = frame, saved_loops = loops;
    MORVEK_TRY(select_clip(action_code, *number, clips));
    clip = saved_clip;
    action = saved_action;
    frame = saved_frame;
    loops = saved_loops;

    if (tracks.size() >= 2)
        for (size_t j = 0; j + 1 < tracks.size() && j < saved.size(); ++j)
            if (!bit(overlay_mask, j == 0 ? 0 : j - 1)) tracks[j] = saved[j];
    return std::pair<bool, int16_t>(true, *number);
}

namespace {

// Pose::write() of `pose` with each joint's angles plus its override, a
// joint whose angles equal its given cell's taking the cell's rotation.
Status write_joints(const Pose& pose, scene::Scene& scene, std::span<const size_t> models, const math::Math& math,
                    uint32_t mask, size_t count, std::span<const TrackMemo::Cell* const> given,
                    std::span<const math::Vector3<int16_t>> overrides) {
    const Value* const angles = pose.rotations.data();
    const TrackMemo::Cell* const* const cells = given.data();
    const size_t sampled = given.size();
    const math::Vector3<int16_t>* const added = overrides.data();
    // Joints beyond the overrides keep their plain angles, so an empty span means no override.
    const size_t turned = std::min(overrides.size(), pose.rotations.size());
    return pose.write(
        scene, models, math, mask, count,
        [=](size_t j) {
            const Value angle = angles[j];
            if (j >= turned) return angle;
            return Value{to_i16(angle.x + added[j].x), to_i16(angle.y + added[j].y), to_i16(angle.z + added[j].z)};
        },
        [=](size_t j, const Value& angle) -> const math::Rotation* {
            const TrackMemo::Cell* cell = j < sampled ? cells[j] : nullptr;
            // Comparing the angles guards the shortcut: a joint turned by an override, or changed
            // since its cell was given, no longer matches and gets no ready rotation. An override
            // of zero still matches.
            return cell != nullptr && cell->value == angle ? &cell->rotation : nullptr;
        });
}

}  // namespace

Status Motion::publish(scene::Scene& scene, std::span<const size_t> joints, size_t count, const math::Math& math,
                       std::span<const TrackMemo::Cell* const> given,
                       std::span<const math::Vector3<int16_t>> overrides) const {
    if (count == 0 || joints.empty()) return {};
    if (joints[0] >= scene.models.size()) return fail("Missing coordinate");
    if (!pose.translations.empty()) {
        scene::Model& model = scene.models[joints[0]];
        model.local.translation = pose.translations[0];
        model.tick = 0;
    }
    // Joints without a track are left out by limiting the count, so nothing is written before a
    // clip is selected apart from the root's translation.
    const size_t animated = tracks.empty() ? 0 : tracks.size() - 1;
    return write_joints(pose, scene, joints, math, mask, std::min(count, animated), given, overrides);
}

Status Motion::publish_joints(scene::Scene& scene, std::span<const size_t> joints, size_t count,
                              const math::Math& math, uint32_t only,
                              std::span<const math::Vector3<int16_t>> overrides) const {
    // Leaves the root's translation alone and passes no cells, so no ready rotation is used;
    // `only` takes the place of the motion's own mask.
    return write_joints(pose, scene, joints, math, only, count, {}, overrides);
}

}  // namespace morvek_core::morvek2::motion
