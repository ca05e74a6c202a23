// Cutscene records into typed commands: every opcode, every default, the two
// faults and the binary form.
#include "assets/codec.h"
#include "assets/script/command.h"

#include <gtest/gtest.h>

#include "assets/bytes.h"

namespace morvek_assets::script::command {
namespace {

// The four inputs of decode in their order, and the command they must give.
struct Case {
    int16_t opcode, first;
    std::array<int16_t, 3> triple;
    int16_t last;
    Command want;
};

// The triple and the last value are filled even where an opcode ignores them, so a field read by
// mistake shows in the result.
TEST(ScriptCommand, DecodesEveryOpcodeWithItsDefaults) {
    using V = Pan::Value;
    // An orbit step is 1024, so a first value of 2 gives 2048 and 3 gives 3072. Only a distance of
    // 0 takes the default; -7 is kept. Fade keeps the low byte of a colour value: 0x0180 becomes
    // 0x80 and -1 becomes 0xFF.
    const std::vector<Case> cases = {
        {0, 7, {1, 2, 3}, -4, Sequence{7, -4}},
        {1, 45, {1, 2, 3}, 9, Wait{45}},
        // Place: last -1 means no placement, whatever the triple holds.
        {2, 3, {10, 20, 30}, -1, Actor{3, Place{}}},
        {2, 3, {10, 20, 30}, 0, Actor{3, Place{Placement{{10, 20, 30}, 0}}}},
        {2, -1, {-5, 0, 5}, 1024, Actor{-1, Place{Placement{{-5, 0, 5}, 1024}}}},
        {3, 2, {-1, 8, 9}, 0, Actor{2, Idle{}}},
        {3, 2, {0, 8, 9}, 0, Actor{2, Motion{0, {8, 9}}}},
        {3, 2, {17, -8, 9}, 5, Actor{2, Motion{17, {-8, 9}}}},
        // Camera: orbit for 0..3 (as unsigned), default distance 3000.
        {4, 0, {1, 2, 3}, 0, Camera{Orbit{0, 3000}}},
        {4, 2, {1, 2, 3}, 0, Camera{Orbit{2048, 3000}}},
        {4, 3, {1, 2, 3}, 1500, Camera{Orbit{3072, 1500}}},
        {4, 1, {1, 2, 3}, -7, Camera{Orbit{1024, -7}}},
        {4, 4, {100, -200, 300}, 9, Camera{Eye{{100, -200, 300}}}},
        {4, 5, {1, 2, 3}, 6, Camera{EyeOnActor{6}}},
        {4, 6, {1, 2, 3}, 6, Camera{Hold{}}},
        {4, -1, {1, 2, 3}, 6, Camera{Hold{}}},
        {5, 0, {4, 5, 6}, 2, Camera{LookAt{{4, 5, 6}}}},
        {5, 1, {4, 5, 6}, 2, Camera{LookAtActor{2}}},
        {5, -3, {4, 5, 6}, 2, Camera{LookAtActor{2}}},
        // Pan: values above 9 (unsigned, so negatives too) become 9; duration 0 is 20.
        {6, 0, {0, 0, 0}, 15, Pan{V::P0, 15}},
        {6, 9, {0, 0, 0}, 15, Pan{V::P9, 15}},
        {6, 12, {0, 0, 0}, 0, Pan{V::P9, 20}},
        {6, -3, {0, 0, 0}, -5, Pan{V::P9, -5}},
        {6, 4, {0, 0, 0}, 0, Pan{V::P4, 20}},
        {7, 1, {10, 20, 30}, 4, Effect{Blood{{10, 20, 30}, 4}}},
        {7, 3, {0x0180, 0x7F, -1}, 30, Effect{Fade{{0x80, 0x7F, 0xFF}, 30}}},
        {7, 0, {1, 2, 3}, 4, Effect{Empty{}}},
        {7, 2, {1, 2, 3}, 4, Effect{Empty{}}},
        {8, 0, {1, 2, 3}, 4, Text{0}},
        {8, 32767, {1, 2, 3}, 4, Text{32767}},
        {8, -1, {1, 2, 3}, 4, Text{}},
    };
    for (const auto& c : cases) {
        auto got = decode(c.opcode, c.first, c.triple, c.last);
        // Stops before the value is read, since a failed result holds none.
        ASSERT_TRUE(got.ok()) << "opcode " << c.opcode << " first " << c.first << ": " << got.error();
        EXPECT_EQ(*got, c.want) << "opcode " << c.opcode << " first " << c.first << " last " << c.last;
    }
}

// For opcode 8 a first value of -1 is the valid empty Text of the table above, so the refused
// offsets begin at -2.
TEST(ScriptCommand, RefusesUnknownOpcodesAndNegativeTextOffsets) {
    const std::vector<std::pair<std::array<int16_t, 2>, std::string>> cases = {
        {{9, 0}, "Unknown CVA command 9"},
        {{-1, 0}, "Unknown CVA command -1"},
        {{-32768, 0}, "Unknown CVA command -32768"},
        {{8, -2}, "Negative CVA text offset"},
        {{8, -32768}, "Negative CVA text offset"},
    };
    for (const auto& [in, message] : cases) {
        auto got = decode(in[0], in[1], {0, 0, 0}, 0);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), message);
    }
}

