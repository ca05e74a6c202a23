/*
 * Checks the command line helpers that look for options by name, drop the menu argument and turn
 * number parsing failures into messages. Each test feeds a table of inputs to the helpers and
 * then, for the last two, adds a few single checks at the edges.
 */
#include "pc/morvek2/native/arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morvek_pc::morvek2::native::arguments {
namespace {

TEST(Morvek2NativeArguments, OptionTestsFindTheirNamesAnywhere) {
    struct Case {
        std::vector<Option> options;
        bool sequence, stage;
    };
    // Presence alone counts: an empty --sequence and a --water-depth of 0 are both found. The two
    // answers are independent, so one list can satisfy both.
    const std::vector<Case> cases = {
        {{}, false, false},
        {{{"--sequence", "20"}}, true, false},
        {{{"--seed", "1"}, {"--sequence", ""}}, true, false},
        {{{"--hero", "1"}}, false, true},
        {{{"--ticks", "9"}, {"--stage", "3"}}, false, true},
        {{{"--layout", "2"}}, false, true},
        {{{"--water-depth", "0"}, {"--sequence", "4"}}, true, true},
        {{{"--dravel", "x.cue"}, {"--seed", "2"}}, false, false},
        // Values are not names.
        {{{"--seed", "--sequence"}, {"--buttons", "--hero"}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.size());
        EXPECT_EQ(has_sequence(c.options), c.sequence);
        EXPECT_EQ(has_stage_option(c.options), c.stage);
    }
}

TEST(Morvek2NativeArguments, MenuIsDroppedWhereverItStands) {
    // Every exact match goes and the rest keep their order. Near misses such as --menus or --MENU
    // stay.
    const std::vector<std::pair<Args, Args>> cases = {
        {{"--menu", "play-m2-jp", "--seed", "4"}, {"play-m2-jp", "--seed", "4"}},
        {{"play-m2-jp", "--menu", "--seed", "4"}, {"play-m2-jp", "--seed", "4"}},
        {{"play-m2-jp", "--seed", "4", "--menu"}, {"play-m2-jp", "--seed", "4"}},
        {{"--menu", "a", "--menu", "b", "--menu"}, {"a", "b"}},
        {{"--menus", "-menu", "--MENU"}, {"--menus", "-menu", "--MENU"}},
        {{}, {}},
    };
    for (const auto& [args, kept] : cases) EXPECT_EQ(without_menu(args), kept);
    EXPECT_FALSE(not_menu("--menu"));
    // The whole argument is compared, so an attached value makes it a different one.
    EXPECT_TRUE(not_menu("--menu=1"));
}

TEST(Morvek2NativeArguments, NumbersThatDoNotParseSayWhy) {
    // A minus sign is an invalid digit for an unsigned type, not a range error, and a lone plus
    // fails because no digit follows.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "cannot parse integer from empty string"},
        {"12a", "invalid digit found in string"},
        {"-1", "invalid digit found in string"},
        {"+", "invalid digit found in string"},
        {" 1", "invalid digit found in string"},
        {"99999999999", "number too large to fit in target type"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = number<uint32_t>(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), message);
    }
    // The largest 32-bit value still parses, and a leading plus is accepted.
    EXPECT_EQ(number<uint32_t>("4294967295").value(), 4294967295u);
    EXPECT_EQ(number<uint32_t>("+7").value(), 7u);
    // The limit follows the requested type: 65536 is one more than 16 bits can hold.
    EXPECT_EQ(number<uint16_t>("65536").error(), "number too large to fit in target type");
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::arguments
