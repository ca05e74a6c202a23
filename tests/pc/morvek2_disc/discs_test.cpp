// The registry of connected second-game discs over real written discs of
// the kit and a per-user file named through MORVEK_M2_CONFIG: what each
// form of the file reads as, what remember and connect write, and the
// failures that leave the file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "pc/morvek2_disc/discs.h"
#include "pc/source/disc_source.h"
#include "pc/storage/storage.h"
#include "tests/support/env.h"
#include "tests/support/guarded_fifo.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/process.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2::discs {
namespace {

namespace fs = std::filesystem;
using morvek_test::Morvek2Disc;
using morvek_test::ScopedEnv;
using morvek_test::SectorFormat;
using Entries = std::vector<std::pair<Edition, fs::path>>;

// Binary mode keeps every byte as written, so tests can compare the whole file exactly. A file
// that cannot be opened reads as an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the parent folder first, because the fixture only names it. The stream is a temporary that
// closes at the end of the statement, so the text is on disk before the next read, and opening it
// replaces what an earlier table case left there.
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A written kit disc of the edition, with or without an area.
struct Disc {
    // The path of the cue sheet, the form in which tests hand a disc to remember and connect.
    fs::path path;
    // Built from the same files that were written to the disc, so connect can verify the disc
    // against it.
    morvek_assets::morvek2::BuildProfile profile;
};

class Morvek2Discs : public ::testing::Test {
protected:
    // Declaration order matters: file is built from dir and env from file. Destruction runs the
    // other way, so env goes before the folder it points into.
    morvek_test::TempDir dir;
    // The config folder does not exist yet, so a test that calls remember without put also shows
    // that saving creates the folder.
    fs::path file = dir.path() / "config" / "morvek2-disc.json";
    ScopedEnv env{{{"MORVEK_M2_CONFIG", file.string()}}};

    // Each stem gets a folder of its own because every disc is written under the name "disc"; this
    // lets two discs of one edition exist side by side.
    Disc disc(Edition edition, const std::string& stem, bool areas = true) const {
        Morvek2Disc game(edition);
        if (areas) game.add_stage(0, {});
        const auto files = game.files();
        const fs::path folder = dir.path() / stem;
        fs::create_directories(folder);
        return {game.write(folder, files, SectorFormat::Iso, "disc").cue, game.profile(files)};
    }
};

TEST_F(Morvek2Discs, AMissingFileIsAnEmptyRegistry) {
    EXPECT_TRUE(known_discs().empty());
    EXPECT_FALSE(disc_path());
    const Discs read = Discs::read();
    EXPECT_FALSE(read.selected);
    EXPECT_TRUE(read.entries.empty());
}

TEST_F(Morvek2Discs, RememberedDiscsAreWrittenInOrderAndListedEuropeFirst) {
    const Disc japan = disc(Edition::Japan, "japan");
    const Disc europe = disc(Edition::Europe, "europe");
    ASSERT_TRUE(remember(japan.path).ok());
    ASSERT_TRUE(remember(europe.path).ok());
    // The selection is the disc remembered last, while the entries stay in the order they were
    // remembered, Japan before Europe here.
    EXPECT_EQ(contents(file), R"({"selected":")" + europe.path.string() + R"(","entries":[["Japan",")" +
                                  japan.path.string() + R"("],["Europe",")" + europe.path.string() + R"("]]})");
    // The listing has its own order: Europe comes first although the file holds Japan first.
    EXPECT_EQ(known_discs(), (Entries{{Edition::Europe, europe.path}, {Edition::Japan, japan.path}}));
    EXPECT_EQ(disc_path(), europe.path);

    // A second Japanese disc takes the first one's place and the selection.
    const Disc other = disc(Edition::Japan, "other");
    ASSERT_TRUE(remember(other.path).ok());
    const Discs read = Discs::read();
    // The file held Japan then Europe. The old Japanese entry is dropped and the new one goes to
    // the end, which leaves Europe, then other.
    EXPECT_EQ(read.entries, (Entries{{Edition::Europe, europe.path}, {Edition::Japan, other.path}}));
    EXPECT_EQ(read.selected, other.path);
}

