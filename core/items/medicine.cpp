// Medicine, the protection charm, the speed dash, the flute and resurrection:
// items that act on their own user.
#include <algorithm>
#include <utility>

#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/ai/intelligence.h"
#include "core/items/items.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"
#include "core/terrain.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Status;
using state::Used;

namespace {

// The routines play these actions and later compare the user's current action with them; a
// different number means that the motion was cut short.
constexpr uint16_t kMedicineAction = 0x0F01;
constexpr uint16_t kCharmAction = 0x0F04;
constexpr uint16_t kDashAction = 0x0F05;
// A user of 15 or more parts holds the medicine in its left hand, a smaller
// one on its head.
constexpr size_t kHandParts = 15;
// A user needs at least 15 parts for index 14 to exist, which is why kHandParts is one more than
// this.
constexpr size_t kHand = 14;
constexpr size_t kSmallHand = 2;
constexpr int32_t kInHand = 50;
constexpr int16_t kShownFrame = 4;
constexpr int16_t kTakenFrame = 55;
constexpr int32_t kMedicineIcon = 8192;
constexpr uint32_t kHealingColour = 0x7EFFFF;
constexpr int16_t kMedicineSound = 36;
constexpr int16_t kFluteSound = 67;
constexpr size_t kCharmPart = 1;
constexpr int16_t kBurstSpeed = 100;
constexpr effects::blood::BleedSpec kGoldBurst{15, 600, 20, {180, 140, 30}};
constexpr uint16_t kProtection = 450;
// With 450 protected updates the aura shows when 448, 384 and so on down to 64 remain, seven times
// in all.
constexpr uint16_t kAuraInterval = 64;
constexpr uint8_t kDashUpdates = 75;
constexpr int32_t kDashProbe = 2000;
constexpr int32_t kDashReach = 500;
constexpr int32_t kDashClimb = 500;
constexpr uint8_t kTrailInterval = 4;
constexpr uint8_t kDashView = 11;
constexpr int16_t kDashTurn = 64;
constexpr uint16_t kTurnRight = 0x2000;
constexpr uint16_t kTurnLeft = 0x8000;
// Any of buttons 0x0010 to 0x0080 newly pressed ends the dash.
constexpr uint16_t kDashStop = 0x00F0;
constexpr uint8_t kFluteUpdates = 30;
constexpr uint32_t kRisingColour = 0xDCC864;
constexpr uint8_t kRisingUpdates = 30;

uint16_t action_of(const actor::Actor& a) { return uint16_t(a.motion.action); }

// Count 0 also holds before the first frame has passed, so a completed loop is required as well.
bool ended(const actor::Actor& a) { return a.motion.count == 0 && a.motion.loops != 0; }

// Places the actor and its root model at `p`.
Status move_to(actor::Actor& a, const Vector3<int32_t>& p, scene::Scene& scene) {
    // The model is looked up first, so a missing one returns its error before the actor's position
    // changes. Position and root model are then set together to keep them equal.
    scene::Model& root = *MORVEK_TRY(slot_model(scene, a.root_model));
    a.position = p;
    root.set_local({root.local.rotation, p});
    return {};
}

}  // namespace

// Runs from raising the medicine (Phase0) through drinking (Phase1) to healing (Phase2). Until
// Phase2 an interrupted motion turns the item back into a pickup; Phase2 no longer checks the
// action.
Status Items::process_medicine(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    // The slot must already hold a Medicine behaviour, since the pointer is not tested. The
    // reference points into the slot, so it must not be used after dispose or refund_cast.
    auto& record = *items[slot].behavior.get<Used<state::Medicine>>();
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, record.owner, pass));
    // A null user means needed_actor has already disposed the slot, so there is nothing left to
    // do.
    if (!user) return {};
    switch (record.phase) {
    case state::Medicine::Phase0: {
        // If act leaves the motion alone, because actors are halted or the user is dead, the phase
        // still advances and the next update's action check gives the item back.
        MORVEK_TRY(act(*user, kMedicineAction, actor::state::State::UseItem, pass));
        auto hand = user->part(user->models.size() >= kHandParts ? kHand : kSmallHand);
        if (!hand.ok()) {
            // A stored actor without the hand: the item ends with the message once.
            MORVEK_TRY(dispose(slot, pass.actors, ctx));
            return std::move(hand).take_error();
        }
        scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, items[slot].model));
        // As a child of the hand the model follows the motion, and its translation is now relative
        // to that part.
        model.parent = *hand;
        model.set_local({model.local.rotation, {0, kInHand, 0}});
        record = record.with_phase(state::Medicine::Phase1);
        return {};
    }
    case state::Medicine::Phase1: {
        if (action_of(*user) != kMedicineAction) return refund_cast(slot, pass.actors, ctx);
        const int16_t frame = user->motion.count;
        // Frames 0 to 3 draw nothing. Frame 55 still draws the icon below while the phase moves
        // on, so healing comes one update later. The test is for equality, so an update has to see
        // exactly frame 55.
        if (frame == kTakenFrame) record = record.with_phase(state::Medicine::Phase2);
        if (frame < kShownFrame) return {};
        MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
        // Sizes are kept per kind, not per slot, so this writes the entry shared by all items of
        // the kind.
        icon_sizes[size_t(items[slot].kind)] = kMedicineIcon;
        return draw_icon(slot, ctx);
    }
    case state::Medicine::Phase2:
        user->health = user->max_health;
        if (user->bleeding) user->bleeding->apply_medicine();
        MORVEK_TRY(recovery_particles(user->root_model, kHealingColour, ctx));
        ctx.effects.sounds.emplace_back(user->position, kMedicineSound);
        return dispose(slot, pass.actors, ctx);
    }
    return {};
}

