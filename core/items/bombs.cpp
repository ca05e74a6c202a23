// Thrown bombs, mines, smoke bombs and the napalm flame.
#include <algorithm>
#include <utility>
#include <vector>

#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"
#include "core/actor/voice.h"
#include "core/items/items.h"
#include "core/items/pass_memo.h"
#include "core/items/puffs.h"
#include "core/items/slot_model.h"
#include "core/items/sprites.h"
#include "core/roster/roster.h"
#include "core/terrain.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

constexpr int16_t kArmedSize = 500;
constexpr int16_t kArmedClass = 8;
constexpr int16_t kBlastSize = 1500;
constexpr int16_t kBlastClass = 1;
constexpr uint8_t kBlastUpdates = 3;
// Compared with the count before its decrement, so the body appears when 141 is read and 140 is
// stored.
constexpr uint8_t kFuseBody = 141;
constexpr uint16_t kWater = 0x0004;
constexpr uint8_t kSmokeUpdates = 120;
constexpr int32_t kSmokeReach = 2000;
constexpr uint16_t kSleeping = 0x0100;
constexpr uint16_t kChoking = 0x100B;
constexpr uint16_t kUnaffected = 0x80;
constexpr int16_t kChokeVoice = 6;
constexpr uint8_t kNapalmBodyAge = 10;
constexpr uint8_t kNapalmAge = 20;
constexpr int16_t kNapalmBody = 500;
constexpr int16_t kFlameSize = 0x3000;
constexpr int16_t kFlameTimer = 60;

// Wraps on overflow instead of running into undefined signed arithmetic.
Vector3<int32_t> offset(const Vector3<int32_t>& p, int32_t x, int32_t y, int32_t z) {
    return {w::add32(p.x, x), w::add32(p.y, y), w::add32(p.z, z)};
}

}  // namespace

// Phase 0 runs the fuse, Phase 1 explodes for one update and Phase 2 burns. The count goes down
// once per update in each phase, so a phase that needs its own time has to set it anew.
Status Items::process_fire(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    const std::optional<Vector3<int32_t>> rolled = MORVEK_TRY(roll_icon(slot, pass.actors, ctx));
    // Without a position the update stops here, with the count and the phase untouched.
    if (!rolled) return {};
    const Vector3<int32_t> p = *rolled;
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<state::Fire>>();
    // Each draw has its own statement because the order of function arguments is unspecified, and
    // another order would give other sparks from the same random sequence.
    const int32_t sx = ctx.random.next() % 50 - 25;
    const int32_t sy = ctx.random.next() % 50 - 25;
    const int32_t sz = ctx.random.next() % 50 - 25;
    const int32_t r2 = ctx.random.next();
    ctx.effects.bleed(offset(p, sx, sy, sz), {0, -30, 0}, uint8_t(r2 % 20), {255, 255, 0});
    const uint8_t t = item.count;
    item.count = uint8_t(item.count - 1);
    switch (record.phase) {
    case state::Fire::Phase0: {
        if (t == 1) {
            const int32_t r = ctx.random.next();
            // Remainders 0 and 1 make a dud, two in ten: a draw of 21 leaves the bomb lying as an
            // item with a puff of smoke, while 25 moves it to Phase 1, which explodes next update.
            if (r % 10 < 2) {
                const size_t k = size_t(item.kind);
                if (k >= icon_models.size()) return fail(format("Invalid item kind {}", k));
                // The place comes from the icon model of this kind, and is copied together with
                // the kind before the disposal.
                Vector3<int32_t> s = MORVEK_TRY(slot_model_read(ctx.scene, icon_models[k]))->local.translation;
                const kind::Kind kind = item.kind;
                MORVEK_TRY(dispose(slot, pass.actors, ctx));
                MORVEK_TRY(stay(kind, s, pass.actors, ctx));
                return ctx.effects.new_smoke(s, {0, -100, 0}, 10, false, ctx.random);
            }
            record = record.with_phase(state::Fire::Phase1);
            return {};
        }
        if (t == kFuseBody) MORVEK_TRY(contact(slot, kArmedSize, kArmedClass, ctx.scene, ctx.collision));
        const scene::Model& model = *MORVEK_TRY(slot_model_read(ctx.scene, item.model));
        // Before the body exists, and while nothing touches it, only the fuse can set the bomb
        // off.
        if (!(model.flags & scene::kTouched)) return {};
        const std::optional<size_t> k = MORVEK_TRY(ctx.collision.result(ctx.scene, item.model, false, 0));
        if (!k || *k >= ctx.collision.slots.size()) return {};
        const collision::Slot& other = std::as_const(ctx.collision.slots)[*k];
        // Kind 1 sets the bomb off early whatever its tag. Any other body must be non-static and
        // belong to an actor in the live roster.
        bool early = other.kind == 1;
        if (!(other.tag & collision::kTagStatic) && !early) {
            const auto* body = other.owner ? std::get_if<collision::owner::Actor>(&*other.owner) : nullptr;
            const auto& live = pass.actors.roster.live;
            early = body && std::find(live.begin(), live.end(), body->index) != live.end();
        }
        if (early) record = record.with_phase(state::Fire::Phase1);
        return {};
    }
    case state::Fire::Phase1:
        MORVEK_TRY(explosion(p, false, ctx.random, ctx.effects));
        MORVEK_TRY(contact(slot, kBlastSize, kBlastClass, ctx.scene, ctx.collision));
        record = record.with_phase(state::Fire::Phase2);
        // Replaces what was left of the fuse. Phase 2 then reads 2, 1 and 0 after its decrement,
        // so it burns in three updates and disposes in the third.
        item.count = kBlastUpdates;
        actor::raise_alert(pass.intelligence);
        return {};
    case state::Fire::Phase2:
        // The last update burns too: before the disposal takes the body away.
        (void)MORVEK_TRY(burn_contact(slot, false, pass.actors, ctx));
        if (item.count == 0) return dispose(slot, pass.actors, ctx);
        return {};
    }
    return {};
}

