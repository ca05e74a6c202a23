#include "core/game/bleeding.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"
#include "tests/support/json_checks.h"

namespace morvek_core::game::bleeding {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(BleedingSettings, JsonKeysAreOptional) {
    Settings on;
    on.enabled = true;
    Settings some = on;
    some.chance = 101;  // clamped when applied, never refused on reading
    some.medicine = false;
    morvek_test::expect_json_reads<Settings>({
        {"{}", Settings{}},
        {R"({"enabled": true, "other": [1, 2]})", on},
        {R"({"medicine": false, "chance": 101, "enabled": true})", some},
        {"[true]", on},
        {"[true, 101, 10, 1, 3, false]", some},
    });
    morvek_test::expect_json_refused<Settings>({
        {R"({"chance": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 16"},
        {R"({"enabled": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"({"seconds": 1, "seconds": 2})", "duplicate field `seconds` at line 1 column 24"},
    });
}

TEST(BleedingState, StoredForm) {
    State s;
    s.settings.enabled = true;
    s.bandages = 2;
    s.active = true;
    s.remaining = 3600;
    s.phase = 29;
    s.random = random::Random(5);
    s.random.calls = 1;
    s.requested = true;
    const Bytes bytes = codec::encode(s);
    EXPECT_EQ(bytes, (Bytes{1, 25, 10, 1, 3, 1, 2, 1, 0x90, 0x1C, 29, 5, 1, 0, 1}));
    EXPECT_EQ(codec::decode<State>(bytes).value(), s);
    morvek_test::expect_refused<State>(bytes, {{"enabled 2", 0, 2, "Invalid bool byte 2"},
                                               {"medicine 2", 5, 2, "Invalid bool byte 2"},
                                               {"active 2", 7, 2, "Invalid bool byte 2"},
                                               {"requested 2", 14, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<State>(bytes);
}

TEST(BleedingSettings, ValidateLowersToTheLimits) {
    Settings s{true, 101, 121, 21, 100, false};
    s.validate();
    EXPECT_EQ(s, (Settings{true, 100, 120, 20, 99, false}));
    Settings kept{false, 100, 0, 20, 99, true};
    kept.validate();
    EXPECT_EQ(kept, (Settings{false, 100, 0, 20, 99, true}));
}

}  // namespace
}  // namespace morvek_core::game::bleeding
