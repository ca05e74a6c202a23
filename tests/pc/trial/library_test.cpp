/*
 * Checks the two ways a mission leaves the editor, as a share code to paste and as an entry in the
 * library file, together with the text form of its times. The codes are tested by taking one image
 * through share() and unshare() and then spoiling the text in ways that must pass or must give a
 * certain message. The library is tested by writing JSON into a temporary folder and loading it:
 * limits on both sides, the order of the checks, missing and oversized files. Last it is written
 * out, compared as text and read back, also through Python's own JSON reader where that is
 * installed.
 */
#include "pc/trial/library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/trial/mission.h"
#include "pc/storage/storage.h"
#include "tests/support/files.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::trial::library {
namespace {

namespace fs = std::filesystem;
using morvek_assets::trial::mission::Mission;
using morvek_assets::ByteSpan;
using morvek_test::TempDir;

// Builds a real mission and encodes it; the title is what makes one image differ from the next.
// value() is taken without a check, as the arguments are fixed ones that must work.
Bytes mission_bytes(const std::string& title) {
    Mission m = Mission::create(3, morvek_assets::trial::mission::Objective::FindHerb, 0).value();
    m.title = title;
    return m.encode().value();
}

// The digits of a code without its prefix, so that a test can put them together with a changed
// prefix or none.
std::string hex(ByteSpan bytes) { return share(bytes).substr(kSharePrefix.size()); }

// Thirty ticks make a second and the hundredths are cut off, not rounded: 29 ticks are 0.9667 s
// and read 0:00.96. 1,799 ticks are 59 s and 29 ticks, hence 0:59.96, and 1,800 turn over to a
// minute. A negative count reads as zero.
TEST(TrialLibrary, Times) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, "0:00.00"}, {1, "0:00.03"}, {1799, "0:59.96"}, {1800, "1:00.00"}, {107999, "59:59.96"}, {29, "0:00.96"},
        {-1, "0:00.00"},
    };
    for (const auto& [ticks, text] : cases) EXPECT_EQ(time(ticks), text) << ticks;
}

