#include <algorithm>
#include <cstdlib>
#include <span>

#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "core/morvek2/world/world.h"
#include "core/scene_world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;
namespace w = morvek_assets::wrap;

namespace {

// The stealth-kill motions 2,336 to 2,351 frame the root joints.
constexpr int16_t kFramedRootMotions = 2336;
// The player's travel counts one unit of effort per this much movement.
constexpr int32_t kTravelStep = 2000;
// The rig nodes the feet are sampled at; the second foot of the short-legged
// kind and of a swimmer is nearer the body.
constexpr size_t kFirstFootNode = 8;
constexpr size_t kSecondFootNode = 14;
constexpr size_t kShortFootNode = 11;
constexpr int16_t kShortLeggedKind = 26;
// How far below a foot the floor is looked for, and below the water line.
constexpr int32_t kFootReach = 500;
constexpr int32_t kWaterFootReach = 400;
constexpr uint16_t kShallowWater = 2;
constexpr uint16_t kWaterBed = 3;
// The head turns only toward what lies within this yaw, by at most
// kHeadYaw, and pitches from kHeadPitchUp (up) to kHeadPitchDown.
constexpr int32_t kHeadReach = 1800;
constexpr int16_t kHeadYaw = 900;
constexpr int16_t kHeadPitchUp = -500;
constexpr int16_t kHeadPitchDown = 100;
constexpr uint32_t kHeadMask = 1u << actor::kHeadJoint;
constexpr size_t kHeadDepth = actor::kHeadJoint + 1;

// The facing and place of the actor at `slot` into its root node, marking
// it changed.
Status place_root(scene::Scene& scene, const actor::Actor& a, const rig::Rig& rig, const math::Math& math,
                  size_t slot, RotationMemo& memo) {
    if (rig.root >= scene.models.size()) return fail("Missing coordinate");
    scene.models[rig.root].set_local(memo.rotation(slot, a.rotation, math), a.position);
    return {};
}

// A severed part and the hands it held stay where they fell while the pose
// is written; the motion keeps its own mask.
class NarrowedMask {
public:
    explicit NarrowedMask(actor::Actor& a) : actor_(a), mask_(a.motion.mask) { a.motion.mask &= a.attached_mask(); }
    ~NarrowedMask() { actor_.motion.mask = mask_; }
    NarrowedMask(const NarrowedMask&) = delete;
    NarrowedMask& operator=(const NarrowedMask&) = delete;

private:
    actor::Actor& actor_;
    uint32_t mask_;
};

// The motion's root offset and every joint of the (narrowed) mask, with the
// joint overrides added as it is written: the motion keeps its own angles
// for its next frame.
Status publish_motion(const actor::Actor& a, scene::Scene& scene, const rig::Rig& rig, const math::Math& math,
                      std::span<const motion::TrackMemo::Cell* const> given = {}) {
    return a.motion.publish(scene, rig.joints, rig.joints.size(), math, given, a.joint_overrides);
}

// The head joint alone, again.
Status publish_head(const actor::Actor& a, scene::Scene& scene, const rig::Rig& rig, const math::Math& math) {
    return a.motion.publish_joints(scene, rig.joints, kHeadDepth, math, kHeadMask, a.joint_overrides);
}

// The floor under one foot node, looked for from below the foot, from the
// water line in shallow water, from the foot itself on a water bed.
Result<Foot> sample_foot(World& world, const actor::Actor& a, const rig::Rig& rig, size_t node) {
    if (node >= rig.joints.size()) return fail("Missing Morvek 2 foot joint");
    const Vector3<int32_t> at = MORVEK_TRY(world.scene.world(rig.joints[node])).translation;
    const uint16_t kind = morvek_assets::morvek2::collision::surface_class(a.terrain.material);
    int32_t height = w::sub32(at.y, kFootReach);
    if (kind == kShallowWater) height = w::sub32(world.water.surface, kWaterFootReach);
    if (kind == kWaterBed) height = at.y;
    Foot foot;
    foot.position = at;
    foot.floor = MORVEK_TRY(
        terrain::level(world.stage_collision, world.cursor, {at.x, height, at.z}, terrain::Lookup::Cached));
    return foot;
}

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

Vector3<int32_t> World::reference_point() const {
    if (environment.latch != 0) return camera.look;
    const size_t subject = controls.camera_actor;
    return subject < agents.size() ? agents[subject].actor.position : Vector3<int32_t>{};
}

visibility::View World::view() const {
    return {camera.view, camera.eye, camera.look, reference_point(), view_distance};
}

Status World::publish(size_t slot, const assets::Assets& assets) {
    if (slot >= agents.size() || slot >= instances.size()) return fail("Missing Morvek 2 actor");
    actor::Actor& a = agents[slot].actor;
    const rig::Rig& rig = instances[slot].rig;
    const math::Math& math = assets.resources.math;
    MORVEK_TRY(place_root(scene, a, rig, math, slot, rotations));
    const NarrowedMask narrowed(a);
    return publish_motion(a, scene, rig, math);
}

Status World::animate_actor(size_t slot, const assets::Assets& assets) {
    if (slot >= agents.size() || slot >= instances.size()) return fail("Missing Morvek 2 actor");
    actor::Actor& a = agents[slot].actor;
    Instance& instance = instances[slot];
    const rig::Rig& rig = instance.rig;
    const actor::Resources& resources = assets.resources;
    const math::Math& math = resources.math;
    // Asleep.
    if (a.flags & activation::kInactive) return {};
    // The root.
    MORVEK_TRY(place_root(scene, a, rig, math, slot, rotations));
    // On screen: of the view, the test reads only its matrix and range.
    bool visible = slot == player_id;
    if (!visible && !rig.joints.empty()) {
        const visibility::View screen{.matrix = camera.view, .range = view_distance};
        // The frame read where the scene keeps it, not copied out.
        math::Matrix walked;
        visible = screen.actor(*MORVEK_TRY(scene::world_in_place(scene, rig.joints[0], walked)));
    }
    // The player's travel.
    if (slot == player_id) {
        effort = w::to_u16(effort + uint16_t(a.changes - instance.motion_mark));
        travel = w::add32(travel, math.length({a.velocity.x, a.velocity.y, a.velocity.z}));
        if (travel > kTravelStep) {
            effort = w::to_u16(effort + 1);
            travel %= kTravelStep;
        }
    }
    instance.motion_mark = a.changes;
    // 5-6. The motion's frame and its pose.
    const actor::State::Value state = a.state.value();
    const bool advancing = keep_all_active || visible || state == actor::State::Special ||
                           state == actor::State::Attack || state == actor::State::Hurt ||
                           state == actor::State::Dead;
    if (advancing) {
        const NarrowedMask narrowed(a);
        track_samples.use(resources.clips, math);
        MORVEK_TRY(a.motion.advance(*resources.clips, math.tables().motion_basis, true, &track_samples));
        if (a.motion.clip) MORVEK_TRY(publish_motion(a, scene, rig, math, track_samples.given(math)));
    }
    // The on-screen bit.
    if (visible) {
        a.flags |= activation::kOnScreen;
    } else {
        a.flags &= ~activation::kOnScreen;
        if (!keep_all_active) return {};
    }
    // Neither the dead nor the 0x70 kinds stand on feet.
    if (a.health == 0 || (uint16_t(a.kind) & 0xF0) == 0x70) return {};
    // The feet.
    if (rig.joints.size() >= kFirstFootNode + 1) {
        instance.feet[0] = MORVEK_TRY(sample_foot(*this, a, rig, kFirstFootNode));
        const size_t second = a.kind == kShortLeggedKind || state == actor::State::Swimming ? kShortFootNode
                                                                                             : kSecondFootNode;
        instance.feet[1] = MORVEK_TRY(sample_foot(*this, a, rig, second));
    }
    // The head; a guard that looks at nobody keeps its pose.
    if (slot != player_id && !head_target(agents, slot)) return {};
    return turn_head(slot, math);
}

Status World::turn_head(size_t slot, const math::Math& math) {
    if (slot >= agents.size() || slot >= instances.size()) return fail("Missing Morvek 2 actor");
    actor::Actor& a = agents[slot].actor;
    const rig::Rig& rig = instances[slot].rig;
    std::optional<size_t> looked_at;
    if (slot == player_id) {
        if (!tracking || *tracking >= agents.size()) return {};
        const actor::Actor& tracked = agents[*tracking].actor;
        if (tracked.motion.loops == activation::kCorpseMarker || !(tracked.flags & activation::kOnScreen)) {
            if (a.joint_overrides.size() > actor::kHeadJoint) a.joint_overrides[actor::kHeadJoint] = {};
            tracking.reset();
            return publish_head(a, scene, rig, math);
        }
        const uint8_t state = a.state.value();
        const bool free_to_look = state < actor::State::Crouched || state == actor::State::Ledge ||
                                  (state == actor::State::Attack && a.motion.action < kFramedRootMotions);
        looked_at = free_to_look ? tracking : head_target(agents, slot);
    } else {
        looked_at = head_target(agents, slot);
    }
    if (!looked_at) return {};

    const actor::Actor& target = agents[*looked_at].actor;
    const int16_t bearing = MORVEK_TRY(math.atan2(w::sub32(target.position.x, a.position.x),
                                                  w::sub32(target.position.z, a.position.z)));
    int32_t facing = a.rotation.y;
    const auto& rotations = a.motion.pose.rotations;
    for (size_t joint = 0; joint < 2 && joint < rotations.size(); ++joint) facing += rotations[joint].y;
    const int16_t yaw = activation::fold_angle(int32_t(bearing) - facing);
    if (std::abs(int32_t(yaw)) >= kHeadReach) return {};
    if (a.joint_overrides.size() <= actor::kHeadJoint) a.joint_overrides.resize(actor::kHeadJoint + 1);
    Vector3<int16_t>& head = a.joint_overrides[actor::kHeadJoint];
    head.y = std::clamp(yaw, int16_t(-kHeadYaw), kHeadYaw);
    const int64_t half = (int64_t(target.position.y) - int64_t(a.position.y)) / 2;
    if (half != 0) head.x = int16_t(std::clamp(half, int64_t(kHeadPitchUp), int64_t(kHeadPitchDown)));
    return publish_head(a, scene, rig, math);
}

void World::sync_attack_contacts(size_t slot) {
    // Most updates find no slot striking, which the table remembers: then
    // no weapon collider has a contact to lose, and the refresh is not called.
    if (collision.first_striking_index() == collision::Collision::kNoSlot) return;
    if (slot >= agents.size() || slot >= instances.size()) return;
    controls::refresh_contacts(agents[slot].actor, instances[slot].rig, collision);
}

}  // namespace morvek_core::morvek2::world
