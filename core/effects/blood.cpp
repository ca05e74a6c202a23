/*
 * Spawns and steps the blood of the effect table: larger Blood pieces that fly, land, spread, rest
 * and fade, and small Bleed particles. blood() and gore() create the pieces, which update_blood()
 * moves through states 0 to 3 while trailing_particle() sheds Bleeds from them in flight; the
 * bleed functions create particles directly. Everything shares `slots` and one random stream, so
 * the number and order of draws affect all later results. Positive y points down: gravity adds to
 * y velocity, and landing means reaching or passing the floor's y.
 */
#include "core/effects/blood.h"

#include <algorithm>

#include "assets/wrap.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;

namespace {

constexpr Colour kGrey{128, 128, 128};
constexpr Colour kTrailColour{127, 16, 23};
// The sound of a blood landing.
constexpr int16_t kLandingSound = 55;

}  // namespace

// Rebuilds both effects as if their fields lay over the same memory. Velocity 1 and 2 pack into a
// scale of 0x00020001, and blue 23 with life 7 gives velocity[0] = 7 * 256 + 23 = 1815. The
// velocity has to be rebuilt before the position, whose sums use it, and the particle then takes
// its y and z from those sums.
void blood::Blood::reused_by(Bleed& particle) {
    scale = int32_t(uint32_t(uint16_t(particle.velocity[0])) | (uint32_t(uint16_t(particle.velocity[1])) << 16));
    rotation = int32_t(uint16_t(particle.velocity[2]));
    velocity[0] = int16_t(uint16_t(particle.colour[2] | (uint32_t(particle.life) << 8)));
    velocity[1] = int16_t(uint16_t((uint16_t(velocity[1]) & 0xFF00u) | particle.hold));
    position = {w::add32(velocity[0], particle.position.y), w::add32(velocity[1], particle.position.z), velocity[2]};
    particle.position.y = position.x;
    particle.position.z = position.y;
}

Status Effects::blood(const Vector3<int32_t>& position, int16_t count, int16_t spread, random::Random& random,
                      const terrain::AreaMap& map, terrain::Cursor& row_cursor) {
    // Brings the cursor to the position's node first; that node is then copied into each piece as
    // the start of its floor search. A failure here spawns nothing.
    MORVEK_TRY(terrain::level(map, row_cursor, position, 0));
    const terrain::Node node = MORVEK_TRY(map.node(row_cursor.node));
    // The timer lies between half the spread and one below it: 20 gives 10 to 19. A spread of 0 or
    // less takes no seventh draw.
    const int32_t half = spread / 2;
    const int32_t range = spread - half;
    for (int32_t n = 0; n < count; ++n) {
        const size_t slot = allocate();
        // All six draws are taken in a fixed order before use; the first one picks the image,
        // further down.
        const int32_t r1 = random.next();
        const int32_t r2 = random.next();
        const int32_t r3 = random.next();
        const int32_t r4 = random.next();
        const int32_t r5 = random.next();
        const int32_t r6 = random.next();
        int32_t timer = half;
        if (range > 0) {
            const int32_t r7 = random.next();
            timer = half + r7 % range;
        }
        blood::Blood b;
        b.floor = node;
        b.position = position;
        b.scale = 8192 + r2 % 4096;
        b.rotation = (r3 % 360) * 4096;
        // Sideways speeds run from -60 to 59 and the vertical one from -120 to -61, so each piece
        // starts upward.
        b.velocity = {int16_t(r4 % 120 - 60), int16_t(r5 % 60 - 120), int16_t(r6 % 120 - 60)};
        b.timer = w::to_i16(timer);
        b.shade = 128;
        b.image = uint8_t(r1 % 2);
        b.state = 0;
        b.trail = 0;
        slots[slot] = b;
    }
    return {};
}

