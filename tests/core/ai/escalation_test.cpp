/*
 * Checks the rules by which repeated detections raise a guard's damage. Settings hold an increment
 * and a maximum in percent, and Encounters hold one actor's detection count and a ready flag.
 * Count and settings give a bonus, and the bonus scales the damage; the tests climb that path
 * after covering the binary and JSON forms. The last test applies new settings to a running world,
 * where a change between active and inactive decides whether the counts are reset.
 */
#include "core/ai/escalation.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/ai/intelligence.h"
#include "core/roster/roster.h"
#include "tests/support/actor_world.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_core::ai::escalation {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(Escalation, StoredForms) {
    EXPECT_EQ(codec::encode(Settings{25, 100}), (Bytes{25, 100}));
    EXPECT_EQ(codec::encode(Settings{}), (Bytes{0, 100}));
    // 300 takes two bytes of seven bits each, low group first: 300 is 2 * 128 + 44, so 44 with the
    // continuation bit gives 0xAC, then comes 0x02. The bool is the last byte.
    EXPECT_EQ(codec::encode(Encounters{300, true}), (Bytes{0xAC, 0x02, 0x01}));
    EXPECT_EQ(codec::encode(Encounters{}), (Bytes{0, 1}));

    // The stored form keeps values beyond the limits that applying enforces.
    const Settings wide{1000, 65535};
    EXPECT_EQ(codec::decode<Settings>(codec::encode(wide)).value(), wide);
    const Encounters saturated{65535, false};
    EXPECT_EQ(codec::decode<Encounters>(codec::encode(saturated)).value(), saturated);
}

TEST(Escalation, StoredFormRefusals) {
    EXPECT_EQ(codec::decode<Encounters>(Bytes{0xAC, 0x02, 0x02}).error(), "Invalid bool byte 2");
    // The third group carries 4 << 14, which is 65,536, one more than 16 bits can hold.
    EXPECT_EQ(codec::decode<Encounters>(Bytes{0x80, 0x80, 0x04, 0x01}).error(),
              "Variable-length integer exceeds 16 bits");
    // The binary form needs both fields, unlike the JSON form, where a short array falls back to
    // the default maximum.
    EXPECT_EQ(codec::decode<Settings>(Bytes{25}).error(), "Binary record ends early");
}

TEST(Escalation, ResetIsANewActorsRecord) {
    Encounters e{7, false};
    e.reset();
    EXPECT_EQ(e, (Encounters{0, true}));
}

TEST(Escalation, WritersEmitEveryKeyOnceInFieldOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    // Keys are compared as ordered pairs, since a plain object would hide a repeated key or a
    // changed order.
    const auto read = morvek_test::python_json_pairs({
        codec::to_json_text(Settings{}),
        codec::to_json_text(Settings{250, 1000}),
        codec::to_json_text(Encounters{300, true}),
    });
    EXPECT_EQ(read[0], R"([["increment",0],["maximum",100]])");
    EXPECT_EQ(read[1], R"([["increment",250],["maximum",1000]])");
    EXPECT_EQ(read[2], R"([["detections",300],["ready",true]])");
}

TEST(Escalation, JsonForm) {
    // A missing key or array element takes its default, 0 for the increment and 100 for the
    // maximum, and an unknown key is skipped with its whole value.
    morvek_test::expect_json_reads<Settings>({
        {"{}", {0, 100}},
        {R"({"increment": 250, "maximum": 1000})", {250, 1000}},  // clamped only when applied
        {R"({"maximum": 0, "other": [{}]})", {0, 0}},
        {"[25]", {25, 100}},
        {"[25, 400]", {25, 400}},
    });
    // The position is part of the expected message: the duplicate is reported at the closing quote
    // of the second key, column 28, and the oversized number at its last digit, column 17.
    morvek_test::expect_json_refused<Settings>({
        {R"({"increment": 1, "increment": 1})", "duplicate field `increment` at line 1 column 28"},
        {R"({"maximum": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 17"},
        {"[1, 2, 3]", "trailing characters at line 1 column 8"},
        {R"("x")", "invalid type: string \"x\", expected struct Settings at line 1 column 3"},
    });
}

TEST(Escalation, ValidateLowersToTheLimits) {
    Settings s{150, 500};
    s.validate();
    EXPECT_EQ(s, (Settings{100, 400}));
    // Values at or under the limits stay as they are, and a maximum of 0 must survive because it
    // means inactive.
    Settings kept{100, 0};
    kept.validate();
    EXPECT_EQ(kept, (Settings{100, 0}));
}

TEST(Escalation, Activity) {
    EXPECT_FALSE(Settings{}.active());
    // Either field at 0 switches escalation off, since no bonus could result.
    EXPECT_FALSE((Settings{25, 0}.active()));
    EXPECT_TRUE((Settings{1, 1}.active()));
}

TEST(Escalation, BonusGrowsFromTheSecondFinding) {
    struct Case {
        Settings settings;
        uint16_t detections;
        uint16_t bonus;
    };
    // The bonus is (detections - 1) * increment, cut at the maximum: 3 findings at 25 give 2 * 25
    // = 50, and 9 give 200, cut to 100. Zero findings must give 0, not the product of a wrapped
    // count.
    const Case cases[] = {
        {{25, 100}, 0, 0},     {{25, 100}, 1, 0},     {{25, 100}, 2, 25},   {{25, 100}, 3, 50},
        {{25, 100}, 5, 100},   {{25, 100}, 9, 100},   {{100, 400}, 6, 400}, {{100, 400}, 700, 400},
        {{100, 400}, 3, 200},  {{250, 1000}, 3, 200},  // the increment counts as 100 unvalidated
        {{100, 1000}, 9, 400},  {{100, 65535}, 65535, 400},
        {{100, 400}, 657, 400},  // 65,600 saturates; wrapped it would be 64
        {{0, 400}, 50, 0},     {{50, 0}, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings.increment << "/" << c.settings.maximum << " after "
                                        << c.detections);
        EXPECT_EQ((Encounters{c.detections, true}.bonus(c.settings)), c.bonus);
    }
}

