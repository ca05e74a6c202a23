// The Level Studio workspace: entering reads the library, tables, retail
// missions and music names once and opens the draft; select resets the view
// state and places the camera; save and persist write the library with a
// rollback on failure; records reach the library entry; tile pictures come
// from the theme's video memory.
#include "pc/level_editor/editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "assets/stage/mission_assets.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/store.h"
#include "pc/settings/presets.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor {
namespace {

namespace fs = std::filesystem;
namespace studio = morvek_test::studio;
using morvek_test::StudioWorkspace;
using morvek_test::studio_disc;
using project::Project;

// Turns a status into text, so a failed comparison prints the error itself and a test can pin the
// exact message. Success is the fixed word "ok".
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }

// Reloads the file from disk, so a test sees what was written and not what the editor holds in
// memory. It uses EXPECT because gtest's ASSERT macros return without a value and do not compile
// in a function that returns one. After a failed load the test goes on with an empty library.
store::Library read_library(const fs::path& path) {
    auto loaded = store::Library::load(path);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? std::move(loaded).value() : store::Library{};
}

// The default fixture has already entered, while StudioWorkspace(false) leaves that call to the
// test. With no library file present, enter falls back to the editor's starting project.
TEST(StudioWorkspace, AFirstStartOpensANewMissionAndPersistWritesItAsTheDraftOnly) {
    StudioWorkspace w;
    EXPECT_TRUE(w.editor.tables.has_value());
    EXPECT_TRUE(w.editor.theme.has_value());
    EXPECT_EQ(w.editor.project.mission.title, "New mission");
    EXPECT_EQ(w.editor.presets.size(), 16u);
    ASSERT_EQ(w.editor.track_labels.size(), 19u);
    // A label is the two-digit track index followed by the file name, so 19 tracks run from 00 to
    // 18.
    EXPECT_EQ(w.editor.track_labels[0], "00 · M00.XA");
    EXPECT_EQ(w.editor.track_labels[18], "18 · M18.XA");
    // Revision is 0 on a created editor, and opening the draft is the one step that raises it
    // here.
    EXPECT_EQ(w.editor.revision, 1u);
    // Entering writes nothing by itself; the file first appears with the persist below.
    EXPECT_FALSE(fs::exists(w.library()));

    w.editor.project.mission.title = "Unsaved";
    ASSERT_EQ(text_of(w.editor.persist()), "ok");
    const store::Library written = read_library(w.library());
    // Persist stores the open project as the draft and does not add it to the saved projects. That
    // takes an explicit save.
    EXPECT_TRUE(written.projects.empty());
    ASSERT_TRUE(written.draft.has_value());
    EXPECT_EQ(written.draft->mission.title, "Unsaved");
    EXPECT_EQ(*written.draft, w.editor.project);
}

TEST(StudioWorkspace, PersistWritesNothingBeforeEnterOrWhileAShowcaseStagesIt) {
    // Persist before enter reports success although it writes nothing, so a caller needs no
    // special case for a workspace that was not opened.
    StudioWorkspace created(false);
    EXPECT_EQ(text_of(created.editor.persist()), "ok");
    EXPECT_FALSE(fs::exists(created.library()));

    // A showcase neither reads the user's library (here one that would fail)
    // nor writes it.
    StudioWorkspace staged(false);
    // The text cannot be parsed, so an enter that succeeds below proves the file was skipped, and
    // the same text afterwards proves persist left it alone.
    ASSERT_TRUE(morvek_test::write_text(staged.library(), "not json"));
    // The flag has to be set before enter, because enter is where the library would be read.
    staged.editor.showcase = true;
    ASSERT_EQ(text_of(staged.editor.enter(studio_disc())), "ok");
    EXPECT_TRUE(staged.editor.library.projects.empty());
    EXPECT_EQ(text_of(staged.editor.persist()), "ok");
    EXPECT_EQ(morvek_test::read_text(staged.library()), "not json");
}

