/*
 * Checks where the program looks for an artwork pack and which candidate wins. bases() turns the
 * program's path and the working directory into an ordered list of folders, and configured() walks
 * that list for one of the two games. Before the walk, the game's environment variable decides,
 * and after it an installed download. The fixture builds these places inside a temporary folder
 * and points the environment there, so results do not depend on the machine. Each case starts from
 * an emptied folder, because a leftover pack would be found in place of the expected one.
 */
#include "pc/visuals/pack/location.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::visuals::pack::location {
namespace {

namespace fs = std::filesystem;
using morvek_test::write_text;

TEST(PackLocation, BasesAreTheProgramsFolderThreeAncestorsAndTheWorkingDirectory) {
    // The program's own folder comes first, then at most three folders above it, and the working
    // directory last. /a is the fourth above /a/b/c/d/e and is left out.
    EXPECT_EQ(bases(fs::path("/a/b/c/d/e/morvek-pc"), fs::path("/w")),
              (std::vector<fs::path>{"/a/b/c/d/e", "/a/b/c/d", "/a/b/c", "/a/b", "/w"}));
    // The climb ends at the root, which is listed once and not repeated to fill the remaining
    // places.
    EXPECT_EQ(bases(fs::path("/a/morvek-pc"), fs::path("/w")), (std::vector<fs::path>{"/a", "/", "/w"}));
    EXPECT_EQ(bases(std::nullopt, fs::path("/w")), (std::vector<fs::path>{"/w"}));
    // A bare file name has no parent folder, so it adds no base, and without a working directory
    // the list is empty.
    EXPECT_EQ(bases(fs::path("morvek-pc"), std::nullopt), (std::vector<fs::path>{}));
    // Uses the real program path, which differs between machines. Only the last entry, the working
    // directory, can be stated exactly.
    const auto program = program_bases();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), fs::current_path());
}

// A tree of hand-made bases: the program in root/a/b/c/d/e, the working
// directory root/w, and the downloads location root/downloads.
class PackSearch : public testing::Test {
public:
    // The members are public because the `arrange` lambdas reach them through a PackSearch&.
    // Protected access from the derived test class would not allow that.
    fs::path at(const std::string& name) const { return dir.path() / name; }
    std::vector<fs::path> tree() const { return bases(at("a/b/c/d/e/morvek-pc"), at("w")); }
    // "{}" is no usable manifest, but the search only looks for a file called pack.json and leaves
    // its content to the loader.
    void pack_folder(const std::string& folder) { ASSERT_TRUE(write_text(at(folder) / "pack.json", "{}")); }
    void file(const std::string& name) { ASSERT_TRUE(write_text(at(name), "x")); }
    // Writes both halves of a download: the archive, and current.json holding its name as a JSON
    // string. One without the other does not count as installed.
    void install(const std::string& game) {
        file("downloads/" + game + "/k.tar.zst");
        ASSERT_TRUE(write_text(at("downloads/" + game + "/current.json"), R"("k.tar.zst")"));
    }

    // Declared before `env`, which builds the downloads path from it.
    morvek_test::TempDir dir;
    // Clears both pack variables, so a setting on the developer's machine cannot decide a case,
    // and moves the downloads location into the test folder.
    morvek_test::ScopedEnv env{{{"MORVEK_ASSET_PACK", std::nullopt},
                                {"MORVEK2_ASSET_PACK", std::nullopt},
                                {"MORVEK_ARTWORK_DOWNLOADS", (dir.path() / "downloads").string()}}};
};

