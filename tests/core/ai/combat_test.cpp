#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/ai/controller.h"
#include "core/ai/intelligence.h"
#include "core/items/kind.h"
#include "core/roster/roster.h"
#include "tests/support/actor_world.h"

namespace morvek_core::ai {
namespace {

namespace t = morvek_test;
namespace button = actor::button;
using actor::state::State;
using morvek_assets::Result;
using Post = t::GuardPost;

constexpr uint16_t kSlashAndGuard = button::kSquare | button::kCircle;

uint16_t mask_of(Result<uint16_t> r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? *r : 0xFFFF;
}

// A guard of the combat program, in stance, facing its target at a distance.
struct Fighter {
    Post p;
    explicit Fighter(uint16_t word, int32_t distance = 1999, int16_t angle = 0) : p(word) {
        p.g().status = State::Engage;
        p.g().motion.clip = 0;
        p.world.intelligence.sight.distance = distance;
        p.world.intelligence.sight.angle = angle;
    }
    void set_style(uint16_t style) {
        p.world.assets.characters[p.g().definition].parameters[0] = int16_t(style);
    }
    template <class F>
    uint16_t run(F&& f, int32_t clock) {
        return mask_of(p.world.with_controller(p.guard, 0, [&](Controller& c) {
            c.clock = clock;
            return f(c);
        }));
    }
    uint16_t program(int32_t clock) {
        return run([](Controller& c) { return c.combat_program(); }, clock);
    }
};

TEST(CombatPrograms, ChaseStrikesCloseWhenTheClockAllowsAndWaits) {
    for (const Difficulty difficulty : {Difficulty::Easy, Difficulty::Normal, Difficulty::Hard}) {
        Fighter f(0x4444);  // Chase
        f.p.world.intelligence.difficulty = difficulty;
        const int32_t d = int32_t(difficulty);
        const int32_t clock = 1000;
        EXPECT_EQ(f.program(clock), kSlashAndGuard);
        EXPECT_EQ(f.p.world.intelligence.attack_clock, clock + 30 - 10 * d);
        EXPECT_EQ(f.p.g().attack_clock, clock + 30 - 10 * d);
        // At once again: the attack choice of the class answers instead.
        const int32_t before = f.p.world.intelligence.attack_clock;
        (void)f.program(clock + 1);
        EXPECT_EQ(f.p.world.intelligence.attack_clock, before);
    }
}

TEST(CombatPrograms, ChaseByDistance) {
    struct Row {
        int32_t distance;
        uint16_t mask;
    };
    const Row rows[] = {{1999, kSlashAndGuard}, {2000, button::kSquare}, {3000, button::kSquare}, {4001, 0x1234}};
    for (const Row& row : rows) {
        Fighter f(0x4444, row.distance);
        f.p.g().pad.held = 0x1234;
        EXPECT_EQ(f.program(1000), row.mask) << row.distance;
    }
}

TEST(CombatPrograms, RangedClassSnapsOntoItsTargetAndFires) {
    Fighter f(0x4544, 2000, 150);  // Point... run the class choice directly
    f.set_style(0x30);
    f.p.g().motion.action = 0x0501;
    const int16_t yaw = f.p.g().rotation[1];
    EXPECT_EQ(f.run([](Controller& c) { return c.attack_class(); }, 10), button::kSquare);
    EXPECT_EQ(f.p.g().rotation[1], int16_t(yaw + 150));

    // Out of line: no shot, no turn.
    Fighter g(0x4544, 2000, 200);
    g.set_style(0x30);
    g.p.g().motion.action = 0x0501;
    const int16_t still = g.p.g().rotation[1];
    EXPECT_NE(g.run([](Controller& c) { return c.attack_class(); }, 10) & button::kSquare, button::kSquare);
    EXPECT_EQ(g.p.g().rotation[1], still);
}

TEST(CombatPrograms, InvalidWeaponClass) {
    Fighter f(0x4944);  // FirstAttack
    f.set_style(64);
    for (auto run : {+[](Controller& c) { return c.first_attack(); }, +[](Controller& c) { return c.attack_class(); }}) {
        const auto r = f.p.world.with_controller(f.p.guard, 0, run);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Invalid AI weapon class");
    }
}

TEST(CombatPrograms, FirstAttackStrikesWithinTheReachOfItsClass) {
    struct Row {
        uint16_t style;
        int32_t distance;
        bool strikes;
    };
    const Row rows[] = {{0x00, 1999, true}, {0x00, 2000, false}, {0x10, 2999, true}, {0x20, 4000, false},
                        {0x30, 19999, true}};
    for (const Row& row : rows) {
        Fighter f(0x4944, row.distance);
        f.set_style(row.style);
        uint16_t attribute = 0;
        const uint16_t m = f.run(
            [&](Controller& c) {
                auto r = c.first_attack();
                attribute = c.attribute;
                return r;
            },
            10);
        EXPECT_EQ((m & button::kSquare) != 0, row.strikes) << row.style << " " << row.distance;
        EXPECT_EQ((attribute & actor::kAlarm) != 0, row.strikes);
    }
}

TEST(CombatPrograms, EscapeTurnsAwayAndHoldsItsTurn) {
    struct Row {
        int16_t angle;
        uint16_t mask;
    };
    const Row rows[] = {{-1000, button::kUp | button::kRight}, {-999, button::kRight | button::kDown},
                        {-1, button::kRight | button::kDown},  {0, button::kDown},
                        {1, button::kDown | button::kLeft},    {999, button::kDown | button::kLeft},
                        {1000, button::kUp | button::kLeft}};
    for (const Row& row : rows) {
        Fighter f(0x4644, 20000, row.angle);
        EXPECT_EQ(f.program(10), row.mask) << row.angle;
    }
    Fighter f(0x4644, 20000, 1001);
    f.p.g().attribute |= kHoldGround;
    uint16_t ignored = f.run([](Controller& c) {
        c.attribute |= kHoldGround;
        return c.escape();
    }, 10);
    (void)ignored;
    EXPECT_EQ(f.p.g().pad.hold_counter, (uint32_t(button::kRight) << 16) | uint32_t(1000 / t::kTurnStep));
    f.p.g().pad.hold_counter = 0;
    f.p.world.assets.characters[f.p.g().definition].parameters[1] = 0;
    const auto r = f.p.world.with_controller(f.p.guard, 0, [](Controller& c) {
        c.attribute |= kHoldGround;
        return c.escape();
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Zero AI turn speed");
}

TEST(CombatPrograms, HitAwayTurnsToTheClassChoiceBeyond4000) {
    Fighter f(0x4844, 4001);
    (void)f.program(10);
    EXPECT_EQ(f.p.g().brain.flag, 1);
    Fighter g(0x4844, 4000);
    (void)g.program(10);
    EXPECT_EQ(g.p.g().brain.flag, 0);
}

TEST(CombatProfiles, MixedStaysWithAnActorWithoutDraws) {
    Fighter f(0x4444);
    auto& settings = f.p.world.intelligence.behavior_profiles;
    settings.enabled = true;
    settings.combat = profiles::Combat::Mixed;
    std::optional<profiles::Combat> first;
    const uint64_t before = f.p.world.random.calls;
    for (int i = 0; i < 3; ++i) {
        const auto p = *f.p.world.with_controller(f.p.guard, 0, [](Controller& c) {
            return Result<std::optional<profiles::Combat>>(c.combat_profile());
        });
        ASSERT_TRUE(p.has_value());
        if (!first) first = p;
        EXPECT_EQ(p, first);
    }
    EXPECT_EQ(f.p.world.random.calls, before);
    EXPECT_NE(*first, profiles::Combat::Mixed);
    // Original is no profile; disabled settings give none.
    settings.combat = profiles::Combat::Original;
    EXPECT_FALSE(*f.p.world.with_controller(f.p.guard, 0, [](Controller& c) {
        return Result<std::optional<profiles::Combat>>(c.combat_profile());
    }));
}

TEST(CombatProfiles, WatchmanBelowAThirdIsCautious) {
    auto run = [](profiles::Combat profile, int16_t health, int32_t clock) {
        Fighter f(0x4444, 2500, 0);
        auto& settings = f.p.world.intelligence.behavior_profiles;
        settings.enabled = true;
        settings.combat = profile;
        f.p.g().health = health;
        f.p.g().max_health = 400;
        const uint16_t m = f.program(clock);
        return std::pair{m, f.p.world.random.calls};
    };
    for (int32_t clock = 0; clock < 90; clock += 7) {
        EXPECT_EQ(run(profiles::Combat::Watchman, 100, clock), run(profiles::Combat::Cautious, 100, clock)) << clock;
        EXPECT_EQ(run(profiles::Combat::Watchman, 134, clock), run(profiles::Combat::Flanker, 134, clock)) << clock;
    }
}

TEST(CombatItems, MedicineBelowAThirdOfHealth) {
    for (const int16_t health : {19, 20}) {
        Fighter f(0x4644, 20000, 0);
        f.p.g().max_health = 60;
        f.p.g().health = health;
        f.p.g().inventory[size_t(items::kind::Kind::Medicine)] = 2;
        ASSERT_TRUE(f.p.world.with_controller(f.p.guard, 0, [](Controller& c) { return c.item(); }).ok());
        // The request takes one from the guard below a third only.
        EXPECT_EQ(f.p.g().inventory[size_t(items::kind::Kind::Medicine)], health < 20 ? 1 : 2) << health;
    }
}

TEST(CombatItems, NothingWhileAProfileSteers) {
    Fighter f(0x4644, 20000, 0);
    f.p.world.intelligence.behavior_profiles.enabled = true;
    f.p.world.intelligence.behavior_profiles.combat = profiles::Combat::Reckless;
    f.p.g().max_health = 60;
    f.p.g().health = 1;
    f.p.g().inventory[size_t(items::kind::Kind::Medicine)] = 2;
    ASSERT_TRUE(f.p.world.with_controller(f.p.guard, 0, [](Controller& c) { return c.item(); }).ok());
    EXPECT_EQ(f.p.g().inventory[size_t(items::kind::Kind::Medicine)], 2);
}

TEST(CombatPrograms, StaggerRecoveryBacksOffOnItsDraw) {
    for (const Difficulty difficulty : {Difficulty::Easy, Difficulty::Hard}) {
        int backs = 0;
        const int trials = 400;
        for (int i = 0; i < trials; ++i) {
            Fighter f(0x4444);
            f.p.world.intelligence.difficulty = difficulty;
            f.p.world.random.seed = uint32_t(i * 7919 + 1);
            f.p.g().motion.action = 0x0500;
            const auto r = *f.p.world.with_controller(f.p.guard, 0, [](Controller& c) { return c.recovery(2000, 1000); });
            ASSERT_TRUE(r.has_value());
            if (*r == button::kDown) ++backs;
        }
        // Down unless r mod (4 - d) = 0: 3 in 4 on Easy, 1 in 2 on Hard.
        const double share = double(backs) / trials;
        EXPECT_NEAR(share, difficulty == Difficulty::Easy ? 0.75 : 0.5, 0.08);
    }
}

}  // namespace
}  // namespace morvek_core::ai