// Phase 0 lays the mine, Phase 1 waits for a contact, Phase 2 explodes and Phase 3 burns. The
// first three go on to the shared drawing at the end; the burning phase returns before it, so the
// icon is last seen in the update of the explosion.
Status Items::process_mine(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<state::Mine>>();
    scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
    const Vector3<int32_t> p = model.local.translation;
    switch (record.phase) {
    case state::Mine::Phase0: {
        const int32_t level =
            MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, p, terrain::kRaisedStart));
        // Only the height changes, and the new position is read back as p from the next update on.
        model.set_local({model.local.rotation, {p.x, level, p.z}});
        // The attributes are read after the level query, which was given the terrain state. With
        // no floor or on water the mine cannot lie: its owner, if still found, gets it back.
        if (level == terrain::kNoFloor || (ctx.terrain.attributes & kWater)) {
            if (actor::Actor* owner = pass.actors.get_mut(record.owner)) refund(*owner, item.kind);
            return dispose(slot, pass.actors, ctx);
        }
        MORVEK_TRY(contact(slot, kArmedSize, kArmedClass, ctx.scene, ctx.collision));
        record = record.with_phase(state::Mine::Phase1);
        break;
    }
    case state::Mine::Phase1:
        if (MORVEK_TRY(hit(slot, ctx.scene, ctx.collision, pass.actors.roster))) {
            // The blast body is placed one update before the explosion shows and two before the
            // burning starts.
            MORVEK_TRY(contact(slot, kBlastSize, kBlastClass, ctx.scene, ctx.collision));
            record = record.with_phase(state::Mine::Phase2);
        }
        break;
    case state::Mine::Phase2:
        MORVEK_TRY(explosion(p, true, ctx.random, ctx.effects));
        record = record.with_phase(state::Mine::Phase3);
        item.count = kBlastUpdates;
        actor::raise_alert(pass.intelligence);
        break;
    case state::Mine::Phase3: {
        (void)MORVEK_TRY(burn_contact(slot, true, pass.actors, ctx));
        const uint8_t t = item.count;
        item.count = uint8_t(item.count - 1);
        // Here the value before the decrement is tested, unlike in process_fire: 3, 2, 1 and 0
        // give four burning updates, and the last one disposes.
        if (t == 0) return dispose(slot, pass.actors, ctx);
        return {};
    }
    }
    MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
    return draw_icon(slot, ctx);
}

// One count serves both phases: first the delay before the cloud, then the cloud's life. It is
// lowered ahead of the phase test, so each phase sees the new value.
Status Items::process_smoke(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    const std::optional<Vector3<int32_t>> rolled = MORVEK_TRY(roll_icon(slot, pass.actors, ctx));
    if (!rolled) return {};
    const Vector3<int32_t> p = *rolled;
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<state::Smoke>>();
    item.count = uint8_t(item.count - 1);
    if (record.phase == state::Smoke::Phase0) {
        if (item.count == 0) {
            ctx.effects.sounds.emplace_back(p, kPuffSound);
            item.count = kSmokeUpdates;
            record = record.with_phase(state::Smoke::Phase1);
        }
        return {};
    }
    if (item.count == 0) return dispose(slot, pass.actors, ctx);
    // The cloud's count runs from 119 down to 1 before it ends, and even values give a puff: 59 in
    // all.
    if (item.count % 2 == 0) MORVEK_TRY(ctx.effects.new_smoke(p, {0, -250, 0}, 3, true, ctx.random));
    // Choking is tested on the pass tick, not on the cloud's age, so clouds that exist together
    // test in the same updates.
    if (pass.tick % 16 != 0) return {};
    const size_t owner = record.owner;
    // A copy, because act is handed the pass that holds the roster: a change to the live list
    // cannot upset this loop.
    const std::vector<size_t> live = pass.actors.roster.live;
    for (const size_t id : live) {
        actor::Actor* a = pass.actors.get_mut(id);
        if (!a) continue;
        const uint16_t action = uint16_t(a->motion.action);
        // The dead, the sleeping, those with the unaffected attribute and the thrower are passed
        // over.
        if (a->health <= 0 || action == kSleeping || (a->attribute & kUnaffected) || id == owner) continue;
        const Vector3<int32_t> d{w::sub32(a->position.x, p.x), w::sub32(a->position.y, p.y),
                                 w::sub32(a->position.z, p.z)};
        // A distance of exactly 2000 is already outside. Actors who are choking are skipped, so
        // the action and its voice do not restart at each test.
        if (ctx.math.vector_distance(d) >= kSmokeReach || action == kChoking) continue;
        MORVEK_TRY(act(*a, kChoking, actor::state::State::Damaged, pass));
        MORVEK_TRY(actor::queue_voice(a, pass.actors.get(pass.player), ctx.camera, kChokeVoice, pass.intelligence));
    }
    return {};
}