TEST_F(Morvek2Discs, TheFileIsReadInEveryFormItAccepts) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<fs::path> selected;
        Entries entries;
    };
    // A form that is not accepted reads as an empty registry as a whole: the wrong-case edition
    // also loses its valid selection "/s". "entries" is required and "selected" is not; unknown
    // members are ignored, but a repeated one is refused. Of five entries the first two by
    // position stay, "/1" and "/2", and the later Japanese ones replace nothing. A bare string is
    // the earlier form, whose path stays selected even when no disc opens there.
    const Case cases[] = {
        {"no selection", R"({"entries":[]})", std::nullopt, {}},
        {"null selection", R"({"selected":null,"entries":[["Japan","/j"]]})", std::nullopt, {{Edition::Japan, "/j"}}},
        {"members in any order, others ignored", "{\"entries\":[[\"Europe\",\"/e\"]],\"x\":[1],\n \"selected\":\"/s\"} \n",
         fs::path("/s"), {{Edition::Europe, "/e"}}},
        {"array form", R"(["/s",[["Europe","/e"],["Japan","/j"]]])", fs::path("/s"),
         {{Edition::Europe, "/e"}, {Edition::Japan, "/j"}}},
        {"five entries keep two",
         R"({"selected":"/s","entries":[["Japan","/1"],["Europe","/2"],["Japan","/3"],["Europe","/4"],["Japan","/5"]]})",
         fs::path("/s"), {{Edition::Japan, "/1"}, {Edition::Europe, "/2"}}},
        {"escapes", R"({"entries":[["Japan","C:\\discs\\\"m2\".cue"]]})", std::nullopt,
         {{Edition::Japan, "C:\\discs\\\"m2\".cue"}}},
        {"entries missing", R"({"selected":"/s"})", std::nullopt, {}},
        {"repeated member", R"({"entries":[],"entries":[]})", std::nullopt, {}},
        {"edition in the wrong case", R"({"selected":"/s","entries":[["japan","/j"]]})", std::nullopt, {}},
        {"edition as an object", R"({"entries":[[{"Japan":null},"/j"]]})", std::nullopt, {}},
        {"path not a string", R"({"entries":[["Japan",7]]})", std::nullopt, {}},
        {"short array", R"(["/s"])", std::nullopt, {}},
        {"long array", R"(["/s",[],1])", std::nullopt, {}},
        {"trailing value", R"({"entries":[]} [])", std::nullopt, {}},
        {"not JSON", "selected", std::nullopt, {}},
        {"legacy path that does not open", R"("/nowhere/m2.cue")", fs::path("/nowhere/m2.cue"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(file, c.text);
        const Discs read = Discs::read();
        EXPECT_EQ(read.selected, c.selected);
        EXPECT_EQ(read.entries, c.entries);
    }
}

TEST_F(Morvek2Discs, ALegacyFileOfAJapaneseDiscMigrates) {
    const Disc japan = disc(Edition::Japan, "japan");
    // The earlier form is just a JSON string with the path. It names no edition, so the Japan
    // entry expected below has to come from the disc itself.
    put(file, "\"" + japan.path.string() + "\"");
    const Discs read = Discs::read();
    EXPECT_EQ(read.selected, japan.path);
    EXPECT_EQ(read.entries, (Entries{{Edition::Japan, japan.path}}));

    // The next remember writes the current form.
    const Disc europe = disc(Edition::Europe, "europe");
    ASSERT_TRUE(remember(europe.path).ok());
    // The migrated entry is kept as the first one and the new disc follows it.
    EXPECT_EQ(Discs::read().entries, (Entries{{Edition::Japan, japan.path}, {Edition::Europe, europe.path}}));
}

