/*
 * Checks how Morvek 2 story scripts are read from bytes. Test data starts as StoryScript and
 * StoryAnimation values, which the builders story_script and story_animation turn into a file
 * image; Script::parse, Animation::parse or track then reads it back, and the result is compared
 * field by field or by its exact error text. Animation entry 0 becomes the camera and the later
 * ones become actors, which is why stored weapon owners start at 1. Many failure cases depend on
 * the order of the parser's checks, because the first failing one supplies the message.
 */
#include "assets/morvek2/story/script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/asset_bytes.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::story {
namespace {

using morvek_test::put_u32;
using morvek_test::story_animation;
using morvek_test::story_script;
using morvek_test::StoryAnimation;
using morvek_test::StoryScript;

// The built bytes are a temporary that is gone once this returns, so tests that go on to read the
// result rely on Script holding its own copies of strings and lists.
Result<Script> parsed(const StoryScript& script) { return Script::parse(story_script(script)); }

// Builds the text a failed bounded read must give. The length is that of the span being read,
// which may be one block and not the whole file: missing(20, 2, 20) gives "Missing asset bytes
// 20+2, length 20".
std::string missing(uint64_t offset, uint64_t width, uint64_t length) {
    return "Missing asset bytes " + std::to_string(offset) + "+" + std::to_string(width) + ", length " +
           std::to_string(length);
}

// Keys at the given times, each with its own values.
std::vector<Key> keys_at(std::initializer_list<uint16_t> words) {
    std::vector<Key> keys;
    for (uint16_t word : words) {
        // The values come from the key's index, so the third key is (3, -2, 200). Keys that share
        // a time word still differ, and a swapped or repeated key breaks the comparison.
        const auto n = int16_t(keys.size());
        keys.push_back({.x = int16_t(n + 1), .y = int16_t(-n), .z = int16_t(100 * n), .word = word});
    }
    return keys;
}

// A scene with two actors, two captions and every list non-empty.
StoryScript small_scene() {
    // The last key of a track must fall on its animation's duration, here frame 6. The hero's
    // words carry flag bits above the low 13: duration 0x2006 still means 6, and key words 0x2004
    // and 0xC006 mean frames 4 and 6.
    StoryAnimation camera{.origin = {1, 2, 3}, .model = -1, .duration = 6, .root = keys_at({0, 6}),
                          .joints = {keys_at({0, 3, 6})}};
    StoryAnimation hero{.origin = {-100, 0, 70000}, .model = 20, .duration = 0x2006, .clothing_owner = 7,
                        .root = keys_at({0, 2, 6}), .joints = {keys_at({0, 6}), keys_at({0, 0x2004, 0xC006})}};
    StoryAnimation coat{.model = 291, .duration = 6, .clothing_owner = 20};
    return {.duration = 6,
            .area = 4,
            .cue = {1, 2, 3, 4, 5, 6, 7, 8},
            .pictures = {3, 9, -1, 4, -1, -1},
            .animations = {camera, hero, coat},
            .portraits = {0, 105},
            .weapons = {{1, 12}, {2, 0}},
            .expressions = {{.time = 0, .model = 20, .eyes = 3, .mouth = 255}, {.time = 4, .model = 20, .eyes = 14, .mouth = 0}},
            .commands = {{.time = 0, .opcode = 37, .h = 1}, {.time = 2, .opcode = 6}, {.time = 5, .opcode = 37, .h = 9}},
            .text = {'H', 'I', 0, 0, 0x82, 0xA0, 0x1F, 0x1F}};
}

TEST(Morvek2StoryScript, ParsesEveryField) {
    const auto got = parsed(small_scene());
    ASSERT_TRUE(got.ok()) << got.error();
    const Script& s = *got;
    EXPECT_EQ(s.area, std::optional<uint8_t>(4));
    EXPECT_EQ(s.duration, 6);
    EXPECT_EQ(s.cue, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The first -1 ends the list, so the 4 stored after it must not appear.
    EXPECT_EQ(s.pictures, (std::vector<int16_t>{3, 9}));
    EXPECT_EQ(s.portraits, (std::vector<int16_t>{0, 105}));
    // Stored owners count the camera as entry 0. Subtracting one turns them into indexes into
    // actors, so {1, 12} comes back as owner 0.
    EXPECT_EQ(s.weapons, (std::vector<Weapon>{{.owner = 0, .weapon = 12}, {.owner = 1, .weapon = 0}}));
    EXPECT_EQ(s.expressions, (std::vector<Expression>{{0, 20, 3, 255}, {4, 20, 14, 0}}));
    using namespace commands;
    // Captions take their strings from the text in command order: the first gets "HI", the second
    // the Shift-JIS pair 82 A0, which is U+3042. The stored h of 1 comes back as 0xFFFF, while 9
    // stays 9.
    EXPECT_EQ(s.commands, (std::vector<TimedCommand>{{0, Caption{"HI", 0xFFFF}},
                                                     {2, Fade{.frames = 16, .colour = false, .out = true}},
                                                     {5, Caption{"\u3042", 9}}}));
    EXPECT_EQ(s.camera, (Animation{.origin = {1, 2, 3}, .model = -1, .duration = 6, .clothing_owner = 0,
                                   .root = keys_at({0, 6}), .joints = {keys_at({0, 3, 6})}}));
    ASSERT_EQ(s.actors.size(), 2u);
    // The duration loses its flag bits (0x2006 becomes 6), but key words are kept whole, since Key
    // decodes them on request.
    EXPECT_EQ(s.actors[0], (Animation{.origin = {-100, 0, 70000}, .model = 20, .duration = 6, .clothing_owner = 7,
                                      .root = keys_at({0, 2, 6}), .joints = {keys_at({0, 6}), keys_at({0, 0x2004, 0xC006})}}));
    EXPECT_EQ(s.actors[1].model, 291);
    EXPECT_EQ(s.actors[1].clothing_owner, 20);
}

TEST(Morvek2StoryScript, Header) {
    struct Case {
        const char* name;
        // When set, this is the count stored in the header whatever the number of animations in
        // the file, which lets 0 and 34 be tried over a single block.
        std::optional<uint32_t> count;
        size_t animations;
        uint32_t duration;
        uint32_t area;
        std::variant<std::optional<uint8_t>, std::string> want;  // the area, or the message
    };
    const std::string counts = "Invalid Morvek 2 story duration or actor count";
    // The count includes the camera, so the limit of 33 leaves room for 32 actors. Duration 8191
    // is 0x1FFF, the largest frame that fits the 13 time bits of a key word. The row with count 0,
    // duration 0 and area 99 breaks the area rule too, and must still report the count and
    // duration message.
    const Case cases[] = {
        {"no entries", 0, 1, 10, kNoArea, counts},
        {"34 entries", 34, 1, 10, kNoArea, counts},
        {"a camera only", std::nullopt, 1, 10, kNoArea, std::nullopt},
        {"33 entries", std::nullopt, 33, 10, kNoArea, std::nullopt},
        {"duration 0", std::nullopt, 1, 0, kNoArea, counts},
        {"duration 8192", std::nullopt, 1, 8192, kNoArea, counts},
        {"duration 8191", std::nullopt, 1, 8191, kNoArea, std::nullopt},
        {"both checked before the area", 0, 1, 0, 99, counts},
        {"area 23", std::nullopt, 1, 10, 23, uint8_t(23)},
        {"area 24", std::nullopt, 1, 10, 24, "Invalid Morvek 2 story area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryScript script{.duration = c.duration, .area = c.area, .count = c.count};
        script.animations.assign(c.animations, StoryAnimation{});
        const auto got = parsed(script);
        // The alternative held, not its content, tells success from failure: a row with nullopt is
        // an accepted script without an area.
        if (const auto* area = std::get_if<std::optional<uint8_t>>(&c.want)) {
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(got->area, *area);
            EXPECT_EQ(got->actors.size(), c.animations - 1);
            EXPECT_EQ(got->duration, c.duration);
        } else {
            EXPECT_EQ(got.error(), std::get<std::string>(c.want));
        }
    }
    // With a camera only, no weapon owner is valid.
    EXPECT_EQ(parsed({.weapons = {{1, 0}}}).error(), "Invalid Morvek 2 story weapon owner");
}

TEST(Morvek2StoryScript, Animations) {
    const auto joints = [](size_t n) {
        return std::vector<std::vector<Key>>(n, keys_at({0, 10}));
    };
    struct Case {
        const char* name;
        StoryAnimation camera;
        std::optional<StoryAnimation> actor;
        std::string want;  // empty: accepted
    };
    // The camera needs exactly one joint, an actor may have up to 64. A camera with none gets the
    // joint count message, so the general limit is tested before the camera rule. In the last row
    // the stored 65 must be refused from the number alone; walking the table first would end in a
    // bounds message instead.
    const Case cases[] = {
        {"camera with two joints", {.joints = joints(2)}, std::nullopt, "Invalid Morvek 2 story camera"},
        {"camera with no joints", {.joints = {}}, std::nullopt, "Invalid Morvek 2 story joint count"},
        {"64 joints", {}, StoryAnimation{.joints = joints(64)}, ""},
        {"65 joints", {}, StoryAnimation{.joints = joints(65)}, "Invalid Morvek 2 story joint count"},
        {"a stored count of 65 over one track", {}, StoryAnimation{.joint_count = 65}, "Invalid Morvek 2 story joint count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryScript script{.animations = {c.camera}};
        if (c.actor) script.animations.push_back(*c.actor);
        const auto got = parsed(script);
        if (c.want.empty()) {
            ASSERT_TRUE(got.ok()) << got.error();
            // Reads c.actor without a check, so a row that expects success has to supply an actor.
            EXPECT_EQ(got->actors.at(0).joints.size(), c.actor->joints.size());
        } else {
            EXPECT_EQ(got.error(), c.want);
        }
    }

    // The top bits of the duration word are dropped; the tracks end at it.
    const Bytes block = story_animation({.origin = {-1, 0x7FFFFFFF, 5}, .model = 150, .duration = 0xE005,
                                         .clothing_owner = -3, .root = keys_at({0, 5}), .joints = {keys_at({0, 3, 5})}});
    // Twelve filler bytes move the block away from the start of the file, so an offset wrongly
    // taken from the file's start instead of the block's would land on other data.
    Bytes file(12, 0xEE);
    file.insert(file.end(), block.begin(), block.end());
    const auto animation = Animation::parse(file, 12);
    ASSERT_TRUE(animation.ok()) << animation.error();
    // 0xE005 keeps its low 13 bits, 5, which is also the time of the last key in both tracks. The
    // origin is compared at full 32-bit width, and a negative clothing owner passes through
    // unchanged.
    EXPECT_EQ(*animation, (Animation{.origin = {-1, 0x7FFFFFFF, 5}, .model = 150, .duration = 5, .clothing_owner = -3,
                                     .root = keys_at({0, 5}), .joints = {keys_at({0, 3, 5})}}));
}

TEST(Morvek2StoryScript, AnimationBounds) {
    // A block reaching one byte past the file.
    Bytes file(8, 0xEE);
    const Bytes block = story_animation({});
    file.insert(file.end(), block.begin(), block.end());
    // The first word of a block is its own size. It is checked against the file, so the claimed
    // size appears as the width in the message.
    put_u32(file, 8, uint32_t(block.size() + 1));
    EXPECT_EQ(Animation::parse(file, 8).error(), missing(8, block.size() + 1, file.size()));
    // Here even the size word is out of reach. In 32-bit arithmetic 0xFFFFFFFF + 4 would wrap to 3
    // and seem to lie inside the file, so the bounds check must not wrap.
    EXPECT_EQ(Animation::parse(file, 0xFFFFFFFF).error(), missing(0xFFFFFFFF, 4, file.size()));

    // A track reaching past its block: the joint track's second key starts at
    // 60 (28 header bytes, two table entries, two root keys) of a 60-byte block.
    const auto got = parsed({.animations = {StoryAnimation{.size = 60}}});
    // The joint track starts at 28 + 2 * 4 + 2 * 8 = 52 and its first 8-byte key fills 52 to 59.
    // The next key begins with a 6-byte read of x, y and z, which fails at 60. The length reported
    // is the block's, even where the file itself goes on.
    EXPECT_EQ(got.error(), missing(60, 6, 60));
    // The header's reads are against the block too.
    EXPECT_EQ(parsed({.animations = {StoryAnimation{.size = 20}}}).error(), missing(20, 2, 20));
}

TEST(Morvek2StoryScript, Tracks) {
    const auto block = [](const std::vector<Key>& keys) {
        // Filler puts the track at offset 4, and with 8 bytes a key, key n starts at 4 + 8n. That
        // gives the failing offsets below: 12 after one key, 20 after two.
        Bytes bytes(4, 0xEE);
        for (const Key& key : keys) {
            for (int16_t v : {key.x, key.y, key.z}) morvek_test::push_i16(bytes, v);
            morvek_test::push_u16(bytes, key.word);
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        uint16_t duration;
        // The size_t casts in the rows are needed, as variant's converting constructor refuses a
        // narrowing conversion from int.
        std::variant<size_t, std::string> want;  // the key count, or the message
    };
    const std::string times = "Invalid Morvek 2 story key times";
    // A track stores no key count: reading stops at a key whose time is the duration, but not
    // before the second key. So {0, 0, 7} with duration 0 gives two keys, and in the first row the
    // key at 20 is left unread. Times may repeat but not fall, and they are compared without
    // flags: 0x2003 is a larger word than 5 but an earlier frame, 3.
    const Case cases[] = {
        {"ends at the duration", keys_at({0, 5, 10, 20}), 10, size_t(3)},
        {"first key not at 0", keys_at({1, 5, 10}), 10, times},
        {"decreasing", keys_at({0, 5, 3, 10}), 10, times},
        {"decreasing frame, rising word", keys_at({0, 5, 0x2003, 10}), 10, times},
        {"equal times", keys_at({0, 5, 5, 10}), 10, size_t(4)},
        {"duration 0 needs two keys", keys_at({0, 0, 7}), 0, size_t(2)},
        {"a single key runs on", keys_at({0}), 0, missing(12, 6, 12)},
        {"past the block", keys_at({0, 5}), 10, missing(20, 6, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = track(block(c.keys), 4, c.duration);
        if (const auto* count = std::get_if<size_t>(&c.want)) {
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_EQ(*got, std::vector<Key>(c.keys.begin(), c.keys.begin() + long(*count)));
        } else {
            EXPECT_EQ(got.error(), std::get<std::string>(c.want));
        }
    }

    // A key word holds the time in its low 13 bits, the linear flag in 0x2000 and the shift in the
    // top two bits. So 0x2005 is frame 5, linear, shift 0, and 0xC003 is frame 3, not linear,
    // shift 3.
    const Key linear{.word = 0x2005}, shifted{.word = 0xC003};
    EXPECT_EQ(linear.time(), 5);
    EXPECT_TRUE(linear.linear());
    EXPECT_EQ(linear.shift(), 0u);
    EXPECT_EQ(shifted.time(), 3);
    EXPECT_FALSE(shifted.linear());
    EXPECT_EQ(shifted.shift(), 3u);
}

TEST(Morvek2StoryScript, FindKeyComparesTimesOnly) {
    const std::vector<Key> keys = keys_at({0x0000, 0x2005, 0xC005, 0x4009});
    // The result is the first key whose time is not below the frame, or the number of keys if
    // there is none. The times here are 0, 5, 5 and 9, so frame 5 finds index 1 and frame 10 gives
    // 4. Frame 8191 would stop at index 1 if whole words were compared, because 0x2005 is 8197.
    const std::pair<uint32_t, size_t> cases[] = {{0, 0}, {5, 1}, {6, 3}, {9, 3}, {10, 4}, {8191, 4}};
    for (const auto& [frame, index] : cases) EXPECT_EQ(find_key(keys, frame), index) << frame;
    // For an empty track the 0 is its size, not a usable index, so a caller must compare the
    // result with the size before using it.
    EXPECT_EQ(find_key({}, 0), 0u);
}

TEST(Morvek2StoryScript, Lists) {
    struct Case {
        const char* name;
        StoryScript script;
        std::string want;  // empty: accepted, then `check`
        // An accepted row must set this, because calling an empty std::function throws.
        std::function<void(const Script&)> check{};
    };
    // Three entries make a camera and two actors, so c in the row names is 3 and the valid stored
    // owners are 1 and 2.
    const auto two_actors = [] { return std::vector<StoryAnimation>(3, StoryAnimation{}); };
    // Portraits are limited to seven, with numbers up to 105. Eye and mouth codes run from 0 to
    // 14, with 255 also accepted, and expression times may repeat but must not be negative or
    // fall.
    const std::string portrait = "Invalid Morvek 2 story portrait", owner = "Invalid Morvek 2 story weapon owner",
                      facial = "Invalid Morvek 2 facial animation";
    // Rows with weapons_end or expressions_end false must end the list by their own data. Entries
    // after that end would fail if checked, such as owner 9 or eyes 200, so reading has to stop
    // before validating them. Six pictures without a -1 run on into the text offset that follows:
    // 0x00000200 is read as the little-endian halves 512 and 0, which makes eight.
    const std::vector<Case> cases = {
        {"seven portraits", {.portraits = {1, 2, 3, 4, 5, 6, 7}}, "",
         [](const Script& s) { EXPECT_EQ(s.portraits.size(), 7u); }},
        {"an eighth portrait", {.portraits = {1, 2, 3, 4, 5, 6, 7, 8}}, portrait},
        {"portrait 105", {.portraits = {105}}, "", [](const Script& s) { EXPECT_EQ(s.portraits, std::vector<int16_t>{105}); }},
        {"portrait 106", {.portraits = {106}}, portrait},
        {"a first picture of -1", {.pictures = {-1, 4, 5, 6, 7, 8}}, "",
         [](const Script& s) { EXPECT_TRUE(s.pictures.empty()); }},
        {"eight pictures with the text offset", {.pictures = {0, 1, 2, 3, 4, 5}, .text_offset = 0x00000200}, "",
         [](const Script& s) { EXPECT_EQ(s.pictures, (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 512, 0})); }},
        {"owner 0", {.animations = two_actors(), .weapons = {{0, 1}}}, owner},
        {"owner c", {.animations = two_actors(), .weapons = {{3, 1}}}, owner},
        {"owner c - 1", {.animations = two_actors(), .weapons = {{2, 1}}}, "",
         [](const Script& s) { EXPECT_EQ(s.weapons, (std::vector<Weapon>{{.owner = 1, .weapon = 1}})); }},
        {"a negative weapon ends the list",
         {.animations = two_actors(), .weapons = {{1, 5}, {1, -1}, {9, 7}}, .weapons_end = false}, "",
         [](const Script& s) { EXPECT_EQ(s.weapons, (std::vector<Weapon>{{.owner = 0, .weapon = 5}})); }},
        {"a negative owner ends the list", {.weapons = {{-1, 5}}, .weapons_end = false}, "",
         [](const Script& s) { EXPECT_TRUE(s.weapons.empty()); }},
        {"30000 ends the expressions unchecked",
         {.expressions = {{.time = 3, .model = 2, .eyes = 1, .mouth = 255}, {.time = 30000, .model = -9, .eyes = 200, .mouth = 99}},
          .expressions_end = false},
         "",
         [](const Script& s) { EXPECT_EQ(s.expressions, (std::vector<Expression>{{3, 2, 1, 255}})); }},
        {"eyes 15", {.expressions = {{.eyes = 15}}}, facial},
        {"mouth 254", {.expressions = {{.mouth = 254}}}, facial},
        {"codes 14 and 255", {.expressions = {{.eyes = 255, .mouth = 14}}}, "",
         [](const Script& s) { EXPECT_EQ(s.expressions, (std::vector<Expression>{{0, 0, 255, 14}})); }},
        {"an earlier time", {.expressions = {{.time = 5}, {.time = 5}, {.time = 4}}}, facial},
        {"a negative time", {.expressions = {{.time = -1}}}, facial},
        // The lists pointed at the file's last bytes, zeros of the stream's end.
        {"portraits without their end", {.patch = [](Bytes& f) { put_u32(f, 0x40, uint32_t(f.size() - 2)); }}, "ends"},
        {"weapons without their end", {.patch = [](Bytes& f) { put_u32(f, 0x48, uint32_t(f.size() - 2)); }}, "ends"},
        {"expressions without their end", {.patch = [](Bytes& f) { put_u32(f, 0x4C, uint32_t(f.size() - 4)); }}, "ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = story_script(c.script);
        const auto got = Script::parse(file);
        if (c.want.empty()) {
            ASSERT_TRUE(got.ok()) << got.error();
            c.check(*got);
        } else if (c.want == "ends") {
            // "ends" is a marker, not a message. The patched words at 0x40, 0x48 and 0x4C are the
            // offsets of the portrait, weapon and expression lists, and the test accepts any
            // bounded read message, whatever its offset.
            EXPECT_TRUE(morvek_test::bounded_read_message(got.error())) << got.error();
        } else {
            EXPECT_EQ(got.error(), c.want);
        }
    }
}

// Two defects in one script show which is met first. Together the cases fix the order portraits,
// commands, weapons, expressions; moving a step in the parser changes the message reported here.
TEST(Morvek2StoryScript, FirstFailureInReadingOrder) {
    EXPECT_EQ(parsed({.portraits = {200}, .commands = {{.time = 1, .opcode = 99}}}).error(),
              "Invalid Morvek 2 story portrait");
    EXPECT_EQ(parsed({.weapons = {{5, 1}}, .expressions = {{.eyes = 20}}}).error(),
              "Invalid Morvek 2 story weapon owner");
    // The weapon offset lies far outside the file, yet the unknown command is what gets reported,
    // so the commands must be read before that offset is followed.
    EXPECT_EQ(parsed({.pictures = {0, 0, 0, 0, 0, 0}, .commands = {{.time = 1, .opcode = 99}}, .weapons_offset = 0xFFFFFFF0})
                  .error(),
              "Unknown Morvek 2 story command 99");
}

TEST(Morvek2StoryScript, EveryPrefixFails) {
    const Bytes file = story_script(small_scene());
    // The whole file has to parse first, otherwise the failures below could come from something
    // other than the missing bytes.
    ASSERT_TRUE(Script::parse(file).ok());
    for (size_t n = 0; n < file.size(); ++n) {
        // Even the prefix one byte short must fail, so the file may not end in bytes the parser
        // never needs. Padding added by the builder would break this test.
        const auto got = Script::parse(ByteSpan(file).first(n));
        EXPECT_FALSE(got.ok()) << n;
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::story
