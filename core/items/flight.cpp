/*
 * Carries a thrown item along a curve and then over the ground, one step per call. The arc counts
 * down to its end point, and its last update writes that step as velocity into the caller's
 * rolling record, which later calls then advance. On the ground a move is tried first and kept if
 * it stays above the floor. Otherwise it is taken back and the first matching answer is chosen: no
 * floor, wall, water, then landing or ledge. Larger y is lower, so lift is subtracted and gravity
 * added.
 */
#include "core/items/flight.h"

#include <cstdlib>

#include "assets/wrap.h"
#include "core/actor/context.h"
#include "core/items/rolling.h"
#include "core/math/math.h"
#include "core/random.h"
#include "core/terrain.h"

namespace morvek_core::items::flight {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::Status;

// Guards the division by total in step. make never gives 0, so this catches an arc whose fields
// were filled in some other way.
morvek_assets::Status Arc::validate() const {
    if (total == 0) return morvek_assets::fail("Item flight arc has no steps");
    return {};
}

Flight Flight::make(const Vector3<int32_t>& start, const Vector3<int32_t>& end, int32_t spread, int32_t rise,
                    int32_t speed, const math::Math& math, random::Random& random) {
    const int32_t d =
        math.vector_distance({w::sub32(end.x, start.x), w::sub32(end.y, start.y), w::sub32(end.z, start.z)});
    // The step count is a byte: 256 steps wrap to none, which counts as one.
    uint8_t steps = w::to_u8(speed >= 1 ? w::div32(d, speed) : 1);
    if (steps == 0) steps = 1;
    // Half the width of the sideways range. A spread of 1024 over a distance of 4000 gives 512 *
    // 4000 / 4096 = 500, and a draw of 700 then puts the control point 200 past the middle.
    const int32_t side = w::div32(w::mul32(spread / 2, d), 4096);
    const int32_t rmax = w::div32(w::mul32(rise / 2, d), 4096);
    const int32_t rmin = w::div32(w::mul32(rise / 2, d), 8192);
    // With no width there is no draw, since the remainder would divide by zero. The draws run x,
    // lift, z; another order would bend the arc differently for the same random sequence.
    const int32_t dx = side >= 1 ? random.next() % w::mul32(2, side) : 0;
    const int32_t lift = rmax > rmin ? w::add32(rmin, random.next() % w::sub32(rmax, rmin)) : rmin;
    const int32_t dz = side >= 1 ? random.next() % w::mul32(2, side) : 0;
    const auto mid = [](int32_t a, int32_t b) { return w::div32(w::add32(a, b), 2); };
    Arc arc;
    arc.start = start;
    arc.end = end;
    arc.control = {w::add32(w::sub32(mid(start.x, end.x), side), dx), w::sub32(mid(start.y, end.y), lift),
                   w::add32(w::sub32(mid(start.z, end.z), side), dz)};
    arc.count = uint8_t(steps - 1);
    arc.total = steps;
    return Flight{arc};
}

Status Flight::step(Vector3<int32_t>& position, rolling::Rolling& rolling, actor::Context& ctx) {
    Arc* arc = std::get_if<Arc>(&value);
    if (!arc) return rolling.step(position, ctx);
    MORVEK_TRY(arc->validate());
    // The quadratic Bezier weights in 4.12: (1 - t)^2, 2t(1 - t), t^2.
    const uint32_t done = (uint32_t(arc->count) * 4096u) / arc->total;
    // With total 4 and count 3, done is 3072 and t is 1024, so a = 256, b = 1536 and c = 2304. b
    // and c come from the rounded a, which keeps the sum at exactly 4096. At count 0 only a is
    // left, so the last point is `end` itself.
    const int32_t t = 4096 - int32_t(done);
    const int32_t a = w::mul32(t, t) / 4096;
    const int32_t b = 2 * (t - a);
    const int32_t c = a + 2 * int32_t(done) - 4096;
    const auto blend = [&](int32_t s, int32_t m, int32_t e) {
        return w::div32(w::add32(w::add32(w::mul32(c, s), w::mul32(b, m)), w::mul32(a, e)), 4096);
    };
    const Vector3<int32_t> next{blend(arc->start.x, arc->control.x, arc->end.x),
                                blend(arc->start.y, arc->control.y, arc->end.y),
                                blend(arc->start.z, arc->control.z, arc->end.z)};
    if (arc->count > 0) {
        --arc->count;
    } else {
        rolling.node.reset();
        rolling.velocity = {w::to_i16(w::sub32(next.x, position.x)), w::to_i16(w::sub32(next.y, position.y)),
                            w::to_i16(w::sub32(next.z, position.z))};
        rolling.status = rolling::Status::Airborne;
        // This destroys the arc that `arc` points to, so nothing may read it from here on.
        value = Ground{};
    }
    position = next;
    return {};
}

}  // namespace morvek_core::items::flight