Status Effects::gore(size_t node, const Vector3<int16_t>& offset, const Vector3<int16_t>& direction, int32_t counter,
                     random::Random& random, scene::Scene& scene) {
    const Matrix world = MORVEK_TRY(scene.world(node));
    // Set only once the node's matrix is known, so a failure leaves no link behind; it covers both
    // allocations and is cleared at the end.
    link = node;
    const size_t slot = allocate();
    const int32_t r1 = random.next();
    const int32_t r2 = random.next();
    const int32_t r3 = random.next();
    // The translation stays zero, so the direction is only turned, while the offset below goes
    // through the whole world matrix.
    Matrix turn;
    turn.rotation = world.rotation;
    const Vector3<int32_t> v = turn.transform(direction);
    blood::Blood b;
    b.position = world.transform(offset);
    b.scale = 8192;
    b.rotation = (r2 % 360) * 4096;
    b.velocity = {w::to_i16(v.x), w::to_i16(v.y), w::to_i16(v.z)};
    b.timer = int16_t(r3 % 15 + 10);
    b.shade = 128;
    b.trail = 1;
    b.image = uint8_t(r1 % 2);
    b.state = 0;
    slots[slot] = b;
    // One call in four, by the counter, also adds an impact, which keeps the node and the local
    // offset rather than a world position.
    if (counter % 4 == 0) {
        const size_t flash = allocate();
        slots[flash] = impact::Impact{node, {offset.x, offset.y, offset.z}, 8192, 8192, kGrey, kGrey, 0, 80, 2, 0, 3};
    }
    link.reset();
    return {};
}

Result<Outcome> Effects::update_blood(blood::Blood& b, random::Random& random, const View& view,
                                      const AdvanceContext& context) {
    const auto move_and_draw = [&] {
        b.position = moved(b.position, b.velocity);
        draw_blood(b, view, false);
    };
    if (b.state == 1) {  // spreading
        const int32_t r = random.next();
        b.scale = w::add32(b.scale, r % 4096);
        // The old value is tested, so a timer of 3 lasts four updates, with old values 3, 2, 1 and
        // 0.
        const int16_t old = b.timer;
        b.timer = w::sub16(old, 1);
        if (old <= 0) {
            b.state = 2;
            const int32_t r2 = random.next();
            b.timer = int16_t(r2 % 90);
        }
        move_and_draw();
        return Outcome::Keep;
    }
    if (b.state == 2) {  // resting
        const int16_t old = b.timer;
        b.timer = w::sub16(old, 1);
        if (old <= 0) {
            b.timer = 128;
            b.state = 3;
        }
        move_and_draw();
        return Outcome::Keep;
    }
    if (b.state == 3) {  // fading, with a half-bright second layer
        // Shade 128 falls by 5 an update and reaches 3 after 25; the 26th draws it at 0 and drops
        // it.
        const int32_t s = int32_t(b.shade) - 5;
        const Outcome outcome = s > 0 ? Outcome::Keep : Outcome::Drop;
        b.shade = s > 0 ? uint16_t(s) : 0;
        b.position.y = w::add32(b.position.y, b.velocity[1]);
        draw_blood(b, view, true);
        return outcome;
    }

    // Airborne.
    b.velocity[1] = w::add16(b.velocity[1], 10);
    const int32_t f = MORVEK_TRY(terrain::particle_floor(context.terrain, context.cursor, b.position, b.floor, 0));
    // Blood with a trail sheds a particle on every airborne update, other blood only on odd ones.
    const bool sheds = b.trail != 0 || (context.update & 1) != 0;
    if (b.position.y >= f) {
        b.velocity = {0, 0, 0};
        if (f == terrain::kNoFloor) {
            // Nothing to land on: it sinks out of sight, smaller.
            const int32_t r1 = random.next();
            b.velocity[1] = int16_t(8 + r1 % 8);
            b.rotation = 0;
            // Moves images 0 and 1 to 2 and 3. The position is not set to `f` here, since that is
            // no real height.
            b.image = w::to_u8(b.image + 2);
            const int32_t r2 = random.next();
            b.scale = 1365 + r2 % 683;
        } else {
            b.position.y = f;
        }
        b.state = 1;
        const int32_t r = random.next();
        b.timer = int16_t(r % 10);
        // Comes after the height is corrected and before the move, so the sound is placed at the
        // landing point.
        sounds.emplace_back(b.position, kLandingSound);
        if (sheds) trailing_particle(b, random);
        move_and_draw();
        return Outcome::Keep;
    }

    const int16_t old = b.timer;
    b.timer = w::sub16(old, 1);
    const bool alive = old > 0;
    if (!sheds) {
        move_and_draw();
        return alive ? Outcome::Keep : Outcome::Drop;
    }
    if (alive) {
        trailing_particle(b, random);
        move_and_draw();
        return Outcome::Keep;
    }
    // Expiring: its own slot may go to its last particle.
    const std::optional<size_t> own = current_slot;
    current_slot.reset();
    trailing_particle(b, random);
    if (own && std::as_const(slots)[*own]) {
        if (auto* particle = std::get_if<blood::Bleed>(&*slots[*own])) {
            b.reused_by(*particle);
            draw_blood(b, view, false);
            return Outcome::Drop;
        }
    }
    move_and_draw();
    return Outcome::Drop;
}

