// The motion player of an animated model: which action it performs, which
// clip of the mission's list plays it, how far that clip has run and how
// often it has looped, and the pose the clip is sampled into once per update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/executable_tables.h"
#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "core/motion/pose.h"
#include "core/motion/pose_memo.h"
#include "core/motion/sampling.h"

namespace morvek_core::motion {

using morvek_assets::executable::MotionRegistration;
using morvek_assets::motion::Clip;

// The result of selecting a clip by action.
enum class ClipChange : uint8_t {
    Missing,    // no clip plays the action; nothing changed
    Unchanged,  // the action was already current; nothing changed
    Changed,    // a clip was selected
};

struct Motion {
    int16_t action = -1;          // high byte: the actor state; -1 before the first change
    std::optional<size_t> clip;   // into the mission's clip list
    int16_t count = 0;            // the next sample's frame; negative: blend updates left
    int16_t loops = 0;            // wraps since the clip was selected; negative freezes
    uint32_t mask = 0xFFFFFFFFu;  // part j animates when bit j mod 32 is set; bit 0 also the root
    int16_t mode = 0;             // flags the actor logic keeps here; never read by the player
    Pose pose;

    MORVEK_FIELDS(action, clip, count, loops, mask, mode, pose)
    bool operator==(const Motion&) const = default;

    // A motion with no clip over the model's rest pose; fails as Pose::create.
    static Result<Motion> create(std::span<const morvek_assets::model::Part> parts);

    // The clip that plays `action`: the first pair for it in the own list
    // when its clip exists, else the first pair in the common list.
    static std::optional<size_t> clip_index(int16_t action, std::span<const MotionRegistration> own,
                                            std::span<const MotionRegistration> common, std::span<const Clip> clips);

    // Selects the clip of `action` unless it is already current.
    ClipChange change(int16_t action, std::span<const MotionRegistration> own,
                      std::span<const MotionRegistration> common, std::span<const Clip> clips);
    // The same for a clip the caller has looked up. The index may come from
    // stored data, so one past the list is "Motion not selected".
    Result<ClipChange> change_clip(int16_t action, size_t clip, std::span<const Clip> clips);
    // Makes a clip current without changing `action`; errors as change_clip.
    Status select_clip(size_t clip, std::span<const Clip> clips);

    // Advances one update and, with `sampled`, samples the clip into the
    // pose; the new `count`, 0 when frozen. A sampling error leaves the parts
    // written so far and the counters as they were. Samples of `sample`
    // come from `memo` where it holds them, with the same result.
    Result<int16_t> play_sampled(std::span<const Clip> clips, const Basis& basis, bool sampled, Sampler sampler,
                                 PoseMemo* memo = nullptr);
    Result<int16_t> play(std::span<const Clip> clips, const Basis& basis, bool sampled);
    Result<int16_t> step(std::span<const Clip> clips, const Basis& basis);
    Result<int16_t> step_scalar(std::span<const Clip> clips, const Basis& basis);
};

// A pose angle as selecting a clip leaves it: a turn added or taken away
// beyond half a turn, then the remainder of a turn with the angle's sign.
// Values from -2048 to 2048 stay; 7000 becomes 2904, as the console has it.
int16_t normalize_angle(int16_t angle);

}  // namespace morvek_core::motion