// Plays the charm motion, then protects the user for a counted time. Interrupting the motion
// refunds the item; once protection has begun, the user's action no longer matters.
Status Items::process_charm(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    auto& record = *items[slot].behavior.get<Used<state::Charm>>();
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, record.owner, pass));
    if (!user) return {};
    if (std::holds_alternative<state::Bare<0>>(record.phase)) {
        (void)MORVEK_TRY(user->enter(ctx, kCharmAction, 1));
        ctx.effects.sounds.emplace_back(user->position, kUseSound);
        record = record.with_phase(state::Bare<1>{});
        return {};
    }
    if (std::holds_alternative<state::Bare<1>>(record.phase)) {
        if (action_of(*user) != kCharmAction) return refund_cast(slot, pass.actors, ctx);
        if (!ended(*user)) return {};
        const uint16_t normal = MORVEK_TRY(user->return_normal(ctx, pass.player));
        (void)MORVEK_TRY(user->enter(ctx, normal, 1));
        // The part is resolved before the burst and before active_item is set, so a failure frees
        // the slot without marking the user as protected.
        auto part = user->part(kCharmPart);
        if (!part.ok()) {
            MORVEK_TRY(dispose(slot, pass.actors, ctx));
            return std::move(part).take_error();
        }
        const Vector3<int32_t> p = MORVEK_TRY(ctx.scene.world(*part)).translation;
        ctx.effects.scatter_bleeds(p, kBurstSpeed, kGoldBurst, ctx.random);
        user->active_item = int16_t(items[slot].kind);
        record = record.with_phase(state::charm::Protecting{kProtection});
        return {};
    }
    auto& protecting = std::get<state::charm::Protecting>(record.phase);
    protecting.remaining = uint16_t(protecting.remaining - 1);
    // Expiry is tested before the interval, because 0 is also a multiple of 64 and would otherwise
    // show one more aura.
    if (protecting.remaining == 0) return dispose(slot, pass.actors, ctx);
    if (protecting.remaining % kAuraInterval != 0) return {};
    const int32_t r = ctx.random.next();
    ctx.effects.impact_ex({user->root_model, {0, -1200, 400}, 0x1000, 0x6000, {128, 128, 128}, {0, 0, 0},
                           int16_t(r % 360), 2, 4, 0, 120});
    return {};
}

