/*
 * Checks how Tutorial::load joins the lesson records in the module, the cue table in the
 * executable and the narration stream file into lessons, courses and tracks. lessons() and
 * narration() give a valid base; load() writes them to a fresh in-memory disc and loads it, so a
 * test can change one value and compare the result or the error text. Tables have to be written
 * before files() is called, because the loader's input is made from what that returns. The last
 * test skips the disc and edits encoded bytes.
 */
#include "assets/morvek2/tutorial.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::tutorial {
namespace {

using edition::Edition;
using morvek_assets::audio::stream::Track;
using morvek_test::CueRecord;
using morvek_test::cue_table;
using morvek_test::LessonTables;
using morvek_test::Morvek2Disc;

// 300 sectors, the last one part full.
constexpr uint64_t kNarrationSize = 299 * 2048 + 100;

// Lesson k: cue 7 + k % 3, command k % 11 (code 0xFFFF for 0), its own
// position, radius, repeats and parameter; courses start at 0, 7, 14, 21.
LessonTables lessons() {
    LessonTables t;
    // Traced for k = 13: position {13, -13, 113}, radius 16, cue byte 1, repeats 13, code 2 and
    // parameter -13000. Neighbouring lessons differ, so a record read at a wrong offset shows up
    // in the comparisons.
    for (size_t k = 0; k < t.lessons.size(); ++k) {
        auto& r = t.lessons[k];
        r.position = {int16_t(k), int16_t(-int(k)), int16_t(100 + k)};
        r.radius = int16_t(3 + k);
        // The stored byte counts from cue 7, so 0, 1 and 2 name cues 7, 8 and 9, which narration()
        // supplies.
        r.cue = uint8_t(k % 3);
        r.repeats = uint8_t(k);
        r.code = k % 11 == 0 ? 0xFFFF : uint16_t(k % 11);
        r.parameter = int16_t(-1000 * int(k));
    }
    t.starts = {0, 7, 14, 21};
    for (size_t c = 0; c < 4; ++c)
        t.bounds[c] = {int16_t(-10 * int(c)), int16_t(10 * c), int16_t(-20 * int(c) - 1), int16_t(20 * c + 1)};
    return t;
}

// One unit of time is 150 sectors, so an end of 2 is sector 300, the rounded-up length of the
// default stream file. Channel 31 is the highest accepted, and cue 0 is one that no lesson uses
// but that must load all the same.
std::vector<CueRecord> narration() {
    return {{.number = 7, .channel = 0, .start = 0, .end = 1},
            {.number = 8, .flag = 1, .channel = 31, .start = 1, .end = 2},
            {.number = 9, .channel = 4, .start = 0, .end = 2},
            {.number = 0, .channel = 2, .start = 0, .end = 1}};
}

Result<Tutorial> load(const LessonTables& tables, const Bytes& cues, uint64_t narration_size = kNarrationSize,
                      Edition edition = Edition::Japan) {
    Morvek2Disc game(edition);
    game.poke_module(morvek_test::lesson_records(tables));
    game.game.poke(kNarrationTable, cues);
    game.add_stream_file(std::string(kNarrationPath), narration_size);
    const auto files = game.files();
    return Tutorial::load(game.input(files));
}

// Builds the expected track from cue times: a start of 1 and an end of 2 become sectors 150 and
// 300. The flag set on cue 8 has no place in it.
Track narration_track(uint8_t channel, uint32_t start, uint32_t end) {
    return {.path = std::string(kNarrationPath), .channel = channel, .start = start * 150, .end = end * 150};
}

TEST(Morvek2Tutorial, LoadsLessonsCoursesAndNarration) {
    const auto got = load(lessons(), cue_table(narration()));
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_EQ(got->lessons.size(), kLessons);
    EXPECT_EQ(got->lessons[0], (Lesson{{0, 0, 100}, 3, 7, 0, Command::Command0, 0}));
    EXPECT_EQ(got->lessons[13], (Lesson{{13, -13, 113}, 16, 8, 13, Command::Command2, -13000}));
    EXPECT_EQ(got->lessons[21].command, Command::Command10);
    EXPECT_EQ(got->lessons[22].command, Command::Command0);
    EXPECT_EQ(got->course_starts, (std::array<size_t, 4>{0, 7, 14, 21}));
    EXPECT_EQ(got->course_bounds[3], (std::array<int16_t, 4>{-30, 30, -61, 61}));
    const std::map<uint16_t, Track> want = {{0, narration_track(2, 0, 1)},
                                            {7, narration_track(0, 0, 1)},
                                            {8, narration_track(31, 1, 2)},
                                            {9, narration_track(4, 0, 2)}};
    EXPECT_EQ(got->narration, want);
    for (const auto& [cue, track] : got->narration) EXPECT_TRUE(track.validate().ok()) << cue;

    // Decoding makes checks of its own, so a loaded value must pass those as well as come back
    // equal.
    const auto decoded = codec::decode<Tutorial>(codec::encode(*got));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, *got);
}

