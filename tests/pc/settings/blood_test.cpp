/*
 * Checks how the blood settings are read from JSON, limited, stepped and written back. The read
 * and validate cases start from empty_group() and change just the fields the input should move, so
 * a stray change elsewhere fails the comparison too. Reading accepts two switches, enabled and
 * spray, that writing leaves out, because they are turned into per-effect values on the way in.
 * Reading also keeps large numbers as long as they fit u16, and validate() is the separate step
 * that limits them.
 */
#include "pc/settings/blood.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::settings::blood {
namespace {

namespace codec = morvek_assets::codec;

// The group an empty object gives, value by value.
Blood empty_group() {
    // All 24 fields are assigned by name, so nothing expected here rests on Blood's own initial
    // values. A field added to Blood needs a line here as well.
    Blood b;
    b.hit = Style::Original;
    b.drips = Style::Off;
    b.death = Style::Original;
    b.ground = Style::Original;
    b.gush_style = Style::Modern;
    b.severed_style = Style::Modern;
    b.player_death = false;
    b.retain_original = false;
    b.conform_retained = true;
    b.model_stains = false;
    b.weapons = false;
    b.weapon_metal_only = false;
    b.weapon_coverage = 100;
    b.weapon_flow = 0;
    b.runoff = false;
    b.amount = 100;
    b.death_size = 100;
    b.seconds = 3;
    b.spurts = 0;
    b.death_gush = 0;
    b.gush_seconds = 6;
    b.severed = 0;
    b.severed_seconds = 3;
    b.marks = 8192;
    return b;
}

// A failed read is reported without stopping the test, and a default-constructed Blood takes its
// place so that the caller's comparison can still run.
Blood read(std::string_view text) {
    auto r = codec::read_json<Blood>(text);
    EXPECT_TRUE(r.ok()) << text << ": " << r.error();
    return r.value_or(Blood{});
}

// A text that reads successfully gives "accepted", which matches none of the expected messages, so
// a missing refusal fails just as a wrong message does.
std::string refusal(std::string_view text) {
    auto r = codec::read_json<Blood>(text);
    return r.ok() ? std::string("accepted") : r.error();
}

TEST(BloodRead, ConversionFromTheStoredForm) {
    struct Case {
        const char* text;
        // Captureless lambdas convert to this plain function pointer. Each one edits a fresh empty
        // group into the expected result.
        void (*change)(Blood&);
    };
    const Case cases[] = {
        {"{}", [](Blood&) {}},
        {"[]", [](Blood&) {}},
        {R"({"enabled": true})",
         [](Blood& b) {
             // enabled leaves hit at Original; it takes spray to make hit Modern, with or without
             // enabled.
             b.drips = b.death = b.ground = Style::Modern;
             b.player_death = b.model_stains = true;
             b.severed = 100;
         }},
        {R"({"enabled": true, "spray": true})",
         [](Blood& b) {
             b.hit = b.drips = b.death = b.ground = Style::Modern;
             b.player_death = b.model_stains = true;
             b.severed = 100;
         }},
        {R"({"spray": true})", [](Blood& b) { b.hit = Style::Modern; }},
        {R"({"enabled": true, "drips": "off", "player_death": false})",
         [](Blood& b) {
             // A key that is present wins over the switch: drips stays Off and player_death stays
             // false, where enabled would have given Modern and true.
             b.death = b.ground = Style::Modern;
             b.model_stains = true;
             b.severed = 100;
         }},
        {R"({"enabled": true, "player_death": null})",
         [](Blood& b) {
             // A null player_death counts as absent, so enabled still supplies true.
             b.drips = b.death = b.ground = Style::Modern;
             b.player_death = b.model_stains = true;
             b.severed = 100;
         }},
        {R"({"seconds": null})", [](Blood&) {}},
        {R"({"hit": null, "spray": true})", [](Blood& b) { b.hit = Style::Modern; }},
        {R"({"hit": {"modern": null}})", [](Blood& b) { b.hit = Style::Modern; }},
        {R"({"marks": 65535, "seconds": 500})",
         [](Blood& b) {
             // Both numbers fit u16 and come through as written, since reading does no clamping.
             b.marks = 65535;
             b.seconds = 500;
         }},
        {R"([true, false, "off"])",
         [](Blood& b) {
             // Array elements are taken by position: enabled, spray, then hit. The missing rest
             // behave like absent keys, so enabled fills them in.
             b.hit = Style::Off;
             b.drips = b.death = b.ground = Style::Modern;
             b.player_death = b.model_stains = true;
             b.severed = 100;
         }},
    };
    for (const Case& c : cases) {
        Blood want = empty_group();
        c.change(want);
        EXPECT_EQ(read(c.text), want) << c.text;
    }
}

TEST(BloodRead, Refusals) {
    // 26 stored members, then one more.
    std::string long_array = "[false, false";
    // The two opening elements and the 24 added here make 26. Null means absent for many members,
    // but weapons refuses it, so the places given true hold a real value and reading gets as far
    // as the extra element.
    for (int i = 2; i < 26; ++i) long_array += (i == 12 || i == 13 || i == 16) ? ", true" : ", null";
    // The comma and the space take the next two columns, so the added 0 stands at size + 3, which
    // is extra + 1 in the expected message.
    const size_t extra = long_array.size() + 2;
    long_array += ", 0]";
    // Columns count from 1 and point at the last character read when the error is found. In the
    // "Modern" case that is the closing quote, character 16. The repeated key is refused at its
    // own closing quote, column 27, although the first value was null.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"enabled": null})", "invalid type: null, expected a boolean at line 1 column 16"},
        {R"({"weapons": null})", "invalid type: null, expected a boolean at line 1 column 16"},
        {R"({"hit": "Modern"})",
         "unknown variant `Modern`, expected one of `off`, `original`, `original_hd`, `modern` at line 1 column 16"},
        {R"({"marks": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 15"},
        {R"({"marks": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 12"},
        {R"({"seconds": 3.0})", "invalid type: floating point `3.0`, expected u16 at line 1 column 15"},
        {R"({"seconds": null, "seconds": 1})", "duplicate field `seconds` at line 1 column 27"},
        {long_array, "trailing characters at line 1 column " + std::to_string(extra + 1)},
        {R"("modern")", "invalid type: string \"modern\", expected struct SavedBlood at line 1 column 8"},
        {"null", "invalid type: null, expected struct SavedBlood at line 1 column 4"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(refusal(text), want) << text;
}

TEST(BloodValidate, ClampsNumbersOnly) {
    Blood b = empty_group();
    b.death_size = 0;
    b.marks = 0;
    b.seconds = 100;
    b.gush_seconds = 20;
    b.severed_seconds = 20;
    b.amount = 500;
    // The largest u16 shows that these five share the upper limit of 200.
    b.weapon_coverage = b.weapon_flow = b.spurts = b.death_gush = b.severed = 65535;
    b.drips = Style::OriginalHd;
    b.validate();
    Blood want = empty_group();
    want.death_size = 10;
    want.marks = 32;
    want.seconds = 60;
    want.gush_seconds = 15;
    want.severed_seconds = 15;
    want.amount = 200;
    want.weapon_coverage = want.weapon_flow = want.spurts = want.death_gush = want.severed = 200;
    want.drips = Style::OriginalHd;
    EXPECT_EQ(b, want);

    // marks has a lower limit of 32 but keeps even the u16 maximum, while death_size is held
    // between 10 and 200.
    Blood top = empty_group();
    top.marks = 65535;
    top.death_size = 65535;
    top.validate();
    EXPECT_EQ(top.marks, 65535);
    EXPECT_EQ(top.death_size, 200);
}

TEST(BloodStyle, CycleWrapsBothWays) {
    EXPECT_EQ(cycle(Style::Modern, 1), Style::Off);
    EXPECT_EQ(cycle(Style::Off, -1), Style::Modern);
    EXPECT_EQ(cycle(Style::Original, 2), Style::Modern);
    // The styles run Off, Original, OriginalHd, Modern, at positions 0 to 3. Here 2 - 6 = -4,
    // which wraps to 0; below, 0 + 9 wraps to 1.
    EXPECT_EQ(cycle(Style::OriginalHd, -6), Style::Off);
    EXPECT_EQ(cycle(Style::Off, 9), Style::Original);
}

// Every field away from its default, and the looks against what the
// switches of the older layout would imply.
Blood unusual() {
    Blood b;
    b.hit = Style::OriginalHd;
    b.drips = Style::Off;
    b.death = Style::Off;
    b.ground = Style::OriginalHd;
    b.gush_style = Style::Original;
    b.severed_style = Style::Off;
    b.player_death = true;
    b.retain_original = true;
    b.conform_retained = false;
    b.model_stains = true;
    b.weapons = true;
    b.weapon_metal_only = true;
    b.weapon_coverage = 7;
    b.weapon_flow = 8;
    b.runoff = true;
    b.amount = 9;
    b.death_size = 11;
    b.seconds = 12;
    b.spurts = 13;
    b.death_gush = 14;
    b.gush_seconds = 1;
    b.severed = 0;
    b.severed_seconds = 2;
    b.marks = 65535;
    return b;
}

TEST(BloodWrite, TwentyFourKeysThatReadBack) {
    for (const Blood& b : {empty_group(), unusual()}) {
        const codec::Json tree = codec::to_json(b);
        // The 26 stored members less enabled and spray leave 24. A wrong size ends the test here,
        // before begin() is used on a tree that might be empty.
        ASSERT_EQ(tree.size(), 24u);
        EXPECT_FALSE(tree.contains("enabled"));
        EXPECT_FALSE(tree.contains("spray"));
        EXPECT_EQ(tree.begin().key(), "hit");
        EXPECT_EQ(read(codec::compact(tree)), b);
        EXPECT_EQ(read(codec::pretty(tree)), b);
    }
    EXPECT_EQ(codec::to_json(unusual())["hit"], "original_hd");
}

TEST(BloodWrite, TextsAsPython3WritesThem) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const codec::Json tree = codec::to_json(unusual());
    const std::string pretty = codec::pretty(tree);
    // Python gets the same pretty text both times, and the flag picks the layout it writes, so
    // spacing, key order and number forms must all agree with it.
    EXPECT_EQ(pretty, morvek_test::python_json_dump(pretty, true));
    EXPECT_EQ(codec::compact(tree), morvek_test::python_json_dump(pretty, false));
}

}  // namespace
}  // namespace morvek_pc::settings::blood
