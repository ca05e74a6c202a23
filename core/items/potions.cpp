// Poisoned food, sleeping gas, fire breath and colored rice.
#include <algorithm>

#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"
#include "core/actor/voice.h"
#include "core/items/items.h"
#include "core/items/puffs.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"
#include "core/terrain.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using actor::state::State;
using math::Vector3;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

constexpr int16_t kVoice = 6;
constexpr uint16_t kSleeping = 0x0100;
constexpr uint16_t kUnaffected = 0x80;
constexpr uint16_t kHeldBack = 0x01 | 0x02;  // attribute bits that keep a guard on its own program
constexpr int32_t kClassIgnored = 8;
constexpr int32_t kClassTarget = 10;

// Poisoned food.
constexpr int32_t kBaitReach = 10000;
constexpr int32_t kTakeBack = 500;
constexpr int32_t kEatReach = 1000;
constexpr uint16_t kEating = 0x0F01;
constexpr int16_t kMealFrame = 55;
constexpr int16_t kSickUpdates = 600;
// A bait knocked from the eater's hand settles for this many updates before it can lure again.
constexpr int16_t kRearm = 30;
constexpr int32_t kRetchOdds = 30;
// For draws of zero or more, remainders 0, 1 and 2 out of 30 trigger a retch, a chance of one in
// ten for each draw.
constexpr int32_t kRetchChances = 3;
constexpr uint16_t kRetchTarget = 0x1000;
constexpr uint16_t kRetch = 0x100B;
constexpr size_t kBigHandPart = 14;
constexpr size_t kSmallHandPart = 2;
// Parts are counted from zero, so hand part 14 needs a body of at least fifteen parts. Smaller
// bodies use part 2.
constexpr size_t kBigBodyParts = 15;

// Sleeping gas.
constexpr uint16_t kThrowing = 0x0F02;
constexpr int16_t kThrowSound = 38;
constexpr int16_t kThrowFrame = 3;
constexpr size_t kThrowingHand = 14;
constexpr int16_t kCloudSize = 1000;
constexpr int16_t kCloudClass = 8;
constexpr int16_t kCloudAngle = 136;
constexpr int32_t kCloudSpin = 184320;
constexpr int32_t kCloudSprite = 16640;
constexpr uint8_t kCloudAge = 100;
constexpr int16_t kHazeSpeed = 10;
constexpr effects::blood::BleedSpec kHaze{10, 300, 2, {110, 110, 110}};
constexpr int kPuffs = 10;
constexpr int16_t kPuffInterval = 30;
constexpr uint16_t kDozing = 0x080F;

// Fire breath.
constexpr uint16_t kBreathing = 0x0F04;
constexpr int16_t kFlameSound = 40;
constexpr uint8_t kBreathUpdates = 40;
constexpr int16_t kSteer = 32;
constexpr int32_t kBreathStep = -60;
// Counted in breath steps of 60 units, so a blob's two points lie about 720 and 840 units from the
// breath's origin.
constexpr int32_t kBlobStart = 12;
constexpr int32_t kBlobEnd = 14;

// Colored rice.
constexpr uint16_t kRiceThrow = 0x0F03;
constexpr int16_t kRiceFrame = 15;
constexpr size_t kRiceHand = 13;

// Searches the live list, because an actor can still be found by its id without being in play.
bool in_play(const roster::Roster& roster, size_t id) {
    return std::find(roster.live.begin(), roster.live.end(), id) != roster.live.end();
}

// Goes the given number of steps d from a point, with 32-bit wrapping in place of signed overflow.
Vector3<int32_t> towards(const Vector3<int32_t>& from, const Vector3<int32_t>& d, int32_t times) {
    return {w::add32(from.x, w::mul32(d.x, times)), w::add32(from.y, w::mul32(d.y, times)),
            w::add32(from.z, w::mul32(d.z, times))};
}

// The action of standing again, entered at once.
Status stand_normal(actor::Actor& a, size_t player, actor::Context& ctx) {
    const uint16_t normal = MORVEK_TRY(a.return_normal(ctx, player));
    (void)MORVEK_TRY(a.enter(ctx, normal, 1));
    return {};
}

}  // namespace

