// The grappling hook's aim and the teleport: both live while their user
// aims through the camera, and act when the button is let go.
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"
#include "core/terrain.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Status;

namespace {

constexpr uint16_t kHookAim = 0x0400;
constexpr uint16_t kAimButton = 0x0010;
constexpr int32_t kHookReach = 20000;
// The hook point lies 1/16 of the reach beyond the terrain hit.
constexpr int32_t kBeyond = 16;
constexpr int32_t kHookRange = 15000;
constexpr int32_t kTeleportRange = 20000;
constexpr int16_t kFlashSpeed = 20;
constexpr effects::blood::BleedSpec kWhiteFlash{60, 1000, 50, {255, 255, 255}};

}  // namespace

// One slot lasts for the whole aim: an update with the button held draws at most the sight, and
// the slot is freed on release, on cancel or when the user's action changes.
Status Items::process_grapple(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    const size_t owner = items[slot].behavior.get<state::behavior::Grapple>()->owner;
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, owner, pass));
    if (!user) return {};
    // Aiming cancelled.
    if (!user->aiming) {
        MORVEK_TRY(use_item::camera(camera::kModeLook, *user, ctx));
        return dispose(slot, pass.actors, ctx);
    }
    if (uint16_t(user->motion.action) != kHookAim) return dispose(slot, pass.actors, ctx);
    camera::Camera& view = ctx.camera;
    const Vector3<int16_t> angles = MORVEK_TRY(ctx.math.vector_rotation(view.position, view.reference));
    // The sight shows while the view looks up.
    if (user->pad.held & kAimButton) {
        if (angles.x < 0) return draw_sight(ctx.assets, ctx.view);
        return {};
    }
    // Released: the hook point along the view.
    const math::Matrix turn{ctx.math.rotate_yxz(angles), {}};
    const Vector3<int32_t> d = turn.apply_large({0, 0, -kHookReach});
    const Vector3<int32_t> end{w::add32(view.position.x, d.x), w::add32(view.position.y, d.y),
                               w::add32(view.position.z, d.z)};
    const terrain::GroundRay ray =
        MORVEK_TRY(terrain::ground_ray(ctx.assets.terrain, ctx.terrain, ctx.math, view.position, end, 0));
    const Vector3<int32_t>& h = ray.last;
    // d spans the full reach, so d / 16 adds 1250 units along the view to the hit. Looking
    // straight along -z, that takes 1250 off z.
    view.target = {w::add32(h.x, d.x / kBeyond), w::add32(h.y, d.y / kBeyond), w::add32(h.z, d.z / kBeyond)};
    const Vector3<int32_t> at = MORVEK_TRY(slot_model_read(ctx.scene, user->root_model))->local.translation;
    // The reach is measured from the camera but the range from the user. Looking down, or a point
    // more than 15000 from the user, makes the target the user's own place.
    if (angles.x > 0 || ctx.math.vector_distance(minus(at, view.target)) > kHookRange) view.target = at;
    MORVEK_TRY(use_item::camera(camera::kModeFrozen, *user, ctx));
    // Cleared here because clean_up does this only for SightShot, not for Grapple.
    user->aiming = false;
    return dispose(slot, pass.actors, ctx);
}

// The owner's button steers the teleport, but pass.player is the actor that is moved and given to
// the camera; the two are looked up separately and can differ.
Status Items::process_teleport(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    const size_t owner = items[slot].behavior.get<state::behavior::Teleport>()->owner;
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, owner, pass));
    if (!user) return {};
    actor::Actor* player = MORVEK_TRY(needed_actor(slot, pass.player, pass));
    if (!player) return {};
    // The marker while the button is held.
    if (user->pad.held & kAimButton) {
        MORVEK_TRY(use_item::camera(camera::kModeSlowLook, *player, ctx));
        return draw_sight(ctx.assets, ctx.view);
    }
    // Released: to the point the view snaps to, when near enough.
    const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, player->root_model))->local.translation;
    const camera::Context view{ctx.assets.terrain, ctx.terrain, ctx.math, ctx.directions, ctx.scene};
    MORVEK_TRY(ctx.camera.snap_target(p, view));
    // Read only after snap_target has run, as the distance test and the jump both use this point.
    const Vector3<int32_t> t = ctx.camera.target;
    // At 20000 or beyond the player stays put, but the camera still goes back to follow mode and
    // the slot is freed.
    if (ctx.math.vector_distance(minus(t, p)) < kTeleportRange) {
        scene::Model& root = *MORVEK_TRY(slot_model(ctx.scene, player->root_model));
        // The actor's position and its root model are written together so that they agree; the
        // model keeps its rotation.
        player->position = t;
        root.set_local({root.local.rotation, t});
        ctx.effects.scatter_bleeds(t, kFlashSpeed, kWhiteFlash, ctx.random);
    }
    MORVEK_TRY(use_item::camera(camera::kModeFollow, *player, ctx));
    return dispose(slot, pass.actors, ctx);
}

}  // namespace morvek_core::items
