/*
 * Moves a live item through one frame and gives items on the ground to the actors that touch them.
 * advance_kind visits the item's state and runs the step for its kind, which updates the item, its
 * collider and its shown transform and answers with a KindStep saying whether it lives on. Effects
 * go through an ItemEffects built over the same World. landed_pickup, marker_pickup and rice_frame
 * turn the collider's contacts into inventory gains, motions, poison and cues, while lure and
 * release tie guards to a rice item's model and free them again.
 */
#include "core/morvek2/world/item_step.h"

#include <array>
#include <type_traits>
#include <variant>
#include <vector>

#include "assets/wrap.h"
#include "core/morvek2/effects/ribbon.h"
#include "core/morvek2/effects/surface.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/items/placement.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/visibility.h"

namespace morvek_core::morvek2::world::items {

namespace w = morvek_assets::wrap;
namespace it = morvek2::items;
namespace fx = morvek2::effects;
using morvek_assets::fail;

namespace item_step_rules {

// Collider bits the step reads.
constexpr uint16_t kBlade = 0x0040;
// Sets off a flying grenade that touches it, and ignites one that landed_pickup finds on the
// ground.
constexpr uint16_t kFire = 0x0100;
constexpr uint16_t kPassable = 0x0200;  // items pass it without losing speed
// Without kPassable beside it, this bit takes a thrown blade's speed away but does not end the
// blade.
constexpr uint16_t kObject = 0x1000;
constexpr uint16_t kBody = collision::kBody;
// Cleared when a shuriken or grenade comes to rest. While it is set, landed_pickup gives the item
// to nobody but its thrower.
constexpr uint16_t kStriking = collision::kStriking;

// Projectiles.
constexpr int16_t kShurikenSpin = 227;
// At this speed or below, gravity starts to grow each frame. Speed falls by 1 a frame, so a
// shuriken thrown at 300 that meets no wall flies 50 frames before its path begins to sink more
// steeply.
constexpr int32_t kShurikenSlowing = 250;
constexpr int32_t kKunaiSlowing = 150;
// Added to gravity each frame once the speed is 0, against 2 while the blade is merely slow, so a
// stopped blade drops quickly.
constexpr int32_t kStoppedSink = 16;
constexpr int32_t kSlowSink = 2;
constexpr uint32_t kShurikenTrail = 5;
constexpr uint32_t kKunaiTrail = 6;
constexpr int32_t kRestingUp = 4096;
// Grenades: the fuse burns to 255; 256 to 259 the blast grows.
constexpr int32_t kFuseEnd = 255;
// The first age at which the item is gone. Ages 256, 257, 258 and 259 each get one frame of blast.
constexpr int32_t kBlastEnd = 260;
constexpr int32_t kBlastGrowth = 512;
constexpr int32_t kBounceGravity = 16;
constexpr uint32_t kExplodingDraw = 0x30000;  // bits 16 and 17 of the new seed
// Darts.
constexpr int32_t kDartStep = 700;
constexpr uint32_t kDartTrail = 4;
// Rice.
constexpr int32_t kRiceLift = 150;
constexpr int16_t kRiceTumble = 341;
constexpr int32_t kRiceGravity = 16;
// Speed lost on each frame the rice touches the floor; what is left at or below this counts as
// stopped.
constexpr int32_t kRiceSettle = 4;
// A powder lasts this many frames.
constexpr int32_t kPowderLife = 31;
// Invisibility.
constexpr uint32_t kSpellEnd = 901;
constexpr uint32_t kSpellHidden = 60;
constexpr uint32_t kSpellShown = 70;
constexpr uint16_t kSpellScript = 2;
constexpr size_t kSpellJoints = 15;
// Joint indices of the body quad's corners, in drawing order. The first two are also the ends of
// the ribbon, and the largest, 14, is why kSpellJoints asks for 15 joints.
constexpr std::array<size_t, 4> kSpellCorners{11, 5, 14, 8};
constexpr uint8_t kBodyQuadImage = 0xFF;
constexpr uint8_t kGrey = 0x80;
// Resurrection.
constexpr uint8_t kRisingSmoke = 2;
constexpr Vector3<int32_t> kRisingDrift{0, -8, 0};
constexpr uint16_t kResurrectionScriptEnd = 0;

// The pickup filter and the actor bits the pickups read.
constexpr uint32_t kStatusMask = 0x0F00;
// States are compared by number, so this is the highest state value in which an actor may still
// pick something up.
constexpr uint8_t kLastPickupState = 5;
constexpr int16_t kBusyAction = 0x0513;
constexpr uint32_t kAirborne = 0x1000;
// Includes the kAirborne bit, so the marker's pickup motion is also withheld in the air.
constexpr uint32_t kMarkerBusy = 0x7000;
// Either bit is enough. A guard with one set is not lured by rice and does not eat it.
constexpr uint32_t kAware = 0x3;
constexpr uint32_t kPoisoned = 0x0100;
// Both poison bits lie inside kStatusMask, so a poisoned actor also fails may_pick_up.
constexpr uint32_t kPoisonedInArea12 = 0x0200;
constexpr size_t kPoisonArea = 12;
constexpr int16_t kCameraHeld = 0x11;
constexpr int16_t kCameraDeath = 0x13;
constexpr uint8_t kPickupBlend = 2;
constexpr int16_t kPickUp = 0x0800;
constexpr int16_t kKickPickUp = 0x0535;
// The kicks run from here to kKickPickUp inclusive, so an actor already in the kicking pickup
// counts as kicking and gets that motion again.
constexpr int16_t kFirstKick = 0x0533;
constexpr int16_t kDogPickUp = 0x070F;
// Inventory items the landed items give.
constexpr size_t kShurikenItem = 4;
constexpr size_t kGrenadeItem = 6;
constexpr size_t kRiceItem = 11;
constexpr size_t kMarkerItem = 12;
// Rice retargets on one frame in 16.
constexpr uint32_t kRiceCadence = 15;

}  // namespace item_step_rules

using namespace item_step_rules;

namespace {

// The wrap helpers take the place of the plain operators in these functions because overflow of a
// signed int is undefined in C++.
Vector3<int32_t> negated(const Vector3<int32_t>& v) { return {w::neg32(v.x), w::neg32(v.y), w::neg32(v.z)}; }
Vector3<int32_t> offset(const Vector3<int32_t>& a, const Vector3<int32_t>& b) {
    return {w::sub32(a.x, b.x), w::sub32(a.y, b.y), w::sub32(a.z, b.z)};
}
// The shift rounds down rather than towards zero: coordinates -3 and 0 give -2, not -1.
Vector3<int32_t> midpoint(const Vector3<int32_t>& a, const Vector3<int32_t>& b) {
    return {w::add32(a.x, b.x) >> 1, w::add32(a.y, b.y) >> 1, w::add32(a.z, b.z) >> 1};
}
Vector3<int16_t> angles(const std::array<int16_t, 3>& r) { return {r[0], r[1], r[2]}; }

// A contact names a slot of the table.
bool inside(const collision::Collision& table, size_t other) {
    // Both bounds are needed, since count and the slots' size are separate values. Callers turn a
    // false answer into an error instead of skipping the contact.
    return other < table.count && other < table.slots.size();
}

// Goes straight to the pool and not through ItemEffects::emit, so this ending does not show in the
// effects' trace. The empty sample is what ends the trail under the model's key.
Status end_trail(World& world, uint64_t model) {
    world.effects.sample_ribbon(fx::ribbon::source::Projectile{size_t(model)}, std::nullopt);
    return {};
}

// The landed blade or grenade on its ground: falling or resting, always
// staying; picked up only when it was resting at the start.
Result<KindStep> settle(it::flight::Flight& flight, it::projectile::Phase& phase, math::Matrix& transform,
                        size_t model, it::ItemContext& context) {
    // Read before flight.settle can change the phase. A blade that comes to rest in this frame
    // therefore still reports false, and true from the next frame on.
    const bool resting = phase == it::projectile::Phase::Resting;
    const bool falling = MORVEK_TRY(flight.settle(phase == it::projectile::Phase::Falling, model, transform, context));
    phase = falling ? it::projectile::Phase::Falling : it::projectile::Phase::Resting;
    return KindStep::of(true, resting);
}

// Steps the hook towards the shared aim target from the player's hand. The hand is looked up in
// the scene on each call, so the line follows the player's current pose, and a rig without a hand
// joint is an error. A released hook ends before any of that is needed.
Result<KindStep> grapple_step(World& world, const assets::Assets& assets, it::grapple::Grapple& hook,
                              ItemEffects& effects) {
    if (hook.state == it::grapple::State::Released) return KindStep::of(false);
    if (world.player_id >= world.instances.size() ||
        world.instances[world.player_id].rig.joints.size() <= actor::kHandJoint)
        return fail("Missing Morvek 2 grapple hand");
    const math::Matrix hand =
        MORVEK_TRY(world.scene.world(world.instances[world.player_id].rig.joints[actor::kHandJoint]));
    const it::grapple::GrappleStep step =
        hook.advance(world.items.aim.target, hand.translation, assets.resources.math);
    // Impact and sound are placed where advance has just left the hook, so they must come after
    // it.
    if (step.arrived) {
        const Vector3<int32_t> at = hook.transform.translation;
        MORVEK_TRY(effects.emit(effect::Impact{at, step.direction}, world.random));
        MORVEK_TRY(effects.emit(effect::Sound{kHookSound, at}, world.random));
    }
    return KindStep{};
}

// A flying blade's contacts: whether one stopped it for good.
Result<bool> projectile_contacts(World& world, it::projectile::Projectile& p, size_t model, ItemEffects& effects,
                                 it::ItemContext& context) {
    // Contacts are taken in order and the first body or striking collider ends the walk. A plain
    // object only stops the blade, and the walk goes on. The list is read in place, so nothing
    // called from this loop may add or remove contacts.
    collision::Collision& table = context.collision;
    const collision::Slot* own = table.get(model);
    if (own == nullptr) return fail("Missing Morvek 2 projectile collider");
    const std::optional<size_t> own_index = table.index(model);
    for (const size_t other : own->contacts) {
        if (!inside(table, other)) return fail("Missing Morvek 2 projectile contact");
        const collision::Slot& slot = table.slots[other];
        if ((slot.flags & kBody) != 0) {
            // The blade starts out at its thrower, so a body with the same owner is passed through
            // instead of catching it.
            if (slot.owner == p.owner) continue;
            MORVEK_TRY(effects.emit(effect::Sound{kCaughtSound, p.flight.position}, world.random));
            return true;
        }
        if ((slot.flags & kStriking) != 0) {
            // Two blades that touch can each have the other as a contact, and the clash should
            // sound once. The one in the lower slot makes it: with slots 3 and 8, slot 3 sees 3 <
            // 8 and clashes, slot 8 stays silent. Both still end, because the return below does
            // not depend on this.
            const bool earlier = own_index && *own_index < other;
            if ((slot.flags & kObject) == 0 || (earlier && (slot.flags & kBlade) != 0)) {
                const math::Matrix there = MORVEK_TRY(world.scene.world(slot.model));
                MORVEK_TRY(p.impact(midpoint(p.flight.position, there.translation), p.flight.velocity, kClashSound,
                                    context.player_id, effects, world.random));
            }
            return true;
        }
        // True for an object without the passable bit. The speed test lets just the first such
        // contact in a frame make the impact, as the speed is zeroed below.
        if ((slot.flags & (kObject | kPassable)) == kObject && p.flight.speed != 0) {
            MORVEK_TRY(p.impact(p.flight.position, p.flight.velocity, kStageHitSound, context.player_id, effects,
                                world.random));
            // The blade lives on and falls. Its next frame starts at speed 0, so the "out of push"
            // branch in projectile_step does not repeat the impact.
            p.flight.speed = 0;
        }
    }
    return false;
}

Result<KindStep> projectile_step(World& world, const assets::Assets& assets, it::projectile::Projectile& p,
                                 size_t model, ItemEffects& effects, it::ItemContext& context) {
    if (p.phase != it::projectile::Phase::Flying) return settle(p.flight, p.phase, p.transform, model, context);
    const bool shuriken = p.kind == it::projectile::Kind::Shuriken;
    const math::Math& math = assets.resources.math;
    it::flight::Flight& f = p.flight;
    // The flight is a lambda so that its early returns, for a lost, landed or stopped blade, all
    // reach the trail's ending below. An error leaves the whole step at once.
    const auto flown = [&]() -> Result<bool> {
        // The spin.
        if (shuriken) p.rotation[1] = w::add16(p.rotation[1], kShurikenSpin);
        // The flight.
        const int32_t start_speed = f.speed;
        // Speed and velocity are copied before the flight and the slowing touch them. The impact
        // below needs the incoming direction, and the speed shows whether the blade stopped in
        // this very frame.
        const Vector3<int32_t> start_velocity = f.velocity;
        const it::flight::FlightStep step = MORVEK_TRY(f.advance(true, context.terrain, context.cursor, math));
        // Water and the world's edge.
        if (step.splash) MORVEK_TRY(effects.emit(effect::Splash{*step.splash}, world.random));
        if (step.status == it::flight::Outcome::Lost) return false;
        // Slowing, and the trail while it has speed.
        if (f.speed <= (shuriken ? kShurikenSlowing : kKunaiSlowing))
            f.gravity = w::add32(f.gravity, f.speed == 0 ? kStoppedSink : kSlowSink);
        // The last unit of speed is spent without a trail sample: going from 1 to 0 skips the
        // sampling and falls into the impact branch below.
        if (f.speed != 0) {
            f.speed = w::sub32(f.speed, 1);
            if (f.speed != 0 && p.trail) {
                const std::optional<fx::ribbon::Sample> sample = fx::ribbon::Sample::projectile(
                    world.camera.view, f.position, f.velocity, shuriken ? kShurikenTrail : kKunaiTrail);
                // No sample means no more trail for this blade, since nothing in this step turns
                // the flag on again.
                p.trail = sample.has_value();
                MORVEK_TRY(effects.emit(effect::Ribbon{size_t(model), sample}, world.random));
            }
        }
        // Out of push, or stopped by a wall.
        if (start_speed != 0 && f.speed == 0) {
            // Reached in the one frame where speed goes from above zero to zero, whether it ran
            // out or the flight stopped it. The negated velocity points the impact back along the
            // way the blade came.
            MORVEK_TRY(effects.emit(effect::Impact{f.position, negated(start_velocity)}, world.random));
            MORVEK_TRY(effects.emit(effect::Sound{kStageHitSound, f.position}, world.random));
            if (p.owner == context.player_id)
                MORVEK_TRY(effects.emit(effect::RaiseAlert{f.position}, world.random));
            p.trail = false;
        }
        // On the ground a kunai is gone and a shuriken lies down.
        bool alive = true;
        // Landing is settled before contacts are looked at, so a blade that reaches the ground is
        // not also stopped by something beside it.
        const bool landed = step.status == it::flight::Outcome::Landed;
        if (landed) {
            p.trail = false;
            if (!shuriken) {
                alive = false;
            } else {
                p.phase = it::projectile::Phase::Resting;
                p.rotation[2] = 0;
                // The velocity still holds the flight's direction, so the shuriken lies along the
                // way it flew.
                p.transform.rotation = it::facing(f.velocity, kRestingUp, math);
                collision::Slot* own = context.collision.get_mut(model);
                if (own == nullptr) return fail("Missing Morvek 2 projectile collider");
                // With the striking bit gone, landed_pickup lets any able actor take the shuriken
                // and not just its thrower.
                own->flags = uint16_t(own->flags & ~(kStriking | kBlade));
                own->owner.reset();
            }
        }
        // Shown where it flies.
        p.transform.translation = f.position;
        MORVEK_TRY(it::show(context.models, model, p.transform));
        // The transform is shown even for a kunai that ends here. A shuriken lives on, and its
        // next step goes to settle at the top.
        if (landed) return alive;
        // What it touches.
        return !MORVEK_TRY(projectile_contacts(world, p, model, effects, context));
    };
    // The check after this holds on every flying frame once the trail flag is off, so ending a
    // trail that has already ended has to stay harmless.
    const bool alive = MORVEK_TRY(flown());
    // A spent trail ends.
    if (!alive || !p.trail) MORVEK_TRY(end_trail(world, model));
    return KindStep::of(alive);
}

// The order matters: a lost grenade ends first, a blast shuts out everything after it, and only a
// burning fuse gets to the landing and the contacts. Grenades on the ground go to settle, where
// the fuse does not burn.
Result<KindStep> grenade_step(World& world, const assets::Assets& assets, it::grenade::Grenade& g, size_t model,
                              ItemEffects& effects, it::ItemContext& context) {
    if (g.phase != it::projectile::Phase::Flying) return settle(g.flight, g.phase, g.transform, model, context);
    it::flight::Flight& f = g.flight;
    collision::Collision& table = context.collision;
    // The flight.
    const it::flight::FlightStep step =
        MORVEK_TRY(f.advance(false, context.terrain, context.cursor, assets.resources.math));
    if (step.splash) MORVEK_TRY(effects.emit(effect::Splash{*step.splash}, world.random));
    g.transform.translation = f.position;
    if (step.status == it::flight::Outcome::Lost) {
        g.visible = false;
        return KindStep::of(false);
    }
    // The blast grows for four frames and nothing else happens.
    if (g.age > kFuseEnd) {
        g.visible = false;
        collision::Slot* own = table.get_mut(model);
        if (own == nullptr) return fail("Missing Morvek 2 grenade collider");
        // The side is (age + 1) * 512 cut to 16 bits. Age 256 gives 131584, which leaves 512, and
        // age 259 gives 133120, which leaves 2048, so the collider grows by 512 a frame.
        const int16_t size = w::to_i16(w::add32(w::mul32(g.age, kBlastGrowth), kBlastGrowth));
        own->size = {size, size, size};
        g.age = w::add32(g.age, 1);
        return KindStep::of(g.age < kBlastEnd);
    }
    // The fuse.
    const int32_t fuse = g.age;
    // The old age decides the sparks, so they come at age 0 and every fourth frame after it. The
    // count goes up before the landing code because that may set the age back to 0.
    g.age = w::add32(g.age, 1);
    if ((fuse & 3) == 0) MORVEK_TRY(effects.emit(effect::FuseSparks{f.position}, world.random));
    // A landing bounces while it has speed; at rest, three in four explode.
    if (step.status == it::flight::Outcome::Landed) {
        // Each bounce halves the speed, so 5 becomes 2, 1 and 0, and the landing after that is the
        // final one. A grenade under water does not bounce.
        if (f.speed != 0 && !f.submerged) {
            f.speed >>= 1;
            f.velocity.x >>= 1;
            f.velocity.z >>= 1;
            // Y grows downwards, so halving and negating a downward 100 sends it up at 50.
            f.velocity.y = w::neg32(f.velocity.y >> 1);
            f.gravity = kBounceGravity;
        } else {
            collision::Slot* own = table.get_mut(model);
            if (own == nullptr) return fail("Missing Morvek 2 grenade collider");
            // The collider loses its owner whether the grenade goes off or stays. The thrower is
            // still known from g.owner, which landed_pickup reads.
            own->owner.reset();
            bool explodes = false;
            if (!f.submerged) {
                // The call is made to move the seed on, and its result is not used: the test reads
                // two bits of the new seed. Of their four values only both-clear leaves the
                // grenade lying. A grenade under water takes no draw, which matters to the random
                // sequence.
                const int32_t rest = world.random.next();
                static_cast<void>(rest);
                explodes = (world.random.seed & kExplodingDraw) != 0;
            }
            if (explodes) {
                const effect::Explosion blast = MORVEK_TRY(g.explode(model, table));
                MORVEK_TRY(effects.emit(blast, world.random));
            } else {
                g.phase = it::projectile::Phase::Resting;
                // A resting grenade starts over with a full fuse. Without this, one that is set
                // off or moved later would carry on from the age it had on landing.
                g.age = 0;
                // Not checked for null, since the same slot was found a few lines above and
                // nothing on this path has removed it.
                own = table.get_mut(model);
                own->flags = uint16_t(own->flags & ~kStriking);
            }
        }
    }
    // Shown, then what it touches: a body or fire sets it off each time.
    MORVEK_TRY(it::show(context.models, model, g.transform));
    if (const collision::Slot* own = table.get(model)) {
        for (const size_t other : own->contacts) {
            if (!inside(table, other)) return fail("Missing Morvek 2 grenade contact");
            const uint16_t flags = table.slots[other].flags;
            // The walk does not stop at the first hit, so two bodies in contact produce two
            // Explosion effects in one frame.
            if ((flags & (kBody | kFire)) != 0) {
                const effect::Explosion blast = MORVEK_TRY(g.explode(model, table));
                MORVEK_TRY(effects.emit(blast, world.random));
            } else if ((flags & kPassable) == 0) {
                // Any other solid contact takes the push away, so the next landing rests or
                // explodes instead of bouncing.
                f.speed = 0;
            }
        }
    }
    // A grenade that has just gone off stays in the table as well. In this step only leaving the
    // world or the end of the blast removes one.
    return KindStep{};
}

// Flies a dart until it lands, stops, outruns its range or touches something. As with the blades,
// the flight is a lambda, so each way of ending it still closes the trail.
Result<KindStep> dart_step(World& world, const assets::Assets& assets, it::dart::Dart& d, size_t model,
                           ItemEffects& effects, it::ItemContext& context) {
    it::flight::Flight& f = d.flight;
    const auto flown = [&]() -> Result<bool> {
        // The flight.
        const it::flight::FlightStep step =
            MORVEK_TRY(f.advance(false, context.terrain, context.cursor, assets.resources.math));
        if (step.splash) MORVEK_TRY(effects.emit(effect::Splash{*step.splash}, world.random));
        if (step.status == it::flight::Outcome::Lost) return false;
        // Its range.
        d.distance = w::add32(d.distance, kDartStep);
        // Range is counted in fixed steps of 700 whatever the real speed. With a view distance of
        // 7000 the tenth frame reaches exactly 7000 and is allowed, and the eleventh ends the
        // dart.
        bool alive = step.status != it::flight::Outcome::Landed && f.speed != 0 && d.distance <= world.view_distance;
        // Shown.
        MORVEK_TRY(it::show(context.models, model, it::upright(f.position)));
        // The trail.
        if (d.trail) {
            const std::optional<fx::ribbon::Sample> sample =
                fx::ribbon::Sample::projectile(world.camera.view, f.position, f.velocity, kDartTrail);
            // A frame without a sample turns the trail off for the rest of the flight.
            d.trail = sample.has_value();
            MORVEK_TRY(effects.emit(effect::Ribbon{size_t(model), sample}, world.random));
        }
        // Anything but its shooter and what items pass stops it.
        if (const collision::Slot* own = context.collision.get(model)) {
            for (const size_t other : own->contacts) {
                if (!inside(context.collision, other)) return fail("Missing Morvek 2 dart contact");
                const collision::Slot& slot = context.collision.slots[other];
                // Compares owners rather than body bits, so every collider that belongs to the
                // shooter is ignored, not just the body.
                if (slot.owner == d.owner || (slot.flags & kPassable) != 0) continue;
                alive = false;
            }
        }
        return alive;
    };
    const bool alive = MORVEK_TRY(flown());
    // A spent trail ends.
    if (!alive || !d.trail) MORVEK_TRY(end_trail(world, model));
    return KindStep::of(alive);
}

Result<KindStep> rice_step(World& world, const assets::Assets& assets, it::rice::Rice& r, size_t model,
                           ItemEffects& effects, it::ItemContext& context) {
    const math::Math& math = assets.resources.math;
    it::flight::Flight& f = r.flight;
    // The flight, from a little higher.
    f.position.y = w::sub32(f.position.y, kRiceLift);
    // The result is kept unopened until the lift has been taken back. Opening it here would leave
    // the position 150 too high whenever the flight fails.
    Result<it::flight::FlightStep> flown = f.advance(true, context.terrain, context.cursor, math);
    f.position.y = w::add32(f.position.y, kRiceLift);
    const it::flight::FlightStep step = MORVEK_TRY(flown);
    // Water and the world's edge.
    if (step.splash) MORVEK_TRY(effects.emit(effect::Splash{*step.splash}, world.random));
    if (step.status == it::flight::Outcome::Lost) return KindStep::of(false);
    // The grains tumble while they move.
    if (f.speed > 0) {
        // The rotation matrix is rebuilt only while the rice moves, so at rest it keeps the last
        // tumbled pose.
        r.rotation[0] = w::add16(r.rotation[0], kRiceTumble);
        r.transform.rotation = math.rotate_yxz(angles(r.rotation));
    }
    // Falling to the floor, then sliding to a stop.
    if (f.position.y < f.floor) {
        f.gravity = w::add32(f.gravity, kRiceGravity);
    } else {
        // Landing costs one unit of speed for every 32 units of depth below the floor, then the
        // fixed settle amount. At speed 40 and 320 deep, 40 - 10 leaves 30, and 4 more leaves 26.
        // This has to be worked out before the next line moves the rice up to the floor.
        const int32_t slide = w::sub32(f.speed, w::sub32(f.position.y, f.floor) >> 5);
        f.position.y = f.floor;
        if (slide > kRiceSettle) {
            f.speed = slide - kRiceSettle;
        } else {
            f.speed = 0;
            collision::Slot* own = context.collision.get_mut(model);
            if (own == nullptr) return fail("Missing Morvek 2 rice collider");
            // Once stopped, the collider belongs to nobody. r.owner still names the thrower, which
            // is how rice_frame knows who may take it back.
            own->owner.reset();
        }
    }
    // Shown.
    r.transform.translation = f.position;
    MORVEK_TRY(it::show(context.models, model, r.transform));
    // Rice has no lifetime of its own here: it stays until it leaves the world or rice_frame
    // reports it taken.
    return KindStep{};
}

// Runs the spell on its owner's instance. The world's script value is the switch: when it is 0 the
// age stands still and the spell ends, and when the spell runs out it sets the script to 0 itself.
Result<KindStep> invisibility_step(World& world, it::invisibility::Invisibility& spell, size_t model,
                                   ItemOutput& frame) {
    if (spell.owner >= world.agents.size() || spell.owner >= world.instances.size())
        return fail("Missing Morvek 2 invisibility joint");
    Instance& instance = world.instances[spell.owner];
    // Remembered from before this frame's changes, so the ribbon is closed in the frame it stops
    // and not again later.
    const bool trailing = spell.trail;
    // The spell lasts while the script holds it, up to its end.
    bool alive = false;
    if (world.script != 0) {
        const uint32_t before = spell.age;
        spell.age = before + 1;
        // Tests the age before the increment. A spell that starts at 0 stays alive for 901 frames,
        // with ages 0 to 900, and ends on the next.
        alive = before < kSpellEnd;
    }
    if (!alive) {
        instance.instance_state = 0;
        world.script = 0;
    }
    // Fully hidden at 60, the ribbon's end at 70, even as it ends.
    if (spell.age == kSpellHidden) {
        instance.instance_state = kInstanceHidden;
        world.script = kSpellScript;
    }
    // Age goes up by one a frame, so an equality test is enough to catch the moment once.
    if (spell.age == kSpellShown) spell.trail = false;
    // The ribbon ends with the spell.
    const fx::ribbon::Source ribbon = fx::ribbon::source::Item{size_t(model)};
    if (trailing && (!alive || !spell.trail)) world.effects.sample_ribbon(ribbon, std::nullopt);
    // Fading in: the ribbon across the hands and the body quad.
    if (spell.age < kSpellShown) {
        // Still runs from 60 to 69, when the instance is already hidden, so ribbon and quad
        // outlast the body by ten frames.
        const rig::Rig& rig = instance.rig;
        if (rig.joints.size() < kSpellJoints) return fail("Missing Morvek 2 invisibility joint");
        const Vector3<int32_t> origin = world.agents[spell.owner].actor.position;
        std::array<Vector3<int16_t>, 4> corners{};
        for (size_t n = 0; n < kSpellCorners.size(); ++n) {
            const math::Matrix joint = MORVEK_TRY(world.scene.world(rig.joints[kSpellCorners[n]]));
            // Corners are held relative to the actor's position because they are stored in 16
            // bits. The same origin goes into the view below and into the quad, which puts them
            // back in place.
            corners[n] = it::as_short(offset(joint.translation, origin));
        }
        math::Matrix at;
        at.translation = origin;
        const math::Matrix view = math::Matrix::compose(world.camera.view, at);
        const auto first = ::morvek_core::visibility::project(view, {corners[0].x, corners[0].y, corners[0].z});
        const auto second = ::morvek_core::visibility::project(view, {corners[1].x, corners[1].y, corners[1].z});
        // The ribbon gets one depth for both ends, taken from the first corner.
        world.effects.sample_ribbon(ribbon, fx::ribbon::Sample{{{{first.screen_x(), first.screen_y()},
                                                                 {second.screen_x(), second.screen_y()}}},
                                                               int32_t(first.sz >> 4)});
        frame.quads.push_back(fx::surface::Quad{std::nullopt, false, kBodyQuadImage, origin, std::nullopt, corners,
                                                {kGrey, kGrey, kGrey}, fx::surface::Blend::Mode2});
    }
    return KindStep::of(alive);
}

Result<KindStep> resurrection_step(World& world, const assets::Assets& assets, it::resurrection::Resurrection& r,
                                   size_t model, it::ItemContext& context, ItemOutput& frame) {
    // The owner indexes both lists, so both are checked before advance changes the actor.
    // Otherwise a bad owner could fail halfway, with the actor already moved.
    if (r.owner >= world.agents.size() || r.owner >= world.instances.size())
        return fail("Missing Morvek 2 resurrection owner");
    // The leaf's frame.
    const it::resurrection::ResurrectionStep step =
        r.advance(world.agents[r.owner].actor, world.items.return_point, world.controls.transition_ready,
                  assets.resources.math, world.random);
    // Shown.
    MORVEK_TRY(it::show(context.models, model, r.transform));
    // The screen fade.
    if (step.fade) frame.fade = step.fade;
    // The rising smoke.
    if (step.spawn) MORVEK_TRY(world.effects.dispersing_smoke(*step.spawn, kRisingDrift, kRisingSmoke, world.random));
    KindStep out = KindStep::of(step.alive);
    // The attacker's call, which the loop reports.
    if (step.voice && r.attacker) out.voice = step.voice;
    // Back in play: the camera actor lives again.
    if (step.finished) {
        // Hands control back in one go. Camera mode 0 is neither of the modes camera_free refuses,
        // so pickup motions can play again.
        world.environment.latch = 0;
        world.camera.snap = true;
        world.camera.mode = 0;
        world.instances[r.owner].instance_state = 0;
    }
    // Over.
    if (!step.alive) world.script = kResurrectionScriptEnd;
    return out;
}

// Returns a pointer into world.agents, which holds good only while that list is not resized. The
// caller supplies the message so that the error names the kind of item.
Result<const actor::Actor*> actor_at(const World& world, uint64_t slot, const char* message) {
    if (slot >= world.agents.size()) return fail(message);
    return &world.agents[slot].actor;
}

}  // namespace

it::ItemContext item_context(World& world, const assets::Assets& assets) {
    // Filled by position, so the order here must follow ItemContext's fields.
    return {world.stage_collision, world.cursor,   assets.resources.math, world.scene.models,
            world.collision,       world.player_id};
}

ItemEffects item_effects(World& world, const assets::Assets& assets) {
    // Also filled by position. The two empty lists are the sound and blast queues. assets, effects
    // and alert are references, so the World and Assets must outlive the result, and trace keeps
    // its null default.
    return {{},
            {},
            assets,
            world.effects,
            world.ai.global.perception.alert,
            uint8_t(world.hidden_scene ? 1 : 0),
            world.difficulty};
}

Result<KindStep> advance_kind(World& world, const assets::Assets& assets, size_t index, ItemEffects& effects,
                              it::ItemContext& context, ItemOutput& frame) {
    // This reference is held while the item's step runs, so no step may insert into or remove from
    // the table. That is why fire blasts are queued in ItemEffects and inserted afterwards.
    it::Entry& entry = world.items.entries[index];
    const size_t model = size_t(entry.model);
    random::Random& random = world.random;
    const math::Math& math = assets.resources.math;
    return std::visit(
        [&](auto& item) -> Result<KindStep> {
            using K = std::decay_t<decltype(item)>;
            // Lifts a plain alive answer into a KindStep and passes an error on unchanged, for the
            // kinds that have nothing more to report.
            const auto verdict = [](Result<bool> alive) -> Result<KindStep> {
                return KindStep::of(MORVEK_TRY(std::move(alive)));
            };
            if constexpr (std::is_same_v<K, it::grapple::Grapple>) {
                return grapple_step(world, assets, item, effects);
            } else if constexpr (std::is_same_v<K, it::projectile::Projectile>) {
                return projectile_step(world, assets, item, model, effects, context);
            } else if constexpr (std::is_same_v<K, it::arrow::Arrow>) {
                return verdict(item.advance(model, world.tick, context, effects, random));
            } else if constexpr (std::is_same_v<K, it::gun::Gunshot>) {
                // A gunshot has no step here, so meeting one is reported as an error instead of
                // being passed over.
                return fail("Missing Morvek 2 gunshot report");
            } else if constexpr (std::is_same_v<K, it::grenade::Grenade>) {
                return grenade_step(world, assets, item, model, effects, context);
            } else if constexpr (std::is_same_v<K, it::mine::Mine> || std::is_same_v<K, it::caltrop::Caltrop> ||
                                 std::is_same_v<K, it::trap::Spear> || std::is_same_v<K, it::smoke::Smoke> ||
                                 std::is_same_v<K, it::sleep_bomb::SleepBomb>) {
                return verdict(item.advance(model, context, effects, random));
            } else if constexpr (std::is_same_v<K, it::cloud::Cloud>) {
                return verdict(item.advance(model, context.collision, effects, random));
            } else if constexpr (std::is_same_v<K, it::rice::Rice>) {
                return rice_step(world, assets, item, model, effects, context);
            } else if constexpr (std::is_same_v<K, it::dart::Dart>) {
                return dart_step(world, assets, item, model, effects, context);
            } else if constexpr (std::is_same_v<K, it::powder::Powder>) {
                const int32_t before = item.age;
                item.age = w::add32(item.age, 1);
                // Compares the age before the increment: from age 0 the powder survives 31 calls
                // and ends on the 32nd.
                return KindStep::of(before < kPowderLife);
            } else if constexpr (std::is_same_v<K, it::invisibility::Invisibility>) {
                return invisibility_step(world, item, model, frame);
            } else if constexpr (std::is_same_v<K, it::fire::Breath>) {
                const actor::Actor* owner = MORVEK_TRY(actor_at(world, item.owner, "Missing Morvek 2 fire owner"));
                return verdict(item.advance(owner->rotation.y, math, effects, random));
            } else if constexpr (std::is_same_v<K, it::fire::Blast>) {
                return verdict(item.advance(model, context.collision));
            } else if constexpr (std::is_same_v<K, it::teleport::Teleport>) {
                if (item.owner >= world.agents.size()) return fail("Missing Morvek 2 teleport actor");
                std::optional<it::teleport::Destination> destination;
                // The target's place and heading are read before the owner is moved. Without a
                // target, advance gets an empty destination.
                if (item.target) {
                    const actor::Actor* target =
                        MORVEK_TRY(actor_at(world, *item.target, "Missing Morvek 2 teleport actor"));
                    destination = it::teleport::Destination{target->position, target->rotation.y};
                }
                return verdict(
                    item.advance(world.agents[item.owner].actor, destination, world.camera.mode, context));
            } else if constexpr (std::is_same_v<K, it::marker::Marker>) {
                return verdict(item.advance(model, context));
            } else if constexpr (std::is_same_v<K, it::resurrection::Resurrection>) {
                return resurrection_step(world, assets, item, model, context, frame);
            } else {
                // Pickup is the one kind left for this branch. A new kind added to the state
                // variant without a branch of its own stops the build here.
                static_assert(std::is_same_v<K, it::pickup::Pickup>);
                MORVEK_TRY(item.advance(model, context));
                // A layout pickup does not expire. Its falling flag is read after advance, so it
                // can be taken in the frame it lands, while settle makes a blade or grenade wait
                // one more.
                return KindStep::of(true, !item.falling);
            }
        },
        entry.state);
}

// ---- Lures ------------------------------------------------------------------

void release(World& world, size_t slot) {
    // Slots past the actors are ignored, so callers may pass a remembered target without checking
    // it first.
    if (slot >= world.agents.size()) return;
    ai::runtime::Agent& agent = world.agents[slot];
    agent.behavior.bait.reset();
    // The idle program goes back to the one from the layout, and the actor's target is the player
    // again, undoing the cleared target that lure leaves.
    agent.behavior.programs.idle = agent.behavior.layout_idle;
    agent.actor.target = world.player_id;
}

void lure(World& world, size_t slot, uint64_t model, const Vector3<int32_t>& position) {
    if (slot >= world.agents.size()) return;
    ai::runtime::Agent& agent = world.agents[slot];
    // The model is the link between guard and rice: rice_frame uses it to keep the position
    // current, and release_baited uses it to find who must be let go.
    agent.behavior.bait = ai::bait::Bait{model, position};
    // Whatever the guard was doing is dropped, along with any patrol turn or recovery, so nothing
    // left over competes with the bait.
    agent.behavior.active = ai::behavior::active::None{};
    agent.behavior.patrol.turning = 0;
    agent.behavior.recovering_confusion = false;
    agent.actor.target.reset();
}

void release_baited(World& world, uint64_t model) {
    for (size_t slot = 0; slot < world.agents.size(); ++slot) {
        const auto& bait = world.agents[slot].behavior.bait;
        // release empties the very bait this reference looks at, so it must not be read after the
        // call.
        if (bait && bait->model == model) release(world, slot);
    }
}

morvek_assets::Result<size_t> insert_item(World& world, morvek2::items::State state) {
    std::vector<uint64_t> evicted;
    // Making room can push out older items. Guards following one of them are released here, since
    // their bait would otherwise stay set with no item left to move or end it. Insert through this
    // function and not the table directly to keep that true.
    const size_t at = MORVEK_TRY(world.items.insert(std::move(state), world.scene.models, world.collision, &evicted));
    for (const uint64_t model : evicted) release_baited(world, model);
    return at;
}

// ---- Pickups ------------------------------------------------------------------

namespace {

bool may_pick_up(const actor::Actor& a) {
    // All three must hold: no status bit, a state number up to 5, and not in the busy action.
    return (a.flags & kStatusMask) == 0 && a.state.value() <= kLastPickupState && a.motion.action != kBusyAction;
}

bool kicking(int16_t action) { return action >= kFirstKick && action <= kKickPickUp; }

bool camera_free(const World& world) {
    return world.camera.mode != kCameraHeld && world.camera.mode != kCameraDeath;
}

// The selection after the inventory gained an item: back and forth while
// the selected item is held, else once back.
void refresh_selection(World& world, size_t slot) {
    inventory::Inventory& inventory = world.agents[slot].actor.inventory;
    // The player's selection goes through the HUD so that the display and the inventory change
    // together. Other actors have no display to keep in step.
    const auto select = [&](bool backward) {
        if (slot == world.player_id)
            world.controls.hud.select(inventory, backward);
        else
            inventory.select(backward);
    };
    // The count already includes the new item, because gain raises it first. Stepping away and
    // back ends on the same item but runs the selection again.
    if (inventory.selected && inventory.count(*inventory.selected) != 0) {
        select(false);
        select(true);
    } else {
        select(false);
    }
}

void gain(World& world, size_t slot, size_t item) {
    // The item must be a valid index into counts. landed_pickup checks it against kCounted, and
    // the other callers pass constants.
    uint8_t& count = world.agents[slot].actor.inventory.counts[item];
    count = w::to_u8(count + 1);
    refresh_selection(world, slot);
}

Status pick_up_motion(World& world, const assets::Assets& assets, size_t slot) {
    actor::Actor& a = world.agents[slot].actor;
    // Not being able to play the motion is no error: the item is still gained, just without the
    // gesture.
    if ((a.flags & kAirborne) != 0 || !camera_free(world)) return {};
    MORVEK_TRY(a.change_motion(kicking(a.motion.action) ? kKickPickUp : kPickUp, kPickupBlend, assets.resources));
    return {};
}

Status pickup_cue(Cues& cues, size_t slot, size_t item, const Vector3<int32_t>& position) {
    // Emitted for the slot of whoever took the item, the pickup first and its sound second.
    MORVEK_TRY(cues.emit(slot, controls::event::Pickup{item}));
    return cues.emit(slot, controls::event::SoundPosition{kPickupSound, position});
}

// The definitions that never pick up: group 7, 0x1A and 0xE5.
bool never_picks_up(const actor::Actor& a) {
    const uint16_t definition = uint16_t(a.definition_kind());
    // The mask looks at bits 4 to 7 only, while the other two compare the full value.
    // landed_pickup alone asks this, so definitions in group 7 can still eat rice.
    return (definition & 0xF0) == 0x70 || definition == 0x1A || definition == 0xE5;
}

// The owner's body contact index for a slot's owner, or none for one past
// the actors.
std::optional<size_t> owner_of(const World& world, const collision::Slot& slot) {
    // Answers none both for a collider without an owner and for one whose owner is past the
    // actors. A caller that must tell these apart has to look at slot.owner itself.
    if (!slot.owner || *slot.owner >= world.agents.size()) return std::nullopt;
    return *slot.owner;
}

}  // namespace

// True means some actor took the item. The entry is not removed here, so the caller has to do
// that.
Result<bool> landed_pickup(World& world, const assets::Assets& assets, size_t index, Cues& cues) {
    const uint64_t model = world.items.entries[index].model;
    it::State& state = world.items.entries[index].state;
    // What it gives, and whether its thrower may take it back while it
    //    still strikes.
    size_t item = 0;
    std::optional<uint64_t> thrower;
    Vector3<int32_t> position{};
    it::grenade::Grenade* grenade = std::get_if<it::grenade::Grenade>(&state);
    if (const auto* p = std::get_if<it::projectile::Projectile>(&state)) {
        // The projectile's kind is not asked: a kunai ends as it lands, so one lying on the ground
        // is a shuriken.
        item = kShurikenItem;
        thrower = p->owner;
        position = p->flight.position;
    } else if (grenade) {
        item = kGrenadeItem;
        thrower = grenade->owner;
        position = grenade->flight.position;
    } else if (const auto* p = std::get_if<it::pickup::Pickup>(&state)) {
        item = p->item;
        position = p->flight.position;
    } else {
        return false;
    }
    // A layout's item past the counters is never taken.
    if (item >= inventory::kCounted) return false;

    // The contacts, in the table's order.
    collision::Collision& table = world.collision;
    const collision::Slot* own = table.get(size_t(model));
    if (own == nullptr) return false;
    // A copy, because igniting a grenade inside the loop works on the same table these contacts
    // live in.
    const std::vector<size_t> contacts = own->contacts;
    for (const size_t other : contacts) {
        if (!inside(table, other)) return fail("Missing Morvek 2 pickup contact");
        const collision::Slot& slot = table.slots[other];
        const std::optional<size_t> a = owner_of(world, slot);
        if ((slot.flags & kBody) != 0 && slot.owner) {
            if (!a) continue;
            // Looked up again for each contact, as an ignition earlier in the walk may have
            // changed the item's own collider.
            const collision::Slot* mine = table.get(size_t(model));
            if (mine && (mine->flags & kStriking) != 0 && !(thrower && *a == *thrower)) continue;
            const actor::Actor& taker = world.agents[*a].actor;
            if (never_picks_up(taker) || !may_pick_up(taker)) continue;
            MORVEK_TRY(pick_up_motion(world, assets, *a));
            gain(world, *a, item);
            if (*a == world.player_id) MORVEK_TRY(pickup_cue(cues, *a, item, position));
            // The first able body in contact order gets the item, and later ones are not looked
            // at. Only the player's pickup gives cues.
            return true;
        }
        if ((slot.flags & kFire) != 0 && grenade) {
            const effect::Explosion blast = MORVEK_TRY(grenade->ignite(size_t(model), table));
            // No ItemEffects is passed in, so one is built for this blast alone. Its queued sounds
            // must be handed to the cues before it goes out of scope.
            ItemEffects effects = item_effects(world, assets);
            MORVEK_TRY(effects.emit(blast, world.random));
            for (const auto& [at, id] : effects.sounds)
                MORVEK_TRY(cues.emit(world.player_id, controls::event::SoundPosition{id, at}));
        }
    }
    // Still lying there.
    return false;
}

Result<bool> marker_pickup(World& world, const assets::Assets& assets, size_t index, Cues& cues) {
    const uint64_t model = world.items.entries[index].model;
    // A copy, so the owner, color and position used below do not depend on the table entry.
    const it::marker::Marker marker = std::get<it::marker::Marker>(world.items.entries[index].state);
    collision::Collision& table = world.collision;
    const collision::Slot* own = table.get(size_t(model));
    if (own == nullptr) return false;
    size_t taken = 0;
    const std::vector<size_t> contacts = own->contacts;
    for (const size_t other : contacts) {
        if (!inside(table, other)) return fail("Missing Morvek 2 marker contact");
        // Only its owner's body counts.
        const collision::Slot& slot = table.slots[other];
        const std::optional<size_t> a = owner_of(world, slot);
        if ((slot.flags & kBody) == 0 || !a || *a != marker.owner) continue;
        actor::Actor& owner = world.agents[*a].actor;
        // Its slot frees as soon as the owner may reach for it.
        if (owner.state.value() > kLastPickupState || owner.motion.action == kBusyAction) continue;
        // Comes before the status test on purpose: an owner with a status condition still gets the
        // marker's slot back, though the marker stays on the ground. A color past the slots frees
        // nothing.
        if (marker.color < world.items.markers.size()) world.items.markers[marker.color].reset();
        // A status condition keeps the owner's hands off it.
        if ((owner.flags & kStatusMask) != 0) continue;
        // Taken, once for each body collider touching it.
        if (camera_free(world) && (owner.flags & kMarkerBusy) == 0)
            MORVEK_TRY(owner.change_motion(kPickUp, kPickupBlend, assets.resources));
        // The gain does not wait for the motion, so a marker touched in the air or under a held
        // camera is still collected.
        gain(world, *a, kMarkerItem);
        ++taken;
    }
    // The cues.
    for (size_t n = 0; n < taken; ++n) MORVEK_TRY(pickup_cue(cues, size_t(marker.owner), kMarkerItem, marker.position));
    return taken > 0;
}

// Looks after one rice item: moves the bait with it, chooses or drops the guard it lures, then
// deals with whatever touches it. True means it was eaten or taken back.
Result<bool> rice_frame(World& world, const assets::Assets& assets, size_t index, Cues& cues) {
    const it::Entry& entry = world.items.entries[index];
    const uint64_t model = entry.model;
    const uint32_t slot_phase = uint32_t(entry.slot);
    it::rice::Rice& rice = std::get<it::rice::Rice>(world.items.entries[index].state);
    const Vector3<int32_t> at = rice.flight.position;
    // The lured follow it.
    for (ai::runtime::Agent& agent : world.agents)
        if (agent.behavior.bait && agent.behavior.bait->model == model) agent.behavior.bait->position = at;
    // On its cadence frame: a target that died or noticed gives up, else
    //    the nearest guard is lured, while the rice lies on dry ground.
    const uint32_t cadence = uint32_t(world.items.rice_phase) + 5 * slot_phase + 2;
    // True when the low four bits of cadence and tick agree. With rice_phase 0, slot 3 gives 17,
    // so it acts on ticks that leave 1 when divided by 16, and slot 0 on those that leave 2. The
    // factor 5 spreads the searches of different slots over different frames.
    if (((cadence ^ world.tick) & kRiceCadence) == 0) {
        if (rice.target) {
            const uint64_t a = *rice.target;
            if (a < world.agents.size()) {
                const actor::Actor& target = world.agents[a].actor;
                if (target.state == actor::State::Dead || (target.flags & kAware) != 0) {
                    release(world, size_t(a));
                    // The search sits in the other branch, so a new guard is chosen on the next
                    // cadence frame, 16 ticks later, and not at once.
                    rice.target.reset();
                }
            }
        } else {
            const std::optional<int32_t> ground =
                MORVEK_TRY(terrain::level(world.stage_collision, world.cursor, at, terrain::Lookup::Cached));
            // The level lookup has to come first, since these tests read the cursor it was given.
            // Without ground, or on water, nobody is lured.
            if (ground && world.cursor.current && !it::on_water(world.cursor)) {
                const std::optional<size_t> chosen = MORVEK_TRY(it::rice::nearest(
                    size_t(rice.owner), at, world.agents, world.stage_collision, world.cursor, assets.resources.math));
                rice.target = chosen;
                if (chosen && *chosen < world.agents.size()) {
                    const actor::Actor& a = world.agents[*chosen].actor;
                    // The chosen guard is tested again for being alive and unaware before its
                    // behavior is changed.
                    if (a.state != actor::State::Dead && (a.flags & kAware) == 0) lure(world, *chosen, model, at);
                }
            }
        }
    }
    // What touches it: bodies eat it, or its owner takes it back.
    collision::Collision& table = world.collision;
    bool taken = false;
    std::vector<size_t> pickers;
    if (const collision::Slot* own = table.get(size_t(model))) {
        const std::vector<size_t> contacts = own->contacts;
        for (const size_t other : contacts) {
            if (!inside(table, other)) return fail("Missing Morvek 2 rice contact");
            const collision::Slot& slot = table.slots[other];
            if ((slot.flags & kBody) == 0) {
                // Things that are not bodies can at most stop the rice, and passable ones do not
                // even do that.
                if ((slot.flags & kPassable) == 0) rice.flight.speed = 0;
                continue;
            }
            // Any touching body lets the lured guard go, before it is known whether that body can
            // take the rice.
            if (rice.target) release(world, size_t(*rice.target));
            const std::optional<size_t> a = owner_of(world, slot);
            if (!a) continue;
            actor::Actor& taker = world.agents[*a].actor;
            const bool owner = *a == rice.owner;
            // An aware actor leaves the rice alone unless it is the owner. A body that refuses
            // still blocks the slide.
            if (!may_pick_up(taker) || ((taker.flags & kAware) != 0 && !owner)) {
                rice.flight.speed = 0;
                continue;
            }
            const int16_t definition = taker.definition_kind();
            // Definitions 0x72 to 0x75 and actors in the air take the rice without a motion. Those
            // with 0x78 to 0x7F in the low byte use the dog's motion, even out of a kick.
            if ((taker.flags & kAirborne) == 0 && !(definition >= 0x72 && definition <= 0x75)) {
                const int16_t action = (definition & 0xF8) == 0x78   ? kDogPickUp
                                       : kicking(taker.motion.action) ? kKickPickUp
                                                                      : kPickUp;
                MORVEK_TRY(taker.change_motion(action, kPickupBlend, assets.resources));
            }
            if (owner) {
                gain(world, *a, kRiceItem);
                pickers.push_back(*a);
            } else {
                // The poison bit also makes this actor fail may_pick_up, so a second body collider
                // of the same actor cannot eat again.
                taker.flags |= world.area == kPoisonArea ? kPoisonedInArea12 : kPoisoned;
            }
            // The walk goes on after a taker, so several actors touching the rice in one frame are
            // all served.
            taken = true;
        }
    }
    // The cues of those who took it back.
    for (const size_t a : pickers) MORVEK_TRY(pickup_cue(cues, a, kRiceItem, at));
    // Gone once taken.
    return taken;
}

}  // namespace morvek_core::morvek2::world::items
