// Message formatting, integer parsing, wrap-around arithmetic, UTF-8 checks
// and SHA-256.
#include <gtest/gtest.h>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/parse.h"
#include "assets/sha256.h"
#include "assets/utf8.h"
#include "assets/wrap.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_assets {
namespace {

TEST(Format, PlaceholdersAndPadding) {
    EXPECT_EQ(format("{}+{}, length {}", 1, 4u, uint64_t{4}), "1+4, length 4");
    // Numbers right-aligned, texts left-aligned, never cut.
    EXPECT_EQ(format("[{:2}]", 3), "[ 3]");
    EXPECT_EQ(format("[{:2}]", 10), "[10]");
    EXPECT_EQ(format("[{:2}]", 123), "[123]");
    EXPECT_EQ(format("[{:12}]", "STAGE01"), "[STAGE01     ]");
    EXPECT_EQ(format("[{:4}]", "TOOLONGNAME"), "[TOOLONGNAME]");
    EXPECT_EQ(format("[{:>5}]", "ab"), "[   ab]");
    EXPECT_EQ(format("[{:<5}]", 7), "[7    ]");
    EXPECT_EQ(format("{:04x}", 0xab), "00ab");
    EXPECT_EQ(format("{:08x}", uint32_t{0xDEADBEEF}), "deadbeef");
    // A negative value prints as its two's complement bits in its own type, so int16_t stops at
    // four digits.
    EXPECT_EQ(format("{:04x}", int16_t{-1}), "ffff");
    EXPECT_EQ(format("{:x}", int32_t{-2}), "fffffffe");
    EXPECT_EQ(format("{:X}", 255), "FF");
    EXPECT_EQ(format("{:05}", -42), "-0042");
    EXPECT_EQ(format("{{}} {}", 'c'), "{} c");
    EXPECT_EQ(format("{} {}", true, std::string("s")), "true s");
    // Floating values take the shortest text that names them, so 1.0 loses its point.
    EXPECT_EQ(format("{} {} {}", 1.0, 0.1, 2.5f), "1 0.1 2.5");
    // The precision counts digits after the point; std::format would read this same specification
    // as two significant digits and print 3.1.
    EXPECT_EQ(format("{:.2}", 3.14159), "3.14");
    // The magnitude of INT64_MIN does not fit int64_t, so a formatter that negates first would
    // overflow here.
    EXPECT_EQ(format("{}", int64_t{INT64_MIN}), "-9223372036854775808");
}

TEST(Parse, StandardTexts) {
    struct Case {
        std::string text;
        std::string want;  // the value printed, or the message
    };
    // Both helpers fold a result into one string, the number or the error message, so values and
    // failures can share a table.
    auto u64 = [](const std::string& t) {
        auto r = parse_int<uint64_t>(t);
        return r.ok() ? std::to_string(*r) : r.error();
    };
    auto i16 = [](const std::string& t) {
        auto r = parse_int<int16_t>(t);
        return r.ok() ? std::to_string(*r) : r.error();
    };
    // The flag picks int16_t when true and uint64_t when false. Limits are tried on the last value
    // that fits and the first that does not. One leading plus is accepted by the unsigned type but
    // a minus is an invalid digit, and leading zeros do not count towards overflow.
    const std::vector<std::pair<Case, bool>> cases = {
        {{"", "cannot parse integer from empty string"}, false},
        {{"+", "invalid digit found in string"}, false},
        {{"-", "invalid digit found in string"}, false},
        {{"-1", "invalid digit found in string"}, false},
        {{"+10", "10"}, false},
        {{"++1", "invalid digit found in string"}, false},
        {{" 1", "invalid digit found in string"}, false},
        {{"1a", "invalid digit found in string"}, false},
        {{"000003", "3"}, false},
        {{"18446744073709551615", "18446744073709551615"}, false},
        {{"18446744073709551616", "number too large to fit in target type"}, false},
        {{"-32768", "-32768"}, true},
        {{"32767", "32767"}, true},
        {{"32768", "number too large to fit in target type"}, true},
        {{"-32769", "number too small to fit in target type"}, true},
        {{"-", "invalid digit found in string"}, true},
        {{"+-1", "invalid digit found in string"}, true},
    };
    for (const auto& [c, is_i16] : cases) EXPECT_EQ(is_i16 ? i16(c.text) : u64(c.text), c.want) << c.text;
    EXPECT_EQ(parse_int<uint16_t>("65536").error(), "number too large to fit in target type");
    EXPECT_EQ(*parse_int<uint8_t>("255"), 255);
}

TEST(Wrap, ConsoleArithmetic) {
    using namespace wrap;
    EXPECT_EQ(add16(32767, 1), -32768);
    EXPECT_EQ(sub16(-32768, 1), 32767);
    // 90000 does not fit 16 bits; dropping 65536 leaves 24464.
    EXPECT_EQ(mul16(300, 300), int16_t(90000 - 65536));
    EXPECT_EQ(neg16(-32768), -32768);
    EXPECT_EQ(add32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(mul32(65536, 65536), 0);
    EXPECT_EQ(neg32(INT32_MIN), INT32_MIN);
    // The shift rounds down, so -5 gives -3, whereas a division that drops the fraction would give
    // -2.
    EXPECT_EQ(sar32(-5, 1), -3);
    EXPECT_EQ(sar32(-5, 40), -1);
    // Only the low five bits of the count are used: 33 shifts by 1 and -8 becomes -4. Without that
    // reduction every bit would be shifted out, leaving -1.
    EXPECT_EQ(srav(-8, 33), -4);
    EXPECT_EQ(shl32(1, 31), INT32_MIN);
    // Division drops the fraction towards zero and the remainder takes the dividend's sign: -3 * 2
    // - 1 is -7.
    EXPECT_EQ(div32(-7, 2), -3);
    EXPECT_EQ(rem32(-7, 2), -1);
    // C++ leaves this quotient and any division by zero undefined, so the helpers must settle them
    // without dividing. The quotient 2147483648 wraps back to INT32_MIN; dividing by zero gives -1
    // for 5 and 1 for -5, with the dividend as remainder.
    EXPECT_EQ(div32(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(div32(5, 0), -1);
    EXPECT_EQ(div32(-5, 0), 1);
    EXPECT_EQ(rem32(5, 0), 5);
    // Conversion keeps the low 16 bits, 0x8000, whereas sat16 clamps to the nearest limit.
    EXPECT_EQ(to_i16(0x18000), -32768);
    EXPECT_EQ(sat16(40000), 32767);
    EXPECT_EQ(sat16(-40000), -32768);
}

TEST(Utf8, FaultDescriptions) {
    struct Case {
        std::string bytes;
        std::string want;
    };
    // The count covers the bytes that could still begin a character. After E0 the next byte must
    // be at least A0, so E0 80 faults the lead alone, while in E1 80 41 two bytes fit before 41
    // breaks the sequence. "Incomplete" is for text that ends while the character could still be
    // finished. ED A0 would be a surrogate, C0 an overlong form and F5 a code beyond 0x10FFFF.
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
    // Each faulty run becomes one U+FFFD, so the cut-off pair E1 80 yields a single replacement.
    // The literals are split because "b" would otherwise be read as another digit of the
    // hexadecimal escape before it.
    EXPECT_EQ(utf8::lossy("a\xFF" "b\xE1\x80"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(Utf8, AppendEncodesEachLengthAtItsBounds) {
    // The codes sit on both sides of each change in length. The zero character needs the counted
    // constructor, since a string made from the literal would stop at the null and be empty.
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {0x00, std::string(1, '\0')},  {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},            {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},       {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},       {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [code, want] : cases) {
        // Starting from a non-empty string shows that append adds to the text and does not replace
        // it.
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
    const std::vector<Case> cases = {
        {"A", 0, U'A', 1},
        {"x\xC3\xA9", 1, 0xE9, 3},
        {"\xE2\x82\xAC!", 0, 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
        // Cut off by the end: the lead byte alone.
        {"\xE2\x82", 0, 0xE2, 1},
    };
    for (const Case& c : cases) {
        // The position is passed by reference and moved forward, so a copy keeps the table entry
        // unchanged.
        size_t at = c.at;
        EXPECT_EQ(utf8::next_code_point(c.text, at), c.want) << c.text;
        EXPECT_EQ(at, c.next) << c.text;
    }
    for (char32_t c : {U'\t', U'\r', U' ', char32_t(0x85), char32_t(0xA0), char32_t(0x2009), char32_t(0x3000)})
        EXPECT_TRUE(utf8::is_white_space(c)) << uint32_t(c);
    // U+200B, U+180E and U+FEFF show nothing when drawn, yet Unicode does not class them as white
    // space.
    for (char32_t c : {U'a', char32_t(0x08), char32_t(0x200B), char32_t(0x180E), char32_t(0xFEFF)})
        EXPECT_FALSE(utf8::is_white_space(c)) << uint32_t(c);
}

TEST(Ascii, CaseTouchesOnlyTheAsciiLetters) {
    EXPECT_EQ(ascii::lower("Disc.CUE @[`{ \xC3\x89"), "disc.cue @[`{ \xC3\x89");
    EXPECT_EQ(ascii::upper('z'), 'Z');
    EXPECT_EQ(ascii::upper('{'), '{');
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // "@" and "`", "[" and "{", and the last bytes of the accented pair differ by 0x20, just as
    // upper and lower case letters do. A comparison that ignored that bit without checking for a
    // letter would call them equal.
    const Case cases[] = {
        {"MORVEK.CUE", "morvek.cue", true}, {"", "", true},   {"@", "`", false},
        {"[", "{", false},                  {"a", "ab", false}, {"\xC3\x89", "\xC3\xA9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii::iequal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Sha256, KnownDigestsAndStreaming) {
    EXPECT_EQ(sha256::hex_digest(std::string_view("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256::hex_digest(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Splitting the text over two updates must not change the digest.
    sha256::Hasher h;
    h.update(std::string_view("a"));
    h.update(std::string_view("bc"));
    EXPECT_EQ(sha256::hex(h.finish()), sha256::hex_digest(std::string_view("abc")));
}

TEST(Sha256, MatchesSha256sum) {
    if (!morvek_test::have_tool("sha256sum")) GTEST_SKIP() << "sha256sum is not installed";
    std::string data;
    // 31 is odd, so the low byte runs through all 256 values before repeating. The length is
    // exactly 3125 blocks of 64 bytes, which leaves the final padding a block of its own.
    for (int i = 0; i < 200000; ++i) data += char(i * 31 + 7);
    auto r = morvek_test::run({"sha256sum"}, {.input = data});
    ASSERT_EQ(r.status, 0);
    // The tool prints 64 hexadecimal digits followed by a file name, so only the digits are
    // compared.
    EXPECT_EQ(r.out.substr(0, 64), sha256::hex_digest(std::string_view(data)));
}

}  // namespace
}  // namespace morvek_assets
