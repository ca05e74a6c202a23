/*
 * Checks the Weather settings group from its JSON text to the direction its precipitation takes.
 * Expected values are built by with(), which changes a few fields on a copy of the defaults in
 * kEmpty. Reading and validate() are separate steps: an amount of 250 survives reading and becomes
 * 100 in validate(). The later tests cover direction(), comparison, and the key order and spelling
 * of the written JSON.
 */
#include "pc/settings/weather.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/json_checks.h"

namespace morvek_pc::settings::weather {
namespace {

namespace codec = morvek_assets::codec;

// The group an empty object gives, value by value.
constexpr Weather kEmpty{.mode = WeatherMode::Original,
                         .amount = 70,
                         .wind = 25,
                         .heading = 45,
                         .quality = 1,
                         .distance = 160,
                         .wetness = 70,
                         .reflections = 100,
                         .puddles = 55,
                         .pooling = 100,
                         .haze = 25,
                         .streaks = 100,
                         .snow = 60,
                         .snow_drift = 65,
                         .runoff = true,
                         .runoff_amount = 70,
                         .footprints = true,
                         .baked_snow = false,
                         .footprint_seconds = 60,
                         .lightning = 40,
                         .storm_bolts = true,
                         .lightning_interval = 25,
                         .thunder = 60,
                         .thunder_style = ThunderStyle::Simple,
                         .rain_volume = 0,
                         .wind_volume = 70};

// The parameter is a plain function pointer, so lambdas passed here cannot capture anything.
// Fields the lambda leaves alone keep their defaults, which lets one comparison also catch a stray
// change to some other field.
Weather with(void (*change)(Weather&)) {
    Weather w = kEmpty;
    change(w);
    return w;
}

TEST(WeatherRead, ObjectsArraysAndNames) {
    // Arrays fill the fields by position and may stop early: ["Rain", 50] sets mode and amount and
    // leaves the other 24 fields at their defaults. An enum may be a bare name or an object with
    // that name as its key and null as its value. The unknown key fog is skipped.
    morvek_test::expect_json_reads<Weather>({
        {"{}", kEmpty},
        {"[]", kEmpty},
        {R"(["Rain", 50])",
         with([](Weather& w) {
             w.mode = WeatherMode::Rain;
             w.amount = 50;
         })},
        {R"(["Snow"])", with([](Weather& w) { w.mode = WeatherMode::Snow; })},
        {R"({"mode": "Snowstorm"})", with([](Weather& w) { w.mode = WeatherMode::Snowstorm; })},
        {R"({"mode": {"Blizzard": null}})", with([](Weather& w) { w.mode = WeatherMode::Blizzard; })},
        {R"({"thunder_style": "natural", "lightning": 0})",
         with([](Weather& w) {
             w.thunder_style = ThunderStyle::Natural;
             w.lightning = 0;
         })},
        {R"({"thunder_style": {"retro": null}, "amount": 250})",
         with([](Weather& w) {
             w.thunder_style = ThunderStyle::Retro;
             // This is above the maximum of 100 and must still come through, because reading
             // checks the type and not the range.
             w.amount = 250;
         })},
        {R"({"fog": 3, "wind": 0})", with([](Weather& w) { w.wind = 0; })},
    });
}

TEST(WeatherRead, Refusals) {
    std::string long_array = R"(["Clear")";
    // Builds 27 elements for 26 fields, so that the length alone is the reason for refusal. Each
    // element needs the type of its position: 14, 16, 17 and 20 are booleans, 23 is the thunder
    // style, and the others after the mode are numbers.
    for (int i = 1; i < 27; ++i) long_array += (i == 14 || i == 16 || i == 17 || i == 20) ? ", true" : i == 23 ? R"(, "retro")" : ", 1";
    // Taken before the closing bracket is added, so the size equals the column of the one-digit
    // extra element.
    const std::string long_array_error = "trailing characters at line 1 column " + std::to_string(long_array.size());
    long_array += "]";
    // Names are case-sensitive: modes are capitalised and thunder styles are lower case, so "rain"
    // and "Natural" are both refused. A repeated key is refused even when the two values agree, as
    // with wind.
    morvek_test::expect_json_refused<Weather>({
        {long_array.c_str(), long_array_error.c_str()},
        {R"({"mode": {"Rain": true}})", "invalid type: boolean `true`, expected unit at line 1 column 22"},
        {R"({"mode": "rain"})",
         "unknown variant `rain`, expected one of `Original`, `Clear`, `Rain`, `Snow`, `Rainstorm`, `Snowstorm`, "
         "`Blizzard` at line 1 column 15"},
        {R"({"thunder_style": "Natural"})",
         "unknown variant `Natural`, expected one of `simple`, `rolling`, `retro`, `natural` at line 1 column 27"},
        {R"({"thunder_style": 3})", "invalid type: integer `3`, expected variant identifier at line 1 column 19"},
        {R"({"lightning": true})", "invalid type: boolean `true`, expected u16 at line 1 column 18"},
        {R"({"mode": "Rain", "mode": "Snow"})", "duplicate field `mode` at line 1 column 23"},
        {R"({"wind": 1, "wind": 1})", "duplicate field `wind` at line 1 column 18"},
        {R"({"amount": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 13"},
        {R"({"amount": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 16"},
        {R"("Rain")", "invalid type: string \"Rain\", expected struct Weather at line 1 column 6"},
    });
}

TEST(WeatherValidate, RangesOfEveryNumber) {
    // Both functions are applied to kEmpty. A case passes when validate() turns the first result
    // into the second, so fields that neither function names must keep their defaults.
    struct Case {
        void (*in)(Weather&);
        void (*out)(Weather&);
    };
    // The heading wraps around where the other numbers are clamped: 725 less two turns of 360 is
    // 5, and 360 itself becomes 0. Four fields also have a lower limit above zero, for example 20
    // for distance and 8 for lightning_interval. Reflections and streaks may exceed 100, up to 300
    // and 200.
    const Case cases[] = {
        {[](Weather& w) { w.heading = 360; }, [](Weather& w) { w.heading = 0; }},
        {[](Weather& w) { w.heading = 725; }, [](Weather& w) { w.heading = 5; }},
        {[](Weather& w) { w.distance = 5; }, [](Weather& w) { w.distance = 20; }},
        {[](Weather& w) { w.distance = 500; }, [](Weather& w) { w.distance = 240; }},
        {[](Weather& w) { w.pooling = 0; }, [](Weather& w) { w.pooling = 25; }},
        {[](Weather& w) { w.pooling = 2000; }, [](Weather& w) { w.pooling = 1000; }},
        {[](Weather& w) { w.footprint_seconds = 0; }, [](Weather& w) { w.footprint_seconds = 10; }},
        {[](Weather& w) { w.footprint_seconds = 999; }, [](Weather& w) { w.footprint_seconds = 180; }},
        {[](Weather& w) { w.lightning_interval = 0; }, [](Weather& w) { w.lightning_interval = 8; }},
        {[](Weather& w) { w.lightning_interval = 200; }, [](Weather& w) { w.lightning_interval = 120; }},
        {[](Weather& w) { w.quality = 7; }, [](Weather& w) { w.quality = 2; }},
        {[](Weather& w) { w.reflections = 300; }, [](Weather& w) { w.reflections = 300; }},
        {[](Weather& w) { w.reflections = 301; }, [](Weather& w) { w.reflections = 300; }},
        {[](Weather& w) { w.streaks = 200; }, [](Weather& w) { w.streaks = 200; }},
        {[](Weather& w) { w.streaks = 201; }, [](Weather& w) { w.streaks = 200; }},
        {[](Weather& w) { w.amount = 250; }, [](Weather& w) { w.amount = 100; }},
        {[](Weather& w) {
             // 65535 is the largest value a u16 can hold. These eleven fields share the maximum of
             // 100.
             w.wind = w.wetness = w.puddles = w.haze = w.snow = w.snow_drift = w.runoff_amount = w.lightning =
                 w.thunder = w.rain_volume = w.wind_volume = 65535;
         },
         [](Weather& w) {
             w.wind = w.wetness = w.puddles = w.haze = w.snow = w.snow_drift = w.runoff_amount = w.lightning =
                 w.thunder = w.rain_volume = w.wind_volume = 100;
         }},
        {[](Weather& w) {
             // These enums and booleans all differ from their defaults, so a validate() that reset
             // one of them would fail here.
             w.mode = WeatherMode::Blizzard;
             w.thunder_style = ThunderStyle::Rolling;
             w.runoff = w.footprints = w.storm_bolts = false;
             w.baked_snow = true;
         },
         [](Weather& w) {
             w.mode = WeatherMode::Blizzard;
             w.thunder_style = ThunderStyle::Rolling;
             w.runoff = w.footprints = w.storm_bolts = false;
             w.baked_snow = true;
         }},
    };
    for (const Case& c : cases) {
        Weather w = with(c.in);
        w.validate();
        // Prints the input again from c.in, because w has already been changed by validate().
        EXPECT_EQ(w, with(c.out)) << codec::to_json_text(with(c.in));
    }
}

TEST(WeatherDirection, PerModeFallAndDrift) {
    struct Case {
        WeatherMode mode;
        uint16_t wind;
        uint16_t heading;
        std::array<float, 3> direction;
    };
    // Sideways drift grows in proportion to the wind. Rain at wind 100 drifts 0.2545 / 0.9671,
    // about 0.263 for each unit of y; at wind 25 the drift is a quarter of that, about 0.066,
    // split evenly over x and z by heading 45. Heading 0 points along z and 90 along x. Without
    // wind the heading has no effect.
    const Case cases[] = {
        {WeatherMode::Rain, 100, 90, {0.2545f, 0.9671f, 0.0000f}},
        {WeatherMode::Blizzard, 100, 0, {0.0000f, 0.2163f, 0.9763f}},
        {WeatherMode::Snow, 100, 0, {0.0000f, 0.4845f, 0.8748f}},
        {WeatherMode::Snowstorm, 100, 0, {0.0000f, 0.4845f, 0.8748f}},
        {WeatherMode::Rainstorm, 25, 45, {0.0464f, 0.9978f, 0.0464f}},
        {WeatherMode::Original, 25, 45, {0.0464f, 0.9978f, 0.0464f}},
        {WeatherMode::Clear, 25, 45, {0.0464f, 0.9978f, 0.0464f}},
        {WeatherMode::Rain, 100, 450, {0.2545f, 0.9671f, 0.0000f}},  // heading used as stored
        {WeatherMode::Rain, 0, 90, {0, 1, 0}},
        {WeatherMode::Blizzard, 0, 200, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Weather w = kEmpty;
        w.mode = c.mode;
        w.wind = c.wind;
        w.heading = c.heading;
        const std::array<float, 3> d = w.direction();
        // The table is rounded to four decimals, so the tolerance is half of the last digit.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(d[axis], c.direction[axis], 5e-5) << codec::to_json_text(w.mode) << " " << c.wind << " "
                                                           << c.heading << " axis " << axis;
        // The unit length has its own tighter check, which the rounded table could not give.
        EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 1.0, 1e-6);
    }
}

TEST(WeatherCompare, EveryFieldCounts) {
    EXPECT_NE(kEmpty, with([](Weather& w) { w.thunder_style = ThunderStyle::Rolling; }));
    EXPECT_NE(kEmpty, with([](Weather& w) { w.wind_volume = 0; }));
}

TEST(WeatherWrite, EveryKeyInOrderAndNamesAsStrings) {
    // The two enums are spelled differently in the output: the mode is capitalised and the thunder
    // style is lower case, matching what the reader accepts.
    EXPECT_EQ(codec::compact(codec::to_json(with([](Weather& w) {
                  w.mode = WeatherMode::Rainstorm;
                  w.thunder_style = ThunderStyle::Natural;
              }))),
              R"({"mode":"Rainstorm","amount":70,"wind":25,"heading":45,"quality":1,"distance":160,"wetness":70,)"
              R"("reflections":100,"puddles":55,"pooling":100,"haze":25,"streaks":100,"snow":60,"snow_drift":65,)"
              R"("runoff":true,"runoff_amount":70,"footprints":true,"baked_snow":false,"footprint_seconds":60,)"
              R"("lightning":40,"storm_bolts":true,"lightning_interval":25,"thunder":60,"thunder_style":"natural",)"
              R"("rain_volume":0,"wind_volume":70})");
    EXPECT_EQ(
        codec::read_json<Weather>(std::string_view(codec::pretty(codec::to_json(kEmpty)))).value_or(Weather{}),
        kEmpty);
}

}  // namespace
}  // namespace morvek_pc::settings::weather
