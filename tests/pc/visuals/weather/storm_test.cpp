// Storms: scheduling, the 78 draws of a flash and its bolt, thunder once per
// flash and never after a restore, the brightness and the bolt's quads.
#include "pc/visuals/weather/storm.h"

#include <gtest/gtest.h>

#include <cmath>

#include "assets/codec.h"
#include "pc/settings/weather.h"
#include "pc/visuals/weather/weather.h"
#include "tests/support/weather_stages.h"

namespace {

namespace weather = morvek_pc::visuals::weather;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::settings::weather::WeatherMode;
using weather::Point;
using weather::storm::Storm;
using Settings = morvek_pc::settings::weather::Weather;
using namespace weather_stages;

// An interval of 8 stands for 8 * 30 = 240 updates on average, spread from 0.8 to 1.2 times that
// by a draw.
Settings stormy(WeatherMode mode = WeatherMode::Rainstorm) {
    Settings s;
    s.mode = mode;
    s.lightning = 100;
    s.lightning_interval = 8;
    s.thunder = 50;
    s.thunder_style = morvek_audio::thunder::ThunderStyle::Rolling;
    return s;
}

// Ticks until the storm flashes; the number of updates taken.
int until_flash(Storm& storm, const Settings& s) {
    for (int i = 1; i <= 1000; ++i) {
        storm.tick(s, kEye);
        // flash is an optional age. While empty it does not equal 0, and it is 0 only in the
        // update in which the flash strikes, so this cannot match an older flash.
        if (storm.flash == 0) return i;
    }
    // No flash within 1000 updates. Callers test for a result above 0.
    return -1;
}

// The countdown is 240 times a factor from 0.8 to 1.2, cut to a whole number: 192 up to 287. The
// flash comes one update after it has reached 0, hence 193 to 288.
TEST(WeatherStorm, TheFirstUpdateSchedulesAndTheFirstFlashComes193To288UpdatesLater) {
    Storm storm;
    const Settings s = stormy();
    storm.tick(s, kEye);
    EXPECT_FALSE(storm.flash);
    ASSERT_TRUE(storm.countdown);
    uint32_t seed = 0;
    const float u1 = draw(seed);
    // Scheduling takes exactly one draw, and the first update does nothing else with the seed.
    EXPECT_EQ(storm.seed, seed);
    EXPECT_EQ(*storm.countdown, uint16_t((0.8f + 0.4f * u1) * 8.0f * 30.0f));
    const int later = until_flash(storm, s);
    EXPECT_GE(later, 193);
    EXPECT_LE(later, 288);
    EXPECT_EQ(later, int(uint16_t((0.8f + 0.4f * u1) * 8.0f * 30.0f)) + 1);
}

TEST(WeatherStorm, AFlashDraws78ValuesAndMakesA28SegmentBolt) {
    Storm storm;
    const Settings s = stormy();
    storm.tick(s, kEye);
    while (*storm.countdown != 0) storm.tick(s, kEye);
    // The countdown is now 0 and the next update will flash, so this is the seed from which its
    // draws can be replayed.
    const uint32_t before = storm.seed;
    storm.tick(s, kEye);
    ASSERT_EQ(storm.flash, 0);
    EXPECT_EQ(storm.seed, stepped(before, 78));
    ASSERT_EQ(storm.segments.size(), 28u);

    // The draws split into one for the next countdown, six for the values below and 71 for the
    // shape of the bolt.
    uint32_t seed = before;
    draw(seed);  // the next countdown
    // Declarators in one declaration are evaluated from left to right, so u2 to u7 receive the
    // draws in that order.
    const float u2 = draw(seed), u3 = draw(seed), u4 = draw(seed), u5 = draw(seed), u6 = draw(seed), u7 = draw(seed);
    EXPECT_EQ(storm.strength, 0.6f + 0.4f * u2);
    // Thunder follows 45 to 134 updates after the flash, as the fraction is cut off.
    EXPECT_EQ(storm.thunder_at, uint16_t(45.0f + 90.0f * u3));
    EXPECT_EQ(storm.pan, -0.4f + 0.8f * u4);
    const float bearing = 6.28318548f * u5;
    const float range = 80000.0f + 30000.0f * u6;
    const float height = 40000.0f + 20000.0f * u7;
    const float x0 = kEye[0] + std::cos(bearing) * range;
    // The ground is taken as 2000 below the eye. With Y down, the top of the bolt is that level
    // minus the height, at least 80000 away horizontally.
    EXPECT_EQ(storm.segments[0].first, (Point{x0, kEye[1] + 2000 - height, kEye[2] + std::sin(bearing) * range}));
    EXPECT_FLOAT_EQ(storm.segments[15].second[1], kEye[1] + 2000) << "the trunk reaches the ground";
    // Segments 0 to 15 are the trunk, each starting where the one before ends. The remaining 12
    // are three branches of four, starting at 16, 20 and 24.
    for (size_t i = 1; i < 16; ++i) EXPECT_EQ(storm.segments[i].first, storm.segments[i - 1].second);
    // Branches from the ends of trunk segments 3, 7 and 10.
    EXPECT_EQ(storm.segments[16].first, storm.segments[3].second);
    EXPECT_EQ(storm.segments[20].first, storm.segments[7].second);
    EXPECT_EQ(storm.segments[24].first, storm.segments[10].second);
}

TEST(WeatherStorm, ThunderComesOnceAtItsAgeAndNeverFromARestoredState) {
    Storm storm;
    const Settings s = stormy();
    storm.tick(s, kEye);
    ASSERT_GT(until_flash(storm, s), 0);
    const float strength = storm.strength;
    const float pan = storm.pan;
    int cues = 0;
    // until_flash stops at age 0, so the loop starts at 1. Its end at 189 is past the latest
    // thunder at 134 and before the next flash, which cannot come earlier than 193 updates after
    // this one, so exactly one cue is due.
    for (int age = 1; age < 190; ++age) {
        storm.tick(s, kEye);
        // The cue is present only in the update that sounds it, and the next tick clears it.
        if (!storm.cue) continue;
        ++cues;
        EXPECT_EQ(age, storm.thunder_at);
        EXPECT_EQ(storm.cue->seed, storm.seed);
        // The thunder setting is a percentage scaled by the flash: 50 with a strength of 0.8 gives
        // 0.4.
        EXPECT_EQ(storm.cue->intensity, 50.0f * strength / 100.0f);
        EXPECT_EQ(storm.cue->pan, pan);
        EXPECT_EQ(storm.cue->style, morvek_audio::thunder::ThunderStyle::Rolling);
        // Saved in the update of the cue: the restored storm has none.
        auto restored = morvek_assets::codec::decode<Storm>(morvek_assets::codec::encode(storm));
        ASSERT_TRUE(restored) << restored.error();
        // The cue is left out of the saved state, since loading it would sound the same thunder
        // again.
        EXPECT_FALSE(restored->cue);
        // With the one unsaved field put back, a single comparison covers all the others.
        restored->cue = storm.cue;
        EXPECT_EQ(*restored, storm) << "everything else is kept";
    }
    EXPECT_EQ(cues, 1);
}

// The lightning setting affects drawing and nothing else. Both storms have to stay in step, seed
// and segments included, so that changing it does not alter the course of the weather.
TEST(WeatherStorm, NoLightningStillSchedulesAndCuesButDrawsNothing) {
    Settings s = stormy();
    s.lightning = 0;
    Storm dark, lit;
    // The first update schedules and the flash follows at most 288 later, so 400 updates are
    // certain to include one.
    for (int i = 0; i < 400; ++i) {
        dark.tick(s, kEye);
        lit.tick(stormy(), kEye);
        EXPECT_EQ(dark.cue.has_value(), lit.cue.has_value());
    }
    EXPECT_EQ(dark.seed, lit.seed);
    ASSERT_TRUE(dark.flash);
    EXPECT_EQ(dark.segments, lit.segments);
    EXPECT_EQ(weather::storm::flash(dark, s, 0), 0.0f);
    std::vector<rm::Vertex> vertices;
    dark.append(vertices, {0, 0, 1}, s, 0);
    EXPECT_TRUE(vertices.empty());
}

TEST(WeatherStorm, StormModesKeepItOtherModesResetIt) {
    struct Case {
        WeatherMode next;
        bool kept;
    };
    const Case cases[] = {{WeatherMode::Snowstorm, true},
                          {WeatherMode::Rainstorm, true},
                          {WeatherMode::Rain, false},
                          {WeatherMode::Blizzard, false},
                          {WeatherMode::Clear, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.next));
        Storm storm;
        // 300 updates take the storm past its first flash, at the latest in the 289th, so there is
        // state to keep or to lose.
        for (int i = 0; i < 300; ++i) storm.tick(stormy(), kEye);
        Storm reference = storm;
        reference.tick(stormy(), kEye);
        storm.tick(stormy(c.next), kEye);
        if (c.kept) {
            EXPECT_EQ(storm, reference) << "runs on as in the storm before";
            EXPECT_TRUE(storm.flash);
        } else {
            // One update in another mode clears everything, the seed included. Blizzard is among
            // these modes although it snows.
            EXPECT_EQ(storm, Storm{});
        }
    }
}