void Effects::trailing_particle(const blood::Blood& b, random::Random& random) {
    // Particles scatter from -spread to spread - 1 on each axis: at x 1000 with spread 60, from
    // 940 to 1059. Trailing blood gives a fixed life of 7 and skips the fourth draw.
    const int32_t spread = b.trail != 0 ? 60 : 80;
    const int32_t rx = random.next();
    const int32_t ry = random.next();
    const int32_t rz = random.next();
    const Vector3<int32_t> at{w::add32(w::sub32(b.position.x, spread), rx % (2 * spread)),
                              w::add32(w::sub32(b.position.y, spread), ry % (2 * spread)),
                              w::add32(w::sub32(b.position.z, spread), rz % (2 * spread))};
    uint8_t life = 7;
    if (b.trail == 0) {
        const int32_t r = random.next();
        life = uint8_t(10 + r % 10);
    }
    const size_t slot = allocate();
    const std::array<int16_t, 3> half{int16_t(b.velocity[0] / 2), int16_t(b.velocity[1] / 2),
                                      int16_t(b.velocity[2] / 2)};
    slots[slot] = blood::Bleed{at, half, kTrailColour, life, 0};
}

void Effects::draw_blood(const blood::Blood& b, const View& view, bool second_layer) {
    const View::Projection at = view.project(b.position);
    const bool airborne = b.state == 0;
    const auto layer = [&](bool second, uint8_t grey) {
        const BloodImage image{b.image, second, uint8_t(second_layer ? 1 : 0), airborne};
        const Colour colour{grey, grey, grey};
        push_billboard(image, b.position, {b.scale, b.scale}, colour, b.rotation);
        draw_standard(image, at, b.scale, colour, b.rotation);
    };
    // The second layer has half the shade, 64 for 128, and goes in after the first.
    layer(false, w::to_u8(b.shade));
    if (second_layer) layer(true, w::to_u8(b.shade / 2));
}

Outcome Effects::update_bleed(blood::Bleed& particle, const View& view) {
    // Decided before life is lowered: a life of 7 gives seven moving updates and an eighth, drawn
    // in place, that drops it. A non-zero hold keeps the particle alive and still, while life goes
    // on counting down and wraps from 0 to 255.
    const bool keep = particle.life != 0 || particle.hold != 0;
    if (particle.hold == 0 && particle.life != 0) {
        particle.position = moved(particle.position, particle.velocity);
        particle.velocity[1] = w::add16(particle.velocity[1], 1);  // gravity
    }
    particle.life = w::to_u8(int32_t(particle.life) - 1);
    push_billboard(Particle{}, particle.position, {12, 12}, particle.colour, 0);
    const View::Projection at = view.project(particle.position);
    // Nearer particles get no drawing, only the billboard above, and the division never meets
    // zero. The size is 25 at depth4 37, 2 at 900 and 1 beyond.
    if (at.depth4 > 36) {
        const int32_t q = int32_t(900u / at.depth4 + 1);
        const int16_t depth = int16_t(std::min<int32_t>(at.depth4 / 4, 1249));
        push_drawing(Particle{}, at.screen, {q, q}, particle.colour, 0, depth);
    }
    return keep ? Outcome::Keep : Outcome::Drop;
}

