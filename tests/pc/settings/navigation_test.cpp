/*
 * Checks the reading and range limits of Navigation. Expected values are built by applying a small
 * change to a default object, and the first test spells out each default so that those later
 * comparisons rest on known numbers. Unlike a pure cap, validate here also raises numbers that are
 * too small. The last test feeds the same JSON through the byte and text forms of read_json and
 * expects one result.
 */
#include "pc/settings/navigation.h"

#include <gtest/gtest.h>

#include "assets/json_read.h"
#include "tests/support/json_checks.h"

namespace morvek_pc::settings::navigation {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

// The change runs on a default-constructed object, so a case names only the fields it expects to
// differ.
Navigation with(void (*change)(Navigation&)) {
    Navigation n;
    change(n);
    return n;
}

TEST(NavigationRead, DefaultsAndGivenKeys) {
    // Sets each field explicitly, so a changed default in Navigation fails here instead of
    // silently moving the expected value too.
    const Navigation standard = with([](Navigation& n) {
        n.camera_relative = false;
        n.align_aim = true;
        n.mouse_sensitivity = 100;
        n.stick_sensitivity = 100;
        n.deadzone = 18;
        n.invert_y = false;
        n.distance = 48;
    });
    // Key names are case-sensitive: "Deadzone" counts as an unknown key and is skipped, leaving
    // deadzone at 18. Distance 65535 is kept because reading checks only the type's range.
    expect_json_reads<Navigation>({
        {"{}", standard},
        {"[]", standard},
        {"[true]", with([](Navigation& n) { n.camera_relative = true; })},
        {R"({"deadzone": 30, "x": [{}]})", with([](Navigation& n) { n.deadzone = 30; })},
        {R"({"align_aim": false, "Deadzone": 3})", with([](Navigation& n) { n.align_aim = false; })},
        {"[true, false, 10, 300, 5, true, 65535]",
         with([](Navigation& n) {
             n.camera_relative = true;
             n.align_aim = false;
             n.mouse_sensitivity = 10;
             n.stick_sensitivity = 300;
             n.deadzone = 5;
             n.invert_y = true;
             n.distance = 65535;
         })},
    });
}

TEST(NavigationRead, Refusals) {
    expect_json_refused<Navigation>({
        {"null", "invalid type: null, expected struct Navigation at line 1 column 4"},
        {"7", "invalid type: integer `7`, expected struct Navigation at line 1 column 1"},
        {R"("on")", "invalid type: string \"on\", expected struct Navigation at line 1 column 4"},
        {R"({"deadzone": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 15"},
        {R"({"distance": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 18"},
        {R"({"distance": 4.5})", "invalid type: floating point `4.5`, expected u16 at line 1 column 16"},
        {R"({"invert_y": null})", "invalid type: null, expected a boolean at line 1 column 17"},
        {R"({"deadzone": 1, "deadzone": 2})", "duplicate field `deadzone` at line 1 column 26"},
        {"[true, true, 1, 1, 1, true, 1, 1]", "trailing characters at line 1 column 32"},
    });
}

TEST(NavigationValidate, RaisesAndLowersNumbersOnly) {
    struct Case {
        uint16_t in, mouse, deadzone, distance;
    };
    // Sensitivities are held to 10 to 300, deadzone to 5 to 40 and distance to 20 to 100. Input 2
    // is below all of them and becomes 10, 5 and 20; 41 is too large only for deadzone, which
    // becomes 40; 30 lies inside all the ranges and stays.
    const Case cases[] = {
        {0, 10, 5, 20}, {2, 10, 5, 20}, {41, 41, 40, 41}, {65535, 300, 40, 100}, {30, 30, 30, 30},
    };
    for (const Case& c : cases) {
        Navigation n;
        n.camera_relative = true;
        n.align_aim = false;
        // One input goes into all four numbers, so a limit applied to the wrong field gives a
        // visibly wrong result.
        n.mouse_sensitivity = n.stick_sensitivity = n.deadzone = n.distance = c.in;
        n.validate();
        EXPECT_EQ(n.mouse_sensitivity, c.mouse) << c.in;
        EXPECT_EQ(n.stick_sensitivity, c.mouse) << c.in;
        EXPECT_EQ(n.deadzone, c.deadzone) << c.in;
        EXPECT_EQ(n.distance, c.distance) << c.in;
        // Both switches were set away from their defaults, so this also catches a validate that
        // rebuilds the object.
        EXPECT_TRUE(n.camera_relative);
        EXPECT_FALSE(n.align_aim);
    }
}

TEST(NavigationRead, BytesAndTextAgree) {
    const std::string text = R"({"invert_y": true, "distance": 90})";
    // The span only views the characters of text, so text must outlive it.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const auto from_bytes = codec::read_json<Navigation>(bytes);
    ASSERT_TRUE(from_bytes.ok()) << from_bytes.error();
    EXPECT_EQ(*from_bytes, *codec::read_json<Navigation>(std::string_view(text)));
}

}  // namespace
}  // namespace morvek_pc::settings::navigation
