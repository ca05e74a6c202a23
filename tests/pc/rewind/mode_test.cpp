// Rewind in the main window on the kit's application: capture once per
// update, seeking, playback in both directions, resuming (the recorded
// future dropped, the resumed run equal to the unbroken one), export and
// import through the file dialogs, every message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/cli.h"
#include "pc/window/application.h"
#include "pc/window/savestate/state.h"
#include "tests/support/application_builder.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/rewind_frames.h"

namespace morvek_pc::window {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using morvek_test::ApplicationBuilder;

// Walking, turning and crouching in turns, so consecutive frames differ.
uint16_t scripted_pad(uint64_t i) {
    constexpr uint16_t kPads[] = {0x1000, 0x1000 | 0x2000, 0x4000, 0x8000, 0x0000, 0x1000 | 0x8000, 0x0004};
    return kPads[(i / 17) % std::size(kPads)];
}

// What an update left: its tick, the game's bytes and a save state's payload.
struct Seen {
    uint64_t tick = 0;
    Bytes game;
    std::vector<uint8_t> payload;
};

// Runs updates `from` to `from + count`, keeping what each left when `seen`
// is given.
void run_updates(Application& app, uint64_t from, uint64_t count, std::vector<Seen>* seen = nullptr) {
    for (uint64_t i = from; i < from + count; ++i) {
        ASSERT_TRUE(app.play.game_tick(scripted_pad(i))) << "update " << i;
        if (!seen) continue;
        const Result<savestate::LiveState> state = app.play.snapshot();
        ASSERT_TRUE(state.ok()) << state.error();
        seen->push_back(Seen{app.campaign.game.tick, codec::encode(app.campaign.game), state->bytes()});
    }
}

Bytes game_bytes(const Application& app) { return codec::encode(app.campaign.game); }

std::unique_ptr<Application> recording_app(ApplicationBuilder& b) {
    auto app = b.playing();
    if (app) app->settings.rewind_seconds = 30;
    return app;
}

// The rewind commands as the window's keys and timeline carry them out:
// the notice line's text of each outcome.
std::optional<std::string> seek(Application& app, uint64_t tick) {
    return host::mode::notice_text(app.rewind.seek(app.rewind_session, tick));
}
std::optional<std::string> toggle(Application& app) {
    return host::mode::notice_text(app.rewind.toggle(app.rewind_session));
}
std::optional<std::string> play_forward(Application& app) {
    return host::mode::notice_text(app.rewind.play_forward(app.rewind_session));
}

TEST(RewindMode, EverySeekShowsThatUpdateAndResumingPlaysOnAsTheUnbrokenRun) {
    ApplicationBuilder b;
    auto app = recording_app(b);
    ASSERT_TRUE(app);
    std::vector<Seen> seen;
    run_updates(*app, 0, 120, &seen);
    const Bytes unbroken = game_bytes(*app);
    ASSERT_EQ(app->rewind.history.entries.size(), 120u);

    // Each kept update, shown, is the game as it stood then; its frame is
    // the payload a save state of that update holds.
    for (size_t k : {size_t(0), size_t(59), size_t(119), size_t(60)}) {
        SCOPED_TRACE(k);
        ASSERT_EQ(seek(*app, seen[k].tick), std::nullopt);
        EXPECT_EQ(app->campaign.game.tick, seen[k].tick);
        EXPECT_TRUE(game_bytes(*app) == seen[k].game);
        EXPECT_TRUE(app->rewind.playback.preview);
        EXPECT_TRUE(app->paused);
        EXPECT_TRUE(app->debug.pause_view) << "the frame in view, not the game's pause screen";
        const Result<std::vector<uint8_t>> payload = app->rewind.history.snapshot(k).value()->bytes();
        ASSERT_TRUE(payload.ok());
        EXPECT_TRUE(*payload == seen[k].payload) << "the frame's payload is the save state's of its update";
        const Result<savestate::LiveState> shown = app->play.snapshot();
        ASSERT_TRUE(shown.ok()) << shown.error();
        EXPECT_TRUE(shown->bytes() == seen[k].payload) << "a save state of the shown frame";
    }
    EXPECT_EQ(app->rewind.history.entries.size(), 120u) << "seeking keeps the history";

    // Resuming at update 61 drops the 59 after it; the next update is the
    // newest frame and the run goes on to the unbroken bytes.
    app->set_paused(false);
    EXPECT_FALSE(app->rewind.playback.preview);
    ASSERT_EQ(app->rewind.history.entries.size(), 61u);
    EXPECT_EQ(app->rewind.history.entries.back().tick, seen[60].tick);
    run_updates(*app, 61, 1);
    EXPECT_EQ(app->rewind.history.entries.size(), 62u);
    EXPECT_EQ(app->rewind.history.entries.back().tick, app->campaign.game.tick);
    run_updates(*app, 62, 58);
    EXPECT_TRUE(game_bytes(*app) == unbroken);
}

TEST(RewindMode, SeeksAndMessages) {
    ApplicationBuilder b;
    auto app = recording_app(b);
    ASSERT_TRUE(app);
    // Nothing kept yet.
    EXPECT_EQ(seek(*app, 5), "No rewind history available");
    EXPECT_EQ(play_forward(*app), "Already at the latest recorded frame");
    app->settings.rewind_seconds = 0;
    EXPECT_EQ(toggle(*app), "Enable Rewind history (seconds) under F1 \u2192 Simulation first");
    EXPECT_FALSE(app->rewind.playback.playing);
    app->settings.rewind_seconds = 30;
    EXPECT_EQ(toggle(*app), "No earlier rewind state available");

    run_updates(*app, 0, 10);
    // Two captures in one update keep one frame.
    app->rewind.record(app->rewind_session, std::nullopt);
    EXPECT_EQ(app->rewind.history.entries.size(), 10u);
    const uint64_t oldest = app->rewind.history.entries.front().tick, newest = app->rewind.history.entries.back().tick;
    EXPECT_EQ(play_forward(*app), "Already at the latest recorded frame");

    // Before the oldest: the oldest; past the newest: the newest.
    EXPECT_EQ(seek(*app, 0), std::nullopt);
    EXPECT_EQ(app->campaign.game.tick, oldest);
    EXPECT_EQ(seek(*app, newest + 1000), std::nullopt);
    EXPECT_EQ(app->campaign.game.tick, newest);
    // Nothing is captured while a frame is shown.
    app->rewind.record(app->rewind_session, std::nullopt);
    EXPECT_EQ(app->rewind.history.entries.size(), 10u);

    // A resume when the shown update is gone.
    app->rewind.history.clear();
    morvek_test::push_frames(app->rewind.history, {newest + 3});
    EXPECT_EQ(app->rewind.resume(app->rewind_session).error(), "The selected rewind state is no longer available");
}

TEST(RewindMode, PlaybackStepsAtMostATenthOfASecondAFrameAndStopsAtTheEnds) {
    ApplicationBuilder b;
    auto app = recording_app(b);
    ASSERT_TRUE(app);
    run_updates(*app, 0, 20);
    const uint64_t newest = app->campaign.game.tick;
    const uint64_t oldest = app->rewind.history.entries.front().tick;

    ASSERT_EQ(toggle(*app), std::nullopt);
    EXPECT_TRUE(app->rewind.playback.playing);
    EXPECT_TRUE(app->rewind.playback.backward);
    EXPECT_TRUE(app->paused);
    EXPECT_TRUE(app->debug.pause_view);
    // A stalled half-second frame moves 3 updates at 100 %, not 15.
    app->settings.rewind_speed = 100;
    app->advance_simulation(0.5);
    EXPECT_EQ(app->campaign.game.tick, newest - 3);
    EXPECT_TRUE(app->rewind.playback.preview);
    EXPECT_EQ(app->rewind.history.entries.size(), 20u) << "playback records nothing";

    // Ctrl+F12 again holds the frame.
    EXPECT_EQ(toggle(*app), "Rewind paused \u00b7 F3: resume \u00b7 Ctrl+F12: continue back");
    EXPECT_FALSE(app->rewind.playback.playing);
    app->advance_simulation(0.1);
    EXPECT_EQ(app->campaign.game.tick, newest - 3);

    // Forward to the newest frame, where playback ends with its notice.
    ASSERT_EQ(play_forward(*app), std::nullopt);
    EXPECT_TRUE(app->rewind.playback.playing);
    EXPECT_FALSE(app->rewind.playback.backward);
    app->advance_simulation(0.1);
    EXPECT_EQ(app->campaign.game.tick, newest);
    EXPECT_FALSE(app->rewind.playback.playing);
    EXPECT_EQ(app->menu.notice, "End of timeline playback \u00b7 F3: resume");

    // Backward at 400 %: 12 updates a tenth of a second, stopping at the oldest.
    app->settings.rewind_speed = 400;
    ASSERT_EQ(toggle(*app), std::nullopt);
    app->advance_simulation(0.1);
    EXPECT_EQ(app->campaign.game.tick, newest - 12);
    app->advance_simulation(0.1);
    EXPECT_EQ(app->campaign.game.tick, oldest);
    EXPECT_FALSE(app->rewind.playback.playing);
    EXPECT_EQ(app->menu.notice, "End of timeline playback \u00b7 F3: resume");
}

TEST(RewindMode, ACaptureFailureDisablesRewindOnceAndPlayGoesOn) {
    ApplicationBuilder b;
    auto app = recording_app(b);
    ASSERT_TRUE(app);
    run_updates(*app, 0, 3);
    // Whichever recorder the update's frame goes through.
    app->rewind.history.recorder.fail_after = 2;
    app->rewind.history.parts.fail_after = 2;
    run_updates(*app, 3, 1);
    EXPECT_EQ(app->menu.notice, "Rewind disabled: Rewind capture failed");
    EXPECT_EQ(app->settings.rewind_seconds, 0);
    EXPECT_TRUE(app->rewind.history.entries.empty());
    app->menu.notice.clear();
    run_updates(*app, 4, 5);
    EXPECT_EQ(app->menu.notice, "");
    EXPECT_TRUE(app->rewind.history.entries.empty());
}

// Exports the whole history through a save dialog answering `path`.
// The export or import a chosen file starts, run to its end as the frames
// beside it would; the notice it leaves.
std::optional<std::string> finished(Application& app, std::optional<std::string> started) {
    if (!app.file_jobs.busy()) return started;
    EXPECT_TRUE(started && started->find(" %") != std::string::npos) << started.value_or("none");
    app.file_jobs.finish();
    return app.menu.notice;
}

std::optional<std::string> export_to(Application& app, const std::filesystem::path& path) {
    morvek_test::FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
    return finished(app, host::mode::notice_text(app.rewind.export_recording(app.rewind_session, app.file_jobs)));
}

std::optional<std::string> import_from(Application& app, const std::filesystem::path& path) {
    morvek_test::FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
    return finished(app, host::mode::notice_text(app.rewind.import_recording(app.rewind_session, app.file_jobs)));
}

TEST(RewindMode, AnExportedStretchImportsIntoAFreshWindowAtItsFirstFrame) {
    ApplicationBuilder b;
    auto app = recording_app(b);
    ASSERT_TRUE(app);
    std::vector<Seen> seen;
    run_updates(*app, 0, 40, &seen);
    const uint64_t oldest = seen.front().tick, newest = seen.back().tick;

    // The dialog's title, filter and proposed name.
    {
        morvek_test::FakeZenity zenity("exit 1");
        EXPECT_EQ(host::mode::notice_text(app->rewind.export_recording(app->rewind_session, app->file_jobs)), std::optional<std::string>("Export cancelled"));
        const std::string args = zenity.args();
        EXPECT_NE(args.find("Export rewind recording (contains game data; share privately)"), std::string::npos) << args;
        EXPECT_NE(args.find("--file-filter=Morvek rewind recording | *.[mM][rR][eE][pP][lL][aA][yY]\n"),
                  std::string::npos)
            << args;
        const std::string name = std::string("morvek-rewind-") + program_version() + "-m" + std::to_string(app->campaign.options.mission) + "-" +
                                 std::to_string(oldest) + "-" + std::to_string(newest) + ".mreplay";
        EXPECT_NE(args.find(name), std::string::npos) << args;
        EXPECT_EQ(app->rewind.history.entries.size(), 40u);
    }

    // A range reaching past the history is clamped into it.
    morvek_test::TempDir dir;
    app->rewind.playback.range = std::pair{uint64_t(0), newest + 500};
    const std::filesystem::path file = dir / "run.mreplay";
    const std::optional<std::string> exported = export_to(*app, file);
    ASSERT_TRUE(exported);
    const std::string prefix = "Exported ticks " + std::to_string(oldest) + "\u2013" + std::to_string(newest) + " \u00b7 ";
    EXPECT_TRUE(exported->starts_with(prefix) && exported->ends_with(" MiB \u00b7 contains game data; share privately"))
        << *exported;
    ASSERT_TRUE(std::filesystem::exists(file));

    // A fresh window: a cancelled import leaves it paused, history and all.
    ApplicationBuilder other;
    auto fresh = other.playing();
    ASSERT_TRUE(fresh);
    fresh->settings.rewind_seconds = 30;
    run_updates(*fresh, 0, 5);
    {
        morvek_test::FakeZenity zenity("exit 1");
        EXPECT_EQ(host::mode::notice_text(fresh->rewind.import_recording(fresh->rewind_session, fresh->file_jobs)), std::nullopt);
        EXPECT_TRUE(fresh->paused);
        EXPECT_EQ(fresh->rewind.history.entries.size(), 5u);
        EXPECT_NE(zenity.args().find("Import rewind recording"), std::string::npos);
    }
    const std::optional<std::string> loaded = import_from(*fresh, file);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->starts_with("Loaded 40 recorded frames \u00b7 build ") &&
                loaded->ends_with(" \u00b7 inspect timeline or F3 to resume"))
        << *loaded;
    EXPECT_EQ(fresh->campaign.game.tick, oldest);
    EXPECT_TRUE(game_bytes(*fresh) == seen.front().game);
    EXPECT_TRUE(fresh->rewind.playback.preview);
    EXPECT_EQ(fresh->rewind.playback.recorded_view, morvek_pc::rewind::RecordedView::On);
    ASSERT_TRUE(fresh->rewind.playback.imported);

