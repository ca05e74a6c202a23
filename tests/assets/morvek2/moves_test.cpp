#include "assets/morvek2/moves.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/clip_builder.h"

namespace morvek_assets::morvek2 {
namespace {

using morvek_test::brennomar_moves;
using morvek_test::key;

TEST(BrennomarMoves, TheBuiltSetIsValid) { EXPECT_TRUE(brennomar_moves().validate().ok()); }

struct Fault {
    const char* what;
    std::function<void(Moves&)> change;
    const char* message;  // nullptr: still valid
};

TEST(BrennomarMoves, ValidateRefusesEachFault) {
    const Fault faults[] = {
        {"format", [](Moves& m) { m.format = "morvek2-brennomar-v2"; }, "Not a supported Brennomar moveset"},
        {"11 moves", [](Moves& m) { m.attacks.pop_back(); }, "Not a supported Brennomar moveset"},
        {"13 moves", [](Moves& m) { m.attacks.push_back(m.attacks[0]); }, "Not a supported Brennomar moveset"},
        {"swapped pair", [](Moves& m) { std::swap(m.attacks[0], m.attacks[1]); }, "Invalid Brennomar attack 0xb8"},
        {"hit timing of another clip", [](Moves& m) { m.attacks[2].attack.clip = 0x04BE; },
         "Invalid Brennomar attack 0x4bd"},
        {"no frames", [](Moves& m) { m.attacks[0].clip.duration = 0; }, "Invalid Brennomar attack 0xb8"},
        {"121 frames", [](Moves& m) { m.attacks[0].clip.duration = 121; }, "Invalid Brennomar attack 0xb8"},
        {"14 bones", [](Moves& m) { m.attacks[0].clip.bones.pop_back(); }, "Invalid Brennomar attack 0xb8"},
        {"part 10", [](Moves& m) { m.attacks[0].part = 10; }, "Invalid Brennomar attack 0xb8"},
        {"secondary equals part", [](Moves& m) { m.attacks[1].secondary_part = 9; }, "Invalid Brennomar attack 0xb9"},
        {"secondary 11", [](Moves& m) { m.attacks[1].secondary_part = 11; }, "Invalid Brennomar attack 0xb9"},
        {"secondary 14", [](Moves& m) { m.attacks[1].secondary_part = 14; }, nullptr},
        {"power 0", [](Moves& m) { m.attacks[0].attack.power = 0; }, "Invalid Brennomar attack 0xb8"},
        {"power 101", [](Moves& m) { m.attacks[0].attack.power = 101; }, "Invalid Brennomar attack 0xb8"},
        {"power 100", [](Moves& m) { m.attacks[0].attack.power = 100; }, nullptr},
        {"hit ends after the clip", [](Moves& m) { m.attacks[0].attack.end = 21; }, "Invalid Brennomar attack 0xb8"},
        {"hit ends with the clip", [](Moves& m) { m.attacks[0].attack.end = 20; }, nullptr},
        {"hit starts at 0", [](Moves& m) { m.attacks[0].attack.start = 0; }, "Invalid Brennomar attack 0xb8"},
        {"empty hit", [](Moves& m) { m.attacks[0].attack.start = 10; }, "Invalid Brennomar attack 0xb8"},
        {"combo after the clip", [](Moves& m) { m.attacks[0].attack.combo = 21; }, "Invalid Brennomar attack 0xb8"},
        {"negative steering", [](Moves& m) { m.attacks[0].attack.steering = -1; }, "Invalid Brennomar attack 0xb8"},
        {"a trail", [](Moves& m) { m.attacks[0].attack.trail_end = 4; }, "Invalid Brennomar attack 0xb8"},
        {"empty root", [](Moves& m) { m.attacks[11].clip.root.clear(); }, "Invalid Brennomar motion track 0xbe"},
        {"track from frame 1", [](Moves& m) { m.attacks[0].clip.bones[14].front().time = 1; },
         "Invalid Brennomar motion track 0xb8"},
        {"track ends early", [](Moves& m) { m.attacks[0].clip.bones[3].back().time = 19; },
         "Invalid Brennomar motion track 0xb8"},
        {"track ends at 240", [](Moves& m) { m.attacks[0].clip.bones[3].back().time = 240; }, nullptr},
        {"track ends at 241", [](Moves& m) { m.attacks[0].clip.bones[3].back().time = 241; },
         "Invalid Brennomar motion track 0xb8"},
        {"repeated key time", [](Moves& m) { m.attacks[0].clip.root.insert(m.attacks[0].clip.root.begin(), key(0, 0, 0, 0)); },
         "Invalid Brennomar motion track 0xb8"},
        {"no rest yaw", [](Moves& m) { m.rest_yaw.reset(); }, nullptr},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        Moves moves = brennomar_moves();
        f.change(moves);
        const Status result = moves.validate();
        if (f.message)
            EXPECT_EQ(result.error(), f.message);
        else
            EXPECT_TRUE(result.ok()) << result.error();
    }
}

TEST(BrennomarMoves, JsonLeavesOutAbsentOptions) {
    Moves moves = brennomar_moves();
    moves.rest_yaw.reset();
    const codec::Json j = codec::to_json(moves);
    EXPECT_FALSE(j.contains("rest_yaw"));
    EXPECT_FALSE(j["attacks"][0].contains("secondary_part"));
    EXPECT_EQ(j["attacks"][1]["secondary_part"], 12);
    const auto back = codec::read_json<Moves>(std::string_view(codec::to_json_text(moves)));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, moves);

    moves.rest_yaw = -512;
    const auto with_yaw = codec::read_json<Moves>(std::string_view(codec::to_json_text(moves)));
    ASSERT_TRUE(with_yaw.ok()) << with_yaw.error();
    EXPECT_EQ(with_yaw->rest_yaw, -512);
}

TEST(BrennomarMoves, JsonReaderErrors) {
    // The array form stands for the fields in order; a short document is
    // read, then refused by the check.
    EXPECT_EQ(codec::read_json<Moves>(std::string_view(R"(["morvek2-brennomar-v1", []])")).error(),
              "Not a supported Brennomar moveset at line 1 column 28");
    EXPECT_EQ(codec::read_json<Moves>(std::string_view(R"({"attacks": []})")).error(),
              "missing field `format` at line 1 column 15");
    EXPECT_EQ(codec::read_json<Moves>(std::string_view("3")).error(),
              "invalid type: integer `3`, expected struct Moves at line 1 column 1");
    EXPECT_EQ(codec::read_json<Moves>(std::string_view(R"({"format": "x", "attacks": [7]})")).error(),
              "invalid type: integer `7`, expected struct Move at line 1 column 29");
    EXPECT_EQ(codec::read_json<Moves>(std::string_view(R"({"format": "a", "format": "b", "attacks": []})")).error(),
              "duplicate field `format` at line 1 column 24");
}

}  // namespace
}  // namespace morvek_assets::morvek2
