// The contact state drawn: wet marks, particles and ripples by their
// switches, shapes, fades and order; the impact bursts; the lights of
// flashes and sparks; and a lit frame of them on the GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "pc/visuals/contact/sparks.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/vertex_builder.h"

namespace contact_geometry_test {

using morvek_pc::render_effects::Geometry;
using morvek_pc::render_mesh::Vertex;
using morvek_pc::settings::effects::Effects;
using namespace morvek_pc::visuals::contact;
namespace rm = morvek_pc::render_mesh;

// The eye at (0, 0, 1000) looking down -Z, depth 0 to 1.
glm::mat4 camera() {
    // World up is -y, hence the up vector (0, -1, 0). The view is applied first, then the
    // projection. A point with z above 1000 lies behind the eye and draws nothing.
    return glm::perspectiveRH_ZO(glm::radians(60.0f), 1.0f, 10.0f, 100000.0f) *
           glm::lookAtRH(glm::vec3(0, 0, 1000), glm::vec3(0, 0, 0), glm::vec3(0, -1, 0));
}

// Previous, current and origin are one point, so the blend does not move the particle unless a
// test changes one of them.
Particle particle(ParticleKind kind, Point at, Point velocity = {0, 0, 0}, float size = 10, float life = 1) {
    Particle p;
    p.kind = kind;
    p.position = p.previous = p.origin = at;
    p.velocity = velocity;
    p.colour = {0.5f, 0.25f, 1.0f};
    p.size = size;
    p.life = life;
    return p;
}

// The four booleans go by position: sparks, splashes, scatter, leaves. The density is set as well
// because 0 hides impact bursts even with sparks on.
Effects switches(bool sparks, bool splashes, bool scatter, bool leaves) {
    Effects e;
    e.sparks = sparks;
    e.splashes = splashes;
    e.scatter = scatter;
    e.leaves = leaves;
    e.spark_density = 100;
    return e;
}

// One record of each kind in front of the eye: a wet mark of three
// vertices (flag bit 1 << 30 as its tag), then petal, leaf, snow, droplet
// and spark, and a ripple.
Contact one_of_each() {
    Contact c;
    Vertex mark;
    mark.flags = rm::WET_CONTACT | (1u << 30);
    mark.opacity = 0.8f;
    c.wet_marks.push_back(
        {std::make_shared<const std::vector<Vertex>>(std::vector<Vertex>(3, mark)), 10.0f});
    c.particles = {particle(ParticleKind::Petal, {-200, 0, 0}), particle(ParticleKind::Leaf, {-100, 0, 0}),
                   particle(ParticleKind::Snow, {0, 0, 0}), particle(ParticleKind::Droplet, {100, 0, 0}, {0, 5, 0}),
                   particle(ParticleKind::Spark, {200, 0, 0}, {5, 0, 0})};
    c.ripples.push_back({{0, 100, 0}, 0.2f, 1.0f});
    // Present to show that geometry() leaves flashes out: the expected counts with all switches on
    // add up to 237 with none for it. Bursts come from impact_geometry().
    c.flashes.push_back({{0, 0, 0}, 0});
    return c;
}

// Vertices by flags.
std::map<uint32_t, size_t> by_flags(const Geometry& g) {
    std::map<uint32_t, size_t> out;
    for (const Vertex& v : g.vertices) ++out[v.flags];
    return out;
}

// Petals, leaves and ripples share these flags, so a count under them is a sum: 12 for the petal,
// 12 for the leaf and 192 for the ripple.
constexpr uint32_t kLeafFlags = 2096;
constexpr uint32_t kSoft = 18480;
constexpr uint32_t kSparkFlags = 18992;
constexpr uint32_t kMarkFlags = rm::WET_CONTACT | (1u << 30);

TEST(ContactGeometry, SwitchesDecideWhatIsDrawnInOneBatch) {
    struct Case {
        const char* name;
        Effects effects;
        std::map<uint32_t, size_t> flags;
    };
    // Scatter alone brings everything but the spark, including the mark and the ripple that
    // splashes also brings. Splashes adds the droplet but no snow, and leaves only the petal and
    // the leaf.
    const Case cases[] = {
        {"all on", switches(true, true, true, true),
         {{kMarkFlags, 3}, {kLeafFlags, 24 + 192}, {kSoft, 12}, {kSparkFlags, 6}}},
        {"sparks alone", switches(true, false, false, false), {{kSparkFlags, 6}}},
        {"splashes alone", switches(false, true, false, false), {{kMarkFlags, 3}, {kLeafFlags, 192}, {kSoft, 6}}},
        {"leaves alone", switches(false, false, false, true), {{kLeafFlags, 24}}},
        {"scatter alone", switches(false, false, true, false),
         {{kMarkFlags, 3}, {kLeafFlags, 24 + 192}, {kSoft, 12}}},
        {"none", switches(false, false, false, false), {}},
    };
    const Contact c = one_of_each();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Geometry g = c.geometry(camera(), 0.5f, k.effects);
        EXPECT_EQ(by_flags(g), k.flags);
        // One batch comes back even with no vertices, here in the row "none" and below for an
        // empty Contact, so batches[0] can be read without asking first.
        ASSERT_EQ(g.batches.size(), 1u);
        EXPECT_EQ(g.batches[0].range.start, 0u);
        EXPECT_EQ(g.batches[0].range.end, g.vertices.size());
        EXPECT_EQ(g.batches[0].blend, 5);
    }
    // Order: the mark first, its opacity faded by (1 - 10 / 20)^2; the
    // ripple last.
    const Geometry all = c.geometry(camera(), 0.5f, switches(true, true, true, true));
    ASSERT_EQ(all.vertices.size(), 3u + 24 + 18 + 192);
    EXPECT_EQ(all.vertices[0].flags, kMarkFlags);
    EXPECT_FLOAT_EQ(all.vertices[0].opacity, 0.8f * 0.25f);
    EXPECT_EQ(all.vertices.back().normal, (Point{0, -1, 0}));
    EXPECT_EQ(all.vertices.back().color, (Point{0.5f, 0.69f, 0.8f}));
    EXPECT_EQ(Contact{}.geometry(camera(), 0, switches(true, true, true, true)).vertices.size(), 0u);
    EXPECT_EQ(Contact{}.geometry(camera(), 0, switches(true, true, true, true)).batches.size(), 1u);
}

