// The contact layer's state: one update's motion, rest, ageing, switches,
// wet marks and leaf fall; the emitters and every step of the layer's
// generator; and the saved state, whole and in rewind frames.
#include "pc/visuals/contact/contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "assets/codec.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/contact/update.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "tests/support/capture.h"
#include "tests/support/codec_checks.h"
#include "tests/support/contact_state.h"

namespace contact_layer_test {

using morvek_pc::render_mesh::Vertex;
using morvek_pc::settings::Graphics;
using morvek_pc::settings::weather::WeatherMode;
using morvek_pc::visuals::surfaces::Stamp;
using morvek_pc::visuals::surfaces::Surfaces;
using namespace morvek_pc::visuals::contact;
namespace render_mesh = morvek_pc::render_mesh;
using Hit = Surfaces::Hit;

// The generator's step written out again, and n steps of it.
uint32_t step(uint32_t x) { return uint32_t(1664525ull * x + 1013904223ull); }
// Expected seeds are built with this: 24 sparks of six draws each should leave the generator at
// steps_from(seed, 144). With n 0 it returns x unchanged, which covers the cases where nothing may
// be drawn.
uint32_t steps_from(uint32_t x, int n) {
    for (int i = 0; i < n; ++i) x = step(x);
    return x;
}
// The seed whose next step gives `x`.
uint32_t before(uint32_t x) {
    uint32_t inverse = 1664525u;  // Newton's iteration for the inverse mod 2^32
    // An odd number is its own inverse mod 8, so the starting value has 3 correct low bits and
    // each round doubles them: 6, 12, 24, 48. The fourth round is already past the 32 bits needed.
    for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
    // Undoes the step backwards, first the addition, then the multiplication. Unsigned wrap-around
    // is what makes both exact.
    return (x - 1013904223u) * inverse;
}
// Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and always below
// 1. For example 0x01000000 gives 65536 / 16777216, or 1/256.
float u(uint32_t x) { return float(x >> 8) / 16777216.0f; }

// Adds 1/30 again and again instead of dividing once, because the rounding of repeated float sums
// can move by one the update in which a limit is reached.
float aged(int updates) {
    float age = 0;
    for (int i = 0; i < updates; ++i) age += 1.0f / 30.0f;
    return age;
}

// Sets only the effect switches and the leaf density; weather, wind and heading keep the defaults
// of Graphics, so a test that depends on them has to set them itself.
Graphics everything_on() {
    Graphics g;
    g.effects.sparks = true;
    g.effects.splashes = true;
    g.effects.scatter = true;
    g.effects.leaves = true;
    g.effects.leaf_density = 100;
    return g;
}

// A floor at y 0 (seen from above) and a wall at x 1000 (seen from lower x),
// both endless; projection hands back `patch` and keeps each stamp.
struct PlaneStage {
    // Empty unless a test fills it, and an empty projection leaves no wet mark, so tests that want
    // marks must set it first.
    std::vector<Vertex> patch;
    // Mutable because cast and advance are const, which lets a test hold a const stage and still
    // read what was recorded.
    mutable std::vector<Stamp> stamps;
    mutable std::vector<uint32_t> masks;

