/*
 * Puts actors to sleep and wakes them by distance, by an activity budget or on a script's order,
 * keeping the inactive flag and the collision bodies in step. A first pass flags what lies far
 * from the player; later passes sort the slots into active and inactive lists, put actors to
 * sleep, then wake others. Slots hidden by script are left out of those passes until
 * set_script_visible shows them again. One slot number names the same actor in agents and
 * instances, so loops stop at the shorter of the two.
 */
#include "core/morvek2/world/activation.h"

#include <algorithm>
#include <cstdlib>

#include "assets/result.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;
using morvek_assets::Result;

namespace activation {

// Height is ignored. The differences are taken in 64 bits so that opposite extremes cannot
// overflow, and one axis beyond kFarAxis is enough to return kFarDistance without squaring.
int32_t horizontal_distance(const math::Math& math, const math::Vector3<int32_t>& a,
                            const math::Vector3<int32_t>& b) {
    const int64_t dx = int64_t(a.x) - int64_t(b.x);
    const int64_t dz = int64_t(a.z) - int64_t(b.z);
    if (std::llabs(dx) > kFarAxis || std::llabs(dz) > kFarAxis) return kFarDistance;
    // Two squares of at most 32,766 stay below 2^31.
    return math.square_root(int32_t(dx * dx + dz * dz));
}

}  // namespace activation

namespace {

namespace act = activation;

// Kinds the distance rule never touches.
bool distance_exempt(int16_t kind) {
    // Exempt are kinds with bit 0x80 and those with every bit of 0x5E set: 94, 95, 126 and 127
    // pass the second test, 93 does not. The unsigned cast makes negative kinds plain bit
    // patterns.
    const uint16_t k = uint16_t(kind);
    return (k & 0x80) != 0 || (k & 0x5E) == 0x5E;
}

// The loops word is read as a marker only at zero health.
bool marked_corpse(const actor::Actor& a) { return a.health == 0 && a.motion.loops == act::kCorpseMarker; }

// A height difference equal to the reach already counts as far.
bool vertically_far_from(const actor::Actor& a, const Vector3<int32_t>& eye, int32_t reach) {
    return std::llabs(int64_t(a.position.y) - int64_t(eye.y)) >= int64_t(reach);
}

// The body box's node: the rig's first joint.
Result<size_t> body_joint(const Instance& instance) {
    if (instance.rig.joints.empty()) return fail("Missing Morvek 2 joint");
    return instance.rig.joints[0];
}

bool second_body_kind(int16_t kind) { return kind == 113 || kind == 117 || kind == 229; }

constexpr int16_t kHomeIdle = 0x0000;
constexpr int16_t kHomeDrawnIdle = 0x0100;

}  // namespace

// Measures from the player rather than the camera and does nothing without one. An actor at
// exactly view_distance stays active, and one without joints is still flagged though it has no
// body to remove.
void World::initialize_activation(const math::Math& math) {
    const actor::Actor* hero = player();
    if (!hero) return;
    const Vector3<int32_t> from = hero->position;
    for (size_t slot = 0; slot < agents.size() && slot < instances.size(); ++slot) {
        actor::Actor& a = agents[slot].actor;
        if (slot == player_id || distance_exempt(a.kind)) continue;
        if (act::horizontal_distance(math, from, a.position) <= view_distance) continue;
        a.flags |= act::kInactive;
        if (!instances[slot].rig.joints.empty()) collision.remove(instances[slot].rig.joints[0]);
    }
}

// A dead actor gets its body back but not its weapon. The pose is published only if advancing the
// motion leaves a clip. The flag is cleared first, so it stays cleared when a later step fails.
Status World::activate_actor(size_t slot, const assets::Assets& assets) {
    if (slot >= agents.size() || slot >= instances.size()) return fail("Missing Morvek 2 actor");
    actor::Actor& a = agents[slot].actor;
    Instance& instance = instances[slot];
    const actor::Resources& resources = assets.resources;
    a.flags &= ~act::kInactive;
    if (a.health != 0) MORVEK_TRY(a.set_weapon(instance.rig, slot, collision, resources, 2));
    MORVEK_TRY(a.set_body_collision(MORVEK_TRY(body_joint(instance)), slot, collision, true));
    MORVEK_TRY(a.motion.advance(*resources.clips, resources.math.tables().motion_basis, true));
    if (a.motion.clip) MORVEK_TRY(publish(slot, assets));
    return {};
}

