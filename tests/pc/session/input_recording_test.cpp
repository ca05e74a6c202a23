/*
 * Checks how Start::parse reads the comment lines at the head of a recorded session: the launch
 * options, the random seed and the twenty inventory counts. The parse can end in three ways, with
 * an error, with success but no value when the text does not open as a recording, or with a filled
 * Start, and the table holds texts for each. Those texts are put together from the format line and
 * the shared constants, so that a case can swap one line of a valid header and leave the lines
 * before it intact. expected_start is the same header written out by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/session/input_recording.h"

namespace morvek_pc::recording {
namespace {

// Each value differs from the default of its launch option, so an option the parser dropped would
// show when the result is compared with expected_start.
const std::string kOptions = "# options --character quira --mission 7 --layout random --difficulty easy --language japanese\n";
// The largest seed that fits in 32 bits; the table refuses 4294967296, one above it.
const std::string kSeed = "# seed 4294967295\n";
// Twenty counts, all different, so a shifted or swapped entry fails the comparison. The last is
// 255, the most a byte holds; the table refuses 256.
const std::string kInventory = "# inventory 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 255\n";

// The random layout becomes 0 here, and the counts 0 to 18 land at the index equal to their value,
// with 255 at index 19.
Start expected_start() {
    Start s;
    s.options.character = 1;
    s.options.mission = 7;
    s.options.layout = 0;
    s.options.difficulty = morvek_core::ai::Difficulty::Easy;
    s.options.language = morvek_assets::script::Language::Japanese;
    s.seed = 4294967295u;
    for (size_t i = 0; i < 19; ++i) s.inventory[i] = uint8_t(i);
    s.inventory[19] = 255;
    return s;
}

// The refusals also fix the order of the checks: options come before the seed and the seed before
// the inventory. A bad count is reported ahead of a wrong number of counts, so "1 -1" is an
// invalid inventory and not a short one.
TEST(RecordingStart, ParsesTheHeaderOrSaysWhatIsMissing) {
    const std::string head = std::string(kFormatLine) + "\n";
    // The input line after the header must not disturb the parse, since a real recording goes on
    // with its runs.
    const std::string whole = head + kOptions + kSeed + kInventory + "30 1000\n";
    const struct {
        std::string text;
        const char* error;  // none: a header when `header`
        bool header;
    } cases[] = {
        {whole, nullptr, true},
        // Blank lines and white space around the lines; CR LF line ends.
        {"\n  \t\n  " + std::string(kFormatLine) + "  \r\n\r\n  " + kOptions + "\n\n" + kSeed + "  \n" + kInventory,
         nullptr, true},
        // The options in another order.
        {head + "# options --mission 7 --language japanese --layout random --character quira --difficulty easy\n" +
             kSeed + kInventory,
         nullptr, true},
        {"# seed +4294967295", nullptr, false},  // no recording at all
        {"", nullptr, false},
        {"  \n\n", nullptr, false},
        {"# an ordinary comment\n" + whole, nullptr, false},
        {"30 1000\n" + whole, nullptr, false},
        {"# morvek-recordinG 1\n", nullptr, false},
        {"# morvek-recording\n", "Unsupported recording header: # morvek-recording", false},
        {"# morvek-recording 2\n", "Unsupported recording header: # morvek-recording 2", false},
        {"# morvek-recording  1\n", "Unsupported recording header: # morvek-recording  1", false},
        {"# morvek-recording 1x\n" + kOptions, "Unsupported recording header: # morvek-recording 1x", false},
        {head, "Recording needs # options ", false},
        {head + "# options\n" + kSeed + kInventory, "Recording needs # options ", false},
        {head + kSeed, "Recording needs # options ", false},
        {head + "# options --character quira --mission 7 --layout 1 --difficulty easy\n" + kSeed + kInventory,
         "Recording needs all five launch options exactly once", false},
        {head + "# options --character quira --mission 7 --layout 1 --difficulty easy --language french --mission 3\n",
         "Recording needs all five launch options exactly once", false},
        {head + "# options --character quira --mission 7 --layout 1 --mission 2 --language french\n",
         "Recording needs all five launch options exactly once", false},
        {head + "# options --character quira --mission 11 --layout 1 --difficulty easy --language french\n",
         "Mission must be 1–10 or training", false},
        {head + kOptions, "Recording needs # seed ", false},
        {head + kOptions + "# seed  5\n" + kInventory, "Invalid recording seed", false},
        {head + kOptions + "# seed 4294967296\n" + kInventory, "Invalid recording seed", false},
        {head + kOptions + "# seed -1\n" + kInventory, "Invalid recording seed", false},
        {head + kOptions + "# seed 5 6\n" + kInventory, "Invalid recording seed", false},
        {head + kOptions + kSeed, "Recording needs # inventory ", false},
        {head + kOptions + kSeed + "# inventory\n", "Recording needs # inventory ", false},
        {head + kOptions + kSeed + "# inventory 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19\n",
         "Recording needs twenty inventory counts", false},
        {head + kOptions + kSeed + "# inventory 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n",
         "Recording needs twenty inventory counts", false},
        {head + kOptions + kSeed + "# inventory 1 2 3 256 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n",
         "Invalid recorded inventory", false},
        {head + kOptions + kSeed + "# inventory 1 -1\n", "Invalid recorded inventory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Start::parse(c.text);
        if (c.error) {
            ASSERT_FALSE(parsed.ok());
            EXPECT_EQ(parsed.error(), c.error);
        } else {
            ASSERT_TRUE(parsed.ok()) << parsed.error();
            // Success without a value means the text is ordinary input. A wrong first line gives
            // this result, while a known name with another version gives an error.
            ASSERT_EQ(parsed->has_value(), c.header);
            if (c.header) {
                // The first star opens the result, the second the optional inside it.
                EXPECT_EQ(**parsed, expected_start());
            }
        }
    }
}

// Seed and counts may carry a leading plus, and it changes nothing in the value: "+12" is 12 and
// "+20" is 20.
TEST(RecordingStart, PlusSignsAreAccepted) {
    const auto parsed = Start::parse(std::string(kFormatLine) + "\n" + kOptions + "# seed +12\n" +
                                     "# inventory +1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 +20\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_TRUE(parsed->has_value());
    EXPECT_EQ((*parsed)->seed, 12u);
    EXPECT_EQ((*parsed)->inventory[0], 1);
    EXPECT_EQ((*parsed)->inventory[19], 20);
}

}  // namespace
}  // namespace morvek_pc::recording