    std::optional<Hit> cast(const Point& a, const Point& b, uint32_t mask) const {
        // Recorded before any plane is tried, so the list counts every cast, misses included.
        masks.push_back(mask);
        std::optional<Hit> best;
        const auto consider = [&](size_t axis, float plane, Point normal) {
            // One-sided: the segment must start strictly before the plane and end on it or past
            // it. Starting on the plane or crossing backwards is no hit. Y grows downwards here,
            // so "before" the floor means a negative y.
            if (!(a[axis] < plane && b[axis] >= plane)) return;
            const float t = (plane - a[axis]) / (b[axis] - a[axis]);
            // The nearer plane wins; at equal fractions the one considered first, the floor, is
            // kept.
            if (best && best->fraction <= t) return;
            best = Hit{{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t}, normal, t, 0};
            // Interpolation may miss the plane by a rounding error, and tests compare landing
            // points exactly, so the coordinate across the plane is set outright.
            best->point[axis] = plane;
        };
        consider(1, 0, {0, -1, 0});
        consider(0, 1000, {-1, 0, 0});
        return best;
    }
    // Runs one update with the two planes in place of real surfaces. The eye defaults to the world
    // origin, which matters because distance from it decides which lying petals stay and which
    // canopies shed.
    void advance(Contact& c, const Graphics& g, const Point& eye = {0, 0, 0}) const {
        update::advance(
            c, [&](const Point& a, const Point& b, uint32_t mask) { return cast(a, b, mask); },
            [&](const Stamp& s) {
                stamps.push_back(s);
                return patch;
            },
            g, eye);
    }
};

// Origin equals the start position, so a droplet made here counts as landing close to where it was
// thrown unless the test moves its origin. Age and rest keep their defaults: newly made and still
// flying.
Particle particle(ParticleKind kind, Point at, Point velocity, float life = 10) {
    Particle p;
    p.kind = kind;
    p.position = p.previous = p.origin = at;
    p.velocity = velocity;
    p.life = life;
    return p;
}

// The flags and the normal are deliberately not those of a finished wet mark, so a test can see
// that the update rewrites both.
std::vector<Vertex> patch(size_t n) {
    Vertex v;
    v.flags = render_mesh::STAIN | render_mesh::ALPHA;
    v.normal = {0, 0, 1};
    return std::vector<Vertex>(n, v);
}

TEST(ContactGenerator, StepsAndUniformNumbersAreThoseOfTheLinearCongruence) {
    EXPECT_EQ(generator::next(0), 1013904223u);
    EXPECT_EQ(generator::next(1), 1015568748u);
    // 0xFFFFFFFF is -1 mod 2^32, so the product is minus the multiplier and the sum wraps to the
    // addend less the multiplier.
    EXPECT_EQ(generator::next(0xFFFFFFFFu), uint32_t(1013904223u - 1664525u));
    EXPECT_EQ(generator::uniform(0), 0.0f);
    // The low eight bits are dropped, so 0x100 is the smallest state that gives a number above
    // zero. The largest state gives 1 - 2^-24, still below 1.
    EXPECT_EQ(generator::uniform(0x100), 0x1p-24f);
    EXPECT_EQ(generator::uniform(0xFFFFFFFFu), 16777215.0f / 16777216.0f);
    // Checks the test's own inverse, on which the leaf-fall tests rely to choose their first draw.
    EXPECT_EQ(before(generator::next(0xDEADBEEFu)), 0xDEADBEEFu);
}

TEST(ContactUpdate, ARepeatedCounterDoesNothingAndAGapClearsAllButTheCanopies) {
    Graphics g = everything_on();
    g.effects.leaves = false;  // no leaf fall: the seed moves only by clearing
    const Surfaces none;
    Contact c = morvek_test::busy_contact();
    const Contact busy = c;
    // The shared busy state was last updated at 41, so 41 is the repeat, 42 the next counter, and
    // 44 after 42 leaves a gap.
    EXPECT_FALSE(c.begin_tick(41, none, g, {0, 0, 0}));
    EXPECT_EQ(c, busy);

    EXPECT_TRUE(c.begin_tick(42, none, g, {0, 0, 0}));
    EXPECT_EQ(c.seed, busy.seed);
    EXPECT_EQ(c.particles.size(), busy.particles.size()) << "the next counter keeps the state";
    EXPECT_EQ(c.last_tick, 42u);

    EXPECT_TRUE(c.begin_tick(44, none, g, {0, 0, 0}));
    // Compares with a default state plus the new counter and the old canopies, so the seed too
    // must be back at its default after a gap.
    Contact fresh;
    fresh.last_tick = 44;
    fresh.canopies = busy.canopies;
    EXPECT_EQ(c, fresh);

    Contact first;
    EXPECT_TRUE(first.begin_tick(900, none, g, {0, 0, 0})) << "a fresh state takes any counter";
    EXPECT_EQ(first.last_tick, 900u);
}

TEST(ContactUpdate, ALeafRestsOnTheFloorUntilItsLifeEndsAndOneHittingTheWallEnds) {
    const PlaneStage stage;
    const Graphics g = everything_on();
    Contact c;
    c.particles.push_back(particle(ParticleKind::Leaf, {0, -10, 0}, {0, 30, 0}, 2.0f));
    stage.advance(c, g);
    ASSERT_EQ(c.particles.size(), 1u);
    // The reference is valid only while the vector keeps its element, so the resting place is
    // copied into `lying` before the loop that ends with an empty list.
    const Particle& leaf = c.particles[0];
    EXPECT_EQ(leaf.rest, (Point{0, -1, 0}));
    EXPECT_EQ(leaf.velocity, (Point{0, 0, 0}));
    // The offset runs along the surface normal: floor y 0 and normal y -1 give -2, which is above
    // the floor.
    EXPECT_FLOAT_EQ(leaf.position[1], -2.0f) << "two units off the surface";
    EXPECT_EQ(stage.masks, std::vector<uint32_t>{render_mesh::FOLIAGE});
    const Point lying = leaf.position;
    // Starts at 1 because the landing update above already aged the leaf.
    int updates = 1;
    while (!c.particles.empty()) {
        EXPECT_EQ(c.particles[0].position, lying);
        // The landing update moved the leaf, so `previous` need not be the resting place yet; from
        // the second update on both positions must agree.
        if (updates > 1) { EXPECT_EQ(c.particles[0].previous, lying); }
        stage.advance(c, g);
        ++updates;
    }
    // About 60 updates for two seconds; rounding in the running sum settles the exact count, so it
    // is worked out and not written down.
    int expected = 0;
    while (aged(expected) < 2.0f) ++expected;
    EXPECT_EQ(updates, expected) << "it goes in the update its age reaches its life";
    EXPECT_EQ(stage.masks.size(), 1u) << "a resting leaf casts nothing";

    Contact wall;
    // Starts 10 units short of the wall and moves 30 along x, so the first update crosses it. At y
    // -500 the floor stays out of reach, leaving the wall as the only possible hit.
    wall.particles.push_back(particle(ParticleKind::Petal, {990, -500, 0}, {30, 0, 0}));
    stage.advance(wall, g);
    EXPECT_TRUE(wall.particles.empty());
}

TEST(ContactUpdate, SwitchesAndDistanceDecideWhatStays) {
    struct Case {
        const char* name;
        bool sparks, splashes, scatter, leaves;
        std::vector<ParticleKind> kept;
        size_t ripples, marks, flashes;
    };
    using K = ParticleKind;
    // Petals and leaves stay while leaves or scatter is on; snow needs scatter; droplets, ripples
    // and wet marks stay while splashes or scatter is on; sparks and flashes follow their own
    // switch. The kinds are listed in the order they have in the particle list, which removal must
    // not disturb.
    const Case cases[] = {
        {"all on", true, true, true, true, {K::Petal, K::Leaf, K::Snow, K::Droplet, K::Spark}, 1, 1, 1},
        {"splashes and scatter off", true, false, false, true, {K::Petal, K::Leaf, K::Spark}, 0, 0, 1},
        {"sparks off", false, true, true, true, {K::Petal, K::Leaf, K::Snow, K::Droplet}, 1, 1, 0},
        {"scatter alone", false, false, true, false, {K::Petal, K::Leaf, K::Snow, K::Droplet}, 1, 1, 0},
        {"splashes alone", false, true, false, false, {K::Droplet}, 1, 1, 0},
    };
    const Surfaces none;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Graphics g;
        g.effects.sparks = k.sparks;
        g.effects.splashes = k.splashes;
        g.effects.scatter = k.scatter;
        g.effects.leaves = k.leaves;
        Contact c = morvek_test::busy_contact();
        // Without canopies no leaf can fall during the update, so the list can only shrink.
        c.canopies.clear();
        c.advance(none, g, {0, 0, 0});
        std::vector<ParticleKind> kinds;
        for (const Particle& p : c.particles) kinds.push_back(p.kind);
        EXPECT_EQ(kinds, k.kept);
        EXPECT_EQ(c.ripples.size(), k.ripples);
        EXPECT_EQ(c.wet_marks.size(), k.marks);
        EXPECT_EQ(c.flashes.size(), k.flashes);
    }

