/*
 * Checks how a disc is chosen at startup, with functions and scripted dialogs in place of real
 * discs and windows. A path given by the caller is tried alone; without one, the remembered path
 * comes first, then an explanation and a file picker that is shown again after a disc fails to
 * open. A disc that opens is written down for the next start, and trouble with that is only a note
 * on stderr. Tests prepare a World, pass it to run, and then compare the result, the captured
 * output, the log and the remembered file.
 */
#include "pc/startup/select.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <set>
#include <span>

#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::startup {
namespace {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

// Answers the dialogs from a script and logs every call.
class ScriptedDialogs final : public Dialogs {
public:
    // Used up from the front, one for each call of open_file. An entry can be a path, an empty
    // optional for a cancel, or an error.
    std::deque<Result<std::optional<fs::path>>> answers;
    // World adds its show_error calls here too, so one list shows the order of boxes, pickers and
    // errors.
    std::vector<std::string> log;

    void message_box(std::string_view title, std::string_view text, BoxLevel level) override {
        log.push_back(std::string(level == BoxLevel::Error ? "error box " : "info box ") + std::string(title) + ": " +
                      std::string(text));
    }
    using Dialogs::open_file;
    // Logs the filter names joined by commas, as in "picker Title [A, B]". The using declaration
    // above keeps the base class's other overloads visible, which this override would otherwise
    // hide.
    Result<std::optional<fs::path>> open_file(std::string_view title, std::span<const FileFilter> filters) override {
        std::string names;
        for (const FileFilter& filter : filters) names += (names.empty() ? "" : ", ") + filter.name;
        log.push_back("picker " + std::string(title) + " [" + names + "]");
        // A script that has run out counts as a cancel, so a selection that keeps asking comes to
        // an end. The check must precede front(), which needs a deque that is not empty.
        if (answers.empty()) return std::optional<fs::path>();
        // Moved out first, because pop_front destroys the entry.
        auto a = std::move(answers.front());
        answers.pop_front();
        return a;
    }
    Result<std::optional<fs::path>> save_file(std::string_view title, const FileFilter&, std::string_view) override {
        log.push_back("save picker " + std::string(title));
        return std::optional<fs::path>();
    }
};

// The system around selection: discs that open are those in `good`; every
// opened path, save and error box is logged.
struct World {
    morvek_test::TempDir dir;
    fs::path last_disc = dir / "config" / "last-disc.json";
    // Matched on the path exactly as it was passed, so rel.cue and its absolute form are different
    // entries.
    std::set<fs::path> good;
    // When set, finding the place of the remembered file fails with this text; save_failure does
    // the same for writing it.
    std::optional<std::string> last_disc_failure;
    std::optional<std::string> save_failure;
    ScriptedDialogs dialogs;
    std::vector<std::string> opened;

    // The functions hold pointers into this World, so it must outlive the parts and stay where it
    // is. They read its fields when called. The assets are plain text naming the path, which lets
    // a test tell which disc was opened.
    SelectionParts<std::string> parts() {
        SelectionParts<std::string> p;
        p.last_disc_file = [this]() -> Result<fs::path> {
            if (last_disc_failure) return fail(*last_disc_failure);
            return last_disc;
        };
        p.open = [this](const fs::path& path) -> Result<std::string> {
            // Logged before the outcome is known, so failed attempts are listed as well.
            opened.push_back(path.string());
            if (good.contains(path)) return "assets of " + path.string();
            return fail(explain_failure(path, "Missing disc file MORVEK/MAIN.EXE"));
        };
        p.save = [this](const fs::path& file, morvek_assets::ByteSpan bytes) -> Status {
            if (save_failure) return fail(*save_failure);
            morvek_test::write_bytes(file, bytes);
            return {};
        };
        p.show_error = [this](const std::string& m) { dialogs.log.push_back("show_error: " + m); };
        p.dialogs = &dialogs;
        return p;
    }
    // Whether a disc opens depends on `good` alone, but the file has to exist: a remembered path
    // that leads nowhere is passed over without being opened.
    fs::path disc(const std::string& name) {
        const fs::path p = dir / name;
        morvek_test::write_text(p, "disc");
        return p;
    }
    // Takes the raw file text, not a path, so tests can also store malformed JSON. Callers add the
    // quotes themselves.
    void remember(const std::string& text) {
        morvek_test::write_text(last_disc, text);
    }
};

struct Outcome {
    Result<std::optional<Selection<std::string>>> result;
    std::string out, err;
};

// Takes the World by reference so that its log and opened paths can be checked afterwards. Both
// captures are ended here, since GoogleTest allows one at a time for each stream.
Outcome run(World& w, std::optional<fs::path> given) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto r = select_with<std::string>(given, w.parts());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {std::move(r), out, err};
}