// The food settles in Phase0, lures in Phase1, hangs in the eater's hand in Phase2 and makes the
// eater sick in Phase3. Losing the eater disposes it; an interrupted meal sends it back to Phase0.
Status Items::process_poison(size_t slot, Pass& pass) {
    using state::Poison;
    actor::Context& ctx = pass.ctx;
    const size_t owner = items[slot].behavior.get<state::Used<Poison>>()->owner;
    actor::Actor* by = MORVEK_TRY(needed_actor(slot, owner, pass));
    if (!by) return {};
    // A copy, so that set_phase() can't change which branch this update is in.
    const Poison phase = items[slot].behavior.get<state::Used<Poison>>()->phase;
    // Looks the record up again at each call. The slot must still hold the poison then, so this
    // can't be called after dispose().
    const auto set_phase = [&](Poison next) {
        auto& record = *items[slot].behavior.get<state::Used<Poison>>();
        record = record.with_phase(next);
    };

    if (phase == Poison::Phase0 || phase == Poison::Phase1) {
        const std::optional<Vector3<int32_t>> rolled = MORVEK_TRY(roll_icon(slot, pass.actors, ctx));
        if (!rolled) return {};
        Item& item = items[slot];
        if (phase == Poison::Phase0) {
            // Settling.
            item.poison.remaining = w::to_i16(int32_t(item.poison.remaining) - 1);
            // The countdown is lowered before the test, so a value of 30 arms the bait in the
            // thirtieth update, and a value of 0 arms it at once.
            if (item.poison.remaining <= 0) set_phase(Poison::Phase1);
            return {};
        }
        // The bait.
        if (pass.tick % 2 != 0) return {};
        const Vector3<int32_t> p = *rolled;
        // Both distances start at the reach, which stands for nobody found: an owner_distance of
        // 10000 can't pass the take-back test below.
        int32_t best_distance = kBaitReach;
        int32_t owner_distance = kBaitReach;
        std::optional<size_t> best;
        for (const size_t id : pass.actors.roster.live) {
            const actor::Actor* a = pass.actors.get(id);
            if (!a || a->health < 1 || uint16_t(a->motion.action) == kSleeping || (a->attribute & kUnaffected))
                continue;
            const Vector3<int32_t> d{w::sub32(p.x, a->position.x), w::sub32(p.y, a->position.y),
                                     w::sub32(p.z, a->position.z)};
            const int32_t distance = ctx.math.vector_distance(d);
            // Distances must be strictly smaller, so on a tie the actor earlier in the live list
            // is kept. The owner goes through this test too and is passed over if a nearer
            // candidate came first, but its own distance never lowers best_distance.
            if (distance >= kBaitReach || kind_class(*a) == kClassIgnored || distance >= best_distance) continue;
            if (id == owner) {
                owner_distance = distance;
            } else {
                best = id;
                best_distance = distance;
            }
        }
        if (owner_distance < kTakeBack) {
            // The kind is copied before dispose() gives up the slot that item refers to. Disposing
            // first also frees a slot before drop() asks for one.
            const kind::Kind k = item.kind;
            MORVEK_TRY(dispose(slot, pass.actors, ctx));
            (void)MORVEK_TRY(drop(k, owner, p, {}, pass.actors, ctx));
            return {};
        }
        if (!best) return {};
        actor::Actor* b = MORVEK_TRY(needed_actor(slot, *best, pass));
        if (!b) return {};
        // The state saved for the previous guard is in item.poison, so it has to be given back
        // before the lines below overwrite it. This runs in each search that finds a candidate,
        // even if it is the same guard.
        restore_poison_target(slot, owner, pass.actors);
        item.poison.target = *best;
        item.poison.idle.reset();
        // Just a guard whose target is the food's owner, and that isn't held to its own program,
        // is lured. Another candidate is still recorded as the target and can eat if it is near
        // enough.
        if (b->target_model && *b->target_model == by->root_model && !(b->attribute & kHeldBack)) {
            // The guard turns to the bait.
            item.poison.idle = b->think.idle;
            b->target_model = item.model;
            b->think.idle = ai::programs::Idle::Follow;
        }
        // A guard beyond eating reach, or busy with an attack, a transition or damage, leaves the
        // bait in Phase1 for a later search. At a distance of 1000 it is still too far; 999 is
        // near enough.
        if (best_distance >= kEatReach || b->status == State::Attack || b->status == State::Transition ||
            b->status == State::Damaged || b->health < 1)
            return {};
        if (pass.intelligence.action_halt == ai::Halt::Off) {
            MORVEK_TRY(b->clear_attack(ctx, 3));
            MORVEK_TRY(item_motion(*b, kEating, ctx));
        }
        const bool big = b->models.size() >= kBigBodyParts;
        Result<size_t> hand = b->part(big ? kBigHandPart : kSmallHandPart);
        if (!hand.ok()) {
            // Only a damaged stored eater lacks the hand: the bait ends once.
            MORVEK_TRY(dispose(slot, pass.actors, ctx));
            // The error is moved out of the result after the bait is disposed, so the caller gets
            // the original failure.
            return std::move(hand).take_error();
        }
        scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
        // Once the parent is set, the local translation is relative to the hand. The world
        // position must therefore be replaced by the small offset in the next line.
        model.parent = hand.value();
        model.set_local({model.local.rotation, big ? Vector3<int32_t>{0, 50, 0} : Vector3<int32_t>{0, 0, -150}});
        set_phase(Poison::Phase2);
        return {};
    }

    // Being eaten and sick: the eater must still be in play.
    Item& item = items[slot];
    // The stored id alone is not enough: the eater must also be in the live list, or the food ends
    // here.
    actor::Actor* v =
        item.poison.target && in_play(pass.actors.roster, *item.poison.target) ? pass.actors.get_mut(*item.poison.target)
                                                                               : nullptr;
    if (!v) return dispose(slot, pass.actors, ctx);
    // Kept apart because the target is written again after restore_poison_target() has run.
    const size_t eater = *item.poison.target;

    if (phase == Poison::Phase2) {
        if (uint16_t(v->motion.action) != kEating) {
            // Interrupted: the bait falls from the hand and is armed again.
            const Vector3<int32_t> p = MORVEK_TRY(ctx.scene.world(item.model)).translation;
            scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
            // The world position was read while the model still hung from the hand. Detaching
            // without writing it back would leave the hand offset as a position in the world.
            model.parent.reset();
            model.set_local({model.local.rotation, p});
            const Vector3<int32_t> thrown = scatter(ctx.random);
            item.rolling = {std::nullopt, rolling::cut(thrown), rolling::Status::Airborne};
            item.poison.remaining = kRearm;
            set_phase(Poison::Phase0);
            return {};
        }
        if (v->motion.count == kMealFrame) {
            // The guard gets its own program back when the meal ends, not when the sickness does.
            // The target is then set again, so Phase3 finds the eater whatever the restore did to
            // that field.
            restore_poison_target(slot, owner, pass.actors);
            item.poison.target = eater;
            MORVEK_TRY(stand_normal(*v, pass.player, ctx));
            item.poison.remaining = kSickUpdates;
            set_phase(Poison::Phase3);
            return {};
        }
        // An eater that draws its weapon is made to stand. If this takes it out of kEating, the
        // next update treats the meal as interrupted and drops the bait.
        if ((v->attribute & actor::kWeaponDrawn) && kind_class(*v) != kClassTarget)
            MORVEK_TRY(stand_normal(*v, pass.player, ctx));
        return {};
    }

    // Sick.
    item.poison.remaining = w::to_i16(int32_t(item.poison.remaining) - 1);
    if (item.poison.remaining != 0 && v->health >= 1) {
        const State s = v->status;
        // No random number is drawn while the eater is busy. UseItem is among these states because
        // a retch sets it, which keeps a new retch from starting over the current one.
        if (s != State::Attack && s != State::Transition && s != State::UseItem && s != State::Damaged) {
            const int32_t r = ctx.random.next();
            if (r % kRetchOdds < kRetchChances) {
                if (pass.intelligence.action_halt == ai::Halt::Off) {
                    MORVEK_TRY(v->clear_attack(ctx, 3));
                    MORVEK_TRY(item_motion(*v, kind_class(*v) == kClassTarget ? kRetchTarget : kRetch, ctx));
                    v->status = State::UseItem;
                }
                // Outside the halt test, so the voice is queued even when the retching motion is
                // held back.
                MORVEK_TRY(actor::queue_voice(v, pass.actors.get(pass.player), ctx.camera, kVoice, pass.intelligence));
            }
        }
    }
    // Either end of the sickness, time or death, gives up the slot. From 600, the six hundredth
    // update disposes it.
    if (item.poison.remaining == 0 || v->health <= 0) return dispose(slot, pass.actors, ctx);
    return {};
}

