// Pickups: items lying in the world for an actor to collect. They come from
// the stage layout, from actors that spill what they carry and from uses
// taken back; they roll, settle and are collected through the collector's
// pick-up motion. Caltrops settle the same way and wait to be stepped on.
#include <cstdlib>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using kind::Kind;
using math::Vector3;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

constexpr int32_t kCandidateStep = 1000;
constexpr int64_t kLayoutReach = 1000;  // a candidate floor must lie nearer than this
constexpr uint16_t kCollect = 0x0810;
// The counter starts at 0 and is compared after being raised, so the item is handed over in the
// tenth collecting update.
constexpr uint8_t kCollectUpdates = 10;
constexpr int16_t kCollectSound = 13;
constexpr int16_t kCaltropsHitSound = 48;
constexpr int16_t kPickupBody = 180;
constexpr int16_t kPickupClass = 8;
constexpr int16_t kCaltropsBody = 100;
constexpr int16_t kCaltropsClass = 1;
constexpr size_t kSparks = 20;

// The ground motion of a slot's model, its position written back.
Status roll(Item& item, actor::Context& ctx) {
    scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
    // The step works on a copy of the position. If it fails, the function returns before the model
    // is touched; otherwise the new position goes back with the rotation unchanged.
    Vector3<int32_t> p = model.local.translation;
    MORVEK_TRY(item.rolling.step(p, ctx));
    model.set_local({model.local.rotation, p});
    return {};
}

}  // namespace

namespace pickup {

// Tries the point itself, then its four diagonal neighbours, and returns the first one with a
// floor close enough to the layout's y. The order matters, as later candidates are not compared
// with an accepted one. The returned y is the floor's, not the layout's, and an empty optional
// means that none of the five fits.
Result<std::optional<Vector3<int32_t>>> layout_position(const morvek_assets::terrain::AreaMap& terrain,
                                                        terrain::Cursor& cursor, const Vector3<int32_t>& point) {
    const int32_t d = kCandidateStep;
    const std::array<Vector3<int32_t>, 5> candidates = {{
        point,
        {w::sub32(point.x, d), point.y, w::sub32(point.z, d)},
        {w::add32(point.x, d), point.y, w::sub32(point.z, d)},
        {w::sub32(point.x, d), point.y, w::add32(point.z, d)},
        {w::add32(point.x, d), point.y, w::add32(point.z, d)},
    }};
    for (const Vector3<int32_t>& c : candidates) {
        const int32_t l = MORVEK_TRY(terrain::level(terrain, cursor, c, terrain::kRaisedStart));
        // The difference is taken in 64 bits because two distant 32-bit heights could overflow.
        // With a y of -500, a floor at -1400 is 900 away and accepted, while one at -1500 is
        // exactly 1000 away and refused.
        if (l != terrain::kNoFloor && std::llabs(int64_t(point.y) - l) < kLayoutReach)
            return std::optional(Vector3<int32_t>{c.x, l, c.z});
    }
    return std::optional<Vector3<int32_t>>();
}

}  // namespace pickup

// Makes a rolling pickup and returns true, or returns false when the position has no usable floor.
// The owner is recorded in the pickup and may be empty, as it is for layout items.
Result<bool> Items::drop(Kind kind, std::optional<size_t> owner, const Vector3<int32_t>& position,
                         const Vector3<int32_t>& velocity, roster::Actors& actors, actor::Context& ctx) {
    // The slot is taken even when nothing is made.
    const size_t slot = MORVEK_TRY(allocate(actors, ctx));
    const int32_t l = MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, position, 0));
    // Below the floor, or over none: kNoFloor lies below every y.
    if (l < position.y) return false;
    MORVEK_TRY(initialize(slot, state::Behavior{state::behavior::Pickup{owner, state::pickup::Rolling{}}}, kind, position, ctx.math,
                          ctx.scene));
    Item& item = items[slot];
    // The item has no body while it rolls. process_pickup() gives it one through contact() once it
    // touches down.
    item.collision.size = 0;
    item.rolling = {std::nullopt, rolling::cut(velocity), rolling::Status::Airborne};
    return true;
}

// Places an unowned item at rest height. The caller's position is changed too: its y becomes the
// floor level found there, which is also the level drop() then compares it with.
Status Items::stay(Kind kind, Vector3<int32_t>& position, roster::Actors& actors, actor::Context& ctx) {
    position.y = MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, position, 0));
    (void)MORVEK_TRY(drop(kind, std::nullopt, position, {}, actors, ctx));
    return {};
}

