// The local transform of every part of a hierarchical model: what the motion
// player writes each update, and what goes into the scene tree or straight
// into world matrices. It knows only the model's parts, the scene and the
// math tables, so actors, posed copies and the second game's rigs share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/motion/pose_memo.h"
#include "core/scene.h"

namespace morvek_core::motion {

using morvek_assets::Result;
using morvek_assets::Status;
using math::Matrix;
using math::Vector3;

struct Pose {
    std::vector<Vector3<int32_t>> translations;  // relative to the parent part
    std::vector<Vector3<int16_t>> rotations;     // angles (x, y, z)
    std::vector<std::optional<size_t>> parents;  // none for a root part
    int16_t root_height = 0;                     // the first part's y offset; scales the root motion

    MORVEK_FIELDS(translations, rotations, parents, root_height)
    bool operator==(const Pose&) const = default;

    // The rest pose of a model: parents linked by part number to the first
    // part carrying it, offsets as translations, no rotation. "Missing model
    // parent" (the first part in order with an unknown parent decides) or
    // "Cyclic model hierarchy".
    static Result<Pose> create(std::span<const morvek_assets::model::Part> parts);

    // One new scene model per part, in part order, under `parent` or under
    // its parent part's model; the indices of the new models.
    std::vector<size_t> bind(scene::Scene& scene, std::optional<size_t> parent, const math::Math& math) const;

    // Writes the local transforms of the parts below `count` whose mask bit
    // (part mod 32) is set into their models, marking each world matrix
    // stale; stops at the end of `models`. The list comes from stored
    // actors, so an index past the scene ("Missing coordinate") or a part
    // past the pose is refused before anything is written.
    // Rotations of angles equal to those of `frame` are taken from it.
    Status publish(scene::Scene& scene, std::span<const size_t> models, const math::Math& math, uint32_t mask,
                   size_t count, const PoseMemo::Frame* frame = nullptr) const;

    // The writer behind `publish`, for any source of angles: the parts as
    // `publish` picks them, each turned by `angles_of(j)` (the pose's angles
    // or others made from them), its rotation `known(j, angles)` where that
    // is one already built for those angles, else built here.
    template <class AnglesOf, class Known>
    Status write(scene::Scene& scene, std::span<const size_t> models, const math::Math& math, uint32_t mask,
                 size_t count, AnglesOf&& angles_of, Known&& known) const;

    // Every part's world matrix under `root`, without the scene; parts
    // listed before their parents take further passes.
    std::vector<Matrix> matrices(const math::Math& math, const Matrix& root) const;

    // A decoded pose keeps the invariants every operation relies on: one
    // length for the three lists, parents inside them, no parent loop.
    Status validate() const;

private:
    Matrix local(size_t part, const math::Math& math) const;
};

template <class AnglesOf, class Known>
Status Pose::write(scene::Scene& scene, std::span<const size_t> models, const math::Math& math, uint32_t mask,
                   size_t count, AnglesOf&& angles_of, Known&& known) const {
    const size_t end = std::min(count, models.size());
    const auto animated = [mask](size_t j) { return (mask >> (j % 32)) & 1u; };
    // The lengths read once: each would be a division by the record's size.
    const size_t in_scene = scene.models.size();
    const size_t in_pose = parents.size();
    const size_t* const numbers = models.data();
    for (size_t j = 0; j < end; ++j) {
        if (!animated(j)) continue;
        if (numbers[j] >= in_scene) return morvek_assets::fail("Missing coordinate");
        if (j >= in_pose) return morvek_assets::fail("Model part outside the pose");
    }
    // Read through plain pointers: the stores into the scene could
    // otherwise alias the lists' own, reloaded for every part.
    const auto all = scene.models.edits();
    const Vector3<int32_t>* const offsets = translations.data();
    for (size_t j = 0; j < end; ++j) {
        if (!animated(j)) continue;
        const Vector3<int16_t> angles = angles_of(j);
        // Written in place rather than through a whole new matrix: copying
        // the freshly built rotation stalls on its narrow stores.
        scene::Model& model = all[numbers[j]];
        if (const math::Rotation* built = known(j, angles))
            model.local.rotation = *built;
        else
            model.local.rotation = math.rotate_yxz(angles);
        model.local.translation = offsets[j];
        model.tick = 0;
    }
    return {};
}

}  // namespace morvek_core::motion
