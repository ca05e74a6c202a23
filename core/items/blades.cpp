// Thrown blades, darts, arrows and the throw aimed through the sight.
#include <algorithm>
#include <utility>

#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"
#include "core/items/items.h"
#include "core/items/projectile.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Status;

namespace {

// Multiplied by the pass tick, not added up per item, so the angle depends on the update alone and
// shurikens flying in the same update share it.
constexpr int16_t kBladeSpin = 682;
constexpr int16_t kArrowRoll = 256;
constexpr int16_t kHitSize = 0x4000;
constexpr int16_t kStickSize = 0x6000;
constexpr uint8_t kHitImage = 2;
constexpr int16_t kHitSound = 48;
constexpr int16_t kSparkSound = 49;
constexpr int16_t kSparkSpeed = 25;
constexpr effects::blood::BleedSpec kSparks{10, 0, 10, {255, 255, 0}};
// Counted down before it is tested: after the update in which the arrow sticks it is drawn 120
// more times, and the last of these starts the blink.
constexpr uint8_t kStuckUpdates = 120;
// Also counted down first: 14 is drawn, 13 is not, and so on to 0, which disposes. That makes
// seven draws in the even updates.
constexpr uint8_t kBlinkUpdates = 15;
constexpr uint16_t kAimAction = 0x0E00;
constexpr uint16_t kAimButton = 0x0010;

// 16-bit wrap of the update count times a per-update angle.
int16_t turned(uint32_t tick, int16_t per_update) { return w::to_i16(w::mul32(int32_t(tick), per_update)); }

}  // namespace

// The blade moves and is drawn before its outcome is examined, so it still shows in the update
// that ends it. A hit is tested before the rolling status: a blade that touches someone while
// bouncing is used up and leaves no pickup.
Status Items::process_shuriken(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    // Copied out by value, because the drop below needs the owner after the slot has been disposed
    // of.
    const size_t owner = items[slot].behavior.get<state::behavior::Shuriken>()->owner;
    if (!MORVEK_TRY(needed_actor(slot, owner, pass))) return {};
    MORVEK_TRY(fly(slot, ctx));
    Item& item = items[slot];
    // The product wraps to 16 bits: at tick 49, 49 * 682 = 33418 is stored as -32118.
    item.rotation = {0, turned(pass.tick, kBladeSpin), 0};
    MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
    MORVEK_TRY(draw_model(slot, 0, ctx));
    MORVEK_TRY(draw_trail(slot, ctx));
    const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
    if (MORVEK_TRY(hit(slot, ctx.scene, ctx.collision, pass.actors.roster))) {
        ctx.effects.impact(p, kHitSize, kHitImage, ctx.random);
        ctx.effects.sounds.emplace_back(p, kHitSound);
        return dispose(slot, pass.actors, ctx);
    }
    // The rolling status counts only while the flight is a rolling one; other flights just go on.
    if (!item.flight.is_rolling()) return {};
    switch (item.rolling.status) {
    case rolling::Status::Splash:
        return dispose(slot, pass.actors, ctx);
    case rolling::Status::Bounce:
    case rolling::Status::Rest: {
        // Kind and position are saved first. The disposal comes before the drop, so this slot is
        // already given up when the pickup looks for a place.
        const kind::Kind k = item.kind;
        MORVEK_TRY(dispose(slot, pass.actors, ctx));
        (void)MORVEK_TRY(drop(k, owner, p, {}, pass.actors, ctx));
        return {};
    }
    // The one outcome here that keeps the slot: sparks, a sound and the alert, and the blade flies
    // on next update.
    case rolling::Status::Rebound:
        ctx.effects.scatter_bleeds(p, kSparkSpeed, kSparks, ctx.random);
        ctx.effects.sounds.emplace_back(p, kSparkSound);
        actor::raise_alert(pass.intelligence);
        return {};
    default:
        return {};
    }
}

