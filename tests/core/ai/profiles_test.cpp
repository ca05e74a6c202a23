#include "core/ai/profiles.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_core::ai::profiles {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(BehaviorProfiles, EveryValueListedInValueOrder) {
    ASSERT_EQ(kIdles.size(), enum_names(Idle{}).size());
    for (size_t i = 0; i < kIdles.size(); ++i) EXPECT_EQ(static_cast<size_t>(kIdles[i]), i);
    ASSERT_EQ(kCombats.size(), enum_names(Combat{}).size());
    for (size_t i = 0; i < kCombats.size(); ++i) EXPECT_EQ(static_cast<size_t>(kCombats[i]), i);
    EXPECT_EQ(enum_names(Idle{})[3], "trace-player");
    EXPECT_EQ(enum_names(Combat{})[6], "mixed");
}

TEST(BehaviorProfiles, StoredForms) {
    EXPECT_EQ(codec::encode(Settings{}), (Bytes{0, 6, 0, 1, 0, 1}));
    EXPECT_EQ(codec::encode(Overrides{}), (Bytes{0, 0}));
    EXPECT_EQ(codec::encode(Overrides{Combat::Flanker, Idle::Lookout}), (Bytes{1, 4, 1, 2}));
    EXPECT_EQ(codec::encode(Idle::TracePlayer), (Bytes{3}));

    const Settings s{true, Combat::Watchman, Idle::TracePlayer, false, true, 65535};
    EXPECT_EQ(codec::encode(s), (Bytes{1, 5, 3, 0, 1, 0xFF, 0xFF, 0x03}));
    EXPECT_EQ(codec::decode<Settings>(codec::encode(s)).value(), s);
    const Overrides o{std::nullopt, Idle::Patrol};
    EXPECT_EQ(codec::decode<Overrides>(codec::encode(o)).value(), o);
}

TEST(BehaviorProfiles, StoredFormRefusals) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    const Case settings[] = {
        {"idle 4", {0, 6, 4, 1, 0, 1}, "Unknown variant index 4"},
        {"combat 7", {0, 7, 0, 1, 0, 1}, "Unknown variant index 7"},
        {"boolean byte 2", {0, 6, 0, 2, 0, 1}, "Invalid bool byte 2"},
        {"seed 65536", {0, 6, 0, 1, 0, 0x80, 0x80, 0x04}, "Variable-length integer exceeds 16 bits"},
        {"ends in the seed", {0, 6, 0, 1, 0, 0x80}, "Binary record ends early"},
    };
    for (const Case& c : settings) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec::decode<Settings>(c.bytes).error(), c.message);
    }
    EXPECT_EQ(codec::decode<Overrides>(Bytes{2, 0}).error(), "Invalid option byte 2");
    EXPECT_EQ(codec::decode<Overrides>(Bytes{1, 7, 0}).error(), "Unknown variant index 7");
    EXPECT_EQ(codec::decode<Overrides>(Bytes{0, 1, 4}).error(), "Unknown variant index 4");
    EXPECT_EQ(codec::decode<Idle>(Bytes{4}).error(), "Unknown variant index 4");
}

TEST(BehaviorProfiles, WritersEmitEveryKeyOnceInFieldOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const auto read = morvek_test::python_json_pairs({
        codec::to_json_text(Settings{}),
        codec::to_json_text(Settings{true, Combat::Flanker, Idle::TracePlayer, false, true, 65535}),
        codec::to_json_text(Overrides{}),
        codec::to_json_text(Overrides{Combat::Flanker, Idle::Lookout}),
    });
    EXPECT_EQ(read[0],
              R"([["enabled",false],["combat","mixed"],["idle","original"],["quick_turns",true],)"
              R"(["progression",false],["seed",1]])");
    EXPECT_EQ(read[1],
              R"([["enabled",true],["combat","flanker"],["idle","trace-player"],["quick_turns",false],)"
              R"(["progression",true],["seed",65535]])");
    EXPECT_EQ(read[2], R"([["combat",null],["idle",null]])");
    EXPECT_EQ(read[3], R"([["combat","flanker"],["idle","lookout"]])");
}

TEST(BehaviorProfiles, JsonForm) {
    morvek_test::expect_json_reads<Settings>({
        {"{}", {}},
        {"[]", {}},
        {R"({"enabled": true, "colour": 3})", {true, Combat::Mixed, Idle::Original, true, false, 1}},
        {R"({"idle": "trace-player"})", {false, Combat::Mixed, Idle::TracePlayer, true, false, 1}},
        {R"({"idle": {"patrol": null}, "combat": {"coward": null}})", {false, Combat::Coward, Idle::Patrol, true, false, 1}},
        {R"({"seed": 65535, "seed_note": {"seed": [1, 2]}})", {false, Combat::Mixed, Idle::Original, true, false, 65535}},
        {"[true]", {true, Combat::Mixed, Idle::Original, true, false, 1}},
        {R"([true, "watchman", "lookout", false, true, 0])", {true, Combat::Watchman, Idle::Lookout, false, true, 0}},
    });
    morvek_test::expect_json_refused<Settings>({
        {R"({"idle": "wander"})",
         "unknown variant `wander`, expected one of `original`, `patrol`, `lookout`, `trace-player` at line 1 column 17"},
        {R"({"combat": "Mixed"})",
         "unknown variant `Mixed`, expected one of `original`, `coward`, `reckless`, `cautious`, `flanker`, "
         "`watchman`, `mixed` at line 1 column 18"},
        {R"({"seed": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 14"},
        {R"({"seed": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 11"},
        {R"({"seed": 1.5})", "invalid type: floating point `1.5`, expected u16 at line 1 column 12"},
        {R"({"seed": 1, "seed": 2})", "duplicate field `seed` at line 1 column 18"},
        {R"({"enabled": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"([true, "mixed", "original", true, false, 1, 0])", "trailing characters at line 1 column 45"},
        {"3", "invalid type: integer `3`, expected struct Settings at line 1 column 1"},
        {"null", "invalid type: null, expected struct Settings at line 1 column 4"},
    });
}

}  // namespace
}  // namespace morvek_core::ai::profiles
