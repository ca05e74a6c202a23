/*
 * Simulates short-lived particles (sparks, droplets, snow, petals and leaves) together with
 * ripples, wet marks and flashes. Emitting calls append to size-limited lists, and `begin_tick`
 * runs at most one update per tick, which moves the particles against the surfaces, turns some
 * droplet hits into wet marks, ages everything and lets canopies shed. All randomness comes from
 * the single `seed`, stepped by hand, so the number and order of draws are part of the result. A
 * draw added, removed or moved changes everything emitted after it.
 */
#include "pc/visuals/contact/contact.h"

#include <algorithm>
#include <cmath>

#include "assets/checkpoint.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/contact/update.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/vec3.h"
#include "core/clock.h"

namespace morvek_pc::visuals::contact {

using vec3::distance2;

namespace {

using generator::next;
using generator::uniform;
using render_mesh::Vertex;
using Hit = surfaces::Surfaces::Hit;

constexpr float kTau = 6.2831855f;
constexpr float kUpdate = 1.0f / float(morvek_core::clock::kUpdatesPerSecond);  // seconds of one update
constexpr float kRippleLife = 1.2f;
constexpr float kWetMarkLife = 20.0f;
constexpr float kFlashLife = 0.35f;
// Particles this far from the camera are dropped (squared distance).
constexpr float kParticleReach2 = 1e10f;
// Canopies farther than this shed nothing (squared distance).
constexpr float kCanopyReach2 = 3.6e9f;
// Fresh flashes closer than this make one (squared distance).
constexpr float kFlashSpacing2 = 360000.0f;
// Wet-mark candidates taken per update.
constexpr size_t kWetMarksPerUpdate = 4;
// A projected wet mark with more vertices than this is dropped.
constexpr size_t kWetMarkVertices = 1024;
// One call adds at most this many sparks or kicked-up particles.
constexpr size_t kPerCall = 120;

// `previous` starts equal to the position, so a new particle has no movement behind it. `origin`
// stays at the emission point, which the wet-mark test in `advance` measures from.
Particle emitted(ParticleKind kind, const Point& at, const Point& velocity, const Point& colour, float size,
                 float life, float spin) {
    Particle p;
    p.kind = kind;
    p.position = at;
    p.previous = at;
    p.velocity = velocity;
    p.colour = colour;
    p.size = size;
    p.age = 0;
    p.life = life;
    p.spin = spin;
    p.rest = std::nullopt;
    p.origin = at;
    return p;
}

// The four steps every emitted particle takes first, from e = `seed`:
// s1(e) to s3(e), and f = s4(e).
struct FirstSteps {
    uint32_t s1, s2, s3, f;
};
FirstSteps first_steps(uint32_t e) {
    const uint32_t s1 = next(e);
    const uint32_t s2 = next(s1);
    const uint32_t s3 = next(s2);
    // `f` serves twice in the emitters: it becomes the new seed and also yields the particle's
    // size.
    return {s1, s2, s3, next(s3)};
}

// The shortest-arc turn carrying up (0, -1, 0) onto `direction`, as a unit
// quaternion (x, y, z, w); the two near-parallel cases are exact.
struct Turn {
    enum class Kind { None, HalfAboutZ, Arc } kind = Kind::None;
    float x = 0, y = 0, z = 0, w = 1;

    // Expects a unit vector. For (1, 0, 0) the cross product is (0, 0, 1) and w is 1, so z and w
    // both become 0.707: a quarter turn about z that carries (0, -1, 0) onto (1, 0, 0).
    static Turn towards(const Point& d) {
        const Point up{0, -1, 0};
        const float dot = up[0] * d[0] + up[1] * d[1] + up[2] * d[2];
        Turn t;
        if (dot > 0.99999976f) return t;
        // Straight down, both the cross product and 1 + dot vanish, and the normalising below
        // would divide by zero; a half turn about z is used instead.
        if (dot < -0.99999976f) {
            t.kind = Kind::HalfAboutZ;
            return t;
        }
        // up × d, with w = 1 + dot, normalised: half the angle between.
        const float cx = up[1] * d[2] - up[2] * d[1];
        const float cy = up[2] * d[0] - up[0] * d[2];
        const float cz = up[0] * d[1] - up[1] * d[0];
        const float cw = 1.0f + dot;
        const float length = std::sqrt(cx * cx + cy * cy + cz * cz + cw * cw);
        t.kind = Kind::Arc;
        t.x = cx / length;
        t.y = cy / length;
        t.z = cz / length;
        t.w = cw / length;
        return t;
    }

