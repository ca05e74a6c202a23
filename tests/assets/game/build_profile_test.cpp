/*
 * Checks that build profiles can be loaded, written and read back, and that faulty ones are
 * refused with a message naming their source. The four disc files need an entry each, but the size
 * and digest in it may be absent; the trial executable's entry may be left out altogether. Digest
 * form is checked while parsing. The path given to load is kept as the origin, which the message
 * about unconfigured digests quotes.
 */
#include "assets/game/build_profile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_paths.h"

namespace morvek_assets::game {
namespace {

const std::string kDigest(64, 'a');

TEST(BuildProfile, ShippedFileHasNoDigests) {
    const auto file = morvek_test::source_dir() / "data" / kProfileFileName;
    const BuildProfile p = BuildProfile::load(file).value();
    // A missing digest is no load error. It matters only once a file has to be compared with it.
    EXPECT_FALSE(p.main_exe.sha256);
    EXPECT_FALSE(p.data_vol.sha256);
    EXPECT_FALSE(p.menu_exe.sha256);
    EXPECT_FALSE(p.ending_exe.sha256);
    EXPECT_EQ(p.origin, file.string());
    EXPECT_EQ(p.not_configured().message, "Supported-build digests are not configured: " + file.string());
}

TEST(BuildProfile, WrittenTextReadsBack) {
    BuildProfile p;
    // This entry has a digest but no size, while the others have both. Different letters and sizes
    // reveal entries that were swapped on the way.
    p.main_exe.sha256 = kDigest;
    p.data_vol = {123, std::string(64, 'b')};
    p.menu_exe = {4, std::string(64, 'c')};
    p.ending_exe = {5, std::string(64, 'd')};
    const BuildProfile q = BuildProfile::parse(p.json_text(), "x").value();
    EXPECT_EQ(q.main_exe.sha256, kDigest);
    EXPECT_EQ(q.data_vol.size, 123u);
    EXPECT_EQ(q.menu_exe.sha256, std::string(64, 'c'));
    EXPECT_EQ(q.ending_exe.size, 5u);
    EXPECT_FALSE(q.trial_exe);
    EXPECT_EQ(p.json_text().find("TRIAL.EXE"), std::string::npos);  // left out when absent

    // The mission editor's entry, optional, written when present.
    p.trial_exe = VerifiedFile{555008, std::string(64, 'e')};
    const BuildProfile t = BuildProfile::parse(p.json_text(), "x").value();
    ASSERT_TRUE(t.trial_exe);
    EXPECT_EQ(t.trial_exe->size, 555008u);
    EXPECT_EQ(t.trial_exe->sha256, std::string(64, 'e'));
    // Writing does not check the digest, so the bad value gets into the text and it is parse that
    // refuses it.
    p.trial_exe->sha256 = "E";
    const auto bad = BuildProfile::parse(p.json_text(), "x");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("MORVEK/TRIAL.EXE: the digest must be 64 lower-case hexadecimal digits"),
              std::string::npos)
        << bad.error();
}

TEST(BuildProfile, Refusals) {
    // The two bad digests each break one rule: the first has 64 digits in upper case, the second
    // is lower case but three digits long. Column 50 is the last character of -1.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"{", "p.json: "},
        {R"({"MORVEK/DATA.VOL":{},"MORVEK/MENU.EXE":{},"MORVEK/ENDING.EXE":{}})",
         "p.json: missing field `MORVEK/MAIN.EXE`"},
        {R"({"MORVEK/MAIN.EXE":{"sha256":")" + std::string(64, 'A') +
             R"("},"MORVEK/DATA.VOL":{},"MORVEK/MENU.EXE":{},"MORVEK/ENDING.EXE":{}})",
         "p.json: MORVEK/MAIN.EXE: the digest must be 64 lower-case hexadecimal digits"},
        {R"({"MORVEK/MAIN.EXE":{},"MORVEK/DATA.VOL":{"sha256":"abc"},"MORVEK/MENU.EXE":{},"MORVEK/ENDING.EXE":{}})",
         "p.json: MORVEK/DATA.VOL: the digest must be 64 lower-case hexadecimal digits"},
        {R"({"MORVEK/MAIN.EXE":{},"MORVEK/DATA.VOL":{"size":-1},"MORVEK/MENU.EXE":{},"MORVEK/ENDING.EXE":{}})",
         "p.json: invalid value: integer `-1`, expected u64 at line 1 column 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = BuildProfile::parse(c.text, "p.json");
        ASSERT_FALSE(r.ok());
        // Only the start is compared, so for the lone brace just the file name is fixed and the
        // parser's own wording may vary.
        EXPECT_EQ(r.error().substr(0, c.message.size()), c.message);
    }
    morvek_test::TempDir dir;
    EXPECT_EQ(BuildProfile::load(dir / "none.json").error(), (dir / "none.json").string() + ": No such file or directory");
}

}  // namespace
}  // namespace morvek_assets::game