    // Lying petals 100000 units from the camera go, nearer ones stay.
    Contact far;
    // The limit itself is already too far: 99999 stays and 100000 goes.
    for (const float x : {99999.0f, 100000.0f}) {
        far.particles.push_back(particle(ParticleKind::Petal, {x, 0, 0}, {0, 0, 0}));
        // Marks the petal as lying, so neither wind nor its own motion shifts x before the exact
        // comparison below.
        far.particles.back().rest = Point{0, -1, 0};
    }
    far.advance(none, everything_on(), {0, 0, 0});
    ASSERT_EQ(far.particles.size(), 1u);
    EXPECT_EQ(far.particles[0].position[0], 99999.0f);
}

TEST(ContactUpdate, RipplesWetMarksAndFlashesLiveTheirSeconds) {
    struct Case {
        const char* name;
        float life;
        // Captureless lambdas convert to this plain function pointer. Each case watches one list
        // and ignores the other two, which may run out sooner.
        size_t (*count)(const Contact&);
    };
    const Case cases[] = {
        {"ripple", 1.2f, [](const Contact& c) { return c.ripples.size(); }},
        {"wet mark", 20.0f, [](const Contact& c) { return c.wet_marks.size(); }},
        {"flash", 0.35f, [](const Contact& c) { return c.flashes.size(); }},
    };
    const Surfaces none;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Contact c;
        c.ripples.push_back({});
        c.wet_marks.push_back({});
        c.flashes.push_back({});
        // For the flash, ten updates make about 0.333 seconds and eleven about 0.367, so a life of
        // 0.35 ends in update 11.
        int expected = 0;
        while (aged(expected) < k.life) ++expected;
        int updates = 0;
        // The bound stops a list that never empties from hanging the test; the longest life, 20
        // seconds, needs only about 600 updates.
        while (k.count(c) == 1 && updates < 1000) {
            c.advance(none, everything_on(), {0, 0, 0});
            ++updates;
        }
        EXPECT_EQ(updates, expected);
    }
}

TEST(ContactUpdate, TheWindIsTheWeatherWhileItRainsOrSnowsElseTheBreeze) {
    struct Case {
        WeatherMode mode;
        Point wind;
    };
    const Case cases[] = {
        {WeatherMode::Original, {20, 0, 0}}, {WeatherMode::Clear, {20, 0, 0}},     {WeatherMode::Rain, {50, 0, 0}},
        {WeatherMode::Snow, {50, 0, 0}},     {WeatherMode::Rainstorm, {50, 0, 0}}, {WeatherMode::Snowstorm, {50, 0, 0}},
        {WeatherMode::Blizzard, {50, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.mode));
        Graphics g;
        g.weather.mode = k.mode;
        // The two strengths differ so the result tells which was used: half of 100 gives 50 from
        // the weather, half of 40 gives 20 from the breeze. The heading turns both, with 90
        // pointing along +X and 0 along +Z.
        g.weather.wind = 100;
        g.weather.heading = 90;
        g.motion.wind = 40;
        const Point w = update::wind(g);
        EXPECT_FLOAT_EQ(w[0], k.wind[0]);
        EXPECT_EQ(w[1], 0.0f);
        // A quarter turn has no exact float value, so its cosine leaves a tiny remainder on z. At
        // heading 0 below, sine and cosine are exact and the whole vector can be compared.
        EXPECT_NEAR(w[2], 0.0f, 1e-5f);
    }
    Graphics south;
    south.motion.wind = 40;
    south.weather.heading = 0;
    EXPECT_EQ(update::wind(south), (Point{0, 0, 20}));
}

