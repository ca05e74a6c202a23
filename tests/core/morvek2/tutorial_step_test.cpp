/*
 * Drives the tutorial state machine one frame at a time and checks when a lesson advances, when a
 * course is entered or left, and when narration is requested. A test describes the player as a
 * Frame, which is turned into an actor and an Input for State::step; the returned Output holds
 * that frame's events, while the State carries lesson, cue and counters to the next frame. Order
 * matters throughout: entering a course takes one frame, the lesson's cue is requested on the
 * following one, and some rules start counting only after that.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/tutorial.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::tutorial {
namespace {

// Used both as the actor's height and as the terrain height of a player on the ground, so the two
// are equal unless a frame is airborne.
constexpr int16_t kStanding = 1700;

// One frame of the player as the world would report it; positions in world
// units.
struct Frame {
    int32_t x = 0, y = 0, z = 0;
    int16_t action = 0;
    int16_t frame = 0;
    int16_t clip = 0;
    uint8_t active = 0;
    // Empty means no item is selected, which differs from item 0: rule 9 reacts to item 0 itself.
    std::optional<uint8_t> selected{};
    int16_t command = 0;
    // Narration counts as finished unless a frame says otherwise, so rules that wait for the
    // talking to end are not held up by default.
    bool finished = true;
    size_t dead = 0;
    bool airborne = false;
    int16_t death = 0;
};

// The floor is placed at the player's own y, so a change of y means another floor level and not a
// jump. Being airborne is expressed by the terrain height alone, 1900 against a body height of
// 1700.
actor::Actor player_at(const Frame& f) {
    actor::Actor a;
    a.position = {f.x, f.y, f.z};
    a.dimensions = {400, kStanding};
    a.terrain.floor = f.y;
    a.terrain.height = f.airborne ? kStanding + 200 : kStanding;
    a.motion.action = f.action;
    a.motion.frame = f.frame;
    // The rules see a dying player through the motion's loop counter, so a nonzero death value has
    // to arrive here.
    a.motion.loops = f.death;
    a.inventory.active = inventory::Item{f.active};
    a.inventory.selected = f.selected ? std::optional(inventory::Item{*f.selected}) : std::nullopt;
    return a;
}

// The actor is built anew for each frame, so whatever one frame passes on to the next must be held
// in the State.
Output step(State& state, const Tutorial& course, const Frame& f) {
    const actor::Actor a = player_at(f);
    return state.step(course, Input{.player = a,
                                    .targets_dead = f.dead,
                                    .clip_length = f.clip,
                                    .command = f.command,
                                    .narration_finished = f.finished});
}

// A state inside course 0 at `lesson`, its narration already requested.
State at_lesson(const Tutorial& course, size_t lesson, int16_t count = 0) {
    // With the cue already equal to the lesson's own, the next step does not take the requesting
    // path, which would clear the count given here and make rules 7 and 10 skip a frame.
    return State{.zone = 0, .lesson = lesson, .narration = course.lessons[lesson].cue, .count = count};
}

// In course 0's rectangle, away from every area.
Frame in_course() { return Frame{.x = 8000, .z = -8000}; }

struct Case {
    std::string name;
    size_t lesson;
    std::vector<Frame> frames;
    // Counted from 0; empty means that none of the frames may advance the lesson.
    std::optional<size_t> advanced_on;  // index of the frame that meets the rule
};

TEST(Morvek2TrainingStep, RulesAdvanceOnTheirFrame) {
    const Tutorial course = morvek_test::training_course();
    // Starts from a spot inside the course but away from the areas, so that a case differs from a
    // neutral frame just in the fields it changes.
    const auto with = [](auto change) {
        Frame f = in_course();
        change(f);
        return f;
    };
    // Rule 4: clip of 30 frames, two thirds at frame 20; motions 0x1FE..0x201.
    const Frame throw4 = with([](Frame& f) { f.action = 0x200, f.frame = 20, f.clip = 30; });
    // Two thirds of 30 is 20, so frame 19 is one short and must not count.
    const Frame early4 = with([](Frame& f) { f.action = 0x200, f.frame = 19, f.clip = 30; });
    const Frame out_of_range4 = with([](Frame& f) { f.action = 0x202, f.frame = 20, f.clip = 30; });
    const Frame below4 = with([](Frame& f) { f.action = 0x1FD, f.frame = 20, f.clip = 30; });
    // The motion and the frame would both qualify here; the nonzero death value is what keeps it
    // from counting.
    const Frame dying4 = with([](Frame& f) { f.action = 0x1FE, f.frame = 20, f.clip = 30, f.death = 1; });
    const Frame code = in_course();
    // Captures the code by value, since the outer lambda hands it on to an inner one that edits
    // the frame.
    const auto command = [&](int16_t c) { return with([c](Frame& f) { f.command = c; }); };
    const auto select = [&](uint8_t item) { return with([item](Frame& f) { f.selected = item; }); };
    // In the rule 4 case the counted throws are frames 0, 5 and 7, so the lesson advances on 7;
    // the rejected frames between them neither add to the count nor clear it. In the rule 9 cases
    // item 0 has to come before item 4, and selecting item 3 or nothing in between does not undo
    // it. In the rule 10 case code 6 arrives on frame 1 while the narration still runs, is
    // remembered, and takes effect on frame 3 when the talking has ended.
    const std::vector<Case> cases = {
        {"rule 1 in its area on the ground", 1,
         {with([](Frame& f) { f.x = 5000, f.z = 5000, f.airborne = true; }),
          with([](Frame& f) { f.x = 6999, f.z = 4000; })},
         1},
        {"rule 1 at the area's edge is outside", 1, {with([](Frame& f) { f.x = 7000, f.z = 5000; })}, std::nullopt},
        {"rule 1 on another floor level", 1, {with([](Frame& f) { f.x = 5000, f.y = 1000, f.z = 5000; })},
         std::nullopt},
        {"rule 2 in the next lesson's area", 2,
         {with([](Frame& f) { f.x = 5000, f.z = 5000; }), with([](Frame& f) { f.x = -5000, f.z = 5000; })}, 1},
        {"rule 3 needs its own motion", 3,
         {with([](Frame& f) { f.action = 0x201, f.frame = 20, f.clip = 30; }),
          with([](Frame& f) { f.action = 0x200, f.frame = 20, f.clip = 30; })},
         1},
        {"rule 4 with count 3 needs three frames at two thirds", 4,
         {throw4, early4, out_of_range4, below4, dying4, throw4, early4, throw4}, 7},
        {"rule 5 with two targets down", 5,
         {with([](Frame& f) { f.dead = 1; }), with([](Frame& f) { f.dead = 2; })}, 1},
        {"rule 7 sequence 0, 9, 11", 7, {command(0), command(9), command(11)}, 2},
        {"rule 7 sequence 0, 10, 12", 7, {command(0), command(10), command(12)}, 2},
        {"rule 7 sequence 0, 9, 12 does not", 7, {command(0), command(9), command(12), command(12)}, std::nullopt},
        {"rule 8 leaving the held motions", 8,
         {with([](Frame& f) { f.action = 0x530; }), with([](Frame& f) { f.action = 0x537; }),
          with([](Frame& f) { f.action = 0x538; })},
         2},
        {"rule 9 item 4 first does not", 9, {select(4), select(2), select(4)}, std::nullopt},
        {"rule 9 item 0 then item 4", 9, {select(4), select(0), select(3), select(4)}, 3},
        {"rule 9 with nothing selected", 9, {select(0), code, select(4)}, 2},
        {"rule 10 code 6 then done talking", 10,
         {with([](Frame& f) { f.finished = false; }), with([](Frame& f) { f.command = 6, f.finished = false; }),
          with([](Frame& f) { f.finished = false; }), code},
         3},
        {"rule 10 talking done without code 6", 10, {code, code}, std::nullopt},
        {"rule 0 never", 26, {code, command(6), select(0), select(4)}, std::nullopt},
    };
    for (const Case& c : cases) {
        State state = at_lesson(course, c.lesson);
        std::optional<size_t> advanced;
        // Stops at the first lesson change, so later frames cannot carry the state past the lesson
        // under test.
        for (size_t i = 0; i < c.frames.size() && !advanced; ++i) {
            step(state, course, c.frames[i]);
            if (state.lesson != c.lesson) advanced = i;
        }
        EXPECT_EQ(advanced, c.advanced_on) << c.name;
        if (advanced) {
            // An advance moves on by exactly one lesson, even if the same frame might also satisfy
            // the next rule.
            EXPECT_EQ(state.lesson, c.lesson + 1) << c.name;
        }
    }
}

TEST(Morvek2TrainingStep, EnteringACourseStartsItsEntryLessonOnly) {
    const Tutorial course = morvek_test::training_course();
    struct Entry {
        Frame at;
        std::optional<size_t> course;
    };
    const std::vector<Entry> entries = {
        {Frame{.x = 1000}, 0},                         // both entry areas: the lower course
        {Frame{.x = 4000}, 1},                         // course 1's alone
        {Frame{.x = -30000, .y = 2000, .z = 10000}, 2},
        {Frame{.x = 2000, .y = -1000, .z = 50000}, 3},
        {Frame{.x = -30000, .z = 10000}, std::nullopt},  // another floor level
        {Frame{.x = 9000, .z = 9000}, std::nullopt},
    };
    for (const Entry& e : entries) {
        // No lesson is set, so the player is outside a course. The other fields hold leftovers to
        // show whether a step touches them.
        State state{.zone = 2, .narration = 23, .count = 5, .previous = 9};
        const Output out = step(state, course, e.at);
        EXPECT_EQ(out.entered, e.course) << e.at.x;
        EXPECT_FALSE(out.narration) << e.at.x;  // nothing else that frame
        if (!e.course) {
            // A frame that enters nothing must leave even the stale values as they were.
            EXPECT_EQ(state, (State{.zone = 2, .narration = 23, .count = 5, .previous = 9})) << e.at.x;
            continue;
        }
        EXPECT_EQ(state.zone, *e.course);
        // Lessons of the courses share one list, so entering a course sets an index into that list
        // and not 0.
        EXPECT_EQ(state.lesson, morvek_test::kTrainingCourseStarts[*e.course]);
        // Clearing the old cue is what makes the next step see a difference and request the entry
        // lesson's narration.
        EXPECT_EQ(state.narration, std::nullopt);
        // The next frame requests the entry lesson's cue.
        const size_t entry = *state.lesson;
        const Output next = step(state, course, e.at);
        EXPECT_EQ(next.narration, course.lessons[entry].cue);
        EXPECT_TRUE(next.fresh);
    }
}

TEST(Morvek2TrainingStep, AreaCoordinatesTruncateTowardZero) {
    // Positions are divided by 1000 with truncation, so -999 becomes 0 and -1999 becomes -1, both
    // still in course 0's entry, while -2000 becomes -2 and falls outside. At the other end 5999
    // becomes 5, inside course 1's entry, and 6000 becomes 6, which is centre plus radius and
    // already excluded. 65,536,000 becomes 65,536, whose low 16 bits are 0.
    const Tutorial course = morvek_test::training_course();
    // Course 1's entry spans x 1..5 in area units (centre 3, radius 3).
    const std::vector<std::pair<int32_t, std::optional<size_t>>> xs = {
        {999, 0}, {-999, 0}, {-1000, 0}, {-1999, 0}, {-2000, std::nullopt}, {5999, 1}, {6000, std::nullopt},
        // Taken as 16 bits: 65,536,000 is area x 0 again.
        {65536000, 0}};
    for (const auto& [x, entered] : xs) {
        State state;
        EXPECT_EQ(step(state, course, Frame{.x = x}).entered, entered) << x;
    }
    // y is an exact level: -999 divides to 0, -1,000 to -1 (course 3's entry).
    for (const auto& [y, entered] : std::vector<std::pair<int32_t, std::optional<size_t>>>{
             {-999, std::nullopt}, {-1000, 3}, {-1999, 3}, {-2000, std::nullopt}}) {
        State state;
        EXPECT_EQ(step(state, course, Frame{.x = 2000, .y = y, .z = 50000}).entered, entered) << y;
    }
}

TEST(Morvek2TrainingStep, LeavingTheRectangleDropsTheLesson) {
    const Tutorial course = morvek_test::training_course();
    // Starts in the middle of a lesson with progress counted, so leaving has something to drop.
    State state = at_lesson(course, 4, 2);
    // x max is 10: 10,999 is still inside, 11,000 is outside.
    EXPECT_EQ(step(state, course, Frame{.x = 10999}), Output{});
    EXPECT_EQ(state.lesson, 4u);
    EXPECT_EQ(step(state, course, Frame{.x = 11000}), Output{});
    EXPECT_EQ(state.lesson, std::nullopt);
    EXPECT_EQ(state.narration, std::nullopt);
    // Back inside the rectangle but outside every entry area: still outside.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(step(state, course, in_course()), Output{});
        EXPECT_EQ(state.lesson, std::nullopt);
    }
    // The entry area starts the course again at its first lesson.
    EXPECT_EQ(step(state, course, Frame{}).entered, 0u);
    EXPECT_EQ(state.lesson, 0u);
}

TEST(Morvek2TrainingStep, EachLessonRequestsItsNarrationOnce) {
    const Tutorial course = morvek_test::training_course();
    State state = at_lesson(course, 5);
    // A cue that is not lesson 5's forces a new request, and the count of 7 must be cleared along
    // with it.
    state.narration = 99;
    state.count = 7;
    // Rule 5 is checked on the frame its narration is requested.
    Output out = step(state, course, Frame{.x = 8000, .z = -8000, .dead = 3});
    EXPECT_EQ(out, (Output{.narration = course.lessons[5].cue, .fresh = true, .targets_down = true}));
    EXPECT_EQ(state.count, 0);
    EXPECT_EQ(state.lesson, 6u);
    // The previous step moved to lesson 6, whose cue differs from the stored one, so this step
    // requests it. From then on the stored cue matches and the idle frames return an empty Output.
    out = step(state, course, in_course());
    EXPECT_EQ(out, (Output{.narration = course.lessons[6].cue, .fresh = true}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(state, course, in_course()), Output{}) << i;
    EXPECT_EQ(state.narration, course.lessons[6].cue);
}

TEST(Morvek2TrainingStep, ASharedCueKeepsTheCounters) {
    const Tutorial course = morvek_test::training_course();
    ASSERT_EQ(course.lessons[3].cue, course.lessons[4].cue);
    // Rule 3 counts its own motion at two thirds; lesson 4 carries the count
    // on, needing two more frames for its three.
    State state = at_lesson(course, 3);
    Frame f = in_course();
    // The motion 0x200 at frame 20 of 30 satisfies both rule 3 and rule 4, so the same frame can
    // serve both lessons.
    f.action = 0x200, f.frame = 20, f.clip = 30;
    EXPECT_EQ(step(state, course, f), Output{});
    EXPECT_EQ(state.lesson, 4u);
    EXPECT_EQ(state.count, 1);
    // The count goes from 1 to 2 and then 3, which completes lesson 4. It stays 3 until a step
    // requests a different cue.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(step(state, course, f), Output{}) << i;
    EXPECT_EQ(state.lesson, 5u);
    EXPECT_EQ(state.count, 3);
    // A lesson of another cue starts its count again.
    EXPECT_TRUE(step(state, course, in_course()).fresh);
    EXPECT_EQ(state.count, 0);
}

TEST(Morvek2TrainingStep, TheThrowReminderFollowsCountedFramesOnceTalkingIsDone) {
    const Tutorial course = morvek_test::training_course();
    // Rule 6: motion 0x803 with item 4 in use at half the clip (30 frames: 15).
    const auto throwing = [](int16_t frame, bool finished, uint8_t item = 4) {
        Frame f = in_course();
        f.action = 0x803, f.frame = frame, f.clip = 30, f.active = item, f.finished = finished;
        return f;
    };
    struct Row {
        Frame frame;
        std::optional<uint16_t> narration;
        int16_t count;
    };
    // Rule 6 matches the halfway frame exactly: 14 and 16 are both ignored, as is 15 with item 5.
    // The first counted frame gives no reminder because the narration still runs; the second,
    // after it has ended, does.
    const std::vector<Row> rows = {
        {throwing(15, false), std::nullopt, 1},  // counted, still talking
        {throwing(14, true), std::nullopt, 1},   // not counted
        {throwing(15, true, 5), std::nullopt, 1},
        {throwing(15, true), morvek_test::kTrainingReminder, 2},
        {throwing(16, true), std::nullopt, 2},
    };
    State state = at_lesson(course, 6);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Output out = step(state, course, rows[i].frame);
        EXPECT_EQ(out.narration, rows[i].narration) << i;
        EXPECT_FALSE(out.fresh) << i;
        EXPECT_EQ(state.count, rows[i].count) << i;
        EXPECT_EQ(state.narration, course.lessons[6].cue) << i;  // the reminder is not the lesson's cue
    }
    // The third counted frame meets the count: no reminder.
    EXPECT_EQ(step(state, course, throwing(15, true)).narration, std::nullopt);
    // The count reaches three on this frame, and advancing takes precedence over repeating the
    // reminder.
    EXPECT_EQ(state.lesson, 7u);
}

TEST(Morvek2TrainingStep, WaitingRulesStartAfterTheirNarrationIsRequested) {
    const Tutorial course = morvek_test::training_course();
    // Rule 10 armed on the frame its narration is requested does not count it.
    State state = at_lesson(course, 10);
    // Undoes the cue that at_lesson stored, so that the next step is the one requesting it.
    state.narration.reset();
    Frame f = in_course();
    f.command = 6;
    EXPECT_TRUE(step(state, course, f).fresh);
    EXPECT_EQ(state.count, 0);
    // Narration is finished on this frame, so the lesson would advance here if code 6 had been
    // remembered from the frame before.
    f.command = 0;
    step(state, course, f);
    EXPECT_EQ(state.lesson, 10u);
    // Rule 7 leaves `previous` alone on that frame too.
    state = at_lesson(course, 7);
    state.narration.reset();
    // Code 9 after 0 is the first half of rule 7's sequence. If the rule ran on the requesting
    // frame, the stored code or the count would change.
    state.previous = 0;
    f.command = 9;
    step(state, course, f);
    EXPECT_EQ(state.previous, 0);
    EXPECT_EQ(state.count, 0);
}

TEST(Morvek2TrainingStep, RunsTheSameTwice) {
    const Tutorial course = morvek_test::training_course();
    const std::vector<Frame> frames = {Frame{}, Frame{}, Frame{.x = 5000, .z = 5000}, Frame{.x = -5000, .z = 5000}};
    const auto run = [&]() {
        State state;
        std::vector<Output> outs;
        for (const Frame& f : frames) outs.push_back(step(state, course, f));
        return std::pair{state, outs};
    };
    // The first frame enters course 0 at lesson 0, and the three after it complete one lesson
    // each, which ends at lesson 3. Comparing the state as well as the outputs also catches a
    // difference that has not yet shown up in an Output.
    const auto first = run();
    EXPECT_EQ(first, run());
    EXPECT_EQ(first.first.lesson, 3u);
}

}  // namespace
}  // namespace morvek_core::morvek2::tutorial