TEST(WeatherStorm, BrightnessRisesOverThreeUpdatesAndIsGoneByEighteen) {
    Storm storm;
    storm.flash = 0;
    storm.strength = 0.8f;
    const Settings s = stormy();
    struct Case {
        uint16_t age;
        float blend;
        float brightness;
    };
    const Case cases[] = {
        {0, 0, 0}, {1, 0.5f, 1.5f / 3}, {3, 0, 1}, {10, 0, (1 - 7.0f / 15) * (1 - 7.0f / 15)}, {18, 0, 0}, {30, 0, 0},
    };
    for (const Case& c : cases) {
        storm.flash = c.age;
        // Up to 3 the brightness follows the smooth curve (3 - 2r) * r * r with r = x / 3: at age
        // 1 and blend 0.5, r is 0.5 and the result 0.5. After that it falls as the square of 1 -
        // (x - 3) / 15, so age 10 gives about 0.284, and 0.228 once multiplied by the strength of
        // 0.8.
        const float x = float(c.age) + c.blend;
        const float rise = std::min(x / 3.0f, 1.0f);
        const float shape = c.age >= 3 ? c.brightness : (3 - 2 * rise) * rise * rise;
        EXPECT_NEAR(weather::storm::flash(storm, s, c.blend), 0.8f * shape, 1e-6f) << c.age;
    }
    EXPECT_EQ(weather::storm::flash(storm, stormy(WeatherMode::Rain), 0), 0.0f);
    EXPECT_EQ(weather::storm::flash(Storm{}, s, 0), 0.0f);
}