// The throw starts in Phase0, the gas leaves the hand in Phase1, the cloud drifts in Phase2, and
// Phase3 disposes it. The napalm state is borrowed here: count is the cloud's age and velocity its
// drift per update.
Status Items::process_sleep(size_t slot, Pass& pass) {
    using state::Sleep;
    actor::Context& ctx = pass.ctx;
    const size_t owner = items[slot].behavior.get<state::Used<Sleep>>()->owner;
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, owner, pass));
    if (!user) return {};
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<Sleep>>();
    switch (record.phase) {
    case Sleep::Phase0:
        (void)MORVEK_TRY(user->enter(ctx, kThrowing, 1));
        ctx.effects.sounds.emplace_back(user->position, kThrowSound);
        record = record.with_phase(Sleep::Phase1);
        return {};
    case Sleep::Phase1: {
        // A throw interrupted before the release frame ends the item without a cloud. Unlike fire
        // breath, nothing is dropped back.
        if (uint16_t(user->motion.action) != kThrowing) return dispose(slot, pass.actors, ctx);
        if (user->motion.count != kThrowFrame) return {};
        const Result<size_t> hand = user->part(kThrowingHand);
        if (!hand.ok()) {
            // Only a damaged stored thrower lacks the hand: the gas ends once.
            MORVEK_TRY(dispose(slot, pass.actors, ctx));
            return fail("Sleeping gas owner has no throwing hand");
        }
        const Vector3<int32_t> p = MORVEK_TRY(ctx.scene.world(hand.value())).translation;
        // The age starts at 0 at the release, as the cloud's lifetime and its look are both worked
        // out from it.
        item.napalm.count = 0;
        record = record.with_phase(Sleep::Phase2);
        scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
        model.set_local({model.local.rotation, p});
        // The body is given after the model has been moved to the hand; hits are looked for from
        // the next update on.
        return contact(slot, kCloudSize, kCloudClass, ctx.scene, ctx.collision);
    }
    case Sleep::Phase2:
        break;
    case Sleep::Phase3:
        return dispose(slot, pass.actors, ctx);
    }

    // The cloud.
    const uint8_t c = item.napalm.count;
    // Counting from 0, the age is at most 100 here, so the angle stays within 13600 and fits 16
    // bits.
    const int32_t wave = ctx.math.pair(w::to_i16(w::mul32(kCloudAngle, c))).first / 64;
    scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
    // This refers into the model itself, so p has to be complete before set_local() changes the
    // translation.
    const Vector3<int32_t>& from = model.local.translation;
    const Vector3<int32_t> p{w::add32(from.x, item.napalm.velocity[0]), w::add32(from.y, item.napalm.velocity[1]),
                             w::add32(from.z, item.napalm.velocity[2])};
    model.set_local({model.local.rotation, p});
    ctx.effects.scatter_bleeds(p, kHazeSpeed, kHaze, ctx.random);
    item.napalm.count = uint8_t(c + 1);
    // The test uses the age before it was raised. Ages 0 to 100 give up to 101 cloud updates, and
    // the last is still drawn because disposal waits for the next update.
    if (c >= kCloudAge) record = record.with_phase(Sleep::Phase3);
    const std::optional<Hit> touched = MORVEK_TRY(hit(slot, ctx.scene, ctx.collision, pass.actors.roster));
    // The thrower's own body doesn't set off the cloud. Another actor's does, and the cloud is
    // spent on it even if that actor is dead or already asleep.
    if (touched && touched->actor != owner) {
        actor::Actor* a = pass.actors.get_mut(touched->actor);
        if (!a) return dispose(slot, pass.actors, ctx);
        // The retail routine draws a part and an offset it never uses.
        if (!a->models.empty()) {
            [[maybe_unused]] const int32_t part = ctx.random.next();
        }
        // These draws have to stay although their values are unused: they move the random sequence
        // on, and the smoke below draws from the same source.
        [[maybe_unused]] const int32_t x = ctx.random.next();
        [[maybe_unused]] const int32_t y = ctx.random.next();
        [[maybe_unused]] const int32_t z = ctx.random.next();
        ctx.effects.sounds.emplace_back(p, kPuffSound);
        const Vector3<int32_t> root = MORVEK_TRY(slot_model_read(ctx.scene, a->root_model))->local.translation;
        for (int i = 0; i < kPuffs; ++i) MORVEK_TRY(ctx.effects.new_smoke(root, {0, -150, 0}, kPuffInterval, true, ctx.random));
        if (a->health >= 1 && uint16_t(a->motion.action) != kSleeping) {
            // Actors of class 8 skip the disarming, the doze and the change of idle program, but
            // still enter the sleeping action.
            if (kind_class(*a) != kClassIgnored) {
                MORVEK_TRY(a->equip(ctx, false));
                (void)MORVEK_TRY(a->enter(ctx, kDozing, 1));
                a->think.idle = ai::programs::Idle::Sleep;
                // Clears the two low bits and keeps the rest: 0x13 becomes 0x10.
                a->attribute = uint16_t(a->attribute & ~kHeldBack);
            }
            (void)MORVEK_TRY(a->enter(ctx, kSleeping, 1));
            MORVEK_TRY(actor::queue_voice(a, pass.actors.get(pass.player), ctx.camera, kVoice, pass.intelligence));
        }
        return dispose(slot, pass.actors, ctx);
    }
    const int32_t level = MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, p, 0));
    if (level == terrain::kNoFloor) return dispose(slot, pass.actors, ctx);
    MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
    // The look uses c, the age before the increment, so the spin starts at 0. A wave of 10 gives
    // 16660 for the second value and 138 for the last.
    const SpriteLook look{effects::Plain{6, 2}, w::add32(w::mul32(2, wave), kCloudSprite), w::mul32(c, kCloudSpin),
                          uint8_t(wave + 128)};
    return draw_sprite(item.model, gas_model, look, ctx);
}

