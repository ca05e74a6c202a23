// The sun and moon's light at a time of day: sunrise on the horizon, noon
// and midnight, the caps of the strengths, the heading and the day's wrap.
#include <gtest/gtest.h>

#include "pc/settings/sky.h"
#include "pc/visuals/sky.h"

namespace {

using morvek_pc::settings::sky::Sky;
using morvek_pc::visuals::sky::Daylight;

constexpr float kTolerance = 1e-5f;

void expect_near(const std::array<float, 3>& got, const std::array<float, 3>& expected, const char* what) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], kTolerance) << what << " " << i;
}

TEST(Daylight, SunriseNoonAndMidnight) {
    // The expected numbers below rest on these defaults; changing a default means working them out
    // again.
    const Sky sky;  // sun 100, moon 25, ambient 65 by day and 30 by night, relighting 90
    const Daylight sunrise = Daylight::at(360, sky);
    expect_near(sunrise.direction, {1, 0, 0}, "on the horizon");
    EXPECT_EQ(sunrise.intensity, 0.0f) << "no light from the horizon";
    expect_near(sunrise.color, {1, 0.42f, 0.18f}, "orange");
    // The day share is already well above 0 while the sun gives no light yet, so the two values
    // must not be derived from each other.
    EXPECT_NEAR(sunrise.day, 0.42525f, kTolerance) << "twilight";

    const Daylight noon = Daylight::at(720, sky);
    // 0.866 and 0.5 are the sine and cosine of 60 degrees: the sun stands 60 degrees high at noon,
    // not overhead.
    expect_near(noon.direction, {0, -0.866025448f, 0.49999997f}, "high");
    expect_near(noon.color, {1, 0.96f, 0.86f}, "white");
    EXPECT_NEAR(noon.intensity, 0.8f, kTolerance);
    EXPECT_EQ(noon.day, 1.0f);
    EXPECT_NEAR(noon.ambient, 0.65f, kTolerance);
    EXPECT_NEAR(noon.shade, 0.15f, kTolerance);
    expect_near(noon.sky, {0.14f, 0.28f, 0.45f}, "blue");
    EXPECT_NEAR(noon.relight, 0.9f, kTolerance);

    const Daylight midnight = Daylight::at(0, sky);
    expect_near(midnight.direction, {0, -0.866025448f, 0.49999997f}, "the moon, across from the sun");
    expect_near(midnight.color, {0.58f, 0.72f, 1.0f}, "moonlight");
    // The moon's strength of 25 is divided by 400, giving 0.0625, while the sun's 100 gives 0.8.
    EXPECT_NEAR(midnight.intensity, 25.0f / 400, kTolerance);
    EXPECT_EQ(midnight.day, 0.0f);
    EXPECT_NEAR(midnight.ambient, 0.30f, kTolerance);
    EXPECT_NEAR(midnight.shade, 0.65f, kTolerance);
    expect_near(midnight.sky, {0.0007f, 0.0014f, 0.004f}, "blue-black");
    EXPECT_EQ(midnight.relight, 0.0f);
}

TEST(Daylight, CapsHeadingAndTheDaysWrap) {
    Sky strong;
    strong.sun = 500;
    strong.day_ambient = 300;
    strong.relighting = 250;
    const Daylight noon = Daylight::at(720, strong);
    // 500 is cut to 200, twice the default, so the intensity is 2 * 0.8. The ambient and
    // relighting percentages stop at 100.
    EXPECT_NEAR(noon.intensity, 1.6f, kTolerance) << "the sun counts 200 at most";
    EXPECT_NEAR(noon.ambient, 1.0f, kTolerance);
    EXPECT_NEAR(noon.relight, 1.0f, kTolerance);

    Sky turned;
    turned.heading = 90;
    // The heading turns the horizontal part from z to x and leaves the height alone.
    expect_near(Daylight::at(720, turned).direction, {0.49999997f, -0.866025448f, 0}, "turned a quarter");
    // Exact equality holds only if the time is wrapped into the day before anything is computed
    // from it, for negative times as well.
    EXPECT_EQ(Daylight::at(720 + 1440, Sky{}), Daylight::at(720, Sky{}));
    EXPECT_EQ(Daylight::at(720 - 1440, Sky{}), Daylight::at(720, Sky{}));
}

}  // namespace
