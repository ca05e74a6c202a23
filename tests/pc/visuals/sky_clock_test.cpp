// The sky clock: how it follows the game's updates, blends between the last
// two for a drawn frame, restarts, and survives a restored non-finite state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pc/settings/sky.h"
#include "pc/visuals/sky.h"

namespace {

using morvek_pc::settings::sky::Sky;
using morvek_pc::visuals::sky::Clock;
using morvek_pc::visuals::sky::Daylight;

// The cycle on at `time`, `speed` game minutes per second of play.
Sky running(uint16_t time, uint16_t speed) {
    // Fields not set here keep their defaults, so a test depends only on the time and the speed it
    // names.
    Sky sky;
    sky.enabled = true;
    sky.time = time;
    sky.speed = speed;
    return sky;
}

// The first tick only starts the clock, with both minutes at the set time. The second one moves it
// by the updates passed times min(speed, 120) / 30 minutes, so speed 60 over 3 updates from 1438
// gives 1438 + 6 = 1444, which wraps to 4.
TEST(SkyClockTick, FollowsTheUpdates) {
    struct Case {
        const char* what;
        uint16_t time, speed;
        uint64_t first, second;
        double minutes, previous;
    };
    const Case cases[] = {
        {"speed 300 counts as 120: 4 minutes per update", 600, 300, 10, 11, 604, 600},
        {"speed 120 as fast", 600, 120, 10, 11, 604, 600},
        {"speed 30: one minute per update", 720, 30, 5, 8, 723, 722},
        {"the wrap past midnight keeps previous unwrapped", 1439, 120, 0, 1, 3, -1},
        {"several updates at once, previous one step behind", 1438, 60, 0, 3, 4, 2},
        {"the tick unchanged", 720, 60, 9, 9, 720, 720},
        {"speed 0 holds the start", 720, 0, 0, 900, 720, 720},
        {"a time of 1500 starts at 01:00", 1500, 0, 0, 1, 60, 60},
        {"the tick went back: restart", 100, 60, 50, 40, 100, 100},
    };
    for (const Case& c : cases) {
        const Sky sky = running(c.time, c.speed);
        Clock clock;
        clock.tick(c.first, sky);
        clock.tick(c.second, sky);
        EXPECT_DOUBLE_EQ(clock.minutes, c.minutes) << c.what;
        // previous is minutes less one update's step and is not wrapped: 1439 + 4 wraps to 3, and
        // 3 - 4 leaves -1. Wrapping it to 1439 would make a blend run backwards through the whole
        // day.
        EXPECT_DOUBLE_EQ(clock.previous, c.previous) << c.what;
        EXPECT_EQ(clock.last_tick, c.second) << c.what;
        // start keeps the raw setting, 1500 and not 60, because later ticks compare it with the
        // setting to notice an edit.
        EXPECT_EQ(clock.start, c.time) << c.what;
    }
}

TEST(SkyClockTick, RestartsOnANewTimeAndStopsWithTheSkyOff) {
    Sky sky = running(720, 60);
    Clock clock;
    clock.tick(0, sky);
    clock.tick(10, sky);
    ASSERT_DOUBLE_EQ(clock.minutes, 740);

    sky.speed = 30;  // only the speed: the day goes on
    clock.tick(11, sky);
    EXPECT_DOUBLE_EQ(clock.minutes, 741);

    sky.time = 1445;  // edited: restart at the new time modulo a day
    // 1445 modulo 1440 is 5. The restart drops the step this update would have added, and previous
    // joins minutes so that no blend runs from the old time to the new.
    clock.tick(12, sky);
    EXPECT_DOUBLE_EQ(clock.minutes, 5);
    EXPECT_DOUBLE_EQ(clock.previous, 5);
    EXPECT_EQ(clock.start, 1445);
    // The raw 1445 was stored, so this tick sees no edit and adds the one minute of speed 30.
    clock.tick(13, sky);
    EXPECT_DOUBLE_EQ(clock.minutes, 6);

    sky.enabled = false;
    // Turning the sky off clears the clock to its default state, so last_tick holds no value and
    // sample has no light to return.
    clock.tick(14, sky);
    EXPECT_EQ(clock, Clock{});
    EXPECT_FALSE(clock.last_tick);
    EXPECT_FALSE(clock.sample(sky, 1.0f));
}

TEST(SkyClockSample, BlendsThePreviousAndTheLastUpdate) {
    const Sky sky = running(1439, 120);
    Clock clock;
    clock.tick(0, sky);
    clock.tick(1, sky);  // minutes 3, previous -1: blending runs forward through midnight
    struct Case {
        float blend;
        double minute;
    };
    // The blend is held to 0..1 and runs from -1 to 3. At 0.5 it gives -1 + 0.5 * 4 = 1, at 0.125
    // it gives -0.5, which is minute 1439.5 of the day before.
    const Case cases[] = {{0.0f, 1439}, {0.5f, 1}, {1.0f, 3}, {2.0f, 3}, {-1.0f, 1439}, {0.125f, 1439.5}};
    for (const Case& c : cases) {
        const std::optional<Daylight> light = clock.sample(sky, c.blend);
        ASSERT_TRUE(light) << c.blend;
        EXPECT_EQ(*light, Daylight::at(c.minute, sky)) << c.blend;
    }
}

TEST(SkyClockSample, TheSettingItselfWhenNotRunningFromIt) {
    Sky sky = running(600, 120);
    Clock clock;
    EXPECT_EQ(clock.sample(sky, 1.0f), Daylight::at(600, sky)) << "never ticked";
    clock.tick(0, sky);
    clock.tick(5, sky);
    sky.time = 2000;  // started from another time: the setting modulo a day
    // The clock was started from 600 and no tick has seen the new time yet, so its minutes no
    // longer apply. The sample uses 2000 - 1440 = 560 at once.
    EXPECT_EQ(clock.sample(sky, 1.0f), Daylight::at(560, sky));
}

TEST(SkyClockRestored, NonFiniteMinutesRestartAndSampleTheSetting) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Sky sky = running(480, 60);
    struct Case {
        double minutes, previous;
    };
    const Case cases[] = {{nan, 100}, {100, nan}, {inf, 100}, {100, -inf}, {-inf, inf}};
    for (const Case& c : cases) {
        // Tick and start both match the setting, so the non-finite minutes are the sole reason for
        // falling back to 480.
        Clock clock{.last_tick = 7, .start = 480, .minutes = c.minutes, .previous = c.previous};
        const std::optional<Daylight> light = clock.sample(sky, 0.5f);
        ASSERT_TRUE(light);
        EXPECT_EQ(*light, Daylight::at(480, sky)) << c.minutes << " " << c.previous;
        EXPECT_TRUE(std::isfinite(light->direction[1]));
        clock.tick(8, sky);
        EXPECT_DOUBLE_EQ(clock.minutes, 480) << c.minutes << " " << c.previous;
        EXPECT_DOUBLE_EQ(clock.previous, 480);
        // After the restart the clock runs normally again: speed 60 adds two minutes.
        clock.tick(9, sky);
        EXPECT_DOUBLE_EQ(clock.minutes, 482);
    }
    // Finite but huge values that blend to inf - inf.
    Clock huge{.last_tick = 7, .start = 480, .minutes = 1.7e308, .previous = -1.7e308};
    // Each field is finite by itself, so checking the fields alone would miss this; the blended
    // result has to be finite too.
    EXPECT_EQ(huge.sample(sky, 1.0f), Daylight::at(480, sky));
}

