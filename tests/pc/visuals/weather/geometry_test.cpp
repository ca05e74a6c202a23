// The weather's drawing: when there is a batch, the fades, the streak and
// flake quads, splash rings, the bolts and the far-to-near order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "pc/visuals/weather/weather.h"

namespace {

namespace weather = morvek_pc::visuals::weather;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::settings::weather::WeatherMode;
using weather::Particle;
using weather::Point;
using weather::Weather;
using Settings = morvek_pc::settings::weather::Weather;

// Expected on rain and snow vertices. Bolts differ: they carry UNLIT and leave out FOG.
constexpr uint32_t kFlags = rm::DOUBLE_SIDED | rm::FOG | rm::ALPHA | rm::SOFT;

// From the origin along +z, +Y down; the near plane, where the weather
// measures from, 10 ahead.
constexpr float kNear = 10;
// The up vector is (0, -1, 0) because +Y points down in this world. geometry() receives only the
// combined matrix, with no separate eye position or near distance.
glm::mat4 camera() {
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, -1, 0));
    return glm::perspectiveRH_ZO(glm::radians(60.0f), 4.0f / 3.0f, kNear, 400000.0f) * view;
}

// Weather::geometry compares this mode with the one stored in the Weather, so a test normally
// passes the same mode here and to with(). Fields not set here, runoff among them, keep their
// defaults.
Settings settings(WeatherMode mode) {
    Settings s;
    s.mode = mode;
    s.distance = 20;  // fades out from 16000 to 20000
    s.streaks = 100;
    return s;
}

// The particle lies on the view axis, so z alone sets its distance. previous equals position,
// which keeps it in place whatever blend factor geometry() is given. The downward speed of 400
// sets the streak's length.
Particle at(float z, float size = 4) {
    Particle p;
    p.position = {0, 0, z};
    p.previous = p.position;
    p.velocity = {0, 400, 0};
    p.size = size;
    p.life = 50;
    return p;
}

Weather with(WeatherMode mode, std::vector<Particle> particles) {
    Weather w;
    w.mode = mode;
    w.particles = std::move(particles);
    return w;
}

// Three ways to get no batch: modes that differ, clear weather, and a default Weather under
// Original. Once the modes agree on precipitation there is a batch, even if nothing in it is
// visible.
TEST(WeatherGeometry, NoBatchUnlessTheStoredAndSetModesAgreeAndPrecipitate) {
    const Weather rain = with(WeatherMode::Rain, {at(1000)});
    EXPECT_TRUE(rain.geometry(camera(), 1, settings(WeatherMode::Snow)).batches.empty()) << "not ticked since";
    EXPECT_TRUE(with(WeatherMode::Clear, {at(1000)}).geometry(camera(), 1, settings(WeatherMode::Clear)).batches.empty());
    EXPECT_TRUE(Weather{}.geometry(camera(), 1, settings(WeatherMode::Original)).batches.empty());

    // The particle is behind the camera and gives no vertices, yet the batch remains with the
    // empty range 0 to 0. Callers cannot take a batch as proof of something to draw.
    const auto nothing = with(WeatherMode::Rain, {at(-1000)}).geometry(camera(), 1, settings(WeatherMode::Rain));
    ASSERT_EQ(nothing.batches.size(), 1u) << "behind the camera";
    EXPECT_EQ(nothing.batches[0].range.start, 0u);
    EXPECT_EQ(nothing.batches[0].range.end, 0u);
    EXPECT_EQ(nothing.batches[0].blend, 5);

    const auto one = rain.geometry(camera(), 1, settings(WeatherMode::Rain));
    // One particle is one quad of two triangles, six vertices without an index list.
    ASSERT_EQ(one.vertices.size(), 6u);
    EXPECT_EQ(one.batches[0].range.end, 6u);
}

TEST(WeatherGeometry, TheNearAndFarFades) {
    struct Case {
        float z;
        float fade;
    };
    // The near fade runs from 60 to 560: at 310 it is (310 - 60) / 500 = 0.5. The far fade runs
    // from 16000 to 20000: at 18000 it is (20000 - 18000) / 4000 = 0.5.
    const Case cases[] = {{59, 0}, {60, 0}, {310, 0.5f}, {560, 1}, {10000, 1}, {18000, 0.5f}, {20000, 0}, {25000, 0}};
    for (const WeatherMode mode : {WeatherMode::Rain, WeatherMode::Snow}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << int(mode) << " at " << c.z);
            // Fades are measured from the near plane, not from the eye, so kNear is added to get
            // the world z.
            const auto g = with(mode, {at(kNear + c.z)}).geometry(camera(), 1, settings(mode));
            // The opacity of an unfaded particle. Rain at 310, for example, should come out as 0.5
            // * 0.34 = 0.17.
            const float opacity = mode == WeatherMode::Snow ? 0.65f : 0.34f;
            // A fully faded particle has to be left out altogether, not emitted with zero opacity.
            if (c.fade == 0) {
                EXPECT_TRUE(g.vertices.empty());
                continue;
            }
            ASSERT_EQ(g.vertices.size(), 6u);
            EXPECT_NEAR(g.vertices[0].opacity, c.fade * opacity, 1e-3f);
        }
    }
}

