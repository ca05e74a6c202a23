// The second game's training ground from the Japanese disc: 27 lessons of
// the game module (an area, a narration cue and the command the player must
// carry out), the first lesson and bounding rectangle of each of the four
// courses, and every cue of GAME.EXE's narration table on NARAT_J.XA. A
// training world shares one by reference; a restored one is checked by the
// training state that holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::tutorial {

inline constexpr size_t kLessons = 27;
inline constexpr size_t kCourses = 4;
inline constexpr uint32_t kLessonOffset = 0x8758;
inline constexpr uint32_t kLessonSize = 16;
inline constexpr uint32_t kCourseStartOffset = 0x8908;
inline constexpr uint32_t kCourseBoundsOffset = 0x8914;
inline constexpr uint32_t kNarrationTable = 0x800812E4;
inline constexpr size_t kMaxNarrationRecords = 64;
inline constexpr std::string_view kNarrationPath = "MORVEK2/XA/NARAT_J.XA";
// The lesson record stores its cue less this.
inline constexpr uint16_t kCueBase = 7;
// The command code the record stores for command 0.
inline constexpr uint16_t kNoCommand = 0xFFFF;

// What a lesson waits for; the training rules give each its meaning.
enum class Command : uint8_t {
    Command0,
    Command1,
    Command2,
    Command3,
    Command4,
    Command5,
    Command6,
    Command7,
    Command8,
    Command9,
    Command10,
};
MORVEK_ENUM_NAMES(Command, "Command0", "Command1", "Command2", "Command3", "Command4", "Command5", "Command6",
                  "Command7", "Command8", "Command9", "Command10")

struct Lesson {
    std::array<int16_t, 3> position{};  // x, y, z of the area
    int16_t radius = 0;                 // half the side of the square area
    uint16_t cue = 0;                   // a key of the narration
    uint8_t repeats = 0;
    Command command = Command::Command0;
    int16_t parameter = 0;

    MORVEK_FIELDS(position, radius, cue, repeats, command, parameter)
    bool operator==(const Lesson&) const = default;
};

struct Tutorial {
    std::vector<Lesson> lessons;
    std::array<size_t, kCourses> course_starts{};
    std::array<std::array<int16_t, 4>, kCourses> course_bounds{};  // x min, x max, z min, z max
    std::map<uint16_t, morvek_assets::audio::stream::Track> narration;

    MORVEK_FIELDS(lessons, course_starts, course_bounds, narration)
    bool operator==(const Tutorial&) const = default;

    // "Training narration requires Japanese Morvek 2" for the European disc.
    static Result<Tutorial> load(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::tutorial
