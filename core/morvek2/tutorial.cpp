/*
 * Runs the training lessons one frame at a time and checks a restored state against its course
 * data. Outside a course, a step only looks for an entry area; inside one, it checks the course
 * rectangle, requests the lesson's cue once, then tests the rule picked by the lesson's command
 * and moves on when it is met. A step changes nothing but its own State and hands its requests
 * back in Output. Step indexes the course data on the strength of the ranges validate establishes,
 * so restored data must pass validate first.
 */
#include "core/morvek2/tutorial.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <utility>

#include "assets/wrap.h"
#include "core/morvek2/actor.h"

namespace morvek_core::morvek2::tutorial {

namespace {

namespace assets = morvek_assets::morvek2::tutorial;

using morvek_assets::Error;
using morvek_assets::Status;

// The last lesson ends the courses: it must wait for nothing.
constexpr size_t kFinalLesson = assets::kLessons - 1;
constexpr size_t kZones = assets::kCourses;

}  // namespace

// Comparing the pointers first spares shared course data a deep comparison and makes two null
// pointers equal; null against non-null is unequal.
bool Training::operator==(const Training& other) const {
    const bool same_course = tutorial == other.tutorial || (tutorial && other.tutorial && *tutorial == *other.tutorial);
    return same_course && state == other.state && playing == other.playing;
}

// A null pointer is accepted here and refused by validate.
Training Training::make(std::shared_ptr<const Tutorial> tutorial) {
    Training t;
    t.tutorial = std::move(tutorial);
    return t;
}

namespace {

namespace w = morvek_assets::wrap;

// Course areas are stored in thousands of world units.
constexpr int32_t kAreaUnit = 1000;
// Rule 5 needs this many training targets down.
constexpr size_t kTargetsNeeded = 2;
// Rule 6: the shuriken throw (item 4) and the reminder cue of its lesson.
constexpr int32_t kThrowMotion = 0x803;
constexpr uint8_t kShuriken = 4;
constexpr uint16_t kThrowReminder = 19;
// Rule 8: the motion group, low three bits cleared, the player must leave.
constexpr int32_t kHeldGroup = 0x530;
// Rule 9: arming by the grappling hook, completion by the shuriken.
constexpr uint8_t kHook = 0;
// Rule 10: the command code that arms it.
constexpr int16_t kArmingCommand = 6;
// Rule 7's two steps.
constexpr int16_t kFirstSteps[] = {9, 10};
constexpr int16_t kSecondStep[][2] = {{9, 11}, {10, 12}};
constexpr int16_t kSteps = 2;

struct Point {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

// Division truncates toward zero: 1000 to 1999 give 1, while -999 to 999 all give 0.
Point area_point(const actor::Actor& player) {
    const auto scaled = [](int32_t v) { return w::to_i16(v / kAreaUnit); };
    return {scaled(player.position.x), scaled(player.position.y), scaled(player.position.z)};
}

// Height must match exactly in area units, while x and z must differ from the centre by less than
// the radius: radius 2 around 10 accepts 9 to 11, and radius 0 accepts nothing.
bool inside(const assets::Lesson& lesson, Point at) {
    const auto near = [&](int16_t v, int16_t centre) { return std::abs(int32_t(v) - int32_t(centre)) < lesson.radius; };
    return at.y == lesson.position[1] && near(at.x, lesson.position[0]) && near(at.z, lesson.position[2]);
}

// On the ground: the floor lies exactly at the body's standing height below
// the actor's point.
bool grounded(const actor::Actor& player) { return player.height_floor() == player.dimensions[1]; }

// The death control's word: non-zero once the death is registered.
int16_t death_word(const actor::Actor& player) { return player.motion.loops; }

// Read as unsigned so that ids with the top bit set stay positive and compare correctly with the
// lesson parameter, which is widened the same way.
int32_t motion_id(const actor::Actor& player) { return uint16_t(player.motion.action); }

}  // namespace

Output State::step(const Tutorial& tutorial, const Input& input) {
    Output out;
    const actor::Actor& player = input.player;
    const Point at = area_point(player);
    const std::vector<assets::Lesson>& lessons = tutorial.lessons;
    // An index past the last lesson counts as not inside, which lets Command2 ask about the
    // following lesson without a check of its own.
    const auto area = [&](size_t index) { return index < lessons.size() && inside(lessons[index], at); };
    if (!lesson) {
        // The first matching course wins. Clearing narration makes the next step request the entry
        // lesson's cue, since this one returns without any.
        for (size_t course = 0; course < kZones; ++course) {
            const size_t entry = tutorial.course_starts[course];
            if (!area(entry)) continue;
            zone = course;
            lesson = entry;
            narration.reset();
            out.entered = course;
            break;
        }
        return out;
    }
    // Bounds are minimum x, maximum x, minimum z, maximum z in area units, and the edges still
    // belong to the course. Leaving drops the lesson, so coming back starts at the course's entry
    // lesson again.
    const std::array<int16_t, 4>& bounds = tutorial.course_bounds[std::min(zone, kZones - 1)];
    if (at.x < bounds[0] || at.x > bounds[1] || at.z < bounds[2] || at.z > bounds[3]) {
        lesson.reset();
        narration.reset();
        return out;
    }
    if (*lesson >= lessons.size()) return out;
    const size_t current = *lesson;
    const assets::Lesson& l = lessons[current];
    const bool continuing = narration == l.cue;
    if (!continuing) {
        out.narration = l.cue;
        out.fresh = true;
        narration = l.cue;
        count = 0;
    }
    // The input also reports finished when nothing plays, so the frame that requests the cue must
    // not count as its end.
    const bool done_talking = input.narration_finished && continuing;
    // Rules that wait on the lesson's narration start on the frame after
    // it was requested.
    const int32_t motion = motion_id(player);
    // Adds one repetition and tells whether the lesson has enough: with repeats 3, the third call
    // returns true.
    const auto counted = [&]() {
        count = w::add16(count, 1);
        return count >= int16_t(l.repeats);
    };
    bool met = false;
    switch (l.command) {
    // Never met, which together with validate's demand for it on the final lesson keeps the
    // advance below within the list.
    case assets::Command::Command0: break;
    case assets::Command::Command1: met = area(current) && grounded(player); break;
    case assets::Command::Command2: met = area(current + 1) && grounded(player); break;
    case assets::Command::Command3:
    case assets::Command::Command4: {
        if (!continuing) break;
        if (l.command == assets::Command::Command3 && motion != uint16_t(l.parameter)) break;
        const int32_t from = uint16_t(l.parameter);
        // A repetition counts on a single frame, two thirds into the clip: length 30 gives frame
        // 20. Command3 takes only the parameter's own motion, Command4 also the three ids after
        // it.
        const bool frame = player.motion.frame == w::to_i16(2 * int32_t(input.clip_length) / 3);
        if (death_word(player) == 0 && frame && motion >= from && motion <= from + 3) met = counted();
        break;
    }
    case assets::Command::Command5:
        out.targets_down = input.targets_dead >= kTargetsNeeded;
        met = out.targets_down;
        break;
    case assets::Command::Command6: {
        if (!continuing) break;
        const bool frame = player.motion.frame == w::to_i16(input.clip_length / 2);
        if (motion != kThrowMotion || player.inventory.active.number != kShuriken || !frame) break;
        met = counted();
        // The reminder leaves the stored cue unchanged, so the lesson still counts as continuing
        // on the next step and its repetitions are kept.
        if (!met && done_talking) out.narration = kThrowReminder;
        break;
    }
    case assets::Command::Command7: {
        if (!continuing) break;
        const int16_t code = input.command;
        bool step = false;
        // A first step counts only when the previous code was 0, so holding a code adds nothing.
        // From 0, code 9 makes count 1, then 11 makes it 2 and meets the rule.
        if (previous == 0) step = std::ranges::find(kFirstSteps, code) != std::end(kFirstSteps);
        for (const auto& [from, to] : kSecondStep) step = step || (previous == from && code == to);
        previous = code;
        if (step) count = w::add16(count, 1);
        met = count >= kSteps;
        break;
    }
    case assets::Command::Command8: met = (motion & ~7) != kHeldGroup; break;
    case assets::Command::Command9: {
        if (!continuing || !player.inventory.selected) break;
        const uint8_t selected = player.inventory.selected->number;
        // Count -1 records that the hook was selected on an earlier frame; the shuriken alone does
        // nothing before that.
        if (count == -1 && selected == kShuriken)
            met = true;
        else if (selected == kHook)
            count = -1;
        break;
    }
    case assets::Command::Command10:
        if (!continuing) break;
        // The command may come while the cue still plays: count stays 1 until the narration ends.
        if (input.command == kArmingCommand) count = 1;
        met = count == 1 && done_talking;
        break;
    }
    if (met) lesson = current + 1;
    return out;
}

Status Training::validate() const {
    const Error invalid{"Invalid training lesson or narration state"};
    if (!tutorial)
        return invalid;
    const Tutorial& course = *tutorial;
    const auto narrated = [&](uint16_t cue) { return course.narration.contains(cue); };
    // The size is checked first because the final lesson is indexed further down.
    if (course.lessons.size() != assets::kLessons)
        return invalid;
    if (std::ranges::any_of(course.course_starts, [](size_t start) { return start >= assets::kLessons; }))
        return invalid;
    if (state.zone >= kZones || (state.lesson && *state.lesson >= assets::kLessons))
        return invalid;
    if (course.narration.empty())
        return invalid;
    if (!std::ranges::all_of(course.lessons, [&](const assets::Lesson& l) { return narrated(l.cue); }))
        return invalid;
    if (course.lessons[kFinalLesson].command != assets::Command::Command0)
        return invalid;
    if ((state.narration && !narrated(*state.narration)) || (playing && !narrated(playing->cue)))
        return invalid;
    if (std::ranges::any_of(course.narration, [](const auto& entry) { return entry.second.start >= entry.second.end; }))
        return invalid;
    return {};
}

}  // namespace morvek_core::morvek2::tutorial
