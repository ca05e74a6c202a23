/*
 * Checks a vibration group made of one overall percentage and a map of percentages per cause. JSON
 * reading accepts numbers up to the u16 limit, validate() lowers them to 200, and gain()
 * multiplies the overall share by the cause's share. A cause without an entry counts as 100, so
 * leaving one out and storing 0 mean different things.
 */
#include "pc/settings/vibration.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/json_checks.h"

namespace morvek_pc::settings::vibration {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

Vibration group(uint16_t overall, std::map<RumbleAction, uint16_t> actions = {}) {
    Vibration v;
    v.overall = overall;
    v.actions = std::move(actions);
    return v;
}

TEST(VibrationRead, DefaultsAndGivenKeys) {
    // Keys are case sensitive: Intensity is an unknown key and is skipped, which leaves the
    // overall value at 100. In array form the overall value comes first and the map second, and
    // missing ones take their defaults.
    expect_json_reads<Vibration>({
        {"{}", group(100)},
        {"[]", group(100)},
        {"[0]", group(0)},
        {R"({"actions": {}, "Intensity": 5})", group(100)},
        {R"({"intensity": 65535, "actions": {"detection": 0, "attack": 200}})",
         group(65535, {{RumbleAction::Attack, 200}, {RumbleAction::Detection, 0}})},
        // A cause given twice keeps the later value; no duplicate error
        // inside the map.
        {R"({"actions": {"hit": 10, "hit": 20}})", group(100, {{RumbleAction::Hit, 20}})},
        {R"([150, {"landing": 40}])", group(150, {{RumbleAction::Landing, 40}})},
    });
}

TEST(VibrationRead, Refusals) {
    const std::string causes =
        "expected one of `attack`, `weapon_clash`, `hit`, `hit_blocked`, `block`, `damage`, `item_damage`, "
        "`target_hit`, `knockdown`, `stealth_kill`, `stealth_interrupted`, `jump_collision`, `landing`, "
        "`heavy_landing`, `flip_landing`, `ledge_grab`, `water_entry`, `carry`, `drowning`, `scenery`, `detection`";
    // Column 31 is the closing quote of jump, so the reader stops at the name before looking at
    // its value. Unknown causes are errors, unlike unknown keys beside actions, which are ignored.
    const std::string unknown = "unknown variant `jump`, " + causes + " at line 1 column 31";
    // The message for Hit is a temporary string, so its c_str() pointer holds only until this
    // statement ends; the call must not store it for later.
    expect_json_refused<Vibration>({
        {"null", "invalid type: null, expected struct Vibration at line 1 column 4"},
        {"100", "invalid type: integer `100`, expected struct Vibration at line 1 column 3"},
        {R"("strong")", "invalid type: string \"strong\", expected struct Vibration at line 1 column 8"},
        {R"({"intensity": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 19"},
        {R"({"intensity": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 16"},
        {R"({"actions": {"hit": -5}})", "invalid value: integer `-5`, expected u16 at line 1 column 22"},
        {R"({"actions": {"hit": 70000}})", "invalid value: integer `70000`, expected u16 at line 1 column 25"},
        {R"({"actions": {"hit": 150, "jump": 1}})", unknown.c_str()},
        {R"({"actions": {"Hit": 1}})", ("unknown variant `Hit`, " + causes + " at line 1 column 18").c_str()},
        {R"({"actions": []})", "invalid type: sequence, expected a map at line 1 column 12"},
        {R"({"intensity": 1, "intensity": 2})", "duplicate field `intensity` at line 1 column 28"},
        {"[100, {}, 1]", "trailing characters at line 1 column 11"},
    });
}

TEST(VibrationWrite, CausesInTheirOrderAndEmptyMapAsObject) {
    Vibration v = group(90);
    // Detection goes in first, yet attack must be written first: the map sorts by cause, not by
    // insertion.
    v.actions[RumbleAction::Detection] = 10;
    v.actions[RumbleAction::Attack] = 20;
    EXPECT_EQ(codec::compact(codec::to_json(v)), R"({"intensity":90,"actions":{"attack":20,"detection":10}})");
    // An empty map must come out as {}, since [] for actions is refused on reading.
    EXPECT_EQ(codec::compact(codec::to_json(Vibration{})), R"({"intensity":100,"actions":{}})");
}

TEST(VibrationValidate, LowersToTwoHundredAndKeepsTheCauses) {
    // The entry with 0 must survive: dropping it would make Block count as 100 again. Hit falls
    // from 1000 to 200, and Carry already sits on the limit.
    Vibration v = group(500, {{RumbleAction::Hit, 1000}, {RumbleAction::Carry, 200}, {RumbleAction::Block, 0}});
    v.validate();
    EXPECT_EQ(v, group(200, {{RumbleAction::Hit, 200}, {RumbleAction::Carry, 200}, {RumbleAction::Block, 0}}));
    Vibration low = group(199);
    low.validate();
    EXPECT_EQ(low, group(199));
}

TEST(VibrationIntensity, StoredPercentOrHundred) {
    Vibration v;
    EXPECT_EQ(v.intensity(RumbleAction::Landing), 100);
    v.actions[RumbleAction::Landing] = 40;
    // Goes through the causes by number, which relies on the enum values being consecutive from 0.
    // One stored entry must not affect the other causes.
    for (size_t i = 0; i < morvek_core::effects::kRumbleActions; ++i) {
        const auto action = static_cast<RumbleAction>(i);
        EXPECT_EQ(v.intensity(action), action == RumbleAction::Landing ? 40 : 100) << i;
    }
}

TEST(VibrationGain, OverallTimesCause) {
    struct Case {
        uint16_t overall;
        std::map<RumbleAction, uint16_t> actions;
        RumbleAction action;
        float gain;
    };
    // Gain is overall / 100 * cause / 100, so 150 and 50 give 1.5 * 0.5 = 0.75, and Block without
    // an entry gives 1.5. The result can exceed 1: within the limits of validate() the highest is
    // 2 * 2 = 4. A zero on either side silences the cause.
    const Case cases[] = {
        {100, {}, RumbleAction::Hit, 1.0f},
        {150, {{RumbleAction::Hit, 50}}, RumbleAction::Hit, 0.75f},
        {150, {{RumbleAction::Hit, 50}}, RumbleAction::Block, 1.5f},
        {0, {}, RumbleAction::Attack, 0.0f},
        {0, {{RumbleAction::Scenery, 200}}, RumbleAction::Scenery, 0.0f},
        {200, {{RumbleAction::Detection, 200}}, RumbleAction::Detection, 4.0f},
        {100, {{RumbleAction::Carry, 0}}, RumbleAction::Carry, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(group(c.overall, c.actions).gain(c.action), c.gain) << c.overall;
}

TEST(VibrationEquality, EntryByEntry) {
    const auto a = codec::read_json<Vibration>(std::string_view(R"({"actions": {"hit": 1, "carry": 2}})"));
    const auto b = codec::read_json<Vibration>(std::string_view(R"({"actions": {"carry": 2, "hit": 1}})"));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
    // A missing entry, a different value for the same cause and a different overall value must
    // each break equality.
    EXPECT_NE(*a, group(100, {{RumbleAction::Hit, 1}}));
    EXPECT_NE(*a, group(100, {{RumbleAction::Hit, 1}, {RumbleAction::Carry, 3}}));
    EXPECT_NE(*a, group(101, a->actions));
}

TEST(VibrationRead, BytesAndTextAgree) {
    morvek_test::expect_bytes_read_as_text<Vibration>(R"({"intensity": 30, "actions": {"drowning": 7}})");
}

}  // namespace
}  // namespace morvek_pc::settings::vibration