TEST(ContactUpdate, ADropletLandingNearItsOriginLeavesAWetMark) {
    PlaneStage stage;
    stage.patch = patch(3);
    Contact c;
    c.seed = 77;
    // Falls from y -50 to 10 in one update, so it meets the floor at {0, 0, 0}, the point the
    // stamp must carry along with the floor's normal.
    c.particles.push_back(particle(ParticleKind::Droplet, {0, -50, 0}, {0, 60, 0}));
    stage.advance(c, everything_on());
    EXPECT_TRUE(c.particles.empty());
    ASSERT_EQ(stage.stamps.size(), 1u);
    EXPECT_EQ(stage.stamps[0], (Stamp{Point{0, 0, 1}, 0.8f, {0, 0, 0}, {0, -1, 0}, 90.0f, 30.0f, 77}));
    ASSERT_EQ(c.wet_marks.size(), 1u);
    // A mark made in an update is not aged by that same update.
    EXPECT_EQ(c.wet_marks[0].age, 0.0f);
    ASSERT_EQ(c.wet_marks[0].geometry->size(), 3u);
    // The projected vertices come back with STAIN replaced by WET_CONTACT, ALPHA kept, and their
    // own z normal replaced by that of the floor that was hit.
    for (const Vertex& v : *c.wet_marks[0].geometry) {
        EXPECT_EQ(v.flags, render_mesh::ALPHA | render_mesh::WET_CONTACT);
        EXPECT_EQ(v.normal, (Point{0, -1, 0}));
    }
    EXPECT_EQ(c.seed, 77u) << "the stamp reads the seed, never steps it";

    // 100 below its origin, or 1800 away from it: no mark.
    for (const Point origin : {Point{0, -100, 0}, Point{1800, -50, 0}}) {
        PlaneStage dry;
        dry.patch = patch(3);
        Contact d;
        d.particles.push_back(particle(ParticleKind::Droplet, {0, -50, 0}, {0, 60, 0}));
        // Only the origin changes. The fall is the same as above, so the droplet still ends on the
        // floor whether or not it leaves a mark.
        d.particles[0].origin = origin;
        dry.advance(d, everything_on());
        EXPECT_TRUE(d.particles.empty());
        EXPECT_TRUE(dry.stamps.empty());
    }
}

TEST(ContactUpdate, WetMarksTakeOneToTenTwentyFourVerticesFourAnUpdateNinetySixInAll) {
    // An empty projection makes no mark, and one vertex over the limit drops the whole mark
    // instead of cutting it short.
    for (const auto& [n, kept] : {std::pair<size_t, size_t>{0, 0}, {1, 1}, {1024, 1}, {1025, 0}}) {
        SCOPED_TRACE(n);
        PlaneStage stage;
        stage.patch = patch(n);
        Contact c;
        c.particles.push_back(particle(ParticleKind::Droplet, {0, -50, 0}, {0, 60, 0}));
        stage.advance(c, everything_on());
        EXPECT_EQ(c.wet_marks.size(), kept);
    }
    PlaneStage stage;
    stage.patch = patch(3);
    Contact c;
    // All six land in the same update, and x numbers them, so the stamps show which ones were
    // served.
    for (int i = 0; i < 6; ++i) c.particles.push_back(particle(ParticleKind::Droplet, {float(i), -50, 0}, {0, 60, 0}));
    stage.advance(c, everything_on());
    ASSERT_EQ(stage.stamps.size(), 4u);
    EXPECT_EQ(stage.stamps[3].center[0], 3.0f) << "the first four candidates";
    EXPECT_EQ(c.wet_marks.size(), 4u);

    PlaneStage nearly_full;
    nearly_full.patch = patch(3);
    Contact f;
    // Default marks have age 0 and outlive this update, so exactly one place is free.
    f.wet_marks.resize(kWetMarks - 1);
    for (int i = 0; i < 3; ++i) f.particles.push_back(particle(ParticleKind::Droplet, {float(i), -50, 0}, {0, 60, 0}));
    nearly_full.advance(f, everything_on());
    EXPECT_EQ(f.wet_marks.size(), kWetMarks);
    // Three droplets land but only one is projected: the room left is tested before the projection
    // is asked for, so a full list costs no further stamps.
    EXPECT_EQ(nearly_full.stamps.size(), 1u);
}

