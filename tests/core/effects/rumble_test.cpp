/*
 * Checks that rumble requests wait on Effects until begin_tick() empties the list, and that an
 * action survives storage both as a number and as a settings key. The action number ties these
 * forms together: it is the stored byte and also the index into kKeys, so the key list and the
 * enum must keep the same order. The reading tests build their expected error text from that same
 * list. The last test looks up the label and help text by action.
 */
#include "core/effects/rumble.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/effects/effects.h"
#include "tests/support/json_round_trip.h"

namespace morvek_core::effects {
namespace {

namespace codec = morvek_assets::codec;

// The settings file's keys, in action-number order.
constexpr std::string_view kKeys[] = {
    "attack",       "weapon_clash",   "hit",         "hit_blocked",         "block",          "damage",
    "item_damage",  "target_hit",     "knockdown",   "stealth_kill",        "stealth_interrupted",
    "jump_collision", "landing",      "heavy_landing", "flip_landing",      "ledge_grab",     "water_entry",
    "carry",        "drowning",       "scenery",     "detection",
};

// Two requests with the same first field stay separate entries: nothing is merged, sorted or
// replaced.
TEST(Rumble, RequestsAreKeptInOrderForTheUpdate) {
    Effects e;
    e.rumble(0, RumbleAction::Hit, 200, 12, 30);
    e.rumble(4, RumbleAction::Damage, 90, 0, 60);
    e.rumble(0, RumbleAction::Landing, 50, 6, 0);
    EXPECT_EQ(e.rumbles, (std::vector<Rumble>{{0, RumbleAction::Hit, 200, 12, 30},
                                              {4, RumbleAction::Damage, 90, 0, 60},
                                              {0, RumbleAction::Landing, 50, 6, 0}}));
    // Starting a tick empties the list, so the requests have to be read before that.
    e.begin_tick();
    EXPECT_TRUE(e.rumbles.empty());
}

// The 200 takes a single byte, while 300 is split into groups of seven bits, lowest first: 300 = 2
// x 128 + 44, so 44 with the continuation bit gives 0xAC, and 0x02 follows.
TEST(Rumble, StoredAsItsNumber) {
    const Rumble r{3, RumbleAction::Detection, 200, 300, 12};
    const std::vector<uint8_t> bytes{3, 20, 200, 0xAC, 0x02, 12};
    EXPECT_EQ(codec::encode(r), bytes);
    EXPECT_EQ(codec::decode<Rumble>(bytes).value(), r);
    for (uint8_t n = 0; n <= 20; ++n)
        EXPECT_EQ(codec::decode<RumbleAction>(std::vector<uint8_t>{n}).value(), RumbleAction(n));
    // 21 is the first number past the last action. It is refused alone and also inside a whole
    // request.
    EXPECT_FALSE(codec::decode<RumbleAction>(std::vector<uint8_t>{21}).ok());
    EXPECT_FALSE(codec::decode<Rumble>(std::vector<uint8_t>{3, 21, 200, 0xAC, 0x02, 12}).ok());
}

TEST(Rumble, ActionKeysBothWays) {
    // A key list of the wrong length stops the test here, before the loop could index past its
    // end.
    ASSERT_EQ(std::size(kKeys), kRumbleActions);
    for (size_t n = 0; n < kRumbleActions; ++n) {
        const auto action = RumbleAction(n);
        SCOPED_TRACE(kKeys[n]);
        EXPECT_EQ(rumble_key(action), kKeys[n]);
        EXPECT_EQ(codec::to_json(action), codec::Json(std::string(kKeys[n])));
        const auto read = morvek_test::json_round_trip(action);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, action);
    }
}

TEST(Rumble, ReadingAnUnknownActionListsTheKeys) {
    std::string keys;
    // Each key stands in backquotes, and those after the first get a comma in front.
    for (std::string_view k : kKeys) keys += std::string(keys.empty() ? "`" : ", `") + std::string(k) + "`";
    struct Case {
        const char* json;
        std::string message;
    };
    // The column is that of the value's last character: "Hit" with its quotes is 5 long. A bare
    // number is refused in JSON, although 20 is a valid action number in the byte form.
    const Case cases[] = {
        {R"("Hit")", "unknown variant `Hit`, expected one of " + keys + " at line 1 column 5"},
        {R"("weapon clash")", "unknown variant `weapon clash`, expected one of " + keys + " at line 1 column 14"},
        {"20", "invalid type: integer `20`, expected variant identifier at line 1 column 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(codec::read_json<RumbleAction>(c.json).error(), c.message);
    }
    // As the keys of the settings' per-action map.
    using Percentages = std::map<RumbleAction, uint16_t>;
    EXPECT_EQ(codec::read_json<Percentages>(R"({"hit": 150, "stealth_interrupted": 0})").value(),
              (Percentages{{RumbleAction::Hit, 150}, {RumbleAction::StealthInterrupted, 0}}));
    // The bad key ends at column 18: the text before it takes 13 characters and the quoted key 5.
    EXPECT_EQ(codec::read_json<Percentages>(R"({"hit": 150, "Hit": 0})").error(),
              "unknown variant `Hit`, expected one of " + keys + " at line 1 column 18");
}

TEST(Rumble, SettingsTexts) {
    EXPECT_EQ(rumble_text(RumbleAction::Attack).label, "Weapon swing");
    EXPECT_EQ(rumble_text(RumbleAction::Attack).help, "Start of an attack's active swing.");
    EXPECT_EQ(rumble_text(RumbleAction::StealthInterrupted).label, "Uneven-ground stealth kill");
    EXPECT_EQ(rumble_text(RumbleAction::ItemDamage).label, "Item / trap damage");
    EXPECT_EQ(rumble_text(RumbleAction::Detection).label, "Enemy detection");
    EXPECT_EQ(rumble_text(RumbleAction::Detection).help,
              "Native M2's repeated warning while guards detect the player.");
    for (const RumbleActionText& t : kRumbleActionTexts) {
        EXPECT_FALSE(t.label.empty());
        EXPECT_EQ(t.help.back(), '.');
    }
}

}  // namespace
}  // namespace morvek_core::effects
