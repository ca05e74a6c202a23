// The shop room's lighting from the graphics settings: none while it is
// off, the weather's rain, snow and slope, the directional light without
// the day cycle and the daylight with it.
#include <gtest/gtest.h>

#include <cmath>

#include "pc/frontend/room.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/sky.h"

namespace {

using morvek_pc::frontend::room::Lighting;
using morvek_pc::settings::Graphics;
using morvek_pc::settings::weather::WeatherMode;

// Bound for each compared component: the expected values repeat the arithmetic in float, so
// results may differ by rounding but not by a wrong factor.
constexpr float kTolerance = 1e-5f;

// Only the switch is set here; everything else keeps the default of Graphics. The tests build on
// those defaults (wind 25 toward 45°, amount 70, haze 25, ambient 60), so changing one changes the
// expected numbers below.
Graphics lit() {
    Graphics g;
    g.shop_lighting = true;
    return g;
}

void expect_near(const std::array<float, 4>& got, const std::array<float, 4>& expected, const char* what) {
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], kTolerance) << what << " " << i;
}

// The shop switch gates the whole result: sky, lighting and weather are all on, yet sample gives
// nothing. The second check turns on the switch alone, which is enough to get a value.
TEST(RoomLighting, NoneWhileTheShopLightingIsOff) {
    Graphics g;
    g.sky.enabled = true;
    g.lighting.enabled = true;
    g.weather.mode = WeatherMode::Blizzard;
    EXPECT_FALSE(Lighting::sample(g, 3, true));
    EXPECT_TRUE(Lighting::sample(lit(), 3, true));
}

TEST(RoomLighting, RainSnowAndSlopeByWeather) {
    struct Case {
        WeatherMode mode;
        // Passed as the third argument of sample. In this table it matters for Original: true
        // gives snow 0.3 and a running time, false gives all zeros.
        bool room;
        std::array<float, 4> precipitation;  // rain, snow, time, slope
        float haze;                          // horizon w
    };
    const float time = 7.5f;
    // 0.017453292 turns degrees into radians, so wind is about 17.68. The slope is then about
    // 0.047 for clear and rainy weather (wind / 380), 0.319 for snow (wind * 0.65 / 36) and 0.798
    // for the blizzard, which is 2.5 times the snow's.
    const float wind = 25 * std::sin(45 * 0.017453292f);  // the defaults: wind 25 toward 45°
    const Case cases[] = {
        {WeatherMode::Original, true, {0, 0.3f, time, 0}, 0},
        {WeatherMode::Original, false, {0, 0, 0, 0}, 0},
        {WeatherMode::Clear, true, {0, 0, 0, wind / 380}, 0},
        {WeatherMode::Rain, false, {0.7f, 0, time, wind / 380}, 25 * 0.7f / 100},
        {WeatherMode::Rainstorm, false, {0.7f, 0, time, wind / 380}, 25 * 0.7f / 100},
        {WeatherMode::Snow, false, {0, 0.7f, time, wind * 0.65f / 36}, 0},
        {WeatherMode::Snowstorm, true, {0, 0.7f, time, wind * 0.65f / 36}, 0},
        {WeatherMode::Blizzard, false, {0, 0.7f, time, wind * 0.65f * 2.5f / 36}, 0},
    };
    for (const auto& c : cases) {
        Graphics g = lit();
        g.weather.mode = c.mode;  // amount 70, haze 25
        const auto l = Lighting::sample(g, time, c.room);
        ASSERT_TRUE(l);
        expect_near(l->precipitation, c.precipitation, "precipitation");
        // Rain gives 25 * 0.7 / 100 = 0.175, the haze scaled by the amount; the other modes expect
        // 0 although the haze setting is the same.
        EXPECT_NEAR(l->horizon[3], c.haze, kTolerance) << int(c.mode);
    }
}

