/*
 * Builds a pose from a model's parts and turns its local transforms into scene models or world
 * matrices. Parents are held as positions in the part list, and a parent may stand after its
 * child, so bind and matrices cannot rely on list order. The parent links must stay in range and
 * free of loops: create ensures this for a new pose, validate checks it for a decoded one.
 */
#include "core/motion/pose.h"

#include <algorithm>
#include <utility>


namespace morvek_core::motion {

using morvek_assets::fail;

namespace {

// Whether following parents from some part never reaches a root; every
// parent must lie inside the list.
bool has_loop(const std::vector<std::optional<size_t>>& parents) {
    enum : uint8_t { kUnseen, kOnPath, kDone };
    std::vector<uint8_t> mark(parents.size(), kUnseen);
    std::vector<size_t> path;
    for (size_t start = 0; start < parents.size(); ++start) {
        path.clear();
        std::optional<size_t> at = start;
        // The walk ends at a root, at a part an earlier walk finished, or at a part of this same
        // walk; only the last is a loop. Each part is marked once, so the cost stays linear.
        while (at && mark[*at] == kUnseen) {
            mark[*at] = kOnPath;
            path.push_back(*at);
            at = parents[*at];
        }
        if (at && mark[*at] == kOnPath) return true;
        // Without this, a second child reaching the same parent would look like a loop.
        for (size_t p : path) mark[p] = kDone;
    }
    return false;
}

}  // namespace

Result<Pose> Pose::create(std::span<const morvek_assets::model::Part> parts) {
    // Part numbers with their first position, for the parent lookup.
    std::vector<std::pair<int16_t, size_t>> numbers;
    numbers.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) numbers.emplace_back(parts[i].number, i);
    // Equal numbers sort by position, so a search from position 0 finds the first. Numbers 5, 3, 5
    // sort to (3,0+1), (5,0), (5,2), and parent 5 resolves to position 0.
    std::sort(numbers.begin(), numbers.end());

    Pose pose;
    pose.parents.reserve(parts.size());
    for (const auto& part : parts) {
        if (part.parent < 0) {
            pose.parents.emplace_back();
            continue;
        }
        const auto found = std::lower_bound(numbers.begin(), numbers.end(), std::pair<int16_t, size_t>(part.parent, 0));
        // The search stops at the next larger number when the wanted one is absent, hence the
        // second test.
        if (found == numbers.end() || found->first != part.parent) return fail("Missing model parent");
        pose.parents.emplace_back(found->second);
    }
    if (has_loop(pose.parents)) return fail("Cyclic model hierarchy");

    pose.translations.reserve(parts.size());
    for (const auto& part : parts)
        pose.translations.push_back({int32_t(part.offset[0]), int32_t(part.offset[1]), int32_t(part.offset[2])});
    pose.rotations.assign(parts.size(), Vector3<int16_t>{});
    pose.root_height = parts.empty() ? int16_t(0) : parts.front().offset[1];
    return pose;
}

Matrix Pose::local(size_t part, const math::Math& math) const {
    return Matrix{math.rotate_yxz(rotations[part]), translations[part]};
}

std::vector<size_t> Pose::bind(scene::Scene& scene, std::optional<size_t> parent, const math::Math& math) const {
    std::vector<size_t> models;
    models.reserve(parents.size());
    for (size_t j = 0; j < parents.size(); ++j) models.push_back(scene.add(parent, local(j, math)));
    // A second pass, because a parent's model may not exist yet while the first is adding. Root
    // parts stay under `parent`.
    for (size_t j = 0; j < parents.size(); ++j)
        if (parents[j]) scene.models[models[j]].parent = models[*parents[j]];
    return models;
}

Status Pose::publish(scene::Scene& scene, std::span<const size_t> models, const math::Math& math, uint32_t mask,
                     size_t count, const PoseMemo::Frame* frame) const {
    const size_t sampled = frame ? frame->bones.size() : 0;
    const auto* const bones = frame ? frame->bones.data() : nullptr;
    const auto* const turned = frame ? frame->rotations.data() : nullptr;
    const auto* const angles = rotations.data();
    return write(
        scene, models, math, mask, count, [angles](size_t j) { return angles[j]; },
        [=](size_t j, const Vector3<int16_t>& a) -> const math::Rotation* {
            // A blend or another writer may have moved the angles away from the frame, so a
            // prebuilt rotation counts only where they are equal. The bound comes first, and
            // without a frame it is 0, so the null pointers are never read.
            return j < sampled && a == bones[j] ? &turned[j] : nullptr;
        });
}

std::vector<Matrix> Pose::matrices(const math::Math& math, const Matrix& root) const {
    const size_t n = parents.size();
    std::vector<Matrix> out(n);
    std::vector<bool> known(n, false);
    size_t left = n;
    // Parents listed first finish in one pass; three parts in a chain, each before its parent,
    // take three. The limit of n ends the work even if the links form a loop.
    for (size_t pass = 1; pass <= n && left > 0; ++pass) {
        for (size_t j = 0; j < n; ++j) {
            if (known[j]) continue;
            const auto& parent = parents[j];
            if (parent && (*parent >= n || !known[*parent])) continue;
            out[j] = Matrix::compose(parent ? out[*parent] : root, local(j, math));
            known[j] = true;
            --left;
        }
    }
    return out;
}

Status Pose::validate() const {
    if (rotations.size() != translations.size() || parents.size() != translations.size())
        return fail("Pose lists differ in length");
    // Must precede has_loop, which uses each parent as an index unchecked.
    for (const auto& parent : parents)
        if (parent && *parent >= parents.size()) return fail("Pose parent outside its parts");
    if (has_loop(parents)) return fail("Cyclic model hierarchy");
    return {};
}

}  // namespace morvek_core::motion
