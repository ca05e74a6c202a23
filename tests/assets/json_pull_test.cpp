/*
 * Checks the JSON pull reader: what syntax it takes, what values it returns, and the text, line
 * and column of its errors. Whole documents go through verdict, which skips one value and then
 * requires the end of the input; the same case table is also judged by python3 when it is
 * installed. Tests that read an array by hand step past the opening bracket with bump, call
 * next_element before a value, and close with end_array.
 */
#include "assets/json_pull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assets/format.h"
#include "tests/support/nested_json.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::codec {
namespace {

// The reader's verdict on a whole document: empty when accepted.
std::string verdict(std::string_view text) {
    JsonPull in(text);
    Status s = in.skip();
    // finish runs only after a good skip, so the first error is the one reported; it refuses
    // leftovers such as the second pair of braces in "{} {}".
    if (s.ok()) s = in.finish();
    return s.ok() ? std::string() : s.error();
}

struct SyntaxCase {
    const char* what;
    std::string text;
    std::string error;  // empty: accepted
    // False where the verdicts differ, as for lone surrogates, which Python's json accepts and
    // this reader refuses. NaN and -Infinity stay true although Python's json takes them by
    // default, so python_json_accepts has to refuse them for the comparison to hold.
    bool python = true;  // python3 judges it the same way
};

// Static, so that pointers to its elements stay valid after the call returns.
const std::vector<SyntaxCase>& syntax_cases() {
    static const std::vector<SyntaxCase> cases = {
        {"nested values", R"( {"a": {"b": [1, -2.5e3, 0.5, 1E5, -0, true, false, null, "x\n"]}} )", ""},
        {"top-level scalar", "0", ""},
        {"every escape", R"(" \" \\ \/ \b \f \n \r \t \u00e9 ")", ""},
        {"surrogate pair", R"("\ud83d\ude00")", ""},
        {"line breaks as white space", "[\r\n\t1\n]\n", ""},
        {"missing colon", R"({"a" 1})", "expected `:` at line 1 column 6"},
        {"missing comma in an array", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"missing comma in an object", R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {"trailing comma in an object", R"({"a":1,})", "trailing comma at line 1 column 8"},
        {"trailing comma in an array", "[1,]", "trailing comma at line 1 column 4"},
        {"unterminated string", R"("abc)", "EOF while parsing a string at line 1 column 4"},
        {"raw tab in a string", "\"a\tb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"raw line feed in a string", "\"a\nb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"escape \\x", R"("\x")", "invalid escape at line 1 column 3"},
        // Inside a \u escape the column is serde_json's: just after the bad
        // digit, or after the byte that breaks a surrogate pair.
        {"bad hex digit", R"("\u12g4")", "invalid escape at line 1 column 6"},
        {"bad first hex digit", R"("\ug000")", "invalid escape at line 1 column 4"},
        {"short hex escape", R"("\u12)", "EOF while parsing a string at line 1 column 5"},
        {"lone leading surrogate", R"("\ud800")", "unexpected end of hex escape at line 1 column 8", false},
        {"leading surrogate before a letter", R"("\ud800x")", "unexpected end of hex escape at line 1 column 8",
         false},
        {"leading surrogate before another escape", R"("\ud800\n")",
         "unexpected end of hex escape at line 1 column 9", false},
        {"leading surrogate at the end", R"("\ud800\)", "EOF while parsing a string at line 1 column 8"},
        {"bad hex digit after a leading surrogate", R"("\ud800\udc0g")", "invalid escape at line 1 column 13"},
        {"short escape after a leading surrogate", R"("\ud800\udc)", "EOF while parsing a string at line 1 column 11"},
        {"leading surrogate before a non-surrogate", R"("\ud800\u0041")",
         "lone leading surrogate in hex escape at line 1 column 13", false},
        {"lone trailing surrogate", R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7", false},
        {"invalid UTF-8 in a string", "\"a\xff\"", "invalid unicode code point at line 1 column 4"},
        {"overlong UTF-8 in a string", "\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},
        {"UTF-8 outside a string", "[\xc3\xa9]", "expected value at line 1 column 2"},
        {"leading zero", "01", "invalid number at line 1 column 2"},
        {"lone minus", "-", "EOF while parsing a value at line 1 column 1"},
        {"minus letter", "-x", "invalid number at line 1 column 2"},
        {"point without digits", "1.", "EOF while parsing a value at line 1 column 2"},
        {"point then letter", "[1.x]", "invalid number at line 1 column 4"},
        {"point first", ".5", "expected value at line 1 column 1"},
        {"exponent without digits", "1e", "EOF while parsing a value at line 1 column 2"},
        {"signed exponent without digits", "1e+]", "invalid number at line 1 column 4"},
        {"NaN", "NaN", "expected value at line 1 column 1"},
        {"Infinity", "[-Infinity]", "invalid number at line 1 column 3"},
        // Python refuses a byte-order mark the reader skips, as editors save it.
        {"byte order mark", "\xef\xbb\xbf{}", "", false},
        {"two byte order marks", "\xef\xbb\xbf\xef\xbb\xbf{}", "expected value at line 1 column 1"},
        {"comment", "[1 /* two */]", "expected `,` or `]` at line 1 column 4"},
        {"single quotes", "['a']", "expected value at line 1 column 2"},
        {"key not a string", "{1:2}", "key must be a string at line 1 column 2"},
        {"cut-off literal", "tru", "EOF while parsing a value at line 1 column 3"},
        {"misspelt literal", "nul1", "expected ident at line 1 column 4"},
        {"bracket mismatch", "[1}", "expected `,` or `]` at line 1 column 3"},
        {"unclosed array", "[", "EOF while parsing a list at line 1 column 1"},
        {"unclosed object", "{", "EOF while parsing an object at line 1 column 1"},
        // Skipped as serde_json ignores a value; a typed read says "a value"
        // (json_read_test).
        {"object ended after a comma", R"({"x": true,)", "EOF while parsing an object at line 1 column 11"},
        {"value missing after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
        {"value missing after colon", R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {"empty input", "", "EOF while parsing a value at line 1 column 0"},
        {"white space only", " \n ", "EOF while parsing a value at line 2 column 1"},
        {"second value", "{} {}", "trailing characters at line 1 column 4"},
        {"form feed is not white space", "\f1", "expected value at line 1 column 1"},
    };
    return cases;
}

TEST(JsonPullSyntax, AcceptsAndRefusesWithPositions) {
    for (const auto& c : syntax_cases()) EXPECT_EQ(verdict(c.text), c.error) << c.what;
}

TEST(JsonPullSyntax, Python3JudgesTheSame) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    std::vector<std::string> texts;
    std::vector<const SyntaxCase*> judged;
    for (const auto& c : syntax_cases()) {
        if (!c.python) continue;
        texts.push_back(c.text);
        judged.push_back(&c);
    }
    const auto python = morvek_test::python_json_accepts(texts);
    ASSERT_EQ(python.size(), judged.size());
    // Only acceptance is compared; messages and positions are the reader's own.
    for (size_t i = 0; i < judged.size(); ++i)
        EXPECT_EQ(python[i], judged[i]->error.empty()) << judged[i]->what;
}

TEST(JsonPullStrings, EscapesResolvedAndViewsKept) {
    JsonPull in(std::string_view(R"(["plain", "a\"b\\c\/d\b\f\n\r\t", "\u00e9\ud83d\ude00\u0000"])"));
    ASSERT_EQ(in.peek(), '[');
    in.bump();
    // True before the first element, where no comma is due; it must be set to true again for each
    // new container.
    bool first = true;
    std::vector<std::string> got;
    while (true) {
        auto more = in.next_element(first);
        ASSERT_TRUE(more.ok()) << more.error();
        if (!*more) break;
        auto s = in.string();
        ASSERT_TRUE(s.ok()) << s.error();
        got.emplace_back(*s);
    }
    EXPECT_TRUE(in.end_array().ok());
    EXPECT_TRUE(in.finish().ok());
    // The third string is 7 bytes: two for the accented letter, four for the surrogate pair's
    // single character and one for the zero, which is why its length is given explicitly.
    EXPECT_EQ(got, (std::vector<std::string>{"plain", "a\"b\\c/d\b\f\n\r\t",
                                             std::string("\xc3\xa9\xf0\x9f\x98\x80\0", 7)}));
}

// Long plain runs are scanned several bytes at a time: a quote, escape,
// control or non-ASCII byte is found at every place within and across them.
TEST(JsonPullStrings, EveryPlaceInALongRunIsSeen) {
    struct Case {
        const char* what;
        std::string inner;     // the byte or bytes placed in the run
        std::string expected;  // the string read, or the message's start
    };
    const Case cases[] = {
        {"escape", "\\n", "\n"},
        {"quote ends the string", "\"", ""},
        {"control byte", "\x01", "control character"},
        {"two-byte character", "\xc3\xa9", "\xc3\xa9"},
        {"invalid UTF-8", "\xc3", "invalid unicode code point"},
    };
    // Nineteen successive starting places put the special byte at every offset of an 8-byte or
    // 16-byte block, and the 13 letters after it keep it away from the end of the text.
    for (const Case& c : cases)
        for (size_t before = 0; before < 19; ++before) {
            const std::string head(before, 'a'), tail(13, 'b');
            const std::string text = "\"" + head + c.inner + tail + "\"";
            JsonPull in{std::string_view(text)};
            const auto s = in.string();
            std::string expected = c.expected;
            // The string ends at the inner quote and string() leaves the rest unread, so the
            // letters after it raise no error.
            if (c.what == std::string("quote ends the string")) expected = head;
            else if (expected != "control character" && expected != "invalid unicode code point")
                expected = head + expected + tail;
            // The position in a message changes with the run's length, so an error is cut to the
            // length of the expected start.
            const std::string got = s.ok() ? std::string(*s) : s.error().substr(0, expected.size());
            EXPECT_EQ(got, expected) << c.what << " after " << before;
        }
}

TEST(JsonPullNumbers, ClassifiedAsSerdeDoes) {
    using K = JsonNumber::Kind;
    struct Case {
        const char* text;
        K kind;
        uint64_t u;
        int64_t i;
        double f;
    };
    // The kind follows the text and the range: 2^64 - 1 still fits Unsigned and 2^64 turns Float;
    // -2^63 fits Negative and one less turns Float. 100.0 and 1e2 are Float though whole, and -0
    // is Float because an integer would lose its sign. Members that do not belong to the kind stay
    // zero.
    const Case cases[] = {
        {"0", K::Unsigned, 0, 0, 0},
        {"18446744073709551615", K::Unsigned, UINT64_MAX, 0, 0},
        {"18446744073709551616", K::Float, 0, 0, 18446744073709551616.0},
        {"-9223372036854775808", K::Negative, 0, INT64_MIN, 0},
        {"-9223372036854775809", K::Float, 0, 0, -9223372036854775809.0},
        {"-0", K::Float, 0, 0, -0.0},
        {"-5", K::Negative, 0, -5, 0},
        {"100.0", K::Float, 0, 0, 100.0},
        {"1e2", K::Float, 0, 0, 100.0},
        {"1e-400", K::Float, 0, 0, 0.0},
        {"123456789012345678901234567890", K::Float, 0, 0, 1.2345678901234568e29},
    };
    for (const Case& c : cases) {
        JsonPull in{std::string_view(c.text)};
        auto n = in.number();
        ASSERT_TRUE(n.ok()) << c.text << ": " << n.error();
        EXPECT_EQ(n->kind, c.kind) << c.text;
        EXPECT_EQ(n->unsigned_value, c.u) << c.text;
        EXPECT_EQ(n->signed_value, c.i) << c.text;
        EXPECT_EQ(n->float_value, c.f) << c.text;
        // Needed for -0, since -0.0 == 0.0 passes the comparison above.
        EXPECT_EQ(std::signbit(n->float_value), std::signbit(c.f)) << c.text;
        EXPECT_EQ(n->text, c.text);
    }
    JsonPull huge{std::string_view("[1e400]")};
    huge.bump();
    // Too large is an error, while 1e-400 above, too small, becomes 0. The bracket and the five
    // characters of the number make column 6.
    EXPECT_EQ(huge.number().error(), "number out of range at line 1 column 6");
}

TEST(JsonPullNumbers, DescribedAsSerdeDoes) {
    // The text is rebuilt from the value, not copied: 1e2 prints as 100.0 and -0 as -0.0. Very
    // small and very large values use an exponent, as 1.5e-7 does, but 0.00001 does not.
    const std::pair<const char*, const char*> cases[] = {
        {"5", "integer `5`"},
        {"-1", "integer `-1`"},
        {"100.0", "floating point `100.0`"},
        {"1e2", "floating point `100.0`"},
        {"0.00001", "floating point `0.00001`"},
        {"1.5e-7", "floating point `1.5e-7`"},
        {"1e300", "floating point `1e300`"},
        {"18446744073709551616", "floating point `1.8446744073709552e19`"},
        {"-0", "floating point `-0.0`"},
    };
    for (const auto& [text, want] : cases) {
        JsonPull in{std::string_view(text)};
        EXPECT_EQ(in.number()->describe(), want) << text;
    }
}

TEST(JsonPullNumbers, F32ReadFromTheText) {
    // The last text lies just above the midpoint of 1 and the next float:
    // through a double it would become the midpoint and round down to 1.
    const std::pair<const char*, float> cases[] = {
        {"0.1", 0.1f}, {"16777217", 16777216.0f}, {"-3", -3.0f}, {"1e-50", 0.0f},
        {"3.4028235e38", 3.4028235e38f}, {"1.00000005960464477539062500001", 1.00000012f},
    };
    // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes to
    // the even one, 16777216.
    for (const auto& [text, want] : cases) {
        JsonPull in{std::string_view(text)};
        EXPECT_EQ(in.number()->f32(), want) << text;
    }
    // Past the largest float (and the half step above it that still rounds
    // down) there is none, of either sign.
    const std::pair<const char*, std::optional<float>> beyond[] = {
        {"3.5e38", std::nullopt},
        {"-3.5e38", std::nullopt},
        {"340282356779733661637539395458142568448", std::nullopt},
        {"340282356779733661637539395458142568447", 3.4028235e38f},
        {"-1e-50", -0.0f},
    };
    // The largest float is 2^128 - 2^104, so the halfway point to 2^128 is 2^128 - 2^103, the
    // third text. That tie would round up out of range and gives no value; the fourth text is one
    // less and rounds down to the largest float.
    for (const auto& [text, want] : beyond) {
        JsonPull in{std::string_view(text)};
        EXPECT_EQ(in.number()->f32(), want) << text;
    }
}

TEST(JsonPullSkip, PositionsCountLines) {
    const morvek_test::NestedJson shape{.depth = 1000, .object_every = 2, .line_every = 100};
    std::string text = morvek_test::nested_json(shape);
    // Valid as built, so the reader takes 1000 levels and the later error comes from the edit
    // alone.
    EXPECT_EQ(verdict(text), "");
    // Arrays and objects take turns, so the kind of closer depends on the distance from the end;
    // the assertion below catches a changed shape.
    const size_t at = text.size() - 1 - 6;  // an array level
    ASSERT_EQ(text[at], ']');
    text[at] = '}';
    // Ten line breaks, all before the closers.
    const size_t line_start = text.rfind('\n', at) + 1;
    EXPECT_EQ(verdict(text), format("expected `,` or `]` at line 11 column {}", at - line_start + 1));
}

TEST(JsonPullContainers, ErrorsOfHandWrittenReads) {
    // A reader that stops after one element sees what follows it.
    JsonPull in{std::string_view("[1, 2]")};
    in.bump();
    bool first = true;
    ASSERT_TRUE(*in.next_element(first));
    ASSERT_TRUE(in.skip().ok());
    // end_array passes the comma and the space and judges what comes next: the 2 at column 5 is
    // one more element, so it reports trailing characters.
    EXPECT_EQ(in.end_array().error(), "trailing characters at line 1 column 5");

    JsonPull comma{std::string_view("[1, ]")};
    comma.bump();
    first = true;
    ASSERT_TRUE(*comma.next_element(first));
    ASSERT_TRUE(comma.skip().ok());
    // Same steps, but a closing bracket follows the comma, so the comma is blamed, at the
    // bracket's column.
    EXPECT_EQ(comma.end_array().error(), "trailing comma at line 1 column 5");

    JsonPull scalar{std::string_view("  \"x\\ty\"")};
    // The value is read in order to describe it, so the column is that of its closing quote: two
    // spaces and six bytes of string make 8. The decoded tab is shown as an escape again.
    EXPECT_EQ(scalar.invalid_type("a map").message, "invalid type: string \"x\\ty\", expected a map at line 1 column 8");
}

}  // namespace
}  // namespace morvek_assets::codec