// Distances are measured from the eye; look only gives the viewing direction. A budget out of
// range is refused before anything changes.
Status World::update_activation(const Vector3<int32_t>& eye, const Vector3<int32_t>& look, uint8_t budget,
                                const assets::Assets& assets) {
    if (budget < act::kMinBudget || budget > act::kMaxBudget)
        return fail("Morvek 2 activation budget must be 4–8");
    const size_t actors = std::min(agents.size(), instances.size());
    // This mode runs on every tick and ignores distance and budget, but actors hidden by script
    // stay asleep.
    if (keep_all_active) {
        collision.growable = true;
        for (size_t slot = 0; slot < actors; ++slot) {
            if (!(agents[slot].actor.flags & act::kInactive) || script_hidden.contains(slot)) continue;
            MORVEK_TRY(activate_actor(slot, assets));
        }
        return {};
    }
    if (tick % act::kPeriod != 0) return {};

    // Both lists are filled before anyone changes state, so an actor put to sleep below is not
    // considered for waking in the same pass.
    std::vector<size_t> active;
    std::vector<size_t> inactive;
    for (size_t slot = 0; slot < actors; ++slot) {
        if (script_hidden.contains(slot)) continue;
        (agents[slot].actor.flags & act::kInactive ? inactive : active).push_back(slot);
    }
    // List order decides who uses up the excess and the free places, so the split by health has to
    // come before both loops.
    act::partition(active, [&](size_t slot) { return agents[slot].actor.health == 0; });
    act::partition(inactive, [&](size_t slot) { return agents[slot].actor.health != 0; });

    const math::Math& math = assets.resources.math;
    const int64_t reach = view_distance;
    const int64_t ring = reach + act::kRing;
    // With 10 active and a budget of 8 the excess is 2. Actors sent to sleep for lying at or
    // beyond the ring do not reduce it.
    int64_t excess = int64_t(active.size()) - budget;
    for (const size_t slot : active) {
        const actor::Actor& a = agents[slot].actor;
        if (slot == controls.camera_actor || distance_exempt(a.kind) || vertically_far_from(a, eye, view_distance)) continue;
        const int64_t d = act::horizontal_distance(math, eye, a.position);
        bool sleep = d >= ring;
        // Over budget, only actors off screen may go: those beyond kOverBudgetReach, and marked
        // corpses at any distance.
        if (!sleep && excess > 0 && !(a.flags & act::kOnScreen) && (d > act::kOverBudgetReach || marked_corpse(a))) {
            sleep = true;
            --excess;
        }
        if (sleep) MORVEK_TRY(deactivate_actor(slot, eye, assets));
    }

    // Uses the count from before the sleep loop, so places freed there become available only in a
    // later pass.
    int64_t free = int64_t(budget) - int64_t(active.size());
    int16_t view_heading = 0;
    // The heading is read only while places are free, so it is not computed otherwise.
    if (free > 0) {
        const int16_t h = MORVEK_TRY(math.atan2(morvek_assets::wrap::sub32(look.x, eye.x),
                                                morvek_assets::wrap::sub32(look.z, eye.z)));
        view_heading = act::fold_angle(int32_t(h) + 2048);
    }
    for (const size_t slot : inactive) {
        const actor::Actor& a = agents[slot].actor;
        if (vertically_far_from(a, eye, view_distance)) continue;
        const int64_t d = act::horizontal_distance(math, eye, a.position);
        // An actor between view_distance and the ring wakes whatever the budget and takes no free
        // place. The tests below, for all other distances, ask for a free place, remaining health
        // and more than kOverBudgetReach.
        if (d >= reach && d < ring) {
            MORVEK_TRY(activate_actor(slot, assets));
            continue;
        }
        if (free <= 0 || d <= act::kOverBudgetReach || a.health == 0) continue;
        const int16_t heading = MORVEK_TRY(math.atan2(morvek_assets::wrap::sub32(a.position.x, eye.x),
                                                      morvek_assets::wrap::sub32(a.position.z, eye.z)));
        // view_heading carries an offset of 2048 from the look direction, so this skips actors
        // within 1024 of that offset heading, not of the look direction itself.
        if (std::abs(act::fold_angle(int32_t(heading) - view_heading)) <= 1024) continue;
        --free;
        MORVEK_TRY(activate_actor(slot, assets));
    }
    return {};
}

