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
    morvek_test::expect_json_reads<Settings>({
        {"{}", Settings{}},
        {R"({"unarmed_style": "Brennomar", "speed": 250})", brennomar},
        {R"({"unarmed_style": {"Brennomar": null}, "speed": 250})", brennomar},
    });
    morvek_test::expect_json_refused<Settings>({
        {R"({"unarmed_style": "Kick"})",
         "unknown variant `Kick`, expected `Murreth` or `Brennomar` at line 1 column 24"},
    });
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
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(codec::decode<State>(bytes).value(), s);
    morvek_test::expect_truncations_end_early<State>(bytes);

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

}  // namespace
}  // namespace morvek_core::game::sheathing
