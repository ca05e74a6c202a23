// The input recording of the main window on the kit's application: begun
// when a mission starts from its shop, ended by gameplay edits and write
// failures with play going on, flushed when the window loses focus.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/files.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;

// The kit's mission started from the shop, as a player starts it, with its
// input recording under the home's "recordings"; none when it does not start.
std::unique_ptr<Application> recorded_mission(ApplicationBuilder& b) {
    b.record_path = b.home / "recordings";
    auto app = b.built();
    if (!app) return nullptr;
    app->campaign.inventory();
    testing::internal::CaptureStderr();
    app->play.campaign_action(campaign::Command::Confirm);
    testing::internal::GetCapturedStderr();
    if (!campaign::on<campaign::screen::Playing>(app->campaign) || !app->recording.active()) return nullptr;
    return app;
}

// The input recording of a started mission ends on a gameplay edit, its
// prefix kept; a write failure ends it with its message and play goes on.
TEST(RecordingMode, TheInputRecordingEndsOnAnEditOrAFailedWrite) {
    const std::string edited = "Recording ended before gameplay edit; the saved prefix remains replayable.\n";
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "the flush fails" : "the flush is written");
        ApplicationBuilder b;
        auto app = recorded_mission(b);
        ASSERT_TRUE(app);
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(app->play.game_tick(0x1000));
        if (full) {
            const int full = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(full, 0);
            ASSERT_GE(::dup2(full, app->recording.recorder->writer.descriptor()), 0);
            ::close(full);
        }
        app->menu.notice.clear();
        testing::internal::CaptureStderr();
        app->recording.stop_for_edit(app->menu.notice);
        const std::string printed = testing::internal::GetCapturedStderr();
        if (full) {
            // The write's failure first, then the edit's line.
            EXPECT_TRUE(printed.starts_with("Recording stopped: ") && printed.ends_with("\n" + edited) &&
                        std::count(printed.begin(), printed.end(), '\n') == 2)
                << printed;
        } else {
            EXPECT_EQ(printed, edited);
        }
        EXPECT_FALSE(app->recording.active());
        EXPECT_EQ(app->menu.notice, "Recording ended before gameplay edit");
        // Later edits and flushes say nothing and play continues.
        testing::internal::CaptureStderr();
        app->recording.stop_for_edit(app->menu.notice);
        app->recording.flush();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(app->play.game_tick(0x1000));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // Without a recording an edit leaves the status line alone.
    ApplicationBuilder b;
    auto app = b.playing();
    ASSERT_TRUE(app);
    app->menu.notice = "kept";
    testing::internal::CaptureStderr();
    app->recording.stop_for_edit(app->menu.notice);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(app->menu.notice, "kept");
}

// Losing focus flushes the recording: the file holds the run in progress,
// and the recording goes on.
TEST(RecordingMode, LosingFocusFlushesTheInputRecording) {
    ApplicationBuilder b;
    auto app = recorded_mission(b);
    ASSERT_TRUE(app);
    const auto files = [&] {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(b.home / "recordings")) out.push_back(entry.path());
        return out;
    }();
    ASSERT_EQ(files.size(), 1u);
    const std::string header = morvek_test::read_text(files[0]);
    // Ten updates of one pad: a run the recorder still holds.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(app->play.game_tick(0x0010));
    EXPECT_EQ(morvek_test::read_text(files[0]), header);
    morvek_test::deliver(*app, {morvek_test::window_event(SDL_WINDOWEVENT_FOCUS_LOST)});
    const std::string flushed = morvek_test::read_text(files[0]);
    ASSERT_GT(flushed.size(), header.size());
    EXPECT_EQ(flushed.substr(0, header.size()), header);
    EXPECT_EQ(flushed.substr(header.size()), "10 0010\n");
    EXPECT_TRUE(app->recording.active());
}

}  // namespace
}  // namespace morvek_pc::window
