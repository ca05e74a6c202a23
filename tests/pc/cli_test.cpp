#include "pc/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pc/morvek2/command.h"
#include "tests/support/box_log.h"
#include "tests/support/iso_builder.h"
#include "tests/support/process.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::cli {
namespace {

namespace fs = std::filesystem;

// A dispatch table whose handlers record what ran; an argument "fails"
// makes the handler fail.
std::string g_ran;
// Joins the words with single spaces, so an empty word still shows as a space: play, game.cue,
// --mission and "" give "play game.cue --mission " with a blank at the end. An empty list is noted
// as "?", which keeps it apart from no handler having run.
Status record_run(const Args& args) {
    g_ran = args.empty() ? "?" : args[0];
    bool failing = false;
    // Starts at 1, so the command's own name is copied but never tested for "fails".
    for (size_t i = 1; i < args.size(); ++i) {
        g_ran += " " + args[i];
        failing = failing || args[i] == "fails";
    }
    if (failing) return fail("the handler failed");
    return {};
}

// Play has a handler type of its own, with the dialogs as a second parameter. They are dropped
// here, so a box that a test sees was not raised by the handler.
Status record_play(const Args& args, startup::Dialogs&) { return record_run(args); }

// Takes the names and argument limits from the real commands() and swaps only the handler. A usage
// refusal in these tests therefore comes from the limits the program itself uses, and a changed
// limit shows up as a failing case.
std::vector<Command> recording_table() {
    std::vector<Command> table;
    for (const Command& c : commands()) table.push_back({c.name, record_run, c.min_args, c.max_args});
    return table;
}

// Everything one run can be judged by. Since record_run writes "?" for an empty list, an empty ran
// means that no handler was called, unless the first word was itself empty.
struct Dispatch {
    std::string ran;      // the handler's view of the arguments, or ""
    int status = -1;      // the exit status
    std::string error;    // what went to standard error
    std::string printed;  // what went to standard output
    std::vector<std::string> boxes;
};

// One process entry over the recording table, with the dialogs replaced.
Dispatch dispatch(const Args& args) {
    // Built on the first call and reused, as it does not depend on args.
    static const std::vector<Command> table = recording_table();
    // Must come before the run: when no handler is called, g_ran would otherwise still hold the
    // words of the previous case.
    g_ran.clear();
    morvek_test::BoxLog boxes;
    // Capturing has to start before main_with and end in the same call, because GoogleTest allows
    // one capture per stream at a time. The two GetCaptured calls below both return the text and
    // give the stream back.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The two slots after record_play get the same function, so a case shows which words arrived
    // but not which of those two slots they came through.
    const int status = main_with(args, Handlers{table, record_play, record_run, record_run, &boxes});
    Dispatch d;
    d.ran = g_ran;
    d.status = status;
    d.error = testing::internal::GetCapturedStderr();
    d.printed = testing::internal::GetCapturedStdout();
    // Copied, since the log itself ends with this function.
    d.boxes = boxes.boxes;
    return d;
}

// Each case fixes five things at once: whether the run counts as graphical, the words the handler
// saw, the exit status, the text on standard error and the boxes. For {"verify"} these are not
// graphical, nothing run, 1, the usage of verify with a newline, and no box.
TEST(Cli, DispatchTable) {
    enum Outcome { Ok, Usage, Unknown, Failed };
    struct Case {
        Args args;
        bool graphical;
        std::string ran;  // "" when nothing ran
        Outcome outcome;
    };
    // Pairs of cases sit on both sides of a limit: verify takes exactly one word, so none and two
    // are refused and one runs. A list that is empty or begins with a disc reaches the handler
    // with "play" put in front. Disc endings match in either case, as GAME.CUE shows, while
    // command names do not, so "Verify" is unknown. A bare "play" is graphical, but "play
    // game.cue" is not.
    const std::vector<Case> cases = {
        {{}, true, "play", Ok},
        {{"game.cue", "--quick"}, true, "play game.cue --quick", Ok},
        {{"play", "game.cue"}, false, "play game.cue", Ok},
        {{"game.cue", "--help"}, true, "play game.cue --help", Ok},
        {{"play"}, true, "play", Ok},
        {{"GAME.CUE"}, true, "play GAME.CUE", Ok},
        {{"image.TZST"}, true, "play image.TZST", Ok},
        {{"image.tar.bz2"}, false, "", Unknown},
        // The same failure shows the box only in a graphical run.
        {{"game.cue", "fails"}, true, "play game.cue fails", Failed},
        {{"play", "game.cue", "fails"}, false, "play game.cue fails", Failed},
        {{"play", "fails"}, false, "play fails", Failed},
        {{"verify"}, false, "", Usage},
        {{"verify", "a.iso"}, false, "verify a.iso", Ok},
        {{"verify", "fails"}, false, "verify fails", Failed},
        {{"verify", "a.iso", "b"}, false, "", Usage},
        {{"profile", "a.iso"}, false, "profile a.iso", Ok},
        {{"profile", "a.iso", "--save"}, false, "profile a.iso --save", Ok},
        {{"profile"}, false, "", Usage},
        {{"profile", "a.iso", "--save", "x"}, false, "", Usage},
        {{"inspect", "a.iso", "X"}, false, "inspect a.iso X", Ok},
        {{"inspect", "a.iso", "X", "Y"}, false, "", Usage},
        {{"Verify", "a.iso"}, false, "", Unknown},
        {{"nonsense"}, false, "", Unknown},
        {{"--Help"}, false, "", Unknown},
        {{"replay", "a.iso"}, false, "", Usage},
        {{"replay", "a.iso", "in.txt", "--mission", "3"}, false, "replay a.iso in.txt --mission 3", Ok},
        {{"check-retail", "d", "u"}, false, "check-retail d u", Ok},
        {{"check-retail", "d", "u", "5", "x"}, false, "", Usage},
        {{"prepare-retail", "d", "u", "a"}, false, "", Usage},
        {{"prepare-retail", "d", "u", "a", "r"}, false, "prepare-retail d u a r", Ok},
        {{"prepare-retail", "d", "u", "a", "r", "s", "t"}, false, "", Usage},
        {{"record-retail", "d", "r", "v"}, false, "record-retail d r v", Ok},
        {{"record-retail", "d", "r", "v", "1", "2", "3"}, false, "", Usage},
        {{"inspect-report", "r.json"}, false, "inspect-report r.json", Ok},
        {{"inspect-report", "r.json", "x"}, false, "", Usage},
        {{"import-m2-moves", "m.cue"}, false, "", Usage},
        {{"import-m2-moves", "m.cue", "o.m2moves"}, false, "import-m2-moves m.cue o.m2moves", Ok},
        {{"audit", "d"}, false, "audit d", Ok},
        {{"audit", "d", "x"}, false, "", Usage},
        {{"render", "d"}, false, "", Usage},
        {{"render", "d", "o.png", "--mission", "2"}, false, "render d o.png --mission 2", Ok},
        {{"export-assets", "d", "o"}, false, "export-assets d o", Ok},
        {{"export-interface", "d", "o"}, false, "export-interface d o", Ok},
        {{"export-interface", "d", "o", "x"}, false, "", Usage},
        {{"preview-materials", "d", "o", "ids"}, false, "preview-materials d o ids", Ok},
        {{"preview-models", "d", "o", "ids"}, false, "preview-models d o ids", Ok},
        {{"preview-sprites", "d", "o"}, false, "", Usage},
        {{"prepare-web", "d", "o"}, false, "prepare-web d o", Ok},
        {{"prepare-web", "d", "o", "--artwork"}, false, "prepare-web d o --artwork", Ok},
        {{"prepare-web", "d", "o", "--other"}, false, "", Usage},
        {{"benchmark", "d"}, false, "benchmark d", Ok},
        {{"demo", "--list"}, false, "demo --list", Ok},
        // The second game's commands take any arguments, their name included.
        {{"inspect-m2", "m.cue"}, false, "inspect-m2 m.cue", Ok},
        {{"inspect-m2", "m.cue", "fails"}, false, "inspect-m2 m.cue fails", Failed},
        {{"play-m2"}, false, "play-m2", Ok},
        {{"render-m2", "a", "b", "c"}, false, "render-m2 a b c", Ok},
        {{"play-m2-jp", "m.cue"}, false, "play-m2-jp m.cue", Ok},
        {{"render-m2-jp", "m.cue", "o.png", "--ticks", "3"}, false, "render-m2-jp m.cue o.png --ticks 3", Ok},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(graphical(c.args), c.graphical);
        const Dispatch d = dispatch(c.args);
        EXPECT_EQ(d.ran, c.ran);
        EXPECT_EQ(d.status, c.outcome == Ok ? 0 : 1);
        // args[0] is read only for Usage and Unknown, which matters because the first case has no
        // words at all; it is an Ok case and takes the last branch, whose text then goes unused.
        const std::string message = c.outcome == Usage     ? usage(c.args[0])
                                    : c.outcome == Unknown ? unknown_command(c.args[0])
                                                           : "the handler failed";
        // The stream gets the message plus one newline; the box below gets the same message with a
        // prefix and no newline.
        EXPECT_EQ(d.error, c.outcome == Ok ? "" : message + "\n");
        // A box needs both a failure and a graphical run. {"game.cue", "fails"} expects one, while
        // {"play", "game.cue", "fails"} expects the same message on standard error alone.
        const bool box = c.outcome != Ok && c.graphical;
        EXPECT_EQ(d.boxes, box ? std::vector<std::string>{"Morvek — unable to start: " + message}
                               : std::vector<std::string>{});
    }
}

// "--name=value" reaches every sub-command as the pair "--name value"; a word
// that stands alone refuses a value rather than lending it to the next slot.
TEST(Cli, OptionValueAfterEquals) {
    // The split is made at the first equals sign and nowhere else: "--record=/tmp/a=b" becomes
    // "--record" and "/tmp/a=b". With nothing after the sign the value is an empty word, not a
    // missing one. Words that do not begin with "--" are left whole, so a path may contain an
    // equals sign.
    const struct {
        Args args;
        std::string ran;    // "" when nothing ran
        std::string error;  // "" when it succeeded
    } cases[] = {
        {{"play", "game.cue", "--mission=1"}, "play game.cue --mission 1", ""},
        {{"game.cue", "--mission=3", "--character", "quira"}, "play game.cue --mission 3 --character quira", ""},
        {{"play", "--record=/tmp/a=b", "game.cue"}, "play --record /tmp/a=b game.cue", ""},
        {{"play", "game.cue", "--mission="}, "play game.cue --mission ", ""},
        {{"render", "d", "o.png", "--layout=2"}, "render d o.png --layout 2", ""},
        {{"replay-m2", "d", "m.cue", "--sequence=28"}, "replay-m2 d m.cue --sequence 28", ""},
        {{"play-m2", "d", "m.cue", "--map=5"}, "play-m2 d m.cue --map 5", ""},
        {{"render-m2-jp", "m.cue", "o.png", "--ticks=3"}, "render-m2-jp m.cue o.png --ticks 3", ""},
        // Counted like any other pair: prepare-web's fourth word must be --artwork alone.
        {{"prepare-web", "d", "o", "--out=x"}, "", usage("prepare-web")},
        // Not an option: the disc or a lone "--=" keeps its text.
        {{"play", "dir/a=b.cue"}, "play dir/a=b.cue", ""},
        {{"play", "game.cue", "--=1"}, "play game.cue --=1", ""},
        {{"play", "game.cue", "--quick=yes"}, "", "--quick takes no value"},
        {{"demo", "d", "--loop=1"}, "", "--loop takes no value"},
        {{"prepare-web", "d", "o", "--artwork=1"}, "", "--artwork takes no value"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Dispatch d = dispatch(c.args);
        // For the refused words this expects "", so the refusal has to come before any handler is
        // called.
        EXPECT_EQ(d.ran, c.ran);
        // The status follows from the error column: an empty text means 0, any other text means 1.
        EXPECT_EQ(d.status, c.error.empty() ? 0 : 1);
        EXPECT_EQ(d.error, c.error.empty() ? "" : c.error + "\n");
    }
}

// The preview commands' own words are read before the disc is opened.
TEST(Cli, PreviewWordsAreCheckedFirst) {
    // These go through run rather than dispatch, so the real commands answer. "d" is only a
    // placeholder for a disc; getting the message about the word instead of one about the disc is
    // what proves the order. 108001 is one past the upper end of the range, and "--ticks 5 --ticks
    // x" shows that a good value does not excuse a bad one after it.
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"preview-materials", "d", "o", "1", "--ticks"}, "--ticks requires 0–108000"},
        {{"preview-materials", "d", "o", "1", "--ticks", "x"}, "--ticks requires 0–108000"},
        {{"preview-materials", "d", "o", "1", "--ticks", "108001"}, "--ticks requires 0–108000"},
        {{"preview-materials", "d", "o", "1", "--ticks", "-1"}, "--ticks requires 0–108000"},
        {{"preview-materials", "d", "o", "1", "--ticks", "5", "--ticks", "x"}, "--ticks requires 0–108000"},
        {{"preview-materials", "d", "o", "1", "--mission"}, "Launch options require a value"},
        {{"preview-models", "d", "o", "1", "--outfit", "cloak"}, "--outfit requires normal, armour or alternate"},
        {{"preview-models", "d", "o", "1", "--outfit"}, "--outfit requires normal, armour or alternate"},
    };
    for (const auto& c : cases) {
        // Names the case by its last word, which is the one refused or the option left without a
        // value.
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(run(c.args).error(), c.error);
    }
}