TEST(RoomLighting, TheDirectionalLightWithoutTheDayCycle) {
    Graphics g = lit();
    g.lighting.enabled = true;
    g.lighting.directional.intensity = 200;
    g.lighting.directional.azimuth = 90;
    g.lighting.directional.elevation = 30;
    g.lighting.softness = 2;
    g.post.enabled = true;
    g.post.fog_tint = 2;
    struct Case {
        uint16_t color;
        std::array<float, 3> rgb;
    };
    // Colours 3 and 0 both give white, so the unset value needs no case of its own.
    for (const Case c : {Case{1, {0.65f, 0.78f, 1.0f}}, Case{2, {1.0f, 0.85f, 0.65f}}, Case{3, {1, 1, 1}},
                         Case{0, {1, 1, 1}}}) {
        g.lighting.directional.color = c.color;
        const auto l = Lighting::sample(g, 1, false);
        ASSERT_TRUE(l);
        const float a = 90 * 0.017453292f, e = 30 * 0.017453292f;
        // Azimuth 90 and elevation 30 give about (0.866, -0.5, 0): y is negative because the
        // vector points down from the light. The fourth value is a strength, 0.5 with the
        // intensity at 200.
        expect_near(l->direction, {std::cos(e) * std::sin(a), -std::sin(e), std::cos(a) * std::cos(e), 0.5f}, "direction");
        expect_near(l->color, {c.rgb[0], c.rgb[1], c.rgb[2], 1}, "colour, shadows on");
        expect_near(l->horizon, {0.015f, 0.009f, 0.006f, 0}, "dusk fog");
        expect_near(l->zenith, {0.015f, 0.009f, 0.006f, 0}, "no sun disc");
        expect_near(l->options, {0, 0.6f, 1.0f, 2}, "ambient 60, lamps at 150");
    }
    // Lighting and post-processing off: the retail room.
    Graphics plain = lit();
    // Shadows are turned off so that the fourth colour value drops to 0. With lighting disabled
    // the ambient is 1, not the 0.6 that the default of 60 gives above.
    plain.lighting.shadows = false;
    const auto l = Lighting::sample(plain, 1, false);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->direction[3], 0.0f);
    EXPECT_EQ(l->color[3], 0.0f);
    expect_near(l->horizon, {0, 0, 0, 0}, "black");
    expect_near(l->zenith, {0, 0, 0, 0}, "black, no sun disc");
    expect_near(l->options, {0, 1, 0, 0}, "full ambient, no lamps");
}

TEST(RoomLighting, TheDayCycleGivesTheDaylight) {
    Graphics g = lit();
    g.sky.enabled = true;
    g.sky.time = 720;
    g.sky.speed = 30;
    g.post.enabled = true;  // the fog colour is not used while the day runs
    struct Case {
        double time;
        double minutes;
    };
    // The clock is g.sky.time plus time * speed: 720 + 6 * 30 = 900, and 720 - 12 * 30 = 360, so a
    // negative time runs it backwards.
    for (const Case c : {Case{0, 720}, Case{6, 900}, Case{-12, 360}}) {
        const auto l = Lighting::sample(g, c.time, false);
        ASSERT_TRUE(l);
        // The expected values come from Daylight::at itself, so this loop checks the clock and
        // where each value is placed. The fixed numbers for noon and 06:00 after the loop check
        // the daylight.
        const auto d = morvek_pc::visuals::sky::Daylight::at(c.minutes, g.sky);
        expect_near(l->direction, {d.direction[0], d.direction[1], d.direction[2], d.intensity}, "daylight");
        expect_near(l->color, {d.color[0], d.color[1], d.color[2], 1}, "its colour");
        expect_near(l->horizon, {d.sky[0], d.sky[1], d.sky[2], 0}, "the sky");
        // The zenith is a linear mix by the day factor: 1 gives (0.018, 0.08, 0.23), 0 gives
        // (0.00015, 0.0004, 0.0015). Its fourth value is 1, where the tests without the day cycle
        // expect 0 for no sun disc.
        const float f = d.day;
        expect_near(l->zenith, {0.018f * f + 0.00015f * (1 - f), 0.08f * f + 0.0004f * (1 - f), 0.23f * f + 0.0015f * (1 - f), 1},
                    "zenith");
        expect_near(l->options, {f, d.ambient, 0, 0}, "options");
    }
    const auto noon = Lighting::sample(g, 0, false);
    expect_near(noon->color, {1, 0.96f, 0.86f, 1}, "noon");
    EXPECT_EQ(Lighting::sample(g, -12, false)->direction[3], 0.0f) << "06:00: the sun on the horizon";
}

}  // namespace