    Point apply(const Point& v) const {
        switch (kind) {
            case Kind::None: return v;
            case Kind::HalfAboutZ: return {-v[0], -v[1], v[2]};
            case Kind::Arc: break;
        }
        // v + 2w (q × v) + 2 q × (q × v)
        const float ux = y * v[2] - z * v[1];
        const float uy = z * v[0] - x * v[2];
        const float uz = x * v[1] - y * v[0];
        const float vx = y * uz - z * uy;
        const float vy = z * ux - x * uz;
        const float vz = x * uy - y * ux;
        return {v[0] + 2.0f * (w * ux + vx), v[1] + 2.0f * (w * uy + vy), v[2] + 2.0f * (w * uz + vz)};
    }
};

bool weather_wind(settings::weather::WeatherMode mode) {
    using M = settings::weather::WeatherMode;
    return mode == M::Rain || mode == M::Snow || mode == M::Rainstorm || mode == M::Snowstorm || mode == M::Blizzard;
}

// Asked of each particle at every update, so switching an effect off also removes the particles
// already in flight.
bool allowed(ParticleKind kind, const settings::effects::Effects& e) {
    switch (kind) {
        case ParticleKind::Spark: return e.sparks;
        case ParticleKind::Snow: return e.scatter;
        case ParticleKind::Droplet: return e.splashes || e.scatter;
        case ParticleKind::Petal:
        case ParticleKind::Leaf: return e.leaves || e.scatter;
    }
    return false;
}

// Ages every item by one update and drops all when `keep` is off, else
// those that reached `life`.
template <class T>
void age_out(std::vector<T>& items, bool keep, float life) {
    for (T& item : items) item.age += kUpdate;
    if (!keep) {
        items.clear();
        return;
    }
    std::erase_if(items, [&](const T& item) { return item.age >= life; });
}

}  // namespace

namespace update {

// The heading is in degrees: 0 blows along +z and 90 along +x, so a strength of 40 at 90 gives
// about (20, 0, 0) units per update.
Point wind(const settings::Graphics& g) {
    const float strength = float(weather_wind(g.weather.mode) ? g.weather.wind : g.motion.wind);
    const float heading = float(g.weather.heading) * 0.017453292f;
    return {0.5f * strength * std::sin(heading), 0, 0.5f * strength * std::cos(heading)};
}

// Ageing of old marks comes before new ones are added, so a fresh wet mark starts at age 0.
// Shedding comes last, so a new leaf first moves at the next update.
void advance(Contact& c, const Cast& cast, const Project& project, const settings::Graphics& g, const Point& eye) {
    const settings::effects::Effects& effects = g.effects;
    const Point air = wind(g);
    std::vector<Hit> candidates;
    for (Particle& p : c.particles) {
        // Done before the rest test, so a petal that landed at the last update no longer has a
        // movement between its two positions.
        p.previous = p.position;
        p.age += kUpdate;
        if (p.rest) continue;
        Point& v = p.velocity;
        switch (p.kind) {
            case ParticleKind::Petal:
            case ParticleKind::Leaf:
                // The drag removes 0.035 of the speed and the wind puts 0.035 of its own back, so
                // apart from the sway the leaf settles at the wind's speed. Falling settles at
                // 0.42 / 0.035 = 12 units an update. `spin` shifts the phase, so neighbours sway
                // apart.
                v[0] = 0.965f * v[0] + 0.8f * std::sin(3.0f * p.age + p.spin) + 0.035f * air[0];
                v[2] = 0.965f * v[2] + 0.8f * std::cos(2.3f * p.age + p.spin) + 0.035f * air[2];
                v[1] = 0.965f * v[1] + 0.42f;
                break;
            case ParticleKind::Snow:
            case ParticleKind::Droplet:
                // y grows downwards, so adding to it is gravity. There is no drag here, and these
                // particles fall faster until they hit or expire.
                v[1] += p.kind == ParticleKind::Snow ? 2.0f : 7.0f;
                v[0] += 0.015f * air[0];
                v[2] += 0.015f * air[2];
                break;
            case ParticleKind::Spark: v[1] += 7.0f; break;
        }
        const Point end{p.position[0] + v[0], p.position[1] + v[1], p.position[2] + v[2]};
        // Casting along the whole step keeps a fast particle from passing through a thin surface.
        // Foliage is left out, so leaves can fall out of their own canopy.
        const std::optional<Hit> hit = cast(p.position, end, render_mesh::FOLIAGE);
        if (!hit) {
            p.position = end;
            continue;
        }
        for (size_t i = 0; i < 3; ++i) p.position[i] = hit->point[i] + 2.0f * hit->normal[i];
        const bool foliage = p.kind == ParticleKind::Petal || p.kind == ParticleKind::Leaf;
        // An upward-facing surface has a negative y normal; -0.3 allows slopes up to about 72
        // degrees. On steeper walls and ceilings petals and leaves end like the other kinds.
        if (foliage && hit->normal[1] < -0.3f) {
            p.rest = hit->normal;
            v = {0, 0, 0};
            continue;
        }
        // Setting the age to the full life makes the erase below remove the particle.
        p.age = p.life;
        // Only a droplet landing at most 80 units below its origin and within 1800 units of it
        // leaves a mark.
        if (p.kind == ParticleKind::Droplet && hit->point[1] <= p.origin[1] + 80.0f &&
            distance2(hit->point, p.origin) < 3.24e6f)
            candidates.push_back(*hit);
    }
    std::erase_if(c.particles, [&](const Particle& p) {
        return p.age >= p.life || distance2(p.position, eye) >= kParticleReach2 || !allowed(p.kind, effects);
    });
    const bool wet = effects.splashes || effects.scatter;
    age_out(c.ripples, wet, kRippleLife);
    age_out(c.wet_marks, wet, kWetMarkLife);
    age_out(c.flashes, effects.sparks, kFlashLife);
    for (size_t i = 0; i < candidates.size() && i < kWetMarksPerUpdate; ++i) {
        if (c.wet_marks.size() >= kWetMarks) continue;
        const Hit& hit = candidates[i];
        // The seed is read but not stepped, so the stamps of one update share it and the marks do
        // not shift later draws.
        const surfaces::Stamp stamp{Point{0, 0, 1}, 0.8f, hit.point, hit.normal, 90.0f, 30.0f, c.seed};
        std::vector<Vertex> vertices = project(stamp);
        if (vertices.empty() || vertices.size() > kWetMarkVertices) continue;
        // Every vertex takes the normal of the hit, so the whole mark has one orientation even
        // where it was projected over an edge.
        for (Vertex& v : vertices) {
            v.flags = (v.flags & ~render_mesh::STAIN) | render_mesh::WET_CONTACT;
            v.normal = hit.normal;
        }
        c.wet_marks.push_back({std::make_shared<const std::vector<Vertex>>(std::move(vertices)), 0.0f});
    }
    // Returning here also leaves the seed alone: with leaves off, canopies take no draws.
    if (!effects.leaves || effects.leaf_density == 0) return;
    // A density of 100 gives each near canopy a chance of 0.055 per update, and 50 gives 0.0275.
    const float chance = float(effects.leaf_density) / 100.0f * 0.055f;
    for (const foliage::Canopy& canopy : c.canopies) {
        const Point& lower = canopy.lower;
        const Point& upper = canopy.upper;
        const Point centre{(lower[0] + upper[0]) / 2, (lower[1] + upper[1]) / 2, (lower[2] + upper[2]) / 2};
        // A canopy out of reach takes no draw, so the eye's position influences the random
        // sequence.
        if (distance2(centre, eye) > kCanopyReach2) continue;
        const uint32_t r1 = next(c.seed);
        c.seed = r1;
        if (uniform(r1) > chance) continue;
        const uint32_t r2 = next(r1);
        const uint32_t r3 = next(r2);
        const uint32_t r4 = next(r3);
        // Stored before the room test, so a full list still uses up these draws. A canopy takes
        // one draw when it sheds nothing, four when the list is full and six when it sheds.
        c.seed = r4;
        const float size = canopy.blossom ? 18.0f : 35.0f;
        if (c.particles.size() >= kParticles) continue;
        const uint32_t r5 = next(r4);
        const uint32_t r6 = next(r5);
        c.seed = r6;
        // Spans the full width and depth, but only 10 to 70 per cent of the way from `lower` to
        // `upper` in y: between -1000 and -500 that is -950 to -650.
        const Point at{lower[0] + uniform(r2) * (upper[0] - lower[0]),
                       lower[1] + (0.1f + 0.6f * uniform(r3)) * (upper[1] - lower[1]),
                       lower[2] + uniform(r4) * (upper[2] - lower[2])};
        const float life = 35.0f + 25.0f * uniform(r6);
        const float spin = kTau * uniform(r5);
        c.particles.push_back(emitted(canopy.blossom ? ParticleKind::Petal : ParticleKind::Leaf, at,
                                      {air[0], 10.0f, air[2]}, canopy.colour, size, life, spin));
    }
}

// Throws particles up and outwards in a ring. At a speed of 100 they leave with 20 to 100 sideways
// and 30 to 100 upwards.
void kicked(Contact& c, ParticleKind kind, const Point& at, float speed, size_t count) {
    const bool snow = kind == ParticleKind::Snow;
    const Point colour = snow ? Point{0.82f, 0.86f, 0.92f} : Point{0.57f, 0.72f, 0.85f};
    const float base = snow ? 12.0f : 5.0f;
    const float life = snow ? 1.3f : 1.5f;
    const size_t n = std::min(count, kPerCall);
    for (size_t i = 0; i < n; ++i) {
        const auto [s1, s2, s3, f] = first_steps(c.seed);
        const float a = kTau * uniform(s1);
        c.seed = f;
        // The loop goes on when the list is full, so the seed still takes four steps for each
        // particle that finds no room; one that is added takes five.
        if (c.particles.size() >= kParticles) continue;
        const float g = (0.2f + 0.8f * uniform(s2)) * speed;
        const uint32_t o = next(f);
        c.seed = o;
        const float rise = (0.3f + 0.7f * uniform(s3)) * speed;
        const float size = (uniform(f) + 0.6f) * base;
        const float spin = kTau * uniform(o);
        c.particles.push_back(
            emitted(kind, at, {std::cos(a) * g, -rise, std::sin(a) * g}, colour, size, life, spin));
    }
}

}  // namespace update

// The order of the values is the format. The number of wet marks goes first because the marks are
// written one by one.
morvek_assets::Status Contact::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(last_tick));
    MORVEK_TRY(capture.value(seed));
    MORVEK_TRY(capture.value(particles));
    MORVEK_TRY(capture.value(ripples));
    MORVEK_TRY(capture.value(uint64_t(wet_marks.size())));
    // A mark without geometry is written as this empty list; being static, it is the same shared
    // object for all such marks.
    static const render_mesh::SharedVertices kNone = std::make_shared<const std::vector<Vertex>>();
    for (const WetMark& mark : wet_marks) {
        MORVEK_TRY(capture.shared_arc(mark.geometry ? mark.geometry : kNone));
        MORVEK_TRY(capture.value(mark.age));
    }
    MORVEK_TRY(capture.value(flashes));
    MORVEK_TRY(capture.value(splash_slots));
    MORVEK_TRY(capture.value(grapple_slots));
    MORVEK_TRY(capture.value(clash_slots));
    MORVEK_TRY(capture.value(steps));
    return capture.value(canopies);
}

