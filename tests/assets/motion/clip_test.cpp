/*
 * Checks how AMD motion data becomes clips and how a clip travels in its binary and JSON forms.
 * Clips are turned into file bytes by a support encoder, single fields are then overwritten at
 * known offsets, and the bytes go to parse, or straight to track for the key rules. Results are
 * compared as whole clips, failures by their exact text, because the text shows which check ran
 * first. The exchange tests reuse the walk() clip and expect the JSON reader to apply track rules
 * of its own.
 */
#include "assets/motion/clip.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/motion_files.h"

namespace morvek_assets::motion {
namespace {

using morvek_test::Bytes;
using morvek_test::put_i16;
using morvek_test::put_u32;

// Numbers the keys so that no two in a track share a value and the three components differ from
// key to key: key 2 is {2, -2, 102}. A dropped, swapped or repeated key then shows in the
// comparison, even where two times are equal.
std::vector<Key> keys_at(const std::vector<int16_t>& times) {
    std::vector<Key> keys;
    int16_t n = 0;
    for (int16_t t : times) {
        keys.push_back(Key{{n, int16_t(-n), int16_t(100 + n)}, t});
        ++n;
    }
    return keys;
}

// In each track the last key is the first one to reach the duration of 20, so parse returns the
// clip unchanged. The second bone also holds two keys at time 5 and ends past the duration, at 30.
Clip walk() {
    return Clip{12, 20, 0xFF, -1, -128, keys_at({0, 10, 20}), {keys_at({0, 20}), keys_at({0, 5, 5, 30})}};
}

TEST(AmdParse, ReadsClipsInTableOrder) {
    const Clip still{-3, 0, 7, 127, 0, {}, {}};
    const std::vector<Clip> clips = {walk(), still, walk()};
    auto parsed = parse(morvek_test::amd(clips));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, clips);
    // Speed bytes are signed, the sweep byte is not.
    EXPECT_EQ((*parsed)[0].sweep, 255);
    EXPECT_EQ((*parsed)[0].forward_speed, -1);
    EXPECT_EQ((*parsed)[0].side_speed, -128);
    EXPECT_EQ(parse(morvek_test::amd({})).value(), std::vector<Clip>{});
}

TEST(AmdParse, TrackRules) {
    struct Case {
        std::vector<int16_t> times;
        int16_t duration;
        std::string want;  // empty: the keys up to the end are read
        size_t keys;
    };
    // A track ends with the first key at or past the duration, and that key is kept: with duration
    // 15 the times 0, 10, 20, 30 give three keys. Equal times are in order. A first time of -1 is
    // reported as unordered, while a first time of 5 is reported as not starting at zero.
    const std::vector<Case> cases = {
        {{0, 10, 10, 20}, 15, "", 4},
        {{0, 10, 20, 30}, 15, "", 3},
        {{0, 15}, 15, "", 2},
        {{0, 3}, 0, "", 1},
        {{0, 10, 5}, 15, "Unordered AMD key times", 0},
        {{5, 10}, 15, "AMD track does not begin at zero", 0},
        {{-1, 10}, 15, "Unordered AMD key times", 0},
        {{0, -2}, 15, "Unordered AMD key times", 0},
    };
    for (const auto& c : cases) {
        Bytes file;
        // A key takes 8 bytes: three 16-bit components, then the time at offset 6.
        for (const Key& key : keys_at(c.times)) {
            morvek_test::push_i16(file, key.value[0]);
            morvek_test::push_i16(file, key.value[1]);
            morvek_test::push_i16(file, key.value[2]);
            morvek_test::push_i16(file, key.time);
        }
        auto r = track(file, 0, c.duration);
        if (c.want.empty()) {
            ASSERT_TRUE(r.ok()) << r.error();
            std::vector<Key> want = keys_at(c.times);
            want.resize(c.keys);
            EXPECT_EQ(*r, want);
        } else {
            EXPECT_EQ(r.error(), c.want) << c.duration;
        }
    }
}

TEST(AmdParse, TracksThatNeverReachTheDuration) {
    // Data running out is a bounded read.
    Bytes short_track(24, 0);
    // Offsets 14 and 22 are the times of keys 1 and 2, so the three keys run 0, 1, 2 and the
    // reader goes on to a fourth at byte 24.
    put_i16(short_track, 14, 1);
    put_i16(short_track, 22, 2);
    EXPECT_EQ(track(short_track, 0, 100).error(), "Missing asset bytes 24+8, length 24");
    // 32,768 keys below the duration end the track even with data left.
    Bytes long_track(8 * 32769, 0);
    // Key 32768, counted from zero, would end the track, but it lies one past the limit and must
    // not be reached.
    put_i16(long_track, 8 * 32768 + 6, 200);
    EXPECT_EQ(track(long_track, 0, 100).error(), "Unterminated AMD track");
    // Now the last key within the limit reaches the duration, which shows that exactly 32,768 keys
    // are accepted.
    put_i16(long_track, 8 * 32767 + 6, 100);
    auto r = track(long_track, 0, 100);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->size(), 32768u);
}

