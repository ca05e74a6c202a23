/*
 * Pins the byte form of the Intelligence record: a default record must encode to kNewGame, and the
 * record from busy() to a second hand-written list that also decodes back to an equal value. The
 * refusal and truncation tests then start from those two records and damage their bytes, so a
 * field that is added, moved or resized has to be matched in both byte lists.
 */
#include "core/ai/intelligence.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::ai {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

// The stored form of a new game's record, field by field.
const Bytes kNewGame = {
    1,                    // difficulty Normal
    100,                  // sight_percent
    0, 0, 0, 0, 0, 0,     // the six gameplay booleans
    0,                    // circle_action Moveset
    0, 6, 0, 1, 0, 1,     // behaviour profiles: off, "mixed", "original", quick turns, seed 1
    0, 100,               // escalation
    0, 0, 0, 0, 0, 0,     // attack_clock, alert, strain, player_strain, found, death_index
    0, 0,                 // sight
    2,                    // detection None
    0, 0, 0, 0,           // probe, probe_attribute
    0,                    // action_halt Off
    0,                    // cinematic_hold
    0,                    // no voices
    0, 0,                 // population_delta
};

// The six booleans alternate true and false, so swapping two neighbours in the codec changes the
// bytes. Negative numbers and values above 127 bring in zig-zag and multi-byte integers.
Intelligence busy() {
    Intelligence in;
    in.difficulty = Difficulty::Hard;
    in.sight_percent = 150;
    in.ignore_player = true;
    in.quick_shuriken_dodge = true;
    in.guard_controls = true;
    in.circle_action = input::CircleAction::Guard;
    in.behavior_profiles = {true, profiles::Combat::Flanker, profiles::Idle::Patrol, false, true, 300};
    in.damage_escalation = {25, 200};
    in.attack_clock = -1;
    in.alert = 2;
    in.strain = -3;
    in.player_strain = 4;
    in.found = -5;
    in.death_index = 7;
    in.sight = {1000, -2048};
    in.detection = actor::sight::Detection::Glimpse;
    in.probe = {-1, 1};
    in.probe_attribute = {0x8000, 3};
    in.action_halt = Halt::All;
    in.cinematic_hold = true;
    in.voices = {{3, 6, {1, -1, 2}, {{10, 0, -10}, 1024, int16_t(-1)}}};
    in.population_delta = {-2, 3};
    return in;
}

TEST(Intelligence, NewGameState) {
    EXPECT_EQ(codec::encode(Intelligence{}), kNewGame);
}

TEST(Intelligence, StoredFormFollowsFieldOrder) {
    // Integers are stored seven bits at a time, low bits first, with 0x80 marking that more
    // follow: 150 is 0x96 0x01. Signed values are zig-zagged first, so -3 becomes 5 and 1000
    // becomes 2000, stored as 0xD0 0x0F.
    const Bytes expected = {
        2, 0x96, 0x01, 1, 0, 1, 0, 1, 0, 2,  // difficulty .. circle_action
        1, 4, 1, 0, 1, 0xAC, 0x02,           // behaviour profiles
        25, 0xC8, 0x01,                      // escalation
        1, 4, 5, 8, 9, 7,                    // attack_clock .. death_index (zig-zag where signed)
        0xD0, 0x0F, 0xFF, 0x1F,              // sight 1000, -2048
        4,                                   // Glimpse
        1, 2, 0x80, 0x80, 0x02, 3,           // probe, probe_attribute
        2, 1,                                // All, held
        1, 3, 12, 2, 1, 4, 20, 0, 19, 0x80, 0x10, 1, 1,  // one voice
        3, 6,                                // population_delta
    };
    EXPECT_EQ(codec::encode(busy()), expected);
    EXPECT_EQ(codec::decode<Intelligence>(expected).value(), busy());
}

TEST(Intelligence, StoredFormRefusals) {
    // Each row gives an offset into kNewGame, the byte put there and the error expected. The
    // offsets count single bytes, so a field inserted earlier shifts the later rows.
    morvek_test::expect_refused<Intelligence>(kNewGame, {
        {"difficulty 3", 0, 3, "Unknown variant index 3"},
        {"a gameplay boolean 2", 2, 2, "Invalid bool byte 2"},
        {"circle_action 3", 8, 3, "Unknown variant index 3"},
        {"a profile idle 4", 11, 4, "Unknown variant index 4"},
        {"a profile boolean 2", 12, 2, "Invalid bool byte 2"},
        {"detection 5", 25, 5, "Unknown variant index 5"},
        {"action_halt 3", 30, 3, "Unknown variant index 3"},
        {"cinematic_hold 2", 31, 2, "Invalid bool byte 2"},
    });
}

TEST(Intelligence, EveryTruncationEndsEarly) {
    Intelligence in = busy();
    // These values need two or three bytes each (-300 zig-zags to 599, 70000 to 140000), so some
    // cuts fall inside an integer and others between fields.
    for (int i = 0; i < 3; ++i) in.voices.push_back({uint64_t(100 + i), int16_t(-300), {70000, -70000, 5}, {}});
    const Bytes full = codec::encode(in);
    morvek_test::expect_truncations_end_early<Intelligence>(full);
    Bytes longer = full;
    longer.push_back(0);
    EXPECT_EQ(codec::decode<Intelligence>(longer).error(), "Binary record has 1 unexpected trailing bytes");
    EXPECT_EQ(codec::decode<Intelligence>(full).value(), in);
}

}  // namespace
}  // namespace morvek_core::ai