// Two endings that can meet in one update. Leaving the airborne state gives sparks and disposes of
// the dart; a contact gives the impact and takes only the body, so both sets of effects may
// appear.
Status Items::process_darts(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    MORVEK_TRY(fly(slot, ctx));
    Item& item = items[slot];
    MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
    MORVEK_TRY(draw_model(slot, 3, ctx));
    MORVEK_TRY(draw_trail(slot, ctx));
    const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
    // The contact of the last pass still counts after a disposal, which
    // takes the body away: it is read first.
    const std::optional<Hit> touched = MORVEK_TRY(hit(slot, ctx.scene, ctx.collision, pass.actors.roster));
    if (item.flight.is_rolling() && item.rolling.status != rolling::Status::Airborne) {
        ctx.effects.scatter_bleeds(p, kSparkSpeed, kSparks, ctx.random);
        ctx.effects.sounds.emplace_back(p, kSparkSound);
        MORVEK_TRY(dispose(slot, pass.actors, ctx));
    }
    if (touched) {
        ctx.effects.impact(p, kHitSize, kHitImage, ctx.random);
        ctx.effects.sounds.emplace_back(p, kHitSound);
        // Without its body the dart cannot strike again, but the slot stays in use and the dart
        // flies on until its rolling status changes.
        MORVEK_TRY(ctx.collision.remove(ctx.scene, item.model));
    }
    return {};
}

// Phase 0 flies and looks for a target, Phase 1 holds the arrow in the actor it struck, and Phase
// 2 blinks it away. Both later phases return early, so neither moves the arrow nor tests contacts.
Status Items::process_arrow(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<state::Arrow>>();
    const size_t owner = record.owner;
    if (record.phase == state::Arrow::Phase1) {
        item.count = uint8_t(item.count - 1);
        if (item.count == 0) {
            item.count = kBlinkUpdates;
            record = record.with_phase(state::Arrow::Phase2);
        }
        return draw_model(slot, 1, ctx);
    }
    if (record.phase == state::Arrow::Phase2) {
        item.count = uint8_t(item.count - 1);
        if (item.count == 0) return dispose(slot, pass.actors, ctx);
        if (item.count % 2 == 0) return draw_model(slot, 1, ctx);
        return {};
    }
    // Phase 0. 1.
    const Vector3<int32_t> p0 = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
    MORVEK_TRY(fly(slot, ctx));
    scene::Model* model = MORVEK_TRY(slot_model(ctx.scene, item.model));
    std::optional<size_t> touched;
    // The collision result is asked for only when the model is flagged as touched; otherwise the
    // arrow counts as having met nothing.
    if (model->flags & scene::kTouched) touched = MORVEK_TRY(ctx.collision.result(ctx.scene, item.model, false, 0));
    bool struck_other = false;
    if (touched && *touched < ctx.collision.slots.size()) {
        const collision::Slot& other = std::as_const(ctx.collision.slots)[*touched];
        const auto* body = other.owner ? std::get_if<collision::owner::Actor>(&*other.owner) : nullptr;
        const auto& live = pass.actors.roster.live;
        // A body may name an actor that is no longer in the live roster, so the index is checked
        // there before the actor is fetched.
        const bool active = body && std::find(live.begin(), live.end(), body->index) != live.end();
        const actor::Actor* a = active ? pass.actors.get(body->index) : nullptr;
        if (!(other.tag & collision::kTagStatic) && a) {
            // An odd kind ends the arrow at once, with no impact, sound or sticking.
            if (other.kind & 1) return dispose(slot, pass.actors, ctx);
            const int32_t r = ctx.random.next();
            if (a->models.empty()) {
                // Only a damaged stored actor has no parts: the arrow ends.
                MORVEK_TRY(dispose(slot, pass.actors, ctx));
                return a->part(size_t(r)).take_error();
            }
            // The remainder keeps the choice within the actor's parts: with 15 parts, a draw of 32
            // picks part 2. The empty case had to be handled first, as a remainder by zero is
            // undefined.
            const size_t part = MORVEK_TRY(a->part(size_t(r) % a->models.size()));
            const math::Matrix at = MORVEK_TRY(ctx.scene.world(part));
            ctx.effects.impact(at.translation, kStickSize, kHitImage, ctx.random);
            ctx.effects.sounds.emplace_back(at.translation, kHitSound);
            model = MORVEK_TRY(slot_model(ctx.scene, item.model));
            math::Matrix local = model->local;
            projectile::arrange_local(local, at);
            model->parent = part;
            // With the part as parent and a zero translation, the arrow sits at the part's origin
            // and follows it as the actor moves.
            local.translation = {};
            model->set_local(local);
            item.count = kStuckUpdates;
            record = record.with_phase(state::Arrow::Phase1);
            // A stuck arrow must not go on striking, so the body goes while the model stays to be
            // drawn.
            MORVEK_TRY(ctx.collision.remove(ctx.scene, item.model));
            return draw_model(slot, 1, ctx);
        }
        struck_other = true;
    }
    // A contact with something other than a live actor skips the ground test for this update. When
    // the ground test answers true, the update ends without turning or drawing the arrow.
    if (!struck_other && MORVEK_TRY(arrow_ground(slot, owner, pass.actors, ctx))) return {};
    const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
    // The arrow points along the path it has just covered, which is why p0 was read before the
    // flight step.
    const Vector3<int16_t> angles = MORVEK_TRY(ctx.math.vector_rotation(p0, p));
    // The roll repeats after 256 ticks, as 256 * 256 wraps to 0.
    item.rotation = {angles.x, angles.y, turned(pass.tick, kArrowRoll)};
    MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
    return draw_model(slot, 1, ctx);
}