TEST(SkyClockRecord, BothWritersAgreeAndTheReaderRestores) {
    const Clock clock{.last_tick = 0x1234'5678'9abcULL, .start = 1439, .minutes = 3, .previous = -1};
    std::vector<uint8_t> appended = {0xAA};
    clock.write(appended);
    const std::vector<uint8_t> fresh = clock.bytes();
    ASSERT_EQ(appended.size(), fresh.size() + 1);
    EXPECT_EQ(appended[0], 0xAA);
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), appended.begin() + 1));
    // Option tag and varint tick, varint start, two little-endian doubles.
    const std::vector<uint8_t> start_bytes = {0x9f, 0x0b};
    EXPECT_EQ(fresh[0], 1);
    // The tick has 45 significant bits, which takes 7 varint bytes at 7 bits each. 1439 is 11 *
    // 128 + 31, hence 0x9f 0x0b.
    EXPECT_EQ(fresh.size(), 1 + 7 + start_bytes.size() + 16);

    EXPECT_EQ(Clock::read(fresh).value_or(Clock{}), clock);
    // The fallback differs from the expected value on purpose, so a failed read cannot pass for an
    // empty clock.
    EXPECT_EQ(Clock::read(Clock{}.bytes()).value_or(clock), Clock{});
    EXPECT_FALSE(Clock::read(std::span(fresh).first(fresh.size() - 1)).ok()) << "cut short";
}

}  // namespace