TEST(StudioWorkspace, TheLibrarysDraftOpensAndASecondEnterRereadsNothing) {
    StudioWorkspace w(false);
    store::Library stored;
    // Draft and saved entry hold equal projects, yet the slot stays empty after enter: an opened
    // draft is not matched to an entry by its content. The next plain save would therefore append.
    stored.draft = studio::tile_project();
    stored.projects = {studio::tile_project()};
    ASSERT_EQ(text_of(stored.write(w.library())), "ok");
    ASSERT_EQ(text_of(w.editor.enter(studio_disc())), "ok");
    EXPECT_EQ(w.editor.project.mission.title, "Studio fixture");
    EXPECT_EQ(w.editor.library.projects.size(), 1u);
    EXPECT_FALSE(w.editor.slot.has_value());

    // Changed on disk meanwhile: the workspace keeps its own and the next
    // persist overwrites the file.
    stored.projects.push_back(studio::tile_project());
    // The file now has two projects and the editor still holds one. An unchanged revision shows
    // that the second enter did not reopen the draft, and the final count of one shows that
    // persist wrote the editor's own list.
    ASSERT_EQ(text_of(stored.write(w.library())), "ok");
    const uint64_t revision = w.editor.revision;
    ASSERT_EQ(text_of(w.editor.enter(studio_disc())), "ok");
    EXPECT_EQ(w.editor.revision, revision);
    ASSERT_EQ(text_of(w.editor.persist()), "ok");
    EXPECT_EQ(read_library(w.library()).projects.size(), 1u);
}

// The library is well-formed JSON with a version the loader refuses. The failure must leave no
// half-entered state: tables and theme stay empty, the project is unchanged and the revision is
// still 0.
TEST(StudioWorkspace, AnUnreadableLibraryFailsEnterAndChangesNothing) {
    StudioWorkspace w(false);
    ASSERT_TRUE(morvek_test::write_text(w.library(), R"({"version":2,"draft":null,"projects":[],"record_name":"P"})"));
    const Project before = w.editor.project;
    EXPECT_EQ(text_of(w.editor.enter(studio_disc())), "Unsupported Level Studio library");
    EXPECT_FALSE(w.editor.tables.has_value());
    EXPECT_FALSE(w.editor.theme.has_value());
    EXPECT_EQ(w.editor.project, before);
    EXPECT_EQ(w.editor.revision, 0u);
    // Nothing entered, so nothing is written over the user's file.
    EXPECT_EQ(text_of(w.editor.persist()), "ok");
    EXPECT_NE(morvek_test::read_text(w.library()).find("\"version\":2"), std::string::npos);
}

// Save has two paths. With a slot and copy false it replaces that entry; with copy true or no slot
// it appends and points the slot at the new entry. The size limit concerns the appending path
// alone.
TEST(StudioWorkspace, SavingAppendsReplacesCopiesAndRefusesAFullLibrary) {
    StudioWorkspace w;
    Editor& e = w.editor;
    // No slot: appended, and the slot names it.
    ASSERT_EQ(text_of(e.save(false)), "ok");
    EXPECT_EQ(e.status, "Project saved");
    // ASSERT because the slot decides which path the next save takes; the checks after it mean
    // nothing if it is wrong.
    ASSERT_EQ(e.slot, std::optional<size_t>(0));
    // Again: the same entry.
    e.project.mission.title = "Second";
    ASSERT_EQ(text_of(e.save(false)), "ok");
    ASSERT_EQ(e.library.projects.size(), 1u);
    EXPECT_EQ(e.library.projects[0].mission.title, "Second");
    // A copy: appended, and the slot moves.
    e.project.mission.title = "Copy";
    ASSERT_EQ(text_of(e.save(true)), "ok");
    ASSERT_EQ(e.library.projects.size(), 2u);
    EXPECT_EQ(e.slot, std::optional<size_t>(1));
    EXPECT_EQ(e.library.projects[0].mission.title, "Second");
    const store::Library written = read_library(w.library());
    ASSERT_EQ(written.projects.size(), 2u);
    EXPECT_EQ(written.projects[1].mission.title, "Copy");
    // A save refreshes the draft as well, so the file's draft and the entry just saved agree.
    EXPECT_EQ(written.draft->mission.title, "Copy");

    // Full: a copy is refused and nothing changes; the project's own slot
    // still saves.
    e.library.projects.resize(store::kMaxProjects, e.library.projects[0]);
    // Cleared so that the earlier "Project saved" cannot hide whether the refused save touched the
    // status.
    e.status.clear();
    EXPECT_EQ(text_of(e.save(true)), "Project library is full; export a project before removing a copy");
    EXPECT_EQ(e.library.projects.size(), store::kMaxProjects);
    EXPECT_EQ(e.slot, std::optional<size_t>(1));
    EXPECT_EQ(e.status, "");
    e.project.mission.title = "In place";
    ASSERT_EQ(text_of(e.save(false)), "ok");
    EXPECT_EQ(e.library.projects[1].mission.title, "In place");
    // So is a project without a slot.
    e.slot.reset();
    EXPECT_EQ(text_of(e.save(false)), "Project library is full; export a project before removing a copy");
}