// A blob of flame that speeds up, grows and burns whoever it touches. Phase 0 only resets the age,
// Phase 1 runs for ages 0 to 20, and Phase 2 disposes in the update after.
Status Items::process_napalm(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<state::Napalm>>();
    if (record.phase == state::Napalm::Phase0) {
        item.napalm.count = 0;
        record = record.with_phase(state::Napalm::Phase1);
        return {};
    }
    if (record.phase == state::Napalm::Phase2) return dispose(slot, pass.actors, ctx);
    const int32_t c = item.napalm.count;
    scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
    // Each update adds the age squared times the velocity, over 100: at age 10 a velocity of 50
    // adds 50. Multiplying first matters, as the division drops fractions; at age 1 the same
    // velocity adds 0.
    const auto moved = [&](int32_t at, int16_t v) { return w::add32(at, w::mul32(w::mul32(c, c), v) / 100); };
    const Vector3<int32_t>& from = model.local.translation;
    const Vector3<int32_t> p{moved(from.x, item.napalm.velocity[0]), moved(from.y, item.napalm.velocity[1]),
                             moved(from.z, item.napalm.velocity[2])};
    // All three coordinates are computed before this call, since from refers to the matrix being
    // replaced.
    model.set_local({model.local.rotation, p});
    const int32_t r1 = ctx.random.next();
    const int32_t r2 = ctx.random.next();
    // The blob has no body for its first ten updates and can touch nobody until this one. Age 10
    // moves on to 11 like any other.
    if (c == kNapalmBodyAge) {
        MORVEK_TRY(contact(slot, kNapalmBody, kBlastClass, ctx.scene, ctx.collision));
        item.napalm.count = kNapalmBodyAge + 1;
    } else {
        item.napalm.count = uint8_t(c + 1);
        // Age 20 becomes 21 and ends the phase, but this update still moves, tests and draws the
        // blob.
        if (item.napalm.count > kNapalmAge) record = record.with_phase(state::Napalm::Phase2);
    }
    // Tested in place: a copy of the optional reads it back wider than it
    // was written.
    Result<std::optional<Hit>> hit_or = hit(slot, ctx.scene, ctx.collision, pass.actors.roster);
    if (!hit_or) return std::move(hit_or).take_error();
    if (const std::optional<Hit>& touched = *hit_or) {
        const actor::Actor* a = pass.actors.get(touched->actor);
        if (a && a->models.empty()) {
            // Only a damaged stored actor has no parts: the blob ends once.
            MORVEK_TRY(dispose(slot, pass.actors, ctx));
            return fail("Napalm target has no model parts");
        }
        if (a) {
            const int32_t r = ctx.random.next();
            // One random part of the actor catches the flame, shifted by -100 to 99 on each axis.
            // The body is not removed, so later contacts add further flashes.
            const size_t part = a->models[size_t(r) % a->models.size()];
            const int32_t x = ctx.random.next() % 200 - 100;
            const int32_t y = ctx.random.next() % 200 - 100;
            const int32_t z = ctx.random.next() % 200 - 100;
            ctx.effects.flash(part, {x, y, z}, kFlameSize, kFlameTimer);
        }
    }
    const int32_t level = MORVEK_TRY(pass.memo.floors.level(ctx.assets.terrain, ctx.terrain, p, 0));
    if (level == terrain::kNoFloor) return dispose(slot, pass.actors, ctx);
    // The model in hand is still the slot's: nothing above adds models.
    orient(model, item.rotation, ctx.math, &pass.memo);
    const int32_t k = 23 * c / 2;
    // The wrap to 8 bits is part of the sum. With a remainder of 10 at age 10, 10 - 115 = -105
    // becomes 151, and the inner sprite gets 151 - 26 = 125. At age 0 it gets 240, at age 20 it
    // gets 10, so the value falls steadily.
    const auto b = uint8_t(r1 % 25 - k);
    // Grows with the square of the age: 4096 at age 0, 6144 at 5, 12288 at 10 and 36864 at 20.
    const int32_t scale = 4096 + c * c * 2048 / 25;
    const int32_t angle = (r2 % 360) * 4096;
    const SpriteLook outer{effects::Plain{6, 3}, scale, angle, uint8_t((25 - int32_t(b)) / 3)};
    const SpriteLook inner{effects::Plain{7, 2}, scale, angle, uint8_t(b - 26)};
    return draw_sprites(*this, item.model, napalm_models[1], outer, napalm_models[0], inner, ctx);
}

}  // namespace morvek_core::items
