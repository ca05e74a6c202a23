#include "pc/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::cli {
namespace {

namespace fs = std::filesystem;

// A dispatch table whose handlers record what ran.
std::string g_ran;
Status record_run(const Args& args) {
    g_ran = args.empty() ? "?" : args[0];
    for (size_t i = 1; i < args.size(); ++i) g_ran += " " + args[i];
    return {};
}

std::vector<Command> recording_table() {
    std::vector<Command> table;
    for (const Command& c : commands()) table.push_back({c.name, record_run, c.min_args, c.max_args});
    return table;
}

struct Dispatch {
    std::string ran;     // the handler's view of the arguments, or ""
    std::string error;   // the failure, or ""
    std::string printed; // what went to standard output
};

Dispatch dispatch(const Args& args) {
    static const std::vector<Command> table = recording_table();
    g_ran.clear();
    testing::internal::CaptureStdout();
    Status s = run_with(args, Handlers{table, record_run, record_run});
    Dispatch d{g_ran, s.ok() ? "" : s.error(), testing::internal::GetCapturedStdout()};
    return d;
}

TEST(Cli, DispatchTable) {
    struct Case {
        Args args;
        bool graphical;
        std::string ran;    // "" when nothing ran
        bool usage;         // fails with the usage message
    };
    const std::vector<Case> cases = {
        {{}, true, "play", false},
        {{"game.cue", "--quick"}, true, "play game.cue --quick", false},
        {{"play", "game.cue"}, false, "play game.cue", false},
        {{"game.cue", "--help"}, true, "play game.cue --help", false},
        {{"play"}, true, "play", false},
        {{"GAME.CUE"}, true, "play GAME.CUE", false},
        {{"image.TZST"}, true, "play image.TZST", false},
        {{"image.tar.bz2"}, false, "", true},
        {{"verify"}, false, "", true},
        {{"verify", "a.iso"}, false, "verify a.iso", false},
        {{"verify", "a.iso", "b"}, false, "", true},
        {{"inspect", "a.iso", "X"}, false, "inspect a.iso X", false},
        {{"inspect", "a.iso", "X", "Y"}, false, "", true},
        {{"Verify", "a.iso"}, false, "", true},
        {{"nonsense"}, false, "", true},
        {{"replay", "a.iso"}, false, "", true},
        {{"replay", "a.iso", "in.txt", "--mission", "3"}, false, "replay a.iso in.txt --mission 3", false},
        {{"check-retail", "d", "u", "5", "x"}, false, "", true},
        {{"prepare-retail", "d", "u", "a", "r"}, false, "prepare-retail d u a r", false},
        {{"record-retail", "d", "r", "v"}, false, "record-retail d r v", false},
        {{"record-retail", "d", "r", "v", "1", "2", "3"}, false, "", true},
        {{"inspect-report", "r.json"}, false, "inspect-report r.json", false},
        {{"import-m2-moves", "m.cue"}, false, "", true},
        {{"export-interface", "d", "o"}, false, "export-interface d o", false},
        {{"preview-models", "d", "o", "ids"}, false, "preview-models d o ids", false},
        {{"preview-sprites", "d", "o"}, false, "", true},
        {{"prepare-web", "d", "o"}, false, "prepare-web d o", false},
        {{"prepare-web", "d", "o", "--artwork"}, false, "prepare-web d o --artwork", false},
        {{"prepare-web", "d", "o", "--other"}, false, "", true},
        {{"benchmark", "d"}, false, "benchmark d", false},
        {{"demo", "--list"}, false, "demo --list", false},
        {{"inspect-m2", "m.cue"}, false, "inspect-m2 m.cue", false},
        {{"play-m2"}, false, "play-m2", false},
        {{"render-m2", "a", "b", "c"}, false, "render-m2 a b c", false},
        {{"play-m2-jp", "m.cue"}, false, "play-m2-jp m.cue", false},
        {{"render-m2-jp", "m.cue", "o.png", "--ticks", "3"}, false, "render-m2-jp m.cue o.png --ticks 3", false},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(graphical(c.args), c.graphical) << joined;
        const Dispatch d = dispatch(c.args);
        EXPECT_EQ(d.ran, c.ran) << joined;
        EXPECT_EQ(d.error, c.usage ? std::string(kUsage) : "") << joined;
    }
}

TEST(Cli, HelpAndVersionRunNothing) {
    struct Case {
        Args args;
        std::string first_line;
    };
    const std::vector<Case> cases = {
        {{"--help"}, "morvek-pc play [DISC] [OPTIONS] [--quick] [--record DIRECTORY]"},
        {{"--help", "x", "y"}, "morvek-pc play [DISC] [OPTIONS] [--quick] [--record DIRECTORY]"},
        {{"play", "--help"}, "morvek-pc play [DISC] [--quick] [--morvek2 DISC]... [--record DIRECTORY]"},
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
    };
    for (const auto& c : cases) {
        const Dispatch d = dispatch(c.args);
        EXPECT_EQ(d.ran, "") << c.args[0];
        EXPECT_EQ(d.error, "") << c.args[0];
        EXPECT_EQ(d.printed.substr(0, d.printed.find('\n')), c.first_line) << c.args[0];
    }
    const Dispatch v = dispatch({"--version", "x"});
    EXPECT_EQ(v.printed, version_line() + "\n");
}

TEST(Cli, FullHelpLayout) {
    const std::string help = help_text();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = help.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(help.substr(start, nl - start));
    ASSERT_GT(lines.size(), 24u);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(lines[i].rfind("morvek-pc ", 0), 0u) << i;
    EXPECT_EQ(lines[3], "morvek-pc demo --list");
    EXPECT_EQ(lines[22], "morvek-pc prepare-web DISC DIRECTORY [--artwork]");
    EXPECT_EQ(lines[23], "");
    int paragraphs = 0;
    for (size_t i = 24; i < lines.size(); ++i)
        if (!lines[i].empty()) ++paragraphs;
    EXPECT_EQ(paragraphs, 5);
    EXPECT_NE(help.find("OPTIONS: --character vendaryo|quira --mission 1..10|training --layout 1..3|random "
                        "--difficulty easy|normal|hard --language english|french|italian|japanese\n"),
              std::string::npos);
}

TEST(Cli, VersionLine) {
    const std::string line = version_line();
    ASSERT_EQ(line.size(), std::string("morvek-pc 0.35.1 (").size() + 40 + 1);
    EXPECT_EQ(line.rfind("morvek-pc 0.35.1 (", 0), 0u);
    EXPECT_EQ(line.back(), ')');
    for (char c : line.substr(18, 40)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << line;
}

TEST(Cli, DiscArgument) {
    morvek_test::TempDir dir;
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink(dir / "folder", dir / "link");
    fs::create_directory_symlink(dir / "folder", dir / "link.cue");
    struct Case {
        std::string arg;
        bool want;
    };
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
}

// The built program: exit status, standard error and no hang without a display.
TEST(Cli, ProcessExitStatus) {
    const std::string exe = morvek_test::program().string();
    morvek_test::RunOptions no_display;
    no_display.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};
    no_display.timeout_seconds = 30;

    auto version = morvek_test::run({exe, "--version"}, no_display);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, version_line() + "\n");

    auto usage = morvek_test::run({exe, "bogus"}, no_display);
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.err, std::string(kUsage) + "\n");
    EXPECT_EQ(usage.out, "");

    auto help = morvek_test::run({exe, "--help"}, no_display);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, help_text());

    // A graphical run (disc path first) prints its failure and does not hang
    // or crash when no display exists.
    auto graphical_run = morvek_test::run({exe, "missing-disc.cue"}, no_display);
    EXPECT_FALSE(graphical_run.timed_out);
    EXPECT_EQ(graphical_run.signal, 0);
    EXPECT_EQ(graphical_run.status, 1);
    EXPECT_FALSE(graphical_run.err.empty());
}

}  // namespace
}  // namespace morvek_pc::cli