TEST(ContactUpdate, LeavesFallFromNearCanopiesWithTheirDrawsInOrder) {
    const foliage::Canopy blossom{{-50, -400, -50}, {50, -100, 50}, {0.9f, 0.5f, 0.6f}, true};
    const Surfaces none;
    Graphics g = everything_on();
    g.effects.leaf_density = 200;  // a chance of 0.11 a canopy and update

    // Due: r1, then r4 and r6 stored back.
    Contact c;
    c.canopies = {blossom};
    // The first draw is then 1/256, about 0.004, and below the chance of 0.11, so a leaf is due.
    c.seed = before(0x01000000u);
    // r1 decides whether a leaf falls, r2, r3 and r4 place it in x, y and z, r5 gives the spin and
    // r6 the life. Swapping any two changes every later number of a run.
    const uint32_t r1 = 0x01000000u, r2 = step(r1), r3 = step(r2), r4 = step(r3), r5 = step(r4), r6 = step(r5);
    c.advance(none, g, {0, 0, 0});
    EXPECT_EQ(c.seed, r6);
    ASSERT_EQ(c.particles.size(), 1u);
    const Particle& p = c.particles[0];
    EXPECT_EQ(p.kind, ParticleKind::Petal);
    // The height is taken between 10 and 70 percent of the box down from its top at -400, so this
    // canopy drops from y -370 to just short of -190.
    const Point at{-50 + u(r2) * 100, -400 + (0.1f + 0.6f * u(r3)) * 300, -50 + u(r4) * 100};
    EXPECT_EQ(p.position, at);
    // The new petal has not moved or aged yet: its position, previous position and origin are one
    // point and its age is 0 when the update ends.
    EXPECT_EQ(p.previous, at);
    EXPECT_EQ(p.origin, at);
    EXPECT_EQ(p.velocity, (Point{0, 10, 0}));
    EXPECT_EQ(p.colour, blossom.colour);
    EXPECT_EQ(p.size, 18.0f);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.life, 35 + 25 * u(r6));
    EXPECT_EQ(p.spin, 6.2831855f * u(r5));
    EXPECT_FALSE(p.rest);

    // Not due: r1 only.
    Contact quiet;
    quiet.canopies = {blossom};
    // This first draw is 0.9375, far above the chance, so nothing falls and the seed rests on that
    // single draw.
    quiet.seed = before(0xF0000000u);
    quiet.advance(none, g, {0, 0, 0});
    EXPECT_EQ(quiet.seed, 0xF0000000u);
    EXPECT_TRUE(quiet.particles.empty());

    // Due with the list full: r4 stored, no particle.
    Contact full;
    full.canopies = {blossom};
    full.seed = before(0x01000000u);
    // Lying, near the eye and with a life of 100, the filler survives the update; if any were
    // removed, a place would open and the list would not be full.
    Particle lying = particle(ParticleKind::Leaf, {0, 0, 0}, {0, 0, 0}, 100);
    lying.rest = Point{0, -1, 0};
    full.particles.assign(kParticles, lying);
    full.advance(none, g, {0, 0, 0});
    // The place is drawn before the room is checked, so a refused leaf still costs its first four
    // draws but not spin and life.
    EXPECT_EQ(full.seed, r4);
    EXPECT_EQ(full.particles.size(), kParticles);

    // An autumn canopy sheds leaves of 35.
    Contact autumn;
    autumn.canopies = {blossom};
    // The same canopy with one flag changed: the draws stay the same, while kind and size go from
    // a petal of 18 to a leaf of 35.
    autumn.canopies[0].blossom = false;
    autumn.seed = before(0x01000000u);
    autumn.advance(none, g, {0, 0, 0});
    ASSERT_EQ(autumn.particles.size(), 1u);
    EXPECT_EQ(autumn.particles[0].kind, ParticleKind::Leaf);
    EXPECT_EQ(autumn.particles[0].size, 35.0f);

    // Beyond 60000 units, at density 0 or with leaves off: no draw, and the
    // kicked-up petals stay while scatter is on.
    struct Case {
        const char* name;
        Point eye;
        uint16_t density;
        bool leaves;
    };
    // In the far case the lying leaf is 60001 units from the eye, still within the 100000 at which
    // lying petals go, so it stays while the canopy is already too far to shed.
    const Case idle[] = {
        {"far", {0, 60001, 0}, 200, true}, {"density 0", {0, 0, 0}, 0, true}, {"leaves off", {0, 0, 0}, 200, false}};
    for (const Case& k : idle) {
        SCOPED_TRACE(k.name);
        Graphics q = g;
        q.effects.leaf_density = k.density;
        q.effects.leaves = k.leaves;
        Contact d;
        d.canopies = {blossom};
        d.seed = before(0x01000000u);
        d.particles.push_back(lying);
        d.advance(none, q, k.eye);
        EXPECT_EQ(d.seed, before(0x01000000u));
        EXPECT_EQ(d.particles.size(), 1u);
    }
}

TEST(ContactEmitters, SparksTakeSixStepsEachOrFourWhenTheListIsFull) {
    const Point orange{1, 0.5f, 0};
    Contact c;
    c.seed = 12345;
    c.spark({10, -20, 30}, {0, -1, 0}, 100, orange);
    ASSERT_EQ(c.particles.size(), 24u);
    // The flash draws nothing, so the seed has moved by the sparks alone: 144 steps.
    EXPECT_EQ(c.seed, steps_from(12345, 6 * 24));
    // The first spark from its six draws.
    const uint32_t e = 12345, s1 = step(e), s2 = step(s1), s3 = step(s2), f = step(s3), m = step(step(f));
    const Particle& p = c.particles[0];
    const float a = 6.2831855f * u(s1);
    // Sideways speed runs from 22 to 110 and upward speed from 33 to 110, so no spark leaves level
    // or downwards when the direction is straight up.
    const float g = (0.2f + 0.8f * u(s2)) * 110;
    const float h = 0.3f + 0.7f * u(s3);
    EXPECT_EQ(p.kind, ParticleKind::Spark);
    // Floats are compared exactly, so the products must be formed in the same order as in the
    // emitter; regrouping them can change the last bit.
    EXPECT_EQ(p.velocity, (Point{std::cos(a) * g, -110 * h, std::sin(a) * g}));
    EXPECT_EQ(p.size, (u(f) + 0.6f) * 3);
    EXPECT_EQ(p.life, 0.35f + 0.3f * u(m));
    EXPECT_EQ(p.spin, 6.2831855f * u(step(f)));
    EXPECT_EQ(p.colour, orange);
    EXPECT_EQ(p.position, (Point{10, -20, 30}));
    EXPECT_EQ(p.origin, (Point{10, -20, 30}));
    ASSERT_EQ(c.flashes.size(), 1u);
    EXPECT_EQ(c.flashes[0].position, (Point{10, -20, 30}));

    // Full: every spark skipped with four steps taken; the flash still comes.
    Contact full;
    full.particles.resize(kParticles);
    full.seed = 12345;
    full.spark({0, 0, 0}, {0, -1, 0}, 100, orange);
    EXPECT_EQ(full.particles.size(), kParticles);
    // A spark without room stops after its size draw: 96 steps in place of 144.
    EXPECT_EQ(full.seed, steps_from(12345, 4 * 24));
    EXPECT_EQ(full.flashes.size(), 1u);

    // One place left: one spark of six steps, then 23 of four.
    Contact one;
    one.particles.resize(kParticles - 1);
    one.seed = 12345;
    one.spark({0, 0, 0}, {0, -1, 0}, 100, orange);
    EXPECT_EQ(one.particles.size(), kParticles);
    EXPECT_EQ(one.seed, steps_from(12345, 6 + 4 * 23));
}

