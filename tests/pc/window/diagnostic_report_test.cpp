// The diagnostic report of the kit's running session: the shell's keys and
// their values, the key order python3 reads, the recording source's mend,
// and the save through a fake save dialog while the game waits.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "pc/cli.h"
#include "pc/diagnostics/encode.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/nested_json.h"
#include "tests/support/process.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;
using nlohmann::json;

json report_of(const Application& app) {
    const auto bytes = app.diagnostic_report();
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    if (!bytes.ok()) return nullptr;
    const auto value = ::morvek_pc::diagnostics::decode(*bytes);
    EXPECT_TRUE(value.ok()) << value.error();
    return value.ok() ? *value : json(nullptr);
}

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
    EXPECT_EQ(keys(r), (std::vector<std::string>{"debug", "disc", "effective_graphics", "engine", "format", "game",
                                                 "input_encoding", "performance", "recent_inputs", "recording_source",
                                                 "renderer", "runtime", "schema_version", "session"}));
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
    EXPECT_EQ(r["debug"]["rewind_ticks"], 0);
    EXPECT_TRUE(r["debug"]["rewind_range"].is_null());
    EXPECT_EQ(r["debug"]["rewind_playing"], false);
    EXPECT_EQ(r["debug"]["rewind_preview"], false);
}

TEST(DiagnosticReport, ValuesThatFollowTheSession) {
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->campaign.options.language.reset();
    app->campaign.options.difficulty = morvek_core::ai::Difficulty::Hard;
    app->campaign.screen = campaign::screen::DeathHold{987654};
    app->halted = true;
    app->pause_diagnostic = "Tick 5: broken. Press F5 to retry.";
    morvek_test::push_frames(app->rewind, {2, 3, 4});
    app->campaign.game.tick = 1;  // before the oldest frame: never negative
    json r = report_of(*app);
    EXPECT_EQ(r["session"]["language"], "English");
    EXPECT_EQ(r["session"]["difficulty"], "hard");
    EXPECT_EQ(r["runtime"]["screen"], "death-hold");
    EXPECT_EQ(r["runtime"]["death_retry_seed"], 987654);
    EXPECT_EQ(r["runtime"]["faulted"], true);
    EXPECT_EQ(r["runtime"]["fault"], "Tick 5: broken. Press F5 to retry.");
    EXPECT_EQ(r["debug"]["rewind_ticks"], 0);
    EXPECT_EQ(r["debug"]["rewind_bytes"], app->rewind.used);
    EXPECT_GT(app->rewind.used, 0u);
    EXPECT_EQ(r["debug"]["rewind_range"], json::array({2, 4}));
    app->campaign.game.tick = 10;
    app->campaign.options.language = morvek_assets::script::Language::Italian;
    r = report_of(*app);
    EXPECT_EQ(r["debug"]["rewind_ticks"], 8);
    EXPECT_EQ(r["session"]["language"], "Italian");

    // A run's document and round.
    EXPECT_TRUE(r["session"]["randomizer"].is_null());
    campaign::Randomized randomized;
    randomized.run.document.seed = "reported";
    randomized.run.round = 12;
    app->campaign.randomized = randomized;
    r = report_of(*app);
    EXPECT_EQ(r["session"]["randomizer"], json(morvek_assets::codec::to_json(randomized.run)));
    EXPECT_EQ(r["session"]["randomizer"]["round"], 12);
    EXPECT_EQ(r["session"]["randomizer"]["document"]["seed"], "reported");
    app->campaign.randomized.reset();

    app->campaign.options.mission = 3;
    app->campaign.game.tick = 4520;
    EXPECT_EQ(app->report_file_name(),
              "morvek-report-" + std::string(morvek_pc::program_version()) + "-m3-tick4520.json");
}

// Every object of the written text has its keys in ascending byte order,
// as python3 reads them in the text's own order.
TEST(DiagnosticReport, KeysAscendInTheText) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(app->game_tick(0x1000));
    const auto bytes = app->diagnostic_report();
    ASSERT_TRUE(bytes.ok());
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->rewind_playback.imported = c.source;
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
    morvek_test::FakeZenity zenity("while [ ! -e '" + release.string() + "' ]; do /bin/sleep 0.02; done; printf '%s\\n' '" +
                                   target.string() + "'");
    app->menu.notice.clear();
    EXPECT_EQ(app->save_diagnostics(), std::nullopt);
    ASSERT_TRUE(app->report_save);
    EXPECT_TRUE(app->is_suspended());
    const uint64_t tick = app->campaign.game.tick;
    app->poll_diagnostics();  // the dialog opens
    app->advance_simulation(1.0);
    EXPECT_EQ(app->campaign.game.tick, tick);
    EXPECT_EQ(app->save_diagnostics(), std::nullopt);  // dropped
    ASSERT_TRUE(morvek_test::write_text(release, ""));
    for (int i = 0; i < 3000 && app->report_save; ++i) {
        app->poll_diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(app->report_save);
    EXPECT_FALSE(app->is_suspended());
    EXPECT_EQ(app->menu.notice, "Diagnostic report saved to " + target.string());
    const auto saved = ::morvek_pc::diagnostics::decode(morvek_test::read_bytes(target));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ((*saved)["engine"], "dravel");
    EXPECT_NE(zenity.args().find("--filename=morvek-report-" + std::string(morvek_pc::program_version()) + "-m" +
                                 std::to_string(app->campaign.options.mission) + "-tick" + std::to_string(tick) +
                                 ".json\n"),
              std::string::npos)
        << zenity.args();

    morvek_test::FakeZenity cancel("exit 1");
    app->menu.notice.clear();
    EXPECT_EQ(app->save_diagnostics(), std::nullopt);
    for (int i = 0; i < 3000 && app->report_save; ++i) {
        app->poll_diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(app->report_save);
    EXPECT_EQ(app->menu.notice, "");

    morvek_test::FakeZenity unwritable("printf '%s\\n' '" + (target / "x.json").string() + "'");
    EXPECT_EQ(app->save_diagnostics(), std::nullopt);
    for (int i = 0; i < 3000 && app->report_save; ++i) {
        app->poll_diagnostics();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(app->menu.notice.starts_with("Could not save diagnostic report: ")) << app->menu.notice;
}

}  // namespace
}  // namespace morvek_pc::window
