// Ranged weapons and tools: the aim of bows, guns, fire breath and lightning
// fired from inside an attack, the shuriken's aiming state, the item-use
// state and the choice the item button makes. Every projectile is a request
// to the item table, which makes and flies it.
#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"
#include "core/drawing.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using items::ItemRequest;
using items::kind::Kind;
using state::State;
namespace wrap = morvek_assets::wrap;

namespace {

// The carried slot that holds a bow's arrow while it is on the string.
constexpr size_t kArrowSlot = 2;
// Where bow, gun and lightning shots start; fire breath leaves from kLaunch instead.
constexpr size_t kHand = 13;
constexpr size_t kLaunch = 2;  // the body part items leave from
// Any one of these three bits in pad.trigger is enough to leave the aim.
constexpr uint16_t kCancelButtons = 0x00E0;
constexpr int32_t kDropHeight = 1200;  // items thrown at once leave from this far above the actor
constexpr int16_t kThrowSound = 30;
constexpr int16_t kReleaseSound = 31;
constexpr int16_t kRefusedSound = 12;
constexpr int16_t kBandageSound = 10;

void sound(Actor& a, Context& ctx, int16_t number) { ctx.effects.sounds.emplace_back(a.position, number); }

// A failed part lookup is passed on, so the callers leave before they request an item.
Result<Matrix> part_world(const Actor& a, Context& ctx, size_t part) {
    return ctx.scene.world(MORVEK_TRY(a.part(part)));
}

// A point `distance` ahead of `origin` along the facing in the table's two
// rounding forms, at height y.
Vector3<int32_t> along_facing(const math::Math& math, int16_t facing, const Vector3<int32_t>& origin, int32_t y,
                              int32_t distance) {
    // Sine and cosine count 4096 as one here: with -c at 4096 and a distance of 1000, z moves by
    // 4096000 * 16 >> 16 = 1000. Both forms leave a signed 16-bit offset, so the distance has to
    // stay below 32768 to keep its sign.
    const auto [s, c] = math.pair(facing);
    return {wrap::add32(origin.x, wrap::to_i16(wrap::mul32(-s, distance) >> 12)), y,
            wrap::add32(origin.z, wrap::mul32(wrap::mul32(-c, distance), 16) >> 16)};
}

Status request(Actor& a, Context& ctx, ActionContext& actx, Kind kind, const Vector3<int32_t>& from,
               const Vector3<int32_t>& to) {
    return actx.items.request(ItemRequest{from, to, kind}, a, actx.player, actx.roster, ctx);
}

// An item thrown at once: from above the actor along the throw vector.
Status throw_from_above(Actor& a, Context& ctx, ActionContext& actx, Kind kind) {
    const Vector3<int32_t> v = MORVEK_TRY(items::use_item::throw_vector(a, actx.player, {0, 0, -100}, ctx));
    // Smaller y is higher, so an actor at y 0 throws from y -1200. The throw vector is added to
    // this raised point, not to the actor's position.
    const Vector3<int32_t> from{a.position.x, wrap::sub32(a.position.y, kDropHeight), a.position.z};
    const Vector3<int32_t> to{wrap::add32(from.x, v.x), wrap::add32(from.y, v.y), wrap::add32(from.z, v.z)};
    return request(a, ctx, actx, kind, from, to);
}

// An item made at the launching part: aimed there, the item table aims it.
Status use_at_launch(Actor& a, Context& ctx, ActionContext& actx, Kind kind) {
    const Vector3<int32_t> p = MORVEK_TRY(part_world(a, ctx, kLaunch)).translation;
    return request(a, ctx, actx, kind, p, p);
}

}  // namespace

// A target model wins for every actor. Without one, only the player may still fire, at a point
// straight ahead and level with the origin; any other actor gets an error, which stops the shot.
Result<Vector3<int32_t>> Actor::ranged_target(const math::Math& math, scene::Scene& scene, size_t player,
                                              const Vector3<int32_t>& origin) const {
    if (target_model) return MORVEK_TRY(scene.world(*target_model)).translation;
    if (id != player) return fail("Ranged actor has no target");
    const auto [s, c] = math.pair(rotation[1]);
    // With -s at 4096 this is 4096 * 192000 >> 16 = 12000 units ahead, and the product still fits
    // 32 bits.
    return Vector3<int32_t>{wrap::add32(origin.x, wrap::mul32(-s, 192000) >> 16), origin.y,
                            wrap::add32(origin.z, wrap::mul32(-c, 192000) >> 16)};
}

