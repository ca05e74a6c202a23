// The kit mission's view draws its weather: a rainstorm's streaks make the
// frame bluer than the same frame without weather, and a lightning flash
// brightens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"
#include "tests/support/driver_allocations.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace {

namespace view = morvek_pc::window::view;
using morvek_pc::settings::weather::WeatherMode;

class WeatherKitView : public morvek_test::KitViewTest {};

struct Tally {
    double blue = 0;        // mean of blue minus red
    double brightness = 0;  // mean of the three channels
};

// Sums over the picture and divides at the end, so it needs at least one pixel. A pixel of red 10,
// green 20 and blue 40 adds 30 to the blue sum and 23.3 to the brightness sum.
Tally tally(const morvek_test::Picture& p) {
    Tally t;
    const size_t n = size_t(p.width) * p.height;
    for (size_t i = 0; i < n; ++i) {
        // Pixels are four bytes apart in red, green, blue, alpha order; alpha takes no part in
        // either mean.
        const uint8_t* px = &p.rgba[i * 4];
        t.blue += double(px[2]) - double(px[0]);
        t.brightness += (double(px[0]) + px[1] + px[2]) / 3.0;
    }
    t.blue /= double(n);
    t.brightness /= double(n);
    return t;
}

// Both runs use these same values and differ in the mode alone, so a difference between their
// pictures comes from the weather being drawn or not.
morvek_pc::settings::Settings stormy(WeatherMode mode) {
    morvek_pc::settings::Settings s;
    auto& w = s.graphics.weather;
    w.mode = mode;
    w.amount = 100;
    w.quality = 2;
    w.streaks = 200;
    w.lightning = 100;
    w.lightning_interval = 8;
    w.wind = 10;
    return s;
}

// Two views run the same 300 updates, one in a rainstorm and one in the original mode, and save
// pictures. These are read back at the end: rain is compared with no rain, and the flash with the
// same moment without its light.
TEST_F(WeatherKitView, ARainstormsStreaksAreBluerAndItsFlashBrightensTheFrame) {
    auto debug = morvek_pc::debug::Debug::defaults();
    const morvek_pc::campaign::Screen playing = morvek_pc::campaign::screen::Playing{};
    const std::filesystem::path out = morvek_test::output_dir();
    // The frame after `updates` cosmetic updates; with `flash`, also the
    // frame at the first flash's brightest, with and without its light.
    const auto frames = [&](view::View& v, const morvek_pc::settings::Settings& settings, int updates,
                            const std::string& name, bool flash) {
        morvek_test::DriverAllocations driver;
        ASSERT_TRUE(v.resize(640, 480));
        // A failed ASSERT leaves only this lambda, which is why the test body looks for a fatal
        // failure after each view.
        morvek_core::game::Game played = game();
        // The run works on a copy of the game whose tick is set by hand, one higher for each
        // cosmetic update; nothing else of the game is stepped.
        const uint64_t first = played.tick + 1;
        bool flashed = false;
        for (int i = 0; i < updates; ++i) {
            played.tick = first + uint64_t(i);
            v.cosmetic_tick(played, settings, debug);
            // An empty flash also differs from 2, so updates without lightning are skipped along
            // with the dimmer stages of a flash. Once one flash has been pictured, later ones are
            // ignored.
            if (!flash || flashed || v.weather.storm.flash != 2) continue;
            flashed = true;
            v.update(on_screen(played, playing), settings, debug, std::nullopt, false, false, 60, 1.0f, true);
            ASSERT_TRUE(v.capture(played, playing, debug, out / "weather_flash.png"));
            // The unlit picture needs the flash removed, but the run has to go on with it. The
            // whole weather state is therefore kept here and put back after the second capture.
            const auto kept = v.weather;
            // Only the flash goes; the particles stay for the second picture, so the pair is
            // compared on the light.
            v.weather.storm.flash.reset();
            v.update(on_screen(played, playing), settings, debug, std::nullopt, false, false, 60, 1.0f, true);
            ASSERT_TRUE(v.capture(played, playing, debug, out / "weather_flash_unlit.png"));
            v.weather = kept;
        }
        // Without a flash neither flash picture is written in this run, and the comparison at the
        // end would have nothing of its own to read.
        if (flash) { EXPECT_TRUE(flashed) << "a flash within the run"; }
        v.update(on_screen(played, playing), settings, debug, std::nullopt, false, false, 60, 1.0f, true);
        ASSERT_TRUE(v.capture(played, playing, debug, out / (name + ".png")));
        // Checks both directions: a storm must have left particles after the last update, and the
        // original mode must have none.
        EXPECT_EQ(v.weather.particles.empty(), settings.graphics.weather.mode == WeatherMode::Original);
    };
    const auto storm = stormy(WeatherMode::Rainstorm);
    with_view([&](view::View& v) { frames(v, storm, 300, "weather_rainstorm", true); }, storm);
    // A fatal failure or a skip inside the view ends only the function it happens in, so the test
    // has to stop itself before it opens a second view or reads pictures that may not exist.
    if (HasFatalFailure() || IsSkipped()) return;
    const auto off = stormy(WeatherMode::Original);
    with_view([&](view::View& v) { frames(v, off, 300, "weather_off", false); }, off);
    if (HasFatalFailure() || IsSkipped()) return;

    const auto rain = morvek_test::read_png(out / "weather_rainstorm.png");
    const auto clear = morvek_test::read_png(out / "weather_off.png");
    const auto lit = morvek_test::read_png(out / "weather_flash.png");
    const auto unlit = morvek_test::read_png(out / "weather_flash_unlit.png");
    ASSERT_TRUE(rain && clear && lit && unlit);
    EXPECT_EQ(rain->width, 640u);
    EXPECT_EQ(rain->height, 480u);
    const Tally raining = tally(*rain), plain = tally(*clear), flashing = tally(*lit), dark = tally(*unlit);
    // The margin is on a mean over all 307,200 pixels, so 1.0 asks for a shift across the frame
    // and not for a few blue streaks.
    EXPECT_GT(raining.blue, plain.blue + 1.0) << raining.blue << " against " << plain.blue;
    // Both pictures come from the same tick of the storm run, so the rain is common to them and
    // the margin of 2 levels measures the flash.
    EXPECT_GT(flashing.brightness, dark.brightness + 2.0) << flashing.brightness << " against " << dark.brightness;
}

}  // namespace
