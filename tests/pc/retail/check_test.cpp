/*
 * Checks recordings of the kit mission against the game and compares the outcome with an expected
 * message or JSON summary. The recordings come from a mirror run, which also hands back the pads,
 * the last field and the final RAM, so a test can append records that fit or replay the same
 * input. Most tests change the mirror's options or a copy of its recording, then pass it to one
 * helper that writes the file, runs the check and captures what it prints. The rest call the
 * scoring directly or run the built program as a process.
 */
#include "pc/retail/check.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/game/game.h"
#include "pc/retail/compare.h"
#include "pc/retail/tape.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/python_json.h"
#include "tests/support/retail_recording.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::retail {
namespace {

using morvek_core::game::Game;
using morvek_test::MirrorOptions;
using morvek_test::RetailRam;
using morvek_test::TempDir;

// The assets are built at the first call and shared by the tests after that, so they are handed
// out as const.
const morvek_assets::game::GameAssets& kit_assets() {
    static const auto assets = morvek_test::MissionKit().game_assets().value();
    return assets;
}

// The kit mission's start as the retail RAM holds it: hero 0, layout 1.
RetailRam kit_start() {
    RetailRam r = RetailRam::of(morvek_test::MissionKit::shared());
    r.seed = 0x5EED;
    r.layout = 1;
    r.difficulty = 1;
    return r;
}

// The summary is filled only when the check succeeds and is null otherwise, so a test asserts the
// result before it looks into the summary.
struct Checked {
    std::string result;  // "ok" or the message
    nlohmann::json summary;
};

// Writes the recording, runs the check on it and gives back the message without the file's name,
// so tests can compare exact texts. The folder is a temporary one unless the caller passes its
// own. A limit of 0 is refused under prefix coverage, while the other coverages run with it.
Checked run_check(const morvek_test::RetailRecording& recording, Coverage coverage, uint64_t limit = 0,
              const std::optional<Export>& exported = std::nullopt, const TempDir* dir = nullptr) {
    TempDir own;
    const auto& folder = dir ? *dir : own;
    EXPECT_TRUE(recording.write(folder / "run.ram.gz"));
    // The summary goes to standard output, so the capture has to start before the check and end
    // right after it. Otherwise other output would be mixed into the JSON.
    testing::internal::CaptureStdout();
    const Status s = check(kit_assets(), folder / "run.ram.gz", coverage, limit, exported);
    const std::string out = testing::internal::GetCapturedStdout();
    Checked run{s.ok() ? "ok" : s.error(), {}};
    // A refusal of what the recording holds names it in front, once; one
    // of the request (the limit, the export) does not.
    const std::string named = (folder / "run.ram.gz").string() + ": ";
    const bool of_request = run.result == "The update limit must be positive" ||
                            run.result == "Use scenario coverage to export an unfinished mission" ||
                            run.result == "File exists";
    // After the name is cut off the front, a second search must find nothing. This catches an
    // error that is given the file's name at two levels on its way up.
    if (!s.ok() && !of_request) {
        EXPECT_TRUE(run.result.starts_with(named)) << run.result;
        if (run.result.starts_with(named)) run.result.erase(0, named.size());
        EXPECT_EQ(run.result.find(named), std::string::npos) << run.result;
    }
    if (s.ok()) {
        EXPECT_EQ(out.back(), '\n');
        run.summary = nlohmann::json::parse(out);
    }
    return run;
}

morvek_test::MirrorRun mirror(const MirrorOptions& options = {}) {
    return morvek_test::mirror_run(kit_assets(), kit_start(), options);
}

TEST(RetailCheck, AMirrorRecordingValidatesUpdateByUpdate) {
    MirrorOptions options;
    options.updates = 12;
    options.pad = morvek_test::scripted_pad;
    const auto m = mirror(options);
    ASSERT_EQ(m.pads.size(), 12u);
    const Checked run = run_check(m.recording, Coverage::Scenario);
    ASSERT_EQ(run.result, "ok");
    // The library reads a brace list of pairs with string keys as an object and other lists as
    // arrays. The extra braces around the mission therefore make an array of one object.
    const nlohmann::json expected = {
        {"coverage", "scenario"},
        {"matched_updates", 12},
        {"missions",
         {{{"completed", false},
           {"entry_field", 100},
           {"initial_rng", 0x5EED},
           {"mission", 3},
           {"result", nullptr},
           {"skipped", 0},
           {"stage", 3},
           {"updates", 12}}}},
        {"pending_display_boundary", false},
        {"reached_end_of_recording", true},
        {"state_corrections_after_initialization", 0}};
    EXPECT_EQ(run.summary, expected);
    // Printed pretty, keys in order at every level.
    EXPECT_EQ(run.summary.dump(2), expected.dump(2));

    // Skipped cadence, a prefix, and the complete coverage's refusal.
    options.cadence = 1;
    options.updates = 4;
    const Checked skipped = run_check(mirror(options).recording, Coverage::Scenario);
    ASSERT_EQ(skipped.result, "ok");
    // With this cadence each of the four updates is skipped. They still count as updates and are
    // still compared.
    EXPECT_EQ(skipped.summary["missions"][0]["skipped"], 4);
    const Checked prefix = run_check(m.recording, Coverage::Prefix, 5);
    ASSERT_EQ(prefix.result, "ok");
    EXPECT_EQ(prefix.summary["matched_updates"], 5);
    EXPECT_EQ(prefix.summary["reached_end_of_recording"], false);
    // The prefix stops at the fifth update of twelve, before the display boundary that would
    // finish it. The boundary is therefore reported as pending, and the end of the recording as
    // not reached.
    EXPECT_EQ(prefix.summary["pending_display_boundary"], true);
    EXPECT_EQ(run_check(m.recording, Coverage::CompleteMissions).result, "Mission 3 did not complete");
}

TEST(RetailCheck, EachRecordingFaultEndsTheRunWithItsMessage) {
    const auto base = [] {
        MirrorOptions o;
        o.updates = 3;
        return o;
    };
    const auto m = mirror(base());
    // A header that fits the mirror's end: the field after the last one, with the clock and seed
    // read from the final RAM. An appended record then differs from a good one only in what the
    // test sets.
    const morvek_test::RetailHeader last{.field = m.last_field + 1,
                                         .clock = uint32_t(morvek_assets::load_u32_le(m.ram.data() + 0x976B0)),
                                         .seed = morvek_assets::load_u32_le(m.ram.data() + 0xC79E0)};
    // After every observation of the mirror.
    constexpr uint64_t kLater = uint64_t(1) << 40;
    // Works on a copy, so one fault does not carry over to the next. It overwrites field, clock,
    // seed and time, so callers give only the site, the caller and the cadence.
    const auto with = [&](morvek_test::RetailHeader h) {
        auto r = m.recording;
        h.field = last.field;
        h.clock = last.clock;
        h.seed = last.seed;
        h.observed = kLater;
        r.record(h);
        return r;
    };
    // An end nobody began, an end of another caller, a bad cadence.
    EXPECT_EQ(run_check(with({.site = 0x80017234, .caller = 0x800164D8}), Coverage::Scenario).result,
              "Display boundary has no preceding update");
    // The same site with another caller is passed over, so the caller decides whether the record
    // counts as a display boundary.
    EXPECT_EQ(run_check(with({.site = 0x80017234, .caller = 0x80010000}), Coverage::Scenario).result, "ok");
    EXPECT_EQ(run_check(with({.site = 0x800170C8, .cadence = 3, .caller = 0x80050F78}), Coverage::Scenario).result,
              "Invalid recorded draw cadence");
    // A recording that stops between a begin and its end.
    MirrorOptions open = base();
    open.last_end = false;
    const auto cut = mirror(open);
    // The open update is reported before the unfinished mission, although both are true here.
    // Scenario coverage accepts the same recording and only notes the pending boundary.
    EXPECT_EQ(run_check(cut.recording, Coverage::CompleteMissions).result, "Recording ends during an update");
    const Checked scenario = run_check(cut.recording, Coverage::Scenario);
    ASSERT_EQ(scenario.result, "ok");
    EXPECT_EQ(scenario.summary["pending_display_boundary"], true);

    // A boundary of the same stage changes nothing; another stage first
    // finishes the running mission.
    auto same = m.recording;
    same.record({.site = 0x8004DF58, .field = last.field, .observed = kLater, .clock = last.clock, .stage = 3, .seed = last.seed},
                morvek_test::RetailRecording::patches({}));
    const Checked same_run = run_check(same, Coverage::Scenario);
    ASSERT_EQ(same_run.result, "ok");
    EXPECT_EQ(same_run.summary["missions"].size(), 1u);
    auto other = m.recording;
    other.record({.site = 0x8004DF58, .field = last.field, .observed = kLater, .clock = last.clock, .stage = 1, .seed = last.seed},
                 morvek_test::RetailRecording::patches({}));
    // Scenario coverage accepts an unfinished mission at the end of a recording, but not one that
    // another stage follows.
    EXPECT_EQ(run_check(other, Coverage::Scenario).result, "Mission 3 did not complete");

    // Epochs: an advance of 2 is refused, a wrap from 0xFFFFFFFF counts as 1.
    MirrorOptions two = base();
    two.epoch_step = 2;
    EXPECT_EQ(run_check(mirror(two).recording, Coverage::Scenario).result, "Unexpected recorded display epoch");
    MirrorOptions wrap = base();
    wrap.epoch = 0xFFFFFFFF;
    EXPECT_EQ(run_check(mirror(wrap).recording, Coverage::Scenario).result, "ok");

    // A state fault at the second update.
    MirrorOptions fault = base();
    // Only the update with index 1 is changed, so the first update has to match and the failure
    // must name the second one's field. The address written is the one the check reports as the
    // criticals count, 0 in the game and 7 in the RAM.
    fault.poke_begin = [](size_t update, morvek_assets::Bytes& ram) {
        if (update == 1) morvek_test::put_retail_half(ram, 0x97C6C, 7);
    };
    const auto faulty = mirror(fault);
    const std::string failure = run_check(faulty.recording, Coverage::Scenario).result;
    EXPECT_EQ(failure.substr(0, 10), "Field 103 ");  // the second update's begin
    EXPECT_NE(failure.find(": game.statistics.criticals: native 0, retail 7"), std::string::npos) << failure;

    // Only a boundary.
    morvek_test::RetailRecording boundary_only;
    {
        morvek_test::MirrorOptions none = base();
        // With no updates the recording only sets the mission up. Nothing has been compared, and
        // that is refused rather than reported as a match.
        none.updates = 0;
        boundary_only = mirror(none).recording;
    }
    EXPECT_EQ(run_check(boundary_only, Coverage::Scenario).result, "No gameplay updates validated");
}

TEST(RetailCheck, LimitsAndExportsAreCheckedFirst) {
    const auto m = mirror();
    EXPECT_EQ(run_check(m.recording, Coverage::Prefix, 0).result, "The update limit must be positive");
    TempDir dir;
    // The limit of 3 is valid, so the refusal is about the coverage. Neither file exists, which
    // shows that the request is judged before the archive is read.
    EXPECT_EQ(run_check(m.recording, Coverage::Prefix, 3, Export{dir / "a.json", dir / "r.json"}).result,
              "Use scenario coverage to export an unfinished mission");
}

TEST(RetailCheck, PrepareWritesATapeThatReplaysToTheSameState) {
    MirrorOptions options;
    options.updates = 8;
    options.pad = morvek_test::scripted_pad;
    const auto m = mirror(options);
    TempDir dir;
    ASSERT_TRUE(morvek_test::write_text(dir / "archive.json", R"({"fields":5000,"input_sha256":"feed"})"));
    const Export to{dir / "archive.json", dir / "replay.json"};
    // The test's own folder is passed, so that the second check further down runs with the same
    // paths.
    ASSERT_EQ(run_check(m.recording, Coverage::Scenario, 0, to, &dir).result, "ok");
    const tape::Tape tape = tape::Tape::open(dir / "replay.json").value();
    ASSERT_EQ(tape.missions.size(), 1u);
    const tape::Mission& mission = tape.missions[0];
    EXPECT_EQ(mission.entry_field, 100u);
    ASSERT_EQ(mission.updates.size(), 8u);
    // The length is one past the last update's field and does not come from the archive's 5000
    // fields. The archive does supply the input hash compared below.
    EXPECT_EQ(tape.length, mission.updates.back().field + 1);
    EXPECT_EQ(tape.source_inputs_sha256, "feed");

    // The tape's updates through the game its initial state loads.
    Game game = mission.initial.load(kit_assets()).value();
    for (const tape::Update& u : mission.updates) {
        // The distance from the first element gives the update's index, which works because the
        // updates lie next to each other in memory.
        EXPECT_EQ(u.input, m.pads[&u - mission.updates.data()]);
        ASSERT_TRUE(game.begin_update(u.input, morvek_core::drawing::Step(u.skip), false).value());
        ASSERT_TRUE(game.finish_recorded_update(u.swap).ok());
    }
    observation::Ram ram;
    // The mirror's final RAM is the reference, and an empty result means that no difference was
    // found.
    std::copy(m.ram.begin(), m.ram.end(), ram.image().begin());
    EXPECT_EQ(compare::state(game, ram), std::nullopt);

    // The same command again: the tape exists.
    EXPECT_EQ(run_check(m.recording, Coverage::Scenario, 0, to, &dir).result, "File exists");
}

TEST(RetailCheck, CompletionScoresTheMission) {
    struct Case {
        const char* name;
        int16_t enemies, found, criticals, murders, friend_hits;
        uint64_t stage;
        int16_t score, grade;
    };
    // The scores are signed: friend hits take one down to -200 while its grade stays at 0. With no
    // enemies the score is 0, although the criticals and murders are the same as in the first
    // case.
    const Case cases[] = {
        {"undetected", 1, 0, 2, 1, 0, 3, 445, 4},
        {"found three times on stage 8", 1, 3, 2, 1, 0, 8, 225, 2},
        {"nobody to fight", 0, 0, 2, 1, 0, 3, 0, 0},
        {"friend hits", 1, 0, 0, 0, 20, 3, -200, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from its own copy of the kit's game, with the statistics cleared, so no
        // count is left over from the case before.
        Game game = morvek_test::MissionKit::shared();
        game.statistics = {};
        game.statistics.enemies = c.enemies;
        game.statistics.criticals = c.criticals;
        game.statistics.murders = c.murders;
        game.statistics.friend_hits = c.friend_hits;
        game.intelligence.found = c.found;
        game.assets.stage.index = c.stage;
        // The outcome is what makes the mission count as complete. The running game below leaves
        // it alone and is refused, with its report still not completed.
        game.events.outcome = morvek_core::game::events::Outcome::Complete;
        MissionReport report{.mission = 3, .updates = 7};
        ASSERT_TRUE(complete(game, report).ok()) << c.name;
        EXPECT_TRUE(report.completed);
        ASSERT_TRUE(report.result) << c.name;
        EXPECT_EQ(report.result->score, c.score) << c.name;
        EXPECT_EQ(report.result->grade, c.grade) << c.name;
        EXPECT_EQ(report.result->found, c.found);
    }
    Game running = morvek_test::MissionKit::shared();
    MissionReport report{.mission = 3};
    EXPECT_EQ(complete(running, report).error(), "Mission 3 did not complete");
    EXPECT_FALSE(report.completed);
}

// The built program on the full-cast kit disc: check-retail prints the
// summary, prepare-retail writes the tape once.
TEST(RetailCheck, TheBuiltProgramChecksAndPreparesAMirrorRecording) {
    TempDir dir;
    const morvek_test::KitReplayFiles files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program{files.profile_json};
    const auto assets = morvek_test::MissionKit(true).game_assets().value();
    // The start must come from the same full-cast kit as the disc, or the program's own start of
    // the mission would not match the recording.
    RetailRam start = RetailRam::of(morvek_test::MissionKit::shared(true));
    start.seed = 0x5EED;
    MirrorOptions options;
    options.updates = 6;
    options.pad = morvek_test::scripted_pad;
    const auto m = morvek_test::mirror_run(assets, start, options);
    ASSERT_TRUE(m.recording.write(dir / "mirror.ram.gz"));
    ASSERT_TRUE(morvek_test::write_text(dir / "archive.json", R"({"fields":900,"input_sha256":"feed"})"));
    const TempDir home;
    // The arguments are taken by value because the program's path is put in front of them. The
    // prepare list can then be run twice unchanged. The home, settings, data and cache folders are
    // temporary, so the run neither reads nor changes the user's own.
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), program.path().string());
        morvek_test::RunOptions o;
        o.env = {{"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"MORVEK_DISC_CACHE", (home / "cache").string()}};
        o.timeout_seconds = 240;
        return morvek_test::run(args, o);
    };
    const auto checked = run({"check-retail", files.cue.string(), (dir / "mirror.ram.gz").string(), "--scenario"});
    ASSERT_EQ(checked.status, 0) << checked.err;
    // The whole error stream is compared, so the line about the start must be the only one there.
    // Standard output is left to the JSON alone.
    EXPECT_EQ(checked.err, "Mission 3 initialized at field 100 seed 00005eed\n");
    // python3 reads the summary; its keys are already sorted.
    const auto parsed = nlohmann::json::parse(checked.out);
    EXPECT_EQ(parsed["matched_updates"], 6);
    EXPECT_EQ(parsed["coverage"], "scenario");
    // Python prints the parsed summary again with sorted keys, an indent of 2 and a final newline,
    // and compares that with the text itself. The parse above cannot show the order or the spacing
    // of what was printed.
    const auto sorted = morvek_test::run({"python3", "-c",
                                          "import json,sys; t=sys.stdin.read(); "
                                          "print(json.dumps(json.loads(t), indent=2, sort_keys=True) + '\\n' == t)"},
                                         {.input = checked.out});
    EXPECT_EQ(sorted.out, "True\n") << checked.out;

    // The last argument is read as the update limit, which takes digits only. The minus sign
    // therefore fails the parse, and the program ends with status 1.
    const auto limited = run({"check-retail", files.cue.string(), (dir / "mirror.ram.gz").string(), "-3"});
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.err.find("invalid digit found in string"), std::string::npos) << limited.err;

    const std::vector<std::string> prepare = {"prepare-retail", files.cue.string(), (dir / "mirror.ram.gz").string(),
                                              (dir / "archive.json").string(), (dir / "replay.json").string(),
                                              "--scenario"};
    const auto prepared = run(prepare);
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    const tape::Tape tape = tape::Tape::open(dir / "replay.json").value();
    EXPECT_EQ(tape.missions.at(0).updates.size(), 6u);
    // The same command fails now because the tape from the first run is there, so an existing tape
    // is not overwritten.
    const auto again = run(prepare);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("File exists"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace morvek_pc::retail