TEST(ContactEmitters, SparkDensityGivesTheCountAndTheFlash) {
    struct Case {
        uint16_t density;
        size_t sparks, flashes;
    };
    // The count is density times 24 / 100, cut to a whole number: 4 gives 0.96 and no spark, 5
    // gives 1.2 and one, 600 would give 144 but stops at 120. Any density above zero still brings
    // a flash.
    const Case cases[] = {{0, 0, 0}, {4, 0, 1}, {5, 1, 1}, {100, 24, 1}, {300, 72, 1}, {600, 120, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.density);
        Contact c;
        c.seed = 99;
        c.spark({0, 0, 0}, {0, -1, 0}, k.density, {1, 1, 1});
        EXPECT_EQ(c.particles.size(), k.sparks);
        EXPECT_EQ(c.flashes.size(), k.flashes);
        EXPECT_EQ(c.seed, steps_from(99, int(6 * k.sparks)));
    }
}

TEST(ContactEmitters, SparksLeaveAlongTheirDirection) {
    Contact drawn;
    drawn.seed = 5;
    // Straight up is the direction in which the velocities are drawn, so this set is the unturned
    // reference. The same seed below makes spark i of each set comparable with spark i here.
    drawn.spark({0, 0, 0}, {0, -1, 0}, 300, {1, 1, 1});

    Contact down;
    down.seed = 5;
    down.spark({0, 0, 0}, {0, 1, 0}, 300, {1, 1, 1});
    ASSERT_EQ(down.particles.size(), drawn.particles.size());
    for (size_t i = 0; i < drawn.particles.size(); ++i) {
        const Point& v = drawn.particles[i].velocity;
        // Straight down is the one direction where the turn from straight up has no unique axis,
        // so the choice of Z is pinned here: x and y change sign and z stays.
        EXPECT_EQ(down.particles[i].velocity, (Point{-v[0], -v[1], v[2]})) << "half a turn about Z";
        EXPECT_GT(down.particles[i].velocity[1], 0.0f) << "flying down";
    }

    // Sideways: each velocity keeps its speed, and what went up goes along
    // the direction.
    const float r = std::sqrt(0.5f);
    // All four directions have length one, which the dot product below needs to read as a speed; r
    // makes the slanted ones so.
    for (const Point d : {Point{1, 0, 0}, Point{0, 0, -1}, Point{r, -r, 0}, Point{0, r, r}}) {
        Contact turned;
        turned.seed = 5;
        turned.spark({0, 0, 0}, d, 300, {1, 1, 1});
        for (size_t i = 0; i < drawn.particles.size(); ++i) {
            const Point& v = drawn.particles[i].velocity;
            const Point& w = turned.particles[i].velocity;
            // The speed along the new direction must equal the old upward speed, which is -v[1]
            // because up is negative y. Turning rounds, hence the tolerance.
            EXPECT_NEAR(w[0] * d[0] + w[1] * d[1] + w[2] * d[2], -v[1], 1e-3f);
            EXPECT_NEAR(std::hypot(w[0], w[1], w[2]), std::hypot(v[0], v[1], v[2]), 1e-3f);
        }
    }
}

TEST(ContactEmitters, FlashesKeepTheirSpacingWithinAnUpdateAndTheirCap) {
    Contact c;
    c.spark({0, 0, 0}, {0, -1, 0}, 100, {1, 1, 1});
    c.spark({300, 0, 0}, {0, -1, 0}, 100, {1, 1, 1});
    EXPECT_EQ(c.flashes.size(), 1u);
    c.spark({700, 0, 0}, {0, -1, 0}, 100, {1, 1, 1});
    EXPECT_EQ(c.flashes.size(), 2u);
    c.flash({600, 0, 0});
    EXPECT_EQ(c.flashes.size(), 2u) << "600 away refuses";
    // One update ages the flashes already there without ending them, so the next flash may stand
    // at the same point as an old one.
    c.advance(Surfaces{}, everything_on(), {0, 0, 0});
    c.flash({0, 0, 0});
    EXPECT_EQ(c.flashes.size(), 3u) << "older flashes do not count";
    // These lie 5000 apart, so spacing refuses none of them and only the cap can stop the list
    // growing.
    for (int i = 0; i < 10; ++i) c.flash({float(5000 * (i + 1)), 0, 0});
    EXPECT_EQ(c.flashes.size(), kFlashes);
}