// Resets everything but the canopies, the seed and the last tick included. They are moved out
// first because the assignment would wipe them.
void Contact::clear() {
    std::vector<foliage::Canopy> kept = std::move(canopies);
    *this = Contact{};
    canopies = std::move(kept);
}

void Contact::clear_weather() {
    std::erase_if(particles,
                  [](const Particle& p) { return p.kind == ParticleKind::Snow || p.kind == ParticleKind::Droplet; });
    ripples.clear();
    wet_marks.clear();
}

bool Contact::begin_tick(uint64_t now, const surfaces::Surfaces& surfaces, const settings::Graphics& graphics,
                         const Point& eye) {
    if (last_tick == now) return false;
    // From tick 10, tick 11 simply advances, while 15 or 9 clears first, since the particles
    // belong to a time that no longer connects. Clearing also resets `last_tick`, so it must
    // precede the assignment below.
    if (last_tick && *last_tick + 1 != now) clear();
    last_tick = now;
    advance(surfaces, graphics, eye);
    return true;
}

void Contact::advance(const surfaces::Surfaces& surfaces, const settings::Graphics& graphics, const Point& eye) {
    update::advance(
        *this,
        [&](const Point& from, const Point& to, uint32_t mask) { return surfaces.cast_excluding(from, to, mask); },
        [&](const surfaces::Stamp& stamp) { return surfaces.project(stamp); }, graphics, eye);
}