// The malformed inputs fail at different depths. {7} is past the last of the seven commands, {2,
// 2, 3} past the three actor actions, and {2, 2, 0, 2} has a valid Place but a presence byte that
// is neither 0 nor 1.
TEST(ScriptCommand, BinaryFormRoundTripsAndRefusesBadIndices) {
    // Built directly and not through decode, so the list can hold values a record cannot give,
    // such as a text offset of 70000, which does not fit in int16_t.
    const std::vector<Command> all = {
        Sequence{-3, 9},
        Wait{300},
        Actor{1, Place{}},
        Actor{1, Place{Placement{{-1, 2, -3}, 2048}}},
        Actor{4, Idle{}},
        Actor{4, Motion{12, {-1, 1}}},
        Camera{Orbit{1024, 3000}},
        Camera{Eye{{1, 2, 3}}},
        Camera{EyeOnActor{2}},
        Camera{LookAt{{-4, -5, -6}}},
        Camera{LookAtActor{3}},
        Camera{Hold{}},
        Pan{Pan::Value::P7, 20},
        Effect{Blood{{1, 2, 3}, 4}},
        Effect{Fade{{255, 0, 128}, -2}},
        Effect{Empty{}},
        Text{},
        Text{size_t{70000}},
    };
    for (const auto& c : all) {
        const auto bytes = codec::encode(c);
        auto back = codec::decode<Command>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, c) << "variant " << c.index();
    }
    // The layout: variant index, then the fields (zig-zag i16, raw u8).
    EXPECT_EQ(codec::encode(Command{Effect{Fade{{255, 0, 128}, -2}}}), (Bytes{5, 1, 255, 0, 128, 3}));
    // Zig-zag maps 0, -1, 1, -2 to 0, 1, 2, 3, so actor 1 is written as 2. Then come index 0 for
    // Place and a 0 for the absent placement.
    EXPECT_EQ(codec::encode(Command{Actor{1, Place{}}}), (Bytes{2, 2, 0, 0}));
    // The pan value is its plain index 7, while the duration 20 is zig-zagged to 40.
    EXPECT_EQ(codec::encode(Command{Pan{Pan::Value::P7, 20}}), (Bytes{4, 7, 40}));
    // Indices outside each table are refused.
    for (const Bytes& bad : {Bytes{7}, Bytes{2, 2, 3}, Bytes{3, 6}, Bytes{4, 10, 40}, Bytes{5, 3}, Bytes{2, 2, 0, 2}})
        EXPECT_FALSE(codec::decode<Command>(bad).ok()) << "bytes " << int(bad[0]);
}

}  // namespace
}  // namespace morvek_assets::script::command