TEST(ContactGeometry, QuadsFadeStretchAndFaceTheirWay) {
    Contact c;
    c.particles = {particle(ParticleKind::Droplet, {0, 0, 0}),
                   particle(ParticleKind::Spark, {0, 0, 0}, {10, 0, 0}, 2, 0.4f),
                   particle(ParticleKind::Snow, {0, 0, 0}, {0, 0, 0}, 4, 1.3f)};
    // The fade starts at half the life and runs to zero at its end: 0.3 / 0.4 = 0.75, and (1 -
    // 0.75) / 0.5 = 0.5. The snow's 0.26 / 1.3 = 0.2 is before the start, so it keeps its full
    // opacity.
    c.particles[1].age = 0.3f;   // 75 % of its life: half faded
    c.particles[2].age = 0.26f;  // 20 %: full
    const Geometry g = c.geometry(camera(), 1, switches(true, true, true, false));
    ASSERT_EQ(g.vertices.size(), 18u);
    // All three at one depth: find each by its flags and opacity.
    size_t still = 0, spark = 0, snow = 0;
    // Snow and droplet share their flags, so opacity tells them apart: full snow is 0.5 and a
    // droplet 0.8. The spark is picked out by its flags first, and the order of equal depths is
    // not relied on.
    for (size_t q = 0; q < 3; ++q) {
        const Vertex& first = g.vertices[6 * q];
        if (first.flags == kSparkFlags)
            spark = 6 * q;
        else if (first.opacity == 0.5f)
            snow = 6 * q;
        else
            still = 6 * q;
    }
    // A streak is laid along its velocity; with none it has no direction and must shrink to a
    // point at the particle's position.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(g.vertices[still + i].position, (Point{0, 0, 0})) << "no velocity: six coincident vertices";
        EXPECT_FLOAT_EQ(g.vertices[still + i].opacity, 0.8f);
    }
    EXPECT_FLOAT_EQ(g.vertices[spark].opacity, 0.8f * 0.5f);
    // The spark: 2 across (up and down the screen), 0.3 × 10 along x.
    EXPECT_EQ(g.vertices[spark].uv, (std::array<float, 2>{-1, -1}));
    EXPECT_NEAR(g.vertices[spark].position[0], -3, 1e-4);
    EXPECT_NEAR(std::fabs(g.vertices[spark].position[1]), 2, 1e-4);
    EXPECT_NEAR(g.vertices[spark + 4].position[0], 3, 1e-4);
    // The snow puff faces the camera: its corners lie in the plane z 0.
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(g.vertices[snow + i].position[2], 0, 1e-4);
    EXPECT_NEAR(std::fabs(g.vertices[snow].position[0]), 4, 1e-4);
    EXPECT_NEAR(std::fabs(g.vertices[snow].position[1]), 4, 1e-4);

    // Farthest first, by the current position.
    Contact two;
    two.particles = {particle(ParticleKind::Spark, {0, 0, -500}), particle(ParticleKind::Spark, {0, 0, -3000})};
    // Sorting by the previous position would put this one first, at 10000 from the eye against
    // 4000. At its current place it is 1500 away and must come second.
    two.particles[0].previous = {0, 0, -9000};
    const Geometry ordered = two.geometry(camera(), 1, switches(true, false, false, false));
    ASSERT_EQ(ordered.vertices.size(), 12u);
    EXPECT_EQ(ordered.vertices[0].position[2], -3000.0f);

    // Out of view: behind the eye.
    Contact behind;
    behind.particles = {particle(ParticleKind::Spark, {0, 0, 2000})};
    EXPECT_TRUE(behind.geometry(camera(), 1, switches(true, false, false, false)).vertices.empty());
}