// The target gives only distance and height; the direction is the actor's own facing. An actor not
// turned toward its target therefore shoots past it.
Result<ItemRequest> Actor::aim(Context& ctx, ActionContext& actx, Kind kind, const Vector3<int32_t>& origin) const {
    const Vector3<int32_t> t = MORVEK_TRY(ranged_target(ctx.math, ctx.scene, actx.player, origin));
    const int32_t dx = wrap::sub32(t.x, position.x), dz = wrap::sub32(t.z, position.z);
    // Horizontal distance from the actor's position, not from the origin the shot leaves. The
    // squares wrap at 32 bits, so the result holds only while their sum fits.
    const int32_t h = ctx.math.square_root(wrap::add32(wrap::mul32(dx, dx), wrap::mul32(dz, dz)));
    // The floor of 1000 keeps the aim point clear of the shooter: a target 300 away is still aimed
    // at 1000 ahead.
    Vector3<int32_t> point = along_facing(ctx.math, rotation[1], origin, t.y, std::max(h, int32_t(1000)));
    if (kind == Kind::Arrow) {
        // Archers hit one time in 4, 3 or 2 by difficulty.
        const int32_t roll = ctx.random.next();
        // Difficulty 0, 1 or 2 gives 4, 3 or 2, and it must stay below 4 or the remainder divides
        // by zero. At 0 a roll of 8 leaves the aim alone, while 5 lifts it by 1000 to pass
        // overhead. Only arrows draw a random number here.
        const int32_t odds = 4 - int32_t(actx.intelligence.difficulty);
        if (roll % odds != 0) point.y = wrap::sub32(point.y, 1000);
    }
    return ItemRequest{origin, point, kind};
}

Status Actor::shoot(Context& ctx, ActionContext& actx, Kind kind, const Vector3<int32_t>& origin) {
    const ItemRequest shot = MORVEK_TRY(aim(ctx, actx, kind, origin));
    return actx.items.request(shot, *this, actx.player, actx.roster, ctx);
}

// Runs the bow by the motion count: a cue on 1, the arrow shown from first up to but not including
// end, and the shot on end. A window of 5 and 20 shows it on 5 to 19 and shoots on 20. The tests
// are for equality, so this must run once per count: a skipped end never shoots and a repeated one
// shoots twice.
Status Actor::bow_control(Context& ctx, ActionContext& actx, uint8_t window) {
    const auto& frames = ctx.assets.weapons.arrow_frames;
    if (window >= frames.size()) return fail("Bow has no arrow ornament");
    const int16_t first = frames[window][0], end = frames[window][1];
    const int16_t count = motion.count;
    if (count == 1) MORVEK_TRY(cue(*this, ctx, actx, 2));
    if (first <= count && count < end) {
        const auto& arrow = weapons[kArrowSlot];
        const auto& models = *ctx.assets.weapons.models;
        // An empty arrow slot and an arrow number without a model both come out as end(), so the
        // one test below covers them before arrow is dereferenced.
        const auto geometry = arrow ? models.find(arrow->number) : models.end();
        if (geometry == models.end()) return fail("Bow has no arrow ornament");
        if (arrow->model >= ctx.scene.models.size()) return fail("Missing coordinate");
        scene::Model& model = ctx.scene.models[arrow->model];
        Matrix local = model.local;
        // Only the rotation is reset, so the arrow keeps its place on its parent. This has to be
        // stored before the world matrix is taken, or the arrow would be drawn with its old turn.
        local.rotation = Matrix::identity().rotation;
        model.set_local(local);
        const Matrix world = MORVEK_TRY(ctx.scene.world(arrow->model));
        if (!geometry->second.empty())
            MORVEK_TRY(ctx.view.tmd(geometry->second.front(), Matrix::compose(ctx.camera.view, world), ctx.view.far));
        // Recorded even when the model has no geometry to draw.
        actx.items.bow_models.emplace_back(arrow->number, world);
    }
    if (count == end) {
        const Vector3<int32_t> origin = MORVEK_TRY(part_world(*this, ctx, kHand)).translation;
        MORVEK_TRY(shoot(ctx, actx, Kind::Arrow, origin));
        MORVEK_TRY(cue(*this, ctx, actx, 3));
    }
    return {};
}

