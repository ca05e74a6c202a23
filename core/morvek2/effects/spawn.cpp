// The effect spawners: each builds its entries from fixed constants and a
// fixed sequence of draws, then inserts them in order.
#include "core/morvek2/effects.h"

#include "assets/wrap.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/visibility.h"

namespace morvek_core::morvek2::effects {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using math::Vector3;
using Size = std::array<std::array<int16_t, 2>, 2>;
using Colour = std::array<uint8_t, 3>;

namespace {

// Origin for sprites that follow a scene node: Sprites::update carries the zero offset through the
// node's world matrix, so the sprite sits on the node itself.
constexpr Vector3<int32_t> kAtNode{0, 0, 0};

// dir(α) scaled by p: (−sin α · p, −cos α · p) >> 12 as (x, z).
std::array<int16_t, 2> heading(const math::Math& math, int16_t angle, int32_t p) {
    // pair() yields sine then cosine, and the shift by 12 takes 4096 as one: at angle 0 with p 127
    // the result is (0, -127), so heading zero points along negative z.
    const auto [s, c] = math.pair(angle);
    return {w::to_i16(w::mul32(w::neg32(s), p) >> 12), w::to_i16(w::mul32(w::neg32(c), p) >> 12)};
}

Vector3<int16_t> flat(const std::array<int16_t, 2>& xz, int16_t y) { return {xz[0], y, xz[1]}; }

// A sprite group as the spawners' table gives it: motion, sizes, velocity,
// fade and colour over Sprites::create's defaults.
sprites::Sprites group(uint8_t sprite, const Vector3<int32_t>& origin, size_t count, int16_t lifetime,
                       const sprites::Motion& motion, const Size& size, const Vector3<int16_t>& velocity,
                       int16_t fade, const Colour& colour = {128, 128, 128}) {
    // One fade value serves the three channels, so a caller that wants them to differ sets fade
    // again afterwards.
    sprites::Sprites s = sprites::Sprites::create(sprite, origin, count, lifetime);
    s.motion = motion;
    s.size = size;
    s.velocity = velocity;
    s.fade = {fade, fade, fade};
    s.colour = colour;
    return s;
}

}  // namespace

// Draws in a fixed order: twelve numbers for the three sprays, one per drop for its speed, one for
// how many drops live, then two for each live drop. Adding or moving a draw shifts what later
// users of the same generator receive. A spray that fails to insert returns at once, before the
// alternate flag flips.
Status Effects::blood(const Spurt& spurt, const math::Math& math, const morvek_assets::morvek2::effects::Rules& rules,
                      random::Random& random) {
    const int32_t speed = spurt.speed;
    // Both values halve to zero, and half is the divisor of the remainders below, so they are
    // refused before anything is drawn or inserted.
    if (speed == 0 || speed == 1) return fail("Zero Morvek 2 blood speed");
    const int32_t half = speed >> 1;
    const int16_t h = spurt.angle;
    const int16_t left = w::sub16(h, 64);
    const int16_t right = w::add16(h, 64);
    // Three sprays, each on its own four draws.
    for (int16_t t = 0; t < 3; ++t) {
        const int32_t d1 = random.next();
        const int32_t d2 = random.next();
        const int32_t d3 = random.next();
        const int32_t d4 = random.next();
        // Each corner takes the speed less a remainder of half of it: speed 100 with a draw of 70
        // gives 100 - 70 % 50 = 80. Two corners get a y of -20, which is upward, and two stay
        // level.
        const std::array<Vector3<int16_t>, 4> basis{
            flat(heading(math, left, speed - d1 % half), -20), flat(heading(math, right, speed - d2 % half), -20),
            flat(heading(math, left, speed - d3 % half), 0), flat(heading(math, right, speed - d4 % half), 0)};
        points::Points spray = points::Points::burst(spurt.position, basis, int16_t(spurt.gravity >> 1), rules);
        spray.age = int16_t(-4 * t);
        spray.blood = true;
        spray.colour = {128, 0, 0};
        spray.transparency = 0;
        MORVEK_TRY(insert(std::move(spray)));
    }
    // Spurts alternate between a stronger, later set and a weaker one.
    alternate = !alternate;
    const int32_t a = alternate ? 1 : 0;
    // With speed 100 this is 132 when the flag is set and 100 when it is clear.
    const int32_t n = 32 * a + speed;
    blood::Blood b;
    const std::array<int16_t, blood::kDrops> turns{-160, 160, -320, 320};
    for (size_t j = 0; j < blood::kDrops; ++j) {
        // Every drop draws here, even one the next loop switches off, so the position of d9 in the
        // sequence does not depend on how many drops live.
        const int32_t d = random.next();
        b.drops[j].velocity = flat(heading(math, w::add16(h, turns[j]), n - d % half), 0);
    }
    const int32_t d9 = random.next();
    // The low two bits give 0 to 3, and drops up to and including that index live, so one to four
    // are thrown.
    const size_t extra = size_t(d9 & 3);
    for (size_t j = 0; j < blood::kDrops; ++j) {
        blood::Drop& drop = b.drops[j];
        if (j > extra) {
            // Equal to the lifetime set after the loop, so an unused drop starts at the end of its
            // life; the two values of 180 must change together.
            drop.age = 180;
            continue;
        }
        const int32_t dy = random.next();
        const int32_t ds = random.next();
        // The heading loop left y at zero and this adds the climb: speed 100, a of 1 and a draw of
        // 70 give -32 - 50 - 20 = -102.
        drop.velocity.y = w::to_i16(-32 * a - half - dy % half);
        drop.size = 150 + ds % 200;
        drop.position = spurt.position;
        drop.age = int16_t(-4 * a - int32_t(j));
    }
    b.lifetime = 180;
    b.gravity = spurt.gravity;
    return insert(std::move(b));
}

namespace {

// A spray of the rule rows over four corners of the form (p, y, r), (q, y, s).
points::Points ruled(const Vector3<int32_t>& position, const std::array<Vector3<int16_t>, 4>& basis,
                     const morvek_assets::morvek2::effects::Rules& rules, int16_t lifetime, int16_t gravity,
                     const Colour& colour, uint8_t transparency) {
    points::Points p = points::Points::burst(position, basis, gravity, rules);
    p.lifetime = lifetime;
    p.colour = colour;
    p.transparency = transparency;
    return p;
}

// The four corners that fan a spray out along (x, z).
std::array<Vector3<int16_t>, 4> fan(int32_t x, int32_t z, const std::array<int32_t, 4>& rise) {
    // Callers pass values narrowed to 16 bits or normalised, which keeps x + 2 * z inside 32 bits.
    // For x = 4096 and z = 0, p and q are both 16 while r is 32 and s is -32, so the corners open
    // to either side. The same two points serve twice, with separate heights.
    const int16_t p = w::to_i16((x + 2 * z) >> 8), q = w::to_i16((x - 2 * z) >> 8);
    const int16_t r = w::to_i16((z + 2 * x) >> 8), s = w::to_i16((z - 2 * x) >> 8);
    return {{{p, w::to_i16(rise[0]), r}, {q, w::to_i16(rise[1]), s}, {p, w::to_i16(rise[2]), r},
             {q, w::to_i16(rise[3]), s}}};
}

}  // namespace

Status Effects::directional_blood(const Vector3<int32_t>& position, const Vector3<int32_t>& direction, uint32_t colour,
                                  int16_t gravity, const morvek_assets::morvek2::effects::Rules& rules,
                                  random::Random& random) {
    const int32_t d1 = random.next();
    const int32_t d2 = random.next();
    const int32_t d3 = random.next();
    const int32_t d4 = random.next();
    // The first channel sits in the low byte: 0x000080 becomes {128, 0, 0}. The top byte is
    // dropped.
    const Colour c{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    // Draws of 7 put two corners at -27 and two at 33, so the spray goes both up and down.
    points::Points p = ruled(position,
                             fan(w::to_i16(direction.x), w::to_i16(direction.z),
                                 {-(20 + d1 % 20), -(20 + d2 % 20), 40 - d3 % 20, 40 - d4 % 20}),
                             rules, 30, gravity, c, 1);
    // Only this exact red, the one blood() uses, sets the flag; other colours spray in the same
    // way without it.
    p.blood = c == Colour{128, 0, 0};
    return insert(std::move(p));
}

Status Effects::impact(const Vector3<int32_t>& position, const Vector3<int32_t>& direction, const math::Math& math,
                       const morvek_assets::morvek2::effects::Rules& rules, random::Random& random) {
    const int32_t d1 = random.next();
    const int32_t d2 = random.next();
    const int32_t d3 = random.next();
    const int32_t d4 = random.next();
    // Normalising makes the spread depend on the direction alone, unlike directional_blood, where
    // the vector's length counts too.
    const Vector3<int32_t> n = math.normalized_components(
        {w::to_i16(direction.x), w::to_i16(direction.y), w::to_i16(direction.z)});
    points::Points p = ruled(position, fan(n.x, n.z, {-(40 + d1 % 20), -(40 + d2 % 20), -(20 + d3 % 20), -(20 + d4 % 20)}),
                             rules, 24, 6, {128, 128, 64}, 1);
    p.contact = ContactKind::Spark;
    return insert(std::move(p));
}

Status Effects::fuse(const Vector3<int32_t>& position, const morvek_assets::morvek2::effects::Rules& rules,
                     random::Random& random) {
    const int32_t d1 = random.next();
    const int32_t d2 = random.next();
    const int32_t d3 = random.next();
    const int32_t d4 = random.next();
    // A fixed square around the point, with no direction involved; a draw of 7 puts a corner at
    // -47.
    const std::array<Vector3<int16_t>, 4> basis{{{10, w::to_i16(-(40 + d1 % 20)), 10},
                                                 {-10, w::to_i16(-(40 + d2 % 20)), 10},
                                                 {10, w::to_i16(-(40 + d3 % 20)), -10},
                                                 {-10, w::to_i16(-(40 + d4 % 20)), -10}}};
    return insert(ruled(position, basis, rules, 24, 2, {128, 128, 96}, 1));
}

Status Effects::confusion_powder(const Vector3<int32_t>& position, int16_t angle, const math::Math& math,
                                 const morvek_assets::morvek2::effects::Rules& rules) {
    sprites::Sprites cloud = group(22, position, 1, 32, sprites::motion::Plain{}, {{{256, 256}, {1536, 512}}}, {}, 0,
                                   {32, 16, 0});
    // Sets the channels apart after group() gave them one fade. From {32, 16, 0}, green reaches 0
    // at age 16 and red at 32, where the life ends.
    cloud.fade = {-1, -1, 0};
    const auto [sa, ca] = math.pair(angle);
    // The offset is 64 units along the heading, as 4096 >> 6 is 64. The age of -2 holds the cloud
    // back: Plain motion first shows it at age 0, on the second update.
    cloud.particles[0] = {{w::to_i16(w::neg32(sa) >> 6), 0, w::to_i16(w::neg32(ca) >> 6)}, -2, 0, 0};
    MORVEK_TRY(insert(std::move(cloud)));
    for (int32_t h = 0; h < 5; ++h) {
        // Five sprays 96 units apart, from -192 to 192 around the given angle, with h = 2 on the
        // angle itself.
        const auto [s, c] = math.pair(w::to_i16(angle - 192 + 96 * h));
        // (o, t) is a point 128 units along the heading, and the corners add or subtract half of
        // it turned by a right angle. At angle 0 it is (0, -128) and the corners fall at x -64 and
        // 64.
        const int32_t o = w::neg32(s) >> 5, t = w::neg32(c) >> 5;
        const std::array<Vector3<int16_t>, 4> basis{{{w::to_i16(o + (t >> 1)), 8, w::to_i16(t - (o >> 1))},
                                                     {w::to_i16(o - (t >> 1)), 8, w::to_i16(t + (o >> 1))},
                                                     {w::to_i16(o + (t >> 1)), -8, w::to_i16(t - (o >> 1))},
                                                     {w::to_i16(o - (t >> 1)), -8, w::to_i16(t + (o >> 1))}}};
        // The row is picked by h, so the rules must supply at least five colour triples.
        points::Points p = ruled(position, basis, rules, 12, 1, rules.byte_triples[size_t(h)], 5);
        p.age = int16_t(-2 * h);
        MORVEK_TRY(insert(std::move(p)));
    }
    return {};
}

Status Effects::explosion(const Vector3<int32_t>& position, bool small, const math::Math& math,
                          random::Random& random) {
    // m masks a draw and g recentres it: a small explosion scatters from -512 to 511, a large one
    // from -1024 to 1023.
    const int32_t m = small ? 1023 : 2047;
    const int32_t g = small ? 512 : 1024;
    // Each particle's three draws: y, then x, then z.
    const auto scatter = [&](sprites::Particle& p, int32_t rise) {
        const int32_t d1 = random.next();
        const int32_t d2 = random.next();
        const int32_t d3 = random.next();
        // The first draw becomes the height and is negated, so particles start at or above the
        // position. Height has its own mask, which lets the smoke keep to 1023 while its x and z
        // still follow the explosion's size.
        p.offset = {w::to_i16((d2 & m) - g), w::to_i16(-(d1 & rise)), w::to_i16((d3 & m) - g)};
    };
    for (int32_t i = 0; i < (small ? 1 : 4); ++i) {
        sprites::Sprites fire = group(6, position, 6, 12, sprites::motion::Plain{}, {{{3072, 3072}, {1024, 1024}}}, {}, 0);
        fire.frames = sprites::explosion_frames({2, 2, 2, 3, 4});
        fire.emission = Emission::Fireball;
        for (size_t k = 0; k < fire.particles.size(); ++k) {
            scatter(fire.particles[k], m);
            // Particles start in pairs, and each further fireball starts four updates later:
            // fireball 1 has ages -4, -4, -5, -5, -6, -6.
            fire.particles[k].age = w::to_i16(-4 * i - int32_t(k >> 1));
        }
        MORVEK_TRY(insert(std::move(fire)));
    }
    sprites::Sprites smoke = group(25, position, small ? 4 : 8, 32, sprites::motion::Plain{},
                                   {{{1024, 1024}, {3072, 3072}}}, {0, -60, 0}, -4);
    for (size_t k = 0; k < smoke.particles.size(); ++k) {
        scatter(smoke.particles[k], 1023);
        // Ages fall as the index rises. Sprites::update ends a group on its last particle's age,
        // so the last one must be the youngest or the others would be cut short.
        smoke.particles[k].age = w::to_i16(-4 - 2 * int32_t(k));
    }
    MORVEK_TRY(insert(std::move(smoke)));
    // The blast makes no draws, so leaving it out of a small explosion does not shift the
    // generator.
    if (small) return {};
    sprites::Sprites blast = group(24, {position.x, w::sub32(position.y, 60), position.z}, 8, 16,
                                   sprites::motion::Burst{}, {{{6144, 6144}, {128, 128}}}, {0, -20, 0}, -8);
    blast.emission = Emission::Blast;
    // Eight headings 512 units apart make a full ring. Burst motion multiplies the offsets by
    // four, so the ring is drawn well outside the 511 used here.
    for (size_t k = 0; k < blast.particles.size(); ++k)
        blast.particles[k] = {flat(heading(math, int16_t(512 * k), 511), 0), -4, 0, 0};
    return insert(std::move(blast));
}

Status Effects::dispersing_smoke(const Vector3<int32_t>& position, const Vector3<int32_t>& velocity, uint8_t kind,
                                 random::Random& random) {
    // Kinds 0 and 1 tint the smoke; any other kind is accepted and stays grey.
    const Colour colour = kind == 0 ? Colour{64, 48, 48} : kind == 1 ? Colour{48, 64, 48} : Colour{64, 64, 64};
    sprites::Sprites s = group(kind == 3 ? 25 : 22, position, 8, 64, sprites::motion::Disperse{},
                               {{{512, 512}, {4608, 4608}}},
                               {w::to_i16(velocity.x), w::to_i16(velocity.y), w::to_i16(velocity.z)}, -1, colour);
    for (size_t k = 0; k < s.particles.size(); ++k) {
        const int32_t d1 = random.next();
        const int32_t d2 = random.next();
        const int32_t d3 = random.next();
        s.particles[k].offset = {w::to_i16((d1 & 255) - 127), w::to_i16((d2 & 255) - 127), w::to_i16((d3 & 255) - 127)};
        s.particles[k].age = int16_t(-4 * int32_t(k));
    }
    // Every kind draws for eight; kind 3 keeps one.
    if (kind == 3) s.particles.resize(1);
    // With one particle left, the group's life hangs on particle 0, which starts at age 0, and no
    // longer on the eighth at -28.
    return insert(std::move(s));
}

Status Effects::sleep_gas(const Vector3<int32_t>& position, int16_t heading_angle, const math::Math& math) {
    sprites::Sprites s = group(22, {position.x, w::sub32(position.y, 128), position.z}, 8, 64, sprites::motion::Gas{},
                               {{{512, 512}, {4608, 4608}}}, {}, -1, {64, 64, 64});
    for (size_t k = 0; k < s.particles.size(); ++k) {
        // The argument is added to k before the multiply, so raising it by 1 turns the ring by one
        // particle step of 576.
        const auto [sn, cs] = math.pair(w::to_i16(w::mul32(576, heading_angle + int32_t(k))));
        // Gas scales the offset by a quarter of the age, so a particle starts near the centre and
        // passes this 256-unit offset at age 4.
        s.particles[k] = {{w::to_i16(w::neg32(sn) >> 4), 0, w::to_i16(w::neg32(cs) >> 4)}, int16_t(-2 * int32_t(k)), 0, 0};
    }
    return insert(std::move(s));
}

Status Effects::flash(const Vector3<int32_t>& position, uint8_t kind) {
    // Both sizes shrink over the four-frame life: kind 0 is down to 2048 - 768 = 1280 at age 2.
    const Size size = kind == 0 ? Size{{{2048, 2048}, {512, 512}}} : Size{{{1536, 1536}, {256, 256}}};
    sprites::Sprites s = group(kind == 0 ? 16 : 18, position, 1, 4, sprites::motion::Plain{}, size, {}, 0);
    s.contact = ContactKind::Spark;
    return insert(std::move(s));
}

Status Effects::scatter(const environment::Debris& record, int32_t tall) {
    return insert(debris::Debris::thrown(record, tall));
}

Status Effects::paper(const Vector3<int32_t>& position, uint8_t kind, const math::Math& math, random::Random& random) {
    // Checked before the cast below, so no value above 3 is turned into a paper kind.
    if (kind > 3) return fail("Unknown Morvek 2 paper effect");
    for (int n = 0; n < 16; ++n) MORVEK_TRY(insert(paper::Paper::create(position, paper::Kind(kind), math, random)));
    return {};
}

Status Effects::death_pool(Vector3<int32_t>& position, const morvek_assets::morvek2::collision::Collision& collision,
                           terrain::Cursor& cursor) {
    // The position is both input and output: when a floor is found, the caller's y is moved onto
    // it. Without a floor the pool is still inserted, at the given height and with its default
    // plane.
    blood::Pool pool;
    pool.lifetime = 300;
    // This lookup has to come first, since the surface index and attributes are read from the
    // cursor after it.
    const auto floor = MORVEK_TRY(terrain::level(collision, cursor, position, terrain::Lookup::Cached));
    if (floor) {
        position.y = *floor;
        if (!cursor.current) return fail("Missing Morvek 2 death-pool surface");
        const terrain::Node* n = terrain::surface(collision, *cursor.current);
        if (!n) return fail("Invalid Morvek 2 surface index");
        pool.plane = blood::lying_on(*n);
        // Water and enclosed floors: full size at once, 128 frames.
        if ((cursor.attributes & 0xE00) == 0x200) pool.age = 172;
    }
    pool.position = position;
    return insert(std::move(pool));
}

Status Effects::smoke(const Vector3<int32_t>& position, uint8_t kind, bool suppress_dust, const math::Math& math,
                      random::Random& random) {
    // Returns before any draw, so suppressed dust leaves the generator where it was; the other
    // kinds ignore the flag.
    if (kind == 0 && suppress_dust) return {};
    switch (kind) {
    case 0: {
        sprites::Sprites s = group(19, position, 8, 16, sprites::motion::Dust{}, {}, {}, -8);
        auto& dust = std::get<sprites::motion::Dust>(s.motion);
        for (sprites::Particle& p : s.particles) {
            const int32_t d1 = random.next();
            const int32_t d2 = random.next();
            const int32_t d3 = random.next();
            p.offset = {w::to_i16((d1 & 511) - 256), 0, w::to_i16((d2 & 511) - 256)};
            // One size from 128 to 383 per particle, in particle order: Sprites::advance looks it
            // up by the particle's index and fails if it is missing. It must be pushed before s is
            // moved away, as dust refers into s.
            dust.sizes.push_back(w::to_i16(128 + (d3 & 255)));
        }
        return insert(std::move(s));
    }
    case 1: {
        sprites::Sprites s = group(22, position, 8, 128, sprites::motion::Smoke{}, {{{512, 512}, {6144, 6144}}},
                                   {0, -40, 0}, -1, {64, 64, 64});
        // Smoke motion reads drift as a rotation of 2 degrees a frame; under Plain motion the same
        // field would be added to the velocity instead.
        s.drift = 2;
        for (size_t k = 0; k < s.particles.size(); ++k) {
            const int32_t d1 = random.next();
            s.particles[k].offset = flat(heading(math, w::to_i16(d1 & 4095), 127), 0);
            // The eighth particle starts at -56, so the group outlasts its 128-frame lifetime by
            // that much.
            s.particles[k].age = int16_t(-8 * int32_t(k));
        }
        return insert(std::move(s));
    }
    case 2: {
        sprites::Sprites s = group(23, position, 8, 12, sprites::motion::Smoke{}, {{{512, 512}, {2048, 2048}}},
                                   {0, -100, 0}, -4, {64, 64, 64});
        for (size_t k = 0; k < s.particles.size(); ++k) {
            const int32_t d1 = random.next();
            const int32_t d2 = random.next();
            s.particles[k].offset = {w::to_i16((d1 & 63) - 32), 0, w::to_i16((d2 & 63) - 32)};
            s.particles[k].age = int16_t(-4 * int32_t(k));
        }
        return insert(std::move(s));
    }
    case 3:
        // Fade times lifetime is -128 for this kind and the next, 16 * 8 and 4 * 32, so both go
        // from 128 to 0 over their life.
        return insert(group(25, position, 1, 8, sprites::motion::Plain{}, {{{512, 512}, {1024, 1024}}}, {0, -60, 0}, -16));
    case 4:
        return insert(group(25, position, 1, 32, sprites::motion::Plain{}, {{{512, 512}, {1536, 1536}}}, {0, -60, 0}, -4));
    default:
        return fail("Unknown Morvek 2 smoke effect");
    }
}

// A negative lifetime gives flames that Sprites::update never reports as finished, with their ages
// held still.
Status Effects::burn(std::span<const size_t> nodes, int32_t step, int16_t lifetime,
                     const morvek_assets::morvek2::effects::Rules& rules) {
    for (size_t i = 0; i < rules.burn_parts.size(); ++i) {
        const size_t part = rules.burn_parts[i];
        // The rule list holds indices into nodes, and one past the end is skipped without error.
        if (part >= nodes.size()) continue;
        sprites::Sprites flame = group(12, kAtNode, 1, lifetime, sprites::motion::Plain{}, {{{1024, 1024}, {1024, 1024}}},
                                       {}, 0);
        flame.frames = sprites::frame_range(12, 15);
        flame.node = nodes[part];
        flame.emission = Emission::Flame;
        flame.depth_bias = -16;
        // Parts share an age in pairs: with a step of -3, entries 0 and 1 get 0, and entries 2 and
        // 3 get -3. The index counts skipped parts, so a missing node does not shift the others.
        flame.particles[0].age = w::to_i16(w::mul32(int32_t(i >> 1), step));
        MORVEK_TRY(insert(std::move(flame)));
    }
    return {};
}

Status Effects::heal(std::span<const size_t> nodes, uint8_t kind, const morvek_assets::morvek2::effects::Rules& rules,
                     random::Random& random) {
    // Pulse motion reads x as the slope of its brightness wave and y and z as amounts added to
    // green and blue. Kind 0 at age 8 has a wave of 16 and so the colour (16, 16, 32).
    const Vector3<int16_t> fade = kind == 0 ? Vector3<int16_t>{2, 0, 16}
                                  : kind == 1 ? Vector3<int16_t>{2, 16, 0}
                                              : Vector3<int16_t>{16, 2, 0};
    for (const uint8_t part : rules.heal_parts) {
        if (part >= nodes.size()) continue;
        sprites::Sprites glow = group(21, kAtNode, 2, 32, sprites::motion::Pulse{}, {{{2048, 512}, {128, 4096}}}, {},
                                      0, {0, 0, 0});
        glow.fade = fade;
        glow.node = nodes[part];
        // Half the 32-frame life behind the first particle, so the second swells as the first
        // fades.
        glow.particles[1].age = -16;
        MORVEK_TRY(insert(std::move(glow)));
    }
    points::Points sparkle;
    if (!nodes.empty()) sparkle.node = nodes.front();
    for (points::Particle& p : sparkle.particles) {
        const int32_t d1 = random.next();
        const int32_t d2 = random.next();
        const int32_t d3 = random.next();
        const int32_t d4 = random.next();
        const int32_t d5 = random.next();
        const int16_t x = w::to_i16(256 + (d1 & 127));
        const int16_t z = w::to_i16(256 + (d4 & 127));
        // The low bits of d2 and d5 pick the signs, so x and z each lie 256 to 383 from the centre
        // and the middle stays empty.
        p.position = {(d2 & 1) ? w::neg16(x) : x, w::to_i16(d3 & 511), (d5 & 1) ? w::neg16(z) : z};
        p.velocity = {0, -20, 0};
    }
    sparkle.size = std::array<int16_t, 2>{2, 2};
    sparkle.lifetime = 32;
    sparkle.colour = kind == 0 ? Colour{96, 96, 128} : kind == 1 ? Colour{96, 128, 96} : Colour{128, 96, 96};
    sparkle.transparency = 1;
    return insert(std::move(sparkle));
}

Status Effects::trail(const Vector3<int32_t>& position, std::array<int32_t, 2> direction, uint8_t kind,
                      bool suppress_dust, random::Random& random) {
    if (kind == 0 && suppress_dust) return {};
    if (kind < 2) {
        // Half the direction, reversed, becomes the group's velocity: a direction of (100, 0)
        // gives -50 in x, so the trail drifts back.
        const Vector3<int16_t> behind{w::to_i16(w::neg32(direction[0]) >> 1), 0, w::to_i16(w::neg32(direction[1]) >> 1)};
        sprites::Sprites s = group(kind == 0 ? 19 : 29, position, 8, 16, sprites::motion::Plain{},
                                   {{{256, 256}, {1024, 1024}}}, behind, -8);
        for (size_t k = 0; k < s.particles.size(); ++k) {
            const int32_t d1 = random.next();
            const int32_t d2 = random.next();
            s.particles[k].offset = {w::to_i16((d1 & 511) - 256), 0, w::to_i16((d2 & 511) - 256)};
            s.particles[k].age = int16_t(-int32_t(k));
        }
        return insert(std::move(s));
    }
    sprites::Sprites s = group(34, position, 4, 16, sprites::motion::Plain{}, {{{64, 64}, {256, 256}}}, {0, -64, 0}, -8);
    for (size_t k = 0; k < s.particles.size(); ++k) {
        const int32_t d1 = random.next();
        const int32_t d2 = random.next();
        // The particles form a column at y -384, -256, -128 and 0, and as ages fall by 2 the top
        // one appears first.
        s.particles[k].offset = {w::to_i16((d1 & 255) - 128), w::to_i16(128 * int32_t(k) - 384),
                                 w::to_i16((d2 & 255) - 128)};
        s.particles[k].age = int16_t(-2 * int32_t(k));
    }
    return insert(std::move(s));
}

namespace {

constexpr int16_t kRippleLife = 32;

water::Ripple ring(const Vector3<int32_t>& position, int32_t speed, int16_t age, int16_t lifetime) {
    water::Ripple r;
    r.position = position;
    r.speed = speed;
    r.age = age;
    r.lifetime = lifetime;
    return r;
}

// Twelve droplets flung up from above the surface point, five draws each.
points::Points droplets(const Vector3<int32_t>& position, int32_t size, int16_t lifetime, random::Random& random) {
    points::Points spray;
    spray.origin = {position.x, w::sub32(position.y, size >> 2), position.z};
    spray.gravity = 8;
    spray.contact = ContactKind::Splash;
    spray.colour = {127, 127, 143};
    spray.transparency = 1;
    spray.lifetime = lifetime;
    for (points::Particle& p : spray.particles) {
        const int32_t d1 = random.next();
        const int32_t d2 = random.next();
        const int32_t d3 = random.next();
        const int32_t d4 = random.next();
        const int32_t d5 = random.next();
        const int16_t sx = (d2 & 1) ? int16_t(-(64 + (d1 & 63))) : int16_t(64 + (d1 & 63));
        const int16_t sz = (d5 & 1) ? int16_t(-(64 + (d4 & 63))) : int16_t(64 + (d4 & 63));
        p.position = {sx, w::to_i16(d3 & 511), sz};
        // A quarter of the offset becomes outward speed, so a droplet at x 64 moves at 16, away
        // from the centre, while -80 sends it up.
        p.velocity = {int16_t(sx >> 2), -80, int16_t(sz >> 2)};
    }
    return spray;
}

}  // namespace

Status Effects::splash(const Vector3<int32_t>& position, int32_t size, const math::Math& math,
                       random::Random& random) {
    const int16_t edge = w::to_i16(size);
    // For a size of 1024 the burst goes from 1024 to 64.
    const int16_t last = w::to_i16(size >> 4);
    sprites::Sprites burst = group(29, {position.x, w::sub32(position.y, 60), position.z}, 8, 16,
                                   sprites::motion::Burst{}, {{{edge, edge}, {last, last}}}, {0, -20, 0}, -8);
    burst.contact = ContactKind::Splash;
    for (size_t k = 0; k < burst.particles.size(); ++k)
        burst.particles[k].offset = flat(heading(math, int16_t(512 * k), size >> 5), 0);
    MORVEK_TRY(insert(std::move(burst)));
    for (int16_t l = 0; l < 4; ++l) {
        points::Points spray = droplets(position, size, 20, random);
        // Copied before the spray is moved into insert(), because the ring below still needs the
        // position.
        const points::Particle first = spray.particles[0];
        MORVEK_TRY(insert(std::move(spray)));
        // The ring is centred at eight times the first droplet's offset, so 64 becomes 512, and
        // lies at surface height. Ages of -15, -19, -23 and -27 stagger the four rings.
        MORVEK_TRY(insert(ring({w::add32(position.x, 8 * first.position.x), position.y,
                                w::add32(position.z, 8 * first.position.z)},
                               20, int16_t(-15 - 4 * l), 30)));
    }
    return {};
}

Status Effects::water_spray(const Vector3<int32_t>& position, int32_t size, random::Random& random) {
    for (int l = 0; l < 4; ++l) MORVEK_TRY(insert(droplets(position, size, 32, random)));
    return {};
}

Status Effects::ripple(const Vector3<int32_t>& position, int32_t speed) {
    return insert(ring(position, speed, 0, kRippleLife));
}

Status Effects::ambient_ripple(Vector3<int32_t>& position, const visibility::View& view,
                               const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor,
                               random::Random& random) {
    // Raised by 4096 so that the floor search starts above the given point. The caller's position
    // is changed even when no ripple results.
    position.y = w::sub32(position.y, 4096);
    const int32_t d1 = random.next();
    // Three of the four bit patterns move the spot by up to 2048 on each axis and then by the
    // eye-to-target vector; the fourth keeps the given spot and saves two draws.
    if (d1 & 3) {
        const int32_t d2 = random.next();
        position.x = w::add32(w::add32(position.x, (d2 & 4095) - 2048), w::sub32(view.target.x, view.eye.x));
        const int32_t d3 = random.next();
        position.z = w::add32(w::add32(position.z, (d3 & 4095) - 2048), w::sub32(view.target.z, view.eye.z));
    }
    const auto floor = MORVEK_TRY(terrain::level(collision, cursor, position, terrain::Lookup::Rough));
    // The mask covers four bits, so 0x300 is refused here, whereas death_pool masks with 0xE00 and
    // accepts it. Finding no suitable surface is a normal outcome, not an error.
    if (!floor || (cursor.attributes & 0xF00) != 0x200) return {};
    position.y = *floor;
    const int32_t d4 = random.next();
    return insert(ring(position, 20 + (d4 & 15), 0, kRippleLife));
}

Status Effects::start_ribbon(const ribbon::Source& source) {
    // Ends the newest live ribbon of this source first, so that later samples feed the one
    // inserted below.
    sample_ribbon(source, std::nullopt);
    ribbon::Ribbon r;
    r.source = source;
    r.interval = std::holds_alternative<ribbon::source::Projectile>(source) ? 2 : 4;
    return insert(std::move(r));
}

// Walks back from the newest entry, acts on the first live ribbon with this source and stops. An
// interval of 0 marks a ribbon as ended, which keeps it out of later searches. With no match
// nothing happens.
void Effects::sample_ribbon(const ribbon::Source& source, const std::optional<ribbon::Sample>& sample) {
    for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
        auto* r = std::get_if<ribbon::Ribbon>(&*it);
        if (!r || r->interval == 0 || !(r->source == source)) continue;
        if (sample)
            r->feed(*sample);
        else
            r->interval = 0;
        return;
    }
}

}  // namespace morvek_core::morvek2::effects
