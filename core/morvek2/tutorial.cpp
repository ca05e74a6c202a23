#include "core/morvek2/tutorial.h"

#include <algorithm>
#include <utility>

namespace morvek_core::morvek2::tutorial {

namespace {

namespace assets = morvek_assets::morvek2::tutorial;

using morvek_assets::Error;
using morvek_assets::Status;

// The last lesson ends the courses: it must wait for nothing.
constexpr size_t kFinalLesson = assets::kLessons - 1;
constexpr size_t kZones = assets::kCourses;

}  // namespace

bool Training::operator==(const Training& other) const {
    const bool same_course = tutorial == other.tutorial || (tutorial && other.tutorial && *tutorial == *other.tutorial);
    return same_course && state == other.state && playing == other.playing;
}

Training Training::make(std::shared_ptr<const Tutorial> tutorial) {
    Training t;
    t.tutorial = std::move(tutorial);
    return t;
}

// The lessons' rules are not built yet: nothing is entered, narrated or met.
Output State::step(const Tutorial&, const Input&) { return {}; }

Status Training::validate() const {
    const Error invalid{"Invalid training lesson or narration state"};
    if (!tutorial)
        return invalid;
    const Tutorial& course = *tutorial;
    const auto narrated = [&](uint16_t cue) { return course.narration.contains(cue); };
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
