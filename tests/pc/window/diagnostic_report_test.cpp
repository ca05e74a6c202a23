// The diagnostic report of the kit's running session: the shell's keys and
// their values, the key order python3 reads, the recording source's mend,
// and the save through a fake save dialog while the game waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "pc/cli.h"
#include "pc/diagnostics/encode.h"
#include "pc/storage/storage.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/nested_json.h"
#include "tests/support/process.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

using host::mode::notice_text;
using morvek_test::ApplicationBuilder;
using nlohmann::json;

// Each test reads the report through its encoded bytes, so writing and decoding are covered
// together. A failure is recorded with EXPECT because ASSERT cannot be used in a function that
// returns a value; the caller then gets null and carries on.
json report_of(const Application& app) {
    const auto bytes = app.play.diagnostic_report();
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    if (!bytes.ok()) return nullptr;
    const auto value = ::morvek_pc::diagnostics::decode(*bytes);
    EXPECT_TRUE(value.ok()) << value.error();
    return value.ok() ? *value : json(nullptr);
}

// The json type keeps object keys sorted, so this list shows which keys exist but not the order
// they were written in. That order is checked on the raw text by the python3 test below.
std::vector<std::string> keys(const json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

TEST(DiagnosticReport, TheShellsKeysOnAKitMission) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    json r = report_of(*app);
    EXPECT_EQ(keys(r), (std::vector<std::string>{"build", "controls", "created_unix_ms", "debug", "disc",
                                                 "effective_graphics", "engine", "format", "game", "input_encoding",
                                                 "notes", "performance", "platform", "recent_inputs",
                                                 "recording_source", "renderer", "runtime", "schema_version",
                                                 "session", "settings"}));
    // The count catches a tool member that is added or dropped without this test being told.
    EXPECT_EQ(r["debug"].size(), 36u);
    EXPECT_EQ(r["game"]["tick"], app->campaign.game.tick);
    // The actors reported are those in roster.live, one entry for each.
    EXPECT_EQ(r["game"]["actors"].size(), app->campaign.game.roster.live.size());
    EXPECT_EQ(r["engine"], "dravel");
    EXPECT_EQ(r["input_encoding"], "PS1 pad mask (Dravel; directional buttons in high byte)");
    EXPECT_EQ(r["disc"]["edition"], "VKRM-662.07");
    // Without a view.
    EXPECT_TRUE(r["effective_graphics"].is_null());
    EXPECT_TRUE(r["renderer"].is_null());
    EXPECT_TRUE(r["recording_source"].is_null());
    EXPECT_EQ(keys(r["runtime"]),
              (std::vector<std::string>{"audio_active", "benchmark_active", "death_retry_seed", "demo", "error",
                                        "fault", "faulted", "focused", "menu_open", "paused", "recording_inputs",
                                        "screen", "simulating", "suspended"}));
    EXPECT_EQ(r["runtime"]["screen"], "playing");
    EXPECT_EQ(r["runtime"]["simulating"], true);
    EXPECT_TRUE(r["runtime"]["death_retry_seed"].is_null());
    EXPECT_TRUE(r["runtime"]["fault"].is_null());
    EXPECT_EQ(keys(r["session"]), (std::vector<std::string>{"character", "difficulty", "language", "layout",
                                                             "mission", "randomizer", "stage_id", "starting_seed"}));
    EXPECT_EQ(r["session"]["mission"], app->campaign.options.mission);
    EXPECT_EQ(r["session"]["stage_id"], app->campaign.game.assets.stage.index);
    EXPECT_EQ(r["session"]["starting_seed"], app->campaign.starting_seed);
    // No rewind frames have been pushed yet, so the distance is zero and the range is null, not an
    // empty array.
    EXPECT_EQ(r["debug"]["rewind_ticks"], 0);
    EXPECT_TRUE(r["debug"]["rewind_range"].is_null());
    EXPECT_EQ(r["debug"]["rewind_playing"], false);
    EXPECT_EQ(r["debug"]["rewind_preview"], false);
}

