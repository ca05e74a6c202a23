/*
 * Pins the byte layout of a world frame and the refusals of its reader. busy_frame supplies a
 * filled frame, and concat joins hand-written bytes with the sub-frames' own encodings, so the
 * tests fix the frame's order and tags without repeating the sub-frames' layout. Writing is
 * checked against these bytes, and reading them must give the frame back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/frame.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::morvek2::world::frame {
namespace {

using morvek_assets::codec::encode;

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A frame with every field set, the sub-frames not empty.
Frame busy_frame() {
    Frame frame;
    frame.lesson_cue = 300;
    frame.course_entered = 3;
    frame.new_lesson = true;
    frame.lesson_flag = true;
    frame.scenery.flicker = 9;
    frame.effects.landings = {{1, -2, 300}};
    frame.reticle = std::pair<int16_t, bool>{-1, true};
    // 0xC8 is above 127, so a varint would need two bytes for it; the single byte expected below
    // shows that it is written raw.
    frame.item_byte = 0xC8;
    frame.fade = 2;
    frame.sounds[0] = audio::Sound{51, 4, 36, 127, 5};
    return frame;
}

TEST(Morvek2Frame, EmptyFrameIsTheTagsAroundTheSubFrames) {
    Frame frame;
    frame.scenery.flicker = 9;
    frame.effects.landings = {{1, -2, 300}};
    // An absent optional and a false bool both take a single 0: two optionals and two bools before
    // the sub-frames, four optionals after them.
    const std::vector<uint8_t> expected =
        concat({{0, 0, 0, 0}, encode(frame.scenery), encode(frame.effects), {0, 0, 0, 0}});
    EXPECT_EQ(frame.encode(), expected);
}

TEST(Morvek2Frame, FieldsHaveTheirExactBytes) {
    const Frame frame = busy_frame();
    // 300 is 2 * 128 + 44, so its low seven bits go first with the continuation bit, 0xAC, and
    // then 2.
    const std::vector<uint8_t> expected = concat({
        {1, 0xAC, 0x02},  // cue 300 as a varint
        {1, 3},           // course 3
        {1, 1},
        encode(frame.scenery),
        encode(frame.effects),
        {1, 1, 1},        // reticle -1 zig-zagged to 1, then the flag
        {1, 0xC8},        // the item byte raw
        {1, 2},
        {1, 51, 4, 36, 127, 5},  // the one sound, no count
    });
    EXPECT_EQ(frame.encode(), expected);
    EXPECT_EQ(Frame::decode(expected).value(), frame);
}

TEST(Morvek2Frame, BothWritersGiveTheSameBytes) {
    const Frame frame = busy_frame();
    // The three bytes already there must survive: append_to adds behind them and does not clear.
    std::vector<uint8_t> out = {7, 8, 9};
    frame.append_to(out);
    const std::vector<uint8_t> fresh = frame.encode();
    ASSERT_EQ(out.size(), fresh.size() + 3);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 3, out.end()), fresh);
}

TEST(Morvek2Frame, ReaderRefusesDamagedBytes) {
    const std::vector<uint8_t> valid = busy_frame().encode();
    // The first number is the offset: the cue takes bytes 0 to 2 and the course 3 and 4, which
    // puts new_lesson at 5.
    morvek_test::expect_refused<Frame>(valid, {
                                                  {"cue tag 2", 0, 2, "Invalid option byte 2"},
                                                  {"new lesson 2", 5, 2, "Invalid bool byte 2"},
                                              });
    // An index of eleven varint bytes.
    std::vector<uint8_t> long_index = {0, 1};
    // The leading 0 and 1 mean no cue and a course that is present; ten bytes with the
    // continuation bit then ask for an eleventh.
    for (int i = 0; i < 10; ++i) long_index.push_back(0x80);
    long_index.push_back(1);
    EXPECT_EQ(Frame::decode(long_index).error(), "Variable-length integer longer than 10 bytes");
    morvek_test::expect_truncations_end_early<Frame>(valid);
}

}  // namespace
}  // namespace morvek_core::morvek2::world::frame