// The item waits in its slot while its user aims, and one of three things ends it: aiming stops
// and the item is refunded, another action interrupts and it falls as a pickup, or the button is
// released and it is launched.
Status Items::process_sight_shot(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    const size_t owner = items[slot].behavior.get<state::behavior::SightShot>()->owner;
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, owner, pass));
    if (!user) return {};
    Item& item = items[slot];
    const kind::Kind k = item.kind;
    if (!user->aiming) {
        refund(*user, k);
        MORVEK_TRY(use_item::camera(camera::kModeLook, *user, ctx));
        return dispose(slot, pass.actors, ctx);
    }
    if (uint16_t(user->motion.action) != kAimAction) {
        const Vector3<int32_t> p = MORVEK_TRY(ctx.scene.world(item.model)).translation;
        const Vector3<int32_t> v = scatter(ctx.random);
        (void)MORVEK_TRY(drop(k, owner, p, v, pass.actors, ctx));
        // A full table can hand this very slot to the pickup: keep it then.
        if (!items[slot].behavior.get<state::behavior::SightShot>()) return {};
        return dispose(slot, pass.actors, ctx);
    }
    bool full = true;
    // The count is the time left until the sight is ready. From 2 it drops to 1 and the shot is
    // not yet full; from 1 it drops to 0 and is full in that same update, and it stays full
    // afterwards.
    if (item.count != 0) {
        --item.count;
        full = item.count == 0;
    }
    if (user->pad.held & kAimButton) {
        // Holding the button too early only waits: the camera mode and the sight come once the
        // count is 0.
        if (item.count != 0) return {};
        MORVEK_TRY(use_item::camera(camera::kModeSlowLook, *user, ctx));
        return draw_sight(ctx.assets, ctx.view);
    }
    const Vector3<int32_t> q = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
    Vector3<int32_t> start = q;
    Vector3<int16_t> angles{user->rotation[0], user->rotation[1], user->rotation[2]};
    // A full shot is aimed from the camera towards its reference point; an early release is aimed
    // from the item along the user's own rotation.
    if (full) {
        start = ctx.camera.position;
        angles = MORVEK_TRY(ctx.math.vector_rotation(ctx.camera.position, ctx.camera.reference));
    }
    const projectile::Target aimed = MORVEK_TRY(projectile::target(owner, angles, start, pass.actors, ctx));
    // The aim is worked out first, then the slot is given up before the launch asks for one. Both
    // kinds of shot leave from q; start serves only to find the aim.
    MORVEK_TRY(dispose(slot, pass.actors, ctx));
    if (full) MORVEK_TRY(use_item::camera(camera::kModeFrozen, *user, ctx));
    return launch(k, owner, q, aimed.aim, pass.actors, ctx);
}

}  // namespace morvek_core::items
