/*
 * Checks the parser that turns a Morvek 2 story script's command stream into timed commands. The
 * tests describe a script as a StoryScript, have story_script write its bytes, and compare what
 * parse returns with a list of commands or an exact error text. Records with operands that differ
 * from one another are run opcode by opcode. The other tests cover the rules on record times, the
 * ranges of image numbers, the text cursor that caption commands share, and offsets that lead
 * outside the file.
 */
#include "assets/morvek2/story/commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::story::commands {
namespace {

using morvek_test::story_script;
using morvek_test::StoryCommand;
using morvek_test::StoryScript;

Result<std::vector<TimedCommand>> stream(const StoryScript& script) { return parse(story_script(script)); }

// Distinct operands, so that a swapped operand shows.
StoryCommand record(uint16_t opcode) {
    // The low half of a is -10 as a signed 16-bit number and that of b is 5, while the whole words
    // are 131062 and 131077, so a result tells whether 16 or 32 bits were read. In the same way f
    // is -21658 when signed and 0x66 when cut to its low byte.
    return {.time = 1,
            .opcode = opcode,
            .a = 0x0001FFF6,
            .b = 0x00020005,
            .c = 0x80000003,
            .d = 7,
            .e = 0x0155,
            .f = 0xAB66,
            .g = 0x0277,
            .h = 3};
}

// What record() gives for the opcodes that become an Effect: x, y and z are the whole words a, b
// and c, parameter is d, and extra is f as a signed 16-bit number. The kind is not the opcode less
// one throughout, since opcodes 11 and 13 both give kind 4.
Effect effect(uint8_t kind) {
    return {.kind = kind, .x = 0x0001FFF6, .y = 0x00020005, .z = int32_t(0x80000003), .parameter = 7, .extra = -21658};
}

TEST(Morvek2StoryCommands, OpcodeTable) {
    struct Case {
        StoryCommand record;
        std::optional<Command> want;  // none: nothing added
    };
    // Starts from the shared operands and alters one, so the case differs from the plain record of
    // that opcode in a single operand.
    const auto with = [](uint16_t opcode, auto change) {
        StoryCommand r = record(opcode);
        change(r);
        return r;
    };
    // Derived values, with the operands of record(): a picture slot or portrait index is d less
    // one, so 7 gives 6. Portrait frames are five times h in signed 16 bits, so 3 gives 15 and
    // 7000 gives 35000, which wraps to -30536. Opcodes 30 and 31 take red, green and blue from the
    // low bytes of g, e and f, in that order. A caption keeps h as its frames, except that 1
    // becomes 0xFFFF.
    const std::vector<Case> cases = {
        {record(0), std::nullopt},
        {record(1), effect(0)},
        {record(2), effect(1)},
        {record(3), effect(2)},
        {record(4), effect(3)},
        {record(5), Fade{.frames = 16, .colour = false, .out = false}},
        {record(6), Fade{.frames = 16, .colour = false, .out = true}},
        {record(7), Fade{.frames = 16, .colour = true, .out = false}},
        {record(8), Fade{.frames = 16, .colour = true, .out = true}},
        {record(9), Setting{.value = 7, .flag = false}},
        {record(10), Cut{}},
        {record(11), effect(4)},
        {record(12), effect(5)},
        {record(13), effect(4)},
        {record(14), std::nullopt},
        {record(15), ShowPicture{.slot = 6, .x = -10, .y = 5}},
        {record(16), HidePicture{.slot = 6}},
        {record(17), effect(6)},
        {record(18), effect(7)},
        {record(19), effect(8)},
        {record(20), effect(9)},
        {record(21), Portrait{.index = 6, .frames = 15}},
        {with(21, [](StoryCommand& r) { r.d = 0x00010008; }), Portrait{.index = 7, .frames = 15}},
        {with(21, [](StoryCommand& r) { r.h = 7000; }), Portrait{.index = 6, .frames = -30536}},
        {record(22), Fade{.frames = 4, .colour = true, .out = false}},
        {record(23), Value{.value = -21658}},
        {record(24), effect(10)},
        {record(25), effect(11)},
        {record(26), effect(12)},
        {record(27), Tint{.flag = false, .red = 0x50, .green = 0x40, .blue = 0x10}},
        {record(28), ClearTint{}},
        {record(29), effect(13)},
        {record(30), Tint{.flag = false, .red = 0x77, .green = 0x55, .blue = 0x66}},
        {record(31), Tint{.flag = true, .red = 0x77, .green = 0x55, .blue = 0x66}},
        {record(32), Setting{.value = 7, .flag = true}},
        {record(33), std::nullopt},
        {record(34), effect(14)},
        {record(35), Toggle{.flag = false}},
        {record(36), Toggle{.flag = true}},
        {record(37), Caption{.text = "AB", .frames = 3}},
        {with(37, [](StoryCommand& r) { r.h = 1; }), Caption{.text = "AB", .frames = 0xFFFF}},
        {with(37, [](StoryCommand& r) { r.h = 0; }), Caption{.text = "AB", .frames = 0}},
        {record(38), ClearCaption{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opcode " << c.record.opcode << " h " << c.record.h);
        // The text is there for the caption opcode; the other opcodes parse with the same bytes
        // present and leave them alone.
        const auto got = stream({.commands = {c.record}, .text = {'A', 'B', 0, 0}});
        ASSERT_TRUE(got.ok()) << got.error();
        if (!c.want) {
            EXPECT_TRUE(got->empty());
            continue;
        }
        ASSERT_EQ(got->size(), 1u);
        EXPECT_EQ((*got)[0].time, 1);
        // Comparing the variant's alternative first makes a command of the wrong type show up as
        // two differing indices.
        EXPECT_EQ((*got)[0].command.index(), c.want->index());
        EXPECT_EQ((*got)[0].command, *c.want);
    }
    // 38 is the last opcode in the table, so 39 is the first unknown one and 65535 the largest the
    // field can hold.
    for (uint16_t opcode : {uint16_t(39), uint16_t(65535)}) {
        EXPECT_EQ(stream({.commands = {record(opcode)}}).error(),
                  "Unknown Morvek 2 story command " + std::to_string(opcode));
    }
}

TEST(Morvek2StoryCommands, Times) {
    struct Case {
        const char* name;
        std::vector<StoryCommand> records;
        // A list when the stream parses, otherwise the error text. The crossing case leaves its
        // string empty, because its message contains the file's size and is built in the loop.
        std::variant<std::vector<TimedCommand>, std::string> want;
        std::function<void(Bytes&)> patch{};
    };
    const std::string invalid = "Invalid Morvek 2 story command time";
    // A time may equal that of the last command kept but not fall below it. Records that add
    // nothing are held to this too, yet do not move the mark: after 10 and a skipped 20, a command
    // at 15 is accepted. A time of 30000 stops the parse, so the record at 40 behind it leaves no
    // trace.
    const std::vector<Case> cases = {
        {"first record ends the stream", {{.time = 30000, .opcode = 10}, {.time = 40, .opcode = 10}}, std::vector<TimedCommand>{}},
        {"one time kept in stream order",
         {{.time = 10, .opcode = 10}, {.time = 10, .opcode = 28}},
         std::vector<TimedCommand>{{10, Cut{}}, {10, ClearTint{}}}},
        {"skipped record earlier than the last command", {{.time = 10, .opcode = 10}, {.time = 5, .opcode = 0}}, invalid},
        {"skipped record never the last command",
         {{.time = 10, .opcode = 10}, {.time = 20, .opcode = 0}, {.time = 15, .opcode = 38}},
         std::vector<TimedCommand>{{10, Cut{}}, {15, ClearCaption{}}}},
        {"negative time", {{.time = -1, .opcode = 10}}, invalid},
        {"negative skipped time", {{.time = -2, .opcode = 33}}, invalid},
        // The time of an unterminated stream's next record, and no more.
        {"record crossing the end",
         {{.time = 10, .opcode = 10}},
         std::string{},
         [](Bytes& file) { file.insert(file.end(), {12, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty std::function compares equal to nullptr, so having a patch is what marks the
        // crossing case; it also turns off the end record that would stop the parse.
        const bool crossing = c.patch != nullptr;
        const auto got = stream({.commands = c.records, .commands_end = !crossing, .patch = c.patch});
        if (crossing) {
            const Bytes file = story_script({.commands = c.records, .commands_end = false, .patch = c.patch});
            // The two added bytes give a readable time of 12, which is neither too early nor the
            // end. The parser then asks for the whole 28-byte record from where that time began,
            // two bytes before the end of the file.
            EXPECT_EQ(got.error(), "Missing asset bytes " + std::to_string(file.size() - 2) + "+28, length " +
                                       std::to_string(file.size()));
        } else if (const auto* list = std::get_if<std::vector<TimedCommand>>(&c.want)) {
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(*got, *list);
        } else {
            EXPECT_EQ(got.error(), std::get<std::string>(c.want));
        }
    }
}

TEST(Morvek2StoryCommands, ImageReferences) {
    struct Case {
        uint16_t opcode;
        uint32_t d;
        std::optional<Command> want;  // none: refused
    };
    // Image numbers count from one. Opcodes 15 and 16 take 1 to 7 from all 32 bits of d, while
    // opcode 21 takes 1 to 8 from its signed low half, so 0xFFFF0008 is portrait index 7 and
    // 0x00050000 counts as zero.
    const Case cases[] = {
        {15, 0, std::nullopt},
        {15, 8, std::nullopt},
        {15, 1, ShowPicture{.slot = 0, .x = -10, .y = 5}},
        {15, 7, ShowPicture{.slot = 6, .x = -10, .y = 5}},
        {15, 0x00010001, std::nullopt},  // the whole word counts
        {16, 0, std::nullopt},
        {16, 8, std::nullopt},
        {16, 1, HidePicture{.slot = 0}},
        {16, 7, HidePicture{.slot = 6}},
        {21, 0x00050000, std::nullopt},
        {21, 9, std::nullopt},
        {21, 0xFFFF, std::nullopt},  // -1 in the low half
        {21, 1, Portrait{.index = 0, .frames = 15}},
        {21, 0xFFFF0008, Portrait{.index = 7, .frames = 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opcode << " " << std::hex << c.d);
        StoryCommand r = record(c.opcode);
        r.d = c.d;
        const auto got = stream({.commands = {r}});
        if (c.want) {
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got->at(0).command, *c.want);
        } else {
            EXPECT_EQ(got.error(), "Invalid Morvek 2 story image reference");
        }
    }
    // The second argument is the highest number accepted, and the result is one less than the
    // first.
    EXPECT_EQ(image_index(8, 8).value(), 7);
    EXPECT_EQ(image_index(-1, 8).error(), "Invalid Morvek 2 story image reference");
}

TEST(Morvek2StoryCommands, CaptionsTakeTheTextsInTurn) {
    // Neither caption says where its text is: each takes the next one from the shared text area,
    // and the fade between them takes none.
    const StoryCommand first{.time = 1, .opcode = 37, .h = 30};
    const StoryCommand fade{.time = 2, .opcode = 5};
    const StoryCommand second{.time = 3, .opcode = 37, .h = 40};
    // The second terminator starts with 0x1F and ends with any byte.
    const auto got = stream({.commands = {first, fade, second}, .text = {'A', 'B', 0, 0, 'C', 'D', 0x1F, 0xEE}});
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(*got, (std::vector<TimedCommand>{{1, Caption{"AB", 30}},
                                               {2, Fade{.frames = 16, .colour = false, .out = false}},
                                               {3, Caption{"CD", 40}}}));

    // An empty text still takes its terminator.
    const auto empty = stream({.commands = {first, second}, .text = {0, 0, 'X', 'Y', 0, 0}});
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(*empty, (std::vector<TimedCommand>{{1, Caption{"", 30}}, {3, Caption{"XY", 40}}}));

    // Only the bytes at even positions end a text.
    const auto japanese = stream({.commands = {first}, .text = {0x82, 0xA0, 0x82, 0xA2, 'A', 0x0A, 0, 0}});
    ASSERT_TRUE(japanese.ok()) << japanese.error();
    // The text arrives as Shift-JIS and comes out as Unicode: the pairs 82 A0 and 82 A2 become
    // U+3042 and U+3044. The pair 'A', 0x0A stands for two single-byte characters, and the line
    // break is kept.
    EXPECT_EQ(std::get<Caption>(japanese->at(0).command).text, "\u3042\u3044A\n");
}

TEST(Morvek2StoryCommands, CaptionFaults) {
    struct Case {
        const char* name;
        Bytes text;
        std::string want;  // empty: the reader's message
    };
    // In the malformed pair, 0x7F is not a valid second byte after 0x81 in Shift-JIS. That text
    // has its terminator, so the fault is found in decoding and not in the search for the end.
    const Case cases[] = {
        {"cursor at the end", {}, "Missing Morvek 2 caption"},
        {"no terminator", {'A', 'B', 'C', 'D'}, "Missing Morvek 2 caption"},
        {"no terminator, odd length", {'A', 'B', 'C'}, "Missing Morvek 2 caption"},
        {"malformed pair", {0x81, 0x7F, 0, 0}, "Invalid Morvek 2 caption encoding"},
        {"terminator cut after its first byte", {'A', 'B', 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoryScript script{.commands = {{.time = 1, .opcode = 37}}, .text = c.text};
        const auto got = stream(script);
        if (!c.want.empty()) {
            EXPECT_EQ(got.error(), c.want);
        } else {
            const size_t size = story_script(script).size();
            // The zero at offset 2 of the text is recognised as a terminator, which is two bytes
            // long. Reading it therefore starts at the file's last byte and runs one past the end.
            EXPECT_EQ(got.error(), "Missing asset bytes " + std::to_string(size - 1) + "+2, length " + std::to_string(size));
        }
    }
    // A text offset past the file is at its end too.
    EXPECT_EQ(stream({.commands = {{.time = 1, .opcode = 37}}, .text_offset = 0xFFFFFFFF}).error(),
              "Missing Morvek 2 caption");
}

TEST(Morvek2StoryCommands, StreamOffsetsAreChecked) {
    // 0x50 bytes stop just short of a four-byte offset that the parser reads at 80.
    EXPECT_EQ(parse(Bytes(0x50, 0)).error(), "Missing asset bytes 80+4, length 80");
    // The largest offset is reported as it stands, without wrapping, when the two-byte time of the
    // first record is read. Comparing just the start of the message leaves out the file length.
    EXPECT_EQ(stream({.commands_offset = 0xFFFFFFFF}).error().rfind("Missing asset bytes 4294967295+2, length ", 0), 0u);
}

}  // namespace
}  // namespace morvek_assets::morvek2::story::commands