TEST(DiagnosticReport, ValuesThatFollowTheSession) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // With no language set the report falls back to "English", as checked below.
    app->campaign.options.language.reset();
    app->campaign.options.difficulty = morvek_core::ai::Difficulty::Hard;
    // The seed travels inside the screen state, so death_retry_seed has a value here while the
    // plain playing screen in the test above reports null.
    app->campaign.screen = campaign::screen::DeathHold{987654};
    // The halted flag shows up as "faulted" and the pause text as "fault"; both are set so that
    // each can be told apart from its default.
    app->halted = true;
    app->pause_diagnostic = "Tick 5: broken. Press F5 to retry.";
    // Three frames with ticks 2, 3 and 4 give the range [2, 4], the oldest and the newest.
    morvek_test::push_frames(app->rewind.history, {2, 3, 4});
    app->campaign.game.tick = 1;  // before the oldest frame: never negative
    json r = report_of(*app);
    EXPECT_EQ(r["session"]["language"], "English");
    EXPECT_EQ(r["session"]["difficulty"], "hard");
    EXPECT_EQ(r["runtime"]["screen"], "death-hold");
    EXPECT_EQ(r["runtime"]["death_retry_seed"], 987654);
    EXPECT_EQ(r["runtime"]["faulted"], true);
    EXPECT_EQ(r["runtime"]["fault"], "Tick 5: broken. Press F5 to retry.");
    // Tick 1 minus the oldest frame's tick 2 would be −1, and the report holds it at 0.
    EXPECT_EQ(r["debug"]["rewind_ticks"], 0);
    EXPECT_EQ(r["debug"]["rewind_bytes"], app->rewind.history.used);
    EXPECT_GT(app->rewind.history.used, 0u);
    EXPECT_EQ(r["debug"]["rewind_range"], json::array({2, 4}));
    app->campaign.game.tick = 10;
    app->campaign.options.language = morvek_assets::script::Language::Italian;
    r = report_of(*app);
    // The distance is counted from the oldest frame, not the newest: 10 − 2 = 8.
    EXPECT_EQ(r["debug"]["rewind_ticks"], 8);
    EXPECT_EQ(r["session"]["language"], "Italian");

    // A run's document and round.
    EXPECT_TRUE(r["session"]["randomizer"].is_null());
    campaign::Randomized randomized;
    randomized.run.document.seed = "reported";
    randomized.run.round = 12;
    // The run is stored by value, so the local one stays available to build the expected JSON.
    app->campaign.randomized = randomized;
    r = report_of(*app);
    EXPECT_EQ(r["session"]["randomizer"], json(morvek_assets::codec::to_json(randomized.run)));
    EXPECT_EQ(r["session"]["randomizer"]["round"], 12);
    EXPECT_EQ(r["session"]["randomizer"]["document"]["seed"], "reported");
    app->campaign.randomized.reset();

    app->campaign.options.mission = 3;
    // The file name is built from the current mission and tick when it is asked for, so changing
    // both here is enough to see them in it.
    app->campaign.game.tick = 4520;
    EXPECT_EQ(app->play.report_file_name(),
              "morvek-report-" + std::string(morvek_pc::program_version()) + "-m3-tick4520.json");
}