// Clears the whole table before placing the layout, so new pickups don't compete with old items
// for slots. An entry without a nearby floor is skipped, but an unknown kind ends the restore with
// an error, leaving the table cleared and partly filled.
Status Items::restore_layout(roster::Actors& actors, actor::Context& ctx) {
    for (size_t slot = 0; slot < kSlots; ++slot) MORVEK_TRY(dispose(slot, actors, ctx));
    for (const morvek_assets::stage::Pickup& p : ctx.assets.pickups) {
        const Vector3<int32_t> at{p.position[0], p.position[1], p.position[2]};
        const auto found = MORVEK_TRY(pickup::layout_position(ctx.assets.terrain, ctx.terrain, at));
        if (!found) continue;
        const Kind kind = MORVEK_TRY(kind::try_from(p.kind));
        // The candidate's height came from a search with kRaisedStart, whereas drop() searches
        // with 0. Searching again with 0 gives drop() a height found in the same way as the one it
        // tests against.
        const int32_t l = MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, *found, 0));
        (void)MORVEK_TRY(drop(kind, std::nullopt, {found->x, l, found->z}, {}, actors, ctx));
    }
    return {};
}

Status Items::spill_inventory(size_t id, roster::Actors& actors, actor::Context& ctx) {
    actor::Actor* a = actors.get_mut(id);
    if (!a) return fail("Actor no longer exists");
    for (size_t k = 0; k < kind::kKinds; ++k) {
        // The count is read once; 255 makes 255 drops.
        const uint8_t count = a->inventory[k];
        for (uint8_t i = 0; i < count; ++i) {
            // The start point and the velocity are worked out anew for each item, so every drop
            // takes its own random scatter.
            const size_t part = MORVEK_TRY(a->part(0));
            const Vector3<int32_t> at = MORVEK_TRY(ctx.scene.world(part)).translation;
            const Vector3<int32_t> velocity = scatter(ctx.random);
            (void)MORVEK_TRY(drop(Kind(k), id, at, velocity, actors, ctx));
            // A drop can dispose an item whose clean-up changes the roster's
            // actors, never the roster itself; the pointer stays good.
        }
        // Cleared after the last drop of this kind. An error on the way returns earlier and leaves
        // the count as it was.
        a->inventory[k] = 0;
    }
    return {};
}

// Pairs the roster with the actor the caller already holds, so that spill_inventory() can look
// that actor up by its id.
Status Items::drop_inventory(actor::Actor& actor, roster::Roster& roster, actor::Context& ctx) {
    roster::Actors actors{roster, &actor};
    return spill_inventory(actor.id, actors, ctx);
}

Status Items::recovery_particles(size_t model, uint32_t colour, actor::Context& ctx) {
    const Vector3<int32_t> at = MORVEK_TRY(slot_model_read(ctx.scene, model))->local.translation;
    // The lowest byte is the first component and the top byte is ignored: 0x00102030 becomes {48,
    // 32, 16}.
    const effects::Colour tint{uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF)};
    for (size_t i = 0; i < kSparks; ++i) {
        // The draws are separate statements because C++ leaves the order of evaluating function
        // arguments open, and the order decides which draw moves which value.
        const int32_t r1 = ctx.random.next();
        const int32_t r2 = ctx.random.next();
        const int32_t r3 = ctx.random.next();
        const int32_t r4 = ctx.random.next();
        const int32_t r5 = ctx.random.next();
        // For draws of zero or more, x and z land from 500 below to 499 above the model's, and y
        // from 1200 to 201 below it in value. A second draw of 1500 gives an offset of -700.
        const Vector3<int32_t> p{w::add32(at.x, r1 % 1000 - 500), w::add32(at.y, r2 % 1000 - 1200),
                                 w::add32(at.z, r3 % 1000 - 500)};
        ctx.effects.bleed(p, {0, int16_t(r4 % 10 - 30), 0}, uint8_t(15 + r5 % 16), tint);
    }
    return {};
}

// ---------------------------------------------------------------------------
// The routines

