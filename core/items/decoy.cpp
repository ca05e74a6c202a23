// Decoys: thrown, they settle, unfold in a puff of smoke into a figure that
// grows out of the ground and draws the guards nearby, can be pushed about,
// and fall apart at the fourth hit of a thrown weapon.
#include <utility>
#include <vector>

#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/collision.h"
#include "core/items/items.h"
#include "core/items/puffs.h"
#include "core/items/slot_model.h"
#include "core/roster/roster.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Status;

namespace {

// At most this many decoys stand at a time.
constexpr uint8_t kMostDecoys = 3;
constexpr int16_t kDecoyPuffRise = -25;
constexpr int16_t kKnockSound = 48;
// An index into the drawing models; draw_model fails for one outside 0 to 3.
constexpr size_t kDrawSlot = 2;
// Growth: 1/16 of full size per update, 4096 after 16 updates.
constexpr int32_t kGrowthStep = 256;
constexpr uint8_t kGrowthUpdates = 16;
constexpr int16_t kStandingSize = 500;
constexpr int16_t kStandingClass = 12;
constexpr int16_t kStandingOffset = -250;
// The first scan comes 3 updates after unfolding, then one every 30.
constexpr uint8_t kFirstScan = 3;
constexpr uint8_t kScanInterval = 30;
constexpr int32_t kDrawReach = 10000;
constexpr int16_t kThrownClass = 1;
// Compared with the kind of a touched collision slot, while kUnswayedClass is compared with an
// actor's class: the two share the value 8 but not a meaning.
constexpr int16_t kObstacleClass = 8;
constexpr int32_t kUnswayedClass = 8;
constexpr int16_t kHop = -100;
constexpr int16_t kLowPush = -500;
constexpr int16_t kBurstSpeed = 30;
constexpr effects::blood::BleedSpec kBurst{30, 0, 30, {255, 255, 0}};

}  // namespace