// Does no escaping, so it suits only paths without quotes, backslashes or control characters.
std::string json_string(const fs::path& p) { return "\"" + p.string() + "\""; }

// What stderr holds when the user has to pick a disc: the explanation, an empty line, the command
// line example and a newline.
const std::string kExplained = std::string(kExplanation) + "\n\n" + std::string(kCommandLineExample) + "\n";

TEST(DiscSelection, GivenPathIsOpenedAndRemembered) {
    World w;
    const fs::path disc = w.disc("game.cue");
    w.good = {disc};
    Outcome o = run(w, disc);
    ASSERT_TRUE(o.result.ok()) << o.result.error();
    ASSERT_TRUE(*o.result);
    EXPECT_EQ((*o.result)->path, disc);
    EXPECT_EQ((*o.result)->assets, "assets of " + disc.string());
    EXPECT_EQ(morvek_test::read_text(w.last_disc), json_string(disc));
    EXPECT_TRUE(w.dialogs.log.empty());
    EXPECT_EQ(o.err, "");
}

// The remembered disc is in `good`, so falling back to it would succeed and be noticed. The
// remembered file must also survive the failed attempt unchanged.
TEST(DiscSelection, GivenPathThatFailsEndsTheSelection) {
    World w;
    w.remember(json_string(w.disc("old.cue")));
    w.good = {w.dir / "old.cue"};
    Outcome o = run(w, fs::path("x.iso"));
    EXPECT_EQ(o.result.error(), explain_failure("x.iso", "Missing disc file MORVEK/MAIN.EXE"));
    EXPECT_EQ(w.opened, std::vector<std::string>{"x.iso"});  // the remembered disc is not tried
    EXPECT_TRUE(w.dialogs.log.empty());
    EXPECT_EQ(morvek_test::read_text(w.last_disc), json_string(w.dir / "old.cue"));
}

TEST(DiscSelection, RelativePathIsRememberedAsAbsolute) {
    World w;
    w.disc("rel.cue");
    const fs::path cwd = fs::current_path();
    fs::current_path(w.dir.path());
    // Relative on purpose: the path reaches open as given, and only the remembered text is made
    // absolute.
    w.good = {"rel.cue"};
    Outcome o = run(w, fs::path("rel.cue"));
    // Put back before the first ASSERT. The working directory belongs to the whole process, and an
    // early return would leave later tests in a folder that is being removed.
    fs::current_path(cwd);
    ASSERT_TRUE(o.result.ok());
    EXPECT_EQ((*o.result)->path, fs::path("rel.cue"));
    EXPECT_EQ(morvek_test::read_text(w.last_disc), json_string(w.dir / "rel.cue"));
}