TEST(Morvek2Tutorial, LessonAndCourseRecords) {
    const std::string command = "Unknown Morvek 2 training command", course = "Invalid training course";
    struct Case {
        const char* name;
        std::function<void(LessonTables&)> change;
        std::string error;  // empty: accepted
    };
    // Accepted codes are 1 to 10 and 0xFFFF, which makes 0, 11 and 0xFFFE the nearest misses.
    const Case cases[] = {
        {"code 0", [](LessonTables& t) { t.lessons[4].code = 0; }, command},
        {"code 11", [](LessonTables& t) { t.lessons[26].code = 11; }, command},
        {"code 0xFFFE", [](LessonTables& t) { t.lessons[1].code = 0xFFFE; }, command},
        {"course start 26", [](LessonTables& t) { t.starts[3] = 26; }, ""},
        {"course start 27", [](LessonTables& t) { t.starts[1] = 27; }, course},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LessonTables tables = lessons();
        c.change(tables);
        const auto got = load(tables, cue_table(narration()));
        if (c.error.empty()) {
            EXPECT_TRUE(got.ok()) << got.error();
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), c.error);
        }
    }

    // Byte 10 of 255 is cue 262, which the narration must hold.
    LessonTables tables = lessons();
    // 7 + 255 does not fit a byte, so the lesson's cue and the record's number both need a wider
    // type. The first load fails because narration() has no cue above 9.
    tables.lessons[2].cue = 255;
    auto cues = narration();
    EXPECT_EQ(load(tables, cue_table(cues)).error(), "Missing training narration");
    cues.push_back({.number = 262, .start = 0, .end = 1});
    const auto got = load(tables, cue_table(cues));
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->lessons[2].cue, 262);
}

TEST(Morvek2Tutorial, CourseBoundsAreReadBeforeTheNextStartIsChecked) {
    // Course 1's start is bad and its bounds lie past a module cut after
    // course 0's: the start is refused first, course 0 having been read.
    LessonTables tables = lessons();
    tables.starts[1] = 27;
    Morvek2Disc game;
    game.poke_module(morvek_test::lesson_records(tables));
    // The cut comes after the tables are written. Course 0's four 16-bit bounds take the 8 bytes
    // at 0x8914, so the module now ends right after them.
    game.module.resize(0x8914 + 8);
    game.add_stream_file(std::string(kNarrationPath), kNarrationSize);
    game.game.poke(kNarrationTable, cue_table(narration()));
    auto files = game.files();
    EXPECT_EQ(Tutorial::load(game.input(files)).error(), "Invalid training course");

    // With course 1 valid, its bounds are read and missing.
    tables.starts[1] = 7;
    // The module is emptied and grown to 0x9000 zero bytes before the records are written again,
    // since they reach past the cut. files() must then run once more to pick up the new module.
    game.module.clear();
    game.module.resize(0x9000);
    game.poke_module(morvek_test::lesson_records(tables));
    game.module.resize(0x8914 + 8);
    files = game.files();
    const auto cut = Tutorial::load(game.input(files));
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error().starts_with("Missing asset bytes")) << cut.error();
}

