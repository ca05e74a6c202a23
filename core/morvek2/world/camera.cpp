#include "assets/result.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;

namespace {

// The stealth-kill motions 2,336 to 2,351 frame the root joints.
constexpr int16_t kFramedRootMotions = 2336;

}  // namespace

Status World::update_camera(const assets::Assets& assets, bool reset) {
    const size_t subject = controls.camera_actor;
    if (subject >= agents.size() || subject >= instances.size()) return fail("Missing Morvek 2 camera actor");
    const actor::Actor& a = agents[subject].actor;
    camera::Target target = camera::Target::of(a);
    if ((a.motion.action & ~int16_t(15)) == kFramedRootMotions) {
        target.focus = MORVEK_TRY(instances[subject].rig.root_position(a, scene));
        if (a.target) {
            const size_t partner = *a.target;
            if (partner >= agents.size() || partner >= instances.size())
                return fail("Missing Morvek 2 camera target");
            const actor::Actor& other = agents[partner].actor;
            const Vector3<int32_t> root = MORVEK_TRY(instances[partner].rig.root_position(other, scene));
            target.partner = camera::Pose{root, other.rotation};
        }
    }
    if (reset) {
        camera.mode = camera::kModeFollow;
        camera.roll = 0;
        camera.snap = true;
        camera.underwater = false;
        camera.eye = a.position;
        camera.look = {0, camera.eye.y, camera.eye.z};
    }
    const camera::Context context{stage_collision, cursor, assets.resources.math, assets.camera_tables, assets.hero,
                                  sequence};
    return camera.advance(target, context, random);
}

Status World::publish(size_t slot, const assets::Assets& assets) {
    if (slot >= agents.size() || slot >= instances.size()) return fail("Missing Morvek 2 actor");
    actor::Actor& a = agents[slot].actor;
    const rig::Rig& rig = instances[slot].rig;
    const math::Math& math = assets.resources.math;
    if (rig.root >= scene.models.size()) return fail("Missing coordinate");
    scene.models[rig.root].set_local(math::Matrix{math.rotate_yxz(a.rotation), a.position});
    // A severed part and the hands it held stay where they fell.
    const uint32_t mask = a.motion.mask;
    a.motion.mask &= a.attached_mask();
    const Status published = a.motion.publish(scene, rig.joints, rig.joints.size(), math);
    a.motion.mask = mask;
    return published;
}

std::optional<size_t> World::head_target(const std::vector<ai::runtime::Agent>& agents, size_t slot) {
    constexpr uint32_t kFightingBits = 0xF03;
    constexpr uint32_t kFighting = 0x2;
    if (slot >= agents.size()) return std::nullopt;
    const actor::Actor& a = agents[slot].actor;
    if ((a.flags & kFightingBits) != kFighting) return std::nullopt;
    if (a.state != actor::State::Ready && a.state != actor::State::Attack) return std::nullopt;
    if (!a.target || *a.target >= agents.size()) return std::nullopt;
    return a.target;
}

}  // namespace morvek_core::morvek2::world
