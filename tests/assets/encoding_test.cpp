// The text decoders (windows-1252, Shift_JIS, UTF-16) against python3's own
// codecs on the same bytes.
#include "assets/encoding.h"

#include <gtest/gtest.h>

#include <sstream>

#include "assets/sha256.h"
#include "assets/shift_jis.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::encoding {
namespace {

std::string hex(std::string_view s) {
    return sha256::hex(ByteSpan(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}
std::string hex(const Bytes& b) { return sha256::hex(b); }

struct Reference {
    std::string replaced;  // UTF-8 of decode(errors="replace"), as hex
    bool strict_ok;        // whether decode(errors="strict") succeeds
};

// Runs a python3 script over hex input lines with the codec as its
// argument; the lines it prints.
std::vector<std::string> python_lines(const std::string& script, const std::string& codec,
                                      const std::vector<std::string>& hex_lines) {
    std::string input;
    for (const auto& h : hex_lines) input += h + "\n";
    morvek_test::RunOptions options;
    options.input = input;
    options.timeout_seconds = 120;
    auto run = morvek_test::run({"python3", "-c", script, codec}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) out.push_back(line);
    EXPECT_EQ(out.size(), hex_lines.size());
    return out;
}

// Decodes each input with python3's codec; one line per input.
std::vector<Reference> python_decode(const std::string& codec, const std::vector<Bytes>& inputs) {
    std::vector<std::string> hex_lines;
    for (const auto& b : inputs) hex_lines.push_back(hex(b));
    const std::string script =
        "import sys\n"
        "codec = sys.argv[1]\n"
        "for line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    b = bytes.fromhex(line)\n"
        "    try:\n"
        "        b.decode(codec); ok = 1\n"
        "    except UnicodeDecodeError:\n"
        "        ok = 0\n"
        "    print(b.decode(codec, 'replace').encode('utf-8').hex(), ok)\n";
    std::vector<Reference> out;
    for (const std::string& line : python_lines(script, codec, hex_lines)) {
        const auto space = line.find(' ');
        out.push_back({line.substr(0, space), line.substr(space + 1) == "1"});
    }
    return out;
}

// Hand-picked cases: well-formed text and each way a byte can be malformed.
const std::vector<Bytes> kShiftJisCases = {
    {},
    {'A', 'b', '\\', '~', 0x7F, 0x00},
    {0x82, 0xA0, 0x82, 0xA2, 0x88, 0x9F},          // hiragana and a kanji
    {0x81, 0x40, 0x81, 0x5F, 0x81, 0x60, 0x81, 0x7C}, // blank, reverse solidus, wave dash, minus
    {0xA1, 0xB1, 0xDF},                            // half-width katakana
    {0xEA, 0xA3, 0xEA, 0xA4},                      // the last two characters of the set
    {0x80}, {0xA0}, {0xFD}, {0xFF},                // bytes that start nothing
    {0x81},                                        // lead byte cut off by the end
    {'a', 0x82},
    {0x81, 0x30},                                  // trail below the range: the '0' survives
    {0x81, 0x7F}, {0x81, 0xFD},                    // trails outside the range
    {0x85, 0x40},                                  // well formed but unassigned
    {0xEA, 0xA5},                                  // past the end of the set
    {0xEB, 0x40}, {0xF0, 0x40},                    // lead bytes beyond JIS X 0208
    {0x81, 0x81, 0x40},
    {0x82, 0x82, 0xA0},                            // a bad pair swallows only its lead byte
};

TEST(ShiftJis, MatchesPythonOnHandPickedBytes) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const auto want = python_decode("shift_jis", kShiftJisCases);
    ASSERT_EQ(want.size(), kShiftJisCases.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const auto& in = kShiftJisCases[i];
        EXPECT_EQ(hex(shift_jis::decode(in)), want[i].replaced) << "bytes " << hex(in);
        EXPECT_EQ(shift_jis::decode_strict(in).has_value(), want[i].strict_ok) << "bytes " << hex(in);
        if (want[i].strict_ok) {
            EXPECT_EQ(*shift_jis::decode_strict(in), shift_jis::decode(in));
        }
    }
}

TEST(ShiftJis, EveryByteAndPairMatchesPython) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    std::vector<Bytes> inputs;
    for (unsigned b = 0; b < 256; ++b) inputs.push_back({uint8_t(b)});
    for (unsigned lead = 0x80; lead < 0x100; ++lead)
        for (unsigned trail = 0x30; trail < 0x100; ++trail) inputs.push_back({uint8_t(lead), uint8_t(trail)});
    const auto want = python_decode("shift_jis", inputs);
    ASSERT_EQ(want.size(), inputs.size());
    size_t assigned_pairs = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(hex(shift_jis::decode(inputs[i])), want[i].replaced) << "bytes " << hex(inputs[i]);
        ASSERT_EQ(shift_jis::decode_strict(inputs[i]).has_value(), want[i].strict_ok) << "bytes " << hex(inputs[i]);
        if (inputs[i].size() == 2 && want[i].strict_ok && inputs[i][0] >= 0x81 &&
            !(inputs[i][0] >= 0xA1 && inputs[i][0] <= 0xDF))
            ++assigned_pairs;
    }
    // Every character of JIS X 0208 (1990), no more.
    EXPECT_EQ(assigned_pairs, 6879u);
}

