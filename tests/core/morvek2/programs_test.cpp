/*
 * Checks how Behavior::assign turns a 16-bit layout code into four programs, for idle, suspicious,
 * combat and searching, one hex digit each from the lowest up. Area and difficulty may then swap
 * the idle program, in some cases after a random draw, while layout_idle keeps what the code said.
 * The tests also compare the number of draws and the flag that outlives a later assignment.
 */
#include "core/morvek2/ai/programs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/ai/behavior.h"

namespace morvek_core::morvek2::ai {
namespace {

TEST(Morvek2Programs, AssignedFromLayoutCodes) {
    // Every row starts from a behaviour whose programs are all set, so a
    // field that is kept shows.
    const Programs before{Program::Patrol, Program::Investigate, Program::Flank, Program::WaitForTarget};
    struct Case {
        std::string name;
        uint16_t code;
        uint64_t area;
        uint8_t difficulty;
        uint32_t seed;
        Programs programs;
        std::optional<bool> answer;  // none: the row fails with `error`
        Program layout_idle;
        uint64_t draws;
        std::string error = {};
    };
    using P = Program;
    // 0x2113 reads as idle 3, suspicious 1, combat 1, searching 2. The short form depends on the
    // code: 0x0002 sets the idle program and keeps the rest, while 0x0003 also sets the other
    // three to Disabled. An error shows the digit in its place, so 0x7F13 stops at the combat
    // digit and reports 0xf00.
    const std::vector<Case> cases = {
        {"0 sets the idle program only", 0x0000, 9, 3, 3, {P::Disabled, P::Investigate, P::Flank, P::WaitForTarget},
         false, P::Disabled, 0},
        {"2 sets the idle program only", 0x0002, 9, 3, 3, {P::PlayerTwo, P::Investigate, P::Flank, P::WaitForTarget},
         false, P::PlayerTwo, 0},
        {"3 is four fields", 0x0003, 20, 3, 3, {P::LookAround, P::Disabled, P::Disabled, P::Disabled}, true,
         P::LookAround, 0},
        {"every field", 0x2113, 1, 2, 3, {P::LookAround, P::Watch, P::Combat, P::Pursue}, true, P::LookAround, 0},
        {"unknown idle field", 0x0007, 1, 2, 3, before, std::nullopt, P::Disabled, 0, "Unknown Morvek 2 AI program 0x7"},
        {"unknown suspicious field", 0x0033, 1, 2, 3, before, std::nullopt, P::Disabled, 0,
         "Unknown Morvek 2 AI program 0x30"},
        {"unknown combat field, the first error", 0x7F13, 1, 2, 3, before, std::nullopt, P::Disabled, 0,
         "Unknown Morvek 2 AI program 0xf00"},
        {"unknown searching field", 0x3113, 1, 2, 3, before, std::nullopt, P::Disabled, 0,
         "Unknown Morvek 2 AI program 0x3000"},
        {"difficulty 3 puts a watcher to sleep on bit 16", 0x1013, 9, 3, 3,
         {P::Sleep, P::Watch, P::Disabled, P::WaitForTarget}, true, P::LookAround, 1},
        {"difficulty 3 leaves a watcher awake without bit 16", 0x0003, 19, 3, 2,
         {P::LookAround, P::Disabled, P::Disabled, P::Disabled}, true, P::LookAround, 1},
        {"difficulty 3 never draws for a sleeper", 0x0006, 9, 3, 3, {P::Sleep, P::Disabled, P::Disabled, P::Disabled},
         true, P::Sleep, 0},
        {"difficulty 1 wakes a sleeper, the layout keeps Sleep", 0x0026, 2, 1, 3,
         {P::LookAround, P::Investigate, P::Disabled, P::Disabled}, true, P::Sleep, 0},
        {"difficulty 2 changes nothing", 0x0003, 9, 2, 3, {P::LookAround, P::Disabled, P::Disabled, P::Disabled},
         true, P::LookAround, 0},
        {"area 20 changes nothing", 0x0006, 20, 1, 3, {P::Sleep, P::Disabled, P::Disabled, P::Disabled}, true,
         P::Sleep, 0},
        {"area 17 changes nothing", 0x0003, 17, 3, 3, {P::LookAround, P::Disabled, P::Disabled, P::Disabled}, true,
         P::LookAround, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        behavior::Behavior behavior;
        behavior.programs = before;
        // The first draw has bit 16 set from seed 3 and clear from seed 2, which is what the two
        // rows with one draw rely on.
        random::Random random(c.seed);
        const Result<bool> answer = behavior.assign(c.code, c.area, c.difficulty, random);
        if (c.answer) {
            ASSERT_TRUE(answer.ok()) << answer.error();
            EXPECT_EQ(answer.value(), *c.answer);
        } else {
            EXPECT_EQ(answer.error(), c.error);
        }
        EXPECT_EQ(behavior.programs, c.programs);
        EXPECT_EQ(behavior.layout_idle, c.layout_idle);
        // Equal to the answer only because each row has a fresh behaviour. After a failing code
        // the flag and layout_idle are still at their defaults.
        EXPECT_EQ(behavior.has_suspicious_program, c.answer.value_or(false));
        // An extra draw would shift the later results of the same generator, even where the
        // programs come out right.
        EXPECT_EQ(random.calls, c.draws);
    }
}

TEST(Morvek2Programs, AFourFieldCodeIsRememberedAcrossLaterAssignments) {
    behavior::Behavior behavior;
    random::Random random(1);
    // The idle digit of 0x0110 is 0, but the digits above it make this a four-field code, so the
    // answer is true. 0x0001 then sets PlayerOne alone and answers false without clearing the
    // flag.
    ASSERT_TRUE(behavior.assign(0x0110, 1, 2, random).value());
    EXPECT_FALSE(behavior.assign(0x0001, 1, 2, random).value());
    EXPECT_TRUE(behavior.has_suspicious_program);
    EXPECT_EQ(behavior.programs, (Programs{Program::PlayerOne, Program::Watch, Program::Combat, Program::Disabled}));
    // A failing code touches nothing.
    const behavior::Behavior kept = behavior;
    EXPECT_FALSE(behavior.assign(0x0009, 1, 2, random).ok());
    EXPECT_EQ(behavior, kept);
}

}  // namespace
}  // namespace morvek_core::morvek2::ai
