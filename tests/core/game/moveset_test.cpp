/*
 * These tests fix the stored bytes and the equality rules of the moveset records. Options are read
 * from JSON and from bytes, State is checked byte by byte, and an imported moveset must compare by
 * the content behind its shared pointers, which is also what lets a decoded copy equal its source.
 */
#include "core/game/moveset.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/clip_builder.h"
#include "tests/support/codec_checks.h"
#include "tests/support/json_checks.h"

namespace morvek_core::game::moveset {
namespace {

namespace codec = morvek_assets::codec;
namespace weapon = morvek_assets::weapon;
using Bytes = std::vector<uint8_t>;

// JSON may be an object or a list. In a list the values go by position, player_movement first, and
// missing ones stay false; unknown object fields are ignored. The stored form is one byte per flag
// in the same order.
TEST(MovesetOptions, JsonAndStoredForms) {
    Options movement;
    movement.player_movement = true;
    Options both = movement;
    both.no_idle_taunts = true;
    Options taunts;
    taunts.no_idle_taunts = true;
    morvek_test::expect_json_reads<Options>({
        {"{}", Options{}},
        {R"({"no_idle_taunts": true, "other": {"x": [1]}})", taunts},
        {R"({"player_movement": true, "no_idle_taunts": true})", both},
        {"[]", Options{}},
        {"[true]", movement},
        {"[true, true]", both},
    });
    // Columns count from 1: column 14 is the start of the third list element, and column 43 is the
    // closing quote of the repeated key.
    morvek_test::expect_json_refused<Options>({
        {"[true, true, false]", "trailing characters at line 1 column 14"},
        {R"({"player_movement": true, "player_movement": false})", "duplicate field `player_movement` at line 1 column 43"},
        {R"({"no_idle_taunts": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 20"},
    });
    EXPECT_EQ(codec::encode(both), (Bytes{1, 1}));
    EXPECT_EQ(codec::decode<Options>(Bytes{0, 1}).value(), taunts);
    morvek_test::expect_refused<Options>(Bytes{0, 1}, {{"player_movement 2", 0, 2, "Invalid bool byte 2"}});
}

TEST(MovesetState, StoredForm) {
    State s;
    // Zig-zag turns -3 into 5, so small negative keys take one byte. The index 200 needs two: 0xC8
    // holds its low seven bits plus the continuation bit, 0x01 the rest.
    s.key = -3;
    s.player_movement = true;
    s.native_character = 4;
    s.moveset_character = 200;
    s.weapon_parts = {7, 8};
    s.equipment = {0xAB};
    const Bytes bytes = codec::encode(s);
    // key present, zig-zag -3; the flags; two indices; two parts; one byte; no extra
    EXPECT_EQ(bytes, (Bytes{1, 5, 1, 0, 1, 4, 1, 0xC8, 0x01, 2, 7, 8, 1, 0xAB, 0}));
    EXPECT_EQ(codec::decode<State>(bytes).value(), s);
    EXPECT_EQ(codec::encode(State{}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
    morvek_test::expect_refused<State>(bytes, {{"key presence 2", 0, 2, "Invalid option byte 2"},
                                               {"no_idle_taunts 2", 3, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<State>(bytes);
}

TEST(ImportedMoveset, ComparesSharedPartsByContent) {
    Imported a;
    a.character.kind = 0x7F01;
    a.clips = {morvek_test::ClipBuilder(0x6001).duration(4).build()};
    a.transitions = {{0x080E, {6, true}}};
    a.attacks = {{{0x6001, 20, 2, 4, 4, 1, 0, 0}, {}}};
    auto model = std::make_shared<weapon::ImportedModel>();
    model->name = "katana";
    a.weapons.entries = {{model, 1, 0, {0, 5, 0}, 2}};
    a.weapons.draw = weapon::Draw::Single;
    a.voice = std::make_shared<const morvek_assets::audio::voice::VoiceSet>();

    Imported b = a;
    // Copying shares the pointers, so both are replaced by new objects with equal content;
    // comparing addresses would fail here.
    b.weapons.entries[0].model = std::make_shared<const weapon::ImportedModel>(*model);
    b.voice = std::make_shared<const morvek_assets::audio::voice::VoiceSet>();
    EXPECT_EQ(a, b);
    b.voice.reset();
    EXPECT_NE(a, b);
    Imported c = a;
    auto other = std::make_shared<weapon::ImportedModel>(*model);
    other->name = "kodachi";
    c.weapons.entries[0].model = other;
    EXPECT_NE(a, c);

    // The record is written and read back whole.
    const auto back = codec::decode<Imported>(codec::encode(a));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, a);
}

}  // namespace
}  // namespace morvek_core::game::moveset
