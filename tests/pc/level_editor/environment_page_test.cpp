// The Environment page drawn alone over an entered workspace: the preset
// menu and what a preset keeps, the weather menu and its preview request,
// the range pulls the commit records, the clock of the time of day and the
// user's settings as taken when the studio opened.
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>

#include "pc/level_editor/editor.h"
#include "pc/settings/presets.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor::environment_page_checks {
namespace {

using settings::weather::WeatherMode;
namespace presets = settings::presets;

// Draws nothing but the Environment page, so the widget IDs and the text found belong to it.
// Finding, clicking and picking widgets come from the base.
struct Page : morvek_test::StudioPage {
    Page() : StudioPage([](Editor& e, ImGuiContext& c) { e.environment(c); }) {}
    // A reference into the project, so tests store values directly, past the widgets and their
    // ranges.
    settings::Graphics& group() { return e.project.graphics; }
    // The entry's position in the menu is the preset's number, and both are needed to form the
    // entry's ID.
    void choose_preset(int n) { pick(id({"##studio-preset"}), n, presets::builtin_names[size_t(n)].data()); }
    // Turns to the Weather section first, since the weather menu isn't drawn in the other one. The
    // enum value serves as menu position and as index into the names, so the menu must keep the
    // enum's order.
    void choose_weather(WeatherMode mode) {
        e.environment_page = 1;
        const int m = int(mode);
        pick(id({"##studio-weather"}), m, enum_names(WeatherMode{})[size_t(m)].data());
    }
    // The parameter hides the method of the same name, hence the explicit this.
    bool says(const std::string& text) { return this->text().find(text) != std::string::npos; }
};

TEST(EnvironmentPage, ThePresetMenuShowsTheGroupsPreset) {
    Page p;
    p.group().fog_distance = 123;  // no preset has it
    // The preset number is found from the group's values, so one changed distance is enough to
    // make it custom. The check makes sure the menu has something to change.
    ASSERT_EQ(p.group().preset(), presets::kCustom);
    EXPECT_TRUE(p.says("Custom"));
    p.choose_preset(6);
    EXPECT_EQ(p.group().preset(), 6);
    EXPECT_TRUE(p.says("Moonlit"));
    EXPECT_FALSE(p.says("Custom"));
}

TEST(EnvironmentPage, APresetKeepsTheArtworkPackAndTheModernOnesKeepTheWeather) {
    struct Case {
        int preset;
        WeatherMode before;
        WeatherMode after;
    };
    // Presets 8 and 12 leave the weather as it was. Preset 6 sets the weather of its own table
    // entry, read from there so that the case follows the table, and preset 0 goes back to the
    // original weather.
    const Case cases[] = {
        {8, WeatherMode::Snow, WeatherMode::Snow},
        {12, WeatherMode::Blizzard, WeatherMode::Blizzard},
        {6, WeatherMode::Snow, presets::preset(6).weather.mode},
        {0, WeatherMode::Rain, WeatherMode::Original},
    };
    for (const Case& c : cases) {
        Page p;
        p.group().fog_distance = 123;
        p.group().weather.mode = c.before;
        p.choose_preset(c.preset);
        EXPECT_EQ(p.group().weather.mode, c.after) << c.preset;
        // For 8 and 12 this holds although the weather is still the one set above, so the weather
        // doesn't count when these presets are recognised.
        EXPECT_EQ(p.group().preset(), c.preset);
    }
    // Every preset, the pack off and on.
    for (const bool pack : {false, true}) {
        Page p;
        // One page goes through all presets in turn. The fog distance is spoilt before each pick,
        // so that a menu that did nothing would leave the group custom and fail.
        for (int n = 0; n < presets::kBuiltins; ++n) {
            p.group().fog_distance = 123;
            p.group().asset_pack = pack;
            p.choose_preset(n);
            EXPECT_EQ(p.group().asset_pack, pack) << n;
            // The number is the same with the pack off and on, so the pack plays no part in
            // recognising a preset.
            EXPECT_EQ(p.group().preset(), n) << n;
        }
    }
}

TEST(EnvironmentPage, ChangingTheWeatherLeavesAClassicPresetButNotAModernOne) {
    struct Case {
        int preset;
        uint16_t shown_after;
    };
    // Preset 6 includes its weather, so another mode makes the group custom. Preset 8 doesn't, and
    // is still shown as 8.
    for (const Case c : {Case{6, presets::kCustom}, Case{8, 8}}) {
        Page p;
        p.choose_preset(c.preset);
        ASSERT_EQ(p.group().preset(), c.preset);
        // Picks a mode that surely differs from the current one: snow if it is raining, otherwise
        // rain. Choosing the current mode again would test nothing.
        const WeatherMode other = p.group().weather.mode == WeatherMode::Rain ? WeatherMode::Snow : WeatherMode::Rain;
        p.choose_weather(other);
        EXPECT_EQ(p.group().weather.mode, other);
        EXPECT_EQ(p.group().preset(), c.shown_after) << c.preset;
    }
}

TEST(EnvironmentPage, ThePreviewAsksOnlyOutsideTheOriginalWeather) {
    struct Case {
        WeatherMode mode;
        // Empty when no command may be left for the application.
        std::optional<Command> asked;
    };
    const Case cases[] = {
        {WeatherMode::Original, std::nullopt},
        {WeatherMode::Rain, Command{Command::SeekWeather{30}}},
    };
    for (const Case& c : cases) {
        Page p;
        p.e.environment_page = 1;
        p.group().weather.mode = c.mode;
        const bool original = c.mode == WeatherMode::Original;
        EXPECT_EQ(p.enabled(p.id({"30 s"})), !original);
        // The sliders and the switch stay usable either way.
        EXPECT_TRUE(p.enabled(p.id({"##studio-weather-grid", "Precipitation", "##value"})));
        EXPECT_TRUE(p.enabled(p.id({"Lightning bolts"})));
        // Clicked in both cases. Under the original weather the button is disabled, so the click
        // must leave neither a command nor a preview time. Otherwise both carry the same 30
        // seconds.
        p.click(p.id({"30 s"}));
        EXPECT_EQ(p.e.command, c.asked);
        EXPECT_EQ(p.e.weather_preview_time, original ? 0 : 30);
    }
}

TEST(EnvironmentPage, SlidersPullStoredValuesIntoRangeAndTheCommitRecordsIt) {
    struct Case {
        const char* what;
        uint8_t page;
        bool fog;
        // A pointer to member, so that the loop can store and read the value without knowing which
        // setting a case is about.
        uint16_t settings::Graphics::*field;  // a top-level value
        uint16_t stored, shown;
    };
    const Case cases[] = {
        {"near fog, fog off", 0, false, &settings::Graphics::fog_distance, 10, 25},
        {"near fog, fog on", 0, true, &settings::Graphics::fog_distance, 10, 25},
        {"far fog", 0, true, &settings::Graphics::fog_distance, 900, 400},
        {"fog off keeps its distance", 0, false, &settings::Graphics::fog_distance, 200, 200},
        // The Weather section leaves the Lighting section's values alone.
        {"not drawn", 1, true, &settings::Graphics::fog_distance, 10, 10},
    };
    for (const Case& c : cases) {
        Page p;
        p.e.environment_page = c.page;
        p.group().fog = c.fog;
        p.group().*c.field = c.stored;
        // Taken before the frame, because the frame itself changes the value. The commit compares
        // with this state and so reports the pull as an edit.
        p.e.snapshot();
        p.frame();
        EXPECT_EQ(p.group().*c.field, c.shown) << c.what;
        // A pull counts as a change, 10 to 25 for example, while a value already in range, such as
        // 200, leaves nothing to commit.
        EXPECT_EQ(p.e.commit(), c.stored != c.shown) << c.what;
        if (c.page == 0) {
            // The slider is disabled with the fog off, yet the first case shows that its value is
            // still pulled into range.
            EXPECT_EQ(p.enabled(p.id({"Fog distance"})), c.fog) << c.what;
        }
    }
    // The weather strengths and the sky, pulled; a setting not shown, kept.
    Page p;
    p.e.environment_page = 1;
    auto& g = p.group();
    g.weather.amount = 150;
    g.weather.thunder = 101;
    g.weather.heading = 999;
    g.sky.time = 2000;
    p.e.snapshot();
    p.frame();
    // Only values whose sliders are drawn are pulled: the amount goes from 150 to 100 and thunder
    // from 101 to 100. The time of the sky belongs to the other section and stays at 2000 for now.
    EXPECT_EQ(g.weather.amount, 100);
    EXPECT_EQ(g.weather.thunder, 100);
    EXPECT_EQ(g.weather.heading, 999);
    EXPECT_EQ(g.sky.time, 2000);
    ASSERT_TRUE(p.e.commit());
    p.e.undo(false);
    // Undo restores the stored value as it was, out of range or not. The next frame that draws its
    // slider would pull it again.
    EXPECT_EQ(p.group().weather.amount, 150);
    p.e.environment_page = 0;
    p.group().sky.time = 2000;
    p.group().sky.heading = 360;
    p.group().lighting.directional.intensity = 201;
    p.frame();
    // The last minute of a day is 24 * 60 - 1 = 1439, and headings end at 359 because 360 would be
    // the same direction as 0.
    EXPECT_EQ(p.group().sky.time, 1439);
    EXPECT_EQ(p.group().sky.heading, 359);
    EXPECT_EQ(p.group().lighting.directional.intensity, 200);
}

TEST(EnvironmentPage, TheTimeOfDayReadsAsAClock) {
    struct Case {
        uint16_t minute;
        const char* shown;
    };
    // The minute is split by 60: 1439 is 23 * 60 + 59, and 65 is 1 * 60 + 5, which also shows that
    // both parts are padded to two digits.
    for (const Case c : {Case{1439, "23:59"}, Case{0, "00:00"}, Case{720, "12:00"}, Case{65, "01:05"}}) {
        Page p;
        p.group().sky.time = c.minute;
        EXPECT_TRUE(p.says(c.shown)) << c.minute << "\n" << p.text();
    }
}

TEST(EnvironmentPage, MyGameSettingsAreTheOnesTakenWhenTheStudioOpened) {
    Page p;
    settings::Graphics opened = presets::preset(9);
    // Set apart from the preset so that the comparison below also covers the pack, which this
    // button replaces while the preset menu keeps it.
    opened.asset_pack = false;
    p.e.graphics = opened;  // as the studio took them
    p.group() = presets::preset(5);
    p.e.snapshot();  // as the side panel takes it
    p.click(p.id({"Use my game settings"}));
    EXPECT_EQ(p.group(), opened);
    EXPECT_TRUE(p.e.commit());
    p.e.undo(false);
    EXPECT_EQ(p.group(), presets::preset(5));
}

TEST(EnvironmentPage, TheSectionsFollowThePageChoice) {
    Page p;
    EXPECT_TRUE(p.says("Sun, moon & lighting"));
    EXPECT_FALSE(p.says("Weather & surfaces"));
    // The commit at the end compares with this state, so it has to be taken before the click that
    // changes the section.
    p.e.snapshot();
    p.click(p.id({"Weather"}));
    EXPECT_EQ(p.e.environment_page, 1);
    EXPECT_TRUE(p.says("Weather & surfaces"));
    EXPECT_FALSE(p.says("Sun, moon & lighting"));
    // The page is view state: the project is unchanged.
    EXPECT_FALSE(p.e.commit());
}

}  // namespace
}  // namespace morvek_pc::level_editor::environment_page_checks