// The slot is not checked here; callers must pass one that is valid in both lists.
Status World::deactivate_actor(size_t slot, const Vector3<int32_t>& eye, const assets::Assets& assets) {
    actor::Actor& a = agents[slot].actor;
    Instance& instance = instances[slot];
    ai::behavior::Behavior& behavior = agents[slot].behavior;
    const actor::Resources& resources = assets.resources;
    const int64_t ring = int64_t(view_distance) + act::kRing;
    if (a.health != 0) {
        // A living actor returns home only if its home also lies beyond the ring; otherwise it
        // sleeps where it stands.
        if (act::horizontal_distance(resources.math, eye, behavior.home) > ring) {
            a.position = behavior.home;
            // The previous position moves too, so the jump does not appear as movement between the
            // two.
            a.previous = behavior.home;
            if (instance.rig.root < scene.models.size()) {
                // Only the translation is replaced; the model keeps its rotation.
                math::Matrix local = scene.models[instance.rig.root].local;
                local.translation = behavior.home;
                scene.models[instance.rig.root].set_local(local);
            }
            const int16_t idle = a.flags & actor::kWeaponDrawn ? kHomeDrawnIdle : kHomeIdle;
            MORVEK_TRY(a.change_motion(idle, 0, resources));
            behavior.patrol.wait = 1;
            behavior.patrol.next = 0;
        }
    } else {
        // A dead actor's home becomes the place where it lies.
        behavior.home = a.position;
    }
    a.flags |= act::kInactive;
    MORVEK_TRY(a.set_weapon(instance.rig, slot, collision, resources, 3));
    MORVEK_TRY(a.set_body_collision(MORVEK_TRY(body_joint(instance)), slot, collision, false));
    return {};
}

Status World::set_script_visible(size_t slot, bool visible, const assets::Assets& assets) {
    if (slot >= agents.size() || slot >= instances.size()) return fail("Missing Morvek 2 actor");
    actor::Actor& a = agents[slot].actor;
    Instance& instance = instances[slot];
    const actor::Resources& resources = assets.resources;
    // Taken before the calls below can change the actor, and checked along with the joint before
    // any flag is touched.
    const bool is_corpse = marked_corpse(a);
    if (is_corpse && instance.rig.joints.empty()) return fail("Missing scripted corpse body");
    const size_t node = MORVEK_TRY(body_joint(instance));
    if (!visible) {
        script_hidden.insert(slot);
        a.flags |= act::kInactive;
        MORVEK_TRY(a.set_weapon(instance.rig, slot, collision, resources, 3));
        collision.remove(node);
        if (second_body_kind(a.kind) && instance.rig.joints.size() > 1) collision.remove(instance.rig.joints[1]);
        return {};
    }
    // Showing ignores distance and budget, so a later update may put the actor back to sleep.
    script_hidden.erase(slot);
    a.flags &= ~act::kInactive;
    if (a.health != 0) {
        MORVEK_TRY(a.set_secondary_body_collision(instance.rig, slot, collision, true));
        MORVEK_TRY(a.set_weapon(instance.rig, slot, collision, resources, 2));
    }
    MORVEK_TRY(a.set_body_collision(node, slot, collision, true));
    if (is_corpse) {
        // The corpse box overwrites the size of the body just set, so it must come after that
        // call. Dimensions 400 and 1600 give half width 200 and height 200.
        collision::Slot* body = collision.get_mut(node);
        if (!body) return fail("Missing scripted corpse body");
        const int16_t half_width = int16_t(a.dimensions[0] / 2);
        body->size = {half_width, int16_t(a.dimensions[1] / 8), half_width};
    }
    return {};
}

}  // namespace morvek_core::morvek2::world
