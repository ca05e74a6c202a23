/*
 * Builds the rope shapes of each update and runs the thrown hook. `wire` samples a hanging rope at
 * once, while `fly_wire` stores a curve in an effect slot that `update_fly_wire` samples on later
 * updates. A throw pays out a growing part of its curve, spends one update on landing, then pulls
 * the curve straight and drops. Both paths go through `sample` and add their result to `wires`.
 */
#include "core/effects/wire.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;

namespace {

// The sparks of a landing hook and the sound heard at the player.
constexpr blood::BleedSpec kLandingSparks{30, 0, 10, {255, 255, 0}};
constexpr int16_t kLandingSparkSpeed = 50;
constexpr int16_t kLandingSound = 49;
// Updates the landed rope takes to straighten, after the one of k = 0.
constexpr int16_t kStraightening = 5;

Vector3<int32_t> midpoint(const Vector3<int32_t>& a, const Vector3<int32_t>& b) {
    return {w::add32(a.x, b.x) / 2, w::add32(a.y, b.y) / 2, w::add32(a.z, b.z) / 2};
}

}  // namespace

Status wire::FlyWire::validate() const {
    if (duration == 0) return fail("Thrown rope has a zero flight time");
    return {};
}

// Positions along the curve and blend weights are fixed-point with 4096 as one. The extent
// shortens the number of samples, not their spacing: 8 sections at extent 2048 give 4 samples,
// still an eighth of the curve apart.
wire::Wire wire::sample(const Vector3<int32_t>& from, const Vector3<int32_t>& to, const Vector3<int32_t>& control,
                        int32_t sections, int16_t extent, const math::Rotation& rotation, const View& view) {
    Wire out;
    const int32_t total = w::mul32(sections, extent);
    const int32_t steps = total / 4096;
    out.points.push_back(from);
    View::Projection prev = view.project(from);
    // Less than one whole section leaves just the start point and no hook. This also keeps zero
    // sections out of the division below.
    if (total < 4096) return out;

    out.points.reserve(size_t(steps) + 1);
    for (int32_t i = 0; i < steps; ++i) {
        // The weights a, b and c belong to the start, the end and the control point and add up to
        // 4096. With 4 sections, i = 1 gives t 1024, u 3072, a 2304, c 1536 and b 256. At i = 0
        // the sample is `from` again, and the last sample of a full rope lies one section before
        // `to`.
        const int32_t t = w::div32(w::mul32(i, 4096), sections);
        const int32_t u = w::sub32(4096, t);
        const int32_t a = w::mul32(u, u) / 4096;
        const int32_t c = w::mul32(2, w::sub32(u, a));
        const int32_t b = w::add32(w::sub32(4096, w::mul32(2, u)), a);
        const Vector3<int32_t> p = Vector3<int32_t>::from_fn([&](size_t k) {
            const int32_t sum = w::add32(w::add32(w::mul32(a, from[k]), w::mul32(b, to[k])), w::mul32(c, control[k]));
            return sum / 4096;
        });
        out.points.push_back(p);
        const View::Projection cur = view.project(p);
        // A piece with a zero depth at either end is left out, but `prev` still moves on, so the
        // next piece starts from the right sample.
        if (prev.depth4 != 0 && cur.depth4 != 0)
            out.segments.push_back({{prev.screen, cur.screen}, int16_t(std::min<int32_t>(cur.depth4 / 4, 1249))});
        prev = cur;
    }

    const math::Matrix hook{rotation, out.points.back()};
    out.hook = hook;
    // The hook's view depth decides: up to 20015 it is drawn, from 4800 on with the far flag set.
    // Beyond that only `hook` holds its frame.
    const int32_t z = math::Matrix::compose(view.matrix, hook).translation.z;
    if (z <= 20015) out.drawn_hook = std::pair{hook, z >= 4800};
    return out;
}

// Returns 0 for a near hook, 1 for a far one and 2 when none is drawn, which includes ropes
// shorter than one 300-unit section. A length of 1200 sags by 37 and has 4 sections.
Result<uint8_t> Effects::wire(const Vector3<int32_t>& from, const Vector3<int32_t>& to, const math::Math& math,
                              const View& view) {
    const int32_t length = math.vector_distance(minus(from, to));
    Vector3<int32_t> control = midpoint(from, to);
    // The hanging rope sags by a thirty-second of its length (+y is down).
    control.y = w::add32(control.y, length / 32);
    const Vector3<int16_t> angles = MORVEK_TRY(math.vector_rotation(from, to));
    const math::Rotation rotation = math.rotate_yxz(angles);
    wires.push_back(wire::sample(from, to, control, length / wire::kSection, 4096, rotation, view));
    const auto& drawn = wires.back().drawn_hook;
    if (!drawn) return uint8_t{2};
    return uint8_t(drawn->second ? 1 : 0);
}

