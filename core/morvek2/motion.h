// The motion player of a second-game actor: the pose, the clip that plays,
// its frame, and one track per animated joint. It advances one frame per
// update, blending into a newly selected clip over the clip's blend frames
// (negative frames), and can lay a second clip over some joints. Clips come
// from the shared clip map, action codes become clip numbers through the
// registry's actor definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/motion/pose.h"
#include "core/motion/sampling.h"
#include "core/scene.h"

namespace morvek_core::morvek2::motion {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::morvek2::motions::Clips;
using morvek_assets::morvek2::registry::Registry;
using morvek_core::motion::Basis;
using morvek_core::motion::Pose;

// Mask bit 31 keeps the root track's horizontal offset.
inline constexpr uint32_t kKeepRootOffset = 0x80000000u;

struct Track {
    int16_t clip = 0;
    std::optional<size_t> joint;  // none for the root track

    MORVEK_FIELDS(clip, joint)
    bool operator==(const Track&) const = default;
};

struct Motion {
    int16_t action = -1;         // -1 before the first selection
    std::optional<int16_t> clip;
    int16_t frame = 0;           // negative while blending in
    int16_t loops = 0;           // passes played; negative stops playback
    uint32_t mask = 0xFFFFFFFFu;  // bit k (mod 32) lets joint k's track act; bit 0 the root's too
    Pose pose;
    std::vector<Track> tracks;   // the root track, then one per joint in joint order

    MORVEK_FIELDS(action, clip, frame, loops, mask, pose, tracks)
    bool operator==(const Motion&) const = default;

    // A player over the rest pose of the parts, nothing selected; the pose's
    // failure is returned.
    static Result<Motion> create(std::span<const morvek_assets::model::Part> parts);

    // Starts the clip from its blend-in, bringing the rotations it animates
    // within a half turn so that blending turns the short way; "Missing
    // Morvek 2 motion 123" leaves the player unchanged.
    Status select_clip(int16_t action, int16_t clip, const Clips& clips);
    // The clip of the action in the kind's definition (action -1 restarts
    // the current one), selected; none, with nothing changed, when the kind,
    // the action or (for -1) a current clip is missing.
    Result<std::optional<int16_t>> select(int16_t action, int16_t kind, const Registry& registry, const Clips& clips);
    // One frame, posing when `apply`; the new frame, or -1 once playback has
    // stopped. A failed sample leaves the joints before it updated.
    Result<int16_t> advance(const Clips& clips, const Basis& basis, bool apply);
    // Plays the action's clip on the joints of `mask` over the running
    // motion, which keeps its clip, action, frame and loops; whether a clip
    // was laid over, and its number (0 when none).
    Result<std::pair<bool, int16_t>> overlay(int16_t action, uint32_t mask, int16_t kind, const Registry& registry,
                                             const Clips& clips);
    // The root translation into the first joint node, then the pose into the
    // first `count` nodes for the joints that have tracks.
    Status publish(scene::Scene& scene, std::span<const size_t> joints, size_t count, const math::Math& math) const;

private:
    Status update_pose(const Clips& clips, const Basis& basis, bool blending, bool still);
};

}  // namespace morvek_core::morvek2::motion