// Plays the opening motion, then moves the user by rolling.velocity on each update. That velocity
// must be set before the dash starts, as this routine only turns it. An interrupted dash disposes
// the item without a refund.
Status Items::process_speed(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    auto& record = *items[slot].behavior.get<Used<state::Speed>>();
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, record.owner, pass));
    if (!user) return {};
    Item& item = items[slot];
    switch (record.phase) {
    case state::Speed::Phase0:
        (void)MORVEK_TRY(user->enter(ctx, kDashAction, 1));
        ctx.effects.sounds.emplace_back(user->position, kUseSound);
        record = record.with_phase(state::Speed::Phase1);
        return {};
    case state::Speed::Phase1:
        if (action_of(*user) != kDashAction) return dispose(slot, pass.actors, ctx);
        if (!ended(*user)) return {};
        ctx.effects.smoke_burst(user->position, 150, 12, 8, ctx.random);
        // The slot keeps its count from the last use, so the timer has to be set here. It allows
        // at most 75 steps.
        item.count = kDashUpdates;
        record = record.with_phase(state::Speed::Phase2);
        return {};
    case state::Speed::Phase2:
        break;
    }
    if (action_of(*user) != kDashAction) return dispose(slot, pass.actors, ctx);
    // The step ahead, unless it climbs more than 500.
    const Vector3<int32_t> n = MORVEK_TRY(slot_model_read(ctx.scene, user->root_model))->local.translation;
    const std::array<int16_t, 3> v = item.rolling.velocity;
    const int32_t x = w::add32(n.x, v[0]);
    const int32_t y = w::add32(n.y, v[1]);
    const int32_t z = w::add32(n.z, v[2]);
    const terrain::Probe floor =
        MORVEK_TRY(terrain::vector(ctx.assets.terrain, ctx.terrain, {x, w::sub32(y, kDashProbe), z}, kDashReach, 0));
    const int32_t h = floor.level;
    // Smaller y is higher. From y 0, a floor at -400 lifts the user to -400, while one at -600
    // refuses the step, though the timer and steering still run. A floor at 300, below the user,
    // leaves y at 0, so the dash does not drop.
    if (h >= w::sub32(y, kDashClimb)) MORVEK_TRY(move_to(*user, {x, std::min(h, y), z}, ctx.scene));
    // The after-image.
    if (item.count % kTrailInterval == 0) {
        // Read again because the step above may have moved the model since n was taken.
        const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, user->root_model))->local.translation;
        ctx.effects.impact_ex({std::nullopt, {p.x, w::sub32(p.y, 300), p.z}, 0x2000, 0x5000, {128, 128, 128},
                               {0, 0, 0}, 0, -30, 3, 0, 16});
    }
    if (user->id == pass.player) MORVEK_TRY(use_item::camera(kDashView, *user, ctx));
    // Steering; both buttons held turn right.
    const uint16_t held = user->pad.held;
    const int16_t turn = (held & kTurnRight) ? kDashTurn : (held & kTurnLeft) ? int16_t(-kDashTurn) : int16_t(0);
    if (turn != 0) {
        user->rotation[1] = w::add16(user->rotation[1], turn);
        // The velocity turns by the same angle as the user, so movement keeps matching the facing.
        // This update's step is already done, so the new direction counts from the next one.
        const math::Matrix r{ctx.math.rotate_yxz({0, turn, 0}), {}};
        const Vector3<int32_t> turned = r.transform({v[0], v[1], v[2]});
        item.rolling.velocity = {w::sat16(turned.x), w::sat16(turned.y), w::sat16(turned.z)};
    }
    item.count = uint8_t(item.count - 1);
    if (item.count != 0 && !(user->pad.trigger & kDashStop)) return {};
    const uint16_t normal = MORVEK_TRY(user->return_normal(ctx, pass.player));
    (void)MORVEK_TRY(user->enter(ctx, normal, 1));
    if (const actor::Actor* player = pass.actors.get(pass.player))
        MORVEK_TRY(ctx.camera.normal(camera::Focus::of(*player), ctx.math));
    return dispose(slot, pass.actors, ctx);
}

// Clears the controller's alert at once, then keeps active_item set for 30 updates. No motion is
// played or checked, so the user's action cannot end it early.
Status Items::process_flute(size_t slot, Pass& pass) {
    auto& record = *items[slot].behavior.get<Used<state::Flute>>();
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, record.owner, pass));
    if (!user) return {};
    Item& item = items[slot];
    if (record.phase == state::Flute::Phase0) {
        pass.intelligence.alert = 0;
        user->active_item = int16_t(item.kind);
        pass.ctx.effects.sounds.emplace_back(Vector3<int32_t>{}, kFluteSound);
        item.count = kFluteUpdates;
        record = record.with_phase(state::Flute::Phase1);
        return {};
    }
    item.count = uint8_t(item.count - 1);
    if (item.count != 0) return {};
    // The marker is cleared before disposal, which ends this item's hold on the user.
    user->active_item = 0;
    return dispose(slot, pass.actors, pass.ctx);
}

// Shows the rising sparkle only; the user's health is not touched here.
Status Items::process_resurrection(size_t slot, Pass& pass) {
    auto& record = *items[slot].behavior.get<Used<state::Resurrection>>();
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, record.owner, pass));
    if (!user) return {};
    Item& item = items[slot];
    switch (record.phase) {
    case state::Resurrection::Phase0:
        // Clears what the slot's last use left, since Phase1 counts upward from here.
        item.count = 0;
        record = record.with_phase(state::Resurrection::Phase1);
        return {};
    case state::Resurrection::Phase1:
        MORVEK_TRY(recovery_particles(user->root_model, kRisingColour, pass.ctx));
        item.count = uint8_t(item.count + 1);
        // The test is for more than 30, so the sparkle is made on 31 updates before Phase2 frees
        // the slot on the next.
        if (item.count > kRisingUpdates) record = record.with_phase(state::Resurrection::Phase2);
        return {};
    case state::Resurrection::Phase2:
        return dispose(slot, pass.actors, pass.ctx);
    }
    return {};
}

}  // namespace morvek_core::items