TEST(DiscSelection, RememberedDiscIsReusedAndRewritten) {
    World w;
    const fs::path disc = w.disc("a \"quoted\" disc.cue");
    w.good = {disc};
    // The quotes in the file name must be escaped in JSON, so json_string cannot be used here.
    const std::string escaped = "\"" + (w.dir / "a \\\"quoted\\\" disc.cue").string() + "\"";
    w.remember(escaped);
    // The rewritten text is identical, so only the file's time can show that it was saved again.
    // An hour's gap is visible even where file times are coarse. The time is then read back, in
    // case the file system rounds it.
    fs::last_write_time(w.last_disc, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = fs::last_write_time(w.last_disc);
    Outcome o = run(w, std::nullopt);
    ASSERT_TRUE(o.result.ok());
    EXPECT_EQ((*o.result)->path, disc);
    EXPECT_EQ(o.out, "Using previous disc: " + disc.string() + "\n");
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(w.dialogs.log.empty());
    EXPECT_EQ(morvek_test::read_text(w.last_disc), escaped);
    EXPECT_NE(fs::last_write_time(w.last_disc), before);
}

// With no scripted answers the first picker is cancelled. That is a successful result holding no
// selection, which differs from a failure.
TEST(DiscSelection, NoRememberedDiscExplainsAndCancelEndsQuietly) {
    World w;
    Outcome o = run(w, std::nullopt);
    ASSERT_TRUE(o.result.ok());
    EXPECT_FALSE(*o.result);
    EXPECT_EQ(o.err, kExplained);
    EXPECT_EQ(w.dialogs.log,
              (std::vector<std::string>{"info box " + std::string(kDiscRequiredTitle) + ": " + std::string(kExplanation),
                                        "picker " + std::string(kFirstPickTitle) + " [Kelvash Dravel disc or archive]"}));
    EXPECT_FALSE(fs::exists(w.last_disc));
}

TEST(DiscSelection, DamagedPickIsShownThenAskedAgain) {
    World w;
    const fs::path bad = w.disc("bad.iso"), good = w.disc("good.cue");
    w.good = {good};
    w.dialogs.answers = {std::optional<fs::path>(bad), std::optional<fs::path>(good)};
    Outcome o = run(w, std::nullopt);
    ASSERT_TRUE(o.result.ok());
    EXPECT_EQ((*o.result)->path, good);
    const std::string failure = explain_failure(bad, "Missing disc file MORVEK/MAIN.EXE");
    EXPECT_EQ(o.err, kExplained + failure + "\n");
    // The entries are the info box, the first picker, the error and the second picker. ASSERT
    // keeps the indexing below within the log.
    ASSERT_EQ(w.dialogs.log.size(), 4u);
    EXPECT_EQ(w.dialogs.log[2], "show_error: " + failure);
    EXPECT_EQ(w.dialogs.log[3], "picker " + std::string(kRetryPickTitle) + " [Kelvash Dravel disc or archive]");
    EXPECT_EQ(morvek_test::read_text(w.last_disc), json_string(good));
}

// The single answer fails to open and the empty script then cancels the second picker, giving four
// log entries again. The earlier failure does not become the result.
TEST(DiscSelection, CancelAfterADamagedPick) {
    World w;
    w.dialogs.answers = {std::optional<fs::path>(w.disc("bad.iso"))};
    Outcome o = run(w, std::nullopt);
    ASSERT_TRUE(o.result.ok());
    EXPECT_FALSE(*o.result);
    EXPECT_EQ(w.dialogs.log.size(), 4u);
}

// An error from the picker itself ends the selection with that error, unlike a cancel or a bad
// disc.
TEST(DiscSelection, PickerThatCannotRunIsTheFailure) {
    World w;
    w.dialogs.answers = {Result<std::optional<fs::path>>(fail("No file picker is available"))};
    EXPECT_EQ(run(w, std::nullopt).result.error(), "No file picker is available");
}

// Nothing is in `good`, so the remembered disc exists but fails to open. Its note comes first,
// followed by the usual explanation.
TEST(DiscSelection, RememberedDiscThatFailsIsNotedBeforeTheExplanation) {
    World w;
    const fs::path disc = w.disc("old.cue");
    w.remember(json_string(disc));
    Outcome o = run(w, std::nullopt);
    EXPECT_EQ(o.err, "Previous disc could not be opened; choose it again: " +
                         explain_failure(disc, "Missing disc file MORVEK/MAIN.EXE") + "\n" + kExplained);
}

TEST(DiscSelection, RememberedFileThatIsIgnored) {
    // Well-formed strings that are relative or lead nowhere are dropped silently; text that is not
    // a JSON string earns a note. The column tells how far reading got: the unclosed string is
    // seven characters long and ends at column 7, and the empty text at column 0.
    const struct {
        std::string text;
        std::string note;  // "" when silent
    } cases[] = {
        {"\"relative/game.cue\"", ""},
        {"\"/no/such/disc/anywhere.cue\"", ""},
        {"42", "invalid type: integer `42`, expected a string at line 1 column 2"},
        {"[\"/x.cue\"]", "invalid type: sequence, expected a string at line 1 column 0"},
        {"\"/x.cue", "EOF while parsing a string at line 1 column 7"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        World w;
        w.remember(c.text);
        Outcome o = run(w, std::nullopt);
        const std::string prefix = "Could not read previous disc path from " + w.last_disc.string() + ": ";
        if (c.note.empty()) {
            EXPECT_EQ(o.err, kExplained);
        } else {
            // The prefix, the reason and the explanation are checked separately, which leaves open
            // any text between them.
            EXPECT_EQ(o.err.rfind(prefix, 0), 0u) << o.err;
            EXPECT_NE(o.err.find(c.note), std::string::npos) << o.err;
            EXPECT_NE(o.err.find("\n" + kExplained), std::string::npos);
        }
        EXPECT_EQ(w.opened.size(), 0u);
    }
}

TEST(DiscSelection, UnreadableRememberedFileIsNoted) {
    World w;
    fs::create_directories(w.last_disc);  // reading a folder fails
    Outcome o = run(w, std::nullopt);
    // "Is a directory" is the system's own wording for the failed read, passed on in the note.
    EXPECT_EQ(o.err, "Could not read previous disc path from " + w.last_disc.string() + ": Is a directory\n" + kExplained);
}

// With no location there is nothing to read or write, yet the given disc must still open.
TEST(DiscSelection, NoPlaceToRememberStillStarts) {
    World w;
    const fs::path disc = w.disc("game.cue");
    w.good = {disc};
    w.last_disc_failure = "Set HOME, XDG_CONFIG_HOME or MORVEK_LAST_DISC";
    Outcome o = run(w, disc);
    ASSERT_TRUE(o.result.ok());
    EXPECT_EQ(o.err, "Disc path will not be remembered: Set HOME, XDG_CONFIG_HOME or MORVEK_LAST_DISC\n");
    EXPECT_FALSE(fs::exists(w.last_disc));
}

TEST(DiscSelection, FailedSaveIsOnlyANote) {
    World w;
    const fs::path disc = w.disc("game.cue");
    w.good = {disc};
    w.save_failure = "Save x: Permission denied";
    Outcome o = run(w, disc);
    ASSERT_TRUE(o.result.ok());
    EXPECT_EQ(o.err, "Game disc opened, but its path could not be saved: Save x: Permission denied\n");

    World v;
    // The byte FF never occurs in valid UTF-8, so the path cannot become JSON text. This World has
    // no save_failure, so the note comes from that conversion.
    const fs::path odd = v.disc("odd\xFF.cue");
    v.good = {odd};
    o = run(v, odd);
    ASSERT_TRUE(o.result.ok());
    EXPECT_EQ(o.err, "Game disc opened, but its path could not be saved: path contains invalid UTF-8 characters\n");
}

TEST(DiscSelection, RememberedTextIsCompactJson) {
    EXPECT_EQ(remembered_text("/a/b\\c \"d\"\n.cue").value(), "\"/a/b\\\\c \\\"d\\\"\\n.cue\"");
    EXPECT_EQ(remembered_text("/d\xC3\xA9.cue").value(), "\"/d\xC3\xA9.cue\"");
}

}  // namespace
}  // namespace morvek_pc::startup