// A remembered FIFO is never opened (an open without a writer would not
// return): the earlier form's path is not migrated, and in either form the
// disc named is refused by name.
TEST_F(Morvek2Discs, ARememberedFifoIsRefusedAtOnce) {
    const morvek_test::GuardedFifo guarded(dir.path() / "m2.cue");
    const fs::path& fifo = guarded.path();
    const std::string refused = fifo.string() + " is not a file or folder";
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    };
    const Case cases[] = {
        {"earlier form", "\"" + fifo.string() + "\"", {}},
        {"current form", R"({"selected":")" + fifo.string() + R"(","entries":[["Japan",")" + fifo.string() + "\"]]}",
         {{Edition::Japan, fifo}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(file, c.text);
        const Discs read = Discs::read();
        EXPECT_EQ(read.selected, fifo);
        EXPECT_EQ(read.entries, c.entries);
        EXPECT_EQ(known_discs(), c.entries);  // the second-game menu's list
        // An assertion that stops the test, because the next line dereferences the result.
        ASSERT_TRUE(disc_path());
        EXPECT_EQ(source::platform::open_disc(*disc_path()).error(), refused);
        EXPECT_EQ(remember(fifo).error(), refused);
        // Neither the reads nor the refused remember writes anything, so the earlier form is still
        // in its old shape here.
        EXPECT_EQ(contents(file), c.text);
    }
    // connect resolves the path before it refuses it, so its message holds the canonical path.
    // That can differ from the given one when the temporary folder is reached through a symbolic
    // link.
    EXPECT_EQ(connect(fifo, disc(Edition::Japan, "japan").profile).error(),
              fs::canonical(fifo).string() + " is not a file or folder");
    // Checked last so that it covers every call above, in both forms and through connect.
    EXPECT_FALSE(guarded.opened());
}

TEST_F(Morvek2Discs, RememberKeepsTheFirstTwoEntriesLessTheEdition) {
    const Disc japan = disc(Edition::Japan, "japan");
    put(file, R"({"selected":"/s","entries":[["Japan","/1"],["Europe","/2"],["Japan","/3"]]})");
    ASSERT_TRUE(remember(japan.path).ok());
    // Reading keeps "/1" and "/2" and drops "/3". Remembering a Japanese disc then removes "/1"
    // and appends the new path, so "/2" moves to the front.
    EXPECT_EQ(Discs::read().entries, (Entries{{Edition::Europe, "/2"}, {Edition::Japan, japan.path}}));
}

TEST_F(Morvek2Discs, TheWrittenBytesAreCompactJson) {
    const Disc japan = disc(Edition::Japan, "japan");
    ASSERT_TRUE(remember(japan.path).ok());
    const std::string text = contents(file);
    const std::string path = japan.path.string();
    std::string outside = text;
    outside.erase(outside.find(path), path.size());
    EXPECT_EQ(outside.find_first_of(" \t\r\n"), std::string::npos) << text;
    ASSERT_FALSE(text.empty());
    // The closing brace is the last byte, so no newline follows the text.
    EXPECT_EQ(text.back(), '}');
    // The skip comes after the plain byte checks, which therefore run without Python too.
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is needed";
    EXPECT_EQ(morvek_test::python_json_dump(text, false), text);
    // Python dictionaries keep the order of the text, so comparing the list of keys also checks
    // that "selected" is written before "entries".
    const auto read = morvek_test::run(
        {"python3", "-c",
         "import json, sys; d = json.load(open(sys.argv[1], encoding='utf-8'));"
         "assert list(d) == ['selected', 'entries'] and d['entries'] == [['Japan', d['selected']]]",
         file.string()});
    EXPECT_EQ(read.status, 0) << read.err;
}

