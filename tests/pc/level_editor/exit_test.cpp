// Closing the program with Level Studio's project, or the tile-mission
// editor's mission, in a state that cannot be saved: the draft is written
// all the same and the next start opens it, with the reason it cannot be
// saved as the editor's status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/level_editor/limits.h"
#include "pc/level_editor/store.h"
#include "pc/trial/library.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/studio_project.h"
#include "tests/support/test_paths.h"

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
        app->studio.act(app->studio_session, Command{Command::Open{}});
        ASSERT_TRUE(app->studio.open()) << app->studio.editor.status;
        // One event over a budget of none: Save and Exit refuse it.
        level_editor::project::Project p = app->studio.editor.project;
        morvek_test::studio::add_event(p, level_editor::project::triggers::Start{});
        p.limits.events = 0;
        app->studio.editor.snapshot();
        app->studio.editor.project = p;
        app->studio.editor.commit();
        app->studio.act(app->studio_session, Command{Command::Exit{}});
        ASSERT_TRUE(app->studio.editor.active) << "an invalid project keeps the studio open";
        EXPECT_TRUE(app->studio.editor.status.starts_with(kOverBudget)) << app->studio.editor.status;
        edited = app->studio.editor.project;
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
    next->studio.act(next->studio_session, Command{Command::Open{}});
    ASSERT_TRUE(next->studio.open()) << next->studio.editor.status;
    EXPECT_EQ(next->studio.editor.project.events.size(), edited.events.size());
    EXPECT_EQ(next->studio.editor.project.limits.events, 0u);
    EXPECT_TRUE(next->studio.editor.status.starts_with(kOverBudget)) << next->studio.editor.status;

    // Mended, the draft builds its own preview in place of the blank one.
    level_editor::project::Project mended = next->studio.editor.project;
    mended.limits.events = level_editor::limits::Limits{}.events;
    next->studio.editor.snapshot();
    next->studio.editor.project = mended;
    next->studio.editor.commit();
    const auto refreshed = next->studio.refresh(next->studio_session);
    EXPECT_TRUE(refreshed.ok()) << refreshed.error();
    ASSERT_TRUE(next->studio.opened->snapshot.has_value());
    EXPECT_EQ(next->studio.opened->snapshot->events.size(), edited.events.size());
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

// A title past the memory-card form's 31 bytes: Play refuses it, exit keeps
// it, and the next start opens it with the refusal; mended, it is written
// as memory-card bytes again.
TEST(StudioExit, AnUnwritableTileMissionIsKeptAtExitAndOpenedAgainWithItsMessage) {
    const std::string title(40, 'T');
    const std::string problem = "Text must fit 31 Shift-JIS bytes: " + title;
    ApplicationBuilder b;
    {
        auto app = b.built();
        ASSERT_TRUE(app);
        app->tiles.open(app->tiles_session);
        ASSERT_TRUE(app->tiles.editor.open) << app->menu.notice;
        ASSERT_TRUE(app->tiles.editor.mission);
        const auto before = *app->tiles.editor.mission;
        app->tiles.editor.mission->title = title;
        app->tiles.editor.edit(before);
        app->tiles.act(app->tiles_session, trial::Action::Play);
        EXPECT_FALSE(app->campaign.game.trial) << "no run of a mission that cannot be saved";
        morvek_test::deliver(*app, {}, [&](platform::ActiveEventLoop& loop) { app->exiting(loop); });
    }
    const auto written = trial::library::Library::load(b.data() / "trials.json");
    ASSERT_TRUE(written.ok()) << written.error();
    ASSERT_TRUE(written->unwritten_draft.has_value());
    EXPECT_EQ(written->unwritten_draft->title, title) << "the last edit is in the file";
    EXPECT_EQ(written->draft_problem, problem);

    auto next = b.built();
    ASSERT_TRUE(next);
    next->tiles.open(next->tiles_session);
    ASSERT_TRUE(next->tiles.editor.open) << next->menu.notice;
    ASSERT_TRUE(next->tiles.editor.mission);
    EXPECT_EQ(next->tiles.editor.mission->title, title);
    EXPECT_EQ(next->tiles.editor.status, problem);

    // Mended, the next save writes memory-card bytes in its place.
    next->tiles.editor.mission->title = "Mended";
    ASSERT_TRUE(next->tiles.editor.persist().ok());
    const auto mended = trial::library::Library::load(b.data() / "trials.json");
    ASSERT_TRUE(mended.ok()) << mended.error();
    EXPECT_FALSE(mended->unwritten_draft.has_value());
    ASSERT_TRUE(mended->draft.has_value());
    const auto decoded = morvek_assets::trial::mission::Mission::decode(*mended->draft);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->title, "Mended");
}

// An unwritten draft that breaks the rules every playable mission keeps is
// not opened: the library as a whole is refused.
TEST(StudioExit, AnUnwrittenTileDraftOfBrokenShapeIsRefused) {
    const morvek_test::TempDir dir;
    trial::library::Library library;
    auto mission =
        morvek_assets::trial::mission::Mission::create(0, morvek_assets::trial::mission::Objective::ReachLord, 140);
    ASSERT_TRUE(mission.ok()) << mission.error();
    library.unwritten_draft = std::move(mission).value();
    library.unwritten_draft->map.pop_back();
    ASSERT_TRUE(library.write(dir / "trials.json").ok());
    const auto read = trial::library::Library::load(dir / "trials.json");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "Invalid trial mission layout");
}

}  // namespace studio_exit_test
}  // namespace morvek_pc::window
