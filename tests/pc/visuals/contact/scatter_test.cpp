// Footfalls and landings told from the actors' positions, and what each
// kicks up from the ground: snow, droplets and rings, petals and leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "pc/settings/graphics.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/contact/update.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/weather/weather.h"
#include "tests/support/vertex_builder.h"

namespace contact_scatter_test {

using morvek_pc::settings::Graphics;
using morvek_pc::visuals::surfaces::Surfaces;
using morvek_pc::visuals::weather::WeatherSample;
using Sample = WeatherSample;
using namespace morvek_pc::visuals::contact;
namespace render_mesh = morvek_pc::render_mesh;

// Advances the random generator n times, modulo 2^32 by the cast back to 32 bits. Comparing a
// final seed with this tells how many draws were made, even for particles that were never stored.
uint32_t steps_from(uint32_t x, int n) {
    for (int i = 0; i < n; ++i) x = uint32_t(1664525ull * x + 1013904223ull);
    return x;
}

// Regions along x: a steep slope about x -10,000, the open floor (y 0)
// from -8,000 to 8,000, a roof 2,000 above the floor about x 10,000, and
// water 50 above the floor from 16,000 to 20,000.
constexpr float kSlopeX = -10000;
constexpr float kOpenX = 0;
constexpr float kRoofX = 10000;
constexpr float kWaterX = 18000;

// Built on the first call and then shared. Up is negative y, so the roof at -2,000 hangs above the
// floor at 0.
const Surfaces& stage() {
    static const Surfaces s = [] {
        morvek_test::VertexBuilder b;
        b.quad({-20000, 0, -20000}, {20000, 0, -20000}, {20000, 0, 40000}, {-20000, 0, 40000});
        b.quad({8000, -2000, -20000}, {12000, -2000, -20000}, {12000, -2000, 40000}, {8000, -2000, 40000});
        // y = -2 (x + 12,000): its normal's y is about -0.447.
        b.quad({-12000, 0, -20000}, {-8000, -8000, -20000}, {-8000, -8000, 40000}, {-12000, 0, 40000});
        b.flags(render_mesh::WATER);
        b.quad({16000, -50, -20000}, {20000, -50, -20000}, {20000, -50, 40000}, {16000, -50, 40000});
        return Surfaces::make(b.build());
    }();
    return s;
}

// Actors are followed only within a distance of this point: the walk at x 18,000 is followed, the
// actor at x 40,000 is not.
constexpr Point kEye{0, -1000, 0};

Graphics scatter_on() {
    Graphics g;
    g.effects.scatter = true;
    return g;
}

// The two lists run in parallel: updates[i] is when found[i] came, so two contacts in one update
// would repeat the number.
struct Footfalls {
    std::vector<size_t> updates;  // when, counted from the first sample
    std::vector<steps::Contact> found;
};

// One actor's positions update by update, key 7, through the tracker.
Footfalls walk(const std::vector<steps::Actor>& samples, steps::Tracker& tracker) {
    Footfalls out;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Each sample is passed as the whole actor list of one update. What is remembered between
        // updates is in the tracker, so one tracker must serve the whole walk.
        const std::vector<steps::Contact> found = steps::track(tracker, std::span(&samples[i], 1), stage(), kEye);
        for (const steps::Contact& c : found) {
            out.updates.push_back(i);
            out.found.push_back(c);
        }
    }
    return out;
}

steps::Actor at(float x, float y, float z, bool airborne = false) { return {7, {x, y, z}, airborne, true}; }

// Returns updates + 1 samples, the first being the start point, so index i is reached after i
// moves.
std::vector<steps::Actor> straight(float x, float z0, float step, size_t updates, float y = 0) {
    std::vector<steps::Actor> out;
    for (size_t i = 0; i <= updates; ++i) out.push_back(at(x, y, z0 + step * float(i)));
    return out;
}