// The members every report has: the build and platform facts of this
// program, the notes, the settings with the model folder hidden, the tools.
TEST(DiagnosticReport, TheCommonMembers) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    json r = report_of(*app);
    EXPECT_EQ(r["format"], "morvek-diagnostic-report");
    EXPECT_EQ(r["schema_version"], 1);
    // The clock is read after the report was made, so the report's time can be equal to it but not
    // later. The lower bound leaves a minute for a slow machine.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The type is checked first, because the comparisons below convert the number to a signed one
    // and would hide a signed or fractional value.
    ASSERT_TRUE(r["created_unix_ms"].is_number_unsigned());
    EXPECT_LE(r["created_unix_ms"].get<int64_t>(), now);
    EXPECT_GT(r["created_unix_ms"].get<int64_t>(), now - 60'000);

    const json& build = r["build"];
    EXPECT_EQ(keys(build), (std::vector<std::string>{"compiler", "debug_assertions", "profile", "revision", "target",
                                                     "version"}));
    EXPECT_EQ(build["version"], morvek_pc::program_version());
    const std::string revision = build["revision"];
    // The revision must be exactly forty lowercase hexadecimal digits; a shortened one or one with
    // a suffix fails here or on the next check.
    EXPECT_EQ(revision.size(), 40u);
    EXPECT_EQ(revision.find_first_not_of("0123456789abcdef"), std::string::npos) << revision;
    // This program describes itself: a Linux build on this machine.
#if defined(NDEBUG)
    EXPECT_EQ(build["profile"], "release");
    // The expected values come from this test's own NDEBUG setting, so the test and the code it
    // links must be built with the same one.
    EXPECT_EQ(build["debug_assertions"], false);
#else
    EXPECT_EQ(build["profile"], "debug");
    EXPECT_EQ(build["debug_assertions"], true);
#endif
    EXPECT_EQ(build["target"], "x86_64-pc-linux-gnu");
    EXPECT_FALSE(build["compiler"].get<std::string>().empty());
    const json& platform = r["platform"];
    EXPECT_EQ(platform["os"], "linux");
    EXPECT_EQ(platform["architecture"], "x86_64");
    EXPECT_EQ(platform["pointer_bits"], 64);
    EXPECT_EQ(platform["byte_order"], "little");
    EXPECT_GT(platform["available_threads"].get<int>(), 0);
    // The command prints a trailing newline that the report does not keep, so one is added to the
    // reported text before the two are compared.
    const auto uname = morvek_test::run({"uname", "-s", "-r", "-v", "-m"});
    ASSERT_EQ(uname.status, 0);
    EXPECT_EQ(platform["version"].get<std::string>() + "\n", uname.out);

    // This must stop the test when it fails, because the lines below read the notes by index up to
    // 3.
    ASSERT_EQ(r["notes"].size(), 4u);
    EXPECT_EQ(r["notes"][0], "No disc assets, raw process memory, saved campaign or filesystem paths are required to "
                             "read this report.");
    EXPECT_EQ(r["notes"][3], "Personal path roots are redacted. Review custom names and errors before sharing. "
                             "Nothing is uploaded automatically.");
    // The settings match their plain encoding only because no model folder is set here; with one
    // set, that member would be replaced.
    EXPECT_EQ(r["settings"], json(morvek_assets::codec::to_json(app->settings)));
    EXPECT_EQ(r["controls"], app->controls.diagnostic_settings());

    // The tools: 31 members of their own and the shell's five.
    const json& tools = r["debug"];
    EXPECT_EQ(tools["free_camera"], nullptr);
    EXPECT_EQ(tools["light"], nullptr);
    EXPECT_EQ(tools["camera_actor"], nullptr);
    EXPECT_EQ(tools["imported_actor_models"], json::array());
    EXPECT_EQ(tools["snap_to_floor"], true);
    EXPECT_EQ(tools["simulation_speed_percent"], 100);
    // JSON has no NaN or infinity, so the NaN yaw here and the infinite light component below must
    // both arrive as null while their neighbours keep their numbers.
    app->debug.free_camera = debug::camera::Camera{{1.5f, -2.0f, 0.1f}, std::nanf(""), 0.25f, 2.0f};
    app->debug.light = debug::Vec3{0.1f, INFINITY, 3.0f};
    app->debug.camera_actor = debug::camera::Subject{2, 99};
    // The names are added in reverse order, to show that the report lists them sorted. Only the
    // names are listed, not the empty entries they belong to.
    app->debug.imported_actor_models["zeta"] = {};
    app->debug.imported_actor_models["alpha"] = {};
    app->debug.target = {-5, 6, 7};
    app->debug.god_mode = true;
    r = report_of(*app);
    // Assigning to r destroyed the object that tools referred to, so the new values need a fresh
    // reference.
    const json& changed = r["debug"];
    EXPECT_EQ(changed.size(), 36u);
    // The float 0.1f is widened to a double in the report, so the expected value is double(0.1f),
    // which does not equal 0.1.
    EXPECT_EQ(changed["free_camera"], (json{{"position", {1.5, -2.0, double(0.1f)}},
                                            {"yaw_radians", nullptr},
                                            {"pitch_radians", 0.25},
                                            {"fov_degrees", 2.0}}));
    EXPECT_EQ(changed["light"], (json{double(0.1f), nullptr, 3.0}));
    EXPECT_EQ(changed["camera_actor"], 2);  // the index alone, not the serial
    EXPECT_EQ(changed["imported_actor_models"], (json{"alpha", "zeta"}));
    EXPECT_EQ(changed["target"], (json{-5, 6, 7}));
    EXPECT_EQ(changed["god_mode"], true);
    // The spelling of numbers is lost once the text is parsed, so the last two checks search the
    // bytes themselves.
    const auto bytes = app->play.diagnostic_report();
    ASSERT_TRUE(bytes.ok());
    const std::string text(bytes->begin(), bytes->end());
    // A float holding 0.1 is written widened; one holding 2 keeps its point.
    EXPECT_NE(text.find("0.10000000149011612"), std::string::npos);
    EXPECT_NE(text.find("\"fov_degrees\": 2.0"), std::string::npos);
}