TEST(ContactGeometry, LeavesFoldAndARestingOneLiesFlatButTurns) {
    Contact c;
    Particle resting = particle(ParticleKind::Leaf, {0, 0, 0}, {0, 0, 0}, 10, 40);
    // This holds the normal of the surface the leaf lies on, here straight up. The leaf's vertices
    // stay at y 0 or above it, which is negative y.
    resting.rest = Point{0, -1, 0};
    c.particles = {resting};
    const Geometry young = c.geometry(camera(), 1, switches(false, false, false, true));
    c.particles[0].age = 2;
    c.particles[0].previous = c.particles[0].position;
    const Geometry old = c.geometry(camera(), 1, switches(false, false, false, true));
    ASSERT_EQ(young.vertices.size(), 12u);
    ASSERT_EQ(old.vertices.size(), 12u);
    // The first vertex is the tip P0: on the surface's plane; the fold
    // lifts the middle by 0.12 × size (up is -y).
    EXPECT_NEAR(young.vertices[0].position[1], 0, 1e-4);
    // The fold at this vertex is 10 × 0.12 × 0.6 = 0.72 above the surface.
    EXPECT_NEAR(young.vertices[1].position[1], -10 * 0.12f * 0.6f, 1e-4);
    for (const Vertex& v : old.vertices) {
        EXPECT_EQ(v.normal, (Point{0, -1, 0}));
        EXPECT_EQ(v.flags, kLeafFlags);
        EXPECT_LE(v.position[1], 1e-4f);
    }
    EXPECT_NEAR(old.vertices[0].position[1], 0, 1e-4);
    EXPECT_GT(std::fabs(old.vertices[0].position[0] - young.vertices[0].position[0]), 1.0f) << "it turned";
    // The underside (v < 0) darker.
    EXPECT_FLOAT_EQ(young.vertices[1].color[0], 0.5f * 0.88f);
    EXPECT_FLOAT_EQ(young.vertices[2].color[0], 0.5f);
    // Fading over the last 8 seconds.
    c.particles[0].age = 36;
    EXPECT_FLOAT_EQ(c.geometry(camera(), 1, switches(false, false, false, true)).vertices[0].opacity, 0.5f);
}