TEST(ContactEmitters, ASplashThrowsTwelveDropletsAndRingsAtTheUnraisedPoint) {
    Contact c;
    c.seed = 4242;
    c.splash({100, -40, 7}, 2.0f);
    ASSERT_EQ(c.particles.size(), 12u);
    EXPECT_EQ(c.seed, steps_from(4242, 5 * 12));
    // Five draws a droplet, one fewer than a spark, because its life is a fixed 1.5 seconds.
    const uint32_t s1 = step(4242), s2 = step(s1), s3 = step(s2), f = step(s3), o = step(f);
    const Particle& p = c.particles[0];
    const float a = 6.2831855f * u(s1);
    const float g = 0.2f + 0.8f * u(s2);
    const float h = 0.3f + 0.7f * u(s3);
    const float k = 65.0f * 2.0f;
    EXPECT_EQ(p.kind, ParticleKind::Droplet);
    // Droplets start 8 units above the given point, at -48, while the ripple checked below stays
    // at -40.
    EXPECT_EQ(p.position, (Point{100, -48, 7}));
    EXPECT_EQ(p.velocity, (Point{std::cos(a) * g * k, -h * k, std::sin(a) * g * k}));
    EXPECT_EQ(p.colour, (Point{0.60f, 0.76f, 0.86f}));
    EXPECT_EQ(p.size, (u(f) + 0.6f) * 5);
    EXPECT_EQ(p.life, 1.5f);
    EXPECT_EQ(p.spin, 6.2831855f * u(o));
    EXPECT_EQ(c.ripples, (std::vector<Ripple>{{{100, -40, 7}, 0, 2.0f}}));

    Contact nearly;
    nearly.particles.resize(kParticles - 1);
    nearly.seed = 4242;
    nearly.splash({0, 0, 0}, 1.0f);
    EXPECT_EQ(nearly.particles.size(), kParticles);
    // The one droplet with room takes five steps and the other eleven take four each, 49 in all;
    // the ripple comes regardless.
    EXPECT_EQ(nearly.seed, steps_from(4242, 5 + 4 * 11));
    EXPECT_EQ(nearly.ripples.size(), 1u);

    Contact rings;
    rings.ripples.resize(kRipples);
    rings.splash({0, 0, 0}, 1.0f);
    rings.ripple({0, 0, 0}, 1.0f);
    EXPECT_EQ(rings.ripples.size(), kRipples);
}

TEST(ContactEmitters, BurstsKickUpAtMostOneHundredTwentyWithSixStepsEach) {
    struct Case {
        ParticleKind kind;
        size_t count, made;
        float base;
    };
    const Case cases[] = {{ParticleKind::Petal, 10, 10, 15}, {ParticleKind::Leaf, 500, 120, 30}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.count);
        Contact c;
        c.seed = 31;
        c.burst(k.kind, {0, 0, 0}, 20.0f, k.count, {0.5f, 0.4f, 0.1f});
        ASSERT_EQ(c.particles.size(), k.made);
        // The cap applies before any drawing: asking for 500 takes 720 steps for 120 leaves, and
        // the other 380 take none. This differs from a full list, where each particle asked for
        // still takes four.
        EXPECT_EQ(c.seed, steps_from(31, int(6 * k.made)));
        const uint32_t s1 = step(31), s2 = step(s1), s3 = step(s2), f = step(s3), f1 = step(f), m = step(f1);
        const Particle& p = c.particles[0];
        const float a = 6.2831855f * u(s1);
        const float g = (0.2f + 0.8f * u(s2)) * 20.0f;
        EXPECT_EQ(p.kind, k.kind);
        EXPECT_EQ(p.velocity, (Point{std::cos(a) * g, -(0.3f + 0.7f * u(s3)) * 20.0f, std::sin(a) * g}));
        EXPECT_EQ(p.size, (u(f) + 0.6f) * k.base);
        EXPECT_EQ(p.life, 35 + 25 * u(m));
        EXPECT_EQ(p.spin, 6.2831855f * u(f1));
    }
    Contact full;
    full.particles.resize(kParticles);
    full.seed = 31;
    full.burst(ParticleKind::Leaf, {0, 0, 0}, 20.0f, 7, {1, 1, 1});
    EXPECT_EQ(full.seed, steps_from(31, 4 * 7));
}

TEST(ContactState, ClearingKeepsTheCanopiesAndWeatherClearingKeepsTheOrder) {
    Contact c = morvek_test::busy_contact();
    // Drops snow, droplets, ripples and wet marks; what does not come from weather or water stays,
    // in its order and with the seed untouched.
    c.clear_weather();
    std::vector<ParticleKind> kinds;
    for (const Particle& p : c.particles) kinds.push_back(p.kind);
    EXPECT_EQ(kinds, (std::vector<ParticleKind>{ParticleKind::Petal, ParticleKind::Leaf, ParticleKind::Spark}));
    EXPECT_TRUE(c.ripples.empty());
    EXPECT_TRUE(c.wet_marks.empty());
    EXPECT_EQ(c.flashes.size(), 1u);
    EXPECT_EQ(c.seed, morvek_test::busy_contact().seed);

    c.clear();
    // A full clear also puts the seed and the counter back to their defaults, so only the canopies
    // are copied over.
    Contact fresh;
    fresh.canopies = morvek_test::busy_contact().canopies;
    EXPECT_EQ(c, fresh);
}

TEST(ContactState, PrewarmingRunsThirtyUpdatesASecond) {
    const Surfaces none;
    const Graphics g = everything_on();
    Contact warmed = morvek_test::busy_contact();
    Contact stepped = warmed;
    warmed.prewarm(none, g, {0, 0, 0}, 2);
    // Two seconds at thirty updates each. Comparing whole states catches a difference in the seed
    // as well as in the lists.
    for (int i = 0; i < 60; ++i) stepped.advance(none, g, {0, 0, 0});
    EXPECT_EQ(warmed, stepped);
    EXPECT_NE(warmed.seed, morvek_test::busy_contact().seed) << "the canopy drew every update";
}