// The user's breathing motion must finish in Phase1 before Phase2 asks for one blob per update. An
// interruption in Phase1 drops the item back into the world; in Phase2 the breath simply ends.
Status Items::process_breath(size_t slot, Pass& pass) {
    using state::Breath;
    actor::Context& ctx = pass.ctx;
    const size_t owner = items[slot].behavior.get<state::Used<Breath>>()->owner;
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, owner, pass));
    if (!user) return {};
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<Breath>>();
    switch (record.phase) {
    case Breath::Phase0:
        MORVEK_TRY(act(*user, kBreathing, State::UseItem, pass));
        ctx.effects.sounds.emplace_back(user->position, kUseSound);
        record = record.with_phase(Breath::Phase1);
        return {};
    case Breath::Phase1: {
        // The finished test comes before the interruption test, so the flame is set up in this
        // update and the first blob follows in the next.
        if (actor::finished(user->motion)) {
            ctx.effects.sounds.emplace_back(user->position, kFlameSound);
            record = record.with_phase(Breath::Phase2);
            item.breath.timer = kBreathUpdates;
        }
        if (uint16_t(user->motion.action) == kBreathing) return {};
        // Interrupted: the unused breath lies where it was made.
        const Vector3<int32_t> p = MORVEK_TRY(ctx.scene.world(item.model)).translation;
        const Vector3<int32_t> v = scatter(ctx.random);
        (void)MORVEK_TRY(drop(item.kind, owner, p, v, pass.actors, ctx));
        // A full table can hand this very slot to the pickup: keep it then.
        if (!items[slot].behavior.get<state::Used<Breath>>()) return {};
        return dispose(slot, pass.actors, ctx);
    }
    case Breath::Phase2:
        break;
    }
    if (uint16_t(user->motion.action) != kBreathing) return dispose(slot, pass.actors, ctx);
    const uint8_t t = item.breath.timer;
    // The old value decides. Starting from 40, the updates with 40 down to 2 each request a blob,
    // 39 in all, and the one with 1 disposes the item.
    item.breath.timer = uint8_t(t - 1);
    if (t == 1) return dispose(slot, pass.actors, ctx);
    // Steering turns the user itself, not just the flame, by 32 per update. Right wins if both
    // buttons are held.
    if (user->pad.held & actor::button::kRight) {
        user->rotation[1] = w::to_i16(int32_t(user->rotation[1]) + kSteer);
    } else if (user->pad.held & actor::button::kLeft) {
        user->rotation[1] = w::to_i16(int32_t(user->rotation[1]) - kSteer);
    }
    Vector3<int16_t> angles{user->rotation[0], user->rotation[1], user->rotation[2]};
    // In look mode the flame of the breath's player follows the line from the camera's position to
    // its reference point, in place of the body's rotation.
    if (item.breath.player == owner && ctx.camera.mode == camera::kModeLook)
        angles = MORVEK_TRY(ctx.math.vector_rotation(ctx.camera.position, ctx.camera.reference));
    // The translation is zero, so applying the matrix turns the step without moving it.
    const math::Matrix turn{ctx.math.rotate_yxz(angles), {}};
    const Vector3<int32_t> d = turn.apply_large({0, 0, kBreathStep});
    const Vector3<int32_t>& origin = item.breath.origin;
    // Every 256th update the create flag is 0: a slot is taken and no blob made.
    return request_napalm(owner, towards(origin, d, kBlobStart), towards(origin, d, kBlobEnd), uint8_t(pass.tick),
                          pass.actors, ctx);
}