// Save changes the library in memory and then writes it, so a failed write has to undo the entry
// and the slot. The last_saved_with mark on the open project is not part of that rollback.
TEST(StudioWorkspace, AFailedWriteRollsTheLibraryAndSlotBackButKeepsTheSavedMark) {
    StudioWorkspace w;
    Editor& e = w.editor;
    ASSERT_EQ(text_of(e.save(false)), "ok");
    const store::Library before = e.library;
    // The library's folder cannot be made: its name is taken by a file.
    ASSERT_TRUE(morvek_test::write_text(w.dir / "blocked", "a file"));
    // The parent of this path is a regular file, so neither the folder nor the library file can be
    // created.
    e.library_path = w.dir / "blocked" / "level-studio.json";
    e.project.mission.title = "Lost";
    // Emptied so that the check in the loop proves that the failing save set it again.
    e.project.build.last_saved_with.reset();
    e.status.clear();
    // Both paths need their own rollback: false has overwritten entry 0, true has appended an
    // entry and moved the slot to 1. After either, the library equals the copy taken before and
    // the slot is 0.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        EXPECT_NE(text_of(e.save(copy)), "ok");
        EXPECT_EQ(e.library, before);
        EXPECT_EQ(e.slot, std::optional<size_t>(0));
        EXPECT_TRUE(e.project.build.last_saved_with.has_value());
        // Emptied again, or the second pass would find the mark left by the first.
        e.project.build.last_saved_with.reset();
    }
    EXPECT_EQ(e.status, "");
}

TEST(StudioWorkspace, SaveAndPersistCommitThePendingGestureAndRefuseAnInvalidProject) {
    StudioWorkspace w;
    Editor& e = w.editor;
    // Opens a gesture and leaves it uncommitted. Persist has to close it first, which adds one
    // undo state and one revision; otherwise the typed title would reach the file without an undo
    // step.
    e.snapshot();
    e.project.mission.title = "Typed";
    const uint64_t revision = e.revision;
    ASSERT_EQ(text_of(e.persist()), "ok");
    EXPECT_EQ(e.history.undo.size(), 1u);
    EXPECT_EQ(e.revision, revision + 1);

    e.project.mission.placements.resize(1);  // the objective character gone
    EXPECT_EQ(text_of(e.persist()), "Invalid trial mission layout");
    EXPECT_EQ(text_of(e.save(false)), "Invalid trial mission layout");
    EXPECT_TRUE(e.library.projects.empty());
    // The refused calls did not touch the file, so it still holds the last valid draft.
    EXPECT_EQ(read_library(w.library()).draft->mission.title, "Typed");
}

