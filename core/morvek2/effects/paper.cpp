/*
 * Moves groups of eight small quads, paper scraps or leaves, through a short flight and appends
 * them to the caller's list. create sets offsets, angles and velocities from random numbers drawn
 * in a fixed order; update then runs once a frame, moves the pieces, advances the count and ends
 * in draw, until it returns false. Paper is a small state machine: Whirl passes into Hover and
 * Hover into Fall on the same particles, so each kind begins with what the last one left in them.
 * Leaves has a single motion, set off by the wind. Angles count 4096 to the turn.
 */
#include "core/morvek2/effects/paper.h"

#include <cstdlib>

#include "assets/wrap.h"

namespace morvek_core::morvek2::effects::paper {

namespace w = morvek_assets::wrap;
using math::Vector3;

namespace {

constexpr uint8_t kPaperImage = 64;
constexpr uint8_t kLeafImage = 35;
constexpr int32_t kHalfSide = 80;

// ⌊a × b / 4096⌋.
int32_t scaled(int32_t a, int32_t b) { return w::mul32(a, b) >> 12; }

// The circle's radius from a piece's height.
int16_t radius_of(int16_t y, const Vector3<int32_t>& origin) {
    // With the origin at height 0, y = 512 gives -1536 >> 3 = -192 and y = -1535 gives -448.
    // Pieces at smaller y therefore fly wider circles, and the negative sign only puts them on the
    // opposite side.
    return w::to_i16(w::sub32(w::sub32(y, origin.y), 2048) >> 3);
}

// A piece circling the origin at its radius, `angles.y` round.
void circle(Particle& p, const math::Math& math) {
    const auto [s, c] = math.pair(p.angles.y);
    // The negation cancels a negative radius: at angle 0 a radius of -256 gives x = 0 and z = 256.
    // The old x and z are overwritten, so a circling piece carries only its angle, radius and y
    // from frame to frame.
    p.offset.x = w::to_i16(w::mul32(w::neg32(s), p.radius) >> 12);
    p.offset.z = w::to_i16(w::mul32(w::neg32(c), p.radius) >> 12);
}

}  // namespace

Paper Paper::create(const Vector3<int32_t>& origin, Kind kind, const math::Math& math, random::Random& random) {
    Paper paper;
    paper.origin = origin;
    paper.kind = kind;
    switch (kind) {
    case Kind::Fall: paper.lifetime = 30; break;
    case Kind::Hover: paper.lifetime = 120; break;
    case Kind::Whirl:
        // Thirty updates pass before the first move. The 36 frames of whirling are then followed
        // by 14 of Hover and 59 of Fall, so the paper outlives this lifetime.
        paper.count = -30;
        paper.lifetime = 36;
        break;
    case Kind::Scatter:
        paper.count = -30;
        paper.lifetime = 80;
        break;
    }
    for (Particle& p : paper.particles) {
        switch (kind) {
        case Kind::Fall: {
            const int32_t d1 = random.next();
            const int32_t d2 = random.next();
            const int32_t d3 = random.next();
            const int32_t d4 = random.next();
            const int32_t d5 = random.next();
            const int32_t d6 = random.next();
            // The x and z set here do not last: update calls circle for a Fall before anything is
            // drawn. The height, from 512 down to -1535, stays and also sets the radius.
            p.offset = {w::to_i16((d1 & 2047) - 1024), w::to_i16(512 - (d3 & 2047)), w::to_i16((d2 & 2047) - 1024)};
            p.angles = {w::to_i16(d4 & 4095), w::to_i16(d5 & 4095), w::to_i16(d6 & 4095)};
            p.radius = radius_of(p.offset.y, origin);
            break;
        }
        case Kind::Hover: {
            const int32_t d1 = random.next();
            const int32_t d2 = random.next();
            const int32_t d3 = random.next();
            const int32_t d4 = random.next();
            p.offset.y = w::to_i16(512 - (d1 & 2047));
            p.angles = {w::to_i16(d2 & 4095), w::to_i16(d3 & 4095), w::to_i16(d4 & 4095)};
            p.radius = radius_of(p.offset.y, origin);
            break;
        }
        case Kind::Whirl: {
            const int32_t d1 = random.next();
            // Not used, but drawn all the same: without it the numbers that follow from the shared
            // generator would shift by one.
            [[maybe_unused]] const int32_t d2 = random.next();
            const int32_t d3 = random.next();
            const int32_t d4 = random.next();
            const int32_t d5 = random.next();
            const int32_t d6 = random.next();
            p.velocity.y = w::to_i16(-48 - (d1 & 63));
            p.angles.y = w::to_i16(d3 & 4095);
            // How fast the radius grows: the upward speed of 48 to 111 plus up to 63, over 8,
            // gives 6 to 21 units a frame. The radius starts at 0, so the pieces spiral out from
            // the origin.
            p.velocity.x = w::to_i16(((d4 & 63) - p.velocity.y) >> 3);
            p.angles.x = w::to_i16(d5 & 4095);
            p.angles.z = w::to_i16(d6 & 4095);
            break;
        }
        case Kind::Scatter: {
            const int32_t d1 = random.next();
            const int32_t d2 = random.next();
            const int32_t d3 = random.next();
            const int32_t d4 = random.next();
            const int32_t d5 = random.next();
            p.velocity.y = w::to_i16(-48 - (d1 & 63));
            const int16_t heading = w::to_i16(d2 & 4095);
            p.angles.y = heading;
            const int32_t speed = ((d3 & 31) - p.velocity.y) >> 3;
            p.angles.x = w::to_i16(d4 & 4095);
            p.angles.z = w::to_i16(d5 & 4095);
            const auto [s, c] = math.pair(heading);
            // The sideways velocity is set once, from a speed of 6 to 17, and update leaves it
            // alone. A scattered piece keeps its heading while only its y velocity changes.
            p.velocity.x = w::to_i16(w::mul32(-speed, s) >> 12);
            p.velocity.z = w::to_i16(w::mul32(-speed, c) >> 12);
            break;
        }
        }
    }
    return paper;
}

bool Paper::update(const math::Math& math, std::vector<surface::Quad>& quads) {
    // The delay of the kinds that start late.
    if (count < 0 && (kind == Kind::Whirl || kind == Kind::Scatter)) {
        // A waiting piece is neither moved nor drawn. From -30, thirty calls end here, the last
        // raising the count to 0, and the motion starts on the call after.
        ++count;
        return count < lifetime;
    }
    // The motion.
    const int32_t c = count;
    for (Particle& p : particles) {
        p.angles.x = w::add16(p.angles.x, 341);
        p.angles.z = w::add16(p.angles.z, 113);
        switch (kind) {
        case Kind::Fall:
            p.offset.y = w::add16(p.offset.y, 40);
            // The turn slows with age: 240 at count 0, 124 at 29 and 4 at 59, the last count of
            // the fall that follows a Hover. Past count 60 it would run backwards.
            p.angles.y = w::to_i16(p.angles.y + w::sub32(240, w::mul32(4, c)));
            break;
        case Kind::Hover:
            p.angles.y = w::to_i16(p.angles.y + w::add32(w::mul32(11, c), 110));
            // Only paper that came from a Whirl has speed here: 36 frames at +5 have turned -48 to
            // -111 into 132 to 69. It sinks by that, 10 less each frame, until the speed is no
            // longer positive. Paper created as Hover has velocity 0 and keeps its height.
            if (p.velocity.y > 0) {
                p.offset.y = w::add16(p.offset.y, p.velocity.y);
                p.velocity.y = w::sub16(p.velocity.y, 10);
            }
            break;
        case Kind::Whirl:
            p.angles.y = w::to_i16(p.angles.y + w::mul32(11, c >> 2));
            p.radius = w::add16(p.radius, p.velocity.x);
            p.offset.y = w::add16(p.offset.y, p.velocity.y);
            p.velocity.y = w::add16(p.velocity.y, 5);
            break;
        case Kind::Scatter:
            p.offset = {w::add16(p.offset.x, p.velocity.x), w::add16(p.offset.y, p.velocity.y),
                        w::add16(p.offset.z, p.velocity.z)};
            p.velocity.y = w::add16(p.velocity.y, 5);
            break;
        }
        if (kind != Kind::Scatter) circle(p, math);
    }
    // The changes of kind.
    if (count >= w::sub32(lifetime, 1)) {
        // A change sets count to 0 and the increment below makes it 1, so a Hover of lifetime 15
        // moves 14 times. Fall and Scatter have no successor and run out below.
        if (kind == Kind::Hover) {
            kind = Kind::Fall;
            lifetime = 60;
            count = 0;
        } else if (kind == Kind::Whirl) {
            kind = Kind::Hover;
            lifetime = 15;
            count = 0;
        }
    }
    // The count; a delayed Fall or Hover moves unseen.
    const int32_t before = count;
    count = w::add32(count, 1);
    // The frame that reaches the lifetime has moved the pieces but draws nothing: a Fall created
    // with 30 moves 30 times and shows 29.
    if (count >= lifetime) return false;
    if (before < 0) return true;
    draw(math, origin, particles, true, kPaperImage, {64, 96, 64}, quads);
    return true;
}

Leaves Leaves::create(const Vector3<int32_t>& origin, const Vector3<int32_t>& wind, random::Random& random) {
    Leaves leaves;
    leaves.origin = origin;
    leaves.count = -8;
    leaves.lifetime = 120;
    for (Particle& p : leaves.particles) {
        const int32_t d1 = random.next();
        const int32_t d2 = random.next();
        const int32_t d3 = random.next();
        const int32_t d4 = random.next();
        const int32_t d5 = random.next();
        const int32_t d6 = random.next();
        const int32_t d7 = random.next();
        const int32_t d8 = random.next();
        const int32_t d9 = random.next();
        p.offset = {w::to_i16((d1 & 16383) - 8192), w::to_i16(-(d2 & 8191)), w::to_i16((d3 & 16383) - 8192)};
        p.angles.y = w::to_i16(d4 & 4095);
        // Leaf velocities are in quarter units, as update shifts them right by 2. A wind.x of 800
        // adds 100, so leaves start between 36 and 163, which is 9 to 40 units a frame.
        p.velocity.x = w::to_i16((d5 & 127) + (wind.x >> 3) - 64);
        p.velocity.z = w::to_i16((d6 & 127) + (wind.z >> 3) - 64);
        p.velocity.y = w::to_i16((d7 & 63) + (wind.y >> 3));
        p.angles.x = w::to_i16(d8 & 4095);
        p.angles.z = w::to_i16(d9 & 4095);
    }
    return leaves;
}

bool Leaves::update(const math::Math& math, std::vector<surface::Quad>& quads) {
    if (count < 0) {
        ++count;
        return count < lifetime;
    }
    for (Particle& p : particles) {
        p.offset = {w::add16(p.offset.x, w::to_i16(p.velocity.x >> 2)), w::add16(p.offset.y, w::to_i16(p.velocity.y >> 2)),
                    w::add16(p.offset.z, w::to_i16(p.velocity.z >> 2))};
        // The tilt follows the speed along x, whichever its sign: a velocity of 100 adds 400,
        // about a tenth of a turn.
        p.angles.x = w::to_i16(p.angles.x + 4 * std::abs(int32_t(p.velocity.x)));
        p.angles.z = w::add16(p.angles.z, 113);
        // The wind gathers speed.
        p.velocity.x = w::add16(p.velocity.x, w::to_i16(p.velocity.x >> 7));
        // The shift floors, so a velocity of 0 to 127 gains nothing and 256 gains 2, while a
        // negative one gains at least -1: -100 becomes -101. The y velocity stays as created.
        p.velocity.z = w::add16(p.velocity.z, w::to_i16(p.velocity.z >> 7));
    }
    count = w::add32(count, 1);
    if (count >= lifetime) return false;
    draw(math, origin, particles, false, kLeafImage, {128, 128, 128}, quads);
    return true;
}

void draw(const math::Math& math, const Vector3<int32_t>& origin, const std::array<Particle, kPieces>& pieces,
          bool secondary, uint8_t sprite, const std::array<uint8_t, 3>& colour, std::vector<surface::Quad>& quads) {
    for (const Particle& p : pieces) {
        const auto [sx, cx] = math.pair(p.angles.x);
        const auto [sy, cy] = math.pair(p.angles.y);
        const auto [sz, cz] = math.pair(p.angles.z);
        const int32_t a = scaled(sy, sx);
        const int32_t b = scaled(sx, cy);
        // The first two columns of Ry · Rx · Rz, each product floored alone.
        const Vector3<int32_t> u{w::to_i16(scaled(a, sz) + scaled(cy, cz)), w::to_i16(scaled(sz, cx)),
                                 w::to_i16(scaled(sz, b) - scaled(sy, cz))};
        const Vector3<int32_t> v{w::to_i16(scaled(a, cz) - scaled(cy, sz)), w::to_i16(scaled(cx, cz)),
                                 w::to_i16(scaled(b, cz) + scaled(sz, sy))};
        // With the three angles at 0, u is (4096, 0, 0) and v is (0, 4096, 0), so the corner for
        // 1, -1 is (80, -80, 0) and the piece is a square of side 160. Corners are relative to the
        // piece's centre, which is passed separately at 32 bits.
        const auto corner = [](int32_t du, int32_t dv, const Vector3<int32_t>& uu, const Vector3<int32_t>& vv) {
            const auto axis = [&](int32_t Vector3<int32_t>::*m) {
                return w::to_i16(scaled(kHalfSide, du * (uu.*m) + dv * (vv.*m)));
            };
            return Vector3<int16_t>{axis(&Vector3<int32_t>::x), axis(&Vector3<int32_t>::y), axis(&Vector3<int32_t>::z)};
        };
        const Vector3<int32_t> at{w::add32(origin.x, p.offset.x), w::add32(origin.y, p.offset.y),
                                  w::add32(origin.z, p.offset.z)};
        quads.push_back(surface::Quad{std::nullopt,
                                      secondary,
                                      sprite,
                                      at,
                                      std::nullopt,
                                      {corner(-1, -1, u, v), corner(1, -1, u, v), corner(-1, 1, u, v), corner(1, 1, u, v)},
                                      colour,
                                      surface::Blend::Mode2});
    }
}

}  // namespace morvek_core::morvek2::effects::paper