TEST(Windows1252, EveryByteMatchesPython) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    std::vector<Bytes> inputs;
    for (unsigned b = 0; b < 256; ++b) inputs.push_back({uint8_t(b)});
    inputs.push_back({'C', 'a', 'f', 0xE9, ' ', 0x80, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x9F, 0xFF});
    const auto want = python_decode("cp1252", inputs);
    ASSERT_EQ(want.size(), inputs.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(hex(windows_1252(inputs[i])), want[i].replaced) << hex(inputs[i]);
    // The five undefined bytes are the ones python refuses.
    size_t refused = 0;
    for (size_t i = 0; i < 256; ++i) refused += !want[i].strict_ok;
    EXPECT_EQ(refused, 5u);
}

TEST(Utf16, MatchesPythonWithReplacement) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const std::vector<Bytes> le = {
        {},
        {'a', 0, 0xE9, 0},
        {0x3D, 0xD8, 0x00, 0xDE},  // a pair
        {0x00, 0xD8, 'a', 0},      // high surrogate without its low half
        {0x00, 0xDC},              // lone low surrogate
        {0x00, 0xD8},              // high surrogate at the end
        {0x00, 0xD8, 'a'},         // ... with an odd byte after it
        {'a', 0, 'b'},             // odd byte at the end
        {0x00, 0xD8, 0x00, 0xD8, 0x00, 0xDC},
    };
    // The strict form refuses exactly what python's strict decode refuses.
    const auto check_strict = [](const std::optional<std::string>& strict, const std::string& lossy,
                                 const Reference& want, const Bytes& in) {
        ASSERT_EQ(strict.has_value(), want.strict_ok) << hex(in);
        if (strict) {
            EXPECT_EQ(*strict, lossy) << hex(in);
        }
    };
    const auto want_le = python_decode("utf-16-le", le);
    for (size_t i = 0; i < le.size(); ++i) {
        EXPECT_EQ(hex(utf16_le(le[i])), want_le[i].replaced) << hex(le[i]);
        check_strict(utf16_le_strict(le[i]), utf16_le(le[i]), want_le[i], le[i]);
    }
    std::vector<Bytes> be;
    for (auto b : le) {
        for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
        be.push_back(b);
    }
    const auto want_be = python_decode("utf-16-be", be);
    for (size_t i = 0; i < be.size(); ++i) {
        EXPECT_EQ(hex(utf16_be(be[i])), want_be[i].replaced) << hex(be[i]);
        check_strict(utf16_be_strict(be[i]), utf16_be(be[i]), want_be[i], be[i]);
    }
}

TEST(ShiftJis, SniffedDecodeFollowsTheByteOrderMark) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"Shift_JIS with double-byte characters", {'M', 0x83, 0x7E, 0x83, 0x62, 0x83, 0x56, 0x83, 0x87, 0x83, 0x93},
         "Mミッション"},
        {"empty", {}, ""},
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 'a', 'b', 'c'}, "abc"},
        {"UTF-16 little-endian mark", {0xFF, 0xFE, 0x42, 0x30}, "あ"},
        {"UTF-16 big-endian mark", {0xFE, 0xFF, 0x30, 0x42}, "あ"},
        {"a mark alone", {0xFE, 0xFF}, ""},
        {"malformed Shift_JIS pair", {'a', 0x81, 0x7F}, std::nullopt},
        {"invalid UTF-8 after its mark", {0xEF, 0xBB, 0xBF, 'a', 0xC3}, std::nullopt},
        {"lone surrogate", {0xFF, 0xFE, 0x00, 0xDC}, std::nullopt},
        {"odd trailing byte", {0xFE, 0xFF, 0x30, 0x42, 0x30}, std::nullopt},
        // Not a mark: Shift_JIS, where 0xEF starts nothing.
        {"a cut UTF-8 mark", {0xEF, 0xBB}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shift_jis::decode_sniffed(c.bytes), c.want);
    }
}