TEST_F(Morvek2Discs, AFailedRememberLeavesTheFileAsItWas) {
    const std::string before = R"({"selected":"/s","entries":[["Europe","/e"]]})";
    put(file, before);
    EXPECT_EQ(remember(dir.path() / "missing.cue").ok(), false);
    EXPECT_EQ(contents(file), before);

    // A path that is no Unicode text.
    Morvek2Disc game(Edition::Japan);
    const auto files = game.files();
    // The byte 0xff never occurs in UTF-8. The disc in this folder is really written, so the path
    // is what makes remember fail.
    const fs::path odd = dir.path() / "disc\xff";
    fs::create_directories(odd);
    const fs::path written = game.write(odd, files, SectorFormat::Iso, "disc").cue;
    EXPECT_EQ(remember(written).error(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(contents(file), before);

    // A write refused by the system: files may not grow past 16 bytes.
    const Disc japan = disc(Edition::Japan, "japan");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an error
    // that remember can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the old value can be set again without privileges. The
    // disc was written before this, since it would not fit under the limit either.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const morvek_assets::Status refused = remember(japan.path);
    // Limit and signal handler are restored before the result is checked, so the checks and later
    // tests run without them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(refused.ok());
    // A search from position 0 that returns 0 is a prefix test; the system's own wording after it
    // is left open.
    EXPECT_EQ(refused.error().rfind("Save " + file.string() + ": ", 0), 0u) << refused.error();
    // The old text is 45 bytes, more than the limit allows, so finding it whole shows it was not
    // overwritten in place.
    EXPECT_EQ(contents(file), before);
}

TEST_F(Morvek2Discs, ConnectRemembersTheCanonicalPath) {
    const Disc japan = disc(Edition::Japan, "japan");
    const fs::path relative = fs::relative(japan.path, fs::current_path());
    ASSERT_TRUE(relative.is_relative());
    const auto connected = connect(relative, japan.profile);
    ASSERT_TRUE(connected.ok()) << connected.error();
    // The absolute path is stored, so the entry still holds when the program starts from another
    // working directory.
    EXPECT_EQ(*connected, fs::canonical(japan.path));
    EXPECT_EQ(Discs::read().entries, (Entries{{Edition::Japan, *connected}}));
    EXPECT_EQ(disc_path(), *connected);
}

TEST_F(Morvek2Discs, ConnectRefusesWhatItCannotUse) {
    const std::string before = R"({"selected":"/s","entries":[]})";
    put(file, before);
    const Disc bare = disc(Edition::Japan, "bare", false);
    // The profile matches this disc, so the missing areas are the reason for the refusal.
    EXPECT_EQ(connect(bare.path, bare.profile).error(), "No Morvek 2 areas found");
    const fs::path missing = dir.path() / "missing.cue";
    EXPECT_EQ(connect(missing, bare.profile).error(), missing.string() + ": No such file or directory");
    // Discs are verified against the profile they are given.
    const Disc europe = disc(Edition::Europe, "europe");
    // The European disc has an area but is given the Japanese disc's profile, so verification is
    // what fails.
    EXPECT_FALSE(connect(europe.path, bare.profile).ok());
    EXPECT_EQ(contents(file), before);
}

TEST_F(Morvek2Discs, WithoutAPlaceForTheFileNothingIsRemembered) {
    const Disc japan = disc(Edition::Japan, "japan");
    // Placed over the fixture's own setting for the rest of this test; with all four variables
    // gone, no place for the file can be worked out.
    ScopedEnv none({{"MORVEK_M2_CONFIG", std::nullopt},
                    {"XDG_CONFIG_HOME", std::nullopt},
                    {"HOME", std::nullopt},
                    {"APPDATA", std::nullopt}});
    EXPECT_TRUE(known_discs().empty());
    const auto place = storage::UserFile::path(storage::UserFile::M2Config);
    ASSERT_FALSE(place.ok());
    // The expected text is taken from storage itself: remember and connect must both pass its
    // error on unchanged, while known_discs above just gives an empty list.
    EXPECT_EQ(remember(japan.path).error(), place.error());
    EXPECT_EQ(connect(japan.path, japan.profile).error(), place.error());
}

}  // namespace
}  // namespace morvek_pc::morvek2::discs