// The retail sub-commands read their last word before opening anything.
TEST(Cli, RetailWordsAreCheckedFirst) {
    // The last word must be an unsigned whole number. Three ways of failing have three texts: a
    // sign, no characters at all, and a value too large. 18446744073709551616 is 2 to the power
    // 64, one more than an unsigned 64-bit integer can hold.
    EXPECT_EQ(run({"check-retail", "d", "u", "-3"}).error(), "invalid digit found in string");
    EXPECT_EQ(run({"check-retail", "d", "u", ""}).error(), "cannot parse integer from empty string");
    EXPECT_EQ(run({"check-retail", "d", "u", "18446744073709551616"}).error(),
              "number too large to fit in target type");
    // An option left without its value is answered with the command's usage lines, not with a text
    // about the option.
    EXPECT_EQ(run({"prepare-retail", "d", "u", "a", "r", "--scenarios"}).error(), usage("prepare-retail"));
}

// Help and version are successes: the text goes to standard output, standard error stays empty and
// the status is 0. Some commands also give help when they have too few words: a bare demo,
// benchmark or play-m2-jp, and render-m2-jp with a disc but no output. render-m2-jp answers with
// the lines of play-m2-jp.
TEST(Cli, HelpAndVersionRunNothing) {
    struct Case {
        Args args;
        std::string first_line;
    };
    // Help is recognised as the first word or straight after a command name. After a disc path it
    // is not: the dispatch table above expects {"game.cue", "--help"} to reach play as ordinary
    // words.
    const std::vector<Case> cases = {
        {{"--help"}, "morvek-pc play [DISC] [OPTIONS] [--quick] [--morvek2 DISC]... [--record DIRECTORY]"},
        {{"--help", "x", "y"}, "morvek-pc play [DISC] [OPTIONS] [--quick] [--morvek2 DISC]... [--record DIRECTORY]"},
        {{"play", "--help"}, "morvek-pc play [DISC] [OPTIONS] [--quick] [--morvek2 DISC]... [--record DIRECTORY]"},
        {{"demo"}, "morvek-pc demo DISC [--clips moon,shadows,motion] [--loop | --exit] [--clean] [--mute] "
                   "[--duration SECONDS] [--catalog FILE | --studio] [--video OUTPUT.mp4] [--sound]"},
        {{"demo", "--help"}, "morvek-pc demo DISC [--clips moon,shadows,motion] [--loop | --exit] [--clean] [--mute] "
                             "[--duration SECONDS] [--catalog FILE | --studio] [--video OUTPUT.mp4] [--sound]"},
        {{"benchmark"}, "morvek-pc benchmark DISC [--preset NAME | --auto 30|60|120] [--size WIDTHxHEIGHT] "
                        "[--seconds 2..120] [--output REPORT.json] [--offscreen]"},
        {{"play-m2-jp"}, "morvek-pc play-m2-jp MORVEK2.cue [--menu | --sequence ID] [--seed N] [--loadout 4:20]"},
        {{"render-m2-jp", "m.cue"}, "morvek-pc play-m2-jp MORVEK2.cue [--menu | --sequence ID] [--seed N] "
                                    "[--loadout 4:20]"},
        {{"render-m2-jp", "--help", "x"}, "morvek-pc play-m2-jp MORVEK2.cue [--menu | --sequence ID] [--seed N] "
                                          "[--loadout 4:20]"},
        {{"-h"}, "morvek-pc play [DISC] [OPTIONS] [--quick] [--morvek2 DISC]... [--record DIRECTORY]"},
        {{"play", "-h"}, "morvek-pc play [DISC] [OPTIONS] [--quick] [--morvek2 DISC]... [--record DIRECTORY]"},
        {{"benchmark", "-h"}, "morvek-pc benchmark DISC [--preset NAME | --auto 30|60|120] [--size WIDTHxHEIGHT] "
                              "[--seconds 2..120] [--output REPORT.json] [--offscreen]"},
        {{"play-m2-jp", "-h"}, "morvek-pc play-m2-jp MORVEK2.cue [--menu | --sequence ID] [--seed N] "
                               "[--loadout 4:20]"},
    };
    for (const auto& c : cases) {
        const Dispatch d = dispatch(c.args);
        EXPECT_EQ(d.ran, "") << c.args[0];
        EXPECT_EQ(d.error, "") << c.args[0];
        EXPECT_EQ(d.status, 0) << c.args[0];
        // Only the first line is compared. If the output had no newline, find would return npos
        // and substr would take the whole text, so the comparison still holds.
        EXPECT_EQ(d.printed.substr(0, d.printed.find('\n')), c.first_line) << c.args[0];
    }
    // The extra word shows that --version ignores what follows it.
    const Dispatch v = dispatch({"--version", "x"});
    EXPECT_EQ(v.printed, version_line() + "\n");
    EXPECT_EQ(v.status, 0);
}

