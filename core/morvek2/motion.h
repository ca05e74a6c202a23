// The motion player of a second-game actor: the pose, the clip that plays,
// its frame, and one track per animated joint. It advances one frame per
// update, blending into a newly selected clip over the clip's blend frames
// (negative frames), and can lay a second clip over some joints. Clips come
// from the shared clip map, action codes become clip numbers through the
// registry's actor definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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
#include "core/motion/pose_memo.h"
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

// A track's value at a frame of its clip, remembered: a standing cast plays
// the same loops again and again, and outside blending and still clips that
// value depends on the clip's keys, the frame and the basis alone. Clips are
// known by number within the one shared clip map the memo holds (`use`), so
// the map cannot change while it remembers; the basis is the one of the math
// tables it holds. Either changing forgets everything; a failed sample is not
// kept. Each joint value keeps its rotation beside it, and the memo the last
// value it gave for each joint of a pose, for publishing that pose. Not state
// and changes no result: equal to any other memo, and a copy (and an
// assigned memo) starts empty.
class TrackMemo {
public:
    struct Cell {
        morvek_core::motion::Value value;
        math::Rotation rotation;  // Math::rotate_yxz() of `value`
    };

    TrackMemo() = default;
    TrackMemo(const TrackMemo&) {}
    TrackMemo& operator=(const TrackMemo&) {
        forget();
        return *this;
    }
    bool operator==(const TrackMemo&) const { return true; }

    // The clip map and the math the next samples are taken with.
    void use(const std::shared_ptr<const Clips>& clips, const math::Math& math) {
        if (clips != clips_ || !math_ || math.shared_tables() != math_->shared_tables()) take(clips, math);
    }
    // Whether the samples of `clips` with `basis` can be remembered.
    bool holds(const Clips& clips, const Basis& basis) const;
    // The track's value at `frame` (0 or more) with neither blending nor a
    // still clip, as the player samples it: none past the clip's end; the
    // sample's failure is returned and not kept. Only for what `holds`.
    Result<const Cell*> sample(const Track& track, int16_t frame, const Clips& clips, const Basis& basis);
    // What sample() gives when the cell is already taken from the clip
    // sampled last, read where it lies; null for anything else, which
    // sample() answers.
    const Cell* known(const Track& track, int16_t frame) const {
        if (last_ == nullptr || last_clip_ != track.clip || frame < 0 || frame > last_->clip->frames) return nullptr;
        const size_t column = track.joint ? *track.joint + 1 : 0;
        if (column >= last_->tracks) return nullptr;
        const size_t at = size_t(frame) * last_->tracks + column;
        return last_->known[at] ? &last_->cells[at] : nullptr;
    }
    // The clip numbered `number` of `clips`, read through the entry it
    // samples into; null for a clip the map lacks. Only for what `holds`.
    const morvek_assets::morvek2::motions::Clip* clip(int16_t number, const Clips& clips) {
        if (last_ != nullptr && last_clip_ == number) return last_->clip;
        const Entry* e = entry(number, clips);
        return e ? e->clip : nullptr;
    }
    // Notes `cell` as what part `part` of the pose being made was given.
    void give(size_t part, const Cell& cell) {
        if (part >= given_.size()) given_.resize(part + 1);
        given_[part] = &cell;
    }
    // The cells given last, part by part (null where none was), for
    // publishing with `math`; empty for other math than the held one. A
    // cell stays where it is until the memo forgets.
    std::span<const Cell* const> given(const math::Math& math) const {
        if (!math_ || math.shared_tables() != math_->shared_tables()) return {};
        return given_;
    }

private:
    struct Entry {
        const morvek_assets::morvek2::motions::Clip* clip = nullptr;
        size_t tracks = 0;         // the root's, then one per joint
        std::vector<Cell> cells;   // frame by frame, track by track
        std::vector<uint8_t> known;
    };
    void forget();
    void take(const std::shared_ptr<const Clips>& clips, const math::Math& math);
    Entry* entry(int16_t clip, const Clips& clips);

    std::shared_ptr<const Clips> clips_;
    std::optional<math::Math> math_;
    std::map<int16_t, Entry> entries_;
    int16_t last_clip_ = 0;
    Entry* last_ = nullptr;
    std::vector<const Cell*> given_;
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
    // stopped. A failed sample leaves the joints before it updated. A memo
    // that holds the clips and the basis answers the samples it can.
    Result<int16_t> advance(const Clips& clips, const Basis& basis, bool apply, TrackMemo* memo = nullptr);
    // Plays the action's clip on the joints of `mask` over the running
    // motion, which keeps its clip, action, frame and loops; whether a clip
    // was laid over, and its number (0 when none).
    Result<std::pair<bool, int16_t>> overlay(int16_t action, uint32_t mask, int16_t kind, const Registry& registry,
                                             const Clips& clips);
    // The root translation into the first joint node, then the pose into the
    // first `count` nodes for the joints that have tracks, as Pose::publish()
    // writes it with the motion's mask; each joint's angles are its pose's plus its entry of `overrides` (none past their
    // end), and a joint whose angles equal those of its cell in `given`
    // takes the rotation kept there.
    Status publish(scene::Scene& scene, std::span<const size_t> joints, size_t count, const math::Math& math,
                   std::span<const TrackMemo::Cell* const> given = {},
                   std::span<const math::Vector3<int16_t>> overrides = {}) const;
    // The pose of the joints of `mask` below `count` alone, with `overrides`
    // added as publish() adds them, whether or not they have tracks.
    Status publish_joints(scene::Scene& scene, std::span<const size_t> joints, size_t count, const math::Math& math,
                          uint32_t mask, std::span<const math::Vector3<int16_t>> overrides) const;

private:
    Status update_pose(const Clips& clips, const Basis& basis, bool blending, bool still, TrackMemo* memo);
    Status update_remembered(const Clips& clips, const Basis& basis, TrackMemo& memo);
};

}  // namespace morvek_core::morvek2::motion
