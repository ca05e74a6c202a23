// The built program font read with fontTools: its names, size, coverage of
// every fixed text the program draws with it, and a build that gives the
// same bytes twice; the embedded bytes are the built file.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/fonts/embedded.h"
#include "pc/fonts/install.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

// The code points the Part's repertoire holds, and how far an equivalent
// subset may be from it.
constexpr size_t kRepertoire = 7646;
constexpr size_t kRepertoireTolerance = 80;

// Every fixed text the program draws in its own font. The front-end and
// result-screen pages add theirs here.
const std::vector<std::string> kFixedTexts = {
    // Menu words.
    "任務開始", "忍術指南", "虎の巻", "各種設定", "主人公の選択", "決定", "キャンセル", "取る", "戻す",
    "任務 ", "乃巻", "通常", "その壱", "その弐", "その参", "ステレオ", "モノラル", "する", "しない",
    "過去記録", "難易度", "サウンドモード", "音量調整", "演奏試聴", "コントローラー", "振動機能",
    "メモリーカード", "自動記録", "言語選択", "易", "普", "難", "日本語", "英語", "仏蘭西語", "伊太利亜語",
    "読込", "保存", "終了", "音楽", "効果音", "効果音・音声", "忍具選択", "視点変更", "忍具使用", "隠れる",
    "跳ぶ", "斬る", "一乃巻", "十乃巻", "訓練", "配置一", "配置二", "配置三", "点", "時",
    "一二三四五六七八九十",
    // Rank names.
    "門前払い", "下忍", "中忍", "上忍", "忍術皆伝",
    // Prompt marks, the em dash and the ideographic space.
    "○", "×", "□", "◀", "▶", "·", "—", "\u3000",
    // Game texts of the HUD.
    "Enemies remaining: 0123456789", "Bandage",
};

std::string python() { return MORVEK_FONT_PYTHON; }
std::string built_font() { return MORVEK_PROGRAM_FONT; }

// Runs a fontTools script on the built font; its lines "key=value".
std::map<std::string, std::string> font_facts(const std::string& input = {}) {
    const std::string script = R"(
import sys
from fontTools.ttLib import TTFont
path = sys.argv[1]
with open(path, 'rb') as f:
    print('tag=' + f.read(4).hex())
font = TTFont(path)
name = font['name']
for number in (1, 2, 4, 6):
    print('name%d=%s' % (number, name.getName(number, 3, 1, 0x409)))
print('upem=%d' % font['head'].unitsPerEm)
print('glyf=%d' % ('glyf' in font))
print('cff=%d' % ('CFF ' in font))
print('glyphs=%d' % font['maxp'].numGlyphs)
cmap = font.getBestCmap()
print('points=%d' % len(cmap))
print('list=' + ','.join('%X' % c for c in sorted(cmap)))
missing = [c for c in sys.stdin.read() if c not in '\n' and ord(c) not in cmap]
print('missing=' + ''.join(missing))
)";
    const auto result = morvek_test::run({python(), "-c", script, built_font()}, {.input = input, .timeout_seconds = 120});
    EXPECT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::string> facts;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

TEST(ProgramFont, NamesSizeAndCoverage) {
    std::string texts;
    for (const auto& t : kFixedTexts) texts += t + "\n";
    auto facts = font_facts(texts);
    EXPECT_EQ(facts["tag"], "00010000") << "one TrueType face, not a collection";
    EXPECT_EQ(facts["name1"], "Morvek UI Sans");
    EXPECT_EQ(facts["name2"], "Regular");
    EXPECT_EQ(facts["name4"], "Morvek UI Sans Regular");
    EXPECT_EQ(facts["name6"], "MorvekUISans-Regular");
    EXPECT_EQ(facts["upem"], "1000");
    EXPECT_EQ(facts["glyf"], "1") << "quadratic outlines";
    EXPECT_EQ(facts["cff"], "0");
    const size_t points = std::stoul(facts["points"]);
    EXPECT_NEAR(double(points), double(kRepertoire), double(kRepertoireTolerance));
    EXPECT_EQ(facts["missing"], "") << "fixed texts the font cannot draw";

    // The program reads the same map as fontTools.
    const auto ours = morvek_pc::fonts::code_points(morvek_pc::fonts::embedded());
    ASSERT_TRUE(ours.ok()) << ours.error();
    std::string listed;
    for (const uint32_t c : *ours) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%s%X", listed.empty() ? "" : ",", c);
        listed += hex;
    }
    EXPECT_EQ(listed, facts["list"]);
}