Status Actor::gun_control(Context& ctx, ActionContext& actx, int16_t frame, int16_t muzzle) {
    if (motion.count != frame) return {};
    // The offset is in the hand's own axes, so the muzzle follows the hand as it turns; the caller
    // gives its length for the gun in use.
    const Vector3<int32_t> origin = MORVEK_TRY(part_world(*this, ctx, kHand)).transform({muzzle, -100, 0});
    MORVEK_TRY(shoot(ctx, actx, Kind::Gun, origin));
    return cue(*this, ctx, actx, 2);
}

// Requests one napalm per call on counts 36 to 65, both included, so a full breath is 30 requests
// when each count is seen once. The cue plays on the first only.
Status Actor::fire_control(Context& ctx, ActionContext& actx) {
    const int16_t count = motion.count;
    if (count < 36 || count > 65) return {};
    if (count == 36) MORVEK_TRY(cue(*this, ctx, actx, 40));
    const Vector3<int32_t> origin = MORVEK_TRY(part_world(*this, ctx, kLaunch)).transform({0, -100, -300});
    const auto [s, c] = ctx.math.pair(rotation[1]);
    // About 100 units ahead at the origin's height (4096 * 1600 >> 16 = 100). This sets a level
    // direction along the facing; no target is looked up.
    const Vector3<int32_t> toward{wrap::add32(origin.x, wrap::mul32(-s, 1600) >> 16), origin.y,
                                  wrap::add32(origin.z, wrap::mul32(-c, 1600) >> 16)};
    roster::Actors actors{actx.roster, this};
    return actx.items.request_napalm(id, origin, toward, uint8_t(actx.clock), actors, ctx);
}

Status Actor::lightning_control(Context& ctx, ActionContext& actx) {
    if (motion.count != 13) return {};
    MORVEK_TRY(cue(*this, ctx, actx, 5));
    const Vector3<int32_t> origin = MORVEK_TRY(part_world(*this, ctx, kHand)).transform({0, 0, -700});
    const int32_t roll = ctx.random.next();
    // Only the height of this target is used. Passing position rather than the hand's origin means
    // a player without a target strikes at the actor's own height.
    const Vector3<int32_t> t = MORVEK_TRY(ranged_target(ctx.math, ctx.scene, actx.player, position));
    // The reach is random, not measured: a roll of 7 gives 4000 + 1000 * 2 = 6000, and
    // non-negative rolls span 4000 to 8000 in steps of 1000.
    const Vector3<int32_t> toward = along_facing(ctx.math, rotation[1], origin, t.y, 4000 + 1000 * (roll % 5));
    return request(*this, ctx, actx, Kind::Lightning, origin, toward);
}

// Works in two actions, 0x0E00 for the aim and 0x0E01 for the release. The player's shuriken is
// requested on count 1 of the aim, the other actors' on count 1 of the release.
Result<Answer> Actor::shuriken_control(Context& ctx, ActionContext& actx) {
    const uint16_t a = code(motion.action);
    const bool player = id == actx.player;
    const bool done = finished(motion);
    if (a == 0x0E01) {
        // The player is left out because the aim has already requested that shuriken; without the
        // test there would be two.
        if (motion.count == 1 && !player) MORVEK_TRY(throw_from_above(*this, ctx, actx, Kind::Shuriken));
        if (done) return Answer{MORVEK_TRY(return_normal(ctx, actx.player)), 1};
        return Answer::keep();
    }
    // Other actors wait for the aim motion to finish, so the count 1 branch below is reached by
    // the player alone.
    if (a != 0x0E00 || (!player && !done)) return Answer::keep();
    const uint8_t mode = player ? Answer::kKeep : 1;
    if (done) {
        motion.loops = -1;  // holds the aim pose
    } else if (motion.count == 1) {
        MORVEK_TRY(use_at_launch(*this, ctx, actx, Kind::Shuriken));
        sound(*this, ctx, kThrowSound);
        return Answer{0x0E01, mode};
    }
    if (!aiming) {
        sound(*this, ctx, kReleaseSound);
        return Answer{0x0E01, 1};
    }
    if (!(pad.trigger & kCancelButtons)) return Answer{0x0E01, mode};
    // Cleared before look runs, so look already sees an actor that is no longer aiming.
    aiming = false;
    if (player) MORVEK_TRY(look(*this, ctx));
    return Answer{idle_of(*this), 1};
}