TEST(WeatherGeometry, AStreakEndsAtItsParticleAndAFlakeFacesTheCamera) {
    const auto rain = with(WeatherMode::Rain, {at(1000)}).geometry(camera(), 1, settings(WeatherMode::Rain));
    ASSERT_EQ(rain.vertices.size(), 6u);
    // Length 0.8 × 400, width the size (wider than 1000 × 0.0005).
    const float uvs[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}};
    // The corners form two triangles that share the diagonal from (1, -1) to (-1, 1).
    for (size_t i = 0; i < 6; ++i) {
        const rm::Vertex& v = rain.vertices[i];
        EXPECT_EQ(v.uv[0], uvs[i][0]);
        EXPECT_EQ(v.uv[1], uvs[i][1]);
        EXPECT_EQ(v.flags, kFlags);
        EXPECT_EQ(v.color, (Point{0.65f, 0.75f, 0.86f}));
        EXPECT_EQ(v.page, 0u);
        EXPECT_EQ(v.normal, (Point{}));
        // The size is a half width: size 4 puts the edges at x = -4 and 4. The distance-based
        // minimum would be only 0.5 here.
        EXPECT_NEAR(std::abs(v.position[0]), 4.0f, 1e-3f);
        // The end with v = 1 sits at the particle and the tail lies 0.8 * 400 = 320 above it,
        // which is negative because Y points down.
        EXPECT_NEAR(v.position[1], v.uv[1] < 0 ? -320.0f : 0.0f, 1e-3f);
    }
    // A flake ignores its velocity: size 10 gives a square reaching 10 to either side, with all
    // corners at the same depth.
    const auto snow = with(WeatherMode::Snow, {at(1000, 10)}).geometry(camera(), 1, settings(WeatherMode::Snow));
    ASSERT_EQ(snow.vertices.size(), 6u);
    for (const rm::Vertex& v : snow.vertices) {
        EXPECT_NEAR(std::abs(v.position[0]), 10.0f, 1e-3f);
        EXPECT_NEAR(std::abs(v.position[1]), 10.0f, 1e-3f);
        EXPECT_NEAR(v.position[2], 1000.0f, 1e-2f);
        EXPECT_EQ(v.color, (Point{0.8f, 0.84f, 0.9f}));
    }
}

// Blended quads have to be drawn from back to front, so the stored order 1000, 3000, 2000 must
// come out as 3000, 2000, 1000. With six vertices per flake, indices 0, 6 and 12 are the first
// corners of the three.
TEST(WeatherGeometry, ParticlesComeFarToNear) {
    const Weather w = with(WeatherMode::Snow, {at(1000), at(3000), at(2000)});
    const auto g = w.geometry(camera(), 1, settings(WeatherMode::Snow));
    ASSERT_EQ(g.vertices.size(), 18u);
    EXPECT_NEAR(g.vertices[0].position[2], 3000, 0.1f);
    EXPECT_NEAR(g.vertices[6].position[2], 2000, 0.1f);
    EXPECT_NEAR(g.vertices[12].position[2], 1000, 0.1f);
}

// One of each kind is set up: a falling particle, a drip, a splash and a bolt. Setting streaks to
// 0 must remove the first and the third and leave the others at full strength.
TEST(WeatherGeometry, NoStreaksKeepsRunoffAndBoltsOnly) {
    Weather w = with(WeatherMode::Rainstorm, {at(1000)});
    Particle drip = at(2000);
    w.drips = {drip};
    weather::Splash splash;
    splash.hit.point = {0, 200, 1500};
    splash.hit.normal = {0, -1, 0};
    w.splashes = {splash};
    // Age 3 is the peak of a flash, so with strength 1 the bolt is at its brightest.
    w.storm.flash = 3;
    w.storm.strength = 1;
    // A bolt segment is drawn as two quads, glow and core, so this single one gives 12 vertices.
    w.storm.segments = {{{0, -500, 5000}, {100, 500, 5000}}};
    Settings s = settings(WeatherMode::Rainstorm);
    s.lightning = 100;
    const auto all = w.geometry(camera(), 0, s);
    // Particle 6, drip 6, splash ring 48 and bolt 12, 72 in all.
    EXPECT_EQ(all.vertices.size(), 6u + 6u + 48u + 12u);
    s.streaks = 0;
    const auto bare = w.geometry(camera(), 0, s);
    ASSERT_EQ(bare.vertices.size(), 6u + 12u);
    EXPECT_EQ(bare.vertices[0].opacity, 0.55f) << "the drip, full strength";
    EXPECT_EQ(bare.vertices[6].flags & rm::UNLIT, rm::UNLIT) << "then the bolt";
    // With runoff off as well the drip goes too, and the 12 bolt vertices are what is left.
    s.runoff = false;
    EXPECT_EQ(w.geometry(camera(), 0, s).vertices.size(), 12u);
}

// A ring is 48 vertices, eight quads. It is placed from the splash's hit, so no particle is
// needed.
TEST(WeatherGeometry, SplashRingsGrowAndAtTheirLastAgeAreSkipped) {
    Weather w = with(WeatherMode::Rain, {});
    weather::Splash splash;
    splash.hit.point = {0, 200, 1500};
    splash.hit.normal = {0, -1, 0};
    w.splashes = {splash};
    const Settings s = settings(WeatherMode::Rain);
    const auto young = w.geometry(camera(), 0, s);
    ASSERT_EQ(young.vertices.size(), 48u);
    EXPECT_NEAR(young.vertices[0].opacity, 0.3f, 1e-6f);
    EXPECT_EQ(young.vertices[0].color, (Point{0.55f, 0.65f, 0.78f}));
    // Rising 8 above the ground (−Y), 8 out.
    for (const rm::Vertex& v : young.vertices) EXPECT_NEAR(v.position[1], 200 - 8, 3.01f);
    // At age 13 and blend 1 the ring is at its end and gives no vertices, but as with hidden
    // particles the batch stays.
    w.splashes[0].age = 13;
    const auto last = w.geometry(camera(), 1, s);
    ASSERT_EQ(last.batches.size(), 1u);
    EXPECT_TRUE(last.vertices.empty());
}

}  // namespace
