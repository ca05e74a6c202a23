/*
 * Throws four caltrops at once and then updates each on its own. The scatter gives them one shared
 * start, separate speeds and spread directions; each update flies a caltrop until it lands, then
 * leaves it lying and only shows it and checks its contacts. Landing clears the owner both here
 * and in the collider slot, so the two stay in step.
 */
#include "core/morvek2/items/caltrop.h"

#include "assets/wrap.h"
#include "core/morvek2/items/placement.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::caltrop {

namespace w = morvek_assets::wrap;
namespace effect = world::items::effect;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr int16_t kWallLeft = 0x0310;
constexpr int16_t kWallRight = 0x0311;
constexpr int32_t kSlowest = 52;
constexpr uint8_t kLandingSound = 53;
constexpr uint16_t kPassable = 0x0200;

int32_t caltrop_speed(int32_t draw) { return (draw & 0xFF) + kSlowest; }

// The k-th direction of a throw against a wall, turned away from the aim.
Vector3<int16_t> off_wall(const Vector3<int32_t>& aim, int32_t k, bool left) {
    // Adds k quarters of the aim's level perpendicular, so k = 0 keeps the aim and k = 3 turns
    // about 37 degrees. For an aim of (0, 0, 4096) and k = 2, left gives (-2048, 0, 4096) and
    // right (2048, 0, 4096). The result is longer than the aim, so the caller normalizes it.
    const int32_t r = w::mul32(k, aim.z >> 2);
    const int32_t q = w::mul32(k, aim.x >> 2);
    return left ? Vector3<int16_t>{w::to_i16(w::sub32(aim.x, r)), 0, w::to_i16(w::add32(aim.z, q))}
                : Vector3<int16_t>{w::to_i16(w::add32(aim.x, r)), 0, w::to_i16(w::sub32(aim.z, q))};
}

}  // namespace

std::array<Caltrop, 4> Caltrop::scatter(uint64_t owner, const Vector3<int32_t>& point, const actor::Actor& thrower,
                                        const Vector3<int32_t>& aim, const math::Math& math,
                                        random::Random& random) {
    // All four draws come before the wall test, so both kinds of throw advance the random sequence
    // equally.
    const int32_t first = random.next();
    const int32_t second = random.next();
    const int32_t third = random.next();
    const int32_t fourth = random.next();
    const std::array<int32_t, 4> speeds{caltrop_speed(first), caltrop_speed(second), caltrop_speed(third),
                                        caltrop_speed(fourth)};

    const int16_t action = thrower.motion.action;
    const bool wall = action == kWallLeft || action == kWallRight;
    Vector3<int32_t> start = point;
    if (wall) {
        // Puts the start twice as far from the thrower as the point: 1100 with the thrower at 1000
        // gives 1200. The height stays the point's.
        start.x = w::sub32(w::mul32(2, point.x), thrower.position.x);
        start.z = w::sub32(w::mul32(2, point.z), thrower.position.z);
    }
    const int16_t yaw = thrower.rotation.y;
    // With 4096 to a full turn these are -45, -22.5, 0 and 22.5 degrees from the thrower's yaw.
    const std::array<int16_t, 4> fan{w::sub16(yaw, 512), w::sub16(yaw, 256), yaw, w::add16(yaw, 256)};

    std::array<Caltrop, 4> out;
    for (size_t n = 0; n < out.size(); ++n) {
        Vector3<int32_t> direction{};
        if (wall) {
            direction = math.normalized_components(off_wall(aim, int32_t(n), action == kWallLeft));
        } else {
            const auto [s, c] = math.pair(fan[n]);
            direction = {s, 0, c};
        }
        const int32_t speed = speeds[n];
        Caltrop& caltrop = out[n];
        caltrop.owner = owner;
        // The shift takes out the 4096 scale and rounds down: 2896 at speed 100 gives 70, and
        // -2896 gives -71.
        caltrop.flight = {start,
                          {w::mul32(direction.x, speed) >> 12, w::mul32(direction.y, speed) >> 12,
                           w::mul32(direction.z, speed) >> 12},
                          flight::kThrowGravity,
                          speed,
                          0,
                          false};
    }
    return out;
}

Result<bool> Caltrop::advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                              random::Random& random) {
    // In flight.
    if (!settled) {
        const flight::FlightStep step =
            MORVEK_TRY(flight.advance(false, context.terrain, context.cursor, context.math));
        if (step.splash) MORVEK_TRY(effects.emit(effect::Splash{*step.splash}, random));
        if (step.status == flight::Outcome::Lost) return false;
        if (step.status == flight::Outcome::Landed) {
            // A collider is required at the moment of landing, whereas the contact check below
            // accepts a caltrop without one and keeps it.
            collision::Slot* slot = context.collision.get_mut(model);
            if (slot == nullptr) return fail("Missing Morvek 2 caltrop collider");
            MORVEK_TRY(effects.emit(effect::Sound{kLandingSound, flight.position}, random));
            owner.reset();
            slot->owner.reset();
            settled = true;
        }
    }
    // Shown.
    MORVEK_TRY(show(context.models, model, upright(flight.position)));
    // What it touches.
    const collision::Slot* slot = context.collision.get(model);
    if (slot == nullptr) return true;
    // This runs in flight as well as at rest, so a body can take a caltrop in the very update it
    // lands.
    for (const size_t other : slot->contacts) {
        if (other >= context.collision.count || other >= context.collision.slots.size())
            return fail("Missing Morvek 2 caltrop contact");
        const uint16_t flags = context.collision.slots[other].flags;
        if ((flags & collision::kBody) != 0) return false;
        // The loop goes on after a stop, so a body later in the list still takes the caltrop.
        if ((flags & kPassable) == 0) flight.speed = 0;
    }
    return true;
}

}  // namespace morvek_core::morvek2::items::caltrop
