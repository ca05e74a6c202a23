// Gunshots and lightning bolts.
#include <algorithm>

#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/items/projectile.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Status;

namespace {

constexpr int16_t kMuzzleSize = 0x2000;
constexpr int16_t kMissSize = 0x4000;
constexpr int16_t kHitSize = 0x6000;
constexpr effects::blood::BleedSpec kMuzzleSmoke{10, 100, 10, {127, 127, 127}};
constexpr int16_t kShotBody = 100;
constexpr int16_t kShotClass = 1;
constexpr int16_t kShotLength = 150;
constexpr int16_t kHitSound = 52;
constexpr int16_t kMissSound = 53;
constexpr int16_t kCallSound = 57;
// The count is tested before it is lowered, so 15 gives sixteen updates: the value read runs from
// 15 down to 0, and the update that reads 0 disposes of the item.
constexpr uint8_t kBoltUpdates = 15;
constexpr uint32_t kBoltColour = 0xC86464;
constexpr effects::blood::BleedSpec kBoltSparks{20, 200, 10, {255, 255, 120}};
constexpr int16_t kBoltFlash = 0x4000;

// Saturates instead of wrapping: 40000 becomes 32767, not -25536, so an oversized component keeps
// its sign.
int16_t clamped(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// A shot takes one phase per call: the first shows the muzzle effects, the second traces to the
// target and shows the strike, the third disposes of the item. The slot must hold a Used<Gun>
// record, because get() yields null for any other behaviour. Without a shooter the call ends
// before any phase work.
Status Items::process_gun(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    auto& record = *items[slot].behavior.get<state::Used<state::Gun>>();
    const size_t owner = record.owner;
    const actor::Actor* shooter = MORVEK_TRY(needed_actor(slot, owner, pass));
    if (!shooter) return {};
    Item& item = items[slot];
    scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
    const Vector3<int32_t> n = model.local.translation;
    if (const auto* muzzle = std::get_if<state::gun::Aimed<0>>(&record.phase)) {
        const Vector3<int32_t> target = muzzle->target;
        const Vector3<int32_t> toward{w::sub32(target.x, n.x), w::sub32(target.y, n.y), w::sub32(target.z, n.z)};
        // The gun marker is set just around the effect calls. Nothing between set and reset can
        // return early, so it never outlives them; the second phase keeps the same rule.
        ctx.effects.gun = effects::GunEffect{effects::GunPart::Muzzle, toward};
        ctx.effects.impact(n, kMuzzleSize, 0, ctx.random);
        ctx.effects.scatter_bleeds(n, 10, kMuzzleSmoke, ctx.random);
        ctx.effects.gun.reset();
        record = record.with_phase(state::gun::Aimed<1>{target});
        return {};
    }
    if (const auto* trace = std::get_if<state::gun::Aimed<1>>(&record.phase)) {
        const Vector3<int16_t> angles = MORVEK_TRY(ctx.math.vector_rotation(n, trace->target));
        const projectile::Target aimed = MORVEK_TRY(projectile::target(owner, angles, n, pass.actors, ctx));
        const bool struck = aimed.actor.has_value();
        const Vector3<int32_t> point = aimed.aim;
        // The model goes to the end point first, so the scene that contact() gets already has the
        // shot there.
        model.set_local({model.local.rotation, point});
        MORVEK_TRY(contact(slot, kShotBody, kShotClass, ctx.scene, ctx.collision));
        // The spray follows the shooter's own pitch and yaw, not the angles traced above. Turning
        // (0, 0, 150) picks out the matrix's third column, the shooter's z axis, at length 150.
        const math::Matrix turn{ctx.math.rotate_yxz({shooter->rotation[0], shooter->rotation[1], 0}), {}};
        const Vector3<int32_t> along = turn.transform({0, 0, kShotLength});
        const std::array<int16_t, 3> d{clamped(along.x), clamped(along.y), clamped(along.z)};
        ctx.effects.gun = effects::GunEffect{struck ? effects::GunPart::Hit : effects::GunPart::Miss, {d[0], d[1], d[2]}};
        ctx.effects.impact(point, struck ? kHitSize : kMissSize, 0, ctx.random);
        const uint8_t green = struck ? 0 : 255;
        ctx.effects.bleeds(point, d, {10, 100, 15, {255, green, 0}}, ctx.random);
        ctx.effects.gun.reset();
        ctx.effects.sounds.emplace_back(point, struck ? kHitSound : kMissSound);
        record = record.with_phase(state::Bare<2>{});
        return {};
    }
    return dispose(slot, pass.actors, ctx);
}

Status Items::process_lightning(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    Item& item = items[slot];
    auto& record = *item.behavior.get<state::Used<state::Lightning>>();
    const size_t owner = record.owner;
    switch (record.phase) {
    case state::Lightning::Phase0:
        item.count = kBoltUpdates;
        record = record.with_phase(state::Lightning::Phase1);
        if (owner == pass.player) ctx.effects.sounds.emplace_back(Vector3<int32_t>{}, kCallSound);
        break;
    case state::Lightning::Phase1: {
        const auto& r = item.lightning.rotation;
        const projectile::Target aimed =
            MORVEK_TRY(projectile::target(owner, {r[0], r[1], r[2]}, item.lightning.start, pass.actors, ctx));
        // Writable access is taken only here, where the far end moves; the drawing below uses the
        // read form.
        scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
        model.set_local({model.local.rotation, aimed.aim});
        record = record.with_phase(state::Lightning::Phase2);
        MORVEK_TRY(contact(slot, kShotBody, kShotClass, ctx.scene, ctx.collision));
        break;
    }
    case state::Lightning::Phase2:
        // With a tick that rises by one per call, the bolt is retraced every third update: tick 6
        // goes back to Phase1, tick 7 traces, tick 8 waits, tick 9 goes back again.
        if (pass.tick % 3 == 0) record = record.with_phase(state::Lightning::Phase1);
        break;
    }
    // The bolt is drawn on every update of its life.
    const Vector3<int32_t> e = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
    const effects::View view{ctx.camera.view, ctx.camera.position};
    const uint32_t bytes = ctx.effects.lightning(item.lightning.start, e, kBoltColour, ctx.math, view, ctx.random);
    ctx.view.bytes += bytes;  // wraps
    // Tied to the game tick, not to the bolt's age: sixteen consecutive ticks hold four multiples
    // of 4, so four bursts.
    if (pass.tick % 4 == 0) {
        ctx.effects.scatter_bleeds(e, 20, kBoltSparks, ctx.random);
        ctx.effects.impact(item.lightning.start, kBoltFlash, 1, ctx.random);
    }
    // The old value is tested because the decrement turns 0 into 255. Disposal comes last, as the
    // drawing above still needs the item and its model.
    const uint8_t t = item.count;
    item.count = uint8_t(item.count - 1);
    if (t == 0) return dispose(slot, pass.actors, ctx);
    return {};
}

}  // namespace morvek_core::items