// Releases the item on a fixed count of its motion, then goes back to normal once the motion
// finishes. The count tests are for equality, so each count must be seen once.
Result<Answer> Actor::item_control(Context& ctx, ActionContext& actx) {
    const uint16_t a = code(motion.action);
    const int16_t count = motion.count;
    if (a == 0x0F00 && count == 10) MORVEK_TRY(use_at_launch(*this, ctx, actx, Kind::Caltrops));
    if (a == 0x0F02 && count == 5) {
        // The player's selection is read at the release, not when the action began. If it has
        // changed to neither of the two thrown kinds by then, the motion plays on and nothing is
        // made.
        const uint8_t chosen = id == actx.player ? actx.selected_item : uint8_t(Kind::Grenade);
        if (chosen == uint8_t(Kind::Grenade) || chosen == uint8_t(Kind::SmokeBomb))
            MORVEK_TRY(use_at_launch(*this, ctx, actx, Kind(chosen)));
    }
    if (a == 0x0F03 && count == 5) MORVEK_TRY(use_at_launch(*this, ctx, actx, Kind::Mine));
    if (a == 0x0F04 || a == 0x0F05) {
        // These two actions hold their last pose and are not ended from here.
        if (finished(motion)) motion.loops = -1;
        return Answer::keep();
    }
    if (finished(motion)) return Answer{MORVEK_TRY(return_normal(ctx, actx.player)), 1};
    return Answer::keep();
}

// Either names the action that will use the item, with mode 1, or does its work at once and hands
// back the caller's action and mode.
Result<Answer> Actor::selected_item(Context& ctx, ActionContext& actx, uint16_t action, uint8_t mode) {
    const Answer fallback{action, mode};
    if (id == actx.player && actx.bandage_selected) {
        const ai::Intelligence& intel = actx.intelligence;
        int16_t number = kRefusedSound;
        const bool ready = !intel.cinematic_hold && intel.action_halt == ai::Halt::Off && health >= 1 &&
                           is_idle_action(code(motion.action)) && map.height <= 0 && !scripted && !aiming;
        // A bandage is spent only on active bleeding: with 3 left, 2 remain and the bleeding
        // stops. In any other case the count is untouched and the refused sound plays.
        if (ready && bleeding && bleeding->active && bleeding->bandages >= 1) {
            --bleeding->bandages;
            bleeding->remaining = 0;
            bleeding->phase = 0;
            bleeding->active = false;
            number = kBandageSound;
        }
        sound(*this, ctx, number);
        return fallback;
    }
    const uint8_t chosen = actx.selected_item;
    // Anything past the last kind is no selection.
    if (chosen >= items::kind::kKinds) {
        sound(*this, ctx, kRefusedSound);
        return fallback;
    }
    switch (Kind(chosen)) {
        case Kind::Grapple: return Answer{0x0400, 1};
        case Kind::Shuriken: return Answer{0x0E00, 1};
        case Kind::Caltrops: return Answer{0x0F00, 1};
        case Kind::Grenade:
        // Both share one action; item_control tells them apart by the selection on count 5.
        case Kind::SmokeBomb: return Answer{0x0F02, 1};
        case Kind::Mine: return Answer{0x0F03, 1};
        case Kind::Resurrection: sound(*this, ctx, kRefusedSound); return fallback;
        // The remaining kinds have no action of their own: the item is thrown in this call and the
        // actor carries on with the fallback.
        default: MORVEK_TRY(throw_from_above(*this, ctx, actx, Kind(chosen))); return fallback;
    }
}

}  // namespace morvek_core::actor