TEST(ContactGeometry, ARippleEndsWhenItsBlendedAgeReachesItsLife) {
    Contact c;
    // An update lasts 1/30 s and the life is 1.2 s. Blend 0.5 adds about 0.017, and 1.19 becomes
    // 1.207, past the end although the stored age is not.
    c.ripples.push_back({{0, 0, 0}, 1.19f, 4.0f});
    EXPECT_EQ(c.geometry(camera(), 0, switches(false, true, false, false)).vertices.size(), 192u);
    EXPECT_TRUE(c.geometry(camera(), 0.5f, switches(false, true, false, false)).vertices.empty());
    // Its radius grows with age and strength: at age 0, 2 × 30, half-width 9.
    c.ripples[0].age = 0;
    const Geometry g = c.geometry(camera(), 0, switches(false, true, false, false));
    // The strength enters as its square root: 2 for a strength of 4, times 30 is 60.
    EXPECT_NEAR(g.vertices[0].position[0], 60 - 9, 1e-3);
    EXPECT_NEAR(g.vertices[2].position[0], 60 + 9, 1e-3);
    EXPECT_FLOAT_EQ(g.vertices[0].position[1], -3);
    EXPECT_FLOAT_EQ(g.vertices[0].opacity, 0.38f);
}

// The streaks of one flash: 7 patches and the halo.
std::vector<Vertex> burst(const std::vector<Flash>& flashes, size_t which, float blend = 0) {
    Contact c;
    c.flashes = flashes;
    const Geometry g = c.impact_geometry(camera(), blend, switches(true, false, false, false));
    EXPECT_EQ(g.batches.size(), 1u);
    EXPECT_EQ(g.batches[0].blend, 5);
    // A flash is 8 patches of 6 vertices. Slices are counted from the end: for two flashes and
    // index 1, the last 48. The check comes first since a flash that has gone leaves too few
    // vertices, and the iterators would then start before the beginning.
    if (g.vertices.size() < 48 * (which + 1)) return {};
    return {g.vertices.end() - 48 * std::ptrdiff_t(flashes.size() - which), g.vertices.end() -
                                                                               48 * std::ptrdiff_t(flashes.size() - which - 1)};
}

TEST(ImpactGeometry, BurstsKeepTheirSeedsShowForFourUpdatesAndGrow) {
    const Flash front{{0, 0, 0}, 0};
    const Flash other{{300, 0, 0}, 0};
    const Flash behind{{0, 0, 3000}, 0};
    Contact c;
    // The hidden flash stands first, so front has index 1 in the list but is the first one drawn.
    // The seed must follow the list, or a burst would change shape whenever another left the view.
    c.flashes = {behind, front};
    const Geometry hidden_first = c.impact_geometry(camera(), 0, switches(true, false, false, false));
    ASSERT_EQ(hidden_first.vertices.size(), 48u) << "the flash behind the eye draws nothing";
    const std::vector<Vertex> second = burst({other, front}, 1);
    ASSERT_EQ(second.size(), 48u);
    EXPECT_EQ(std::vector<Vertex>(hidden_first.vertices.begin(), hidden_first.vertices.end()), second)
        << "the seed of index 1 either way";
    EXPECT_NE(burst({front}, 0), second) << "index 0 has another seed";
    for (const Vertex& v : second) EXPECT_EQ(v.flags, kSoft | rm::UNLIT);
    EXPECT_EQ(second.back().color, (Point{2.5f, 2.4f, 2.0f}));

    // Four updates: at 30 × age + blend = 4 it is gone.
    for (int updates = 0; updates <= 4; ++updates) {
        const std::vector<Vertex> v = burst({{{0, 0, 0}, float(updates) / 30.0f}}, 0);
        EXPECT_EQ(v.size(), updates < 4 ? 48u : 0u) << updates;
        if (updates == 1) { EXPECT_NEAR(v[0].opacity, 0.75f * 0.75f, 1e-5); }
    }
    Effects none = switches(true, false, false, false);
    none.spark_density = 0;
    EXPECT_TRUE(c.impact_geometry(camera(), 0, none).vertices.empty());
    EXPECT_TRUE(c.impact_geometry(camera(), 0, switches(false, true, true, true)).vertices.empty());

    // A streak's far end moves out along the same direction.
    const std::vector<Vertex> early = burst({front}, 0, 0);
    // Same flash and seed, one update further on, so the direction must hold while the length
    // grows by a factor of 1.12.
    const std::vector<Vertex> later = burst({front}, 0, 1);
    for (size_t streak = 0; streak < 7; ++streak) {
        const auto tip = [&](const std::vector<Vertex>& v) {
            Point sum{0, 0, 0};
            // The corners that the patch's two triangles share are opposite ones, so counting them
            // twice still leaves the mean at the centre.
            for (size_t i = 0; i < 6; ++i)
                for (size_t a = 0; a < 3; ++a) sum[a] += v[6 * streak + i].position[a] / 6;
            return sum;  // the patch's centre, 0.45 × length along the streak
        };
        const Point a = tip(early);
        const Point b = tip(later);
        const float la = std::hypot(a[0], a[1]);
        const float lb = std::hypot(b[0], b[1]);
        EXPECT_NEAR(lb / la, 1.12f, 1e-4) << streak;
        EXPECT_NEAR(a[0] / la, b[0] / lb, 1e-4) << streak;
    }
}