TEST(Escalation, ScaledDamage) {
    struct Case {
        int16_t damage;
        uint16_t bonus;
        int16_t scaled;
    };
    // Positive damage becomes damage * (100 + bonus) / 100, rounded down: 10 at 25% is 12.5, so
    // 12. The bonus counts as at most 400, so 1000% still gives 50, and larger results stop at
    // 32767: 6554 * 5 would be 32,770. Zero and negative amounts pass unchanged.
    const Case cases[] = {
        {10, 25, 12},  {7, 50, 10},         {0, 400, 0},          {0, 0, 0},        {-5, 400, -5},
        {-5, 0, -5},   {30000, 400, 32767}, {10, 1000, 50},        {10, 400, 50},    {10, 0, 10},
        {1, 99, 1},    {32767, 0, 32767},   {INT16_MIN, 65535, INT16_MIN}, {6553, 400, 32765}, {6554, 400, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.damage << " + " << c.bonus << "%");
        EXPECT_EQ(scale_damage(c.damage, c.bonus), c.scaled);
    }
}

TEST(Escalation, DamageOfAGuardsFindings) {
    const Settings s{25, 100};
    // Three findings earn 2 * 25 = 50%, so 10 becomes 15, even with the ready flag cleared.
    EXPECT_EQ((Encounters{3, false}.damage(10, s)), 15);
    EXPECT_EQ((Encounters{1, true}.damage(10, s)), 10);
    EXPECT_EQ((Encounters{9, true}.damage(-3, s)), -3);
    // The form the damage code calls gives the same arithmetic.
    for (uint16_t count : {0, 1, 2, 5, 65535})
        for (int16_t amount : {-7, 0, 10, 30000})
            EXPECT_EQ(Encounters::damage(count, amount, 25, 100), (Encounters{count, true}.damage(amount, s)));
}

TEST(Escalation, CountingSaturatesAndWaits) {
    Encounters e;
    e.count();
    EXPECT_EQ(e, (Encounters{1, false}));
    // Counting clears ready but does not look at it, so a second call still adds one. Any wait for
    // ready has to happen before the call.
    e.count();
    EXPECT_EQ(e, (Encounters{2, false}));
    Encounters full{65535, true};
    full.count();
    EXPECT_EQ(full, (Encounters{65535, false}));
}

// Three guards in the roster, one slot between them emptied.
struct Guards {
    morvek_test::ActorWorld world;
    std::vector<size_t> ids;

    Guards() {
        for (int32_t x : {0, 1000, 2000, 3000})
            ids.push_back(world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX, 0, 1000 + x}).value());
        // Applying must cope with an empty slot. The loops after this use indices 0, 1 and 3,
        // because ids[2] no longer names an actor.
        world.roster.slots[ids[2]].reset();
        // Counts of 4, 5 and 7 with ready cleared differ from a fresh record in both fields, so a
        // reset shows.
        for (size_t k : {0, 1, 3}) world.actor(ids[k]).encounters = {uint16_t(4 + k), false};
    }
    std::vector<Encounters> counts() {
        std::vector<Encounters> all;
        for (size_t k : {0, 1, 3}) all.push_back(world.actor(ids[k]).encounters);
        return all;
    }
    void apply(Settings s) {
        // Applying settings must leave the random sequence alone, or later draws in a running game
        // would shift.
        const uint64_t draws = world.random.calls;
        escalation::apply(world.intelligence, world.roster, s);
        EXPECT_EQ(world.random.calls, draws);
    }
};

TEST(Escalation, ApplyingSettingsToARunningGame) {
    const std::vector<Encounters> counted{{4, false}, {5, false}, {7, false}};
    const std::vector<Encounters> fresh(3, Encounters{});
    {
        // Off to on resets, and the stored values are clamped.
        Guards g;
        g.apply({250, 1000});
        EXPECT_EQ(g.world.intelligence.damage_escalation, (Settings{100, 400}));
        EXPECT_EQ(g.counts(), fresh);
    }
    {
        Guards g;
        // Set directly, because going through apply would be a change from off to on and reset the
        // counts.
        g.world.intelligence.damage_escalation = {25, 100};
        g.apply({25, 200});  // stays active: counts kept
        EXPECT_EQ(g.counts(), counted);
        EXPECT_EQ(g.world.intelligence.damage_escalation, (Settings{25, 200}));
        // Going from active to inactive resets as well. The maximum is stored even though the zero
        // increment disables it.
        g.apply({0, 200});  // switched off
        EXPECT_EQ(g.counts(), fresh);
        EXPECT_EQ(g.world.intelligence.damage_escalation, (Settings{0, 200}));
    }
    {
        // Off stays off: nothing reset.
        Guards g;
        g.apply({0, 300});
        // An increment of 40 with a maximum of 0 is still inactive, so this does not switch
        // escalation on.
        g.apply({40, 0});
        EXPECT_EQ(g.counts(), counted);
        EXPECT_EQ(g.world.intelligence.damage_escalation, (Settings{40, 0}));
    }
}

}  // namespace
}  // namespace morvek_core::ai::escalation