void Effects::bleed(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, uint8_t life,
                    const Colour& colour) {
    const size_t slot = allocate();
    slots[slot] = blood::Bleed{position, velocity, colour, life, 0};
}

void Effects::bleeds(const Vector3<int32_t>& centre, const std::array<int16_t, 3>& velocity,
                     const blood::BleedSpec& spec, random::Random& random) {
    if (spec.count <= 0) return;
    // Life runs from an eighth of the given value to one below it: 80 gives 10 to 79. All
    // particles share one velocity.
    const int32_t eighth = spec.life / 8;
    const int32_t range = w::sub32(spec.life, eighth);
    const int32_t across = 2 * int32_t(spec.radius);
    for (int32_t n = 0; n < spec.count; ++n) {
        Vector3<int32_t> at = centre;
        if (across > 0) {
            const int32_t rx = random.next();
            const int32_t ry = random.next();
            const int32_t rz = random.next();
            at = {w::add32(centre.x, rx % across - spec.radius), w::add32(centre.y, ry % across - spec.radius),
                  w::add32(centre.z, rz % across - spec.radius)};
        } else {
            // A radius of 0 takes no position draws and leaves the particle at the centre.
            at = {w::sub32(centre.x, spec.radius), w::sub32(centre.y, spec.radius), w::sub32(centre.z, spec.radius)};
        }
        int32_t life = eighth;
        if (range > 0) {
            const int32_t r = random.next();
            life = eighth + r % range;
        }
        const size_t slot = allocate();
        slots[slot] = blood::Bleed{at, velocity, spec.colour, w::to_u8(life), 0};
    }
}

void Effects::scatter_bleeds(const Vector3<int32_t>& centre, int16_t speed, const blood::BleedSpec& spec,
                             random::Random& random) {
    if (spec.count <= 0) return;
    // Unlike bleeds(), life starts at half: 20 gives 10 to 19.
    const int32_t half = spec.life / 2;
    const int32_t range = w::sub32(spec.life, half);
    const int32_t radius = spec.radius, s = speed;
    for (int32_t n = 0; n < spec.count; ++n) {
        uint32_t ox = 0, oy = 0, oz = 0;
        if (radius > 0) {
            const uint32_t rx = uint32_t(random.next());
            const uint32_t ry = uint32_t(random.next());
            const uint32_t rz = uint32_t(random.next());
            ox = rx % uint32_t(2 * radius);
            oy = ry % uint32_t(2 * radius);
            oz = rz % uint32_t(2 * radius);
        }
        // Stands when speed is 0 or less, and then no velocity draws are taken. A speed of 8 gives
        // each axis its own value from -8 to 7.
        std::array<int16_t, 3> velocity{w::to_i16(-s), w::to_i16(-s), w::to_i16(-s)};
        if (s > 0) {
            const int32_t vx = random.next();
            const int32_t vy = random.next();
            const int32_t vz = random.next();
            velocity = {int16_t(vx % (2 * s) - s), int16_t(vy % (2 * s) - s), int16_t(vz % (2 * s) - s)};
        }
        int32_t life = half;
        if (range > 0) {
            const int32_t r = random.next();
            life = half + r % range;
        }
        // The radius is subtracted even when no offset was drawn; with radius 5, drawn offsets run
        // from -5 to 4.
        const Vector3<int32_t> at{w::add32(centre.x, int32_t(ox) - radius), w::add32(centre.y, int32_t(oy) - radius),
                                  w::add32(centre.z, int32_t(oz) - radius)};
        const size_t slot = allocate();
        slots[slot] = blood::Bleed{at, velocity, spec.colour, w::to_u8(life), 0};
    }
}

}  // namespace morvek_core::effects
