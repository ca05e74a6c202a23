/*
 * Checks the native file picker against a fake zenity made from a shell script body, and the
 * wrapping of message box text. A picker call ends in one of three ways: a path, an empty optional
 * for a cancel, or an error that tells the user how to pass the disc instead. Where a test cares
 * how zenity was called, it reads the recorded arguments back, one per line. The wrapping test
 * compares words and line widths first, then two small exact results.
 */
#include "pc/startup/dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include <sstream>
#include <vector>

#include "pc/startup/select.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::startup {
namespace {

namespace fs = std::filesystem;

// Extensions are given bare and in lower case; the picker must turn cue into *.[cC][uU][eE] so
// that a disc named GAME.CUE is listed too.
const FileFilter kFilter{"Disc or archive", {"cue", "iso", "tzst"}};

using morvek_test::FakeZenity;

TEST(FilePicker, RunsZenityWithTitleAndFilter) {
    FakeZenity zenity("printf '%s\\n' '/discs/my disc (1).cue'");
    const auto chosen = native_dialogs().open_file("Pick it", kFilter).value();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, fs::path("/discs/my disc (1).cue"));
    EXPECT_EQ(zenity.args(),
              "--file-selection\n--title=Pick it\n"
              "--file-filter=Disc or archive | *.[cC][uU][eE] *.[iI][sS][oO] *.[tT][zZ][sS][tT]\n");
}

TEST(FilePicker, TitleIsOneArgumentNeverShellText) {
    // The title holds a quote, a semicolon, a variable and a comment sign. Finding it unchanged in
    // the arguments shows that no shell split or expanded it. Exit status 1 makes the answer a
    // cancel.
    FakeZenity zenity("exit 1");
    const std::string title = "a'; touch \"$HOME/pwned\" #";
    EXPECT_FALSE(native_dialogs().open_file(title, kFilter).value());
    EXPECT_NE(zenity.args().find("--title=" + title + "\n"), std::string::npos);
}

// Status 1 and an empty answer with status 0 both count as a cancel. A path is taken with or
// without its final newline, and text on standard error matters only when zenity fails: it becomes
// the reason, with the exit status used when there is none.
TEST(FilePicker, Answers) {
    const struct {
        const char* body;
        std::optional<std::string> chosen;  // nothing: cancelled
        std::string error;
    } cases[] = {
        {"exit 1", std::nullopt, ""},
        {"exit 0", std::nullopt, ""},
        {"printf 'x.iso'", "x.iso", ""},
        {"printf 'Gtk-Message: noise\\n' >&2; printf '/a/b.cue\\n'", "/a/b.cue", ""},
        {"printf 'cannot open display\\n' >&2; exit 255",
         std::nullopt,
         "The file picker failed: cannot open display. Pass the disc on the command line: morvek-pc play "
         "'/path/to/game.cue'"},
        {"exit 5", std::nullopt,
         "The file picker failed: exit status 5. Pass the disc on the command line: morvek-pc play "
         "'/path/to/game.cue'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakeZenity zenity(c.body);
        const auto r = native_dialogs().open_file("T", kFilter);
        if (!c.error.empty()) {
            EXPECT_EQ(r.error(), c.error);
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error();
        if (c.chosen)
            EXPECT_EQ(r.value(), std::optional<fs::path>(*c.chosen));
        else
            EXPECT_FALSE(r.value());
    }
}

TEST(FilePicker, MissingZenityOrDisplaySaysHowToPassTheDisc) {
    {
        FakeZenity zenity("exit 0");
        // Removed after the fake is set up, so the search for zenity fails although everything
        // else is in place.
        fs::remove(zenity.dir() / "zenity");
        EXPECT_EQ(native_dialogs().open_file("T", kFilter).error(),
                  "No file picker is available: zenity was not found. Pass the disc on the command line: "
                  "morvek-pc play '/path/to/game.cue'");
    }
    FakeZenity zenity("printf '/x.cue\\n'");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(native_dialogs().open_file("T", kFilter).error(),
              "No display is available for the file picker. Pass the disc on the command line: morvek-pc play "
              "'/path/to/game.cue'");
    EXPECT_EQ(zenity.args(), "");  // not started
}

// Splits at any white space, so a text and its wrapped form give the same list unless a word was
// lost, split or moved.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). The dash in the short lines
// takes three bytes but counts as one.
size_t code_points(const std::string& line) {
    size_t n = 0;
    for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A box sizes itself to its longest line: every line fits the width, no
// word is lost or split, and the paragraphs stay apart.
TEST(MessageBoxText, WrapsAtSpacesKeepingParagraphs) {
    const std::string long_word(90, 'x');
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"the disc explanation", std::string(kExplanation)},
        {"a failure with a long path", "/a/folder/with a space/" + long_word + "/GAME.cue: No such file or directory"},
        {"short lines", "One line.\n\nAnother — with a dash."},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wrapped = wrap_text(c.text);
        EXPECT_EQ(words_of(wrapped), words_of(c.text));
        std::istringstream lines(wrapped);
        for (std::string line; std::getline(lines, line);) {
            // A word is not split even when it is long, so the line that holds this one is excused
            // from the limit.
            if (line.find(long_word) == std::string::npos) {
                EXPECT_LE(code_points(line), kBoxLineWidth) << line;
            }
        }
        // Blank lines, and lines that fit, are kept as they were.
        std::istringstream original(c.text);
        for (std::string line; std::getline(original, line);) {
            if (code_points(line) <= kBoxLineWidth) {
                EXPECT_NE(wrapped.find(line), std::string::npos) << line;
            }
        }
    }
    // The limit is inclusive: "a b" fills all 3 columns, and adding " c" would make 5.
    EXPECT_EQ(wrap_text("a b c", 3), "a b\nc");
    // At width 7 the 9 letters of "paragraph" cannot fit, so the word stands whole on a line of
    // its own.
    EXPECT_EQ(wrap_text("first\n\nsecond paragraph", 7), "first\n\nsecond\nparagraph");
}

}  // namespace
}  // namespace morvek_pc::startup
