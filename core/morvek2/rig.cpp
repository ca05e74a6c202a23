/*
 * Places an actor's body in the scene as a root node with the pose's joints bound below it, and
 * reads back where the root joint stands in the world. A rig holds node indices and no nodes, so
 * it has meaning only beside a scene with the same node layout.
 */
#include "core/morvek2/rig.h"

#include "core/morvek2/actor.h"

namespace morvek_core::morvek2::rig {

using morvek_assets::fail;

Rig Rig::bind(const actor::Actor& actor, scene::Scene& scene, const math::Math& math) {
    Rig rig;
    rig.root = scene.add(0, math::Matrix{math.rotate_yxz(actor.rotation), actor.position});
    rig.joints = actor.motion.pose.bind(scene, rig.root, math);
    return rig;
}

Result<math::Vector3<int32_t>> Rig::root_position(const actor::Actor& actor, scene::Scene& scene) const {
    if (joints.empty()) return fail("Missing Morvek 2 root joint");
    const auto& pose = actor.motion.pose;
    if (root >= scene.models.size() || joints[0] >= scene.models.size() || pose.translations.empty())
        return fail("Missing coordinate");
    const auto place = [&](size_t node, const math::Vector3<int32_t>& translation) {
        math::Matrix local = scene.models[node].local;
        local.translation = translation;
        scene.models[node].set_local(local);
    };
    // Both translations are written before the world query, which would otherwise answer from the
    // nodes' earlier places. The local rotations stay as they were.
    place(root, actor.position);
    place(joints[0], pose.translations[0]);
    const math::Matrix world = MORVEK_TRY(scene.world(joints[0]));
    return world.translation;
}

Status Rig::check(const scene::Scene& scene) const {
    const size_t nodes = scene.models.size();
    bool inside = root < nodes;
    for (const size_t joint : joints) inside = inside && joint < nodes;
    for (const auto& slot : attachments) inside = inside && (!slot || *slot < nodes);
    if (!inside) return fail("Invalid Morvek 2 rig");
    return {};
}

}  // namespace morvek_core::morvek2::rig