TEST(AmdParse, ClipHeaderRules) {
    // Without tracks the root position is never read.
    Bytes bare = morvek_test::amd({Clip{1, 5, 0, 0, 0, {}, {}}});
    // Offset 8 of a clip holds the root position. This value would fail as a missing read if it
    // were followed.
    put_u32(bare, morvek_test::amd_clip_start(bare, 0) + 8, 0xFFFFFFFF);
    auto r = parse(bare);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE((*r)[0].root.empty());
    EXPECT_TRUE((*r)[0].bones.empty());

    // A negative duration is refused before any track.
    Bytes negative = morvek_test::amd({walk()});
    put_i16(negative, morvek_test::amd_clip_start(negative, 0) + 4, -1);
    // The unusable root position proves the order of the checks: the duration error has to come
    // first.
    put_u32(negative, morvek_test::amd_clip_start(negative, 0) + 8, 0xFFFFFFFF);
    EXPECT_EQ(parse(negative).error(), "Negative AMD duration");

    // Duration 0 keeps only each track's first key.
    Bytes zero = morvek_test::amd({walk()});
    put_i16(zero, morvek_test::amd_clip_start(zero, 0) + 4, 0);
    r = parse(zero);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)[0].root.size(), 1u);
    for (const auto& bone : (*r)[0].bones) EXPECT_EQ(bone.size(), 1u);

    // Two clips, and two tracks, may share one position.
    Bytes shared = morvek_test::amd({walk(), walk()});
    const size_t first = morvek_test::amd_clip_start(shared, 0);
    put_u32(shared, 8, uint32_t(first));
    const uint32_t bone0 = morvek_assets::load_u32_le(shared.data() + first + 12);
    // Track positions count from the start of their clip, so the raw value can be copied from one
    // slot to the next.
    put_u32(shared, first + 16, bone0);
    r = parse(shared);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)[0], (*r)[1]);
    EXPECT_EQ((*r)[0].bones[0], (*r)[0].bones[1]);
}

TEST(AmdParse, Refusals) {
    Bytes many(4, 0);
    // The data ends right after the count, so this message also shows that the limit is checked
    // before the table is measured.
    put_u32(many, 0, 65537);
    EXPECT_EQ(parse(many).error(), "Excessive AMD clip count");
    Bytes cut(4, 0);
    put_u32(cut, 0, 3);
    EXPECT_EQ(parse(cut).error(), "Missing asset bytes 4+12, length 4");

    const Bytes good = morvek_test::amd({walk()});
    const size_t start = morvek_test::amd_clip_start(good, 0);
    const std::string length = std::to_string(good.size());
    Bytes outside = good;
    // A clip position equal to the file length fails on its first byte, hence the +1.
    put_u32(outside, 4, uint32_t(good.size()));
    EXPECT_EQ(parse(outside).error(), "Missing asset bytes " + length + "+1, length " + length);
    Bytes header = good;
    // Four bytes remain here, so the position itself passes and the 12-byte clip header is what
    // fails.
    put_u32(header, 4, uint32_t(good.size() - 4));
    EXPECT_EQ(parse(header).error(), "Missing asset bytes " + std::to_string(good.size() - 4) + "+12, length " + length);
    Bytes tracks = good;
    // The first byte of a clip counts its bones: 200 positions of 4 bytes make the 800 in the
    // message.
    tracks[start] = 200;
    EXPECT_EQ(parse(tracks).error(), "Missing asset bytes " + std::to_string(start + 12) + "+800, length " + length);
    Bytes overflow = good;
    // The sum of clip start and track position must be formed in more than 32 bits. If it wrapped,
    // it would land just before the clip and read unrelated data.
    put_u32(overflow, start + 12, 0xFFFFFFFF);
    EXPECT_EQ(parse(overflow).error(),
              "Missing asset bytes " + std::to_string(start + 0xFFFFFFFFull) + "+1, length " + length);
}

// Cutting even the last byte must fail, and with a bounded-read message, so a short file is not
// mistaken for some other kind of bad data.
TEST(AmdParse, EveryPrefixGivesABoundedReadMessage) {
    const Bytes file = morvek_test::amd({walk(), Clip{2, 4, 1, 2, 3, {}, {}}, walk()});
    for (size_t n = 0; n < file.size(); ++n) {
        auto r = parse(ByteSpan(file).first(n));
        ASSERT_FALSE(r.ok()) << n;
        ASSERT_TRUE(morvek_test::bounded_read_message(r.error())) << n << ": " << r.error();
    }
}

TEST(ClipRecord, BinaryForm) {
    // Signed numbers are zigzag coded: 1 becomes 2, -1 becomes 1, 3 becomes 6.
    EXPECT_EQ(codec::encode(Key{{1, -1, 2}, 3}), (Bytes{0x02, 0x01, 0x04, 0x06}));
    // The sweep is one plain byte. The last three bytes are an empty root, a count of one bone,
    // and that bone's zero length.
    EXPECT_EQ(codec::encode(Clip{-1, 2, 0xFF, 3, -4, {}, {{}}}), (Bytes{0x01, 0x04, 0xFF, 0x06, 0x07, 0x00, 0x01, 0x00}));
    auto back = codec::decode<Clip>(codec::encode(walk()));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, walk());
}

