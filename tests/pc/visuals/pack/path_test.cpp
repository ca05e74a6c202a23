// The one path rule of every name a pack writes down.
#include "pc/visuals/pack/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using morvek_pc::visuals::pack::validate_path;

// These come close to refused names. A reserved word counts only as the whole stem, so console,
// conx, com0 and COM10 pass, as do inner dots and non-ASCII letters.
TEST(PackPath, AcceptsPlainRelativeNames) {
    for (const std::string name : {"textures/a.png", "com0.png", "console.png", "conx.png", "a/b/c.tar.png",
                                   "textures/\xc3\xa9t\xc3\xa9.png", "COM10.png"})
        EXPECT_TRUE(validate_path(name).ok()) << name << ": " << validate_path(name).error();
}

// Reserved stems are matched without regard to case and up to the first dot, so Aux and
// nul.tar.png are refused. Control characters include 0x7F and the two-byte forms of U+0085 and
// U+009F.
TEST(PackPath, RefusesEveryEscapingOrNonPortableName) {
    for (const std::string name :
         {"textures\\a.png", "../a.png", "/a.png", "c:/a.png", "a//b.png", "a/./b.png", "a/b.png.", "a/b.png ",
          "a/", "a/..", ".", "con.png", "Aux", "textures/nul.tar.png", "com1.png", "LPT9", "prn", "a\tb.png",
          "a\xc2\x85" "b.png", "a\x7f.png", "a\xc2\x9f.png", "x/y:z.png"}) {
        const auto status = validate_path(name);
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.error(), "Asset path must stay inside the pack: " + name);
    }
}

// An empty name is refused as well.
TEST(PackPath, TheEmptyNameGivesTheBarePrefix) {
    EXPECT_EQ(validate_path("").error(), "Asset path must stay inside the pack: ");
}

}  // namespace