// --help or -h after any other sub-command prints its own usage lines,
// whatever else follows, and runs nothing.
TEST(Cli, EverySubCommandAnswersHelpWithItsOwnUsage) {
    // The whole output is compared here, final newline included, so a command that printed further
    // lines would fail.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"verify", "morvek-pc verify DISC\n"},
        {"inspect", "morvek-pc inspect DISC [ASSET]\n"},
        {"audit", "morvek-pc audit DISC\n"},
        {"render", "morvek-pc render DISC OUTPUT.png [OPTIONS]\n"},
        {"replay", "morvek-pc replay DISC INPUT.txt [OPTIONS] [--capture OUTPUT.png]\n"},
        {"export-assets", "morvek-pc export-assets DISC DIRECTORY [OPTIONS]\n"},
        {"export-interface", "morvek-pc export-interface DISC DIRECTORY\n"},
        {"inspect-m2", morvek2::help_text()},
        {"play-m2", morvek2::help_text()},
        {"render-m2", morvek2::help_text()},
        {"prepare-web", "morvek-pc prepare-web DISC DIRECTORY [--artwork]\n"},
    };
    // Inside this loop "usage" is the expected text and hides the function of that name. Each
    // command is tried with the flag alone and with five more words after it; the longer form is
    // beyond the one word verify accepts, so help has to be answered before the words are counted.
    for (const auto& [name, usage] : cases)
        for (const char* flag : {"--help", "-h"})
            for (const Args& args : {Args{name, flag}, Args{name, flag, "x", "y", "z", "w", "v"}}) {
                // The number counts the command name too, so it reads 2 or 7 and tells the two
                // forms apart.
                SCOPED_TRACE(name + " " + flag + " with " + std::to_string(args.size()) + " arguments");
                const Dispatch d = dispatch(args);
                EXPECT_EQ(d.ran, "");
                EXPECT_EQ(d.status, 0);
                EXPECT_EQ(d.printed, usage);
            }
    // Both demo lines.
    EXPECT_EQ(dispatch({"demo", "-h"}).printed, demo_help());
    // A name that is no sub-command is still the usage failure.
    EXPECT_EQ(dispatch({"nonsense", "--help"}).status, 1);
}

