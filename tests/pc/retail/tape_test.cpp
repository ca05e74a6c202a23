/*
 * Checks the replay tape in three uses: validate on a timeline with one change at a time, open on
 * edited copies of one JSON text, and save with archives that are whole or lack something.
 * two_missions and one_mission are the base tapes; one_mission and kOneMissionText describe the
 * same tape and have to be changed together. save takes the length and input hash from the
 * archive, and the results too unless it exports a scenario, adds the recording's digest, and
 * writes the replay only if the completed tape is valid. The tests look at the message, the tape
 * in memory and the file on disk.
 */
#include "pc/retail/tape.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/sha256.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::retail::tape {
namespace {

using morvek_test::TempDir;
namespace fs = std::filesystem;

constexpr uint32_t kMax = 0xFFFFFFFFu;

// The fixed values also stand in kOneMissionText, where the input 0x1020 appears as 4128, so a
// change here breaks the tests that compare with that text.
Update update(uint32_t field, uint8_t skip = 0) {
    return Update{.field = field, .input = 0x1020, .skip = skip, .swap = true, .clock = 3, .seed = 4};
}

// Two missions: the first finished (updates to field 5, results 6 to 10),
// the second, from field 11, not.
Tape two_missions() {
    Tape t;
    t.length = 100;
    t.source_inputs_sha256 = "in";
    t.source_updates_sha256 = "up";
    Mission first;
    first.initial.stage = 3;
    first.entry_field = 1;
    first.updates = {update(5), update(5)};
    first.result_field = 6;
    first.result_end = 10;
    Mission second;
    // 11 is the lowest entry allowed here, since the first mission's results end at 10. The last
    // update, at 12, is the last boundary of the whole tape, because this mission has no results.
    second.entry_field = 11;
    second.updates = {update(11), update(12)};
    t.missions = {first, second};
    return t;
}

// Each edit is applied to a fresh two_missions, so a case differs from a valid tape only by what
// its edit does.
TEST(RetailTape, ValidateKeepsTheTimelineRules) {
    struct Case {
        const char* name;
        std::function<void(Tape&)> edit;
        std::string expected;  // empty: valid
    };
    // Between missions the order is strict: an entry must lie above the previous results' end, or
    // above 0 for the first, so 11 after 10 passes and 10 does not. Inside a mission values may be
    // equal: an update at the entry field, two updates at one field, results at the last update,
    // an end at its own start. The length may equal the last boundary, 12 here.
    const std::vector<Case> cases = {
        {"the base: equal update fields, the last mission unfinished", [](Tape&) {}, ""},
        {"version 2", [](Tape& t) { t.version = 2; }, "Invalid retail replay"},
        {"no fields", [](Tape& t) { t.length = 0; }, "Invalid retail replay"},
        {"no missions", [](Tape& t) { t.missions.clear(); }, "Invalid retail replay"},
        {"a first entry at field 0", [](Tape& t) { t.missions[0].entry_field = 0; }, "Invalid mission boundary"},
        {"an entry at the previous results' end", [](Tape& t) { t.missions[1].entry_field = 10; },
         "Invalid mission boundary"},
        {"a mission without updates", [](Tape& t) { t.missions[1].updates.clear(); }, "Invalid mission boundary"},
        {"an update at the entry field", [](Tape& t) { t.missions[0].updates[0].field = 1; }, ""},
        {"an update before the entry field", [](Tape& t) { t.missions[1].updates[0].field = 10; },
         "Invalid update timeline"},
        {"an update going backwards", [](Tape& t) { t.missions[1].updates[1].field = 10; }, "Invalid update timeline"},
        {"skip 2", [](Tape& t) { t.missions[0].updates[1].skip = 2; }, ""},
        {"skip 3", [](Tape& t) { t.missions[0].updates[1].skip = 3; }, "Invalid update timeline"},
        {"a results screen of length 0", [](Tape& t) { t.missions[0].result_end = 6; }, ""},
        {"results at the last update's field", [](Tape& t) { t.missions[0].result_field = 5; }, ""},
        {"results before the last update", [](Tape& t) { t.missions[0].result_field = 4; },
         "Invalid results boundary"},
        {"results ending before they start", [](Tape& t) { t.missions[0].result_end = 5; },
         "Invalid results boundary"},
        {"a results field without an end", [](Tape& t) { t.missions[0].result_end.reset(); },
         "Invalid results boundary"},
        {"an unfinished mission followed by another",
         [](Tape& t) {
             // Both values are cleared, so they agree with each other and the fault left is the
             // mission that follows. Only the last mission may go without results.
             t.missions[0].result_field.reset();
             t.missions[0].result_end.reset();
         },
         "Invalid results boundary"},
        {"the last mission with an end but no results field", [](Tape& t) { t.missions[1].result_end = 20; },
         "Invalid results boundary"},
        {"the recording's length at the last boundary", [](Tape& t) { t.length = 12; }, ""},
        {"the recording one field short", [](Tape& t) { t.length = 11; }, "Recording ends before the replay timeline"},
        {"finished last results past the length",
         [](Tape& t) {
             // With results present the last boundary is their end and not the last update: 101 is
             // past the length of 100, though the update at 12 would fit.
             t.missions[1].result_field = 50;
             t.missions[1].result_end = 101;
         },
         "Recording ends before the replay timeline"},
        {"fields at the top of the unsigned range",
         [](Tape& t) {
             // Boundary and length are both 0xFFFFFFFF and have to be compared as they stand.
             // Adding 1 to the field in 32 bits would wrap to 0.
             t.length = kMax;
             t.missions[1].updates[1].field = kMax;
         },
         ""},
    };
    for (const Case& c : cases) {
        Tape t = two_missions();
        c.edit(t);
        const Status s = t.validate();
        // The error is read only after a failure; a valid tape counts as the empty text used in
        // the table.
        EXPECT_EQ(s.ok() ? "" : s.error(), c.expected) << c.name;
    }
}

// The tape's compact text, keys in order, absent results as null.
constexpr std::string_view kOneMissionText =
    R"({"version":1,"fields":100,"source_inputs_sha256":"in","source_updates_sha256":"up","missions":[{"initial":)"
    R"({"stage":3,"character":1,"layout":2,"language":3,"difficulty":2,"seed":4294967295,"epoch":7,"armor":255,)"
    R"("inventory":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,1],)"
    R"("terrain_caches":[[18446744073709551615,2]],"sound_timers":[[4,-5]]},"entry_field":1,"result_field":null,)"
    R"("result_end":null,"updates":[{"field":5,"input":4128,"skip":0,"swap":true,"clock":3,"seed":4}]}]})";

// Seed and the first terrain cache value sit at the top of 32 and 64 bits. A reader going through
// double would round 18446744073709551615, and the timer's -5 needs a signed type. The inventory
// counts from 1 to 25 and its 26th place holds 1 again.
Tape one_mission() {
    Tape t;
    t.length = 100;
    t.source_inputs_sha256 = "in";
    t.source_updates_sha256 = "up";
    Mission m;
    m.initial = Initial{.stage = 3, .character = 1, .layout = 2, .language = 3, .difficulty = 2, .seed = kMax,
                        .epoch = 7, .armor = 255};
    for (uint8_t i = 0; i < 25; ++i) m.initial.inventory[i] = uint8_t(i + 1);
    m.initial.inventory[25] = 1;
    m.initial.terrain_caches = {{UINT64_MAX, 2}};
    m.initial.sound_timers = {{4, -5}};
    m.entry_field = 1;
    m.updates = {update(5)};
    t.missions = {m};
    return t;
}

TEST(RetailTape, OpensItsJsonFormWithTheReadersRules) {
    TempDir dir;
    // Each call overwrites the same file, so a Tape::open right after it reads the text given
    // last. The value checks below depend on that order.
    const auto open_text = [&](const std::string& text) {
        EXPECT_TRUE(morvek_test::write_text(dir / "tape.json", text));
        auto t = Tape::open(dir / "tape.json");
        return t.ok() ? std::string("ok") : t.error();
    };
    const std::string text(kOneMissionText);
    ASSERT_EQ(open_text(text), "ok");
    EXPECT_EQ(Tape::open(dir / "tape.json").value(), one_mission());

    // Changes the first match in a copy of the text. If nothing matches, the expectation fails but
    // does not stop the call, and replace then throws std::out_of_range for the position npos.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string s = text;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    // The two results keys read null and absent alike; unknown keys are skipped.
    EXPECT_EQ(open_text(replaced(R"("result_field":null,"result_end":null,)", R"("extra":[1,{"a":2}],)")), "ok");
    EXPECT_EQ(Tape::open(dir / "tape.json").value(), one_mission());
    // The array form of a record, here the update.
    EXPECT_EQ(open_text(replaced(R"({"field":5,"input":4128,"skip":0,"swap":true,"clock":3,"seed":4})",
                                 "[5,4128,0,true,3,4]")),
              "ok");
    EXPECT_EQ(Tape::open(dir / "tape.json").value(), one_mission());

    // A missing field is known only at the closing brace: the text has 494 characters, and without
    // the 13 removed here that brace is at 481. Changing the length of kOneMissionText ahead of an
    // error moves the columns expected here and below.
    EXPECT_EQ(open_text(replaced(R"("fields":100,)", "")), "missing field `fields` at line 1 column 481");
    // The repeat is reported at the end of its key: the first pair ends at column 198 and the 7
    // characters of the second key end at 205.
    EXPECT_EQ(open_text(replaced(R"("epoch":7,)", R"("epoch":7,"epoch":8,)")),
              "duplicate field `epoch` at line 1 column 205");
    // Dropping the last entry puts the closing bracket at column 289, where a comma stood. A short
    // array is refused and not filled up.
    EXPECT_EQ(open_text(replaced("24,25,1]", "24,25]")),
              "invalid length 25, expected an array of length 26 at line 1 column 289");
    // language has 8 bits, so 256 is one too many and is refused, not cut to 0. The column is that
    // of its last digit.
    EXPECT_EQ(open_text(replaced(R"("language":3)", R"("language":256)")),
              "invalid value: integer `256`, expected u8 at line 1 column 156");
    // The version and fields pairs end at column 26, so 40 falls inside the next key. That makes
    // it an unfinished string and not a missing field.
    EXPECT_EQ(open_text(text.substr(0, 40)), "EOF while parsing a string at line 1 column 40");
    // Read whole, then validated.
    EXPECT_EQ(open_text(replaced(R"("version":1)", R"("version":2)")), "Invalid retail replay");
    EXPECT_EQ(Tape::open(dir / "none.json").error(), "No such file or directory");
}

// What one save leaves behind. The tape is kept even after a refusal, and written tells whether
// replay.json exists afterwards.
struct Saved {
    std::string result;  // "ok" or the message
    Tape tape;
    bool written = false;
};

// Saves `tape` with the archive text; the recording is a small file.
Saved save(Tape tape, const std::string& archive, bool scenario = false) {
    // tape comes in by value, so a caller's base tape stays as it was from case to case, and the
    // completed copy goes back in the result. The replay has to be looked for before dir goes out
    // of scope.
    TempDir dir;
    EXPECT_TRUE(morvek_test::write_text(dir / "archive.json", archive));
    EXPECT_TRUE(morvek_test::write_text(dir / "run.ram.gz", "recorded"));
    const Status s = tape.save(dir / "archive.json", dir / "run.ram.gz", dir / "replay.json", scenario);
    return {s.ok() ? "ok" : s.error(), tape, fs::exists(dir / "replay.json")};
}

// A finished mission's archive section.
std::string section(const std::string& members) { return R"({"results":{"grade":4},)" + members + "}"; }

TEST(RetailTape, SaveCompletesTheTapeFromTheArchiveOrRefusesIt) {
    // Updates at 5 and 40 set the limits for the archives below: results may not start before 40,
    // and with results from 50 to 70 the length may not be under 70.
    Tape finished = one_mission();
    finished.missions[0].updates.push_back(update(40));
    const std::string hash = R"("input_sha256":"abc",)";
    // Three sections but one finished mission: null results and a missing results key are passed
    // over, and the third section is matched with the tape's single mission.
    const std::string good_sections = R"("sections":[{"results":null},{"from_field":1},)" +
                                      section(R"("from_field":50,"fields":20)") + "]";
    // Add new cases at the end: checks after the loop take entries 0 and 7 by position.
    struct Case {
        const char* name;
        std::string archive;
        bool scenario;
        std::string expected;
    };
    // A length of the wrong kind, such as -1 or a text, counts as missing, while a number that
    // needs more than 32 bits is invalid. The results' end is from_field plus fields and has to
    // fit as well: 50 + 4294967246 = 4294967296 is one too many. The scenario's end field of 70
    // equals the results' end and is just long enough; a length of 60 is not.
    const std::vector<Case> cases = {
        {"complete", "{\"fields\":90," + hash + good_sections + "}", false, "ok"},
        {"not JSON", "{\"fields\":", false, "EOF while parsing a value at line 1 column 10"},
        {"not an object", "[1,2]", false, "Missing archived duration"},
        {"no length", "{" + hash + good_sections + "}", false, "Missing archived duration"},
        {"a negative length", "{\"fields\":-1," + hash + good_sections + "}", false, "Missing archived duration"},
        {"a text length", "{\"fields\":\"90\"," + hash + good_sections + "}", false, "Missing archived duration"},
        {"a length above 32 bits", "{\"fields\":4294967296," + hash + good_sections + "}", false,
         "Invalid archived duration"},
        {"the scenario's end field as the length",
         "{\"scenario\":{\"end_field\":70}," + hash + good_sections + "}", false, "ok"},
        {"no input hash", "{\"fields\":90," + good_sections + "}", false, "Missing input hash"},
        {"a numeric input hash", "{\"fields\":90,\"input_sha256\":5," + good_sections + "}", false,
         "Missing input hash"},
        {"no sections", "{\"fields\":90," + hash + "\"x\":0}", false, "Missing archived sections"},
        {"sections as an object", "{\"fields\":90," + hash + "\"sections\":{}}", false,
         "Missing archived sections"},
        {"null and missing results are not finished missions",
         "{\"fields\":90," + hash + R"("sections":[{"results":null,"from_field":1,"fields":1},{"fields":1}]})", false,
         "Archived mission count disagrees with replay"},
        {"two finished sections",
         "{\"fields\":90," + hash + "\"sections\":[" + section(R"("from_field":50,"fields":20)") + "," +
             section(R"("from_field":80,"fields":1)") + "]}",
         false, "Archived mission count disagrees with replay"},
        {"no results field", "{\"fields\":90," + hash + "\"sections\":[" + section(R"("fields":20)") + "]}", false,
         "Missing results field"},
        {"a results field above 32 bits",
         "{\"fields\":90," + hash + "\"sections\":[" + section(R"("from_field":4294967296,"fields":20)") + "]}", false,
         "Invalid results field"},
        {"no results duration", "{\"fields\":90," + hash + "\"sections\":[" + section(R"("from_field":50)") + "]}",
         false, "Missing results duration"},
        {"a results duration above 32 bits",
         "{\"fields\":90," + hash + "\"sections\":[" + section(R"("from_field":50,"fields":4294967296)") + "]}", false,
         "Invalid results duration"},
        {"a results end above 32 bits",
         "{\"fields\":90," + hash + "\"sections\":[" + section(R"("from_field":50,"fields":4294967246)") + "]}", false,
         "Results duration overflow"},
        {"results before the last update, as validate says",
         "{\"fields\":90," + hash + "\"sections\":[" + section(R"("from_field":30,"fields":20)") + "]}", false,
         "Invalid results boundary"},
        {"an archive shorter than the timeline", "{\"fields\":60," + hash + good_sections + "}", false,
         "Recording ends before the replay timeline"},
        {"a scenario needs no sections", "{\"fields\":90," + hash + "\"x\":0}", true, "ok"},
    };
    for (const Case& c : cases) {
        const Saved s = save(finished, c.archive, c.scenario);
        EXPECT_EQ(s.result, c.expected) << c.name;
        // A refusal must leave no replay behind, whether it comes from the archive or from
        // validate.
        EXPECT_EQ(s.written, c.expected == "ok") << c.name;
    }

    // The completed fields.
    const Saved complete = save(finished, cases[0].archive);
    EXPECT_EQ(complete.tape.version, 1u);
    EXPECT_EQ(complete.tape.length, 90u);
    EXPECT_EQ(complete.tape.source_inputs_sha256, "abc");
    // The digest covers the recording's bytes as they are stored. The file is named like a gzip
    // file but holds plain text here, so save must not need to unpack it.
    EXPECT_EQ(complete.tape.source_updates_sha256, morvek_assets::sha256::hex_digest(std::string_view("recorded")));
    // Both values come from the finished section, as one_mission has none: it starts at 50 and
    // lasts 20 fields, so it ends at 70.
    EXPECT_EQ(complete.tape.missions[0].result_field, 50u);
    EXPECT_EQ(complete.tape.missions[0].result_end, 70u);
    // `fields` wins over the scenario's end field.
    EXPECT_EQ(save(finished, "{\"fields\":90,\"scenario\":{\"end_field\":75}," + hash + good_sections + "}").tape.length,
              90u);
    // Entry 7 has no fields key, which leaves the scenario's end field of 70 as the length.
    EXPECT_EQ(save(finished, cases[7].archive).tape.length, 70u);
}

// In scenario mode the length is the smaller of the archive's length and the last update's field
// plus 1, and the archive needs no sections. The mission stays unfinished, so validate measures
// the timeline by its last update.
TEST(RetailTape, ScenarioSaveTakesOneMissionAndCapsItsLength) {
    const std::string archive = R"({"fields":1000,"input_sha256":"abc"})";
    Tape one = one_mission();
    one.missions[0].updates.push_back(update(20));
    const Saved short_run = save(one, archive, true);
    ASSERT_EQ(short_run.result, "ok");
    EXPECT_EQ(short_run.tape.length, 21u);  // the last update's field + 1
    EXPECT_FALSE(short_run.tape.missions[0].result_field);

    Tape last = one_mission();
    // One past the last field no longer fits in 32 bits, so the length stays at the archive's
    // 4294967295. That equals the field and is enough; an archive one shorter fails validation.
    last.missions[0].updates.back().field = kMax;
    EXPECT_EQ(save(last, R"({"fields":4294967295,"input_sha256":"abc"})", true).tape.length, kMax);
    EXPECT_EQ(save(last, R"({"fields":4294967294,"input_sha256":"abc"})", true).result,
              "Recording ends before the replay timeline");

    EXPECT_EQ(save(two_missions(), archive, true).result, "Scenario export requires a single mission");
    Tape none = one_mission();
    // With no update there is no last field to take the length from, so this has its own message.
    // A tape with no mission at all is refused earlier, with the same text as one with two.
    none.missions[0].updates.clear();
    EXPECT_EQ(save(none, archive, true).result, "No finished updates");
    Tape empty = one_mission();
    empty.missions.clear();
    EXPECT_EQ(save(empty, archive, true).result, "Scenario export requires a single mission");
}

TEST(RetailTape, SaveWritesANewFileCompactlyThatReadsBack) {
    TempDir dir;
    // The empty section list would not match the tape's one mission in a plain save; a scenario
    // save does not count sections.
    const std::string archive = R"({"fields":100,"input_sha256":"in","sections":[]})";
    ASSERT_TRUE(morvek_test::write_text(dir / "archive.json", archive));
    morvek_assets::Bytes recording(300000);
    for (size_t i = 0; i < recording.size(); ++i) recording[i] = uint8_t(i * 7 + i / 251);
    ASSERT_TRUE(morvek_test::write_bytes(dir / "run.ram.gz", recording));

    Tape tape = one_mission();
    ASSERT_TRUE(tape.save(dir / "archive.json", dir / "run.ram.gz", dir / "replay.json", true).ok());
    const std::string written = morvek_test::read_text(dir / "replay.json");
    // The recording's digest as sha256sum prints it.
    const auto sum = morvek_test::run({"sha256sum", (dir / "run.ram.gz").string()});
    ASSERT_EQ(sum.status, 0) << sum.err;
    // sha256sum prints 64 hex digits and then the file's name, so the rest is cut off.
    const std::string digest = sum.out.substr(0, 64);
    std::string expected(kOneMissionText);
    // The last update is at field 5, so the length becomes 6 although the archive says 100. The
    // counts 12 and 4 are the lengths of the replaced pieces of text. The input hash needs no
    // edit, because the archive gives the same "in" that the text already has.
    expected.replace(expected.find("\"fields\":100"), 12, "\"fields\":6");
    expected.replace(expected.find("\"up\""), 4, "\"" + digest + "\"");
    EXPECT_EQ(written, expected);
    // python3 reads the same values in the same key order.
    EXPECT_EQ(morvek_test::python_json_dump(written, false), written);
    // save completes the tape object as well as the file, so tape already holds the length 6 and
    // the digest when it is compared with what was read back.
    EXPECT_EQ(Tape::open(dir / "replay.json").value(), tape);

    // A second save never replaces the replay.
    Tape other = one_mission();
    // A different entry field gives this tape a different text, so a replaced file would show in
    // the comparison below.
    other.missions[0].entry_field = 2;
    EXPECT_EQ(other.save(dir / "archive.json", dir / "run.ram.gz", dir / "replay.json", true).error(), "File exists");
    EXPECT_EQ(morvek_test::read_text(dir / "replay.json"), written);
    // Nor is anything made when the recording is missing.
    EXPECT_EQ(other.save(dir / "archive.json", dir / "none.ram.gz", dir / "second.json", true).error(),
              "No such file or directory");
    // The archive is good and the name is free, so a replay created before the recording was
    // opened would be left lying here.
    EXPECT_FALSE(fs::exists(dir / "second.json"));
}

}  // namespace
}  // namespace morvek_pc::retail::tape