// The first select must reset what is set by hand below, so those fields get values that differ
// from their defaults; a field left at its default would pass even if select forgot it.
TEST(StudioWorkspace, SelectResetsTheViewStateAndPlacesTheCamera) {
    StudioWorkspace w;
    Editor& e = w.editor;
    const debug::camera::Camera start = e.camera;

    // A password locks; the view state and history start afresh.
    Project locked = studio::tile_project();
    locked.mission.password = "secret";
    e.password_entry = "typed";
    e.slot = 0;
    e.selected_actor = 3;
    e.map_zoom = 4.0f;
    e.snapshot();
    // One empty entry makes the list non-empty, so its clearing can be seen. Pictures belong to
    // the theme of the project that was open and must be prepared anew after a select.
    e.tile_textures = {std::nullopt};
    const uint64_t revision = e.revision;
    ASSERT_EQ(text_of(e.select(locked, studio_disc())), "ok");
    EXPECT_FALSE(e.unlocked);
    EXPECT_TRUE(e.password_entry.empty());
    EXPECT_FALSE(e.slot.has_value());
    EXPECT_EQ(e.selected_actor, 0u);
    EXPECT_EQ(e.map_zoom, 1.0f);
    EXPECT_FALSE(e.history.pending.has_value());
    EXPECT_TRUE(e.tile_textures.empty());
    // The hover cell starts on the player's start cell, the same cell the fog case below frames.
    EXPECT_EQ(e.hover_cell, (Cell{16, 18}));
    EXPECT_EQ(e.revision, revision + 1);
    EXPECT_EQ(e.camera, start);  // no views, no fog: the pose stays

    // Saved views: the first one.
    Project viewed = studio::tile_project();
    studio::add_view(viewed);
    // A saved view supplies the whole pose, field of view included, unlike framing, which keeps
    // yaw and field of view.
    ASSERT_EQ(text_of(e.select(viewed, studio_disc())), "ok");
    EXPECT_TRUE(e.unlocked);
    const building::View& view = viewed.views[0];
    EXPECT_EQ(e.camera.position, view.position);
    EXPECT_EQ(e.camera.yaw, view.yaw);
    EXPECT_EQ(e.camera.pitch, view.pitch);
    EXPECT_EQ(e.camera.fov, view.fov);

    // Fog on a tile map: the player's start cell (16, 18) at ground height,
    // seen from 6000 units back along yaw π.
    Project fogged = studio::tile_project();
    fogged.graphics.fog = true;
    e.camera.yaw = 3.1415927f;
    ASSERT_EQ(text_of(e.select(fogged, studio_disc())), "ok");
    // Cell (16, 18) has its centre at x = 16.5 * 2000 = 33000 and z = -18.5 * 2000 = -37000. With
    // pitch -0.3 the 6000 units split into 6000 * sin 0.3 = 1773.12 of height and 6000 * cos 0.3 =
    // 5732.02 along the ground. Up is negative y, hence the sign.
    EXPECT_NEAR(e.camera.position[0], 33000.0f, 1e-3);
    EXPECT_NEAR(e.camera.position[1], -1773.1213f, 1e-3);
    // The tolerance is wider here because floats of this size, about 31268, lie roughly 0.002
    // apart.
    EXPECT_NEAR(e.camera.position[2], -37000.0f + 5732.019f, 1e-2);
    EXPECT_EQ(e.camera.pitch, -0.3f);
}

TEST(StudioWorkspace, FramingKeepsYawAndFieldOfViewAndLooksDownFromBehind) {
    Editor e = Editor::create("unused.json");
    e.camera.yaw = 3.1415927f;
    e.camera.fov = 70.0f;
    // The camera stands behind the target against its viewing direction. Yaw π looks along -z, so
    // the ground distance of 5732.02 is added to z and x stays the same.
    e.frame({10000.0f, 0.0f, -10000.0f});
    EXPECT_NEAR(e.camera.position[0], 10000.0f, 1e-3);
    EXPECT_NEAR(e.camera.position[1], -1773.1213f, 1e-3);
    EXPECT_NEAR(e.camera.position[2], -10000.0f + 6000.0f * 0.9553365f, 1e-3);
    EXPECT_EQ(e.camera.pitch, -0.3f);
    EXPECT_EQ(e.camera.fov, 70.0f);
    e.camera.yaw = 1.5707964f;  // looking along +x
    e.frame({0.0f, -500.0f, 0.0f});
    // Looking along +x puts the camera at negative x and leaves z at the target's, which checks
    // that the offset turns with the yaw.
    EXPECT_NEAR(e.camera.position[0], -5732.019f, 1e-2);
    EXPECT_NEAR(e.camera.position[2], 0.0f, 1e-2);
}

