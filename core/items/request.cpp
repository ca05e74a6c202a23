// Item requests: the wish to use an item turned into world items. Each takes
// the item from the requester first, then allocates and fills slots; an
// error stops the request where it happened, with what was made kept.
#include "assets/format.h"
#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/items/slot_model.h"
#include "core/items/projectile.h"
#include "core/roster/roster.h"

namespace morvek_core::items {

namespace w = morvek_assets::wrap;
using kind::Kind;
using math::Vector3;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using state::Used;

namespace {

constexpr uint16_t kThrowAction = 0x0F02;
constexpr int32_t kRaised = 1200;
// Pitch the grapple's camera falls back on when no look pitch is set.
constexpr int16_t kUnsetPitch = -341;
constexpr int16_t kDartsSound = 76;
constexpr int16_t kCaltropsSound = 34;

Vector3<int16_t> angles_of(const std::array<int16_t, 3>& r) { return {r[0], r[1], r[2]}; }

// One fewer of the kind, unless there are none or unlimited.
void take(actor::Actor& a, Kind kind) {
    // The count is unsigned, so lowering zero would wrap to 255. Nothing is reported when the
    // count is zero and the request goes on regardless, so whether the actor owns the item must be
    // settled by the caller.
    uint8_t& count = a.inventory[size_t(kind)];
    if (count != 0 && count != kUnlimited) --count;
}

// Indexes the name table without a check, so the kind must be a valid one.
std::string_view name_of(Kind kind) { return enum_names(kind)[size_t(kind)]; }

std::string not_rolling(Kind kind) { return format("Rolling item {} is not implemented yet", name_of(kind)); }

// Must stay in step with the first switch in throw_rolling, whose default makes a Poison
// behaviour: a kind admitted here without a case there would act as poisoned food.
bool can_roll(Kind kind) {
    return kind == Kind::Caltrops || kind == Kind::Grenade || kind == Kind::SmokeBomb || kind == Kind::Mine ||
           kind == Kind::PoisonedFood;
}

// The two ends lie at plus and minus half along the model's x axis, so a half of 30 makes a trail
// 60 wide.
actor::trail::Trail blade_trail(size_t model, int16_t half) {
    actor::trail::Trail trail;
    trail.model = model;
    trail.ends = {{{half, 0, 0}, {int16_t(-half), 0, 0}}};
    return trail;
}

}  // namespace

namespace use_item {

// Turns an offset in the thrower's frame, where negative z is ahead, into a world offset; (0, 0,
// -100) is 100 units in front. While the player is in the look mode, the line from the camera to
// its reference point replaces the body's rotation, so the throw follows the view.
Result<Vector3<int32_t>> throw_vector(const actor::Actor& actor, size_t player, const Vector3<int32_t>& local,
                                      actor::Context& ctx) {
    Vector3<int16_t> angles = angles_of(actor.rotation);
    if (actor.id == player && ctx.camera.mode == camera::kModeLook)
        angles = MORVEK_TRY(ctx.math.vector_rotation(ctx.camera.position, ctx.camera.reference));
    const math::Matrix r{ctx.math.rotate_yxz(angles), {}};
    return r.apply_large(local);
}

Status camera(uint8_t mode, const actor::Actor& actor, actor::Context& ctx) {
    const camera::Context view{ctx.assets.terrain, ctx.terrain, ctx.math, ctx.directions, ctx.scene};
    return ctx.camera.set_mode(mode, camera::Focus::of(actor), view, ctx.random);
}

}  // namespace use_item

Status Items::request(const ItemRequest& request, actor::Actor& requester, size_t player, roster::Roster& roster,
                      actor::Context& ctx) {
    const Kind kind = request.kind;
    // Must come before take, which indexes the inventory with the kind unchecked.
    if (size_t(kind) >= requester.inventory.size()) return fail(format("Invalid item kind {}", size_t(kind)));
    // Napalm comes as a stream through its own request: asked for here it
    // takes nothing and makes nothing.
    if (kind == Kind::Napalm) return {};
    // From here on an error does not give the item back.
    take(requester, kind);
    roster::Actors actors{roster, &requester};
    const size_t id = requester.id;
    const Vector3<int32_t>& at = request.position;
    // Common start for kinds that need one slot: allocate, initialize at the request's position,
    // and zero the collision size. It returns the index, so a case can go on to fill in the fields
    // its behaviour uses.
    const auto create = [&](const auto& behavior) -> Result<size_t> {
        const size_t slot = MORVEK_TRY(allocate(actors, ctx));
        MORVEK_TRY(initialize(slot, state::Behavior{behavior}, kind, at, ctx.math, ctx.scene));
        items[slot].collision.size = 0;
        return slot;
    };
    // For kinds that need no fields beyond those set by create.
    const auto made = [&](const auto& behavior) -> Status {
        (void)MORVEK_TRY(create(behavior));
        return {};
    };
    const auto vector = [&](int32_t x, int32_t y, int32_t z) {
        return use_item::throw_vector(requester, player, {x, y, z}, ctx);
    };
    switch (kind) {
    case Kind::Grapple: {
        (void)MORVEK_TRY(create(state::behavior::Grapple{id}));
        requester.aiming = true;
        // The camera focuses on the player, whoever made the request. The grapple exists and
        // aiming is on before this lookup, and both stay so if it fails.
        const actor::Actor* focus = actors.get(player);
        if (!focus) return fail("Actor no longer exists");
        MORVEK_TRY(use_item::camera(camera::kModeSlowLook, *focus, ctx));
        ctx.camera.direction = {ctx.camera.look_pitch.value_or(kUnsetPitch), 0};
        return {};
    }
    case Kind::Shuriken: {
        // The player's shuriken does not fly yet: a SightShot item is made and aiming switched on.
        // Other actors have a target picked from their own rotation and launch at once.
        if (id == player) {
            const size_t slot = MORVEK_TRY(create(state::behavior::SightShot{id}));
            items[slot].count = 5;
            requester.aiming = true;
            return {};
        }
        const projectile::Target aimed =
            MORVEK_TRY(projectile::target(id, angles_of(requester.rotation), at, actors, ctx));
        MORVEK_TRY(launch(Kind::Shuriken, id, at, aimed.aim, actors, ctx));
        requester.aiming = false;
        return {};
    }
    case Kind::Caltrops: {
        // Positive z points behind the requester, unlike the other throws in this switch.
        const Vector3<int32_t> v = MORVEK_TRY(vector(0, 0, 100));
        for (int i = 0; i < 5; ++i) {
            const int32_t x = ctx.random.next() % 100;
            const int32_t y = ctx.random.next() % 50;
            const int32_t z = ctx.random.next() % 100;
            // The draws shift x and z by -50 to 49 and lift y by 50 to 99. With the vector at (0,
            // 0, 100), draws of 30, 20 and 80 give (-20, -70, 130).
            const Vector3<int32_t> velocity{w::sub32(w::add32(x, v.x), 50), w::sub32(v.y, w::add32(y, 50)),
                                            w::sub32(w::add32(z, v.z), 50)};
            MORVEK_TRY(throw_rolling(Kind::Caltrops, id, at, velocity, actors, ctx));
        }
        return {};
    }
    case Kind::Medicine:
        return made(Used<state::Medicine>{id, {}});
    case Kind::Resurrection:
        return made(Used<state::Resurrection>{id, {}});
    case Kind::Disguise:
        return made(Used<state::Disguise>{id, {}});
    case Kind::ProtectionCharm:
        return made(Used<state::Charm>{id, {}});
    case Kind::Flute:
        return made(Used<state::Flute>{id, {}});
    case Kind::Grenade:
        return throw_rolling(kind, id, at, MORVEK_TRY(vector(0, -120, -120)), actors, ctx);
    case Kind::SmokeBomb:
        return throw_rolling(kind, id, at, MORVEK_TRY(vector(0, 0, -60)), actors, ctx);
    case Kind::Mine: {
        const Vector3<int32_t> v = MORVEK_TRY(vector(0, 0, -1000));
        // One vector serves twice: the mine starts 1000 units ahead of the request's position and
        // also gets that vector as its velocity.
        return throw_rolling(kind, id, plus(at, v), v, actors, ctx);
    }
    case Kind::PoisonedFood:
        // The throwing action is started inside throw_rolling for this kind, so it is not entered
        // here as it is for the decoy and the dog.
        return throw_rolling(kind, id, at, MORVEK_TRY(vector(0, -120, -240)), actors, ctx);
    case Kind::ColoredRice: {
        const Vector3<int32_t> v = MORVEK_TRY(vector(0, 0, -100));
        const size_t slot = MORVEK_TRY(create(Used<state::Rice>{id, {}}));
        items[slot].rolling.velocity = rolling::cut(v);
        return {};
    }
    case Kind::SpeedScroll: {
        const Vector3<int32_t> v = MORVEK_TRY(vector(0, 0, -500));
        const size_t slot = MORVEK_TRY(create(Used<state::Speed>{id, {}}));
        items[slot].rolling.velocity = rolling::cut(v);
        return {};
    }
    case Kind::SleepingGas: {
        const Vector3<int32_t> v = MORVEK_TRY(vector(0, 0, -120));
        const size_t slot = MORVEK_TRY(create(Used<state::Sleep>{id, {}}));
        // The gas keeps its velocity in the napalm fields, not in rolling as the rice and the
        // speed scroll do.
        items[slot].napalm.velocity = rolling::cut(v);
        return {};
    }
    case Kind::Decoy: {
        const Vector3<int32_t> v = MORVEK_TRY(vector(0, -120, -120));
        const size_t slot = MORVEK_TRY(create(Used<state::Decoy>{id, {}}));
        Item& item = items[slot];
        item.rolling = {std::nullopt, rolling::cut(v), rolling::Status::Airborne};
        item.count = 90;
        const int32_t yaw = ctx.random.next() % 4096;
        const int32_t roll = ctx.random.next() % 68;
        item.rotation = {0, int16_t(yaw), int16_t(roll)};
        // The target is the player's id even when another actor uses the decoy.
        item.decoy.target = player;
        item.decoy.hits = decoy::kFolded;
        (void)MORVEK_TRY(requester.enter(ctx, kThrowAction, 1));
        return {};
    }
    case Kind::Darts: {
        (void)MORVEK_TRY(requester.enter(ctx, kThrowAction, 1));
        for (int i = 0; i < 8; ++i) {
            const size_t slot = MORVEK_TRY(create(state::behavior::Darts{id}));
            items[slot].rotation = requester.rotation;
            const int32_t spread = ctx.random.next() % 512;
            Vector3<int16_t> aim = angles_of(requester.rotation);
            // Fans the darts out by -256 to 255 around the requester's yaw: a yaw of 1000 and a
            // draw of 100 give 844. Aiming is then done per dart, so one may pick an actor while
            // its neighbour ends on the terrain. The item's own rotation stays that of the
            // requester.
            aim.y = w::to_i16(w::sub32(w::add32(aim.y, spread), 256));
            const projectile::Target aimed = MORVEK_TRY(projectile::target(id, aim, at, actors, ctx));
            Item& item = items[slot];
            item.flight = flight::Flight::make(at, aimed.aim, 4096, 1024, 400, ctx.math, ctx.random);
            item.trail = blade_trail(item.model, 30);
            item.count = 8;
        }
        // One sound for the whole volley, added once all eight darts are made.
        ctx.effects.sounds.emplace_back(requester.position, kDartsSound);
        return {};
    }
    case Kind::Dog: {
        const Vector3<int32_t> v = MORVEK_TRY(vector(0, -120, -120));
        const size_t slot = MORVEK_TRY(create(Used<state::Dog>{id, state::dog::Thrown{15, player}}));
        // The upward speed is fixed at -250 in place of the vector's y, so the view or body pitch
        // affects x and z but not the height of the toss.
        items[slot].rolling = {std::nullopt, {w::to_i16(v.x), -250, w::to_i16(v.z)}, rolling::Status::Airborne};
        (void)MORVEK_TRY(requester.enter(ctx, kThrowAction, 1));
        return {};
    }
    case Kind::FireBreath: {
        const size_t slot = MORVEK_TRY(create(Used<state::Breath>{id, {}}));
        items[slot].breath = {at, 0, player};
        return {};
    }
    // Armor has already been taken from the inventory above; no world item is made for it.
    case Kind::Armor:
        return {};
    case Kind::Gun:
        // A gun shot keeps the requested target as it is. The arrow below uses its target for the
        // direction alone and lets projectile::target choose the end point, which may be an actor
        // or terrain elsewhere on that line.
        return launch(Kind::Gun, id, at, request.target, actors, ctx);
    case Kind::Arrow: {
        const Vector3<int16_t> angles = MORVEK_TRY(ctx.math.vector_rotation(at, request.target));
        const projectile::Target aimed = MORVEK_TRY(projectile::target(id, angles, at, actors, ctx));
        return launch(Kind::Arrow, id, at, aimed.aim, actors, ctx);
    }
    case Kind::Lightning: {
        // The player's bolt is aimed 4096 units along the throw direction and ignores the
        // request's target; other actors use that target. Both end up as angles, so the distance
        // itself is not kept.
        const Vector3<int32_t> aim = id == player ? plus(at, MORVEK_TRY(vector(0, 0, -4096))) : request.target;
        const size_t slot = MORVEK_TRY(create(Used<state::Lightning>{id, {}}));
        const Vector3<int16_t> angles = MORVEK_TRY(ctx.math.vector_rotation(at, aim));
        items[slot].lightning = {at, {angles.x, angles.y, angles.z}};
        return {};
    }
    case Kind::Teleport:
        // The item is made first, so a failed creation leaves the camera's mode as it was.
        MORVEK_TRY(made(state::behavior::Teleport{id}));
        ctx.camera.mode = camera::kModeSlowLook;
        return {};
    case Kind::Napalm:
        // Not reached, since napalm returns before the switch.
        break;
    }
    return {};
}

// Builds a request from the actor's stance alone. Up is negative y, so an unrotated actor at the
// origin uses the item from (0, -1200, 0) with the target at (0, -1200, -100). An error in working
// out the direction comes before the item is taken.
Status Items::request_default(Kind kind, actor::Actor& requester, size_t player, roster::Roster& roster,
                              actor::Context& ctx) {
    const Vector3<int32_t> v = MORVEK_TRY(use_item::throw_vector(requester, player, {0, 0, -100}, ctx));
    const Vector3<int32_t> from{requester.position.x, w::sub32(requester.position.y, kRaised), requester.position.z};
    return request({from, plus(from, v), kind}, requester, player, roster, ctx);
}

// Shared by request and wall_throw. It does not touch the inventory, so a caller that should
// charge for the item must do that itself, as request does.
Status Items::throw_rolling(Kind kind, size_t owner, const Vector3<int32_t>& position,
                            const Vector3<int32_t>& velocity, roster::Actors& actors, actor::Context& ctx) {
    // Refused before a slot is allocated, so a wrong kind leaves the items as they were.
    if (!can_roll(kind)) return fail(not_rolling(kind));
    state::Behavior behavior;
    switch (kind) {
    case Kind::Caltrops: behavior.value = {Used<state::Caltrops>{owner, {}}}; break;
    case Kind::Grenade: behavior.value = {Used<state::Fire>{owner, {}}}; break;
    case Kind::SmokeBomb: behavior.value = {Used<state::Smoke>{owner, {}}}; break;
    case Kind::Mine: behavior.value = {Used<state::Mine>{owner, {}}}; break;
    // Poisoned food is the one kind left that passes can_roll.
    default: behavior.value = {Used<state::Poison>{owner, {}}}; break;
    }
    const size_t slot = MORVEK_TRY(allocate(actors, ctx));
    MORVEK_TRY(initialize(slot, behavior, kind, position, ctx.math, ctx.scene));
    Item& item = items[slot];
    item.collision.size = 0;
    item.rolling = {std::nullopt, rolling::cut(velocity), rolling::Status::Airborne};
    switch (kind) {
    case Kind::Caltrops: ctx.effects.sounds.emplace_back(position, kCaltropsSound); break;
    case Kind::Grenade: item.count = 150; break;
    case Kind::SmokeBomb: item.count = 10; break;
    case Kind::PoisonedFood: {
        item.poison.remaining = 10;
        item.poison.target.reset();
        // If the owner is gone, the food is still thrown, just without the throwing action.
        if (actor::Actor* by = actors.get_mut(owner)) (void)MORVEK_TRY(by->enter(ctx, kThrowAction, 1));
        break;
    }
    default: break;
    }
    return {};
}

// Throws along a yaw, without reading the actor's rotation or the camera, and leaves the inventory
// count alone. Caltrops make five items; the other rolling kinds make one.
Status Items::wall_throw(Kind kind, actor::Actor& thrower, const Vector3<int32_t>& position, int16_t yaw,
                         roster::Roster& roster, actor::Context& ctx) {
    roster::Actors actors{roster, &thrower};
    if (kind != Kind::Caltrops) {
        // Only the rolling kinds leave a wall hang.
        if (!can_roll(kind)) return fail(not_rolling(kind));
        const auto [s, c] = ctx.math.pair(yaw);
        // The factors s and c are in 4096 scale: s of 0 and c of 4096 give (0, 0, -120).
        const Vector3<int32_t> velocity{w::mul32(s, -120) >> 12, 0, w::mul32(c, -120) >> 12};
        return throw_rolling(kind, thrower.id, position, velocity, actors, ctx);
    }
    // The yaw wanders from one caltrop to the next.
    for (int i = 0; i < 5; ++i) {
        const int32_t turn = ctx.random.next() % 20;
        // The change is -10 to 9 and adds up, because yaw carries over between turns of the loop:
        // five draws of 19 leave the last caltrop 45 past the starting yaw.
        yaw = w::to_i16(w::sub32(w::add32(yaw, turn), 10));
        const auto [s, c] = ctx.math.pair(yaw);
        const int32_t x = ctx.random.next() % 200;
        const int32_t y = ctx.random.next() % 30;
        const int32_t z = ctx.random.next() % 200;
        // x and z get separate strengths from 30 to 229, so a caltrop can stray from its yaw; a
        // draw of 70 with s at 4096 gives -100 for x. The y part runs from 0 to -29.
        const Vector3<int32_t> velocity{w::mul32(-30 - x, s) >> 12, -y, w::mul32(-30 - z, c) >> 12};
        MORVEK_TRY(throw_rolling(Kind::Caltrops, thrower.id, position, velocity, actors, ctx));
    }
    return {};
}

// Makes one projectile from start to end without choosing a target; callers that want one picked
// run projectile::target first. Like throw_rolling, it takes nothing from the inventory, and an
// unknown kind fails before a slot is allocated.
Status Items::launch(Kind kind, size_t owner, const Vector3<int32_t>& start, const Vector3<int32_t>& end,
                     roster::Actors& actors, actor::Context& ctx) {
    state::Behavior behavior;
    if (kind == Kind::Shuriken)
        behavior.value = {state::behavior::Shuriken{owner}};
    else if (kind == Kind::Gun)
        behavior.value = {Used<state::Gun>{owner, state::gun::Aimed<0>{end}}};
    else if (kind == Kind::Arrow)
        behavior.value = {Used<state::Arrow>{owner, {}}};
    else
        return fail(format("Invalid projectile kind {}", name_of(kind)));
    const size_t slot = MORVEK_TRY(allocate(actors, ctx));
    MORVEK_TRY(initialize(slot, behavior, kind, start, ctx.math, ctx.scene));
    Item& item = items[slot];
    item.collision.size = 0;
    // The gun's behaviour already carries its end point, so it needs no flight, count or trail.
    if (kind == Kind::Gun) return {};
    const bool blade = kind == Kind::Shuriken;
    item.flight = flight::Flight::make(start, end, blade ? 1024 : 0, blade ? 1024 : 2048, 300, ctx.math, ctx.random);
    item.count = 5;
    // The shuriken's trail hangs on the first draw model, whereas a dart's uses the item's own
    // model.
    if (blade) item.trail = blade_trail(draw_models[0], 20);
    return {};
}

Status Items::request_napalm(size_t owner, const Vector3<int32_t>& position, const Vector3<int32_t>& target,
                             uint8_t create, roster::Actors& actors, actor::Context& ctx) {
    // A missing owner is not an error; there is then no inventory to charge.
    if (actor::Actor* by = actors.get_mut(owner)) take(*by, Kind::Napalm);
    const size_t slot = MORVEK_TRY(allocate(actors, ctx));
    // With create at zero the charge is still taken and allocate still runs, but no stream is set
    // up.
    if (create == 0) return {};
    MORVEK_TRY(initialize(slot, state::Behavior{Used<state::Napalm>{owner, {}}}, Kind::Napalm, position, ctx.math, ctx.scene));
    Item& item = items[slot];
    item.collision.size = 0;
    // The whole offset to the target is used, so a farther target gives a larger velocity: from
    // (100, 0, 50) to (400, 0, -150) it is (300, 0, -200) before the cut.
    item.napalm.velocity = rolling::cut({w::sub32(target.x, position.x), w::sub32(target.y, position.y),
                                w::sub32(target.z, position.z)});
    return {};
}

// Gives a cast item back as a drop in the world, tossed from where its model stands, instead of
// raising the inventory count. The slot must be disposed of last, because the position, kind and
// owner are read from it; if the drop fails, the slot is kept.
Status Items::refund_cast(size_t slot, roster::Actors& actors, actor::Context& ctx) {
    if (slot >= items.size()) return slot_outside(slot);
    const Vector3<int32_t> p = MORVEK_TRY(ctx.scene.world(items[slot].model)).translation;
    const Vector3<int32_t> velocity = scatter(ctx.random);
    (void)MORVEK_TRY(drop(items[slot].kind, items[slot].owner(), p, velocity, actors, ctx));
    return dispose(slot, actors, ctx);
}

}  // namespace morvek_core::items
