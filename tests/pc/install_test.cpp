// `cmake --install` of this build into a temporary prefix, as a packager or
// a user installing into ~/.local runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "pc/startup/disc.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using morvek_test::TempDir;

// The program, its data and licences in a folder of their own, a link on
// the search path, the desktop entry and its icon; the installed program,
// started through the link, verifies the kit disc against the profile in
// its own data folder, whatever the working folder.
TEST(Install, ThePrefixHoldsAProgramThatFindsItsOwnData) {
    if (!morvek_test::have_tool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
    TempDir prefix;
    morvek_test::RunOptions slow;
    slow.timeout_seconds = 300;
    const auto installed = morvek_test::run(
        {MORVEK_CMAKE_COMMAND, "--install", MORVEK_BUILD_DIR, "--prefix", prefix.path().string(), "--strip"}, slow);
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

    const fs::path folder = prefix / "lib" / "morvek-kelvash-dravel-pc";
    const fs::path link = prefix / "bin" / "morvek-pc";
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("../lib/morvek-kelvash-dravel-pc/morvek-pc")) << "relocatable";
    EXPECT_EQ(fs::canonical(link), fs::canonical(folder / "morvek-pc"));
    for (const auto& file : fs::directory_iterator(morvek_test::source_dir() / "data"))
        EXPECT_EQ(morvek_test::read_bytes(folder / "data" / file.path().filename()), morvek_test::read_bytes(file.path()))
            << file.path().filename();
    EXPECT_TRUE(fs::is_regular_file(folder / "licenses" / "morvek-ui-sans.txt"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "morvek-pc.svg"));
    const fs::path entry = prefix / "share" / "applications" / "morvek-pc.desktop";
    const std::string text = morvek_test::read_text(entry);
    EXPECT_NE(text.find("\nExec=" + link.string() + " %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=morvek-pc\n"), std::string::npos) << text;
    const auto valid = morvek_test::run({"desktop-file-validate", entry.string()});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;

    // The kit's profile in the installed data folder, and no per-user one.
    TempDir kit, home, elsewhere;
    const morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(kit.path());
    ASSERT_TRUE(morvek_test::write_text(folder / "data" / "supported-build.json", files.profile_json));
    morvek_test::RunOptions o;
    o.cwd = elsewhere.path().string();
    o.env = {{"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", std::nullopt},
             {"XDG_DATA_HOME", std::nullopt},
             {"XDG_CACHE_HOME", std::nullopt}};
    const auto verified = morvek_test::run({link.string(), "verify", files.cue.string()}, o);
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, std::string(morvek_pc::startup::kVerifiedLine) + "\n");
}

}  // namespace