Result<int16_t> Effects::fly_wire(const Vector3<int32_t>& from, const Vector3<int32_t>& to, const math::Math& math,
                                  random::Random& random) {
    const size_t slot = allocate();
    const int32_t length = math.vector_distance(minus(from, to));
    const int32_t d = length / wire::kFlightUnit;
    const int32_t t = length / 16;
    Vector3<int32_t> jitter{};
    // Below 16 units t is 0 and could not serve as a divisor. The three draws are separate
    // statements because their order fixes which axis gets which number; they are taken even if
    // the throw is then refused as too short.
    if (length >= 16) {
        const int32_t r1 = random.next();
        const int32_t r2 = random.next();
        const int32_t r3 = random.next();
        const uint32_t wide = uint32_t(w::mul32(2, t));
        jitter = {int32_t(w::remu32(uint32_t(r1), wide)), int32_t(w::remu32(uint32_t(r2), uint32_t(t))),
                  int32_t(w::remu32(uint32_t(r3), wide))};
    }
    const int16_t duration = w::to_i16(d);
    // A length of 2500 flies for 2 updates, with t 156: the control point is raised by 1 to 156
    // and shifted sideways by -156 to 155. The result is then 7, while 0 means no rope was stored.
    if (duration <= 0) return int16_t{0};
    const Vector3<int16_t> angles = MORVEK_TRY(math.vector_rotation(from, to));

    wire::FlyWire fly;
    fly.from = from;
    fly.to = to;
    fly.middle = midpoint(from, to);
    // Raised by 1 to t units and moved sideways by up to t.
    fly.control = Vector3<int32_t>::from_fn(
        [&](size_t k) { return w::add32(w::sub32(fly.middle[k], t), jitter[k]); });
    fly.progress = 0;
    fly.duration = duration;
    fly.landed = 0;
    fly.sections = length / wire::kSection;
    fly.rotation = math.rotate_yxz(angles);
    slots[slot] = fly;
    return w::add16(duration, 5);
}

Outcome Effects::update_fly_wire(wire::FlyWire& fly, random::Random& random, const View& view,
                                 const AdvanceContext& context) {
    if (fly.landed == 0) {
        // With duration 2 the progress goes 2048, 4096, and the third update passes 4096 and
        // lands. Exactly 4096 still draws the full rope.
        fly.progress = w::add16(fly.progress, w::to_i16(w::div32(4096, fly.duration)));
        if (fly.progress > 4096) {
            // The hook lands: sparks, the sound, and no rope this update.
            fly.progress = 0;
            // From here `progress` counts straightening updates, so it has to be cleared together
            // with this change.
            fly.landed = 1;
            scatter_bleeds(fly.to, kLandingSparkSpeed, kLandingSparks, random);
            sounds.emplace_back(context.player, kLandingSound);
            return Outcome::Keep;
        }
        wires.push_back(wire::sample(fly.from, fly.to, fly.control, fly.sections, fly.progress, fly.rotation, view));
        return Outcome::Keep;
    }
    // Landed: the curve straightens from the raised control point to the line.
    const int32_t k = fly.progress;
    // k runs from 0 to 5: at 2 the control point is three fifths the raised point and two fifths
    // the middle. At 5 it is the middle itself, and that straight rope is still drawn on the
    // update that drops the effect.
    const Vector3<int32_t> control = Vector3<int32_t>::from_fn([&](size_t axis) {
        return w::div32(w::add32(w::mul32(fly.control[axis], kStraightening - k), w::mul32(fly.middle[axis], k)),
                        kStraightening);
    });
    fly.progress = w::add16(fly.progress, 1);
    wires.push_back(wire::sample(fly.from, fly.to, control, fly.sections, 4096, fly.rotation, view));
    return k < kStraightening ? Outcome::Keep : Outcome::Drop;
}

}  // namespace morvek_core::effects