// Select has to check the project and read what it needs before it changes the workspace. A caller
// can then show the error and go on with the project that was open.
TEST(StudioWorkspace, ARefusedSelectLeavesTheWorkspaceAsItWas) {
    StudioWorkspace w;
    Editor& e = w.editor;
    const Project before = e.project;
    const uint64_t revision = e.revision;
    Project broken = studio::tile_project();
    broken.mission.placements[0].point.x = 40;
    EXPECT_EQ(text_of(e.select(broken, studio_disc())), "Invalid trial placement or patrol");
    EXPECT_EQ(e.project, before);
    EXPECT_EQ(e.revision, revision);

    // A campaign map needs its source map on the disc; this one has no stages.
    EXPECT_NE(text_of(e.select(studio::campaign_project(), studio_disc())), "ok");
    EXPECT_EQ(e.project, before);
    EXPECT_FALSE(e.campaign_cache);
    // The starting project has no campaign part, so asking for its playtest mission is an error
    // result and not a crash.
    Editor fresh = Editor::create("unused.json");
    auto mission = fresh.campaign_mission(studio_disc());
    ASSERT_FALSE(mission.ok());
    EXPECT_EQ(mission.error(), "No campaign source");
}

// A campaign project reads its map once per source and hero, and its
// playtest mission is built from the cache with the project's edits.
TEST(StudioWorkspace, ACampaignProjectReadsItsMapOncePerSourceAndHero) {
    const morvek_test::MissionKit kit;
    const auto disc = kit.game_assets();
    ASSERT_TRUE(disc.ok()) << disc.error();
    morvek_test::TempDir dir;
    Editor e = Editor::create(dir / "level-studio.json");
    ASSERT_EQ(text_of(e.enter(*disc)), "ok");
    Project p = studio::campaign_project();
    // Points the fixture at the stage and layout the kit's disc provides, since the map must
    // really load here.
    p.campaign->source = campaign::sources::Morvek{morvek_test::kKitStage, 1};
    p.campaign->terrain.clear();
    ASSERT_EQ(text_of(e.select(p, *disc)), "ok");
    ASSERT_TRUE(e.campaign_cache);
    // Kept for comparing addresses only; the editor owns the cache and may free it on a later
    // select, so this pointer must not be dereferenced.
    const auto* first = e.campaign_cache.get();
    EXPECT_EQ(e.campaign_cache->source, p.campaign->source);
    EXPECT_EQ(e.hover_point, p.campaign->start);
    // The same source and hero keep the cache; another hero reads again.
    ASSERT_EQ(text_of(e.select(p, *disc)), "ok");
    EXPECT_EQ(e.campaign_cache.get(), first);
    auto built = e.campaign_mission(*disc);
    ASSERT_TRUE(built.ok()) << built.error();
    // The enemies follow the project's actor list, so the project's edits take effect without the
    // map being read again.
    EXPECT_EQ(built->enemies.size(), p.campaign->actors.size());
    EXPECT_EQ(e.campaign_cache.get(), first);
    // The hero is part of the cache key, so a change of character alone, with the same source,
    // must replace the cache.
    p.character = 1;
    ASSERT_EQ(text_of(e.select(p, *disc)), "ok");
    EXPECT_NE(e.campaign_cache.get(), first);
    EXPECT_EQ(e.campaign_cache->character, 1);
    // A layout the stage lacks keeps the cache it had.
    const auto* second = e.campaign_cache.get();
    // The source no longer matches the cache, so select tries to read and fails. The old cache has
    // to survive, because the project that stays open still uses it.
    p.campaign->source = campaign::sources::Morvek{morvek_test::kKitStage, 4};
    EXPECT_NE(text_of(e.select(p, *disc)), "ok");
    EXPECT_EQ(e.campaign_cache.get(), second);
}

// Record returns the zero-based place a time takes, or nothing if it makes no place. Times sort
// ascending: 900, then 600 in front of it, then a second 900 behind the first gives 600, 900, 900.
TEST(StudioWorkspace, ARecordReachesTheLibraryEntryOnlyWhenTheProjectHasOne) {
    StudioWorkspace w;
    Editor& e = w.editor;
    // New records take their name from the library, not from the project.
    e.library.record_name = "Rin";
    ASSERT_EQ(text_of(e.select(studio::tile_project(), studio_disc())), "ok");
    EXPECT_EQ(e.record(900), std::optional<size_t>(0));
    EXPECT_EQ(e.record(600), std::optional<size_t>(0));
    EXPECT_EQ(e.record(900), std::optional<size_t>(2));  // a tie goes after
    ASSERT_EQ(e.project.mission.records.size(), 3u);
    EXPECT_EQ(e.project.mission.records[0].name, "Rin");
    EXPECT_TRUE(e.library.projects.empty());

    ASSERT_EQ(text_of(e.save(false)), "ok");
    // No save follows, yet the library entry grows to four: once a slot exists, record updates the
    // open project and its entry together.
    EXPECT_EQ(e.record(300), std::optional<size_t>(0));
    EXPECT_EQ(e.library.projects[0].mission.records.size(), 4u);
    // Six times of 100 bring the list from four to its limit of ten. The slowest is then 900, so
    // 5000 would come eleventh and is refused.
    for (int i = 0; i < 6; ++i) e.record(100);
    EXPECT_EQ(e.record(5000), std::nullopt);  // tenth place is full
    EXPECT_EQ(e.library.projects[0].mission.records.size(), 10u);
    EXPECT_EQ(e.library.projects[0], e.project);
}

