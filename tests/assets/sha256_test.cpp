/*
 * Checks the hasher against two fixed digests, against the same text fed in pieces, and against
 * the system's sha256sum on a longer input.
 */
#include "assets/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_assets {
namespace {

TEST(Sha256, KnownDigestsAndStreaming) {
    EXPECT_EQ(sha256::hex_digest(std::string_view("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256::hex_digest(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    sha256::Hasher h;
    h.update(std::string_view("a"));
    h.update(std::string_view("bc"));
    EXPECT_EQ(sha256::hex(h.finish()), sha256::hex_digest(std::string_view("abc")));
}

TEST(Sha256, MatchesSha256sum) {
    if (!morvek_test::have_tool("sha256sum")) GTEST_SKIP() << "sha256sum is not installed";
    std::string data;
    // 31 is odd, so the bytes run through all 256 values, zero included, before the pattern
    // repeats.
    for (int i = 0; i < 200000; ++i) data += char(i * 31 + 7);
    auto r = morvek_test::run({"sha256sum"}, {.input = data});
    ASSERT_EQ(r.status, 0);
    // The tool prints 64 hex characters and then a name for the input, which is cut off here.
    EXPECT_EQ(r.out.substr(0, 64), sha256::hex_digest(std::string_view(data)));
}

}  // namespace
}  // namespace morvek_assets