TEST(ContactState, TheBinaryFormRoundTripsAndRefusesBadKindsBooleansAndEarlyEnds) {
    const Contact busy = morvek_test::busy_contact();
    const std::vector<uint8_t> bytes = morvek_assets::codec::encode(busy);
    const auto back = morvek_assets::codec::decode<Contact>(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, busy);
    // last_tick (2 bytes), the seed (5), the particle count: the first kind.
    ASSERT_EQ(bytes[8], 0);
    // Together with the check above this pins the two offsets patched below. If the layout or the
    // busy state changes, the test stops here instead of altering an unrelated byte.
    ASSERT_EQ(bytes.back(), 1) << "the canopy's blossom";
    // Each case changes a single byte and names the message expected: the five kinds are 0 to 4,
    // so 5 is the first bad one, and a boolean may only be 0 or 1.
    morvek_test::expect_refused<Contact>(bytes, {{"kind 5", 8, 5, "Unknown variant index 5"},
                                                 {"blossom 2", bytes.size() - 1, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<Contact>(bytes);

    // The capture writes the same bytes, each mark's list shared.
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(busy.capture(flat));
    EXPECT_EQ(flat.bytes(), bytes);
    // The log pins the order and the form of the capture calls: one shared list, for the wet
    // mark's vertices, among plain values.
    const std::vector<std::string> operations{"value", "value", "value", "value", "value", "shared_arc", "value",
                                              "value", "value", "value", "value", "value", "value"};
    EXPECT_EQ(flat.log(), operations);
}

TEST(ContactState, RewindFramesStoreAWetMarksVerticesOnce) {
    Contact c = morvek_test::busy_contact();
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(c.capture(frames));
    frames.next_frame();
    // Ageing the mark leaves its vertex list alone, so the second frame can refer to the list
    // already stored.
    c.advance(Surfaces{}, everything_on(), {0, 0, 0});
    const Contact copy = c;  // copies share the list too
    ASSERT_TRUE(copy.capture(frames));
    std::vector<std::string> shared;
    for (const std::string& op : frames.log())
        if (op == "shared" || op == "reference") shared.push_back(op);
    EXPECT_EQ(shared, std::vector<std::string>{"reference"});

    // A frame partly copied from the one before holds the same bytes.
    Contact m = morvek_test::busy_contact();
    morvek_test::MemoCapture memo;
    ASSERT_TRUE(m.capture(memo));
    memo.next_frame();
    m.advance(Surfaces{}, everything_on(), {0, 0, 0});
    ASSERT_TRUE(m.capture(memo));
    EXPECT_EQ(memo.bytes(), morvek_assets::codec::encode(m));
}

// 300 updates of a scripted mix: every emitter, leaves, droplets landing.
void scripted(Contact& c, const PlaneStage& stage, uint64_t from, uint64_t to) {
    Graphics g = everything_on();
    g.weather.mode = WeatherMode::Rain;
    g.weather.wind = 30;
    // Everything done in a step depends only on t and on the state, never on where the loop began.
    // That is why 0 to 150 followed by 150 to 300 must equal one run from 0 to 300.
    for (uint64_t t = from; t < to; ++t) {
        stage.advance(c, g);
        // The stage calls the update directly and does not go through begin_tick, so the counter,
        // which is part of the saved state, is set by hand.
        c.last_tick = t;
        // Runs from 0 to 880 in steps of 40, so every emitter starts on the near side of the wall
        // at 1000.
        const float x = float(t % 23) * 40.0f;
        if (t % 7 == 0) c.spark({x, -200, 0}, {0.6f, -0.8f, 0}, 150, {1, 0.64f, 0.2f});
        if (t % 11 == 0) c.splash({x, -60, 100}, 0.5f + float(t % 5) * 0.5f);
        // Even t kicks up petals and odd t leaves, so t 0 gives petals, 13 leaves and 26 petals
        // again.
        if (t % 13 == 0) c.burst(t % 2 ? ParticleKind::Leaf : ParticleKind::Petal, {0, -5, x}, 12.0f, 9, {1, 1, 1});
        if (t % 17 == 0) c.ripple({x, 0, x}, 1.0f);
    }
}

TEST(ContactState, AScriptedRunRepeatsAndARestoreContinuesIt) {
    PlaneStage stage;
    // A filled patch is needed for the landing droplets to leave marks; with an empty one the run
    // would never exercise them.
    stage.patch = patch(6);
    const auto start = [] {
        Contact c;
        c.canopies = {{{-300, -900, -300}, {300, -500, 300}, {1, 0.6f, 0.7f}, true},
                      {{700, -900, -300}, {900, -600, 300}, {0.8f, 0.4f, 0.1f}, false}};
        return c;
    };
    Contact first = start();
    scripted(first, stage, 0, 300);
    Contact second = start();
    scripted(second, stage, 0, 300);
    const auto bytes = morvek_assets::codec::encode(first);
    EXPECT_EQ(bytes, morvek_assets::codec::encode(second));
    // Guards against an empty success, since two runs that did nothing would also match. The last
    // spark comes at t 294, so its flash is only five updates old at the end and must still be
    // there.
    EXPECT_FALSE(first.particles.empty());
    EXPECT_FALSE(first.wet_marks.empty());
    EXPECT_FALSE(first.flashes.empty());

    Contact broken = start();
    scripted(broken, stage, 0, 150);
    morvek_test::FlatCapture frame;
    ASSERT_TRUE(broken.capture(frame));
    auto restored = morvek_assets::codec::decode<Contact>(frame.bytes());
    ASSERT_TRUE(restored) << restored.error();
    // The same stage can be reused because its recorded stamps and masks never feed back into an
    // update, and the patch stays the same.
    scripted(*restored, stage, 150, 300);
    // Equal bytes here mean the saved state holds all that later updates depend on; a value left
    // out would make the second half drift.
    EXPECT_EQ(morvek_assets::codec::encode(*restored), bytes);
}

}  // namespace contact_layer_test