    // Every imported frame is the exported run's update.
    ASSERT_EQ(seek(*fresh, seen[25].tick), std::nullopt);
    EXPECT_TRUE(game_bytes(*fresh) == seen[25].game);

    // Exported again, the imported report goes with it unchanged; after
    // resuming a fresh report is made.
    const std::string report = *fresh->rewind.playback.imported;
    const std::filesystem::path again = dir / "again.mreplay";
    ASSERT_TRUE(export_to(*fresh, again));
    ApplicationBuilder third;
    auto reader = third.playing();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(import_from(*reader, again));
    EXPECT_EQ(reader->rewind.playback.imported, report);
    fresh->set_paused(false);
    EXPECT_FALSE(fresh->rewind.playback.imported);
    EXPECT_EQ(fresh->rewind.history.entries.back().tick, seen[25].tick);

    // A file that is no recording changes nothing.
    const std::filesystem::path junk = dir / "junk.mreplay";
    morvek_test::write_text(junk, "not a recording");
    const size_t kept = fresh->rewind.history.entries.size();
    const std::optional<std::string> refused = import_from(*fresh, junk);
    ASSERT_TRUE(refused);
    EXPECT_EQ(fresh->rewind.history.entries.size(), kept);
}

// A recording that reads whole but whose first frame the restore refuses
// names the recording, and the window keeps its own history.
TEST(RewindMode, AnImportedFrameTheRestoreRefusesNamesTheRecording) {
    ApplicationBuilder b;
    auto app = recording_app(b);
    ASSERT_TRUE(app);
    // A hero the restore's checks refuse, recorded into every frame.
    app->campaign.options.character = 2;
    run_updates(*app, 0, 3);
    morvek_test::TempDir dir;
    const std::filesystem::path file = dir / "other-hero.mreplay";
    ASSERT_TRUE(export_to(*app, file));

    ApplicationBuilder other;
    auto fresh = recording_app(other);
    ASSERT_TRUE(fresh);
    run_updates(*fresh, 0, 5);
    const Bytes before = game_bytes(*fresh);
    EXPECT_EQ(import_from(*fresh, file), file.string() + ": Invalid mission or player in savestate");
    EXPECT_EQ(fresh->rewind.history.entries.size(), 5u);
    EXPECT_TRUE(game_bytes(*fresh) == before);
}

