/*
 * Checks how candidate light sources become one ordered, limited list, by calling select and
 * comparing the labels, radii and positions it returns. Small helpers build the input: sources on
 * the x axis, a mixed candidate set, and settings with everything switched on that a case then
 * edits. Most expectations compare labels alone, so the sources within a case carry distinct ones.
 * Every call passes its own settings, viewpoint, optional movable light and candidates, and no
 * state is shared between tests.
 */
#include "pc/lighting/select.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pc/settings/graphics.h"

namespace {

using morvek_pc::lighting::Candidates;
using morvek_pc::lighting::Light;
using morvek_pc::lighting::Point;
using morvek_pc::lighting::Source;
using morvek_pc::lighting::select;

// A source `x` units along x from the origin.
Source at(const std::string& label, float x, float radius = 1000.0f) {
    return {label, Light{0, {x, 0, 0}, {1, 1, 1}, radius, false}};
}

std::vector<std::string> labels(const std::vector<Source>& sources) {
    std::vector<std::string> out;
    for (const Source& s : sources) out.push_back(s.label);
    return out;
}

morvek_pc::settings::Lighting on() {
    morvek_pc::settings::Lighting s;
    s.enabled = true;
    s.count = 4;
    s.radius = 12;
    s.lamps = true;
    s.fires = true;
    return s;
}

// Groups in the order lamps, fires, transients. Lamps and transients are listed out of distance
// order, so the expected lists can come only from sorting.
Candidates mixed() {
    return {{at("lamp 30", 30), at("lamp 1", 1)}, {at("fire 2", 2), at("fire 40", 40)},
            {at("t 10", 10), at("t 5", 5), at("t 20", 20)}};
}

TEST(LightSelect, TheSettingsDecideWhatIsKeptAndInWhichOrder) {
    struct Case {
        const char* what;
        void (*edit)(morvek_pc::settings::Lighting&);
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"all on: movable, nearest transients, then lamps and fires nearest first", [](auto&) {},
         {"Movable light", "t 5", "t 10", "lamp 1", "fire 2", "lamp 30", "fire 40"}},
        {"count 0", [](auto& s) { s.count = 0; }, {}},
        {"disabled", [](auto& s) { s.enabled = false; }, {}},
        {"lamps off", [](auto& s) { s.lamps = false; }, {"Movable light", "t 5", "t 10", "fire 2", "fire 40"}},
        {"fires off", [](auto& s) { s.fires = false; }, {"Movable light", "lamp 1", "lamp 30"}},
    };
    // Settings start afresh from on() for each case, so one edit never leaks into the next. With
    // count 4 the farthest transient, t 20, is dropped while all lamps and fires stay. Fires off
    // removes the transients too; lamps off does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto settings = on();
        c.edit(settings);
        EXPECT_EQ(labels(select(settings, {0, 0, 0}, Point{0, 0, 0}, mixed())), c.expected);
    }
}

TEST(LightSelect, TheMovableLightAndTheLampRadiiFollowTheRadiusSetting) {
    auto settings = on();
    settings.radius = 24;
    const auto doubled = select(settings, {0, 0, 0}, Point{1, 2, 3}, {{at("lamp", 1, 1500)}, {at("fire", 2, 900)}, {}});
    ASSERT_EQ(doubled.size(), 3u);
    EXPECT_EQ(doubled[0], (Source{"Movable light", Light{0, {1, 2, 3}, {1.0f, 0.88f, 0.7f}, 24000.0f, false}}));
    EXPECT_EQ(doubled[1].light.radius, 3000.0f) << "lamps scale by range / 12000";
    EXPECT_EQ(doubled[2].light.radius, 900.0f) << "fires keep their own radius";

    // A radius of 0 shrinks the lights to nothing but keeps them in the list.
    settings.radius = 0;
    const auto none = select(settings, {0, 0, 0}, Point{0, 0, 0}, {{at("lamp", 1, 1500)}, {}, {}});
    ASSERT_EQ(labels(none), (std::vector<std::string>{"Movable light", "lamp"}));
    EXPECT_EQ(none[0].light.radius, 0.0f);
    EXPECT_EQ(none[1].light.radius, 0.0f);

    settings.radius = 12;
    settings.lamps = false;
    const auto unscaled = select(settings, {0, 0, 0}, std::nullopt, {{at("lamp", 1, 1500)}, {at("fire", 2, 900)}, {}});
    EXPECT_EQ(labels(unscaled), (std::vector<std::string>{"fire"}));
}

TEST(LightSelect, EqualDistancesKeepLampsFirstAndNotANumberSortsLast) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Source broken = at("nan", 0);
    broken.light.position = {nan, 0, 0};
    // The distances measured from x = 10: both 5 from it.
    const auto equal = select(on(), {10, 0, 0}, std::nullopt,
                              {{at("lamp 15", 15), broken, at("lamp 30", 30)}, {at("fire 5", 5), at("fire 11", 11)}, {}});
    // From x = 10 the distances are 1, 5, 5, 20 and not a number. NaN compares false with
    // everything, so a plain less-than could not order it.
    EXPECT_EQ(labels(equal), (std::vector<std::string>{"fire 11", "lamp 15", "fire 5", "lamp 30", "nan"}));

    // Seen from infinitely far both are infinitely far: equal keys.
    const auto order = select(on(), {-std::numeric_limits<float>::infinity(), 0, 0}, std::nullopt,
                              {{at("first", 1), at("second", 0)}, {}, {}});
    EXPECT_EQ(labels(order), (std::vector<std::string>{"first", "second"}));
}

TEST(LightSelect, TheListEndsAt256) {
    Candidates many;
    // Lamp i stands at 300 - i, farthest first: 299 at 1, 45 at 255. The movable light takes one
    // of the 256 places.
    for (int i = 0; i < 300; ++i) many.lamps.push_back(at(std::to_string(i), float(300 - i)));
    const auto out = select(on(), {0, 0, 0}, Point{0, 0, 0}, std::move(many));
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(out[0].label, "Movable light");
    EXPECT_EQ(out[1].label, "299") << "the nearest lamp";
    EXPECT_EQ(out[255].label, "45") << "the 255th nearest";
}

}  // namespace