// Encodes each UTF-8 text with python3's codec: the bytes as hex, or "-"
// when the codec refuses the text.
std::vector<std::string> python_encode(const std::string& codec, const std::vector<std::string>& texts) {
    std::vector<std::string> hex_lines;
    for (const auto& t : texts) hex_lines.push_back(hex(t));
    const std::string script =
        "import sys\n"
        "for line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    try:\n"
        "        print(bytes.fromhex(line).decode('utf-8').encode(sys.argv[1]).hex())\n"
        "    except UnicodeEncodeError:\n"
        "        print('-')\n";
    std::vector<std::string> out = python_lines(script, codec, hex_lines);
    for (auto& line : out)
        if (line == "-") line.clear();
    return out;
}

// Texts on which the Standard's encoder and python's shift_jis agree.
const std::vector<std::string> kShiftJisTexts = {
    "", "Plain ASCII ~ \\", "\u3072\u3089\u304c\u306a", "\u30ab\u30bf\u30ab\u30ca\u30fc",
    "\u6f22\u5b57\u306e\u6587", "\u00a5100", "\u203e", "\uff76\uff9e\uff61\uff9f", "3\u22122",
    "\u300c\u5fcd\u3073\u300d\u3000\u2015", "\u9ed2\u5fcd\u8005",
};

TEST(ShiftJis, EncodesAsPythonWhereTheStandardsAgree) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const auto want = python_encode("shift_jis", kShiftJisTexts);
    ASSERT_EQ(want.size(), kShiftJisTexts.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const auto& text = kShiftJisTexts[i];
        const shift_jis::Encoded got = shift_jis::encode(text);
        ASSERT_FALSE(got.unrepresentable) << text;
        EXPECT_EQ(hex(got.bytes), want[i]) << text;
        // The Standard's round trip: the yen sign and overline come back as
        // the ASCII bytes' characters.
        if (text.find("\u00a5") == std::string::npos && text.find("\u203e") == std::string::npos) {
            EXPECT_EQ(shift_jis::decode(got.bytes), text);
        }
    }
}

TEST(ShiftJis, EveryCharacterOfTheTableEncodesBackToItsPair) {
    size_t pairs = 0;
    for (unsigned lead = 0x81; lead <= 0xEA; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;  // no lead bytes
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const Bytes pair = {uint8_t(lead), uint8_t(trail)};
            const auto text = shift_jis::decode_strict(pair);
            if (!text) continue;  // unassigned
            ++pairs;
            EXPECT_EQ(shift_jis::encode(*text).bytes, pair) << hex(pair);
        }
    }
    EXPECT_EQ(pairs, 6879u);
}

TEST(ShiftJis, EncoderMappingsOfTheStandard) {
    struct Case {
        std::string text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"\u00a5", {0x5C}},       {"\u203e", {0x7E}},       {"\\~", {0x5C, 0x7E}},
        {"\u2212", {0x81, 0x7C}}, {"\uff0d", {0x81, 0x7C}}, {"\x7f\u0080", {0x7F, 0x80}},
        {"\uff61", {0xA1}},       {"\uff9f", {0xDF}},
    };
    for (const auto& c : cases) {
        const shift_jis::Encoded got = shift_jis::encode(c.text);
        EXPECT_FALSE(got.unrepresentable) << c.text;
        EXPECT_EQ(got.bytes, c.bytes) << c.text;
    }
    struct Refused {
        std::string text;
        char32_t first;
        Bytes before;
    };
    const Refused refused[] = {
        {"ab\U0001F600c", 0x1F600, {'a', 'b'}},
        {"\u00e9", 0xE9, {}},
        {"\u3042\u00c0\u3044", 0xC0, {0x82, 0xA0}},
        {"a\xff", 0xFFFD, {'a'}},  // not UTF-8
    };
    for (const auto& r : refused) {
        const shift_jis::Encoded got = shift_jis::encode(r.text);
        ASSERT_TRUE(got.unrepresentable) << hex(r.text);
        EXPECT_EQ(*got.unrepresentable, r.first) << hex(r.text);
        EXPECT_EQ(got.bytes, r.before) << hex(r.text);
    }
}

}  // namespace
}  // namespace morvek_assets::encoding