Status Items::process_pickup(size_t slot, Pass& pass) {
    // A pickup goes from Rolling to Waiting to Collecting, and back to Rolling if the collector's
    // motion is interrupted. The icon is drawn first, so it also appears in the update that
    // disposes the item.
    actor::Context& ctx = pass.ctx;
    MORVEK_TRY(draw_icon(slot, ctx));
    Item& item = items[slot];
    const auto& record = *item.behavior.get<state::behavior::Pickup>();
    if (std::holds_alternative<state::pickup::Rolling>(record.phase)) {
        MORVEK_TRY(roll(item, ctx));
        switch (item.rolling.status) {
        case rolling::Status::Splash:
            return dispose(slot, pass.actors, ctx);
        // The first bounce is enough to settle a pickup: the phase becomes Waiting, and roll() is
        // not called again in that phase. Caltrops, in contrast, roll on until Rest.
        case rolling::Status::Bounce:
        case rolling::Status::Rest:
            MORVEK_TRY(contact(slot, kPickupBody, kPickupClass, ctx.scene, ctx.collision));
            // The new value is built from record.owner before the assignment replaces the object
            // that record refers to.
            items[slot].behavior.value = {state::behavior::Pickup{record.owner, state::pickup::Waiting{}}};
            return {};
        default:
            return {};
        }
    }
    if (std::holds_alternative<state::pickup::Waiting>(record.phase)) {
        const std::optional<Hit> touched = MORVEK_TRY(hit(slot, ctx.scene, ctx.collision, pass.actors.roster));
        if (!touched) return {};
        actor::Actor* a = pass.actors.get_mut(touched->actor);
        if (!a) return {};
        const bool walking = a->status == actor::state::State::Walk || a->status == actor::state::State::Chase;
        // An actor already in the pick-up motion can't start on a second item, and one that is
        // neither walking nor chasing leaves the item waiting.
        if (a->motion.action == int16_t(kCollect) || !walking) return {};
        if (pass.intelligence.action_halt == ai::Halt::Off && a->health >= 1) {
            MORVEK_TRY(a->clear_attack(ctx, 3));
            (void)MORVEK_TRY(a->enter(ctx, kCollect, 1));
        }
        // The toucher becomes the owner here, even if the motion above was not entered. The next
        // update checks the actor's action and throws the item out again if it isn't kCollect.
        item.behavior.value = {state::behavior::Pickup{touched->actor, state::pickup::Collecting{touched->actor}}};
        item.count = 0;
        return {};
    }
    // Copied out of the record because the behavior may be replaced below while the id is still
    // needed.
    const size_t collector = std::get<state::pickup::Collecting>(record.phase).collector;
    actor::Actor* a = MORVEK_TRY(needed_actor(slot, collector, pass));
    if (!a) return {};
    if (a->motion.action != int16_t(kCollect)) {
        // The pick-up motion was interrupted: the item is thrown back out.
        item.rolling = {std::nullopt, rolling::cut(scatter(ctx.random)), rolling::Status::Airborne};
        item.behavior.value = {state::behavior::Pickup{collector, state::pickup::Rolling{}}};
    }
    item.count = uint8_t(item.count + 1);
    if (item.count != kCollectUpdates) return {};
    ctx.effects.sounds.emplace_back(a->position, kCollectSound);
    // The refund reads the kind from the slot, so it has to come before dispose().
    refund(*a, item.kind);
    return dispose(slot, pass.actors, ctx);
}

// Phase0 rolls the caltrops until they rest and then gives them a body; after that each update
// looks for a hit. A splash or a hit disposes them and returns before the drawing at the end.
Status Items::process_caltrops(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<state::Caltrops>>();
    if (record.phase == state::Caltrops::Phase0) {
        MORVEK_TRY(roll(item, ctx));
        if (item.rolling.status == rolling::Status::Splash) return dispose(slot, pass.actors, ctx);
        if (item.rolling.status == rolling::Status::Rest) {
            record = record.with_phase(state::Caltrops::Phase1);
            MORVEK_TRY(contact(slot, kCaltropsBody, kCaltropsClass, ctx.scene, ctx.collision));
        }
    } else if (MORVEK_TRY(hit(slot, ctx.scene, ctx.collision, pass.actors.roster))) {
        // The position is copied while the slot still has its model, since the blood and the sound
        // need it before the item goes.
        const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
        ctx.effects.scatter_bleeds(p, 20, {15, 0, 10, {127, 0, 0}}, ctx.random);
        ctx.effects.sounds.emplace_back(p, kCaltropsHitSound);
        return dispose(slot, pass.actors, ctx);
    }
    MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
    return draw_icon(slot, ctx);
}

}  // namespace morvek_core::items