// A footfall after 13 updates of 40 means that the stride ends beyond 480 and by 520. The count
// then goes back to 0, which puts the next at 26. The feet land 100 to either side of the path in
// turn.
TEST(FootstepTracker, FootfallsLandingsAndJumpsByTheActorsMotion) {
    struct Case {
        const char* name;
        std::vector<steps::Actor> samples;
        std::vector<size_t> updates;
        std::vector<float> strengths;
        std::vector<float> xs;  // of the ground hit: the foot's side
    };
    // A fall raises y. The airborne drops are 300, 300, 150 and 350; the final 400 ends on the
    // ground and is not part of the largest drop.
    std::vector<steps::Actor> fall = {at(kOpenX, -1500, 0, true), at(kOpenX, -1200, 0, true),
                                      at(kOpenX, -900, 0, true),  at(kOpenX, -750, 0, true),
                                      at(kOpenX, -400, 0, true),  at(kOpenX, 0, 0)};
    std::vector<steps::Actor> gentle = {at(kOpenX, -600, 0, true), at(kOpenX, -400, 0, true),
                                        at(kOpenX, -200, 0, true), at(kOpenX, 0, 0)};
    // Eleven samples reach z 400, then the walk goes on from 5,400 at index 11. Counting anew from
    // there, 13 moves make 520 at index 24. Had the 400 been kept, three more moves would have
    // reached 520 at index 14.
    std::vector<steps::Actor> teleport = straight(kOpenX, 0, 40, 10);
    for (const steps::Actor& a : straight(kOpenX, 5400, 40, 13)) teleport.push_back(a);
    const std::vector<steps::Actor> water = straight(kWaterX, 0, 40, 13);
    const Case cases[] = {
        {"walking 40 an update", straight(kOpenX, 0, 40, 26), {13, 26}, {0.85f, 0.85f}, {100, -100}},
        {"a fall with a largest drop of 350", fall, {5}, {4.0f}, {0}},
        {"a fall with a largest drop of 200", gentle, {3}, {3.5f}, {0}},
        {"a 5,400 jump restarts the count", teleport, {24}, {0.85f}, {100}},
        {"a steep slope gives none", straight(kSlopeX, 0, 40, 26, -4000), {}, {}, {}},
        {"water is walked through to the floor", water, {13}, {0.85f}, {kWaterX + 100}},
        {"the first sample alone", straight(kOpenX, 0, 40, 0), {}, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new tracker for each case, as a kept one would carry over the distance and the next
        // foot, and the first step must come out at +100.
        steps::Tracker tracker;
        const Footfalls f = walk(k.samples, tracker);
        EXPECT_EQ(f.updates, k.updates);
        ASSERT_EQ(f.found.size(), k.strengths.size());
        for (size_t i = 0; i < f.found.size(); ++i) {
            EXPECT_FLOAT_EQ(f.found[i].strength, k.strengths[i]);
            EXPECT_FLOAT_EQ(f.found[i].hit.point[0], k.xs[i]);
            EXPECT_FLOAT_EQ(f.found[i].hit.point[1], 0.0f) << "the floor, not the water";
            EXPECT_FLOAT_EQ(f.found[i].hit.normal[1], -1.0f);
        }
    }
}

TEST(FootstepTracker, EntriesFollowTheActorsListAndSkipTheInactiveAndFar) {
    steps::Tracker tracker;
    std::vector<steps::Actor> actors = {{1, {0, 0, 0}, false, true},
                                        {2, {0, 0, 0}, false, false},
                                        {3, {40000, 0, 0}, false, true}};
    EXPECT_TRUE(steps::track(tracker, actors, stage(), kEye).empty());
    ASSERT_EQ(tracker.actors.size(), 1u) << "the inactive and the far are not tracked";
    EXPECT_TRUE(tracker.actors.contains(1));
    const steps::Previous first = tracker.actors.at(1);
    EXPECT_EQ(first.position, (Point{0, 0, 0}));
    EXPECT_FALSE(first.airborne);

    // Inactive, it stays as it was; gone from the list, it goes.
    actors[0].active = false;
    // Moved by 400 while inactive, so the comparison below would fail if the tracker took in the
    // new position.
    actors[0].position = {0, 0, 400};
    steps::track(tracker, actors, stage(), kEye);
    EXPECT_EQ(tracker.actors.at(1), first);
    actors.erase(actors.begin());
    steps::track(tracker, actors, stage(), kEye);
    EXPECT_TRUE(tracker.actors.empty());

    // Standing still: a landing puts the foot under the actor.
    steps::Tracker still;
    const std::vector<steps::Actor> landing = {at(500, -300, 200, true), at(500, 0, 200)};
    const Footfalls f = walk(landing, still);
    ASSERT_EQ(f.found.size(), 1u);
    EXPECT_EQ(f.found[0].hit.point, (Point{500, 0, 200}));
}

// Makes a contact on the level floor without the tracker, so the scatter can be tested by itself.
// Strength 1 leaves the counts unscaled: 6 for snow, 4 for droplets.
steps::Contact footfall(float x, float z, float strength = 1.0f) {
    steps::Contact c;
    c.hit.point = {x, 0, z};
    c.hit.normal = {0, -1, 0};
    c.strength = strength;
    return c;
}

size_t count(const Contact& c, ParticleKind kind) {
    return size_t(std::count_if(c.particles.begin(), c.particles.end(),
                                [&](const Particle& p) { return p.kind == kind; }));
}

TEST(GroundScatter, SnowDropletsAndRingsByWeatherAndShelter) {
    struct Case {
        const char* name;
        float x;
        Sample sample;
        size_t snow, droplets;
        std::optional<float> ring;
    };
    Sample snowy;
    snowy.snow = 0.5f;
    Sample wet;
    // A trace of 0.01 does not count as snow: droplets and a ring still come. At 0.04, in the case
    // of both, snow takes over and they are gone.
    wet.snow = 0.01f;
    wet.puddles = 0.05f;
    wet.wetness = 0.3f;
    Sample damp = wet;
    damp.wetness = 0.2f;
    Sample both = wet;
    both.snow = 0.04f;
    const Case cases[] = {
        {"snow in the open", kOpenX, snowy, 6, 0, std::nullopt},
        {"snow under the roof", kRoofX, snowy, 0, 0, std::nullopt},
        {"puddles in the open", kOpenX, wet, 0, 4, 0.6f},
        {"puddles under the roof", kRoofX, wet, 0, 0, std::nullopt},
        {"too little wetness", kOpenX, damp, 0, 0, std::nullopt},
        {"snow over puddles", kOpenX, both, 6, 0, std::nullopt},
        {"dry", kOpenX, Sample{}, 0, 0, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Contact c;
        c.seed = 99;
        update::ground(c, footfall(k.x, 0), stage(), scatter_on(), k.sample);
        EXPECT_EQ(count(c, ParticleKind::Snow), k.snow);
        EXPECT_EQ(count(c, ParticleKind::Droplet), k.droplets);
        EXPECT_EQ(c.particles.size(), k.snow + k.droplets);
        // Each particle draws five random numbers and the ring none: four droplets advance the
        // seed by 20 steps, and a dry footfall leaves it at 99.
        EXPECT_EQ(c.seed, steps_from(99, 5 * int(c.particles.size())));
        ASSERT_EQ(c.ripples.size(), k.ring ? 1u : 0u);
        if (k.ring) {
            EXPECT_FLOAT_EQ(c.ripples[0].strength, *k.ring);
            EXPECT_EQ(c.ripples[0].position, (Point{k.x, 0, 0}));
        }
        for (const Particle& p : c.particles) {
            const bool snow = p.kind == ParticleKind::Snow;
            EXPECT_EQ(p.position, (Point{k.x, snow ? -15.0f : -8.0f, 0}));
            EXPECT_EQ(p.life, snow ? 1.3f : 1.5f);
            // Both ranges are 0.6 to 1.6 times a base size, 12 for snow and 5 for droplets, with
            // the upper end left out.
            EXPECT_GE(p.size, snow ? 7.2f : 3.0f);
            EXPECT_LT(p.size, snow ? 19.2f : 8.0f);
            EXPECT_LT(p.velocity[1], 0.0f) << "thrown up";
        }
    }
}

TEST(GroundScatter, AFullListStillTakesFourStepsAParticle) {
    Contact c;
    c.particles.resize(kParticles - 1);
    c.seed = 5;
    Sample snowy;
    snowy.snow = 1;
    update::ground(c, footfall(kOpenX, 0, 1.0f), stage(), scatter_on(), snowy);
    EXPECT_EQ(c.particles.size(), kParticles);
    // Six particles are thrown but only one fits. It takes 5 steps and the other five take 4 each,
    // 25 in all, so the seed moves on even when nothing is stored.
    EXPECT_EQ(c.seed, steps_from(5, 5 + 5 * 4));
}

TEST(GroundScatter, RestingLeavesNearTheFootFlyUp) {
    Contact c;
    Particle near;
    near.kind = ParticleKind::Leaf;
    near.position = {600, 0, 0};
    near.rest = Point{0, -1, 0};
    near.age = 3;
    near.life = 40;
    Particle far = near;
    far.position = {0, 0, 800};
    Particle falling = near;
    falling.rest.reset();
    falling.velocity = {1, 2, 3};
    c.particles = {near, far, falling};
    update::ground(c, footfall(0, 0), stage(), scatter_on(), Sample{});
    EXPECT_FALSE(c.particles[0].rest);
    // Straight away from the foot at 20, here along +x, and 18 up. Age and life are kept, so the
    // kick does not lengthen the leaf's time.
    EXPECT_EQ(c.particles[0].velocity, (Point{20, -18, 0}));
    EXPECT_EQ(c.particles[0].age, 3.0f);
    EXPECT_EQ(c.particles[0].life, 40.0f);
    EXPECT_EQ(c.particles[1], far) << "800 away it stays";
    EXPECT_EQ(c.particles[2], falling) << "only resting ones are kicked";
}

TEST(GroundScatter, PetalsUnderABlossomCanopyLeavesUnderAnother) {
    const foliage::Canopy blossom{{-500, -3000, -500}, {500, -1000, 500}, {1, 0.8f, 0.9f}, true};
    const foliage::Canopy autumn{{1000, -3000, -500}, {3000, -1000, 500}, {0.8f, 0.4f, 0.1f}, false};
    // Spans y 100 to 900, lower than the foot at 0, so it is passed over although it comes first
    // in the list and covers x 0.
    const foliage::Canopy above_the_foot{{-500, 100, -500}, {500, 900, 500}, {0, 1, 0}, false};
    struct Case {
        const char* name;
        float x;
        ParticleKind kind;
        float base;
        Point colour;
    };
    // At x 850 the foot is 350 outside the blossom's box and 150 outside the autumn tree's, but
    // 850 from the blossom's centre against 1,150 from the other's. The nearer centre wins, not
    // the first in the list.
    const Case cases[] = {
        {"under the blossom", 0, ParticleKind::Petal, 15, blossom.colour},
        {"under the autumn tree", 2000, ParticleKind::Leaf, 30, autumn.colour},
        {"in both widened boxes, the later one nearer", 850, ParticleKind::Petal, 15, blossom.colour},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Contact c;
        c.canopies = {above_the_foot, autumn, blossom};
        update::ground(c, footfall(k.x, 0, 1.5f), stage(), scatter_on(), Sample{});
        // 3 × 1.5 is 4.5, and the fraction is dropped.
        ASSERT_EQ(c.particles.size(), 4u) << "3 × strength";
        for (const Particle& p : c.particles) {
            EXPECT_EQ(p.kind, k.kind);
            EXPECT_EQ(p.colour, k.colour);
            EXPECT_EQ(p.position, (Point{k.x, -12, 0}));
            EXPECT_GE(p.size, 0.6f * k.base);
            EXPECT_LT(p.size, 1.6f * k.base);
        }
    }
    Contact outside;
    outside.canopies = {blossom, autumn};
    update::ground(outside, footfall(5000, 0), stage(), scatter_on(), Sample{});
    EXPECT_TRUE(outside.particles.empty());
}

TEST(GroundScatter, TheScatterSwitchDecidesWhetherTheTrackerRuns) {
    Sample snowy;
    snowy.snow = 0.5f;
    // Fourteen samples make 13 moves of 40, so the one footfall comes with the last sample.
    const std::vector<steps::Actor> samples = straight(kOpenX, 0, 40, 13);
    Graphics off;
    Contact idle;
    for (const steps::Actor& a : samples) idle.scatter(std::span(&a, 1), stage(), off, snowy, kEye);
    EXPECT_EQ(idle, Contact{});

    Contact c;
    for (const steps::Actor& a : samples) c.scatter(std::span(&a, 1), stage(), scatter_on(), snowy, kEye);
    // 6 × 0.85 is 5.1, cut to 5.
    EXPECT_EQ(count(c, ParticleKind::Snow), 5u) << "one footfall of strength 0.85";
    EXPECT_EQ(c.steps.actors.size(), 1u);
    // The footfall at 520 has just reset the distance and changed the side, so the next foot would
    // land at -100, as in the walking case.
    EXPECT_EQ(c.steps.actors.at(7).travelled, 0.0f);
    EXPECT_TRUE(c.steps.actors.at(7).side);
}

}  // namespace contact_scatter_test
