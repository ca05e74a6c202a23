// The command-line page of docs/ and the program's own --help agree: every
// sub-command and option a help text names is on the page, and the page
// names none the program does not know. A new sub-command needs only its
// heading and options on the page. The README's and the pages' links lead
// to a page and heading that exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cli.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::cli {
namespace {

// What `morvek-pc ARGS…` prints on standard output.
std::string printed(const Args& args) {
    testing::internal::CaptureStdout();
    const Status status = run_with(args, default_handlers());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(status.ok()) << args[0] << ": " << status.error();
    return out;
}

bool option_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Every "--name" of a text that is not part of a longer word.
std::set<std::string> options_in(std::string_view text) {
    std::set<std::string> out;
    for (size_t at = text.find("--"); at != std::string_view::npos; at = text.find("--", at + 2)) {
        if (at > 0 && (option_char(text[at - 1]) || (text[at - 1] >= 'A' && text[at - 1] <= 'Z'))) continue;
        size_t end = at + 2;
        while (end < text.size() && option_char(text[end])) ++end;
        while (end > at + 2 && text[end - 1] == '-') --end;  // "--x-" ends a word with a dash
        if (end > at + 2 && text[at + 2] != '-') out.insert(std::string(text.substr(at, end - at)));
    }
    return out;
}

// The NAME of every usage line "morvek-pc NAME …".
std::set<std::string> sub_commands_in(std::string_view help) {
    std::set<std::string> out;
    constexpr std::string_view kStart = "morvek-pc ";
    for (size_t line = 0; line < help.size();) {
        size_t next = help.find('\n', line);
        if (next == std::string_view::npos) next = help.size();
        const std::string_view text = help.substr(line, next - line);
        if (text.starts_with(kStart) && text.size() > kStart.size() && text[kStart.size()] != '-') {
            const std::string_view rest = text.substr(kStart.size());
            out.insert(std::string(rest.substr(0, rest.find(' '))));
        }
        line = next + 1;
    }
    return out;
}

// The backquoted names of the page's headings: "## `play-m2`, `render-m2` and …".
std::set<std::string> headings_in(std::string_view page) {
    std::set<std::string> out;
    for (size_t line = 0; line < page.size();) {
        size_t next = page.find('\n', line);
        if (next == std::string_view::npos) next = page.size();
        const std::string_view text = page.substr(line, next - line);
        if (text.starts_with("## "))
            for (size_t open = text.find('`'); open != std::string_view::npos;) {
                const size_t close = text.find('`', open + 1);
                if (close == std::string_view::npos) break;
                out.insert(std::string(text.substr(open + 1, close - open - 1)));
                open = text.find('`', close + 1);
            }
        line = next + 1;
    }
    return out;
}

// A heading's anchor as the Markdown renderers make it: lower case, spaces
// to dashes, punctuation dropped.
std::string anchor_of(std::string_view heading) {
    std::string out;
    for (const char c : heading) {
        if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '-';
        }
    }
    return out;
}

std::set<std::string> anchors_in(std::string_view page) {
    std::set<std::string> out;
    for (size_t line = 0; line < page.size();) {
        size_t next = page.find('\n', line);
        if (next == std::string_view::npos) next = page.size();
        std::string_view text = page.substr(line, next - line);
        if (text.starts_with('#')) {
            text.remove_prefix(text.find_first_not_of('#'));
            out.insert(anchor_of(text.substr(text.find_first_not_of(' '))));
        }
        line = next + 1;
    }
    return out;
}

