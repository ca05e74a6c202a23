/*
 * Covers the two forms of the launch options: the name and value pairs of the command line, read
 * by Options::parse, and the compact bytes of the codec. Each form has a table of refusals with
 * the exact message expected. The accepted arguments are compared with whole Options values, so a
 * field that should have stayed at its default is checked too.
 */
#include "assets/codec.h"
#include "pc/session/options.h"

#include <gtest/gtest.h>

namespace morvek_pc::session {
namespace {

using Bytes = std::vector<uint8_t>;
using morvek_assets::script::Language;
using morvek_core::ai::Difficulty;

// Starts from the defaults and applies one edit, so a case names just the fields that its
// arguments change.
Options with(auto edit) {
    Options o;
    edit(o);
    return o;
}

// The language has no default value: it stays empty until an argument sets it.
TEST(LaunchOptions, DefaultsWithoutArguments) {
    const Options o = Options::parse({}).value();
    EXPECT_EQ(o.mission, 1u);
    EXPECT_EQ(o.character, 0);
    EXPECT_EQ(o.layout, 1u);
    EXPECT_EQ(o.difficulty, Difficulty::Normal);
    EXPECT_FALSE(o.language.has_value());
}

// A repeated option takes its last value, so missions 3 and then 5 give 5. Numbers may carry a
// plus or leading zeros, and "training" and "random" are stored as 0.
TEST(LaunchOptions, AcceptedValues) {
    const struct {
        std::vector<std::string> args;
        Options expected;
    } cases[] = {
        {{"--mission", "training"}, with([](Options& o) { o.mission = 0; })},
        {{"--mission", "+10"}, with([](Options& o) { o.mission = 10; })},
        {{"--mission", "1"}, with([](Options&) {})},
        {{"--mission", "3", "--mission", "5"}, with([](Options& o) { o.mission = 5; })},
        {{"--layout", "random"}, with([](Options& o) { o.layout = 0; })},
        {{"--layout", "000003"}, with([](Options& o) { o.layout = 3; })},
        {{"--character", "quira"}, with([](Options& o) { o.character = 1; })},
        {{"--character", "quira", "--character", "vendaryo"}, with([](Options&) {})},
        {{"--difficulty", "easy"}, with([](Options& o) { o.difficulty = Difficulty::Easy; })},
        {{"--difficulty", "hard"}, with([](Options& o) { o.difficulty = Difficulty::Hard; })},
        {{"--language", "english"}, with([](Options& o) { o.language = Language::English; })},
        {{"--language", "french"}, with([](Options& o) { o.language = Language::French; })},
        {{"--language", "italian"}, with([](Options& o) { o.language = Language::Italian; })},
        {{"--language", "japanese", "--layout", "2", "--mission", "7"},
         with([](Options& o) { o.language = Language::Japanese; o.layout = 2; o.mission = 7; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(Options::parse(c.args).value(), c.expected);
    }
}

// Zero is refused as a number although it is the stored value of "training" and "random", so those
// words are the way to ask for it. Names and values are matched by exact case. Text that is not
// UTF-8 is refused as a value before the option's name is looked up, and in a name the bad byte is
// shown as the replacement character.
TEST(LaunchOptions, RefusedValues) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--mission", "0"}, "Mission must be 1–10 or training"},
        {{"--mission", "11"}, "Mission must be 1–10 or training"},
        {{"--mission", "-1"}, "Mission must be 1–10 or training"},
        {{"--mission", ""}, "Mission must be 1–10 or training"},
        {{"--mission", "+"}, "Mission must be 1–10 or training"},
        {{"--mission", "Training"}, "Mission must be 1–10 or training"},
        {{"--mission", "99999999999999999999999"}, "Mission must be 1–10 or training"},
        {{"--layout", "4"}, "Layout must be 1–3 or random"},
        {{"--layout", "0"}, "Layout must be 1–3 or random"},
        {{"--layout", " 1"}, "Layout must be 1–3 or random"},
        {{"--character", "Vendaryo"}, "Character must be vendaryo or quira"},
        {{"--character", "0"}, "Character must be vendaryo or quira"},
        {{"--difficulty", "Normal"}, "Difficulty must be easy, normal or hard"},
        {{"--language", "german"}, "Language must be english, french, italian or japanese"},
        {{"--language"}, "Launch options require a value"},
        {{"--mission", "2", "--language"}, "Launch options require a value"},
        {{"--Mission", "2"}, "Unknown launch option --Mission"},
        {{"--quick", "x"}, "Unknown launch option --quick"},
        {{std::string("--mi\xFFssion"), "2"}, "Unknown launch option --mi\xEF\xBF\xBDssion"},
        {{"--mission", std::string("\xFF")}, "Invalid launch option"},
        {{"--nothing", std::string("a\xC3")}, "Invalid launch option"},
        // The first bad pair speaks, even when a later one is bad too.
        {{"--layout", "9", "--mission", "0"}, "Layout must be 1–3 or random"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(Options::parse(c.args).error(), c.message);
    }
}

TEST(LaunchOptions, BinaryForm) {
    namespace codec = morvek_assets::codec;
    // The fields follow each other as mission 1, character 0, layout 1, difficulty index 1 for
    // Normal, and a 0 for the absent language.
    EXPECT_EQ(codec::encode(Options{}), (Bytes{0x01, 0x00, 0x01, 0x01, 0x00}));

    // Values the command line would refuse, such as layout 300, are used on purpose: the codec
    // stores the fields without applying those ranges.
    const Options o = with([](Options& o) {
        o.mission = 0;
        o.character = -2;
        o.layout = 300;
        o.difficulty = Difficulty::Hard;
        o.language = Language::Japanese;
    });
    const Bytes bytes = codec::encode(o);
    // The signed character is zigzag coded, so -2 becomes 3. The layout takes two bytes of seven
    // bits each, low part first: 300 is 2 * 128 + 44, and 44 with the continuation bit is 0xAC,
    // followed by 0x02. A present language is a 1 and then its index, 3.
    EXPECT_EQ(bytes, (Bytes{0x00, 0x03, 0xAC, 0x02, 0x02, 0x01, 0x03}));
    EXPECT_EQ(codec::decode<Options>(bytes).value(), o);
}

// Each record is the default one with a single fault. The character bytes 80 80 04 stand for 4 *
// 16384 = 65536, the first number that needs more than 16 bits.
TEST(LaunchOptions, BinaryFormRefusals) {
    namespace codec = morvek_assets::codec;
    const struct {
        Bytes bytes;
        std::string message;
    } cases[] = {
        {{0x01, 0x00, 0x01, 0x03, 0x00}, "Unknown variant index 3"},             // difficulty
        {{0x01, 0x00, 0x01, 0x01, 0x01, 0x04}, "Unknown variant index 4"},       // language
        {{0x01, 0x00, 0x01, 0x01, 0x02}, "Invalid option byte 2"},               // option tag
        {{0x01, 0x80, 0x80, 0x04, 0x01, 0x01, 0x00}, "Variable-length integer exceeds 16 bits"},  // character
        {{0x01, 0x00, 0x01, 0x01}, "Binary record ends early"},
        {{0x01, 0x00, 0x01, 0x01, 0x00, 0x00}, "Binary record has 1 unexpected trailing bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(codec::decode<Options>(c.bytes).error(), c.message);
    }
    // The widest character value still fits.
    const Options widest = with([](Options& o) { o.character = INT16_MIN; });
    // Zigzag turns -32768 into 65535, the largest number of 16 bits and one below the refused
    // 65536.
    EXPECT_EQ(codec::decode<Options>(codec::encode(widest)).value(), widest);
}

}  // namespace
}  // namespace morvek_pc::session
