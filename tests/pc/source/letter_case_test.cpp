// One Unicode simple lower case for every name the program folds: disc
// archive paths and the appearance picker's search agree, and both agree
// with python3's own case mapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/format.h"
#include "assets/unicode_case.h"
#include "pc/source/extract.h"
#include "pc/settings_window/picker.h"
#include "tests/support/process.h"

namespace {

using morvek_assets::unicode::simple_lower;

// Capitals the two folds once answered differently (the picker knew Latin-1,
// Latin Extended-A, basic Greek and Cyrillic only; the archive fold asked
// the C library).
TEST(LetterCase, ArchivePathsAndPickerSearchFoldAlike) {
    struct Case {
        const char* name;
        const char* folded;
    };
    const Case cases[] = {
        {"ƇƑƓ", "ƈƒɠ"},            // Latin Extended-B
        {"ӁӃӐ", "ӂӄӑ"},            // Cyrillic beyond the basic block
        {"ԱՐՄԵՆ", "արմեն"},        // Armenian
        {"ḀẞỲ", "ḁßỳ"},             // Latin Extended Additional
        {"ÉCOLE Ärger", "école ärger"},
        {"日本.iso", "日本.iso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(morvek_pc::source::platform::archive::lower_case(c.name), c.folded);
        EXPECT_EQ(morvek_pc::visuals::appearance::picker::lowered(c.name), c.folded);
    }
}

// python3 lowers each code point of a few scripts alone; where it gives one
// code point, the table gives the same.
TEST(LetterCase, SimpleLowerMatchesPython) {
    struct Block {
        char32_t first;
        char32_t last;
    };
    const Block blocks[] = {
        {0x20, 0x24F},      // ASCII, Latin-1, Latin Extended-A and -B
        {0x370, 0x52F},     // Greek, Cyrillic and its supplement
        {0x531, 0x556},     // Armenian capitals
        {0x10A0, 0x10CD},   // Georgian
        {0x13A0, 0x13F5},   // Cherokee
        {0x1E00, 0x1FFF},   // Latin Extended Additional, Greek Extended
        {0x2160, 0x2188},   // Roman numerals
        {0x24B6, 0x24E9},   // circled letters
        {0xFF21, 0xFF5A},   // full-width letters
        {0x10400, 0x1044F}, // Deseret
        {0x1E900, 0x1E943}, // Adlam
    };
    std::string script = "import sys\nfor line in sys.stdin:\n    a, b = (int(x, 16) for x in line.split())\n"
                         "    for c in range(a, b + 1):\n        l = chr(c).lower()\n"
                         "        print('%X %X' % (c, ord(l) if len(l) == 1 else 0))\n";
    std::string input;
    for (const Block& b : blocks) input += morvek_assets::format("{:X} {:X}\n", uint32_t(b.first), uint32_t(b.last));
    morvek_test::RunOptions o;
    o.input = input;
    const morvek_test::RunResult r = morvek_test::run({"python3", "-c", script}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    size_t compared = 0;
    for (size_t at = 0; at < r.out.size();) {
        const size_t end = r.out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = r.out.substr(at, end - at);
        at = end + 1;
        const size_t space = line.find(' ');
        const char32_t c = char32_t(std::stoul(line.substr(0, space), nullptr, 16));
        const char32_t expected = char32_t(std::stoul(line.substr(space + 1), nullptr, 16));
        if (expected == 0) continue;
        EXPECT_EQ(uint32_t(simple_lower(c)), uint32_t(expected)) << morvek_assets::format("U+{:04X}", uint32_t(c));
        ++compared;
    }
    EXPECT_GT(compared, 1900u);  // every block had its capitals compared
}

TEST(LetterCase, DottedCapitalIAndSigma) {
    // Alone, the dotted capital lowers to i; a path keeps its combining dot.
    EXPECT_EQ(uint32_t(simple_lower(0x130)), uint32_t('i'));
    EXPECT_EQ(morvek_pc::visuals::appearance::picker::lowered("İ"), "i");
    EXPECT_EQ(morvek_pc::source::platform::archive::lower_case("İ"), "i\u0307");
    // A capital sigma ends a word after any cased letter, Armenian too.
    EXPECT_EQ(morvek_pc::source::platform::archive::lower_case("ԱΣ ΣԱ"), "աς σա");
}

}  // namespace
