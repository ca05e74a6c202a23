/*
 * Pins down how UTF-8 is checked, repaired, written, read and trimmed, with most cases placed at
 * the limits of the encoding. Three ways of meeting a broken sequence are told apart: validate
 * describes the fault, decode reports length 0, and next_code_point returns the single byte and
 * moves on.
 */
#include "assets/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvek_assets {
namespace {

TEST(Utf8, FaultDescriptions) {
    struct Case {
        std::string bytes;
        std::string want;
    };
    // "Incomplete" means the text ends inside a sequence that was valid so far; otherwise the
    // count is the length of the valid beginning. E1 80 41 fails at its third byte, so 2 bytes are
    // named. E0 80 also ends early, but 80 may not follow E0, so it is invalid with 1 byte.
    const std::vector<Case> cases = {
        {"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"ab\xC3", "incomplete utf-8 byte sequence from index 2"},
        {"a\xE0\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
        {"\xE1\x80\x41", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xF0\x90\x80\x41", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"\xF0\x90\x80", "incomplete utf-8 byte sequence from index 0"},
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
    };
    for (const auto& c : cases) {
        auto fault = utf8::validate(c.bytes);
        ASSERT_TRUE(fault) << c.want;
        EXPECT_EQ(fault->description(), c.want);
    }
    EXPECT_FALSE(utf8::validate(std::string("ナイフ \xF0\x9F\x98\x80")));
    // The literals are split because a hex escape would otherwise take the following b as another
    // digit. The cut-off E1 80 becomes one replacement character, not one per byte.
    EXPECT_EQ(utf8::lossy("a\xFF" "b\xE1\x80"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(Utf8, AppendEncodesEachLengthAtItsBounds) {
    // The values sit on both sides of each change in length, such as 0x7FF with two bytes and
    // 0x800 with three. Code 0 needs the counted constructor, as a plain literal would end at the
    // zero and be empty.
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {0x00, std::string(1, '\0')},  {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},            {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},       {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},       {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [code, want] : cases) {
        // Starts with a character already present to show that append adds to the text and does
        // not replace it.
        std::string out = "x";
        utf8::append(out, code);
        EXPECT_EQ(out, "x" + want) << std::hex << uint32_t(code);
    }
}

TEST(Utf8, NextCodePointAdvancesPastOneCharacter) {
    struct Case {
        std::string text;
        size_t at;
        char32_t want;
        size_t next;
    };
    // The position is read and then advanced: in the second case it starts at 1, C3 A9 gives 0xE9,
    // and it ends at 3.
    const std::vector<Case> cases = {
        {"A", 0, U'A', 1},
        {"x\xC3\xA9", 1, 0xE9, 3},
        {"\xE2\x82\xAC!", 0, 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
        // Cut off by the end: the lead byte alone.
        {"\xE2\x82", 0, 0xE2, 1},
    };
    for (const Case& c : cases) {
        size_t at = c.at;
        EXPECT_EQ(utf8::next_code_point(c.text, at), c.want) << c.text;
        EXPECT_EQ(at, c.next) << c.text;
    }
    for (char32_t c : {U'\t', U'\r', U' ', char32_t(0x85), char32_t(0xA0), char32_t(0x2009), char32_t(0x3000)})
        EXPECT_TRUE(utf8::is_white_space(c)) << uint32_t(c);
    // Zero-width characters and U+180E do not have Unicode's White_Space property, though they may
    // look like blanks. 0x08 lies just below the tab.
    for (char32_t c : {U'a', char32_t(0x08), char32_t(0x200B), char32_t(0x180E), char32_t(0xFEFF)})
        EXPECT_FALSE(utf8::is_white_space(c)) << uint32_t(c);
}

TEST(Utf8, BrokenSequencesDecodeToNothing) {
    struct Case {
        std::string text;
        size_t at;
        char32_t code;
        size_t length;  // 0: no sequence starts there
    };
    const std::vector<Case> cases = {
        {"A", 0, U'A', 1},
        {"\xC3\xA9", 0, 0xE9, 2},
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
        {"\xC3 x", 0, 0, 0},          // a Latin-1 letter before a space
        {"\x85", 0, 0, 0},            // a continuation byte alone
        {"\xE2\x82", 0, 0, 0},        // cut off by the end
        {"\xF8\x80\x80\x80", 0, 0, 0},  // no such lead byte
        {"x", 1, 0, 0},                // at the end
    };
    for (const Case& c : cases) {
        const utf8::Decoded d = utf8::decode(c.text, c.at);
        EXPECT_EQ(d.length, c.length) << c.text;
        // With length 0 there is no character, so the code is not compared.
        if (c.length != 0) {
            EXPECT_EQ(d.code, c.code) << c.text;
        }
    }
    // The byte after a broken lead is read again, not swallowed.
    size_t at = 0;
    // The same text gave length 0 from decode above. Falling back to one byte lets a loop over
    // broken text go on advancing.
    EXPECT_EQ(utf8::next_code_point("\xC3 x", at), 0xC3u);
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(utf8::next_code_point("\xC3 x", at), U' ');
}

TEST(Utf8, TrimTakesWhiteSpaceCharactersOnly) {
    // White space is judged on whole characters at both ends: C2 85 is U+0085 and goes, while a
    // lone 85 stays. In "x \xC2" the broken byte stops the trim, so the space before it stays as
    // well.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {"  a b \t", "a b"},
        {"\xE3\x80\x80x\xC2\xA0", "x"},  // ideographic and no-break spaces
        {"x \xC2", "x \xC2"},              // a cut-off sequence is no space
        {"\x85x\xA0", "\x85x\xA0"},          // nor are the bare bytes of U+0085 and U+00A0
        {"\xC2\x85x", "x"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(utf8::trim(text), want) << text;
}

}  // namespace
}  // namespace morvek_assets
