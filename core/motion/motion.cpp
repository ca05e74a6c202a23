/*
 * Finds the clip for an action and plays it into the pose, one update at a time. Selecting a clip
 * loads count from its sweep and clears loops. From then on the sign of count steers play_sampled:
 * negative blends the pose toward frame 0, zero or more samples that frame. A clip must be
 * selected before the first play call, and a blend starts from whatever the pose still holds.
 */
#include "core/motion/motion.h"

#include <algorithm>

#include "assets/wrap.h"

namespace morvek_core::motion {

using morvek_assets::Error;
using morvek_assets::fail;
namespace wrap = morvek_assets::wrap;

namespace {

// With duplicate ids the first clip in the list wins.
std::optional<size_t> clip_with_id(int16_t id, std::span<const Clip> clips) {
    const auto found = std::find_if(clips.begin(), clips.end(), [id](const Clip& c) { return c.id == id; });
    if (found == clips.end()) return std::nullopt;
    return size_t(found - clips.begin());
}

// The clip of the list's first pair for the action; later pairs never count.
std::optional<size_t> registered(int16_t action, std::span<const MotionRegistration> list,
                                 std::span<const Clip> clips) {
    const auto pair =
        std::find_if(list.begin(), list.end(), [action](const MotionRegistration& r) { return r.action == action; });
    if (pair == list.end() || clips.empty()) return std::nullopt;
    return clip_with_id(pair->clip, clips);
}

Error not_selected() { return fail("Motion not selected"); }

}  // namespace

int16_t normalize_angle(int16_t angle) {
    // Both corrections move toward zero, and at most one applies: 10000 becomes 5904, and the
    // remainder makes it 1808. A second call can change a result again, since 2904 would become
    // -1192.
    int32_t v = angle;
    if (v > 2048) v -= 4096;
    if (v < -2048) v += 4096;
    return wrap::to_i16(wrap::rem32(v, 4096));
}

Result<Motion> Motion::create(std::span<const morvek_assets::model::Part> parts) {
    Motion motion;
    motion.pose = MORVEK_TRY(Pose::create(parts));
    return motion;
}

std::optional<size_t> Motion::clip_index(int16_t action, std::span<const MotionRegistration> own,
                                         std::span<const MotionRegistration> common, std::span<const Clip> clips) {
    if (auto index = registered(action, own, clips)) return index;
    return registered(action, common, clips);
}

ClipChange Motion::change(int16_t requested, std::span<const MotionRegistration> own,
                          std::span<const MotionRegistration> common, std::span<const Clip> clips) {
    // Asking for the current action again does not restart its clip, so callers may repeat the
    // request every update.
    if (requested == action) return ClipChange::Unchanged;
    const auto index = clip_index(requested, own, common, clips);
    if (!index) return ClipChange::Missing;
    action = requested;
    (void)select_clip(*index, clips);  // the lookup's index lies inside the list
    return ClipChange::Changed;
}

Result<ClipChange> Motion::change_clip(int16_t requested, size_t index, std::span<const Clip> clips) {
    if (requested == action) return ClipChange::Unchanged;
    // Checked before action is stored, so a refused index leaves the motion as it was. A bad index
    // with the current action is still Unchanged, not an error.
    if (index >= clips.size()) return not_selected();
    action = requested;
    (void)select_clip(index, clips);
    return ClipChange::Changed;
}

Status Motion::select_clip(size_t index, std::span<const Clip> clips) {
    if (index >= clips.size()) return not_selected();
    clip = index;
    // A sweep of -8 gives eight blend updates before frame 0 is sampled; zero or more starts
    // sampling at that frame at once.
    count = wrap::to_i8(clips[index].sweep);
    loops = 0;
    // Blending moves along the plain difference of two angles. An old angle of 4000 would turn
    // almost a full circle to reach 0; as -96 it takes the short way.
    for (auto& r : pose.rotations) r = r.map(normalize_angle);
    return {};
}

Result<int16_t> Motion::play_sampled(std::span<const Clip> clips, const Basis& basis, bool sampled,
                                     Sampler sampler, PoseMemo* memo) {
    // Tested before the clip, so a frozen motion returns 0 whatever list is passed.
    if (loops < 0) return int16_t(0);
    if (!clip || *clip >= clips.size()) return not_selected();
    const Clip& c = clips[*clip];

    const auto advance = [&] {
        count = wrap::add16(count, 1);
        // The duration is itself a played frame: with duration 10, count runs from 0 to 10, eleven
        // updates a loop. A negative count merely climbs toward 0 here.
        if (count > c.duration) {
            count = 0;
            loops = wrap::add16(loops, 1);
        }
        return count;
    };
    if (!sampled) return advance();

    // Model parts beyond the clip's bones keep their rotation.
    const size_t n = std::min(c.bones.size(), pose.rotations.size());
    if (n == 0) return fail("Selected motion has no model parts");
    const auto animated = [this](size_t j) { return (mask >> (j % 32)) & 1u; };
    // The root track's height is a 4.12 fraction of the model's own, so one
    // clip serves models of different heights.
    const auto root_target = [&](const Value& v) {
        // A y of 2048 with a root_height of -600 gives -300; x and z pass unscaled.
        return Vector3<int32_t>{v.x, wrap::sar32(wrap::mul32(v.y, pose.root_height), 12), v.z};
    };

    // Every sample of the frame at once, where the memo has them: the same
    // values, and no error among them.
    const auto remembered = [&](int16_t time) -> const PoseMemo::Frame* {
        // The memo stands in for `sample` only; with another sampler every value is computed by
        // that sampler.
        if (!memo || sampler != &sample) return nullptr;
        return memo->frame(c, time, basis);
    };
    if (count >= 0) {
        if (const PoseMemo::Frame* frame = remembered(count)) {
            if (animated(0)) pose.translations[0] = root_target(frame->root);
            for (size_t j = 0; j < n; ++j)
                if (animated(j)) pose.rotations[j] = frame->bones[j];
        } else {
            // An error returns before advance, so the next call tries the same frame again.
            if (animated(0))
                pose.translations[0] = root_target(MORVEK_TRY(sampler(c.root, count, c.duration, basis)));
            for (size_t j = 0; j < n; ++j)
                if (animated(j)) pose.rotations[j] = MORVEK_TRY(sampler(c.bones[j], count, c.duration, basis));
        }
        if (c.duration == 0) {
            // A one-frame clip is shown once, then the motion freezes.
            count = 0;
            // The check at the top of play_sampled sees this and leaves the pose alone until
            // select_clip sets loops back to 0.
            loops = -1;
            return int16_t(0);
        }
        return advance();
    }

    // Blending into frame 0: each update covers 1/d of what is left, so the
    // last step (d = 1) lands on it exactly.
    const int32_t d = -int32_t(count);
    // From 0 to 10 with four updates left, the steps give 2, 4, 7 and 10: what the division drops
    // is made up by later steps. The divisor is at least 1 because count is negative here.
    const auto toward = [d](int32_t from, int32_t to) {
        return wrap::add32(from, wrap::div32(wrap::sub32(to, from), d));
    };
    const PoseMemo::Frame* start = remembered(0);
    if (animated(0)) {
        const auto target = root_target(start ? start->root : MORVEK_TRY(sampler(c.root, 0, c.duration, basis)));
        auto& t = pose.translations[0];
        t = {toward(t.x, target.x), toward(t.y, target.y), toward(t.z, target.z)};
    }
    for (size_t j = 0; j < n; ++j) {
        if (!animated(j)) continue;
        const Value target = start ? start->bones[j] : MORVEK_TRY(sampler(c.bones[j], 0, c.duration, basis));
        auto& r = pose.rotations[j];
        r = {wrap::to_i16(toward(r.x, target.x)), wrap::to_i16(toward(r.y, target.y)),
             wrap::to_i16(toward(r.z, target.z))};
    }
    // No wrap check is needed, since a blend ends at 0 at the latest; the next sampled update then
    // plays frame 0 itself.
    count = wrap::add16(count, 1);
    return count;
}

Result<int16_t> Motion::play(std::span<const Clip> clips, const Basis& basis, bool sampled) {
    return play_sampled(clips, basis, sampled, sample);
}

Result<int16_t> Motion::step(std::span<const Clip> clips, const Basis& basis) {
    return play_sampled(clips, basis, true, sample);
}

Result<int16_t> Motion::step_scalar(std::span<const Clip> clips, const Basis& basis) {
    return play_sampled(clips, basis, true, sample_scalar);
}

}  // namespace morvek_core::motion
