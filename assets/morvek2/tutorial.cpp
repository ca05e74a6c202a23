/*
 * Assembles the training data from two sources: lessons and courses from the volume's game module,
 * narration tracks from the executable's cue table. Each lesson and course is checked as it is
 * decoded, and the lessons' cues are matched to tracks at the end. A loaded Tutorial therefore has
 * no course start outside the lessons and no lesson without narration.
 */
#include "assets/morvek2/tutorial.h"

#include "assets/disc.h"
#include "assets/executable.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/music.h"
#include "assets/morvek2/volume.h"

namespace morvek_assets::morvek2::tutorial {

namespace {

using morvek_assets::audio::stream::Track;
using morvek_assets::executable::Executable;

Result<Lesson> lesson_at(ByteSpan module, uint64_t offset) {
    const ByteSpan record = MORVEK_TRY(slice(module, offset, kLessonSize));
    const uint8_t* p = record.data();
    const uint16_t code = load_u16_le(p + 12);
    // Command 0 is stored as 0xFFFF, so a stored 0 is refused: 0xFFFF gives Command0, 3 gives
    // Command3, and 0 or 11 fails.
    if (code != kNoCommand && (code == 0 || code > uint16_t(Command::Command10)))
        return fail("Unknown Morvek 2 training command");
    // The cue is widened before it is stored: a byte of 255 becomes 262, which needs 16 bits.
    return Lesson{.position = {load_i16_le(p), load_i16_le(p + 2), load_i16_le(p + 4)},
                  .radius = load_i16_le(p + 6),
                  .cue = uint16_t(p[10] + kCueBase),
                  .repeats = p[11],
                  .command = code == kNoCommand ? Command::Command0 : Command(code),
                  .parameter = load_i16_le(p + 14)};
}

}  // namespace

Result<Tutorial> Tutorial::load(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    if (verified.edition != edition::Edition::Japan) return fail("Training narration requires Japanese Morvek 2");
    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes module = MORVEK_TRY(volume.game_module());

    Tutorial out;
    out.lessons.reserve(kLessons);
    // The last lesson, k = 26, starts at 0x88F8 and ends at 0x8908, where the course starts begin.
    for (size_t k = 0; k < kLessons; ++k)
        out.lessons.push_back(MORVEK_TRY(lesson_at(module, kLessonOffset + kLessonSize * k)));
    for (size_t c = 0; c < kCourses; ++c) {
        const uint16_t start = MORVEK_TRY(u16_le(module, kCourseStartOffset + 2 * c));
        // A start is an index into lessons, so 26 is the highest accepted.
        if (start >= kLessons) return fail("Invalid training course");
        out.course_starts[c] = start;
        // Four 16-bit values per course make the stride 8: course 1's z min is at 0x8914 + 8 + 4 =
        // 0x8920.
        for (size_t b = 0; b < 4; ++b)
            out.course_bounds[c][b] = MORVEK_TRY(i16_le(module, kCourseBoundsOffset + 8 * c + 2 * b));
    }

    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const disc::DiscFile file = MORVEK_TRY(input.disc.file(kNarrationPath));
    // Rounded up, so a partial last block still counts as a sector.
    const uint64_t sectors = (file.len() + disc::kBlockSize - 1) / disc::kBlockSize;
    // After 64 records the table ends, marker or not. The training reads the
    // table by its own rule (a zero end word, a later record winning); the
    // front end's narration_track stops at cue 0 and takes the first match.
    MORVEK_TRY(music::each_cue(exe, kNarrationTable, kMaxNarrationRecords, [&](const music::Cue& record) -> Status {
        const uint32_t start = MORVEK_TRY(music::time(record.start));
        const uint32_t end = MORVEK_TRY(music::time(record.end));
        // An end equal to the sector count is accepted, while an empty or reversed range is
        // refused.
        if (record.channel > morvek_assets::audio::stream::kMaxChannel || end <= start || end > sectors)
            return fail("Invalid training narration cue");
        // Assignment through the map's index replaces an earlier record with the same number,
        // which makes the later one win.
        out.narration[record.number] = Track{.path = std::string(kNarrationPath),
                                             .channel = record.channel,
                                             .start = start,
                                             .end = end,
                                             .repeat = false};
        return {};
    }));

    // Needs the complete narration map, so it has to follow the cue walk.
    for (const Lesson& lesson : out.lessons)
        if (!out.narration.contains(lesson.cue)) return fail("Missing training narration");
    return out;
}

}  // namespace morvek_assets::morvek2::tutorial