// Pins the shape of the full help: 27 command lines at indexes 0 to 26, an empty line at 27, then
// six lines of text. Adding or removing a command line moves every index used below.
TEST(Cli, FullHelpLayout) {
    const std::string help = help_text();
    std::vector<std::string> lines;
    size_t start = 0;
    // Cuts the text at each newline and steps past it. Anything after the last newline is dropped,
    // so an unfinished last line would not be counted.
    for (size_t nl; (nl = help.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(help.substr(start, nl - start));
    // An ASSERT, because the fixed indexes up to 27 below would read past the end of a shorter
    // list.
    ASSERT_GT(lines.size(), 28u);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // same test is used for prefixes further down.
    for (int i = 0; i < 27; ++i) EXPECT_EQ(lines[i].rfind("morvek-pc ", 0), 0u) << i;
    EXPECT_EQ(lines[3], "morvek-pc demo --list");
    EXPECT_EQ(lines[26], "morvek-pc prepare-web DISC DIRECTORY [--artwork]");
    EXPECT_EQ(lines[27], "");
    int paragraphs = 0;
    // Every line that is not empty counts as one paragraph, so blank lines between them do not
    // matter, but a paragraph broken over two lines would count twice.
    for (size_t i = 28; i < lines.size(); ++i)
        if (!lines[i].empty()) ++paragraphs;
    EXPECT_EQ(paragraphs, 6);
    // Every sub-command with a help of its own is sent to it, with the
    // options their own help gives.
    EXPECT_NE(help.find("see `morvek-pc SUB --help`"), std::string::npos);
    for (const char* option : {"--seconds", "--offscreen", "--auto", "--size", "--video", "--sound", "--studio",
                               "--duration", "--morvek2"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // The pieces join into a single line that ends in a newline, so the order of the options,
    // their values and the end of the line are all fixed.
    EXPECT_NE(help.find("OPTIONS: --character vendaryo|quira --mission 1..10|training --layout 1..3|random "
                        "--difficulty easy|normal|hard --language english|french|italian|japanese\n"),
              std::string::npos);
}

TEST(Cli, VersionLine) {
    // The version is the project's, as the build files give it.
    const std::string line = version_line();
    // The leading std::string makes the additions string concatenation; two plain literals cannot
    // be added.
    const std::string start = std::string("morvek-pc ") + MORVEK_PROJECT_VERSION + " (";
    // The 40 is the length of the part in parentheses and the 1 is the closing one. It is an
    // ASSERT because substr below would throw if the line were shorter than start.
    ASSERT_EQ(line.size(), start.size() + 40 + 1);
    EXPECT_EQ(line.rfind(start, 0), 0u);
    EXPECT_EQ(line.back(), ')');
    // Digits and lower-case a to f only; an upper-case letter fails.
    for (char c : line.substr(start.size(), 40)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << line;
}

// A word counts as a disc either by its ending, whether or not such a file exists, or by being an
// existing folder. The last test below covers words that are both a folder and a command.
TEST(Cli, DiscArgument) {
    morvek_test::TempDir dir;
    fs::create_directory(dir / "folder");
    // Two links to one folder, differing only in name. "link" is refused, so a link does not count
    // as a folder, while "link.cue" is accepted for its ending.
    fs::create_directory_symlink(dir / "folder", dir / "link");
    fs::create_directory_symlink(dir / "folder", dir / "link.cue");
    struct Case {
        std::string arg;
        bool want;
    };
    // Only the last ending counts: "image.tar.bz2" is refused although it contains ".tar". A name
    // that is nothing but ".cue" is refused as well, and so is "dir.cue/..", whose last part is
    // "..". A folder is accepted with or without a closing slash, but only if it exists.
    const std::vector<Case> cases = {
        {"GAME.CUE", true},
        {"image.TZST", true},
        {"x/y/disc.Bin", true},
        {"a.iso", true},
        {"a.zip", true},
        {"a.tar", true},
        {"a.tgz", true},
        {"a.gz", true},
        {"a.xz", true},
        {"a.txz", true},
        {"a.zst", true},
        {"image.tar.bz2", false},
        {".cue", false},
        {"dir.cue/..", false},
        {"noext", false},
        {"", false},
        {(dir / "folder").string(), true},
        {(dir / "folder").string() + "/", true},
        {(dir / "missing").string(), false},
        {(dir / "link").string(), false},
        {(dir / "link.cue").string(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(disc_argument(c.arg), c.want) << c.arg;

    // A working folder holding folders named as sub-commands.
    fs::create_directory(dir / "play");
    fs::create_directory(dir / "demo");
    // The working folder belongs to the whole process, so it is saved and put back before the test
    // ends. Otherwise later relative paths would start from a temporary folder that is being
    // removed.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    // A bare command name stays a command even when a folder of that name is present. A slash,
    // after it or in "./", turns it into a path.
    const std::vector<Case> words = {{"play", false}, {"play/", true}, {"./play", true}, {"demo", false}};
    for (const auto& c : words) EXPECT_EQ(disc_argument(c.arg), c.want) << c.arg;
    // Checked while a folder named "play" is present, which must not turn the command into a
    // graphical run on that folder.
    EXPECT_FALSE(graphical({"play", "disc.cue"}));
    fs::current_path(before);
}

// The built program: exit status, standard error and no hang without a display.
TEST(Cli, ProcessExitStatus) {
    const std::string exe = morvek_test::program().string();
    morvek_test::RunOptions no_display;
    // These are the variables through which X11, Wayland and SDL choose a display or video driver.
    // The outcome must not depend on the desktop the tests are started from.
    no_display.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};
    no_display.timeout_seconds = 30;

    auto version = morvek_test::run({exe, "--version"}, no_display);
    EXPECT_EQ(version.status, 0);
    // The expected text comes from version_line() in the test binary, so the test and the program
    // must be built with the same version values.
    EXPECT_EQ(version.out, version_line() + "\n");

    auto unknown = morvek_test::run({exe, "bogus"}, no_display);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, unknown_command("bogus") + "\n");
    EXPECT_EQ(unknown.out, "");

    auto help = morvek_test::run({exe, "--help"}, no_display);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, help_text());

    // A graphical run (disc path first) prints its failure and does not hang
    // or crash when no display exists.
    auto graphical_run = morvek_test::run({exe, "missing-disc.cue"}, no_display);
    // A hang, a crash and an orderly failure are told apart: no timeout, no signal, then status 1.
    // The message only has to be there; its wording is not compared.
    EXPECT_FALSE(graphical_run.timed_out);
    EXPECT_EQ(graphical_run.signal, 0);
    EXPECT_EQ(graphical_run.status, 1);
    EXPECT_FALSE(graphical_run.err.empty());
}

// The built program's refusals: each says what it refuses, the command or
// usage typed wrong or the file, by its path.
TEST(Cli, RefusalsNameWhatTheyRefuse) {
    const morvek_test::TempDir dir;
    // A sheet whose only track is audio: no disc to read.
    const fs::path cue = dir / "X.cue";
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before a child process reads them. 2352 bytes are one raw CD sector, enough for
        // the single audio track.
        std::ofstream(dir / "X.bin") << std::string(2352, '\0');
        std::ofstream(cue) << "FILE \"X.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
        std::ofstream(dir / "in.txt") << "1 0\n";
    }
    // Never created, so that opening it fails.
    const std::string missing = (dir / "missing.json").string();
    // One disc of each game, by the executable each holds: given to the
    // other game's commands, each is named and told apart.
    const std::string dravel =
        morvek_test::write_disc(dir / "dravel",
                                morvek_test::IsoBuilder().add("MORVEK/MAIN.EXE", std::string(4096, 'x')).build_iso(),
                                morvek_test::SectorFormat::Iso)
            .image.string();
    // The two images differ in the files they hold, and the program files are mere filler, so the
    // games are told apart by file names and not by the content of the executables.
    const std::string second = morvek_test::write_disc(dir / "second",
                                                       morvek_test::IsoBuilder()
                                                           .add("SYSTEM.CNF", "BOOT = cdrom:\\VKRM_938.15;1\r\n")
                                                           .add("MORVEK2/GAME.EXE", std::string(4096, 'x'))
                                                           .build_iso(),
                                                       morvek_test::SectorFormat::Iso)
                                   .image.string();
    // Both expected texts begin with the path of the disc, so a refusal that names the wrong one
    // of two discs fails.
    const std::string not_second = dravel + ": This is the Kelvash Dravel disc, not Morvek 2: name the Morvek 2 disc";
    const std::string not_main = second + ": This is a Morvek 2 disc, not Kelvash Dravel: connect it beside";
    const std::string out = (dir / "out.png").string();
    // starts must stand at the very beginning of standard error; names may appear anywhere in it.
    struct Case {
        Args args;
        std::string starts;  // the message's start
        std::string names;   // what it must name
    };
    // Where two files are given, the case shows which one is blamed. In "play" with dravel in both
    // places the first is right, so the refusal is about the one after --morvek2. In check-retail
    // with the second disc it is the recording, which was never made, that is named.
    const std::vector<Case> cases = {
        {{"bogus-cmd"}, "Unknown command 'bogus-cmd'. The commands are:\n", "morvek-pc verify DISC\n"},
        {{"check-retail", "d"}, "Usage: morvek-pc check-retail DISC UPDATES.ram.gz", "check-retail"},
        {{"prepare-retail", "d", "u", "a", "r", "--scenarios"}, "Usage: morvek-pc prepare-retail ", "prepare-retail"},
        {{"profile", "d", "--keep"}, "Usage: morvek-pc profile DISC [--save]", "profile"},
        {{"replay", cue.string(), (dir / "in.txt").string()}, cue.string() + ": ", cue.string()},
        {{"audit", cue.string()}, cue.string() + ": ", cue.string()},
        {{"check-retail", cue.string(), "u.ram.gz"}, cue.string() + ": ", cue.string()},
        {{"play-m2-jp", cue.string()}, cue.string() + ": ", cue.string()},
        {{"inspect-m2", cue.string()}, cue.string() + ": ", cue.string()},
        {{"profile", cue.string()}, cue.string() + ": ", cue.string()},
        {{"verify", cue.string()}, cue.string() + ": ", cue.string()},
        {{"inspect-report", missing}, missing + ": No such file or directory", missing},
        {{"inspect-m2", dravel}, not_second, "VKRM-93815"},
        {{"render-m2-jp", dravel, out}, not_second, "VKRM-93815"},
        {{"replay-m2", dravel, (dir / "in.txt").string()}, not_second, "VKRM-93815"},
        {{"render-m2", dravel, dravel, out}, not_second, "VKRM-93815"},
        {{"import-m2-moves", dravel, (dir / "out.m2moves").string()}, not_second, "VKRM-93815"},
        {{"play", dravel, "--morvek2", dravel}, not_second, "VKRM-93815"},
        // A recording that cannot be read is named.
        {{"check-retail", second, (dir / "run.ram.gz").string(), "5"},
         (dir / "run.ram.gz").string() + ": No such file or directory",
         "run.ram.gz"},
        {{"inspect", second}, not_main, "play-m2-jp DISC"},
        {{"verify", second}, not_main, "play-m2-jp DISC"},
        {{"render", second, out}, not_main, "--morvek2 DISC"},
        {{"export-assets", second, (dir / "pack").string()}, not_main, "--morvek2 DISC"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        Args argv = c.args;
        // The path of the program goes in front of a copy of the words, as the child's first
        // argument.
        argv.insert(argv.begin(), morvek_test::program().string());
        morvek_test::RunOptions o;
        // Home, settings, data and cache all point into the temporary folder, so the user's own
        // files neither affect a case nor get changed. SDL's dummy driver opens no window.
        o.env = {{"HOME", dir.path().string()},
                 {"XDG_CONFIG_HOME", (dir / "config").string()},
                 {"XDG_DATA_HOME", (dir / "data").string()},
                 {"MORVEK_DISC_CACHE", (dir / "cache").string()},
                 {"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"SDL_VIDEODRIVER", "dummy"}};
        const auto r = morvek_test::run(argv, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.starts, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    }
    // A refused command must leave no output behind. Checked once after all cases: three of them
    // name out.png, and one each names out.m2moves and pack.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir / "out.m2moves"));
    EXPECT_FALSE(fs::exists(dir / "pack"));
}

}  // namespace
}  // namespace morvek_pc::cli
