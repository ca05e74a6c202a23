/*
 * Checks that changing and ignoring case affect only the ASCII letters.
 */
#include "assets/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace morvek_assets {
namespace {

TEST(Ascii, CaseTouchesOnlyTheAsciiLetters) {
    EXPECT_EQ(ascii::lower("Disc.CUE @[`{ \xC3\x89"), "disc.cue @[`{ \xC3\x89");
    EXPECT_EQ(ascii::upper('z'), 'Z');
    EXPECT_EQ(ascii::upper('{'), '{');
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // "@" and "`" differ by 0x20, just as "A" and "a" do, so folding that bit without a range
    // check would wrongly match them.
    const Case cases[] = {
        {"MORVEK.CUE", "morvek.cue", true}, {"", "", true},   {"@", "`", false},
        {"[", "{", false},                  {"a", "ab", false}, {"\xC3\x89", "\xC3\xA9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii::iequal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace morvek_assets
