// Roof runoff: runners sliding off roof edges as drips, the eaves they find,
// eave drips at their interval and the sheet probes' draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/visuals/weather/weather.h"
#include "tests/support/weather_stages.h"

namespace {

namespace weather = morvek_pc::visuals::weather;
using morvek_pc::settings::weather::WeatherMode;
using weather::Hit;
using weather::Particle;
using weather::Point;
using weather::Weather;
using weather::runoff::Eave;
using Settings = morvek_pc::settings::weather::Weather;
using namespace weather_stages;

// Straight down, as +Y is down, with no sideways part, matching the wind of 0 in runoff().
constexpr Point kFall{0, 1, 0};

// Quality sets the number of sheet probes per update: 4 at 0, 8 at 1 and 12 at 2. The lowest keeps
// random extra runners rare in tests that place their own.
Settings runoff() {
    Settings s;
    s.mode = WeatherMode::Rain;
    s.amount = 100;
    s.runoff = true;
    s.runoff_amount = 100;
    s.wind = 0;
    s.quality = 0;
    return s;
}

Weather raining() {
    Weather w;
    w.mode = WeatherMode::Rain;
    return w;
}

// A runner on the roof surface under (x, z), as a probe would start it.
Particle runner(const Surfaces& stage, float x, float z) {
    // The cast goes downwards, from y = -3000 to 1000, so it meets the roof from above.
    const std::optional<Hit> hit = stage.cast({x, -3000, z}, {x, 1000, z});
    EXPECT_TRUE(hit);
    const Point& n = hit->normal;
    Particle p;
    // A set hit is what marks a drip entry as a runner still on a surface; a falling drip has
    // none. The counts in these tests rely on it.
    p.hit = hit;
    // The start is lifted 5 along the normal, clear of the surface.
    p.position = {hit->point[0] + 5 * n[0], hit->point[1] + 5 * n[1], hit->point[2] + 5 * n[2]};
    p.previous = p.position;
    // This is the downward direction with its part along the normal removed, times 65, so the
    // runner slides along the roof. For a normal of (0.5, -0.866, 0) it gives about (28.1, 16.3,
    // 0): downhill towards +x.
    p.velocity = {65 * -n[0] * n[1], 65 * (1 - n[1] * n[1]), 65 * -n[2] * n[1]};
    p.size = 5;
    p.life = 180;
    return p;
}

// Runs the runoff step until no runner is left; returns whether any runner
// became a drip on the way.
bool run_off(Weather& w, const Surfaces& stage, const Settings& s, std::vector<Hit>& hits) {
    bool dripped = false;
    for (int i = 0; i < 40; ++i) {
        // Runners and falling drips share w.drips, so runners are counted by their hit before and
        // after the step.
        const size_t runners_before = std::count_if(w.drips.begin(), w.drips.end(), [](auto& p) { return p.hit; });
        w.update_runoff(kEye, stage, s, kFall, hits);
        const size_t runners = std::count_if(w.drips.begin(), w.drips.end(), [](auto& p) { return p.hit; });
        // A runner that vanishes also lowers the count, so the list must still hold something for
        // this to count as a drip.
        if (runners < runners_before && !w.drips.empty()) dripped = true;
        // Stops as soon as the last runner is gone, which leaves drips still falling in w.drips
        // for the caller to follow.
        if (runners == 0) break;
    }
    return dripped;
}

TEST(WeatherRunoff, ARunnerOffTheOpenEdgeDripsAndMakesAnEaveNoneOverTheBalcony) {
    const Surfaces stage = roofs();
    Weather w = raining();
    // One runner on either side of the roof: x = 1500 leads to the open edge, x = -1500 to the
    // side over the balcony.
    w.drips = {runner(stage, 1500, 0), runner(stage, -1500, 0)};
    std::vector<Hit> hits;
    EXPECT_TRUE(run_off(w, stage, runoff(), hits));
    ASSERT_EQ(w.eaves.size(), 1u) << "the balcony side makes none";
    const Eave& eave = w.eaves[0];
    // The eave must lie just past the roof's edge, and its velocity must point outwards so that
    // later drips fall clear of the roof.
    EXPECT_GT(eave.position[0], 1732.0f);
    EXPECT_LT(eave.position[0], 1900.0f);
    EXPECT_GT(eave.velocity[0], 0.0f);
    // Both drips land, on the floor and on the balcony, as new hits.
    for (int i = 0; i < 60 && !w.drips.empty(); ++i) w.update_runoff(kEye, stage, runoff(), kFall, hits);
    // At least two, not exactly two, because the new eave and the sheet probes may add landings of
    // their own.
    ASSERT_GE(hits.size(), 2u);
    bool floor = false, balcony = false;
    for (const Hit& h : hits) {
        // The floor is at y = 0 and the balcony 100 above it, at y = -100.
        floor = floor || std::abs(h.point[1]) < 0.01f;
        balcony = balcony || std::abs(h.point[1] + 100) < 0.01f;
    }
    EXPECT_TRUE(floor && balcony);
}

TEST(WeatherRunoff, EdgesCloserThan250GiveOneEaveAndThe97thIsDropped) {
    const Surfaces stage = roofs();
    Weather w = raining();
    // The two runners leave the same edge 200 apart in z, within the 250 at which a second eave is
    // refused.
    w.drips = {runner(stage, 1500, 0), runner(stage, 1500, 200)};
    std::vector<Hit> hits;
    run_off(w, stage, runoff(), hits);
    EXPECT_EQ(w.eaves.size(), 1u);

    Weather full = raining();
    // The 96 eaves form a grid 400 apart, far from the edge at x = 1732, so the newcomer is
    // refused for lack of room and not for being close to another. Their timers of 100 outlast the
    // at most 40 updates of run_off, so none of them drips meanwhile.
    for (int i = 0; i < 96; ++i)
        full.eaves.push_back({{-6000.0f + float(i % 12) * 400.0f, -500, 3000.0f + float(i / 12) * 400.0f}, {}, 100});
    const std::vector<Eave> before = full.eaves;
    full.drips = {runner(stage, 1500, 0)};
    run_off(full, stage, runoff(), hits);
    EXPECT_EQ(full.eaves.size(), 96u);
    // The last entry keeps its position: a full list drops the new eave and does not overwrite an
    // old one.
    EXPECT_EQ(full.eaves[95].position, before[95].position);
}

TEST(WeatherRunoff, ARunnerOntoFlatGroundVanishes) {
    const Surfaces stage = roofs();
    Weather w = raining();
    Particle p = runner(stage, 1500, 0);
    // The runner is moved 5 above the flat floor but keeps its hit from the roof. The step must
    // notice the level ground and remove it without a drip, a landing or an eave.
    p.position = {5000, -5, 0};
    w.drips = {p};
    std::vector<Hit> hits;
    w.update_runoff(kEye, stage, runoff(), kFall, hits);
    EXPECT_TRUE(w.drips.empty());
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(w.eaves.empty());
}

// A timer of 0 or 1 drips in this update and starts again; a timer of 2 only counts down to 1.
// Soaked roofs drip every 8 updates and half the rate doubles that to 16. With a rate of 0 the
// timer still runs down to 0 but no drip follows.
TEST(WeatherRunoff, EavesDripEvery266UpdatesWhenDryAndNeverWithoutRate) {
    const Surfaces stage = open_floor();
    struct Case {
        const char* name;
        uint16_t amount;
        float wet;
        uint16_t timer;
        size_t drips;
        uint16_t after;
    };
    const Case cases[] = {
        {"dry", 100, 0, 0, 1, 266},
        {"dry, timer at 1", 100, 0, 1, 1, 266},
        {"dry, waiting", 100, 0, 2, 0, 1},
        {"soaked", 100, 1, 0, 1, 8},
        {"half the rate, soaked", 50, 1, 0, 1, 16},
        {"no rate", 0, 1, 0, 0, 0},
        {"no rate, counting down", 0, 1, 5, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = runoff();
        s.amount = c.amount;
        s.quality = 0;
        Weather w = raining();
        w.wet_level = c.wet;
        w.eaves = {{{0, -2000, 0}, {1, 0, 0}, c.timer}};
        std::vector<Hit> hits;
        w.update_runoff(kEye, stage, s, kFall, hits);
        // Counting entries without a hit leaves out any runner started by a probe in the same
        // update.
        const size_t made = std::count_if(w.drips.begin(), w.drips.end(), [](auto& p) { return !p.hit; });
        EXPECT_EQ(made, c.drips);
        EXPECT_EQ(w.eaves[0].timer, c.after);
        if (made == 1) {
            // The drip takes over the eave's sideways velocity and adds a fall speed of 45.
            EXPECT_EQ(w.drips[0].velocity, (Point{1, 45, 0}));
            EXPECT_EQ(w.drips[0].life, 90);
        }
    }
}

// A probe's first draw decides whether it runs, two more choose x and z, and a fourth gives the
// size if a runner starts. So 4 and 12 dry probes cost one draw each, while 8 soaked ones cost 8 *
// 3 = 24.
TEST(WeatherRunoff, SheetProbesDrawOneThreeOrFourValuesEach) {
    struct Case {
        const char* name;
        uint16_t quality;
        float wet;
        uint32_t draws;
    };
    const Case cases[] = {
        {"dry, low quality: a failed first draw each", 0, 0, 4},
        {"dry, high quality", 2, 0, 12},
        {"soaked over flat ground: three each, no runner", 1, 1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = runoff();
        s.quality = c.quality;
        Weather w = raining();
        w.wet_level = c.wet;
        std::vector<Hit> hits;
        w.update_runoff(kEye, open_floor(), s, kFall, hits);
        // The seed moves one step per draw, so comparing it with stepped() counts the draws
        // without looking at their values.
        EXPECT_EQ(w.seed, stepped(0, c.draws));
        EXPECT_TRUE(w.drips.empty());
    }
    // Over the roofs, every runner started took a fourth draw for its size.
    Settings s = runoff();
    s.quality = 2;
    Weather w = raining();
    w.wet_level = 1;
    std::vector<Hit> hits;
    uint32_t seed = 0;
    uint32_t expected = 0;
    const Surfaces stage = roofs();
    // Replays the 12 probes of quality 2 with a separate seed. The draws must come in the same
    // order as in update_runoff, chance, x, then z, or every later position would differ.
    for (int i = 0; i < 12; ++i) {
        if (draw(seed) > 1.0f) continue;
        const float x = kEye[0] + 10000 * (2 * draw(seed) - 1);
        const float z = kEye[2] + 10000 * (2 * draw(seed) - 1);
        expected += 3;
        const auto hit = stage.cast({x, -1500, z}, {x, kEye[1] + 8000, z});
        // Only slopes start runners: flat ground has a normal y of -1 and walls have 0, and both
        // fall outside this range.
        if (hit && hit->normal[1] < -0.2f && hit->normal[1] > -0.98f) {
            // The size itself does not matter here, but the draw must be taken to keep the
            // following probes in step.
            draw(seed);
            expected += 1;
        }
    }
    w.update_runoff(kEye, stage, s, kFall, hits);
    EXPECT_EQ(w.seed, stepped(0, expected));
    EXPECT_EQ(w.seed, seed);
}

}  // namespace