TEST(TrialLibrary, ShareCodesRoundTrip) {
    const Bytes image = mission_bytes("Shared");
    const std::string code = share(image);
    EXPECT_EQ(code.substr(0, 16), "morvek-trial-v1:");
    // The prefix is 16 characters and the image 7,484 bytes at two digits each, which makes
    // 14,968.
    EXPECT_EQ(code.size(), 16 + 14968u);
    EXPECT_EQ(code.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_EQ(unshare(code).value(), image);
    EXPECT_EQ(Mission::decode(unshare(code).value()).value(), Mission::decode(image).value());
    EXPECT_EQ(share(Bytes{0x00, 0x0F, 0xA5, 0xFF}), "morvek-trial-v1:000fa5ff");

    // A memory-card block of 8,192 bytes travels too.
    Bytes block(8192, 0);
    // The image lies 128 bytes into a block of zeros. All 8,192 bytes must come back, not just the
    // image within them.
    std::copy(image.begin(), image.end(), block.begin() + 128);
    EXPECT_EQ(unshare(share(block)).value(), block);
}

// A code broken into lines of 76 characters, as mail and forums break it.
std::string wrapped(const std::string& code, const std::string& line_end) {
    std::string out;
    // substr() cuts the last piece short by itself, and the line end follows that piece too.
    for (size_t at = 0; at < code.size(); at += 76) out += code.substr(at, 76) + line_end;
    return out;
}

// The cases pin the order of the checks. White space goes first, even from within the prefix; then
// the prefix is taken off if it is there exactly; then the length is checked, and last the digits.
// So a bad digit in a code of the right length gives the second message, while an upper-case
// prefix stays in the text and makes it 16 characters too long.
TEST(TrialLibrary, PastedCodes) {
    const Bytes image = mission_bytes("Pasted");
    const std::string digits = hex(image);
    std::string upper = digits;
    // toupper() is defined for the values of an unsigned char, hence the cast.
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    std::string with_g = digits;
    with_g[100] = 'g';
    // A sign where a byte's first digit belongs ("+f" reads as 15 to a
    // number reader), and one where its second does.
    std::string with_plus = digits, with_plus_second = digits;
    // Two digits make a byte, so the even index 100 is a first digit and 101 the second of the
    // same byte.
    with_plus[100] = '+';
    with_plus_second[101] = '+';
    // Two digits give way to one letter of two UTF-8 bytes, so the byte count is still 14,968 and
    // the length message cannot come from counting bytes alone.
    std::string non_ascii = digits.substr(0, digits.size() - 2) + "\xC3\xA9";
    const std::string length = "Paste a complete Morvek mission share code";
    const struct {
        const char* what;
        std::string text;
        std::string expected;  // "ok": the image
    } cases[] = {
        {"spaces and line breaks", " \n\t" + std::string(kSharePrefix) + digits + "\r\n  ", "ok"},
        {"upper-case digits", std::string(kSharePrefix) + upper, "ok"},
        {"no prefix", digits, "ok"},
        {"upper-case prefix", "MORVEK-TRIAL-V1:" + digits, length},
        {"14,966 digits", digits.substr(2), length},
        {"a line break for a digit", digits.substr(0, 100) + "\n" + digits.substr(101), length},
        {"a line break between digits", digits.substr(0, 100) + "\n" + digits.substr(100), "ok"},
        {"wrapped at 76 columns", wrapped(std::string(kSharePrefix) + digits, "\n"), "ok"},
        {"wrapped with CRLF", wrapped(std::string(kSharePrefix) + digits, "\r\n"), "ok"},
        {"a space after the prefix", std::string(kSharePrefix) + " " + digits, "ok"},
        {"white space inside the prefix", "morvek-trial-\nv1:" + digits, "ok"},
        {"a g", with_g, "Invalid mission share code"},
        {"a sign before a digit", with_plus, "Invalid mission share code"},
        {"a sign after a digit", with_plus_second, "Invalid mission share code"},
        {"non-ASCII of the right length", non_ascii, length},
        {"empty", "", length},
    };
    for (const auto& c : cases) {
        const auto r = unshare(c.text);
        if (c.expected == "ok") {
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
            EXPECT_EQ(*r, image) << c.what;
            EXPECT_EQ(r->size(), 7484u);
        } else {
            // A code that is wrongly accepted shows up as "ok" against the expected message.
            EXPECT_EQ(r.ok() ? "ok" : r.error(), c.expected) << c.what;
        }
    }
}

// A JSON array of `n` copies: repeated("[]", 3) gives "[[],[],[]]", and n = 0 gives "[]".
std::string repeated(const std::string& item, size_t n) {
    std::string out = "[";
    for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
    return out + "]";
}

// Loads `text` as a library file and boils the result down to "ok" or the error, so that a table
// of strings can state what is expected. The folder lasts for this one call.
std::string loaded(const std::string& text) {
    TempDir dir;
    EXPECT_TRUE(morvek_test::write_text(dir / "trials.json", text));
    const auto r = Library::load(dir / "trials.json");
    return r.ok() ? "ok" : r.error();
}

// Limits come in pairs, the last value allowed and the first refused. A name is measured in bytes:
// 35 letters and an é are 36 characters but 37 bytes, and are refused. Empty missions show the
// order: 128 of them pass the count and fail in decoding, 129 fail the count. With a bad draft and
// a bad mission the mission's error is the one reported.
TEST(TrialLibrary, LoadChecks) {
    const std::string invalid = "Invalid trial library";
    const std::string pair = R"([100,"Ann"])";
    const struct {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"a record of 107,999", R"({"records":[[[107999,"Ann"]]]})", "ok"},
        {"a record of 108,000", R"({"records":[[[108000,"Ann"]]]})", invalid},
        {"negative ticks", R"({"records":[[[-1,"Ann"]]]})", invalid},
        {"a name of 36 bytes", R"({"records":[[[5,")" + std::string(36, 'n') + R"("]]]})", "ok"},
        {"a name of 37 bytes", R"({"records":[[[5,")" + std::string(35, 'n') + "\u00e9" + R"("]]]})", invalid},
        {"version 2", R"({"version":2})", invalid},
        {"128 missions checked before decoding", R"({"missions":)" + repeated("[]", 128) + "}",
         Mission::decode(Bytes{}).error()},
        {"129 missions", R"({"missions":)" + repeated("[]", 129) + "}", invalid},
        {"16 record lists", R"({"records":)" + repeated("[]", 16) + "}", "ok"},
        {"17 record lists", R"({"records":)" + repeated("[]", 17) + "}", invalid},
        {"10 pairs", R"({"records":[)" + repeated(pair, 10) + "]}", "ok"},
        {"11 pairs", R"({"records":[)" + repeated(pair, 11) + "]}", invalid},
        {"unknown keys", R"({"extra":{"a":[1]},"version":1})", "ok"},
        {"a mission that does not decode", R"({"missions":[[1,2,3]]})", Mission::decode(Bytes{1, 2, 3}).error()},
        {"a draft that does not decode", R"({"draft":[7]})", Mission::decode(Bytes{7}).error()},
        {"a draft, then a bad mission", R"({"draft":[7],"missions":[[1]]})", Mission::decode(Bytes{1}).error()},
        {"a byte of 256", R"({"missions":[[256]]})", "Read trial library: "},
        {"not JSON", "{", "Read trial library: "},
    };
    for (const auto& c : cases) {
        const std::string got = loaded(c.text);
        // What follows this prefix is the reader's own wording, so only the start is compared.
        if (c.expected == "Read trial library: ")
            EXPECT_TRUE(got.starts_with(c.expected)) << c.what << ": " << got;
        else
            EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(TrialLibrary, MissingEmptyAndLargeFiles) {
    TempDir dir;
    EXPECT_EQ(Library::load(dir / "none.json").value(), Library::defaults());
    ASSERT_TRUE(morvek_test::write_text(dir / "empty.json", "{}"));
    const Library empty = Library::load(dir / "empty.json").value();
    EXPECT_EQ(empty, Library::defaults());
    EXPECT_EQ(empty.record_name, "Player");

    std::string big = "{}";
    // Trailing spaces are valid JSON, so the file grows to the limit without a change in meaning
    // and one byte more is refused for its size alone.
    big.resize(kMaxFile, ' ');
    ASSERT_TRUE(morvek_test::write_text(dir / "big.json", big));
    EXPECT_TRUE(Library::load(dir / "big.json").ok()) << "8 MiB exactly";
    big.push_back(' ');
    ASSERT_TRUE(morvek_test::write_text(dir / "big.json", big));
    EXPECT_EQ(Library::load(dir / "big.json").error(), "Trial library is too large");

    fs::create_directory(dir / "folder.json");
    // A path that exists but cannot be read is an error, unlike a missing file, which gives the
    // defaults.
    EXPECT_TRUE(Library::load(dir / "folder.json").error().starts_with("Read trial library: "));
}

TEST(TrialLibrary, WritesCompactlyAndReadsBack) {
    TempDir dir;
    const fs::path file = dir / "trials.json";
    ASSERT_TRUE(Library::defaults().write(file).ok());
    // Compared as text, which fixes the order of the keys and the null for no draft.
    EXPECT_EQ(morvek_test::read_text(file),
              R"({"version":1,"missions":[],"records":[],"draft":null,"record_name":"Player"})");

    Library l;
    l.missions = {mission_bytes("One"), mission_bytes("Two")};
    // An empty list between two filled ones must keep its place; the names bring in an escaped
    // quote and letters outside ASCII.
    l.records = {{{1800, "Ann"}, {2000, "Bo \"B\""}}, {}, {{5, "\u00e9t\u00e9"}}};
    l.draft = mission_bytes("Draft");
    l.record_name = "Cy";
    ASSERT_TRUE(l.write(file).ok());
    EXPECT_EQ(Library::load(file).value(), l);
    const std::string text = morvek_test::read_text(file);
    // The first space or line break in the file must be the one after "Bo", two characters into
    // that match.
    EXPECT_EQ(text.find_first_of(" \n"), text.find("Bo ")  + 2) << "no white space but inside names";
    if (morvek_test::have_tool("python3")) {
        // Python's reader returns the pairs in file order, so order and escapes are checked by
        // something other than the loader under test.
        const std::string pairs = morvek_test::python_json_pairs({text}).at(0);
        EXPECT_TRUE(pairs.starts_with(R"([["version",1],["missions",[[)")) << pairs.substr(0, 60);
        EXPECT_NE(pairs.find(R"(]]],["records",[[[1800,"Ann"],[2000,"Bo \"B\""]],[],[[5,"été"]]]],["draft",[)"),
                  std::string::npos);
        EXPECT_TRUE(pairs.ends_with(R"(]],["record_name","Cy"]])")) << pairs.substr(pairs.size() - 60);
    }

    // A folder that cannot be made: the writer's message, the old file kept.
    ASSERT_TRUE(morvek_test::write_text(dir / "plain", "old"));
    const std::string bytes = R"({"version":1,"missions":[],"records":[],"draft":null,"record_name":"Player"})";
    // `plain` is a file, so nothing can be made beneath it. The same write is tried directly to
    // learn the message that the library has to pass on.
    const auto expected = storage::atomic_write(dir / "plain" / "trials.json",
                                                ByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_FALSE(expected.ok());
    EXPECT_EQ(Library::defaults().write(dir / "plain" / "trials.json").error(), expected.error());
    EXPECT_EQ(morvek_test::read_text(dir / "plain"), "old");
}

}  // namespace
}  // namespace morvek_pc::trial::library