// A resume whose shown update is gone is refused, and the rewind mode is
// left all the same: no preview, no recorded view, no imported recording,
// no playback.
TEST(RewindMode, AResumeRefusedStillLeavesEveryRewindFieldAtRest) {
    ApplicationBuilder b;
    auto app = recording_app(b);
    ASSERT_TRUE(app);
    app->settings.rewind_seconds = 30;
    run_updates(*app, 0, 10);
    ASSERT_EQ(seek(*app, 0), std::nullopt);
    ASSERT_TRUE(app->rewind.playback.preview);
    app->rewind.set_recorded_view(true);
    app->rewind.playback.imported = "{}";
    app->rewind.playback.playing = true;
    app->rewind.playback.accumulator = 2.5;
    app->rewind.playback.range = std::pair<uint64_t, uint64_t>{1, 4};
    app->rewind.history.clear();
    morvek_test::push_frames(app->rewind.history, {app->campaign.game.tick + 3});

    EXPECT_EQ(app->rewind.resume(app->rewind_session).error(), "The selected rewind state is no longer available");
    morvek_pc::rewind::Playback rest;
    rest.backward = app->rewind.playback.backward;
    rest.range = app->rewind.playback.range;  // the export range is the timeline's, kept
    rest.update_nanoseconds = app->rewind.playback.update_nanoseconds;
    rest.busy_nanoseconds = app->rewind.playback.busy_nanoseconds;
    EXPECT_TRUE(app->rewind.playback == rest);
    EXPECT_EQ(app->rewind.playback.recorded_view, morvek_pc::rewind::RecordedView::NotOffered)
        << "the recorded-view choice no longer offered";
    // The game plays on from the frame shown.
    const uint64_t tick = app->campaign.game.tick;
    ASSERT_TRUE(app->play.game_tick(0));
    EXPECT_EQ(app->campaign.game.tick, tick + 1);
}

}  // namespace
}  // namespace morvek_pc::window