TEST(ClipRecord, JsonFormRoundTripsInBothShapes) {
    const std::string text = codec::to_json(walk()).dump();
    const std::string head = R"({"id":12,"duration":20,"sweep":255,"forward_speed":-1,"side_speed":-128,"root":[)";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find(R"(],"bones":[[{"value":[0,0,100],"time":0})"), std::string::npos) << text;
    auto back = codec::read_json<Clip>(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, walk());

    // Structs may be given as arrays in field order or as objects, and both shapes may be mixed
    // within one track.
    auto array = codec::read_json<Clip>(R"([5, 10, 1, 2, 3, [[[1, 2, 3], 0], {"time": 10, "value": [4, 5, 6]}],
                                             [[{"value": [0, 0, 0], "time": 0}]]])");
    ASSERT_TRUE(array.ok()) << array.error();
    EXPECT_EQ(*array, (Clip{5, 10, 1, 2, 3, {Key{{1, 2, 3}, 0}, Key{{4, 5, 6}, 10}}, {{Key{{0, 0, 0}, 0}}}}));

    // Object fields may come in any order, and the unknown field "name" is skipped.
    auto extra = codec::read_json<Clip>(R"({"bones": [], "root": [], "side_speed": 0, "forward_speed": 0,
                                             "sweep": 0, "duration": 0, "id": 1, "name": "walk"})");
    ASSERT_TRUE(extra.ok()) << extra.error();
    EXPECT_EQ(extra->id, 1);
}

TEST(ClipRecord, JsonRefusals) {
    const std::string fields = R"("id": 1, "duration": 5, "sweep": 0, "forward_speed": 0, "side_speed": 0)";
    struct Case {
        std::string text;
        std::string want;
    };
    // The column tells when a fault is found. A number out of range is reported at its last digit
    // and a repeated field at the end of its name. Track rules wait for the closing brace of the
    // clip, as they need the whole value: column 128 is the final character of its text. A clip
    // with bones also needs a root track with keys.
    const std::vector<Case> cases = {
        {"[1, 2, 3]", "invalid length 3, expected struct Clip with 7 elements at line 1 column 9"},
        {"{" + fields + R"(, "root": [[[1, 2, 3]]], "bones": [[[[0, 0, 0], 0]]]})",
         "invalid length 1, expected struct Key with 2 elements at line 1 column 94"},
        {"{" + fields + R"(, "root": []})", "missing field `bones` at line 1 column 85"},
        {"{" + fields + R"(, "id": 2, "root": [], "bones": []})", "duplicate field `id` at line 1 column 78"},
        {"{" + fields + R"(, "root": [{"value": [0, 0, 0], "time": 0, "time": 1}], "bones": [[[[0, 0, 0], 0]]]})",
         "duplicate field `time` at line 1 column 121"},
        {R"({"id": 1, "duration": 5, "sweep": 256, "forward_speed": 0, "side_speed": 0, "root": [], "bones": []})",
         "invalid value: integer `256`, expected u8 at line 1 column 37"},
        {R"({"id": 32768, "duration": 5, "sweep": 0, "forward_speed": 0, "side_speed": 0, "root": [], "bones": []})",
         "invalid value: integer `32768`, expected i16 at line 1 column 12"},
        // Exchanged clips keep the track rules of the disc's clips.
        {"{" + fields + R"(, "root": [[[0, 0, 0], 1]], "bones": [[[[0, 0, 0], 0]]]})",
         "Clip track does not begin at zero at line 1 column 128"},
        {"{" + fields + R"(, "root": [[[0, 0, 0], 0]], "bones": [[[[0, 0, 0], 0], [[0, 0, 0], 9], [[0, 0, 0], 8]]]})",
         "Unordered clip key times at line 1 column 160"},
        {"{" + fields + R"(, "root": [[[0, 0, 0], 0]], "bones": [[]]})",
         "Empty clip track at line 1 column 114"},
        {"{" + fields + R"(, "root": [], "bones": [[[[0, 0, 0], 0]]]})",
         "Empty clip track at line 1 column 114"},
    };
    for (const auto& c : cases) {
        auto r = codec::read_json<Clip>(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.want) << c.text;
    }
    // A clip without tracks, and one whose track passes its duration, are fine.
    EXPECT_TRUE(codec::read_json<Clip>("{" + fields + R"(, "root": [], "bones": []})").ok());
    EXPECT_TRUE(codec::read_json<Clip>("{" + fields + R"(, "root": [[[0, 0, 0], 0], [[0, 0, 0], 0]], "bones": []})").ok());
}

}  // namespace
}  // namespace morvek_assets::motion