TEST(ContactLights, FlashesDimAsTheyAgeAndSparksClusterIntoTwoLights) {
    Contact c;
    // 0.175 is half of the 0.35 s life, and (1 - 0.5)^2 = 0.25 of the fresh colour remains: 1.5,
    // 0.8 and 0.25 become 0.375, 0.2 and 0.0625.
    c.flashes = {{{1, 2, 3}, 0.175f}, {{4, 5, 6}, 0}};
    const std::vector<morvek_pc::lighting::Source> lights = c.lights();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].label, "Metal impact");
    EXPECT_EQ(lights[0].light.position, (Point{1, 2, 3}));
    EXPECT_NEAR(lights[0].light.color[0], 0.375f, 1e-6);
    EXPECT_NEAR(lights[0].light.color[1], 0.2f, 1e-6);
    EXPECT_NEAR(lights[0].light.color[2], 0.0625f, 1e-6);
    EXPECT_EQ(lights[0].light.radius, 3500.0f);
    EXPECT_EQ(lights[1].light.color, (Point{1.5f, 0.8f, 0.25f}));
    // Aged past 0.35 s by the update, a flash is gone with its light.
    morvek_pc::settings::Graphics g;
    g.effects.sparks = true;
    // Eleven updates of 1/30 s make 0.367 s, enough to end the fresh flash as well; ten would make
    // only 0.333.
    for (int i = 0; i < 11; ++i) c.advance({}, g, {0, 0, 0});
    EXPECT_TRUE(c.lights().empty());

    namespace sparks = morvek_pc::lighting::sparks;
    const auto spark = [](Point at, Point colour, float age = 0) {
        Particle p = particle(ParticleKind::Spark, at, {0, 0, 0}, 2, 1);
        p.colour = colour;
        p.age = age;
        return p;
    };
    Contact s;
    s.particles = {spark({0, 0, 0}, {10, 0, 0}), spark({500, 0, 0}, {0, 0, 30}),
                   particle(ParticleKind::Leaf, {0, 0, 0})};
    auto out = sparks::clusters(s.spark_lights(0.5f));
    ASSERT_EQ(out.size(), 1u) << "500 apart: one light";
    EXPECT_EQ(out[0].label, "Flying sparks");
    // Brightness 10 at 0 and 30 at 500: 500 × 30 / 40 = 375.
    EXPECT_NEAR(out[0].light.position[0], 375, 1e-3) << "weighted by brightness";
    EXPECT_NEAR(out[0].light.color[0], 1.0f / 3, 1e-6) << "colours add, divided by the largest";
    EXPECT_EQ(out[0].light.color[2], 1.0f);
    s.particles[1].position = s.particles[1].previous = {900, 0, 0};
    EXPECT_EQ(sparks::clusters(s.spark_lights(0.5f)).size(), 2u);
    // Far enough apart to stay three clusters, of brightness 1, 3 and 2. The two kept come
    // brightest first, and the one at 0 is dropped.
    s.particles = {spark({0, 0, 0}, {1, 0, 0}), spark({5000, 0, 0}, {3, 0, 0}), spark({9000, 0, 0}, {2, 0, 0})};
    out = sparks::clusters(s.spark_lights(0.5f));
    ASSERT_EQ(out.size(), 2u) << "the two brightest";
    EXPECT_EQ(out[0].light.position[0], 5000);
    EXPECT_EQ(out[1].light.position[0], 9000);
    // The fade over the second half of the life; α clamped.
    s.particles = {spark({0, 0, 0}, {1, 0, 0}, 0.4f)};
    // A spark lights with a tenth of its colour, and 0.4 of its life is before the fade. At 0.75
    // half is left, so 0.05.
    EXPECT_FLOAT_EQ(sparks::clusters(s.spark_lights(0)).at(0).light.color[0], 0.1f);
    s.particles = {spark({0, 0, 0}, {1, 0, 0}, 0.75f)};
    EXPECT_FLOAT_EQ(sparks::clusters(s.spark_lights(0)).at(0).light.color[0], 0.05f);
    s.particles = {spark({0, 0, 0}, {30, 15, 6})};
    s.particles[0].previous = {-100, 0, 0};
    out = sparks::clusters(s.spark_lights(1.3f));
    EXPECT_EQ(out.at(0).light.position[0], 0);
    // A tenth of (30, 15, 6) is (3, 1.5, 0.6), brought down by its largest channel to (1, 0.5,
    // 0.2). The 0.1 above was not raised to 1, so the division applies only to light brighter than
    // 1.
    EXPECT_NEAR(out[0].light.color[0], 1, 1e-6);
    EXPECT_NEAR(out[0].light.color[1], 0.5f, 1e-6);
    EXPECT_NEAR(out[0].light.color[2], 0.2f, 1e-6);
    EXPECT_EQ(sparks::clusters(s.spark_lights(-0.2f)).at(0).light.position[0], -100);
    // NaN counts as 0, so it does not reach the blended positions.
    EXPECT_EQ(s.spark_lights(std::nanf("")).fraction, 0.0f);
}

