// A diagnostic report's last steps: the roots collected and sorted, the
// folders hidden, the pretty text against python3's, and the one reader
// with its limits.
#include "pc/diagnostics/encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/diagnostics/report.h"
#include "pc/settings/settings.h"
#include "tests/support/env.h"
#include "tests/support/nested_json.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::diagnostics {
namespace {

using nlohmann::json;

// Checks a report's way from a json value to bytes and back. Redaction replaces the given roots
// inside string values, one root after another in list order, so the code that collects the roots
// has to put longer paths first. Finishing a report joins collecting, hiding and encoding, and
// decode then reads the result. The tests pin the environment and the working folder where the
// exact root list depends on them, and compare whole texts, the columns in error messages
// included.
std::string redacted(std::string text, std::vector<std::string> roots) {
    json value = text;
    redact(value, roots);
    return value.get<std::string>();
}

TEST(ReportRedaction, Strings) {
    // The longer root stands first because redact takes the list as it comes: with C:\Users\player
    // in front, the first row would end as <redacted>/appdata/local/x.json and still show the
    // folders below the profile.
    const std::vector<std::string> profile = {"C:\\Users\\player\\AppData\\Local", "C:\\Users\\player"};
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> roots;
        std::string expected;
    } cases[] = {
        {"the longer root first, case and slashes folded", "Failed to open c:/users/player/appdata/local/x.json",
         profile, "Failed to open <redacted>/x.json"},
        {"the shorter root after it", "C:\\Users\\player\\Desktop", profile, "<redacted>\\Desktop"},
        {"twice in one string", "/home/me/a and /home/me/b", {"/home/me"}, "<redacted>/a and <redacted>/b"},
        {"inside a longer word", "xabcx", {"abc"}, "x<redacted>x"},
        {"occurrences do not overlap", "aaaaa", {"aa"}, "<redacted><redacted>a"},
        {"roots of 0 and 1 byte ignored", "/ and more", {"", "/"}, "/ and more"},
        {"non-ASCII letters match exactly", "/home/\xC3\x89lise/x", {"/home/\xC3\xA9lise"}, "/home/\xC3\x89lise/x"},
        {"the next root looks at the changed text", "/a/b/c", {"/a/b", "<redacted>/c"}, "<redacted>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redacted(c.text, c.roots), c.expected);
    }
}

TEST(ReportRedaction, EveryStringButNoKey) {
    // The array mixes strings with a number, a boolean, null and a nested object, so the
    // replacement has to go down through the levels and leave the other types as they are.
    json value = {{"/home/me", {"/home/me/x", 5, true, nullptr, {{"k", "at /HOME/me"}}}}};
    redact(value, std::vector<std::string>{"/home/me"});
    // The parentheses keep the commas inside the braces from splitting the macro's arguments. The
    // outer key stays although it equals the root.
    EXPECT_EQ(value, (json{{"/home/me", {"<redacted>/x", 5, true, nullptr, {{"k", "at <redacted>"}}}}}));
}

TEST(ReportRoots, TheirOrderAndTheLongestFirst) {
    morvek_test::TempDir here;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(here.path());
    // All eight variables are set or removed, since one left alone could bring the machine's own
    // folder into the list and break the exact comparison.
    morvek_test::ScopedEnv env({{"HOME", "/h/me"},
                                {"USERPROFILE", std::nullopt},
                                {"APPDATA", "/h/me/appdata"},
                                {"LOCALAPPDATA", std::nullopt},
                                {"TEMP", "/t/x1"},
                                {"TMP", "/t/x2"},
                                {"XDG_CONFIG_HOME", "/h/me/.config"},
                                {"XDG_DATA_HOME", std::nullopt}});
    settings::Settings s;
    s.model_directory = "/models";
    const auto roots = report::roots(s, std::filesystem::path("/h/me/.config/morvek"));
    // The working folder belongs to the whole process, so it is put back before the temporary
    // folder goes out of scope and before later tests run.
    std::filesystem::current_path(cwd);
    // Longest first: /h/me/.config/morvek has 20 bytes, the next two 13, /models 7 and the last
    // three 5. Roots of equal length have a fixed order too: APPDATA before XDG_CONFIG_HOME, and
    // HOME before TEMP before TMP.
    EXPECT_EQ(roots, (std::vector<std::string>{here.path().string(), "/h/me/.config/morvek", "/h/me/appdata",
                                               "/h/me/.config", "/models", "/h/me", "/t/x1", "/t/x2"}));
}

// The model folder and HOME in a report's texts, the longer hidden first,
// a Windows spelling of the same folder included.
TEST(ReportFinish, HidesTheModelFolderAndHome) {
    morvek_test::ScopedEnv env({{"HOME", "C:\\Users\\Me"},
                                {"USERPROFILE", std::nullopt},
                                {"APPDATA", std::nullopt},
                                {"LOCALAPPDATA", std::nullopt},
                                {"TEMP", std::nullopt},
                                {"TMP", std::nullopt},
                                {"XDG_CONFIG_HOME", std::nullopt},
                                {"XDG_DATA_HOME", std::nullopt}});
    settings::Settings s;
    // Below HOME on purpose: if HOME were hidden first, the text would keep \Models after the
    // mark.
    s.model_directory = "c:/users/me/models";
    // The format and schema_version members are there for decode, which refuses a report without
    // them.
    json r = {{"format", kReportFormat}, {"schema_version", 1}, {"a", "models at C:\\USERS\\me\\Models\\x, home c:/users/me"}};
    const auto bytes = report::finish(r, s, std::nullopt);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const auto back = decode(*bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ((*back)["a"], "models at <redacted>\\x, home <redacted>");
}

TEST(ReportEncode, PrettyLikePython) {
    // Values on which two JSON writers easily differ: a double with 17 digits, a whole double that
    // has to stay 2.0, escapes and a non-ASCII letter, empty containers and nested arrays.
    json value = {{"b", json::array()},
                  {"a", {{"z", 0.10000000149011612}, {"y", 2.0}, {"x", -3}, {"w", "\u00e9\t\"\\"}}},
                  {"c", json::object()},
                  {"d", {1, {2, 3}}},
                  {"e", nullptr}};
    const auto bytes = encode(value, {});
    ASSERT_TRUE(bytes.ok());
    const std::string text(bytes->begin(), bytes->end());
    ASSERT_TRUE(text.ends_with("}\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The skip comes after the checks that need no python3, so the final newline and the absence
    // of carriage returns are tested on machines without it too.
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(text, morvek_test::python_json_dump(text, true) + "\n");
}

TEST(ReportDecode, LimitsMarkAndIdentity) {
    // 66 bytes long, which gives the column in the trailing-characters row: a space is byte 67 and
    // the x byte 68.
    const std::string good = R"({"format":"morvek-diagnostic-report","schema_version":1,"x":[1.5]})";
    // Spaces after the value are legal JSON, so the padded text stays a valid report and its size
    // alone decides.
    const auto padded = [&](size_t size) {
        std::string t = good;
        t.resize(size, ' ');
        return t;
    };
    // The rows with this error are well-formed JSON. Version 1.0 is among them because nlohmann's
    // == takes 1.0 and 1 as equal, so comparing values alone would accept it.
    const std::string unsupported = "Unsupported diagnostic report format/version";
    const struct {
        const char* name;
        std::string text;
        std::string error;  // empty: accepted
    } cases[] = {
        {"a report", good, ""},
        {"exactly 16 MiB", padded(kReportLimit), ""},
        {"16 MiB and one byte", padded(kReportLimit + 1), "Diagnostic report exceeds 16 MiB"},
        {"a byte-order mark", "\xEF\xBB\xBF" + good, ""},
        {"not JSON", "{\"format\":", "Invalid diagnostic JSON: EOF while parsing a value at line 1 column 10"},
        {"something after the value", good + " x", "Invalid diagnostic JSON: trailing characters at line 1 column 68"},
        {"schema_version 1.0", R"({"format":"morvek-diagnostic-report","schema_version":1.0})", unsupported},
        {"schema_version \"1\"", R"({"format":"morvek-diagnostic-report","schema_version":"1"})", unsupported},
        {"schema_version 2", R"({"format":"morvek-diagnostic-report","schema_version":2})", unsupported},
        {"no schema_version", R"({"format":"morvek-diagnostic-report"})", unsupported},
        {"another format's case", R"({"format":"Morvek-diagnostic-report","schema_version":1})", unsupported},
        {"an array", "[1]", unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = decode(std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()));
        // Compared for accepted rows too, where the error has to be empty.
        EXPECT_EQ(r.error(), c.error);
        if (c.error.empty() && r.ok()) {
            EXPECT_EQ((*r)["x"], json::array({1.5}));
        }
    }
}

// Text users exchange may nest deeper than any report: the reader's guard
// refuses it with a message instead of the stack running out.
TEST(ReportParse, DeepNestingIsAMessage) {
    const auto deep = parse_value(morvek_test::nested_json({.depth = 200'000}));
    ASSERT_FALSE(deep.ok());
    EXPECT_TRUE(deep.error().starts_with("recursion limit exceeded")) << deep.error();
    // 128 levels are the deepest accepted and 129 the first refused, so the two checks fix the
    // limit from both sides.
    EXPECT_TRUE(parse_value(morvek_test::nested_json({.depth = 128})).ok());
    EXPECT_FALSE(parse_value(morvek_test::nested_json({.depth = 129})).ok());
}

}  // namespace
}  // namespace morvek_pc::diagnostics