// Every character outside ASCII that a string literal of the program's
// sources holds, written out or escaped, has a glyph: a label the font
// cannot draw shows as "?".
TEST(ProgramFont, EveryTextOfTheSourcesHasItsGlyphs) {
    const std::string script = R"py(
import glob, os, re, sys
from fontTools.ttLib import TTFont
cmap = TTFont(sys.argv[1]).getBestCmap()
literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
missing = set()
os.chdir(sys.argv[2])
for path in glob.glob('pc/**/*.cpp', recursive=True) + glob.glob('pc/**/*.h', recursive=True):
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        if line.strip().startswith('//'):
            continue
        for match in literal.finditer(line):
            text = match.group(1)
            chars = [c for c in text if ord(c) >= 0x80]
            chars += [chr(int(e, 16)) for e in re.findall(r'\\u([0-9A-Fa-f]{4})', text)]
            for run in re.findall(r'(?:\\x[0-9A-Fa-f]{2})+', text):
                try:
                    chars += [c for c in bytes(int(h, 16) for h in re.findall(r'\\x([0-9A-Fa-f]{2})', run)).decode('utf-8') if ord(c) >= 0x80]
                except UnicodeDecodeError:
                    pass
            missing |= {'%s:%d U+%04X' % (path, number, ord(c)) for c in chars if ord(c) not in cmap}
print('\n'.join(sorted(missing)))
)py";
    const auto result = morvek_test::run({python(), "-c", script, built_font(), morvek_test::source_dir().string()},
                                         {.timeout_seconds = 120});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "\n") << "texts the font cannot draw";
}

TEST(ProgramFont, TheEmbeddedBytesAreTheBuiltFile) {
    const auto file = morvek_test::read_bytes(built_font());
    const auto embedded = morvek_pc::fonts::embedded();
    ASSERT_EQ(embedded.size(), file.size());
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), file.begin()));
}

TEST(ProgramFont, ASecondBuildGivesTheSameBytes) {
    morvek_test::TempDir dir;
    const auto result = morvek_test::run({python(), (morvek_test::source_dir() / "cmake/program_font.py").string(),
                                          MORVEK_CJK_FONT, (dir / "again.ttf").string()},
                                         {.timeout_seconds = 240});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(morvek_test::read_bytes(dir / "again.ttf") == morvek_test::read_bytes(built_font()));
}

// Character maps cut short or pointing outside themselves are refused.
TEST(ProgramFont, BrokenCharacterMapsAreRefused) {
    const auto good = morvek_pc::fonts::embedded();
    const std::vector<uint8_t> whole(good.begin(), good.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases = {
        {"empty", {}, "The font file is cut short"},
        {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 12), "The font file is cut short"},
        {"no tables", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "The font has no character map"},
    };
    // The map's offset moved past the end of the file.
    std::vector<uint8_t> outside = whole;
    const size_t tables = size_t(outside[4]) << 8 | outside[5];
    for (size_t t = 0; t < tables; ++t) {
        uint8_t* record = outside.data() + 12 + t * 16;
        if (std::string(reinterpret_cast<char*>(record), 4) != "cmap") continue;
        record[8] = record[9] = 0xFF;
    }
    cases.push_back({"map outside", outside, "The font's character map lies outside the file"});
    for (const auto& c : cases) {
        const auto points = morvek_pc::fonts::code_points(c.bytes);
        ASSERT_FALSE(points.ok()) << c.name;
        EXPECT_EQ(points.error(), c.message) << c.name;
    }
}

}  // namespace
