// Closing the program with Level Studio's project in a state that cannot be
// saved: the draft is written all the same and the next start opens it,
// with the reason it cannot be saved as the studio's status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/level_editor/limits.h"
#include "pc/level_editor/store.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/studio_project.h"

namespace morvek_pc::window {
// Named: its batch holds other files' helpers of the same names.
namespace studio_exit_test {

using level_editor::Command;
using morvek_test::ApplicationBuilder;

constexpr const char* kOverBudget = "Events: 1 used / 0 allowed (maximum ";

TEST(StudioExit, AnInvalidDraftIsKeptAtExitAndOpenedAgainWithItsMessage) {
    ApplicationBuilder b;
    level_editor::project::Project edited;
    {
        auto app = b.built();
        ASSERT_TRUE(app);
        app->studio_action(Command{Command::Open{}});
        ASSERT_TRUE(app->studio_session.has_value()) << app->studio.status;
        // One event over a budget of none: Save and Exit refuse it.
        level_editor::project::Project p = app->studio.project;
        morvek_test::studio::add_event(p, level_editor::project::triggers::Start{});
        p.limits.events = 0;
        app->studio.snapshot();
        app->studio.project = p;
        app->studio.commit();
        app->studio_action(Command{Command::Exit{}});
        ASSERT_TRUE(app->studio.active) << "an invalid project keeps the studio open";
        EXPECT_TRUE(app->studio.status.starts_with(kOverBudget)) << app->studio.status;
        edited = app->studio.project;
        morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop& loop) { app->exiting(loop); });
    }
    const auto written = level_editor::store::Library::load(b.data() / "level-studio.json");
    ASSERT_TRUE(written.ok()) << written.error();
    ASSERT_TRUE(written->draft.has_value());
    EXPECT_EQ(written->draft->events.size(), edited.events.size()) << "the last edit is in the file";
    ASSERT_TRUE(written->draft_problem.has_value());
    EXPECT_TRUE(written->draft_problem->starts_with(kOverBudget)) << *written->draft_problem;

    auto next = b.built();
    ASSERT_TRUE(next);
    next->studio_action(Command{Command::Open{}});
    ASSERT_TRUE(next->studio_session.has_value()) << next->studio.status;
    EXPECT_EQ(next->studio.project.events.size(), edited.events.size());
    EXPECT_EQ(next->studio.project.limits.events, 0u);
    EXPECT_TRUE(next->studio.status.starts_with(kOverBudget)) << next->studio.status;

    // Mended, the draft builds its own preview in place of the blank one.
    level_editor::project::Project mended = next->studio.project;
    mended.limits.events = level_editor::limits::Limits{}.events;
    next->studio.snapshot();
    next->studio.project = mended;
    next->studio.commit();
    const auto refreshed = next->refresh_studio();
    EXPECT_TRUE(refreshed.ok()) << refreshed.error();
    ASSERT_TRUE((*next->studio_session)->snapshot.has_value());
    EXPECT_EQ((*next->studio_session)->snapshot->events.size(), edited.events.size());
}

// A draft whose shape is broken (a map of the wrong size) is not opened:
// the library as a whole is refused, as before.
TEST(StudioExit, ADraftOfBrokenShapeIsStillRefused) {
    ApplicationBuilder b;
    level_editor::store::Library library;
    library.draft = morvek_test::studio::tile_project();
    library.draft->mission.map.pop_back();
    std::filesystem::create_directories(b.data());
    ASSERT_TRUE(library.write(b.data() / "level-studio.json").ok());
    const auto read = level_editor::store::Library::load(b.data() / "level-studio.json");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "Invalid trial mission layout");
}

}  // namespace studio_exit_test
}  // namespace morvek_pc::window