// Phase0 starts the throw and Phase1 waits for the release frame, then swaps the used item for an
// ordinary rolling pickup. An interrupted throw goes back to Phase0 and starts over.
Status Items::process_rice(size_t slot, Pass& pass) {
    using state::Rice;
    actor::Context& ctx = pass.ctx;
    const size_t owner = items[slot].behavior.get<state::Used<Rice>>()->owner;
    actor::Actor* user = MORVEK_TRY(needed_actor(slot, owner, pass));
    if (!user) return {};
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<Rice>>();
    if (record.phase == Rice::Phase0) {
        // Read before act() runs, since the call may change the user.
        const bool acts = pass.intelligence.action_halt == ai::Halt::Off && user->health >= 1;
        MORVEK_TRY(act(*user, kRiceThrow, State::UseItem, pass));
        // Replaces the UseItem status passed to act(), but just when the user was able to act.
        if (acts) user->status = State::Transition;
        record = record.with_phase(Rice::Phase1);
        return {};
    }
    if (uint16_t(user->motion.action) != kRiceThrow) {
        record = record.with_phase(Rice::Phase0);
        return {};
    }
    if (user->motion.count != kRiceFrame) return {};
    const Result<size_t> hand = user->part(kRiceHand);
    if (!hand.ok()) {
        // Left busy, the throw would start over and fail again at every
        // release: the rice ends once.
        MORVEK_TRY(dispose(slot, pass.actors, ctx));
        return fail("Colored rice owner has no hand");
    }
    const Vector3<int32_t> p = MORVEK_TRY(ctx.scene.world(hand.value())).translation;
    // The throw's velocity is stored in the item, so it is copied before dispose() and handed to
    // the new pickup.
    const Vector3<int32_t> v{item.rolling.velocity[0], item.rolling.velocity[1], item.rolling.velocity[2]};
    MORVEK_TRY(stand_normal(*user, pass.player, ctx));
    // Disposing first frees a slot before drop() allocates one for the thrown rice.
    MORVEK_TRY(dispose(slot, pass.actors, ctx));
    (void)MORVEK_TRY(drop(kind::Kind::ColoredRice, owner, p, v, pass.actors, ctx));
    return {};
}

}  // namespace morvek_core::items
