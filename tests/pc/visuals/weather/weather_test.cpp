// The weather's update: continuity, levels, spawning and shelter, re-aiming,
// seeking, the sample and the ambience, its saved form and determinism.
#include "pc/visuals/weather/weather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/codec.h"
#include "tests/support/weather_stages.h"

namespace {

namespace weather = morvek_pc::visuals::weather;
using morvek_pc::settings::weather::WeatherMode;
using morvek_pc::visuals::surfaces::Surfaces;
using weather::Point;
using weather::Weather;
using Settings = morvek_pc::settings::weather::Weather;
using namespace weather_stages;

// Rain on the default settings with roof run-off turned off, so a test sees drips and eaves only
// if it turns run-off back on itself.
Settings rain(WeatherMode mode = WeatherMode::Rain) {
    Settings s;
    s.mode = mode;
    s.runoff = false;
    return s;
}

// The update number decides what a tick does: repeating 19 leaves the state as it was, and the
// next number would continue it. Going from 19 to 25 leaves a gap, so the result must equal a
// default Weather ticked once at 25.
TEST(WeatherTick, TheSameUpdateTwiceChangesNothingAndASkippedOneResetsEverything) {
    const Surfaces stage = open_floor();
    Settings s = rain(WeatherMode::Rainstorm);
    Weather w;
    for (uint64_t t = 10; t < 20; ++t) w.tick(t, kEye, stage, s);
    const Weather once = w;
    w.tick(19, kEye, stage, s);
    EXPECT_EQ(w, once);

    w.tick(25, kEye, stage, s);
    Weather fresh;
    fresh.tick(25, kEye, stage, s);
    EXPECT_EQ(w, fresh) << "levels, storm and seed start over";
    EXPECT_EQ(w.storm.seed, fresh.storm.seed);
    EXPECT_EQ(w.last_tick, 25u);
}

// An update adds at most 192 particles, so a large budget fills over several updates and a small
// one at once. Nothing lands in the empty tree, and 20 updates are fewer than a particle's life of
// 70, so the final count is the budget itself.
TEST(WeatherTick, TheBudgetAndTheLevelsFollowTheSettings) {
    const Surfaces stage = empty_tree();
    struct Case {
        const char* name;
        WeatherMode mode;
        uint16_t quality;
        uint16_t amount;
        size_t first;  // particles after the first update
        size_t cap;    // after 20 updates
    };
    // Rainstorm's 2688 is reached after 14 updates of 192. Medium snow at half amount stops at
    // 448, as 192 + 192 + 64. The blizzard takes 10 percent of the low quality's 384, half again,
    // which is 57.6 and is cut to 57.
    const Case cases[] = {
        {"rainstorm at full quality", WeatherMode::Rainstorm, 2, 100, 192, 2688},
        {"rain at low quality", WeatherMode::Rain, 0, 100, 192, 384},
        {"half the snow at medium", WeatherMode::Snow, 1, 50, 192, 448},
        {"blizzard half again", WeatherMode::Blizzard, 0, 10, 57, 57},
        {"no rain", WeatherMode::Rain, 2, 0, 0, 0},
        {"clear", WeatherMode::Clear, 2, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = rain(c.mode);
        s.quality = c.quality;
        s.amount = c.amount;
        Weather w;
        w.tick(0, kEye, stage, s);
        EXPECT_EQ(w.particles.size(), c.first);
        for (uint64_t t = 1; t < 20; ++t) w.tick(t, kEye, stage, s);
        EXPECT_EQ(w.particles.size(), c.cap);
    }
}

// An amount of zero empties the particle list in the same update, yet the mode is still rain. The
// levels must therefore hold exactly, neither rising nor drying, which is why they are compared
// for equality and not within a tolerance.
TEST(WeatherTick, NoAmountTruncatesAtOnceAndNeitherWetsNorDries) {
    const Surfaces stage = empty_tree();
    Settings s = rain();
    Weather w;
    for (uint64_t t = 0; t < 30; ++t) w.tick(t, kEye, stage, s);
    ASSERT_FALSE(w.particles.empty());
    const float wet = w.wet_level;
    const float puddles = w.puddle_level;
    s.amount = 0;
    w.tick(30, kEye, stage, s);
    EXPECT_TRUE(w.particles.empty());
    EXPECT_EQ(w.wet_level, wet);
    EXPECT_EQ(w.puddle_level, puddles);
}

// Changing the mode drops the falling and landed lists, but the ground keeps its wetness and dries
// from there. Both levels are set to 1 by hand so that a single update shows the exact step.
TEST(WeatherTick, RainToSnowEmptiesTheListsAndTheLevelsDriftAtTheirRates) {
    const Surfaces stage = open_floor();
    Settings s = rain();
    Weather w;
    for (uint64_t t = 0; t < 40; ++t) w.tick(t, kEye, stage, s);
    ASSERT_FALSE(w.particles.empty());
    ASSERT_FALSE(w.splashes.empty());
    w.wet_level = 1;
    w.puddle_level = 1;
    const uint32_t seed = w.seed;
    s.mode = WeatherMode::Snow;
    s.amount = 0;  // nothing spawns, so the generator is left alone
    w.tick(40, kEye, stage, s);
    EXPECT_TRUE(w.particles.empty() && w.drips.empty() && w.eaves.empty() && w.splashes.empty());
    EXPECT_EQ(w.mode, WeatherMode::Snow);
    EXPECT_EQ(w.seed, seed);
    // One update dries 1/3600 of the wetness, and below it 1/5400 of the puddles. At 30 updates a
    // second that is 120 and 180 seconds from full to dry.
    EXPECT_EQ(w.wet_level, 1.0f - 0.000277777785f);
    EXPECT_EQ(w.puddle_level, 1.0f - 0.000185185185f);
    EXPECT_EQ(w.snow_level, 0.0f);
}

// Twenty seconds are 600 updates, so 599 must still fall short of full.
TEST(WeatherTick, AtFullRateRainWetsTheWorldInTwentySeconds) {
    const Surfaces stage = empty_tree();
    Settings s = rain();
    s.amount = 100;
    s.pooling = 100;
    Weather w;
    for (uint64_t t = 0; t < 599; ++t) w.tick(t, kEye, stage, s);
    EXPECT_LT(w.wet_level, 1.0f);
    // Two more updates leave room for rounding in the repeated sum. The exact 1.0 afterwards also
    // shows that the level stops at full.
    w.tick(599, kEye, stage, s);
    w.tick(600, kEye, stage, s);
    EXPECT_EQ(w.wet_level, 1.0f);
    EXPECT_GT(w.puddle_level, 0.0f);
}

// Shelter is decided after the first four draws, so a refused spawn still moves the generator by
// four: 768 steps for 192 attempts, against 960 in the open. Changing this order would change
// every later random value for the same seed.
TEST(WeatherTick, ASpawnUnderTheRoofConsumesFourDrawsAndNoSizeDraw) {
    const Surfaces stage = covered();
    Settings s = rain();
    s.quality = 2;
    Weather w;
    w.tick(0, kEye, stage, s);
    EXPECT_TRUE(w.particles.empty());
    EXPECT_EQ(w.seed, stepped(0, 192 * 4));

    // In the open each spawn draws a fifth value for its size.
    Weather open;
    open.tick(0, kEye, empty_tree(), s);
    EXPECT_EQ(open.particles.size(), 192u);
    EXPECT_EQ(open.seed, stepped(0, 192 * 5));
}

// Replays the generator from seed 0 beside the first three spawns. The draws are x, height, z,
// fall speed and size, in that order. Up is negative y, so the height draw places a particle 100
// to 8100 above the eye.
TEST(WeatherTick, SpawnsTakeTheirDrawsInOrderAndEveryThirdIsFar) {
    const Surfaces stage = empty_tree();
    Settings s = rain();
    s.distance = 40;
    Weather w;
    w.tick(0, kEye, stage, s);
    ASSERT_GE(w.particles.size(), 3u);
    uint32_t seed = 0;
    for (size_t i = 0; i < 3; ++i) {
        // Indices 0 and 1 use the near radius, while index 2 reaches the distance setting of 40,
        // in thousands. A far particle's size grows with the square root of the radius ratio: at
        // 40000 that is a factor of 2.
        const float r = i == 2 ? 40000.0f : 10000.0f;
        // Declarators in one declaration are initialised from left to right, so the draws come in
        // a fixed order. As arguments of a single call their order would be unspecified.
        const float u1 = draw(seed), u2 = draw(seed), u3 = draw(seed), u4 = draw(seed), u5 = draw(seed);
        const weather::Particle& p = w.particles[i];
        EXPECT_EQ(p.previous, p.position) << "spawning follows the particle update";
        EXPECT_EQ(p.position, (Point{kEye[0] + r * (2 * u1 - 1), kEye[1] - 100 - 8000 * u2, kEye[2] + r * (2 * u3 - 1)}));
        EXPECT_EQ(p.velocity[1], 330 + 100 * u4);
        const float size = 3.5f + 2.5f * u5;
        EXPECT_EQ(p.size, i == 2 ? size * std::sqrt(r / 10000.0f) : size);
        EXPECT_EQ(p.life, 70);
    }
}

TEST(WeatherTick, AHeadingChangeReAimsAndRemovesTheNewlySheltered) {
    const Surfaces stage = floor_under_roof();  // the roof covers x from -2000 to 2000, 1000 up
    Settings s = rain();
    s.quality = 0;
    s.amount = 1;  // a budget of 3: the two placed particles stay first
    s.wind = 0;
    Weather w;
    w.tick(0, kEye, stage, s);
    w.particles.clear();
    // Beside the roof at x 2100, 500 up: open to straight rain, covered by
    // rain blown towards +x; and one far from the roof.
    weather::Particle beside;
    // The roof ends at x 2000 and is 500 above this particle. Blown at about 105 sideways for 400
    // down, its path traced back to roof height is about 132 further back, near x 1968, and so
    // under the roof.
    beside.position = {2100, -500, 0};
    beside.velocity = {0, 400, 0};
    beside.life = 60;
    weather::Particle far = beside;
    far.position = {-9000, -500, 0};
    w.particles = {beside, far};
    s.wind = 100;
    s.heading = 90;  // towards +x
    w.tick(1, kEye, stage, s);
    ASSERT_GE(w.particles.size(), 1u);
    const weather::Particle& kept = w.particles[0];
    // The kept particle has already moved in this update, so its previous position is what
    // identifies it. The last loop looks for the removed one in the same way.
    EXPECT_EQ(kept.previous, far.position);
    // The sideways speed scales with the particle's own fall speed over 380, the middle of the 330
    // to 430 spawn range. Fast and slow drops therefore slant at the same angle: here 400 * 100 /
    // 380 is about 105.
    const float hs = 400.0f * 100.0f / 380.0f * 1.0f * 1.0f;
    const float h = 90.0f * weather::kHeadingRadians;
    EXPECT_EQ(kept.velocity, (Point{hs * std::sin(h), 400, hs * std::cos(h)}));
    ASSERT_TRUE(kept.hit);
    EXPECT_NEAR(kept.hit->point[1], 0.0f, 0.01f) << "re-cast onto the floor";
    for (const weather::Particle& p : w.particles) EXPECT_NE(p.previous, beside.position);
}

// The floor lies at y 0. A splash is gone by age 14, and the list holds at most 192 of them.
TEST(WeatherTick, ParticlesLandOnTheFloorAsSplashes) {
    const Surfaces stage = open_floor();
    Settings s = rain();
    Weather w;
    for (uint64_t t = 0; t < 30; ++t) w.tick(t, kEye, stage, s);
    ASSERT_FALSE(w.splashes.empty());
    EXPECT_LE(w.splashes.size(), 192u);
    for (const weather::Splash& splash : w.splashes) {
        EXPECT_LT(splash.age, 14);
        EXPECT_NEAR(splash.hit.point[1], 0.0f, 0.01f);
    }
    // Positive y is below the floor, so a particle that should have landed would show up here.
    // Those beyond 19000 on either axis are left out.
    for (const weather::Particle& p : w.particles)
        if (std::abs(p.position[0]) < 19000 && std::abs(p.position[2]) < 19000) {
            EXPECT_LT(p.position[1], 0.0f) << "none below the floor";
        }
}

TEST(WeatherSeek, LevelsAndStormOverTheSpanParticlesOnlyAtTheEnd) {
    const Surfaces stage = open_floor();
    Settings s = rain(WeatherMode::Rainstorm);
    Weather w;
    // A span of zero seconds sets the mode, viewer and update number but simulates nothing, so no
    // particle appears.
    w.seek(0, 77, kEye, stage, s);
    EXPECT_EQ(w.mode, WeatherMode::Rainstorm);
    EXPECT_TRUE(w.particles.empty());
    EXPECT_EQ(w.elapsed, 0u);
    EXPECT_EQ(w.last_tick, 77u);
    EXPECT_EQ(w.view, kEye);

    Weather hour;
    hour.seek(3600, 5, kEye, stage, s);
    Weather longer;
    longer.tick(3, {1, 2, 3}, stage, s);  // the state before never matters
    // Spans are capped at an hour: 4000 seconds must give the same state as 3600, which is 108000
    // updates at 30 a second.
    longer.seek(4000, 5, kEye, stage, s);
    EXPECT_EQ(longer, hour);
    EXPECT_EQ(hour.elapsed, 108000u);
    EXPECT_EQ(hour.wet_level, 1.0f);
    EXPECT_FALSE(hour.particles.empty());
    EXPECT_TRUE(hour.storm.flash);
    // Only the last second's particles: none older than 30 updates.
    for (const weather::Particle& p : hour.particles) EXPECT_GE(p.life, 70 - 30);
    // Continuing after a seek counts on from the span.
    hour.tick(6, kEye, stage, s);
    EXPECT_EQ(hour.elapsed, 108001u);

    Weather off;
    off.tick(1, kEye, stage, s);
    // Seeking with the Original mode returns everything to the default state, the stored viewer
    // and update number included.
    off.seek(10, 5, kEye, stage, rain(WeatherMode::Original));
    EXPECT_EQ(off, Weather{});
}

TEST(WeatherSeek, AtTheCurrentViewUsesTheStoredViewerAndUpdate) {
    const Surfaces stage = open_floor();
    Settings s = rain();
    Weather w;
    w.tick(40, {100, -200, 300}, stage, s);
    Weather expected;
    expected.seek(20, 40, {100, -200, 300}, stage, s);
    w.seek_at_current_view(20, stage, s);
    EXPECT_EQ(w, expected);
    // Without an earlier tick there is no stored viewer or update, so the seek falls back to the
    // origin and update 0.
    Weather never;
    Weather origin;
    origin.seek(20, 0, {0, 0, 0}, stage, s);
    never.seek_at_current_view(20, stage, s);
    EXPECT_EQ(never, origin);
}

// Twenty seconds of prewarm equal 600 ordinary updates numbered from 0 on a default state; the
// tick at 500 leaves no trace. Afterwards only the update number is moved to now and the storm is
// cleared.
TEST(WeatherPrewarm, RunsFromAClearStartAndEndsAtNowWithoutAFlash) {
    const Surfaces stage = open_floor();
    Settings s = rain(WeatherMode::Rainstorm);
    s.lightning_interval = 8;
    Weather w;
    w.tick(500, kEye, stage, s);
    w.prewarm(900, kEye, stage, s, 20);
    Weather run;
    for (uint64_t t = 0; t < 600; ++t) run.tick(t, kEye, stage, s);
    run.last_tick = 900;
    run.storm = {};
    EXPECT_EQ(w, run);
    EXPECT_FALSE(w.particles.empty());
}

TEST(WeatherSample, LevelsScaledTimeWrappingAndTheFlash) {
    Weather w;
    w.wet_level = 0.5f;
    w.puddle_level = 0.25f;
    w.snow_level = 1;
    // 36045 wraps to 45, and the blend of 2 is held to 1, which gives 46 thirtieths of a second. A
    // nonzero elapsed count takes the place of the update number further down.
    w.last_tick = 36000 + 45;
    Settings s = rain();
    s.wetness = 50;
    s.puddles = 100;
    s.snow = 20;
    weather::WeatherSample got = w.sample(s, 2.0f);
    EXPECT_EQ(got.wetness, 50.0f * 0.5f / 100.0f);
    EXPECT_EQ(got.puddles, 0.25f);
    EXPECT_EQ(got.snow, 0.2f);
    EXPECT_EQ(got.time, 46.0f / 30.0f) << "wrapped every 36000 updates, blend clamped";
    EXPECT_EQ(got.flash, 0.0f);
    w.elapsed = 15;
    EXPECT_EQ(w.sample(s, 0.5f).time, 15.5f / 30.0f) << "elapsed first";
    EXPECT_EQ(w.sample(rain(WeatherMode::Original), 1.0f), weather::WeatherSample{});

    s.mode = WeatherMode::Rainstorm;
    w.storm.flash = 2;
    w.storm.strength = 1.0f;
    s.lightning = 100;
    EXPECT_GT(w.sample(s, 0.0f).flash, 0.0f);
    EXPECT_EQ(w.sample(s, 0.0f).flash, weather::storm::flash(w.storm, s, 0.0f));
}

// Rain is heard at amount times volume, 0.8 * 0.5, with or without a roof; shelter shows only in
// the exposure. Of the snowy modes only the blizzard makes a sound, and only with wind. A silent
// case reports zero exposure even in the open.
TEST(WeatherAmbience, RainAndBlizzardWindOpenOrSheltered) {
    const Surfaces roofed = floor_under_roof();
    struct Case {
        const char* name;
        WeatherMode mode;
        uint16_t wind;
        Point view;
        weather::WeatherAmbience heard;
    };
    const Case cases[] = {
        {"rain in the open", WeatherMode::Rain, 0, {9000, -100, 0}, {0.8f * 0.5f, 0, 1}},
        {"rain under the roof", WeatherMode::Rainstorm, 0, {0, -100, 0}, {0.8f * 0.5f, 0, 0}},
        {"snow", WeatherMode::Snow, 100, {9000, -100, 0}, {}},
        {"snowstorm", WeatherMode::Snowstorm, 100, {9000, -100, 0}, {}},
        {"blizzard", WeatherMode::Blizzard, 64, {9000, -100, 0}, {0, 0.8f * 0.5f, 1}},
        {"blizzard without wind", WeatherMode::Blizzard, 0, {9000, -100, 0}, {}},
        {"clear", WeatherMode::Clear, 50, {9000, -100, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.mode = c.mode;
        s.amount = 80;
        s.rain_volume = 50;
        s.wind = c.wind;
        s.wind_volume = 50;
        Weather w;
        w.view = c.view;
        const weather::WeatherAmbience got = w.ambience(roofed, s);
        EXPECT_FLOAT_EQ(got.rain, c.heard.rain);
        EXPECT_FLOAT_EQ(got.wind, c.heard.wind);
        EXPECT_EQ(got.exposure, c.heard.exposure);
    }
    Settings s;
    s.mode = WeatherMode::Rain;
    s.rain_volume = 100;
    EXPECT_EQ(Weather{}.ambience(roofed, s), weather::WeatherAmbience{}) << "no viewer yet";
    EXPECT_EQ(weather::levels({0.5f, 0.25f, 1}), (morvek_audio::ambience::Levels{0.5f, 0.25f, 1}));
}

// Two equal runs must encode to the same bytes, and a restored state must continue as if never
// interrupted. That needs the seed and the last update in the saved form: without the latter,
// update 900 would count as a skip and reset the weather.
TEST(WeatherState, NineHundredUpdatesRepeatAndContinueAcrossARestore) {
    const Surfaces stage = roofs();
    Settings s = rain(WeatherMode::Rainstorm);
    s.runoff = true;
    s.runoff_amount = 100;
    s.lightning_interval = 8;
    s.wind = 40;
    const auto run = [&](uint64_t from, uint64_t to, Weather& w) {
        for (uint64_t t = from; t < to; ++t) {
            // The viewer moves with the update number alone, so each run sees the same path, the
            // resumed one included.
            const float x = float(t) * 2.0f;
            w.tick(t, {x, -600, 300}, stage, s);
        }
    };
    Weather a, b;
    run(0, 900, a);
    run(0, 900, b);
    const auto bytes = morvek_assets::codec::encode(a);
    EXPECT_EQ(bytes, morvek_assets::codec::encode(b));
    EXPECT_FALSE(a.drips.empty() && a.eaves.empty()) << "the roofs ran off";
    EXPECT_FALSE(a.splashes.empty());

    Weather whole;
    run(0, 1200, whole);
    auto restored = morvek_assets::codec::decode<Weather>(bytes);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(*restored, a);
    run(900, 1200, *restored);
    EXPECT_EQ(morvek_assets::codec::encode(*restored), morvek_assets::codec::encode(whole));
}

// The first encoded byte is the mode, and Blizzard at 6 is the highest index accepted. The
// unmodified bytes are decoded first, so the later refusal can only come from the changed byte.
TEST(WeatherState, AModeIndexAboveSixIsRefused) {
    Weather w;
    w.mode = WeatherMode::Blizzard;
    auto bytes = morvek_assets::codec::encode(w);
    ASSERT_EQ(bytes[0], 6);
    EXPECT_TRUE(morvek_assets::codec::decode<Weather>(bytes));
    bytes[0] = 7;
    EXPECT_FALSE(morvek_assets::codec::decode<Weather>(bytes));
}

}  // namespace