TEST_F(PackSearch, EachGamesPackIsFoundInOrder) {
    struct Case {
        const char* label;
        std::function<void(PackSearch&)> arrange;
        bool morvek2;
        std::optional<std::string> found;  // relative to the test folder
        // Three states matter: std::nullopt leaves the variable unset and lets the search run, an
        // empty string switches the pack off, and other text is taken as the path.
        std::optional<std::string> variable = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"nothing", [](PackSearch&) {}, false, std::nullopt},
        {"fourth base",
         [](PackSearch& t) { t.pack_folder("a/b/assets/hd"); },
         false,
         "a/b/assets/hd"},
        {"fifth level",
         [](PackSearch& t) { t.pack_folder("a/assets/hd"); },
         false,
         std::nullopt},
        {"hd directly in a base",
         [](PackSearch& t) { t.pack_folder("a/b/c/d/e/hd"); },
         false,
         std::nullopt},
        {"folder without pack.json passed over for the archive",
         [](PackSearch& t) {
             // The folder exists but lacks pack.json, so the search goes on to the archive in the
             // same base.
             fs::create_directories(t.at("a/b/c/d/e/assets/hd"));
             t.file("a/b/c/d/e/morvek-hd.tar.zst");
         },
         false,
         "a/b/c/d/e/morvek-hd.tar.zst"},
        {"folder before archive",
         [](PackSearch& t) {
             // Both candidates lie in one base, so only the order of kinds decides, and the folder
             // wins.
             t.pack_folder("a/b/c/d/e/assets/hd");
             t.file("a/b/c/d/e/morvek-hd.tar.zst");
         },
         false,
         "a/b/c/d/e/assets/hd"},
        {"data path",
         [](PackSearch& t) { t.pack_folder("a/b/c/share/morvek-kelvash-dravel-pc/hd"); },
         false,
         "a/b/c/share/morvek-kelvash-dravel-pc/hd"},
        {"program before working directory",
         [](PackSearch& t) {
             // Here an archive beats a folder. The order of bases counts before the order of
             // kinds, and a/b/c is the third base while w is the last.
             t.pack_folder("w/assets/hd");
             t.file("a/b/c/morvek-hd.tar.zst");
         },
         false,
         "a/b/c/morvek-hd.tar.zst"},
        {"working directory",
         [](PackSearch& t) { t.pack_folder("w/assets/hd"); },
         false,
         "w/assets/hd"},
        {"a plain file under a folder name",
         [](PackSearch& t) { t.file("a/b/c/d/assets/hd"); },
         false,
         "a/b/c/d/assets/hd"},
        {"a folder under the archive name",
         [](PackSearch& t) { t.pack_folder("a/b/c/d/e/morvek-hd.tar.zst"); },
         false,
         "a/b/c/d/e/morvek-hd.tar.zst"},
        {"second game's names",
         [](PackSearch& t) {
             // The nearest base holds only the main game's folder. The second game has to pass it
             // by and climb two bases to its own archive.
             t.pack_folder("a/b/c/d/e/assets/hd");
             t.file("a/b/c/morvek2-hd.tar.zst");
         },
         true,
         "a/b/c/morvek2-hd.tar.zst"},
        {"main-game folder never taken for the second game",
         [](PackSearch& t) { t.pack_folder("a/b/c/d/e/assets/hd"); },
         true,
         std::nullopt},
        {"second game's folder",
         [](PackSearch& t) { t.pack_folder("w/share/morvek-kelvash-dravel-pc/hd-morvek2"); },
         true,
         "w/share/morvek-kelvash-dravel-pc/hd-morvek2"},
        {"installed download before packs near the program",
         [](PackSearch& t) {
             // This folder would win any search by bases, since it is the first candidate in the
             // first base. The installed download still comes before it.
             t.pack_folder("a/b/c/d/e/assets/hd");
             t.install("morvek");
         },
         false,
         "downloads/morvek/k.tar.zst"},
        {"the other game's download is not taken",
         [](PackSearch& t) { t.install("morvek2"); },
         false,
         std::nullopt},
        {"variable before the download",
         [](PackSearch& t) { t.install("morvek"); },
         false,
         "given/pack.tar.zst",
         "given/pack.tar.zst"},
        {"a missing path named by the variable is returned as written",
         [](PackSearch& t) { t.pack_folder("a/b/c/d/e/assets/hd"); },
         false,
         "relative/missing",
         "relative/missing"},
        {"an empty variable switches the pack off",
         [](PackSearch& t) {
             // A pack near the program and a download are both available, so a result of none can
             // only come from the empty variable.
             t.pack_folder("a/b/c/d/e/assets/hd");
             t.install("morvek");
         },
         false,
         std::nullopt,
         ""},
        {"the second game's variable",
         [](PackSearch& t) { t.pack_folder("a/b/c/d/e/assets/hd-morvek2"); },
         true,
         std::nullopt,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the fixture's folder and makes it again under the same path, so the paths held
        // by `dir` and `env` stay right for the next case.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        c.arrange(*this);
        // Applies to the game under test for this pass only and overrides the unset state from the
        // fixture.
        morvek_test::ScopedEnv variable(
            {{c.morvek2 ? "MORVEK2_ASSET_PACK" : "MORVEK_ASSET_PACK", c.variable}});
        const auto found = configured(c.morvek2, tree());
        if (!c.found) {
            EXPECT_EQ(found, std::nullopt);
        } else if (c.variable) {
            EXPECT_EQ(found, fs::path(*c.found));  // as written, not resolved
        } else {
            // Results of the search lie under the test folder, so the expected name is joined to
            // its path first.
            EXPECT_EQ(found, at(*c.found));
        }
    }
}

TEST_F(PackSearch, TheWorkingDirectoryFindsWhatTheProgramsBasesMiss) {
    // This is the folder the "fifth level" case cannot find, since the program's bases end at a/b.
    // It is found here only because the working directory is a itself.
    pack_folder("a/assets/hd");
    EXPECT_EQ(configured(false, bases(at("a/b/c/d/e/morvek-pc"), at("a"))), at("a/assets/hd"));
}

}  // namespace
}  // namespace morvek_pc::visuals::pack::location