// Calls `advance` directly and leaves `last_tick` alone, so the next `begin_tick` behaves as if no
// time had passed. The eye stays fixed throughout.
void Contact::prewarm(const surfaces::Surfaces& surfaces, const settings::Graphics& graphics, const Point& eye,
                      uint16_t seconds) {
    const uint32_t updates = uint32_t(seconds) * 30;
    for (uint32_t i = 0; i < updates; ++i) advance(surfaces, graphics, eye);
}

void Contact::spark(const Point& position, const Point& direction, uint16_t density, const Point& colour) {
    // Rounded down: a density of 5 gives 24 × 5 / 100 = 1 spark, 100 gives 24, and 500 or more
    // reaches the cap of 120.
    const size_t n = density >= 5 ? std::min<size_t>(size_t(24) * density / 100, kPerCall) : 0;
    const size_t before = particles.size();
    for (size_t i = 0; i < n; ++i) {
        const auto [s1, s2, s3, f] = first_steps(seed);
        const float a = kTau * uniform(s1);
        const float g = (0.2f + 0.8f * uniform(s2)) * 110.0f;
        const float h = 0.3f + 0.7f * uniform(s3);
        seed = f;
        const float size = (uniform(f) + 0.6f) * 3.0f;
        if (particles.size() >= kParticles) continue;
        const uint32_t f1 = next(f);
        const uint32_t m = next(f1);
        seed = m;
        const float life = 0.35f + 0.3f * uniform(m);
        const float spin = kTau * uniform(f1);
        particles.push_back(emitted(ParticleKind::Spark, position, {std::cos(a) * g, -110.0f * h, std::sin(a) * g},
                                    colour, size, life, spin));
    }
    // The sparks above were thrown around straight up. Only those added by this call, from index
    // `before` on, are turned to the wanted direction.
    const Turn turn = Turn::towards(direction);
    for (size_t i = before; i < particles.size(); ++i) particles[i].velocity = turn.apply(particles[i].velocity);
    // A density of 1 to 4 makes no spark but still a flash.
    if (density != 0) flash(position);
}