// ---------------------------------------------------------------------------
// Drawn

class GlContactFrame : public morvek_test::GlTest {};

TEST_F(GlContactFrame, SplashRingWetMarkAndFlashOnTheFloor) {
    using morvek_test::LitFrame;
    using morvek_test::Pixels;
    constexpr uint32_t kSize = 320;
    LitFrame frame(adapter(), {kSize, kSize}, morvek_test::stage_vram());
    const std::vector<Vertex> floor_vertices = morvek_test::synthetic_stage();
    auto stage = frame.renderer.upload(floor_vertices);
    const morvek_pc::visuals::surfaces::Surfaces surfaces = morvek_pc::visuals::surfaces::Surfaces::make(floor_vertices);
    const glm::mat4 view = morvek_test::stage_camera(1.0f);

    // On the floor (y 600): a wet mark left of centre, a ripple right of
    // it, a splash's droplets and a fresh flash above the ring.
    Contact c;
    const Point mark_at{-500, 600, 3000};
    std::vector<Vertex> mark = surfaces.project({Point{0, 0, 1}, 0.8f, mark_at, Point{0, -1, 0}, 300, 30, 0});
    ASSERT_FALSE(mark.empty());
    for (Vertex& v : mark) {
        // Any stain flag from the projection is taken off and the wet one put on, so that the
        // vertices are drawn as a wet mark. The other flags stay.
        v.flags = (v.flags & ~rm::STAIN) | rm::WET_CONTACT;
        v.normal = {0, -1, 0};
    }
    c.wet_marks.push_back({std::make_shared<const std::vector<Vertex>>(mark), 0});
    c.ripple({500, 600, 2500}, 3);
    c.ripples[0].age = 0.3f;
    c.splash({500, 600, 2500}, 1);
    // A splash adds a ripple of its own. Cutting the list to the first keeps the ring of strength
    // 3, whose radius is computed below; it has to come after splash().
    c.ripples.resize(1);
    for (Particle& p : c.particles) {
        // Two steps of velocity spread the droplets out from the splash point, and previous keeps
        // where they started, so each droplet has a path to be blended along.
        p.previous = p.position;
        for (size_t a = 0; a < 3; ++a) p.position[a] += 2 * p.velocity[a];
    }
    c.flashes.push_back({{0, 300, 4000}, 0});
    const Effects all = switches(true, true, true, true);
    // Blend 1 shows the droplets at their new places; the flash in the next call takes blend 0, so
    // it is drawn at its freshest.
    Geometry g = c.geometry(view, 1, all);
    g.append(c.impact_geometry(view, 0, all));
    auto effects = frame.renderer.upload_effects(g);
    const Pixels pixels = frame.draw(view, {{&stage}, {}, {}}, &effects);
    pixels.write_png("contact_effects_on_floor");

    Contact dry;
    auto nothing = frame.renderer.upload_effects(dry.geometry(view, 1, all));
    const Pixels plain = frame.draw(view, {{&stage}, {}, {}}, &nothing);
    plain.write_png("contact_effects_floor_alone");

    // World point to pixel: after the divide by w, x and y run from -1 to 1 across the view. y is
    // turned over because pixel rows count downwards.
    const auto project = [&](Point p) {
        const glm::vec4 clip = view * glm::vec4(p[0], p[1], p[2], 1);
        return std::pair<uint32_t, uint32_t>{uint32_t((clip.x / clip.w * 0.5f + 0.5f) * kSize),
                                             uint32_t((0.5f - clip.y / clip.w * 0.5f) * kSize)};
    };
    const auto brightness = [](const Pixels& p, std::pair<uint32_t, uint32_t> at) {
        const auto c = p.rgba(at.first, at.second);
        return int(c[0]) + c[1] + c[2];
    };
    // The wet mark darker than the dry floor.
    const auto wet_at = project(mark_at);
    EXPECT_LT(brightness(pixels, wet_at), brightness(plain, wet_at));
    // The ring brighter than the floor along its radius: the brightest
    // pixel near each of eight points of it.
    const float radius = std::sqrt(3.0f) * (550 * (0.3f + 1 / 30.0f) / 1.2f + 30);
    size_t brighter = 0;
    for (int k = 0; k < 8; ++k) {
        const float theta = float(k) * 0.7853982f;
        // 597 is the floor's 600 less the 3 by which a ripple is raised.
        const auto at = project({500 + radius * std::cos(theta), 597, 2500 + radius * std::sin(theta)});
        int drawn = 0, floor = 0;
        // A 3 by 3 search allows for rounding to whole pixels. Both frames get the same search, so
        // a bright spot of the floor cannot pass for the ring.
        for (uint32_t y = at.second - 1; y <= at.second + 1; ++y)
            for (uint32_t x = at.first - 1; x <= at.first + 1; ++x) {
                drawn = std::max(drawn, brightness(pixels, {x, y}));
                floor = std::max(floor, brightness(plain, {x, y}));
            }
        if (drawn > floor) ++brighter;
    }
    EXPECT_GE(brighter, 6u);
    // The halo brightest at its centre.
    const auto flash_at = project({0, 300, 4000});
    const auto beside = std::pair{flash_at.first + 6, flash_at.second + 6};
    EXPECT_GT(brightness(pixels, flash_at), brightness(pixels, beside));
    EXPECT_GT(brightness(pixels, flash_at), brightness(plain, flash_at));
}

}  // namespace contact_geometry_test