// Two reports of one state differ in the time alone; a model folder is
// hidden where it is set and wherever else it appears, an empty one stays.
TEST(DiagnosticReport, SameStateAndTheModelFolder) {
    morvek_test::TempDir models;
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    json first = report_of(*app);
    json second = report_of(*app);
    EXPECT_EQ(first["settings"]["model_directory"], "");
    // The creation time is the one member allowed to differ, and the two calls may fall in
    // different milliseconds, so it is removed from both before comparing.
    first.erase("created_unix_ms");
    second.erase("created_unix_ms");
    EXPECT_EQ(first, second);

    const std::string folder = (models / "My Models").string();
    app->settings.model_directory = folder;
    // The folder is also placed inside an error message, because hiding only the settings member
    // would still let it out here.
    app->exit_error = "Could not read " + folder + "/hero.glb";
    const auto bytes = app->play.diagnostic_report();
    ASSERT_TRUE(bytes.ok());
    const std::string text(bytes->begin(), bytes->end());
    // The whole text is searched, so the folder showing up in some other member would fail too.
    EXPECT_EQ(text.find(folder), std::string::npos);
    const json r = report_of(*app);
    EXPECT_EQ(r["settings"]["model_directory"], "<redacted>");
    // Only the folder itself is replaced; the file name after it stays, so the message remains
    // useful.
    EXPECT_EQ(r["runtime"]["error"], "Could not read <redacted>/hero.glb");
}

// Every object of the written text has its keys in ascending byte order,
// as python3 reads them in the text's own order.
TEST(DiagnosticReport, KeysAscendInTheText) {
    // A machine without python3 skips this test instead of failing it.
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // Five ticks put five entries into the recent inputs, which the script counts and prints at
    // the end.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(app->play.game_tick(0x1000));
    const auto bytes = app->play.diagnostic_report();
    ASSERT_TRUE(bytes.ok());
    // The hook is handed each object's pairs in the order they stand in the text, before they
    // become a dict. Keys are compared as UTF-8 bytes. A wrong order raises an error, which shows
    // as a nonzero exit status. Printing count > 5 makes sure the hook really ran on a number of
    // objects.
    const std::string script = R"(
import json, sys
count = 0
def hook(pairs):
    global count
    keys = [k.encode() for k, _ in pairs]
    assert keys == sorted(keys), keys
    count += 1
    return dict(pairs)
r = json.loads(sys.stdin.read(), object_pairs_hook=hook)
print(count > 5, len(r['recent_inputs']['inputs']))
)";
    // The report goes in through standard input, so no file is needed.
    const auto run = morvek_test::run({"python3", "-c", script}, {.input = std::string(bytes->begin(), bytes->end())});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "True 5\n");
}

