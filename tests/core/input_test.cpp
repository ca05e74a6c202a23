/*
 * Pins down how controller words become presses and how presses become commands. An update that
 * brings a new press shifts it into a four-entry stream, newest first, and restarts the clock that
 * decides whether the next press still joins. Consuming matches the front of the stream against a
 * command table and retires the press; issuing plants a command's earlier presses so that its last
 * one completes it.
 */
#include "core/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/executable_tables.h"

namespace morvek_core::input {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(CircleAction, StoredAsIndexWrittenAsName) {
    EXPECT_EQ(codec::encode(CircleAction::Guard), (Bytes{2}));
    EXPECT_EQ(codec::decode<CircleAction>(Bytes{1}).value(), CircleAction::Crouch);
    EXPECT_EQ(codec::decode<CircleAction>(Bytes{3}).error(), "Unknown variant index 3");
    EXPECT_EQ(codec::to_json(CircleAction::Moveset), codec::Json("Moveset"));
}

TEST(Pad, ZeroedAndStoredInOrder) {
    EXPECT_EQ(codec::encode(Pad{}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Pad p{0x8000, 0x0001, 0x8000, -2, {0x8000, 0, 0x0020, 1}, 0x0020'0003};
    const Bytes bytes = codec::encode(p);
    // Fields are varints: 0x8000 takes three bytes, the signed -2 is zigzagged to 3, and
    // 0x00200003 takes four because bit 21 is set. The stream has a fixed size, so no length
    // precedes it.
    EXPECT_EQ(bytes, (Bytes{0x80, 0x80, 0x02, 1, 0x80, 0x80, 0x02, 3, 0x80, 0x80, 0x02, 0, 0x20, 1, 0x83, 0x80, 0x80, 0x01}));
    EXPECT_EQ(codec::decode<Pad>(bytes).value(), p);
}

TEST(CircleAction, CyclesBothWays) {
    EXPECT_EQ(cycle(CircleAction::Guard, 1), CircleAction::Moveset);
    EXPECT_EQ(cycle(CircleAction::Moveset, -1), CircleAction::Guard);
    // Steps wrap over three values even beyond a full turn: 1 + 4 = 5 leaves 2, Guard, and 1 - 7 =
    // -6 leaves 0, Moveset.
    EXPECT_EQ(cycle(CircleAction::Crouch, 4), CircleAction::Guard);
    EXPECT_EQ(cycle(CircleAction::Crouch, -7), CircleAction::Moveset);
}

TEST(CircleAction, ReadFromJsonByName) {
    struct Case {
        const char* text;
        std::optional<CircleAction> value;
        std::string error;  // the message or its start
    };
    // Names are case-sensitive, and a variant may also be written as an object with a null
    // payload. The index used in the binary form is refused here.
    const std::vector<Case> cases = {
        {R"("Moveset")", CircleAction::Moveset, ""},
        {R"("Crouch")", CircleAction::Crouch, ""},
        {R"("Guard")", CircleAction::Guard, ""},
        {R"({"Guard": null})", CircleAction::Guard, ""},
        {R"("Jump")", std::nullopt, "unknown variant `Jump`, expected one of `Moveset`, `Crouch`, `Guard`"},
        {R"("guard")", std::nullopt, "unknown variant `guard`, expected one of"},
        {"2", std::nullopt, "invalid type: integer `2`, expected variant identifier at line 1 column 1"},
        {R"({"Guard": 1})", std::nullopt, "invalid type: integer `1`, expected unit at line 1 column 11"},
    };
    for (const Case& c : cases) {
        const auto read = codec::read_json<CircleAction>(std::string_view(c.text));
        if (c.value) {
            ASSERT_TRUE(read.ok()) << c.text << ": " << read.error();
            EXPECT_EQ(*read, *c.value) << c.text;
        } else {
            ASSERT_FALSE(read.ok()) << c.text;
            EXPECT_EQ(read.error().substr(0, c.error.size()), c.error) << c.text;
        }
    }
}

constexpr uint16_t kA = 0x0020, kB = 0x0040, kC = 0x0080;
using Stream = std::array<uint16_t, 4>;

// Feeds one word per update to a fresh pad, so a repeated word is a held button and 0 is a
// release.
Pad played(const std::vector<uint16_t>& words, int16_t time = 0) {
    Pad pad;
    pad.time = time;
    for (uint16_t w : words) pad.update(w);
    return pad;
}

TEST(Pad, StreamKeepsDistinctPressesNewestFirst) {
    struct Case {
        std::string name;
        std::vector<uint16_t> words;
        Stream stream;
    };
    // An entry is added when the word differs from the last one and is not 0, and it holds the
    // whole word. That is why letting go of one of two buttons also adds an entry. After four
    // quiet updates the clock stands at 4 and a press still joins; after five it starts a fresh
    // stream.
    const std::vector<Case> cases = {
        {"held ten updates", std::vector<uint16_t>(10, kA), {kA, 0, 0, 0}},
        {"two updates apart", {kA, kA, kB, kB, kC}, {kC, kB, kA, 0}},
        {"second button joins the held one", {kA, kA | kB}, {kA | kB, kA, 0, 0}},
        {"letting go of one of two", {kA | kB, kA}, {kA, kA | kB, 0, 0}},
        {"released between two presses", {kA, 0, kA}, {kA, kA, 0, 0}},
        {"four quiet updates", {kA, 0, 0, 0, 0, kB}, {kB, kA, 0, 0}},
        {"five quiet updates break the stream", {kA, 0, 0, 0, 0, 0, kB}, {kB, 0, 0, 0}},
        {"oldest press falls off", {kA, kB, kC, kA, kB}, {kB, kA, kC, kB}},
    };
    for (const Case& c : cases) EXPECT_EQ(played(c.words).stream, c.stream) << c.name;
}

TEST(Pad, TriggerOnlyOnTheFirstUpdateOfAPress) {
    Pad pad;
    pad.update(kA);
    EXPECT_EQ(pad.trigger, kA);
    EXPECT_EQ(pad.time, 0);
    // The clock counts updates since the press and stops at 6, so a long hold cannot overflow it.
    for (int16_t n = 1; n < 10; ++n) {
        pad.update(kA);
        EXPECT_EQ(pad.trigger, 0);
        EXPECT_EQ(pad.previous, kA);
        EXPECT_EQ(pad.time, std::min<int16_t>(n, 6));
    }
    pad.update(kA | kB);
    EXPECT_EQ(pad.trigger, kB);
    EXPECT_EQ(pad.time, 0);
}

TEST(Pad, LockOutSwallowsUpdates) {
    Pad pad;
    pad.held = kC;
    pad.time = -3;
    pad.stream = {kC, kB, 0, 0};
    pad.update(kA);
    EXPECT_EQ(pad.time, -2);
    EXPECT_EQ(pad.held, 0);
    EXPECT_EQ(pad.previous, kC);
    pad.update(kA);
    EXPECT_EQ(pad.time, -1);
    EXPECT_EQ(pad.held, 0);
    EXPECT_EQ(pad.stream, (Stream{kC, kB, 0, 0}));
    // The clock goes from -1 to 0 here, which ends the lock-out within this same update. Held was
    // kept at 0 until now, so a button that stayed down counts as a new press.
    pad.update(kA);
    EXPECT_EQ(pad.held, kA);
    EXPECT_EQ(pad.trigger, kA);
    EXPECT_EQ(pad.time, 0);
    EXPECT_EQ(pad.stream, (Stream{kA, kC, kB, 0}));
}

TEST(Pad, ReleasedUpdateRunsTheClockWithoutLockOut) {
    Pad pad = played({kA});
    pad.hold_counter = 0x0020'0004;
    pad.update_released();
    EXPECT_EQ(pad, (Pad{0, kA, 0, 1, {kA, 0, 0, 0}, 0x0020'0004}));
    pad.time = -5;
    pad.update_released();
    EXPECT_EQ(pad.time, -4);
}

// Presses are listed newest first, like the stream. The first matching row wins, so 11 has to
// stand before 13, whose single kC would match the same stream.
const std::vector<Command> kCommands = {
    {11, {kC, kB, kA}},
    {12, {kB, kA}},
    {13, {kC}},
    {14, {kA, kA}},
    {15, {kC, kA}},
};

TEST(Pad, ConsumeMatchesInTableOrderAndFiresOnce) {
    struct Case {
        std::string name;
        std::vector<uint16_t> words;
        uint16_t action;
        Stream after;
    };
    const std::vector<Case> cases = {
        {"three presses", {kA, kA, kB, kB, kC}, 11, {0, kC, kB, kA}},
        {"the earlier row wins", {kA, kC}, 13, {0, kC, kA, 0}},
        {"two presses", {kA, 0, 0, 0, 0, kB}, 12, {0, kB, kA, 0}},
        {"broken by a pause", {kA, 0, 0, 0, 0, 0, kB}, 0, {kB, 0, 0, 0}},
        {"the same button twice", {kA, 0, kA}, 14, {0, kA, kA, 0}},
        {"nothing pressed", {}, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Pad pad = played(c.words);
        const Pad before = pad;
        // A match pushes a 0 in front of the stream and moves the older presses back. No row has 0
        // as its newest press, so the second call finds nothing.
        EXPECT_EQ(pad.consume(kCommands), c.action) << c.name;
        EXPECT_EQ(pad.stream, c.after) << c.name;
        EXPECT_EQ(pad.held, before.held) << c.name;
        EXPECT_EQ(pad.time, before.time) << c.name;
        // The press is used up: nothing fires again until a new one.
        const Pad spent = pad;
        EXPECT_EQ(pad.consume(kCommands), 0) << c.name;
        EXPECT_EQ(pad, spent) << c.name;
    }
}

TEST(Pad, IssuedCommandIsConsumedAfterItsLastPress) {
    Pad pad = played({kC, 0, 0, 0, 0, 0, 0, 0});
    pad.stream[3] = kB;
    // Seven quiet updates have run the clock to its cap, where a press would start a fresh stream.
    // Issuing sets it to 1 so that the returned press joins, and the kB in the last entry shows
    // that the tail is left alone.
    const uint16_t press = pad.issue(kCommands, 11);
    EXPECT_EQ(press, kC);
    EXPECT_EQ(pad.stream, (Stream{kB, kA, 0, kB}));
    EXPECT_EQ(pad.time, 1);
    pad.update(press);
    EXPECT_EQ(pad.stream, (Stream{kC, kB, kA, 0}));
    EXPECT_EQ(pad.consume(kCommands), 11);
}

TEST(Pad, IssueOfAnUnknownOrUnusableCommandChangesNothing) {
    // Command 21 has no presses and 22 has five, one more than the stream holds, so neither can be
    // issued or matched. 23 does not match below because the newest press is kB.
    const std::vector<Command> commands = {{21, {}}, {22, {kA, kB, kC, kA, kB}}, {23, {kA}}};
    Pad pad = played({kA, kB});
    const Pad before = pad;
    EXPECT_EQ(pad.issue(commands, 99), 0);
    EXPECT_EQ(pad.issue(commands, 21), 0);
    EXPECT_EQ(pad.issue(commands, 22), 0);
    EXPECT_EQ(pad, before);
    EXPECT_EQ(pad.consume(commands), 0);
    EXPECT_EQ(pad, before);
    // A one-press command leaves the stream and answers its button.
    EXPECT_EQ(pad.issue(commands, 23), kA);
    EXPECT_EQ(pad.stream, before.stream);
}

}  // namespace
}  // namespace morvek_core::input