namespace morvek_core::items::rolling {

namespace w = morvek_assets::wrap;
using math::Vector3;
using morvek_assets::fail;

namespace {

constexpr int16_t kGravity = 15;
constexpr int32_t kProbe = 500;
constexpr int32_t kSteep = 501;   // a height difference from here up is a wall
constexpr int32_t kLedge = 1500;  // beyond this the floor is an edge to fall off
constexpr int16_t kHardLanding = 46;
constexpr int16_t kSplashSpeed = 20;
constexpr int16_t kSinking = 250;
constexpr uint16_t kWater = 0x0004;

// Widened before abs, because -32768 has no positive 16-bit counterpart.
int16_t quarter(int16_t v) { return w::to_i16(std::abs(int32_t(v)) >> 2); }
int16_t half_magnitude(int16_t v) { return w::to_i16(std::abs(int32_t(v)) >> 1); }

}  // namespace

// rolling::Status names the ball's state here, so the result is spelled out.
morvek_assets::Status Rolling::step(Vector3<int32_t>& position, actor::Context& ctx) {
    if (status == Status::Rest) return {};
    const Vector3<int32_t> old = position;
    position = {w::add32(position.x, velocity[0]), w::add32(position.y, velocity[1]),
                w::add32(position.z, velocity[2])};
    const int32_t floor = MORVEK_TRY(terrain::particle_floor(ctx.assets.terrain, ctx.terrain, position, node, 0));
    if (floor >= position.y) {
        status = Status::Airborne;
        velocity[1] = w::add16(velocity[1], kGravity);
        return {};
    }
    position = old;
    const terrain::Probe probe = MORVEK_TRY(terrain::vector(ctx.assets.terrain, ctx.terrain, old, kProbe, 0));
    const bool level = probe.level != terrain::kNoFloor;
    const int32_t rise = probe.height;
    const uint8_t k = probe.walls;
    if (k >= ctx.directions.directions.size()) return fail("Invalid terrain probe corners");
    const int32_t kx = ctx.directions.directions[k][0], kz = ctx.directions.directions[k][1];
    if (!node) {
        const int32_t under = MORVEK_TRY(terrain::particle_floor(ctx.assets.terrain, ctx.terrain, old, node, 0));
        if (under == terrain::kNoFloor) {
            // The first miss sends the item straight down at 250. If the next move is blocked too
            // and still finds no floor, each axis gets a random speed: a draw of 1700 gives 100 -
            // 800 = -700.
            if (status == Status::Lost) {
                const int32_t x = ctx.random.next() % 1600 - 800;
                const int32_t y = ctx.random.next() % 1600 - 800;
                const int32_t z = ctx.random.next() % 1600 - 800;
                velocity = {int16_t(x), int16_t(y), int16_t(z)};
            } else {
                velocity = {0, kSinking, 0};
            }
            status = Status::Lost;
            return {};
        }
    }
    // Checked before water, so a wall in water gives a rebound without a splash. The old
    // horizontal sign is dropped: a speed of -60 becomes 15 times kx, so the probe's direction
    // decides the way back.
    if (k != 0 && rise >= kSteep) {
        velocity[0] = w::to_i16(w::mul32(quarter(velocity[0]), kx));
        velocity[2] = w::to_i16(w::mul32(quarter(velocity[2]), kz));
        velocity[1] = int16_t(velocity[1] / 2);
        status = Status::Rebound;
        return {};
    }
    if (probe.attributes & kWater) {
        const int32_t x = ctx.random.next() % 20 - 10;
        const int32_t z = ctx.random.next() % 20 - 10;
        velocity[0] = int16_t(x);
        velocity[2] = int16_t(z);
        // Tested before the vertical speed is cut. A fall at 40 splashes and comes back up at -5;
        // at 20 or slower the status stays as it was.
        if (velocity[1] > kSplashSpeed) {
            ctx.effects.splash(old, 8192, 8192, 4);
            status = Status::Splash;
        }
        velocity[1] = w::neg16(int16_t(velocity[1] / 8));
        return {};
    }
    velocity[0] = int16_t(velocity[0] / 2);
    velocity[2] = int16_t(velocity[2] / 2);
    if (level && rise <= kLedge) {
        position.y = probe.level;
        // Landing at 60 bounces up at -30. On flat ground the item next meets the floor at 45,
        // under the limit, and rests.
        if (velocity[1] >= kHardLanding) {
            const int32_t x = ctx.random.next() % 25 + 25;
            velocity[0] = w::to_i16(w::add32(velocity[0], w::mul32(x, kx)));
            const int32_t z = ctx.random.next() % 25 + 25;
            velocity[2] = w::to_i16(w::add32(velocity[2], w::mul32(z, kz)));
            velocity[1] = w::neg16(half_magnitude(velocity[1]));
            status = Status::Bounce;
        } else {
            status = Status::Rest;
        }
    } else {
        const int32_t fall = ctx.random.next() % 25 + 25;
        // The item leaves the edge downwards whatever its vertical sign was: -40 with a draw of 10
        // gives 20 + 35 = 55.
        velocity[1] = w::to_i16(w::add32(half_magnitude(velocity[1]), fall));
        status = Status::Rebound;
    }
    return {};
}

}  // namespace morvek_core::items::rolling
