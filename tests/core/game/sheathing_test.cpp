/*
 * Checks the sheathing settings and state in their binary and JSON forms, then the rules that work
 * on them. The settings are read, refused and clamped on their own, and the state carries them at
 * the head of its stored form. The later tests fill a state's attack list by hand and ask which
 * clip serves an action and which contacts a clip has. The last one drives the button latch
 * through a sequence in which each step depends on the one before.
 */
#include "core/game/sheathing.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/codec_checks.h"
#include "tests/support/json_checks.h"

namespace morvek_core::game::sheathing {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(SheathingSettings, JsonAndStoredForms) {
    EXPECT_EQ(codec::encode(Settings{}), (Bytes{0, 0, 0, 100, 100, 100, 0, 0}));
    Settings brennomar;
    brennomar.unarmed_style = UnarmedStyle::Brennomar;
    brennomar.speed = 250;
    // Keys left out keep their defaults, and a list is read in field order and may stop early.
    // Reading does not clamp: speed stays 250 here, though validate() would bring it down to 200.
    morvek_test::expect_json_reads<Settings>({
        {"{}", Settings{}},
        {R"({"unarmed_style": "Brennomar", "speed": 250})", brennomar},
        {R"({"unarmed_style": {"Brennomar": null}, "speed": 250})", brennomar},
        {R"([false, false, "Brennomar", 250])", brennomar},
    });
    // The column is where the reader stopped. For the repeated key that is the closing quote of
    // the second "speed", column 20; for the long list it is the first character of the ninth
    // element, as the settings have eight fields.
    morvek_test::expect_json_refused<Settings>({
        {R"({"unarmed_style": "Kick"})",
         "unknown variant `Kick`, expected `Murreth` or `Brennomar` at line 1 column 24"},
        {R"({"speed": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 15"},
        {R"({"speed": 1, "speed": 2})", "duplicate field `speed` at line 1 column 20"},
        {R"([false, false, "Murreth", 100, 100, 100, false, false, true])", "trailing characters at line 1 column 56"},
    });
    // Each case gives a byte offset and the value put there: 2 is the style, after two bools, and
    // 7 is the last bool.
    morvek_test::expect_refused<Settings>(codec::encode(Settings{}),
                                          {{"unarmed_style 2", 2, 2, "Unknown variant index 2"},
                                           {"stay_sheathed 2", 7, 2, "Invalid bool byte 2"}});
}

TEST(SheathingState, StoredAndJsonForms) {
    State s;
    s.motions = {1, 2, 3, 4};
    s.attacks = {{0x0700, 9, {std::nullopt, size_t(8)}}};
    s.attack_rest_yaw = -1;
    const Bytes bytes = codec::encode(s);
    // settings, weapon_program absent, motions, one attack, loaded_style, rest yaw, held, requested
    const Bytes want = {0, 0, 0, 100, 100, 100, 0, 0, 0, 1, 2, 3, 4, 1, 0x80, 0x1C, 9, 0, 1, 8, 0, 1, 1, 0, 0};
    // Signed numbers are zigzag coded and then cut into seven-bit groups, low group first: 0x0700
    // is 1792, doubled to 3584, written 0x80 0x1C. The rest yaw of -1 becomes 1, after a presence
    // byte of 1.
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(codec::decode<State>(bytes).value(), s);
    morvek_test::expect_truncations_end_early<State>(bytes);
    // These offsets count through the bytes above, so a field added to the settings, or a longer
    // number before them, moves all three.
    morvek_test::expect_refused<State>(bytes, {{"loaded_style 2", 20, 2, "Unknown variant index 2"},
                                               {"contact presence 2", 17, 2, "Invalid option byte 2"},
                                               {"held 2", 23, 2, "Invalid bool byte 2"}});

    const codec::Json j = codec::to_json(s);
    EXPECT_EQ(j["motions"], codec::Json::parse(R"({"idle": 1, "turn": 2, "draw": 3, "sheathe": 4})"));
    EXPECT_EQ(j["attacks"][0]["contacts"], codec::Json::parse("[null, 8]"));
    EXPECT_EQ(j["loaded_style"], "Murreth");
}

TEST(SheathingSettings, ValidateClampsTheThreePercentages) {
    struct Case {
        uint16_t speed, visibility, damage;
        uint16_t want_speed, want_visibility, want_damage;
    };
    // Speed is held to 25 to 200, visibility to 25 to 100 and damage to 100 to 400, so a damage of
    // 50 rises to 100. The last case sits on limits and stays as it is.
    const Case cases[] = {
        {100, 100, 100, 100, 100, 100}, {10, 300, 50, 25, 100, 100}, {500, 0, 1000, 200, 25, 400},
        {25, 25, 400, 25, 25, 400},
    };
    for (const Case& c : cases) {
        Settings s{true, true, UnarmedStyle::Brennomar, c.speed, c.visibility, c.damage, true, true};
        s.validate();
        EXPECT_EQ(s, (Settings{true, true, UnarmedStyle::Brennomar, c.want_speed, c.want_visibility, c.want_damage,
                               true, true}))
            << c.speed << " " << c.visibility << " " << c.damage;
    }
}

TEST(UnarmedStyle, LabelsInIndexOrder) {
    // The labels are indexed by the enum's value, so their order has to follow the enumerators.
    EXPECT_EQ(style_labels()[size_t(UnarmedStyle::Murreth)], "Murreth (Dravel)");
    EXPECT_EQ(style_labels()[size_t(UnarmedStyle::Brennomar)], "Brennomar (Morvek 2)");
}

// One attack per action, its clip numbered after the action's low byte.
State with_attacks(UnarmedStyle style, std::initializer_list<int16_t> actions) {
    State s;
    s.loaded_style = style;
    // 0x0705 gets clip 105 and 0x0780 clip 228, so an expected clip tells which action served it.
    // Contacts stay empty.
    for (int16_t action : actions) s.attacks.push_back({action, size_t(100 + (action & 0xFF)), {}});
    return s;
}

TEST(SheathingState, UnarmedClipFoldsByStyle) {
    const State brennomar = with_attacks(UnarmedStyle::Brennomar,
                                         {0x0700, 0x0701, 0x0702, 0x0703, 0x0704, 0x0705, 0x0780, 0x0706, 0x0709,
                                          0x070D, 0x0711, 0x070C});
    const State murreth = with_attacks(UnarmedStyle::Murreth, {0x0700, 0x0701, 0x0706, 0x0707, 0x0709, 0x0711, 0x0712});
    struct Case {
        int16_t action;
        std::optional<size_t> brennomar, murreth;
    };
    const auto clip = [](int low) { return std::optional<size_t>(100 + low); };
    // An action without an attack of its own may fall back to a lower one, depending on the loaded
    // style. 0x0708 goes to 0x0706 for Brennomar and 0x0707 for Murreth, and 0x0702 goes to 0x0701
    // for Murreth, which lacks it. 0x070A reaches 0x0709 for Brennomar alone, although both lists
    // hold 0x0709.
    const Case cases[] = {
        {0x0708, clip(0x06), clip(0x07)}, {0x0707, clip(0x06), clip(0x07)}, {0x070A, clip(0x09), std::nullopt},
        {0x070B, clip(0x09), std::nullopt}, {0x0712, clip(0x11), clip(0x12)}, {0x0702, clip(0x02), clip(0x01)},
        {0x0703, clip(0x03), clip(0x01)},   {0x0700, clip(0x00), clip(0x00)}, {0x0780, clip(0x80), std::nullopt},
        {0x070E, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(brennomar.unarmed_clip(c.action), c.brennomar);
        EXPECT_EQ(murreth.unarmed_clip(c.action), c.murreth);
    }
    // The first attack of the action serves it.
    State twice = murreth;
    // Clip 7 comes later in the list and must not replace clip 100.
    twice.attacks.push_back({0x0700, 7, {}});
    EXPECT_EQ(twice.unarmed_clip(0x0700), clip(0x00));
}

TEST(SheathingState, AttackQueries) {
    State s;
    EXPECT_FALSE(s.contains_attack(5));
    EXPECT_EQ(s.contact(5), std::nullopt);
    // Clip 6 is shared by two attacks with different contacts, and clip 7 has its second contact
    // alone, which makes contact() answer as if there were none.
    s.attacks = {{0x0700, 5, {}}, {0x0701, 6, {size_t(9), std::nullopt}}, {0x0702, 6, {size_t(12), size_t(13)}},
                 {0x0703, 7, {std::nullopt, size_t(14)}}};
    EXPECT_TRUE(s.contains_attack(5));
    EXPECT_TRUE(s.contains_attack(7));
    EXPECT_FALSE(s.contains_attack(8));
    EXPECT_FALSE(s.contains_attack(std::nullopt));
    using Contacts = std::array<std::optional<size_t>, 2>;
    EXPECT_EQ(s.contact(std::nullopt), std::nullopt);
    EXPECT_EQ(s.contact(5), std::nullopt);  // ordinary hit volumes
    EXPECT_EQ(s.contact(6), (Contacts{size_t(9), std::nullopt}));  // the first attack of the clip
    EXPECT_EQ(s.contact(7), std::nullopt);  // a second limb alone does not strike
    EXPECT_EQ(s.contact(8), std::nullopt);
}

TEST(SheathingState, ButtonLatch) {
    struct Step {
        bool live, down;
        bool held, requested;
    };
    const Step steps[] = {
        {true, true, true, true},    // a fresh press
        {true, true, true, false},   // held on
        {true, false, false, false},
        {true, true, true, true},
        {false, true, false, false},  // no gameplay input clears both
        {true, true, true, true},
    };
    // One state runs through all the steps, because a request needs the held value of the step
    // before. The last step is a new press although the button was down throughout: the step
    // without input cleared held.
    State s;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        s.latch(steps[i].live, steps[i].down);
        EXPECT_EQ(s.held, steps[i].held);
        EXPECT_EQ(s.requested, steps[i].requested);
    }
}

}  // namespace
}  // namespace morvek_core::game::sheathing
