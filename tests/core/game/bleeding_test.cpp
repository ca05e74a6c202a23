/*
 * Checks the rules of a bleeding wound: how it opens on a hit, costs health once every 30 updates,
 * and ends by running out, by a bandage or by medicine. Settings hold the rule; configure clamps
 * them and makes, keeps or drops an optional State. hit draws from the state's own random numbers
 * and starts the countdown, while latch and treat leave a request that the next tick consumes.
 * Other tests fix the stored bytes, the JSON form and the validity limits. enabled_state and
 * bleeding_state supply the usual starting points.
 */
#include "core/game/bleeding.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec.h"
#include "assets/codec_json.h"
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
    // An array fills the fields by position: enabled, chance, seconds, damage, bandages, medicine.
    // A short array leaves the rest at their defaults, so [true] equals on. The full array repeats
    // the defaults 10, 1 and 3, which is why it can be compared with some. An unknown key is
    // skipped together with its whole value.
    morvek_test::expect_json_reads<Settings>({
        {"{}", Settings{}},
        {R"({"enabled": true, "other": [1, 2]})", on},
        {R"({"medicine": false, "chance": 101, "enabled": true})", some},
        {"[true]", on},
        {"[true, 101, 10, 1, 3, false]", some},
    });
    // Reading refuses what a field's type cannot hold, not what the rule would clamp: 101 fits a
    // u16 and was accepted above, 70000 does not fit. A repeated key and a seventh array element
    // are errors too. The message and column are compared exactly.
    morvek_test::expect_json_refused<Settings>({
        {R"({"chance": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 16"},
        {R"({"enabled": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"({"seconds": 1, "seconds": 2})", "duplicate field `seconds` at line 1 column 24"},
        {"[true, 1, 2, 3, 4, false, 7]", "trailing characters at line 1 column 27"},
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
    // The six settings come first (1, 25, 10, 1, 3, 1), then bandages 2 and active 1. 3600 takes
    // two bytes, low seven bits first: 3600 = 28 * 128 + 16, so 0x90 is 16 with the continuation
    // bit and 0x1C is 28. Phase 29, seed 5, one call, held 0 and requested 1 follow. Moving or
    // adding a field shifts these bytes and the offsets 0, 5, 7 and 14 used below.
    EXPECT_EQ(bytes, (Bytes{1, 25, 10, 1, 3, 1, 2, 1, 0x90, 0x1C, 29, 5, 1, 0, 1}));
    EXPECT_EQ(codec::decode<State>(bytes).value(), s);
    morvek_test::expect_refused<State>(bytes, {{"enabled 2", 0, 2, "Invalid bool byte 2"},
                                               {"medicine 2", 5, 2, "Invalid bool byte 2"},
                                               {"active 2", 7, 2, "Invalid bool byte 2"},
                                               {"requested 2", 14, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<State>(bytes);
}

// A state as configure makes it, with the rule on.
State enabled_state(uint16_t seconds = 10, uint16_t damage = 1) {
    Settings s;
    s.enabled = true;
    // With a chance of 100 a hit opens a wound whatever number is drawn, so tests built on this
    // state do not depend on the seed.
    s.chance = 100;
    s.seconds = seconds;
    s.damage = damage;
    std::optional<State> state;
    // The optional is filled because the rule is on. With enabled false it would stay empty and
    // must not be dereferenced.
    State::configure(state, s, 1);
    return *state;
}

// The wound is opened through hit, so one number has already been drawn and remaining is seconds *
// 30, 300 by default. With seconds 0 the wound is active with remaining 0 and lasts until it is
// treated.
State bleeding_state(uint16_t seconds = 10, uint16_t damage = 1) {
    State s = enabled_state(seconds, damage);
    s.hit();
    return s;
}

// In the first row each number is one above its limit and comes down by one. The second row sits
// on the limits, and its seconds of 0 is a real setting (no time limit) that must not be raised.
TEST(BleedingSettings, ValidateLowersToTheLimits) {
    Settings s{true, 101, 121, 21, 100, false};
    s.validate();
    EXPECT_EQ(s, (Settings{true, 100, 120, 20, 99, false}));
    Settings kept{false, 100, 0, 20, 99, true};
    kept.validate();
    EXPECT_EQ(kept, (Settings{false, 100, 0, 20, 99, true}));
}

TEST(BleedingState, ConfigureMakesSeedsAndDropsTheState) {
    random::Random game(0x12345678);
    Settings s;
    s.enabled = true;
    s.chance = 250;
    s.seconds = 200;
    s.bandages = 500;
    std::optional<State> state;
    State::configure(state, s, game.seed);
    ASSERT_TRUE(state);
    EXPECT_EQ(s.chance, 100);  // the caller sees the clamped values
    EXPECT_EQ(s.seconds, 120);
    EXPECT_EQ(state->settings, s);
    EXPECT_EQ(state->bandages, 99);
    // The wound gets its own generator, seeded from the game's seed mixed with a constant. The
    // game's generator is not drawn from, so turning the rule on does not shift the game's other
    // random results.
    EXPECT_EQ(state->random, random::Random(0x12345678u ^ 0x626c6564u));
    EXPECT_EQ(state->random.calls, 0u);
    EXPECT_FALSE(state->active);
    EXPECT_TRUE(state->valid());
    EXPECT_EQ(game.calls, 0u);

    s.enabled = false;
    State::configure(state, s, game.seed);
    EXPECT_FALSE(state);
    State::configure(state, s, game.seed);  // off twice: still none
    EXPECT_FALSE(state);
}

// Configuring a running state replaces its settings but keeps bandages, phase and random numbers;
// the seed 777 passed below has no effect. The countdown restarts in full when seconds changed: 20
// gives 20 * 30 = 600 although 40 updates have passed, while an unchanged 10 leaves 260.
TEST(BleedingState, ConfigureKeepsARunningWound) {
    std::optional<State> state = bleeding_state();
    for (int i = 0; i < 40; ++i) {
        int16_t health = 100;
        state->tick(health, false, false, false);
    }
    // One bandage below the settings' stock of 3 makes a refill visible. After 40 updates, 300 -
    // 40 = 260 remain and the phase has wrapped once, to 40 - 30 = 10.
    --state->bandages;
    const State before = *state;
    ASSERT_EQ(before.remaining, 260u);
    ASSERT_EQ(before.phase, 10);

    struct Case {
        const char* what;
        std::function<void(Settings&)> change;
        uint32_t remaining;
    };
    const Case cases[] = {
        {"seconds unchanged", [](Settings& s) { s.bandages = 50; s.damage = 4; }, 260},
        {"seconds up", [](Settings& s) { s.seconds = 20; }, 600},
        {"seconds down", [](Settings& s) { s.seconds = 3; }, 90},
        {"until treated", [](Settings& s) { s.seconds = 0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<State> s = before;
        Settings settings = before.settings;
        c.change(settings);
        State::configure(s, settings, 777);
        EXPECT_EQ(s->settings, settings);
        EXPECT_EQ(s->remaining, c.remaining);
        EXPECT_EQ(s->phase, before.phase);
        EXPECT_EQ(s->bandages, before.bandages);  // neither refilled nor cut
        EXPECT_EQ(s->random, before.random);
        EXPECT_TRUE(s->active);
    }

    // A new length does not open a wound that is not bleeding.
    std::optional<State> idle = enabled_state();
    Settings longer = idle->settings;
    longer.seconds = 30;
    State::configure(idle, longer, 0);
    EXPECT_EQ(idle->remaining, 0u);
}

TEST(BleedingState, HitDrawsOnlyWithAChance) {
    State never = enabled_state();
    // Lowered after configure. A hit with no chance must not draw, or a rule that opens no wounds
    // would still move the random sequence.
    never.settings.chance = 0;
    never.hit();
    EXPECT_FALSE(never.active);
    EXPECT_EQ(never.random.calls, 0u);

    // Seed 1 draws 16838 first: 38 in a hundred.
    struct Case {
        uint16_t chance;
        bool opens;
    };
    // The wound opens when the draw's remainder by 100 is below the chance: 38 < 38 fails, 38 < 39
    // opens. Remainders end at 99, so 100 opens on any draw. A failed hit still uses up one
    // number.
    for (const Case c : {Case{38, false}, Case{39, true}, Case{100, true}}) {
        SCOPED_TRACE(c.chance);
        State s = enabled_state();
        s.random = random::Random(1);
        s.settings.chance = c.chance;
        s.hit();
        EXPECT_EQ(s.random.calls, 1u);
        EXPECT_EQ(s.active, c.opens);
        EXPECT_EQ(s.remaining, c.opens ? 300u : 0u);
    }
}

TEST(BleedingState, AWoundCostsLifeOncePerSecond) {
    // 10 s at damage 1: steps at updates 30, 60, ... 300, and the wound
    // stops at 300.
    State s = bleeding_state(10, 1);
    ASSERT_EQ(s.random.calls, 1u);
    int16_t health = 100;
    for (int update = 1; update <= 300; ++update) {
        s.tick(health, false, false, false);
        if (update == 29) {
            EXPECT_EQ(health, 100);
        }
        if (update == 30) {
            EXPECT_EQ(health, 99);
        }
        if (update == 299) {
            EXPECT_TRUE(s.active);
        }
    }
    // Update 300 is both the tenth damage step and the end of the countdown, and the step still
    // counts: health ends at 90, not 91. Stopping also clears the phase, as valid requires of an
    // idle state.
    EXPECT_EQ(health, 90);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.remaining, 0u);
    EXPECT_EQ(s.phase, 0);
    EXPECT_EQ(s.random.calls, 1u);  // ticks never draw
    EXPECT_TRUE(s.valid());
}

// hit sets remaining back to 300 but leaves the phase, so repeated hits cannot put off the next
// loss of health. The restart after update 15 moves the end to 15 + 300 = 315: still active at
// 314, stopped by one more tick.
TEST(BleedingState, ASecondHitRestartsTheCountdownNotTheRhythm) {
    State s = bleeding_state(10, 1);
    int16_t health = 100;
    for (int update = 1; update <= 15; ++update) s.tick(health, false, false, false);
    s.hit();
    EXPECT_EQ(s.random.calls, 2u);
    EXPECT_EQ(s.remaining, 300u);
    EXPECT_EQ(s.phase, 15);
    for (int update = 16; update <= 30; ++update) s.tick(health, false, false, false);
    EXPECT_EQ(health, 99);  // still at update 30
    for (int update = 31; update <= 314; ++update) s.tick(health, false, false, false);
    EXPECT_TRUE(s.active);
    s.tick(health, false, false, false);
    EXPECT_FALSE(s.active);
}

TEST(BleedingState, TickTable) {
    struct Case {
        const char* what;
        std::function<void(State&)> setup;
        int16_t health;
        bool can_treat, halted, invulnerable;
        int16_t health_after;
        bool active;
        uint32_t remaining;
        uint8_t phase;
        uint16_t bandages;
    };
    const auto bleeding = [](uint8_t phase, uint32_t remaining) {
        return [=](State& s) {
            s.active = true;
            s.phase = phase;
            s.remaining = remaining;
        };
    };
    const auto asked = [](std::function<void(State&)> then) {
        return [=](State& s) {
            then(s);
            s.requested = true;
        };
    };
    const auto nothing = [](State&) {};
    // The rows separate the outcomes of one tick. Health 0 ends the wound, and a halt freezes
    // phase and remaining. A request that can be met closes the wound for one bandage; one that
    // cannot is lost, not kept for later. Otherwise the counters move, and phase 29 wraps to 0
    // with the damage. Health stops at 1 (3 - 20 gives 1), so bleeding alone does not kill.
    const Case cases[] = {
        {"dead stops the wound", bleeding(12, 100), 0, true, false, false, 0, false, 0, 0, 3},
        {"halted stands still", asked(bleeding(29, 100)), 50, true, true, false, 50, true, 100, 29, 3},
        {"bandage", asked(bleeding(12, 100)), 50, true, false, false, 50, false, 0, 0, 2},
        {"bandage while not free", asked(bleeding(12, 100)), 50, false, false, false, 50, true, 99, 13, 3},
        {"bandage with none left", asked([](State& s) { s.active = true; s.remaining = 100; s.bandages = 0; }), 50,
         true, false, false, 50, true, 99, 1, 0},
        {"bandage without a wound", asked(nothing), 50, true, false, false, 50, false, 0, 0, 3},
        {"no wound", nothing, 50, true, false, false, 50, false, 0, 0, 3},
        {"damage step", bleeding(29, 100), 50, false, false, false, 49, true, 99, 0, 3},
        {"invulnerable", bleeding(29, 100), 50, false, false, true, 50, true, 99, 0, 3},
        {"never below 1", [](State& s) { s.active = true; s.phase = 29; s.remaining = 100; s.settings.damage = 20; },
         3, false, false, false, 1, true, 99, 0, 3},
        {"damage 0", [](State& s) { s.active = true; s.phase = 29; s.remaining = 5; s.settings.damage = 0; }, 7,
         false, false, false, 7, true, 4, 0, 3},
        {"last update", bleeding(3, 1), 50, false, false, false, 50, false, 0, 0, 3},
        {"until treated", [](State& s) { s.active = true; s.phase = 29; s.settings.seconds = 0; }, 50, false, false,
         false, 49, true, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = enabled_state();
        c.setup(s);
        int16_t health = c.health;
        s.tick(health, c.can_treat, c.halted, c.invulnerable);
        EXPECT_EQ(health, c.health_after);
        EXPECT_EQ(s.active, c.active);
        EXPECT_EQ(s.remaining, c.remaining);
        EXPECT_EQ(s.phase, c.phase);
        EXPECT_EQ(s.bandages, c.bandages);
        EXPECT_FALSE(s.requested);  // every update consumes the request
        EXPECT_EQ(s.random.calls, 0u);
    }
}

TEST(BleedingState, ValidTable) {
    struct Case {
        const char* what;
        std::function<void(State&)> change;
        bool valid;
    };
    // An idle state must have phase and remaining at 0; a bleeding one allows phases up to 29 and
    // 120 * 30 = 3600 updates. That bound is the general limit, not the state's own length: 3600
    // passes although seconds is 10 here.
    const Case cases[] = {
        {"as made", [](State&) {}, true},
        {"bleeding at the limits", [](State& s) { s.active = true; s.phase = 29; s.remaining = 3600; s.bandages = 99; }, true},
        {"disabled", [](State& s) { s.settings.enabled = false; }, false},
        {"idle with a phase", [](State& s) { s.phase = 1; }, false},
        {"idle with time left", [](State& s) { s.remaining = 1; }, false},
        {"phase 30", [](State& s) { s.active = true; s.phase = 30; }, false},
        {"3601 updates", [](State& s) { s.active = true; s.remaining = 3601; }, false},
        {"100 bandages", [](State& s) { s.bandages = 100; }, false},
        {"chance 101", [](State& s) { s.settings.chance = 101; }, false},
        {"seconds 121", [](State& s) { s.settings.seconds = 121; }, false},
        {"damage 21", [](State& s) { s.settings.damage = 21; }, false},
        {"stock 100", [](State& s) { s.settings.bandages = 100; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = enabled_state();
        c.change(s);
        EXPECT_EQ(s.valid(), c.valid);
        // A save state that holds it is read only when it is valid.
        const auto read = codec::decode<std::optional<State>>(codec::encode(std::optional<State>(s)));
        if (c.valid)
            EXPECT_EQ(read.value(), s);
        else
            EXPECT_EQ(read.error(), "Invalid bleeding state");
    }
}

TEST(BleedingState, BandageLatch) {
    struct Step {
        bool live, pressed;
        bool held, requested;
    };
    // The update after each latch consumes its request.
    const Step steps[] = {
        {true, true, true, true},     // a fresh press
        {true, true, true, false},    // held on: no second request
        {true, false, false, false},  // released
        {true, true, true, true},
        {false, true, false, false},  // not played live: nothing latched
        {true, true, true, true},     // the press counts as fresh again
    };
    State s = enabled_state();
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        s.latch(steps[i].live, steps[i].pressed);
        EXPECT_EQ(s.held, steps[i].held);
        EXPECT_EQ(s.requested, steps[i].requested);
        // Stands in for tick, which would clear the request. Without it the second step would
        // still see the first press.
        s.requested = false;
    }
    // A request waiting from the tool menu stays.
    s.requested = true;
    s.latch(true, false);
    s.latch(false, false);
    EXPECT_TRUE(s.requested);
}

// treat checks for the rule, a wound and a bandage, then only places the request. The bandage is
// spent by the tick that follows, 3 to 2, provided that tick may treat.
TEST(BleedingState, TreatAction) {
    std::optional<State> none;
    EXPECT_EQ(treat(none).error(), "Enable Player bleeding first");
    std::optional<State> idle = enabled_state();
    EXPECT_EQ(treat(idle).error(), "No bleeding to treat");
    std::optional<State> empty = bleeding_state();
    empty->bandages = 0;
    EXPECT_EQ(treat(empty).error(), "No bandages left");
    EXPECT_FALSE(empty->requested);
    std::optional<State> wound = bleeding_state();
    EXPECT_TRUE(treat(wound).ok());
    EXPECT_TRUE(wound->requested);
    int16_t health = 50;
    wound->tick(health, true, false, false);
    EXPECT_FALSE(wound->active);
    EXPECT_EQ(wound->bandages, 2);
}

TEST(BleedingState, MedicineAndDisplay) {
    State s = bleeding_state();
    // Seconds are rounded up, so 31 updates show 2 and the last 30 show 1; the display reaches 0
    // only when the wound ends.
    s.remaining = 31;
    EXPECT_EQ(s.remaining_seconds(), 2u);
    s.remaining = 30;
    EXPECT_EQ(s.remaining_seconds(), 1u);
    EXPECT_FALSE(s.until_treated());
    EXPECT_TRUE(s.shows_bandages());

    State kept = s;
    kept.settings.medicine = false;
    // With the setting off, medicine leaves the wound open. With it on, the wound closes and the
    // stock of bandages stays at 3.
    kept.apply_medicine();
    EXPECT_TRUE(kept.active);
    s.apply_medicine();
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.remaining_seconds(), 0u);
    EXPECT_EQ(s.bandages, 3);

    // An active wound with remaining 0 has no time limit. The bandage display goes by the stock,
    // so it disappears at 0 even while the wound bleeds.
    State endless = bleeding_state(0);
    EXPECT_TRUE(endless.until_treated());
    EXPECT_EQ(endless.remaining, 0u);
    endless.bandages = 0;
    EXPECT_FALSE(endless.shows_bandages());
}

TEST(BleedingState, JsonKeysInDeclarationOrder) {
    const codec::Json j = codec::to_json(bleeding_state());
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"settings", "bandages", "active", "remaining", "phase", "random",
                                              "held", "requested"}));
    EXPECT_EQ(j["settings"]["chance"], 100);
}

}  // namespace
}  // namespace morvek_core::game::bleeding