TEST(StudioWorkspace, NewProjectsTakeTheWorkspacesGraphics) {
    Editor e = Editor::create("unused.json");
    // Flipping the value makes the editor's graphics differ from the defaults, so a new project
    // that took the defaults instead would fail the comparison.
    e.graphics.fog = !e.graphics.fog;
    const Project p = e.new_project(e.project.mission);
    EXPECT_EQ(p.graphics, e.graphics);
    EXPECT_EQ(p.mission, e.project.mission);
    // The flipped value being the opposite of preset 0 also shows that a created editor starts
    // with that preset's fog setting.
    EXPECT_EQ(e.graphics.fog, !settings::presets::preset(0).fog);
}

// There is room for a single pending command, not a queue, so the refresh is dropped as soon as
// the second request arrives.
TEST(StudioWorkspace, ACommandReplacesTheOnePending) {
    Editor e = Editor::create("unused.json");
    e.request(Command{Command::Refresh{}});
    e.request(Command{Command::SeekWeather{30}});
    ASSERT_TRUE(e.command.has_value());
    EXPECT_EQ(*e.command, Command{Command::SeekWeather{30}});
}

// The history: one state per changed gesture, at most 128, records cleared
// by a changed map and kept for an undo, selections kept in range.

TEST(StudioHistory, OnlyAChangedGestureMakesAStateAndTheOldestGoesPast128) {
    Editor e = Editor::create("unused.json");
    // Snapshot keeps the state before the gesture and commit compares it with the project. If they
    // are equal the commit returns false and adds neither an undo state nor a revision.
    e.snapshot();
    EXPECT_FALSE(e.commit());
    EXPECT_TRUE(e.history.undo.empty());
    EXPECT_FALSE(e.commit());  // nothing pending

    // A snapshot taken later in the gesture does not replace the first.
    e.snapshot();
    e.project.mission.title = "0";
    // If this call took a new snapshot, commit would find no change and the step back to "New
    // mission" would be lost.
    e.snapshot();
    EXPECT_TRUE(e.commit());
    EXPECT_EQ(e.history.undo.back().mission.title, "New mission");

    // Each state is the project before its change, so these commits add "0" to "127" behind "New
    // mission". That makes 129 states; the oldest is dropped, leaving "0" at the front.
    for (int i = 1; i <= 128; ++i) {
        e.snapshot();
        e.project.mission.title = std::to_string(i);
        ASSERT_TRUE(e.commit());
    }
    ASSERT_EQ(e.history.undo.size(), history::kMaxUndo);
    EXPECT_EQ(e.history.undo.front().mission.title, "0");
    EXPECT_EQ(e.history.undo.back().mission.title, "127");
    // One commit before the loop and 128 in it. The revision keeps counting when old states are
    // dropped, and the two commits without a change did not raise it.
    EXPECT_EQ(e.revision, 129u);
}

TEST(StudioHistory, AChangeAfterAnUndoEmptiesRedo) {
    Editor e = Editor::create("unused.json");
    e.snapshot();
    e.project.mission.title = "A";
    e.commit();
    // The argument picks the direction: false steps back, true steps forward again.
    e.undo(false);
    EXPECT_EQ(e.project.mission.title, "New mission");
    ASSERT_EQ(e.history.redo.size(), 1u);
    e.snapshot();
    // A different field from the undone one: any committed change makes the old redo state
    // unreachable, even if the two edits would not conflict.
    e.project.mission.author = "B";
    EXPECT_TRUE(e.commit());
    EXPECT_TRUE(e.history.redo.empty());
}