// Runs one update of a thrown decoy. The rolling step comes first in every phase, so a decoy still
// moves while it grows or stands, and one that splashes is disposed of whatever its phase.
// item.count serves each phase in turn: down to the unfolding, up through the growth, then down to
// the next scan.
Status Items::process_decoy(size_t slot, Pass& pass) {
    actor::Context& ctx = pass.ctx;
    const size_t owner = items[slot].behavior.get<state::Used<state::Decoy>>()->owner;
    if (!MORVEK_TRY(needed_actor(slot, owner, pass))) return {};
    Item& item = items[slot];
    {
        scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
        Vector3<int32_t> at = model.local.translation;
        MORVEK_TRY(item.rolling.step(at, ctx));
        model.set_local({model.local.rotation, at});
    }
    if (item.rolling.status == rolling::Status::Splash) return dispose(slot, pass.actors, ctx);
    const Vector3<int32_t> p = MORVEK_TRY(slot_model_read(ctx.scene, item.model))->local.translation;
    auto& record = *item.behavior.get<state::Used<state::Decoy>>();

    switch (record.phase) {
    case state::Decoy::Phase0: {
        const uint8_t t = item.count;
        // The test reads the value before the decrement, so the count is 0 when Phase1 begins and
        // can count up from there.
        item.count = uint8_t(t - 1);
        if (t == 1) {
            record = record.with_phase(state::Decoy::Phase1);
            MORVEK_TRY(puffs(p, kDecoyPuffRise, ctx.effects, ctx.random));
            ctx.effects.sounds.emplace_back(p, kPuffSound);
            // With three standing, a fourth goes back to being a dropped item, scattered from the
            // same spot. It returns before the increment below, so it is never counted as
            // standing.
            if (decoys >= kMostDecoys) {
                const Vector3<int32_t> velocity = scatter(ctx.random);
                (void)MORVEK_TRY(drop(item.kind, owner, p, velocity, pass.actors, ctx));
                return dispose(slot, pass.actors, ctx);
            }
            item.decoy.hits = decoy::kUnfolded;
            decoys = uint8_t(decoys + 1);
        }
        MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
        return draw_icon(slot, ctx);
    }
    case state::Decoy::Phase1: {
        item.count = uint8_t(item.count + 1);
        const int32_t s = kGrowthStep * item.count;
        scene::Model& model = *MORVEK_TRY(slot_model(ctx.scene, item.model));
        const Vector3<int16_t> angles{item.rotation[0], item.rotation[1], item.rotation[2]};
        // The rotation is rebuilt from the item's angles each time instead of scaling the model's
        // last one, so growth does not compound: update 4 gives 1024, update 16 gives 4096.
        model.set_local({decoy(ctx.math.rotate_yxz(angles), s), model.local.translation});
        MORVEK_TRY(draw_model(slot, kDrawSlot, ctx));
        // Contact is set up only at full size, and touches are read only in Phase2, so a growing
        // decoy cannot be hit or pushed.
        if (item.count >= kGrowthUpdates) {
            MORVEK_TRY(contact(slot, kStandingSize, kStandingClass, ctx.scene, ctx.collision));
            item.collision.offset_y = kStandingOffset;
            const scene::Model& grown = *MORVEK_TRY(slot_model_read(ctx.scene, item.model));
            if (grown.slot && *grown.slot < ctx.collision.slots.size())
                ctx.collision.slots[*grown.slot].offset[1] = kStandingOffset;
            item.count = kFirstScan;
            record = record.with_phase(state::Decoy::Phase2);
        }
        return {};
    }
    case state::Decoy::Phase2:
        break;
    }

    std::optional<int16_t> touched;
    if (MORVEK_TRY(slot_model_read(ctx.scene, item.model))->flags & scene::kTouched) {
        const std::optional<size_t> k = MORVEK_TRY(ctx.collision.result(ctx.scene, item.model, false, 0));
        if (k && *k < ctx.collision.slots.size()) touched = std::as_const(ctx.collision.slots)[*k].kind;
    }
    const uint8_t t = item.count;
    item.count = uint8_t(t - 1);
    // Touches are passed over on the update that scans.
    if (t != 1 && touched) {
        const int32_t x = ctx.collision.delta[0];
        const int32_t y = ctx.collision.delta[1];
        const int32_t z = ctx.collision.delta[2];
        if (*touched == kThrownClass) {
            // Tested before the decrement: hits go 3, 2, 1, 0 over three knocks, and the fourth
            // finds 0 and bursts the decoy instead of wrapping the count to 255.
            if (item.decoy.hits == 0) {
                ctx.effects.scatter_bleeds(p, kBurstSpeed, kBurst, ctx.random);
                ctx.effects.sounds.emplace_back(p, kPuffSound);
                return dispose(slot, pass.actors, ctx);
            }
            item.rolling.node.reset();
            // Knocked against the collision delta at a sixteenth of it, so an x of 800 gives -50;
            // the next update's rolling step carries it out.
            item.rolling.velocity = {w::to_i16(-(x / 16)), kHop, w::to_i16(-(z / 16))};
            item.rolling.status = rolling::Status::Airborne;
            item.decoy.hits = uint8_t(item.decoy.hits - 1);
            ctx.effects.sounds.emplace_back(p, kKnockSound);
        } else if (*touched != kObstacleClass) {
            const int32_t r1 = ctx.random.next();
            const int32_t r2 = ctx.random.next();
            item.rolling.node.reset();
            // Any other touch pushes at an eighth of the delta plus a random part and costs no
            // hits: r1 = 25 and x = 80 give 5 - 10 - 10 = -15. A y below -500 leaves out the hop.
            item.rolling.velocity = {w::to_i16(r1 % 20 - x / 8 - 10), y < kLowPush ? int16_t(0) : kHop,
                                     w::to_i16(r2 % 20 - z / 8 - 10)};
            item.rolling.status = rolling::Status::Airborne;
        }
    }
    // The guards near enough are drawn to the decoy instead.
    if (t == 1) {
        const std::vector<size_t> live = pass.actors.roster.live;
        for (const size_t id : live) {
            actor::Actor* a = pass.actors.get_mut(id);
            if (!a) continue;
            const int32_t d = ctx.math.vector_distance(minus(p, a->position));
            if (d >= kDrawReach || !a->target_model || kind_class(*a) == kUnswayedClass) continue;
            const Vector3<int32_t> aimed = MORVEK_TRY(slot_model_read(ctx.scene, *a->target_model))->local.translation;
            // Strictly nearer only: an actor 4000 from the decoy and 6000 from its target
            // switches, while one already drawn here compares equal and stays.
            if (d < ctx.math.vector_distance(minus(aimed, a->position))) a->target_model = item.model;
        }
        // Replaces the 0 left by the decrement, which would otherwise wrap and put the next scan
        // 256 updates away.
        item.count = kScanInterval;
    }
    MORVEK_TRY(update_coordinate(slot, ctx.math, ctx.scene, &pass.memo));
    return draw_model(slot, kDrawSlot, ctx);
}

}  // namespace morvek_core::items