TEST(CommandLineDocs, ThePageAndTheHelpNameTheSameSubCommandsAndOptions) {
    // The overview, then each sub-command's own help, which may name more
    // sub-commands (play-m2-jp's names render-m2-jp) and options. The
    // overview leaves out the second game's native window, whose help is
    // asked by name.
    std::set<std::string> commands = sub_commands_in(printed({"--help"}));
    std::set<std::string> options = options_in(printed({"--help"}));
    commands.insert("play-m2-jp");
    std::set<std::string> asked;
    for (bool grew = true; grew;) {
        grew = false;
        for (const std::string& name : std::set<std::string>(commands)) {
            if (!asked.insert(name).second) continue;
            const std::string help = printed({name, "--help"});
            for (const std::string& c : sub_commands_in(help)) grew = commands.insert(c).second || grew;
            options.merge(options_in(help));
        }
    }
    ASSERT_TRUE(commands.contains("play") && commands.contains("play-m2-jp")) << "the help texts were read";
    // The program answers these before any sub-command.
    std::set<std::string> known = options;
    known.insert({"--help", "--version"});

    const std::string page = morvek_test::read_text(morvek_test::source_dir() / "docs" / "command-line.md");
    ASSERT_FALSE(page.empty());
    const std::set<std::string> documented = headings_in(page);
    for (const std::string& c : commands)
        EXPECT_TRUE(documented.contains(c)) << "`morvek-pc " << c
                                             << "` is in --help: give it a heading in docs/command-line.md";
    for (const std::string& c : documented)
        EXPECT_TRUE(commands.contains(c)) << "docs/command-line.md has a heading for `" << c
                                          << "`, which no --help names";
    const std::set<std::string> on_page = options_in(page);
    for (const std::string& o : options)
        EXPECT_TRUE(on_page.contains(o)) << o << " is in --help: describe it in docs/command-line.md";
    for (const std::string& o : on_page)
        EXPECT_TRUE(known.contains(o)) << "docs/command-line.md names " << o << ", which no --help names";
}

TEST(Docs, EveryLinkLeadsToAPageAndHeadingThatExist) {
    namespace fs = std::filesystem;
    std::vector<fs::path> pages = {morvek_test::source_dir() / "README.md"};
    for (const auto& entry : fs::directory_iterator(morvek_test::source_dir() / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    ASSERT_GT(pages.size(), 5u);
    for (const fs::path& page : pages) {
        const std::string text = morvek_test::read_text(page);
        for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
            const size_t end = text.find(')', at);
            ASSERT_NE(end, std::string::npos) << page;
            const std::string target = text.substr(at + 2, end - at - 2);
            if (target.starts_with("http://") || target.starts_with("https://")) continue;
            const size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path linked = file.empty() ? page : page.parent_path() / file;
            SCOPED_TRACE(page.filename().string() + " links to " + target);
            EXPECT_TRUE(fs::exists(linked));
            if (!fs::exists(linked)) continue;
            if (hash != std::string::npos && linked.extension() == ".md") {
                EXPECT_TRUE(anchors_in(morvek_test::read_text(linked)).contains(target.substr(hash + 1)));
            }
        }
    }
}

// The scanners above on the forms the page and the help texts use.
TEST(CommandLineDocs, TheScannersFindNamesOnlyWhereTheyStand) {
    EXPECT_EQ(options_in("[--map ID | --sequence ID] --water-depth 0–16000, `--mode native|sandbox`"),
              (std::set<std::string>{"--map", "--mode", "--sequence", "--water-depth"}));
    EXPECT_EQ(options_in("a---b x--y -- --- --A"), std::set<std::string>{});
    EXPECT_EQ(sub_commands_in("morvek-pc demo --list\nmorvek-pc --version\n  morvek-pc nope\nmorvek-pc play [DISC]"),
              (std::set<std::string>{"demo", "play"}));
    EXPECT_EQ(headings_in("## `check-retail` and `prepare-retail`\n### `nested`\ntext `play`\n## Discs\n"),
              (std::set<std::string>{"check-retail", "prepare-retail"}));
    EXPECT_EQ(anchors_in("# Files and folders\n## `play-m2`, `render-m2` and `inspect-m2`\n## The second game's kit\n"),
              (std::set<std::string>{"files-and-folders", "play-m2-render-m2-and-inspect-m2", "the-second-games-kit"}));
}

}  // namespace
}  // namespace morvek_pc::cli