TEST(StudioHistory, AMapChangeClearsRecordsThatAnUndoBringsBack) {
    using Edit = std::function<void(Project&)>;
    // Records were set on a certain map, so a change that affects play voids them, while one to
    // the looks or the saved views does not.
    const struct {
        const char* name;
        Edit edit;
        bool cleared;
    } cases[] = {
        {"a tile", [](Project& p) { p.mission.map[0].ground = 1; }, true},
        {"an appearance", [](Project& p) { p.actors[1] = "library:monk"; }, true},
        {"an event", [](Project& p) { p.events.push_back(project::Event::defaults()); }, true},
        {"the graphics only", [](Project& p) { p.graphics.fog = !p.graphics.fog; }, false},
        {"a saved view only", [](Project& p) { studio::add_view(p); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e = Editor::create("unused.json");
        e.project = studio::tile_project();
        // The record is added before the snapshot, so it is part of the stored state. That is how
        // undo restores it, and why the count is one after the undo in the cases that cleared
        // nothing as well.
        e.project.mission.record(300, "Rin");
        e.snapshot();
        c.edit(e.project);
        ASSERT_TRUE(e.commit());
        EXPECT_EQ(e.project.mission.records.empty(), c.cleared);
        e.undo(false);
        EXPECT_EQ(e.project.mission.records.size(), 1u);
    }
}

// Selections are indices and are not stored in the history. After a step they are kept if still
// valid and otherwise pulled back to the last entry.
TEST(StudioHistory, UndoAndRedoStepOnceAndKeepTheSelectionsInRange) {
    Editor e = Editor::create("unused.json");
    // Nothing to undo: the revision stays.
    e.undo(false);
    e.undo(true);
    EXPECT_EQ(e.revision, 0u);

    e.project = studio::tile_project();  // four characters
    studio::add_event(e.project, project::triggers::AfterTicks{30});
    e.selected_actor = 3;
    e.selected_event = 0;
    e.snapshot();
    ASSERT_TRUE(e.project.remove_actor(3).ok());
    e.project.events.clear();
    ASSERT_TRUE(e.commit());
    // Undo brings the fourth character back but leaves the selection at 2; it does not return to
    // the 3 chosen before the removal.
    e.selected_actor = 2;
    e.undo(false);
    EXPECT_EQ(e.project.mission.placements.size(), 4u);
    EXPECT_EQ(e.selected_actor, 2u);
    // Index 3 is valid among four characters. The redo leaves three, so it must become 2, or the
    // next use would read past the end.
    e.selected_actor = 3;
    e.selected_event = 0;
    const uint64_t revision = e.revision;
    e.undo(true);
    EXPECT_EQ(e.project.mission.placements.size(), 3u);
    EXPECT_EQ(e.selected_actor, 2u);
    // With no events left the index rests at 0, so 0 does not prove that an event exists.
    EXPECT_EQ(e.selected_event, 0u);
    EXPECT_EQ(e.revision, revision + 1);
}

TEST(StudioHistory, RedoWithUncommittedEditsCommitsThemAndRedoesNothing) {
    Editor e = Editor::create("unused.json");
    e.snapshot();
    e.project.mission.title = "A";
    e.commit();
    e.undo(false);
    // At this point redo holds the title "A". Asking for a redo first commits the open gesture,
    // and that commit empties redo, so the typing is kept and "A" does not come back.
    e.snapshot();
    e.project.mission.author = "typed";
    e.undo(true);
    EXPECT_EQ(e.project.mission.author, "typed");
    EXPECT_EQ(e.project.mission.title, "New mission");
    EXPECT_TRUE(e.history.redo.empty());
    // The first undo had emptied this list, so the single state is the one from just before the
    // typing.
    EXPECT_EQ(e.history.undo.size(), 1u);
    // The undo now goes back over the typing.
    e.undo(false);
    EXPECT_EQ(e.project.mission.author, "");
}

// Tile pictures: the first used slot of each tile through the theme's video
// memory, 15-bit colour to RGBA, word 0 transparent.

uint16_t rgb15(uint16_t r, uint16_t g, uint16_t b) { return uint16_t(r | g << 5 | b << 10); }

TEST(StudioTiles, EachTilesFirstUsedSlotBecomesOnePictureAndAMissingRecordNone) {
    using morvek_assets::texture::Image;
    constexpr size_t kWidth = morvek_assets::texture::kVramWidth;
    morvek_assets::trial::Theme theme;
    // A view into the theme's own memory, so the writes below land in the theme. They must come
    // before the theme is assigned to the editor, which takes a copy.
    const std::span<uint16_t> px = theme.vram.pixels.all();
    // 4-bit page 0, palette row 500: texels index 1 and 2.
    px[0] = 0x0021;
    px[500 * kWidth + 1] = 16;
    px[500 * kWidth + 2] = 0;
    // The palette field holds the row from bit 6 up. The picture starts at texel (0, 0) and is two
    // wide and one high.
    theme.images.push_back(Image{0, uint16_t(500 << 6), {0, 0}, 2, 1});
    // 8-bit page 1 (x 64), palette row 501: indices 2 and 3.
    px[64] = 0x0302;
    px[501 * kWidth + 2] = rgb15(0, 31, 0);
    // Black with the top bit set. The word is not zero, so it must come out opaque, unlike the
    // zero entry in the first palette.
    px[501 * kWidth + 3] = 0x8000;
    // The page field has the colour depth from bit 7 up and the page number in the low bits; a
    // page step is 64 words across.
    theme.images.push_back(Image{uint16_t(1 << 7 | 1), uint16_t(501 << 6), {0, 0}, 2, 1});
    // 15-bit page 2 (x 128), one column of two rows.
    px[128] = rgb15(0, 0, 31);
    // The second row lies one full memory width further on. The top bit must not alter the colour,
    // so this is the same red as the plain 16 above.
    px[kWidth + 128] = uint16_t(0x8000 | 16);
    theme.images.push_back(Image{uint16_t(2 << 7 | 2), 0, {0, 0}, 1, 2});

    auto tile = [](std::array<int16_t, 10> slots) {
        morvek_assets::trial::Tile t;
        t.textures = slots;
        return t;
    };
    const int16_t n = -1;
    // The tiles cover a first slot in use, a skipped one, a gap before slot 2, no slot at all and
    // an index beyond the three records. The last two must give no picture, and the index 7 must
    // not be looked up.
    theme.tiles = {
        tile({0, n, n, n, n, n, n, n, n, n}),
        tile({-2, 1, n, n, n, n, n, n, n, n}),  // a set top bit marks a slot unused
        tile({n, n, 2, n, n, n, n, n, n, n}),
        tile({n, n, n, n, n, n, n, n, n, n}),
        tile({7, n, n, n, n, n, n, n, n, n}),  // past the theme's records
    };

    Editor e = Editor::create("unused.json");
    e.theme = theme;
    renderer::overlay::TextureChanges changes;
    e.prepare_textures(changes);
    ASSERT_EQ(e.tile_textures.size(), 5u);
    EXPECT_EQ(e.tile_textures[0], tile_texture_id(0));
    EXPECT_EQ(e.tile_textures[1], tile_texture_id(1));
    EXPECT_EQ(e.tile_textures[2], tile_texture_id(2));
    EXPECT_FALSE(e.tile_textures[3].has_value());
    EXPECT_FALSE(e.tile_textures[4].has_value());
    EXPECT_NE(tile_texture_id(0), tile_texture_id(1));

    // Tiles without a picture upload nothing, so five tiles make three changes.
    ASSERT_EQ(changes.set.size(), 3u);
    // Five bits are scaled to eight as value * 255 / 31, rounded down: 16 gives 131 and 31 gives
    // 255. A zero word becomes four zero bytes, other words get alpha 255.
    const std::vector<std::vector<uint8_t>> expected = {
        {131, 0, 0, 255, 0, 0, 0, 0},
        {0, 255, 0, 255, 0, 0, 0, 255},
        {0, 0, 255, 255, 131, 0, 0, 255},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes.set[i].first, tile_texture_id(i));
        EXPECT_EQ(changes.set[i].second.rgba, expected[i]);
        EXPECT_EQ(changes.set[i].second.filter, renderer::overlay::Image::Filter::Nearest);
    }
    EXPECT_EQ(changes.set[2].second.width, 1u);
    EXPECT_EQ(changes.set[2].second.height, 2u);
}

}  // namespace
}  // namespace morvek_pc::level_editor