TEST(Morvek2Tutorial, NarrationTable) {
    const std::string cue = "Invalid training narration cue";
    // Extra records go behind the four valid ones, so the lessons still find cues 7 to 9.
    const auto with = [](std::vector<CueRecord> extra, bool marker = true) {
        auto records = narration();
        records.insert(records.end(), extra.begin(), extra.end());
        return cue_table(records, marker);
    };
    // Sixty copies of cue 9 and the four base records make 64, a full table.
    std::vector<CueRecord> filler(60, CueRecord{.number = 9, .channel = 4, .start = 0, .end = 2});
    struct Case {
        const char* name;
        Bytes cues;
        uint64_t size;
        std::string error;  // empty: accepted
    };
    // An end of 2 is sector 300. A file of 299 * 2048 + 100 bytes counts as 300 sectors, the
    // part-full one included, and passes; 299 * 2048 bytes is one sector short. The empty table
    // can be read, and what fails is the lessons' search for their cues.
    const Case cases[] = {
        {"end equal to start", with({{.number = 30, .start = 1, .end = 1}}), kNarrationSize, cue},
        {"end at the file's last sector", with({{.number = 30, .start = 1, .end = 2}}), kNarrationSize, ""},
        {"end past the file", with({{.number = 30, .start = 1, .end = 2}}), 299 * 2048, cue},
        {"channel 32", with({{.number = 30, .channel = 32, .start = 0, .end = 1}}), kNarrationSize, cue},
        {"malformed time", with({{.number = 30, .start = 0, .raw_end = {{0x6A, 0}}}}), kNarrationSize,
         "Invalid Morvek 2 music time"},
        {"empty table", cue_table({}), kNarrationSize, "Missing training narration"},
        {"64 records without a marker", with(filler, false), kNarrationSize, ""},
        // The 65th record is past the table, whatever it holds.
        {"a bad 65th record", with([&] {
             // Four base records and 61 more make 65. The last has channel 99 and ends before it
             // starts, so reading it would fail the load.
             auto f = filler;
             f.push_back({.number = 1, .channel = 99, .start = 2, .end = 1});
             return f;
         }(), false),
         kNarrationSize, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = load(lessons(), c.cues, c.size);
        if (c.error.empty()) {
            EXPECT_TRUE(got.ok()) << got.error();
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), c.error);
        }
    }

    // A repeated cue keeps the second record's track.
    const auto repeated = load(lessons(), with({{.number = 8, .channel = 6, .start = 0, .end = 2}}));
    ASSERT_TRUE(repeated.ok()) << repeated.error();
    EXPECT_EQ(repeated->narration.at(8), narration_track(6, 0, 2));

    // Both tables are valid here; the call to add_stream_file() is what is left out.
    const auto missing_file = [] {
        Morvek2Disc game;
        game.poke_module(morvek_test::lesson_records(lessons()));
        game.game.poke(kNarrationTable, cue_table(narration()));
        const auto files = game.files();
        return Tutorial::load(game.input(files));
    }();
    EXPECT_FALSE(missing_file.ok());
}

TEST(Morvek2Tutorial, EuropeanDiscRefused) {
    EXPECT_EQ(load(lessons(), cue_table(narration()), kNarrationSize, Edition::Europe).error(),
              "Training narration requires Japanese Morvek 2");
}

TEST(Morvek2Tutorial, DecodedCommandOutsideTheElevenRefused) {
    Tutorial t;
    // The count and the fields left at zero take one byte each: count at 0, position at 1 to 3,
    // radius at 4, cue at 5 and repeats at 6, which puts the command at 7. If that layout shifts,
    // the ASSERT below stops the test before it alters a different field.
    t.lessons = {Lesson{.command = Command::Command10}};
    Bytes bytes = codec::encode(t);
    // The lesson: count, position (3), radius, cue, repeats, then the command.
    ASSERT_EQ(bytes[7], 10);
    EXPECT_EQ(codec::decode<Tutorial>(bytes).value(), t);
    bytes[7] = 11;
    EXPECT_FALSE(codec::decode<Tutorial>(bytes).ok());
}

}  // namespace
}  // namespace morvek_assets::morvek2::tutorial