void Contact::splash(const Point& position, float scale) {
    // The droplets start 8 units above the surface point, while the ripple below keeps the point
    // itself.
    const Point at{position[0], position[1] - 8.0f, position[2]};
    const float k = 65.0f * scale;
    for (int i = 0; i < 12; ++i) {
        const auto [s1, s2, s3, f] = first_steps(seed);
        const float a = kTau * uniform(s1);
        const float g = 0.2f + 0.8f * uniform(s2);
        const float h = 0.3f + 0.7f * uniform(s3);
        seed = f;
        const float size = (uniform(f) + 0.6f) * 5.0f;
        if (particles.size() >= kParticles) continue;
        const uint32_t o = next(f);
        seed = o;
        const float spin = kTau * uniform(o);
        particles.push_back(emitted(ParticleKind::Droplet, at,
                                    {std::cos(a) * g * k, -h * k, std::sin(a) * g * k}, {0.60f, 0.76f, 0.86f}, size,
                                    1.5f, spin));
    }
    ripple(position, scale);
}

// Throws particles in the same ring as `kicked`, but in the caller's colour and with a life of 35
// to 60 seconds. Each one added takes six steps of the seed, one without room four.
void Contact::burst(ParticleKind kind, const Point& position, float speed, size_t count, const Point& colour) {
    const size_t n = std::min(count, kPerCall);
    const float base = kind == ParticleKind::Leaf ? 30.0f : 15.0f;
    for (size_t i = 0; i < n; ++i) {
        const auto [s1, s2, s3, f] = first_steps(seed);
        const float a = kTau * uniform(s1);
        seed = f;
        if (particles.size() >= kParticles) continue;
        const float g = (0.2f + 0.8f * uniform(s2)) * speed;
        const uint32_t f1 = next(f);
        const uint32_t m = next(f1);
        seed = m;
        const float rise = (0.3f + 0.7f * uniform(s3)) * speed;
        const float size = (uniform(f) + 0.6f) * base;
        const float life = 35.0f + 25.0f * uniform(m);
        const float spin = kTau * uniform(f1);
        particles.push_back(
            emitted(kind, position, {std::cos(a) * g, -rise, std::sin(a) * g}, colour, size, life, spin));
    }
}

void Contact::ripple(const Point& position, float strength) {
    // When the list is full the new ripple is dropped and the older ones stay.
    if (ripples.size() < kRipples) ripples.push_back({position, 0.0f, strength});
}

void Contact::flash(const Point& position) {
    if (flashes.size() >= kFlashes) return;
    for (const Flash& f : flashes)
        if (f.age <= 0 && distance2(f.position, position) <= kFlashSpacing2) return;
    flashes.push_back({position, 0.0f});
}

}  // namespace morvek_pc::visuals::contact