TEST(WeatherStorm, TheBoltIsGlowAndCoreQuadsUnlitWithoutFog) {
    Storm storm;
    const Settings s = stormy();
    storm.tick(s, kEye);
    ASSERT_GT(until_flash(storm, s), 0);
    // Age 3 is the peak, where brightness equals the flash's strength, and it lies outside the
    // flicker dip.
    storm.flash = 3;
    std::vector<rm::Vertex> vertices;
    storm.append(vertices, {0, 0, 1}, s, 0);
    ASSERT_EQ(vertices.size(), 28u * 2 * 6);
    const float brightness = weather::storm::flash(storm, s, 0);
    // Every segment adds its glow quad and then its core, so even quads are glow. The core's
    // factor of 3 is capped at 1: a strength of at least 0.6 would already give 1.8.
    for (size_t q = 0; q < 56; ++q) {
        const rm::Vertex& v = vertices[q * 6];
        EXPECT_EQ(v.uv[1], 0.0f);
        // FOG is absent because a bolt stands 80000 or more away, where fog could swallow it.
        EXPECT_EQ(v.flags, (rm::DOUBLE_SIDED | rm::ALPHA | rm::SOFT | rm::UNLIT));
        const bool glow = q % 2 == 0;
        EXPECT_EQ(v.color, glow ? (Point{0.22f, 0.36f, 0.65f}) : (Point{1.4f, 1.5f, 1.65f}));
        EXPECT_EQ(v.opacity, glow ? std::min(1.2f * brightness, 1.0f) : std::min(3 * brightness, 1.0f));
    }
    // The flicker dip at ages 6 and 7, and nothing with bolts off.
    storm.flash = 6;
    std::vector<rm::Vertex> dipped;
    storm.append(dipped, {0, 0, 1}, s, 0);
    ASSERT_FALSE(dipped.empty());
    // In the dip the glow has a tenth of its usual opacity, while the brightness from flash()
    // itself is not reduced.
    EXPECT_FLOAT_EQ(dipped[0].opacity, 1.2f * 0.1f * weather::storm::flash(storm, s, 0));
    Settings off = s;
    // Turning bolts off removes the quads even though the storm still holds a flash and its
    // segments.
    off.storm_bolts = false;
    std::vector<rm::Vertex> none;
    storm.append(none, {0, 0, 1}, off, 0);
    EXPECT_TRUE(none.empty());
}

}  // namespace