TEST(DiagnosticReport, TheRecordingSourceParsedOrNull) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    const struct {
        const char* name;
        std::string source;
        json expected;
    } cases[] = {
        {"valid JSON", R"({"format":"morvek-diagnostic-report","n":[1,2]})",
         json{{"format", "morvek-diagnostic-report"}, {"n", {1, 2}}}},
        {"invalid JSON", "{not json", nullptr},
        {"200,000 nested arrays", morvek_test::nested_json({.depth = 200'000}), nullptr},
    };
    // A source that cannot be parsed must cost only its own member: the report is still made, with
    // null in that place. The deeply nested case makes sure that a parser's depth is bounded and
    // ends in null, not in a stack overflow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->rewind.playback.imported = c.source;
        EXPECT_EQ(report_of(*app)["recording_source"], c.expected);
    }
}

// The report saved through the dialog: the game waits meanwhile, the file
// decodes, the notice names it; a cancel shows nothing.
TEST(DiagnosticReport, SavedThroughTheDialog) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    morvek_test::TempDir out;
    const std::filesystem::path target = out / "report.json";
    const std::filesystem::path release = out / "release";
    // The fake dialog does not answer until the release file exists. This lets the test hold it
    // open for as long as it needs, so the checks on the waiting game do not depend on timing.
    morvek_test::FakeZenity zenity("while [ ! -e '" + release.string() + "' ]; do /bin/sleep 0.02; done; printf '%s\\n' '" +
                                   target.string() + "'");
    // The notice is emptied first, so that the text found at the end must come from this save.
    app->menu.notice.clear();
    EXPECT_EQ(notice_text(app->play.save_diagnostics()), std::nullopt);
    ASSERT_TRUE(app->report_save);
    // A pending save is what suspends the game, so the suspension has to end together with it, as
    // checked after the loop.
    EXPECT_TRUE(app->is_suspended());
    const uint64_t tick = app->campaign.game.tick;
    app->play.poll_diagnostics();  // the dialog opens
    // A whole second of simulation time is offered, far more than one tick needs, so an unchanged
    // tick shows that the game is really held.
    app->advance_simulation(1.0);
    EXPECT_EQ(app->campaign.game.tick, tick);
    EXPECT_EQ(notice_text(app->play.save_diagnostics()), std::nullopt);  // dropped
    // Creating this file lets the dialog print the chosen path and exit.
    ASSERT_TRUE(morvek_test::write_text(release, ""));
    // The save finishes only through polling. The loop ends as soon as it does, and after 3000
    // rounds of 5 ms, at least 15 seconds, it gives up and leaves the failure to the assertion
    // below.
    for (int i = 0; i < 3000 && app->report_save; ++i) {
        app->play.poll_diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(app->report_save);
    EXPECT_FALSE(app->is_suspended());
    EXPECT_EQ(app->menu.notice, "Diagnostic report saved to " + target.string());
    // The file is read back from disk and decoded, because the notice alone does not prove that a
    // whole report was written.
    const auto saved = ::morvek_pc::diagnostics::decode(morvek_test::read_bytes(target));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ((*saved)["engine"], "dravel");
    // The suggested name carries the tick at which the save was asked for. The newline at the end
    // of the searched text makes sure that the argument stops after ".json".
    EXPECT_NE(zenity.args().find("--filename=morvek-report-" + std::string(morvek_pc::program_version()) + "-m" +
                                 std::to_string(app->campaign.options.mission) + "-tick" + std::to_string(tick) +
                                 ".json\n"),
              std::string::npos)
        << zenity.args();

    // A dialog that exits with 1 and prints nothing stands for the user's cancel. The notice must
    // stay empty, so it is neither a success nor an error.
    morvek_test::FakeZenity cancel("exit 1");
    app->menu.notice.clear();
    EXPECT_EQ(notice_text(app->play.save_diagnostics()), std::nullopt);
    for (int i = 0; i < 3000 && app->report_save; ++i) {
        app->play.poll_diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(app->report_save);
    EXPECT_EQ(app->menu.notice, "");

    // The chosen path lies below report.json, which the first part saved as a regular file. A file
    // cannot be a parent folder, so writing there must fail whatever rights the user has.
    morvek_test::FakeZenity unwritable("printf '%s\\n' '" + (target / "x.json").string() + "'");
    EXPECT_EQ(notice_text(app->play.save_diagnostics()), std::nullopt);
    for (int i = 0; i < 3000 && app->report_save; ++i) {
        app->play.poll_diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only the start of the notice is fixed, since the reason after it comes from the failed
    // write.
    EXPECT_TRUE(app->menu.notice.starts_with("Could not save diagnostic report: ")) << app->menu.notice;
}

// `inspect-report` through the built program: the summary of a saved main
// report and of a second-game one, and each refusal with its text.
TEST(InspectReport, TheBuiltProgram) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    // A few ticks are run first, so the report describes a game that has moved on from its start.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app->play.game_tick(0));
    const auto bytes = app->play.diagnostic_report();
    ASSERT_TRUE(bytes.ok());
    const json report = *::morvek_pc::diagnostics::decode(*bytes);
    morvek_test::TempDir dir;
    // Runs the built program itself with these arguments, so exit status, output and error text
    // are those a user would get. The long time limit leaves room for the largest files.
    const auto inspect = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {morvek_test::program().string(), "inspect-report"};
        argv.insert(argv.end(), args.begin(), args.end());
        return morvek_test::run(argv, {.timeout_seconds = 120});
    };
    // Serves only the inputs that must succeed: it writes the text, expects status 0 and an empty
    // error stream, and returns the printed summary parsed.
    const auto summary_of = [&](const std::string& name, const std::string& text) {
        EXPECT_TRUE(morvek_test::write_text(dir / name, text));
        const auto run = inspect({(dir / name).string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.ends_with("}\n"));
        EXPECT_EQ(run.err, "");
        return json::parse(run.out);
    };

    const json main = summary_of("main.json", std::string(bytes->begin(), bytes->end()));
    EXPECT_EQ(keys(main), (std::vector<std::string>{"activation", "ai", "build", "debug", "engine", "model_override",
                                                    "performance", "platform", "renderer", "runtime", "session",
                                                    "story"}));
    EXPECT_EQ(main["engine"], "dravel");
    // The main report has no story and no model override, but the summary keeps both keys with
    // null, so its set of keys does not depend on the report.
    EXPECT_EQ(main["story"], nullptr);
    EXPECT_EQ(main["model_override"], nullptr);
    // These two are lifted out of "game" to the top level of the summary, and must be the same
    // values unchanged.
    EXPECT_EQ(main["ai"], report["game"]["ai"]);
    EXPECT_EQ(main["activation"], report["game"]["activation"]);
    EXPECT_EQ(main["build"], report["build"]);
    // The summary renames the frame times: frame_average becomes average_ms and frame_p95 becomes
    // p95_ms.
    EXPECT_EQ(main["performance"]["average_ms"], report["performance"]["frame_average"]);
    EXPECT_EQ(main["performance"]["p95_ms"], report["performance"]["frame_p95"]);
    // Pretty, two spaces.
    const auto printed = inspect({(dir / "main.json").string()});
    EXPECT_TRUE(printed.out.starts_with("{\n  \"activation\": {\n    \"")) << printed.out.substr(0, 40);

    // A second-game report keeps its frame times under "runtime".
    const json second = summary_of(
        "m2.json", "\xEF\xBB\xBF" R"({"format":"morvek-diagnostic-report","schema_version":1,"engine":"morvek2-jp",)"
                   R"("runtime":{"performance":{"frame_average":16.5}},"story":{"scene":4},"model_override":"x"})");
    // This input starts with the three bytes of a UTF-8 byte order mark, so getting a summary at
    // all shows that the mark is accepted.
    EXPECT_EQ(second["engine"], "morvek2-jp");
    // The summary looks for frame times under the top-level "performance" only. The 16.5 nested in
    // "runtime" is therefore not picked up, and both times are null.
    EXPECT_EQ(second["performance"], (json{{"average_ms", nullptr}, {"p95_ms", nullptr}}));
    EXPECT_EQ(second["story"], (json{{"scene", 4}}));
    EXPECT_EQ(second["model_override"], "x");
    EXPECT_EQ(second["ai"], nullptr);
    EXPECT_EQ(second["build"], nullptr);

    // The refusals: each exits 1 with its text and prints nothing.
    std::string oversized = R"({"format":"morvek-diagnostic-report","schema_version":1})";
    // The text is padded with spaces, which JSON allows after a value, so size alone decides the
    // outcome. The limit is 16 × 1024 × 1024 = 16,777,216 bytes, and this is one more.
    oversized.resize(16'777'217, ' ');
    ASSERT_TRUE(morvek_test::write_text(dir / "big.json", oversized));
    // Dropping one space brings the same text to exactly the limit, which must still be accepted.
    oversized.resize(16'777'216);
    ASSERT_TRUE(morvek_test::write_text(dir / "limit.json", oversized));
    ASSERT_TRUE(morvek_test::write_text(dir / "deep.json", morvek_test::nested_json({.depth = 1'000'000})));
    // The version is written as 1.0: equal to 1 as a number, yet refused because it is not an
    // integer.
    ASSERT_TRUE(morvek_test::write_text(dir / "other.json", R"({"format":"morvek-diagnostic-report","schema_version":1.0})"));
    const std::string missing = (dir / "missing.json").string();
    // The expected reason is taken from the same storage function, so the test need not spell out
    // the system's own wording for a missing file.
    const std::string missing_text = morvek_pc::storage::read_prefix(missing, 1).error();
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string error;  // the start of the text; empty: the summary
    } cases[] = {
        {"16 MiB and one byte", {(dir / "big.json").string()},
         (dir / "big.json").string() + ": Diagnostic report exceeds 16 MiB\n"},
        {"exactly 16 MiB", {(dir / "limit.json").string()}, ""},
        {"a missing file", {missing}, missing + ": " + missing_text + "\n"},
        {"two arguments", {(dir / "main.json").string(), "x"}, morvek_pc::cli::usage("inspect-report") + "\n"},
        {"1,000,000 nested arrays", {(dir / "deep.json").string()},
         (dir / "deep.json").string() + ": Invalid diagnostic JSON: recursion limit"},
        {"schema_version 1.0", {(dir / "other.json").string()},
         (dir / "other.json").string() + ": Unsupported diagnostic report format/version\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = inspect(c.args);
        // An empty error marks the case that must succeed; only its status is checked, and the
        // refusal checks are skipped.
        if (c.error.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // Only the start is compared, because the recursion limit message goes on after the part
        // given in the table.
        EXPECT_TRUE(run.err.starts_with(c.error)) << run.err;
    }
}

}  // namespace
}  // namespace morvek_pc::window
