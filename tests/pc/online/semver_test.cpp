/*
 * Checks how version texts are parsed, ordered and refused, each test feeding literal texts to
 * parse and looking at the optional value it returns. The tests share no state, so a new case is
 * just one more entry in a table.
 */
#include "pc/online/semver.h"

#include <gtest/gtest.h>

namespace {

using morvek_pc::online::semver::parse;
using morvek_pc::online::semver::Version;

TEST(Semver, OrderOfVersions) {
    // Each list is in ascending order.
    const std::vector<std::vector<std::string>> chains = {
        {"0.35.1", "0.35.2", "0.36.0", "1.0.0", "2.0.0", "10.0.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
         "1.0.0-rc.1", "1.0.0"},
        {"0.35.1", "0.35.1+hotfix", "0.35.2"},
        {"1.0.0+2", "1.0.0+10", "1.0.0+a"},
        {"1.0.0-1", "1.0.0-a"},
    };
    // Build parts count in the order, unlike in SemVer's precedence rules: 0.35.1 comes before
    // 0.35.1+hotfix, and +2 before +10 by number.
    for (const auto& chain : chains)
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
            SCOPED_TRACE(chain[i] + " < " + chain[i + 1]);
            const auto a = parse(chain[i]);
            const auto b = parse(chain[i + 1]);
            ASSERT_TRUE(a && b);
            EXPECT_TRUE(*a < *b);
            EXPECT_TRUE(*b > *a);
            EXPECT_FALSE(*a == *b);
        }
    EXPECT_TRUE(*parse("1.2.3-x.7+b") == *parse("1.2.3-x.7+b"));
}

TEST(Semver, ParsedParts) {
    // The major number is 2^64 - 1, the largest uint64_t; one more is among the refused texts.
    // Only the first '-' opens the pre-release, so "1-x" keeps its hyphen.
    const auto v = parse("18446744073709551615.0.7-rc.1-x+build.007");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 18446744073709551615ull);
    EXPECT_EQ(v->minor, 0u);
    EXPECT_EQ(v->patch, 7u);
    EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "1-x"}));
    EXPECT_EQ(v->build, (std::vector<std::string>{"build", "007"}));  // leading zeros allowed here
}

TEST(Semver, RefusedTexts) {
    for (const char* text : {"0.36", "01.0.0", "1.01.0", "1.0.01", "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b",
                             "1.0.0-a_b", "v1.0.0", "", "1.0.0.0", "1.0", " 1.0.0", "1.0.0 ", "-1.0.0", "1.0.x",
                             "18446744073709551616.0.0", "1.0.0+a+b"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse(text));
    }
}

}  // namespace
