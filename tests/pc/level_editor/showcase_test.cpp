// Showcase clips staging the studio: the workspace of its own, the example
// opened over an empty library, each feature's page and view, and the clip
// driven frame by frame as the application drives it (frames 1 to the clip's
// length) with its edits, camera moves and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <variant>
#include <string>
#include <vector>

#include "pc/demo/studio.h"
#include "pc/level_editor/editor.h"
#include "pc/settings/presets.h"
#include "tests/support/files.h"
#include "tests/support/studio_workspace.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::showcase_checks {
namespace {

using demo::studio::Feature;
using morvek_test::studio_disc;
using Mode = settings::weather::WeatherMode;

// The error expected when a view, stamp or prop that a clip relies on is gone. It is compared as
// whole text, so it has to match the editor's message exactly.
constexpr const char* kNeedsExample = "Showcase staging needs the mixed-game example";

// Indexes the name table by the enumerator's value, which holds only while the enumerators run
// from zero in the table's order.
std::string name(Feature f) { return std::string(enum_names(f)[size_t(f)]); }

// Turns a result into text, so that a failed comparison with "ok" prints the error message instead
// of a bare false.
template <class R>
std::string text_of(const R& r) {
    return r.ok() ? "ok" : r.error();
}

// The clip's scene as the application stages it: the showcase workspace
// entered, the example loaded, the sound-cue event appended.
struct Staged {
    Editor e = Editor::for_showcase();

    // The order matters: without the example sources the load fails, as the bare editor further
    // down shows. The checks are EXPECT because gtest's ASSERT returns from the function and
    // cannot be used in a constructor.
    Staged() {
        morvek_test::add_example_sources(e);
        EXPECT_EQ(text_of(e.enter(studio_disc())), "ok");
        load();
    }

    // Puts the editor back to the example and appends the cue event again. The example brings two
    // events, so the cues are always the third, at index 2, which the Sounds clip selects.
    void load() {
        EXPECT_EQ(text_of(e.load_showcase(studio_disc())), "ok");
        project::Event cues;
        cues.name = "M1 then M2 sound cues";
        cues.cues = {{30, project::actions::Sound{project::Game::Morvek, 0, 17, 100, 64}},
                     {30, project::actions::Sound{project::Game::Morvek2, 0, 3, 100, 64}}};
        e.project.events.push_back(std::move(cues));
    }

    // The frames from `from` to `to`, stopping at the first message.
    std::string run(Feature f, uint64_t total, uint64_t from = 1, std::optional<uint64_t> to = std::nullopt) {
        // Both ends are included, and a missing `to` means the clip's last frame. Nothing is
        // prepared here, so a test can play one clip in sections, such as 1 to 60 and then 61 to
        // 120, as long as it passes the same total each time.
        for (uint64_t frame = from; frame <= to.value_or(total); ++frame)
            if (const auto done = e.showcase_frame(f, frame, total); !done.ok()) return done.error();
        return "ok";
    }

    // A fresh load prepared for `f` and shown at one frame of a 4-second clip.
    Editor& at(Feature f, uint64_t frame) {
        load();
        e.prepare_showcase(f);
        // Jumps straight to the frame without playing the ones before it, so it suits features
        // whose state follows from the frame alone, not clips that build up edits trigger by
        // trigger.
        EXPECT_EQ(text_of(e.showcase_frame(f, frame, 240)), "ok");
        return e;
    }

    // Sixty frames make a second, so 4 seconds give 240 frames. The project is not reloaded first;
    // callers that need a fresh one call load() themselves.
    std::string clip(Feature f, uint64_t seconds) {
        e.prepare_showcase(f);
        return run(f, seconds * 60);
    }
};

// The map is stored row by row, 32 cells to a row: (9, 9) is index 9 * 32 + 9 = 297. An x of 32 or
// more would land in a later row, so callers keep x below 32.
const morvek_assets::trial::mission::Cell& cell(const Editor& e, int x, int y) {
    return e.project.mission.map[size_t(y) * 32 + size_t(x)];
}

TEST(StudioShowcase, TheShowcaseWorkspaceTakesModernHighWithTheDefaultWeatherAndPack) {
    const Editor e = Editor::for_showcase();
    EXPECT_TRUE(e.showcase);
    EXPECT_TRUE(e.library_path.empty());
    // The expected settings are the preset with two fields put back to their defaults. The checks
    // after it pin those defaults, so a changed default fails here by name and not only in the
    // large comparison.
    settings::Graphics expected = settings::presets::preset(8);
    const settings::Graphics defaults;
    expected.weather.mode = defaults.weather.mode;
    expected.asset_pack = defaults.asset_pack;
    EXPECT_EQ(expected.weather.mode, Mode::Original);
    EXPECT_TRUE(expected.asset_pack);
    EXPECT_EQ(e.graphics, expected);
    // The editor and its project each hold graphics settings, and both have to start out the same.
    EXPECT_EQ(e.project.graphics, expected);
}

TEST(StudioShowcase, TheExampleOpensOverAnEmptyLibraryEveryTime) {
    Staged s;
    Editor& e = s.e;
    EXPECT_EQ(e.project.mission.title, "Two eras, one garden");
    // Two events from the example and the cue event that load() appended.
    EXPECT_EQ(e.project.events.size(), 3u);
    // A previous clip's save, tool and search are gone after the next load.
    s.e.prepare_showcase(Feature::Projects);
    ASSERT_EQ(s.run(Feature::Projects, 240), "ok");
    ASSERT_EQ(e.library.projects.size(), 1u);
    // Every value set here differs from what the load must leave, so a field the load forgets to
    // reset shows up below.
    e.tool = 3;
    e.palette_filter = "lantern";
    e.library.record_name = "Someone";
    e.library.version = 7;
    e.library.draft = e.project;
    // Calls the editor directly instead of load(), so no cue event is added and the count below is
    // 2, not 3.
    ASSERT_EQ(text_of(e.load_showcase(studio_disc())), "ok");
    EXPECT_EQ(e.library, store::Library::defaults());
    EXPECT_EQ(e.library.record_name, "Player");
    EXPECT_EQ(e.library.version, 1u);
    EXPECT_FALSE(e.slot.has_value());
    EXPECT_EQ(e.tool, 0);
    EXPECT_TRUE(e.palette_filter.empty());
    EXPECT_EQ(e.project.events.size(), 2u);

    // Without the second game's scenery the example's own message comes back.
    Editor bare = Editor::for_showcase();
    // This editor never receives the example sources. Building the example directly gives the
    // error to expect, and the load has to pass that same text on.
    ASSERT_EQ(text_of(bare.enter(studio_disc())), "ok");
    const auto built = bare.mixed_example(studio_disc());
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(text_of(bare.load_showcase(studio_disc())), built.error());
}

TEST(StudioShowcase, EachFeatureStartsOnItsPageToolAndView) {
    struct Case {
        Feature feature;
        uint8_t tab;
        bool map_view, guides;
        uint8_t page, tool;
    };
    // Columns after the feature: tab, map view, guides, environment page, tool.
    const std::vector<Case> cases = {
        {Feature::Workspace, 0, false, true, 0, 0},   {Feature::Terrain, 0, true, true, 0, 4},
        {Feature::Stamps, 0, true, true, 0, 5},       {Feature::Scenery, 2, false, true, 0, 0},
        {Feature::Characters, 1, false, false, 0, 0}, {Feature::Patrols, 1, true, true, 0, 0},
        {Feature::Lighting, 4, false, false, 0, 0},   {Feature::Weather, 4, false, false, 1, 0},
        {Feature::Regions, 3, true, true, 0, 4},      {Feature::Sounds, 3, false, true, 0, 0},
        {Feature::Playtest, 5, false, true, 0, 0},    {Feature::Projects, 6, false, true, 0, 0},
        {Feature::Views, 4, false, false, 0, 0},      {Feature::Mixed, 2, false, false, 0, 0},
    };
    Staged s;
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.feature));
        s.load();
        Editor& e = s.e;
        e.status = "left over";
        // Starting from the opposite of each expected flag means a pass proves that preparing the
        // clip set it, not that it happened to be right already.
        e.map_view = !c.map_view;
        e.guides = !c.guides;
        e.prepare_showcase(c.feature);
        EXPECT_TRUE(e.status.empty());
        EXPECT_EQ(e.tab, c.tab);
        EXPECT_EQ(e.map_view, c.map_view);
        EXPECT_EQ(e.guides, c.guides);
        EXPECT_EQ(e.environment_page, c.page);
        EXPECT_EQ(e.tool, c.tool);
        // The same actor is selected for every feature; the Patrols clip lengthens the route of
        // the placement with this index.
        EXPECT_EQ(e.selected_actor, 2u);
    }

    // Returns a reference to the one shared editor. The next call reloads it, so an earlier
    // reference then shows the new feature's state; finish the checks on one feature before
    // preparing another.
    const auto prepared = [&](Feature f) -> Editor& {
        s.load();
        s.e.prepare_showcase(f);
        return s.e;
    };
    const Editor& terrain = prepared(Feature::Terrain);
    // Both corners belong to the area, so this is a block of 5 by 5 cells, the same one the
    // Terrain clip fills.
    EXPECT_EQ(terrain.area, (std::pair{Cell{7, 7}, Cell{11, 11}}));
    EXPECT_EQ(terrain.tile, 2);
    EXPECT_TRUE(terrain.ground_layer);
    const Editor& stamps = prepared(Feature::Stamps);
    ASSERT_TRUE(stamps.stamp.has_value());
    EXPECT_EQ(*stamps.stamp, stamps.project.stamps[0]);
    // Two cells wide and three high, the shape of the stamp before the clip turns it to 3 by 2.
    EXPECT_EQ(stamps.area, (std::pair{Cell{12, 9}, Cell{13, 11}}));
    const Editor& scenery = prepared(Feature::Scenery);
    EXPECT_EQ(scenery.selected_scenery, std::optional<size_t>(6));
    EXPECT_EQ(scenery.browse_game, 1);
    EXPECT_EQ(scenery.browse_area, 2u);
    for (const Feature f : {Feature::Characters, Feature::Playtest}) {
        const Editor& e = prepared(f);
        // The second view is the starting camera for both features, and Characters then dollies
        // forward from it.
        const building::View& both = e.project.views[1];
        EXPECT_EQ(e.camera.position, both.position);
        EXPECT_EQ(e.camera.yaw, both.yaw);
        EXPECT_EQ(e.camera.pitch, both.pitch);
    }
    // The events are cleared so that the region drawn by the clip ends up as the only event.
    EXPECT_TRUE(prepared(Feature::Regions).project.events.empty());
    EXPECT_EQ(prepared(Feature::Sounds).selected_event, 2u);
}

TEST(StudioShowcase, TriggersFallOnTheQuartersOfTheClip) {
    // The patroller's route grows by one step at Q, H and R, each an undo state.
    struct Case {
        uint64_t seconds;
        std::vector<uint64_t> triggers;
    };
    // Each trigger is a multiple of a quarter of the total: 7 seconds are 420 frames, which gives
    // 105, 210 and 315.
    const std::vector<Case> cases = {{4, {60, 120, 180}}, {5, {75, 150, 225}}, {7, {105, 210, 315}}};
    Staged s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        s.load();
        Editor& e = s.e;
        e.prepare_showcase(Feature::Patrols);
        const size_t route = e.project.mission.placements[2].route.size();
        const size_t states = e.history.undo.size();
        std::vector<uint64_t> changed;
        const uint64_t total = c.seconds * 60;
        for (uint64_t frame = 1; frame <= total; ++frame) {
            // The revision moves when the project is edited, so comparing it around each call
            // finds the exact frames that made an edit. An edit on any other frame would add an
            // entry and break the comparison.
            const uint64_t before = e.revision;
            ASSERT_EQ(text_of(e.showcase_frame(Feature::Patrols, frame, total)), "ok");
            if (e.revision != before) changed.push_back(frame);
        }
        EXPECT_EQ(changed, c.triggers);
        EXPECT_EQ(e.tool, 3);
        const auto& steps = e.project.mission.placements[2].route;
        // The new steps come after the existing route and run down one column: (23, 22), (23, 23),
        // (23, 24).
        ASSERT_EQ(steps.size(), route + 3);
        for (int16_t k = 0; k < 3; ++k)
            EXPECT_EQ(steps[route + size_t(k)].point, (morvek_assets::trial::mission::Point{23, int16_t(22 + k)}));
        EXPECT_EQ(e.history.undo.size(), states + 3);
        EXPECT_TRUE(e.status.empty()) << e.status;
    }
}

TEST(StudioShowcase, TheTerrainClipEndsWithTheFillBackInTheHistory) {
    Staged s;
    Editor& e = s.e;
    ASSERT_EQ(s.clip(Feature::Terrain, 4), "ok");
    // The clip fills at frame 60, undoes at 120 and redoes at 180, so the tile must be back at the
    // end. The cell at (12, 11) lies one column outside the area and shows that the fill stops at
    // its edge.
    for (int y = 7; y <= 11; ++y)
        for (int x = 7; x <= 11; ++x) EXPECT_EQ(cell(e, x, y).ground, 2) << x << ", " << y;
    EXPECT_EQ(cell(e, 12, 11).ground, 0);
    // One undo has to take the whole fill away, which shows that the redo left it in the history
    // as a single step.
    e.undo(false);
    EXPECT_EQ(cell(e, 9, 9).ground, 0);
}

TEST(StudioShowcase, TheStampClipTurnsThePieceAndPastesItTwice) {
    Staged s;
    Editor& e = s.e;
    // Copied before the clip runs, so the later comparison can show that turning the piece in hand
    // leaves the project's stored stamp as it was.
    const building::Stamp piece = e.project.stamps[0];
    const size_t states = e.history.undo.size();
    ASSERT_EQ(s.clip(Feature::Stamps, 5), "ok");
    building::Stamp turned = piece;
    ASSERT_EQ(text_of(turned.rotate()), "ok");
    EXPECT_EQ(e.stamp, std::optional(turned));
    EXPECT_EQ(e.project.stamps[0], piece);
    // The turned piece is 3 × 2: its turned lantern lands at each paste.
    EXPECT_EQ(turned.width, 3);
    std::vector<std::pair<int, int>> lanterns;
    // Only the low six bits of the ornament are compared, so a value such as 0x50 counts as 16
    // whatever its top two bits hold. The value 0xFF is passed over.
    for (int y = 10; y <= 14; ++y)
        for (int x = 20; x <= 23; ++x)
            if (cell(e, x, y).ornament != 0xFF && (cell(e, x, y).ornament & 0x3F) == 16) lanterns.emplace_back(x, y);
    EXPECT_EQ(lanterns, (std::vector<std::pair<int, int>>{{21, 11}, {22, 14}}));
    EXPECT_TRUE(e.status.empty()) << e.status;
    // Two pastes make two undo states; turning the piece adds none.
    EXPECT_EQ(e.history.undo.size(), states + 2);
}

TEST(StudioShowcase, TheSceneryClipMovesNudgesAndGroundsTheProp) {
    Staged s;
    Editor& e = s.e;
    e.terrain_surfaces = morvek_test::garden_floor();
    e.prepare_showcase(Feature::Scenery);
    // Pinned because the nudge below depends on it: x goes from 43500 to 44000, one step.
    ASSERT_EQ(e.grid_step, 500);
    const size_t states = e.history.undo.size();
    // Looks the prop up again at each call, so no reference into the scenery list is held while
    // the clip edits the project.
    const auto at = [&] { return e.project.scenery[6].position; };
    // The clip is played in three sections, each ending just after one or more triggers: the move
    // at 60, the nudge at 120 and the grounding at 180. Only the grounding changes the height,
    // from -1800 to -250.
    ASSERT_EQ(s.run(Feature::Scenery, 240, 1, 60), "ok");
    EXPECT_EQ(at(), (std::array<int32_t, 3>{43500, -1800, -39000}));
    ASSERT_EQ(s.run(Feature::Scenery, 240, 61, 120), "ok");
    EXPECT_EQ(at(), (std::array<int32_t, 3>{44000, -1800, -39000}));
    ASSERT_EQ(s.run(Feature::Scenery, 240, 121, 240), "ok");
    EXPECT_EQ(at(), (std::array<int32_t, 3>{44000, -250, -39000}));
    EXPECT_EQ(e.history.undo.size(), states + 3);
    EXPECT_TRUE(e.status.empty()) << e.status;
}

TEST(StudioShowcase, TheProjectValuesAndStatusFollowTheClip) {
    // (feature, frame of a 240-frame clip): what the project and status show.
    struct Case {
        Feature feature;
        uint64_t frame;
        Mode mode;
        uint16_t time;
        std::string status;
    };
    // Neighbouring frames pin each switch: the storm begins at 60 / 240 = 0.25 and the snow at 156
    // / 240 = 0.65, while the light changes between frames 81 and 82. The Views clip moves on by
    // thirds, and its last frame still shows the third view.
    const std::vector<Case> cases = {
        {Feature::Weather, 59, Mode::Clear, 780, ""},       {Feature::Weather, 60, Mode::Rainstorm, 1050, ""},
        {Feature::Weather, 155, Mode::Rainstorm, 1050, ""}, {Feature::Weather, 156, Mode::Snow, 1050, ""},
        {Feature::Lighting, 81, Mode::Clear, 780, ""},      {Feature::Lighting, 82, Mode::Clear, 1080, ""},
        {Feature::Lighting, 161, Mode::Clear, 1320, ""},    {Feature::Views, 0, Mode::Clear, 900, "Camera view: Garden overview"},
        {Feature::Views, 80, Mode::Clear, 900, "Camera view: Both eras"},
        {Feature::Views, 240, Mode::Clear, 900, "Camera view: Cherry trees"},
    };
    Staged s;
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.feature) + " " + std::to_string(c.frame));
        const Editor& e = s.at(c.feature, c.frame);
        const settings::Graphics& g = e.project.graphics;
        EXPECT_EQ(g.weather.mode, c.mode);
        EXPECT_EQ(g.sky.time, c.time);
        EXPECT_EQ(e.status, c.status);
        // The strengths are the same on all the Weather frames, even on 59, where the mode is
        // still Clear.
        if (c.feature == Feature::Weather) {
            EXPECT_EQ(g.weather.amount, 100);
            EXPECT_EQ(g.weather.wind, 70);
            EXPECT_EQ(g.weather.snow, 90);
        }
        if (c.feature == Feature::Views) {
            const building::View& shown = e.project.views[c.frame == 0 ? 0 : c.frame == 80 ? 1 : 2];
            EXPECT_EQ(e.camera.position, shown.position);
            EXPECT_EQ(e.camera.fov, shown.fov);
        }
    }
}

TEST(StudioShowcase, TheCameraSwaysAndDolliesAlongTheViews) {
    // (feature, frame of 240, view, dolly distance, yaw added).
    struct Case {
        Feature feature;
        uint64_t frame;
        size_t view;
        float distance, sway;
        bool map_view;
    };
    // Frame 60 of 240 is a quarter of the way through, where the sine is at its peak, so the sway
    // is practically the full 0.12 radians.
    const float sway = 0.12f * std::sin(6.2831853f * 0.25f);
    // Characters moves evenly, 600 at half way and 1200 at the end. Mixed starts again with each
    // half, so frames 60 and 180 both stand 250 along, the first from view 0 and the second from
    // view 1.
    const std::vector<Case> cases = {
        {Feature::Workspace, 60, 0, 0, sway, false},  {Feature::Characters, 120, 1, 600, 0, false},
        {Feature::Characters, 240, 1, 1200, 0, false}, {Feature::Mixed, 60, 0, 250, 0, false},
        {Feature::Mixed, 180, 1, 250, 0, false},
    };
    Staged s;
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.feature) + " " + std::to_string(c.frame));
        const Editor& e = s.at(c.feature, c.frame);
        const building::View& v = e.project.views[c.view];
        const float along = std::cos(v.pitch);
        // The dolly follows the view's own direction, pitch included. With yaw and pitch both 0, a
        // distance of 600 adds 600 to z and leaves x and y unchanged; a positive pitch lowers y.
        EXPECT_NEAR(e.camera.position[0], v.position[0] + c.distance * std::sin(v.yaw) * along, 0.05f);
        EXPECT_NEAR(e.camera.position[1], v.position[1] - c.distance * std::sin(v.pitch), 0.05f);
        EXPECT_NEAR(e.camera.position[2], v.position[2] + c.distance * std::cos(v.yaw) * along, 0.05f);
        EXPECT_NEAR(e.camera.yaw, v.yaw + c.sway, 1e-5f);
        EXPECT_EQ(e.camera.pitch, v.pitch);
        EXPECT_EQ(e.map_view, c.map_view);
    }
    // From t = 0.65 the workspace clip shows the map.
    EXPECT_TRUE(s.at(Feature::Workspace, 156).map_view);
}

TEST(StudioShowcase, TheRegionsClipDrawsAPlayerRegionAndShowsIt) {
    Staged s;
    Editor& e = s.e;
    ASSERT_EQ(s.clip(Feature::Regions, 4), "ok");
    // Preparing the clip removed the example's events and the cues, so the single event here is
    // the one the clip drew.
    ASSERT_EQ(e.project.events.size(), 1u);
    EXPECT_EQ(e.area, (std::pair{Cell{14, 16}, Cell{17, 19}}));
    EXPECT_TRUE(std::holds_alternative<project::triggers::Enter>(e.project.events[0].trigger));
    // The clip starts on the map to draw the region and must have left it by the end, with the tab
    // unchanged.
    EXPECT_FALSE(e.map_view);
    EXPECT_EQ(e.tab, 3);
}

TEST(StudioShowcase, AStagedWorkspaceNeverReadsOrWritesTheLibraryFile) {
    // A user's library file at the path a showcase workspace would be given.
    morvek_test::StudioWorkspace user;
    user.editor.project.mission.title = "Keep";
    ASSERT_EQ(text_of(user.editor.save(false)), "ok");
    // The file is kept as bytes so the last check can tell whether anything at all was written to
    // it.
    const auto before = morvek_test::read_bytes(user.library());

    Editor e = Editor::for_showcase();
    // A showcase editor starts with no path. Giving it a real one proves that the showcase state
    // itself keeps the file out of reach, not just the empty path.
    e.library_path = user.library();
    morvek_test::add_example_sources(e);
    ASSERT_EQ(text_of(e.enter(studio_disc())), "ok");
    // The user's library holds the saved "Keep" project, so an empty list shows that entering did
    // not read it.
    EXPECT_TRUE(e.library.projects.empty());
    ASSERT_EQ(text_of(e.load_showcase(studio_disc())), "ok");
    e.prepare_showcase(Feature::Projects);
    for (uint64_t frame = 1; frame <= 240; ++frame) {
        ASSERT_EQ(text_of(e.showcase_frame(Feature::Projects, frame, 240)), "ok") << frame;
        if (frame == 60) {
            EXPECT_EQ(e.status, "Project saved");
        }
        // Preparing leaves tab 6 open, the first frame goes to tab 5, and the half-way trigger at
        // 120 returns to 6.
        EXPECT_EQ(e.tab, frame < 120 ? 5 : 6) << frame;
    }
    EXPECT_EQ(e.status,
              "Exported project round-trip verified: terrain, both games' assets, views, stamps and events.");
    ASSERT_EQ(e.library.projects.size(), 1u);
    EXPECT_EQ(e.library.projects[0].mission.title, "Two eras, one garden");
    // Persisting reports success although the file stays as it was, so callers cannot take "ok" as
    // proof of a write in a showcase workspace.
    ASSERT_EQ(text_of(e.persist()), "ok");
    EXPECT_EQ(morvek_test::read_bytes(user.library()), before);
}

TEST(StudioShowcase, EveryClipEndsTheSameFromAFreshLoad) {
    Staged s;
    s.e.terrain_surfaces = morvek_test::garden_floor();
    const std::vector<std::pair<Feature, uint64_t>> clips = {
        {Feature::Workspace, 4}, {Feature::Terrain, 4},  {Feature::Stamps, 5},   {Feature::Scenery, 4},
        {Feature::Characters, 5}, {Feature::Patrols, 4}, {Feature::Lighting, 6}, {Feature::Weather, 6},
        {Feature::Regions, 4},   {Feature::Sounds, 5},   {Feature::Playtest, 7}, {Feature::Projects, 4},
        {Feature::Views, 4},     {Feature::Mixed, 6},
    };
    for (const auto& [feature, seconds] : clips) {
        SCOPED_TRACE(name(feature));
        std::vector<morvek_assets::Bytes> ends;
        // The first run follows a different clip and the second follows the same one. State that
        // survives the load and reaches the project would make the two encodings differ.
        for (int run = 0; run < 2; ++run) {
            s.load();
            ASSERT_EQ(s.clip(feature, seconds), "ok");
            ends.push_back(s.e.project.encode().value());
        }
        EXPECT_EQ(ends[0], ends[1]);
    }
}

TEST(StudioShowcase, AMissingViewStampOrPropEndsTheClip) {
    // (feature, what the viewer removes at frame 100 of 240).
    struct Case {
        Feature feature;
        int removed;  // 0 views, 1 stamp, 2 scenery
        uint64_t ends_at;
    };
    // Clips that place the camera from a missing view on each frame stop at once, at 101. Mixed
    // still uses view 0 until half way, and Stamps and Scenery need their piece or prop only at
    // the next trigger, so these stop at 120.
    const std::vector<Case> cases = {
        {Feature::Views, 0, 101}, {Feature::Workspace, 0, 101}, {Feature::Characters, 0, 101},
        {Feature::Mixed, 0, 120}, {Feature::Stamps, 1, 120},    {Feature::Scenery, 2, 120},
    };
    Staged s;
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.feature));
        s.load();
        Editor& e = s.e;
        e.prepare_showcase(c.feature);
        ASSERT_EQ(s.run(c.feature, 240, 1, 100), "ok");
        if (c.removed == 0) e.project.views.resize(1);
        if (c.removed == 1) e.stamp.reset();
        // Keeping six entries drops index 6, the prop the clip moves.
        if (c.removed == 2) e.project.scenery.resize(6);
        // Workspace looks from view 0, which the resize above keeps, so for this clip the list has
        // to be emptied.
        if (c.removed == 0 && c.feature == Feature::Workspace) e.project.views.clear();
        // Declared outside the loop so the stopping frame can be checked afterwards. A clip that
        // never stops leaves it at 241 and fails.
        uint64_t frame = 101;
        for (; frame <= 240; ++frame)
            if (const auto done = e.showcase_frame(c.feature, frame, 240); !done.ok()) {
                EXPECT_EQ(done.error(), kNeedsExample);
                break;
            }
        EXPECT_EQ(frame, c.ends_at);
    }
    // A project without stamps stages the stamp clip with nothing in hand.
    s.load();
    // Cleared after the load and before preparing, because preparing is what takes the first stamp
    // in hand.
    s.e.project.stamps.clear();
    s.e.prepare_showcase(Feature::Stamps);
    EXPECT_EQ(s.run(Feature::Stamps, 300), kNeedsExample);
}

TEST(StudioShowcase, AClipOfNoFramesStandsAtItsStart) {
    Staged s;
    Editor& e = s.e;
    e.prepare_showcase(Feature::Views);
    ASSERT_EQ(text_of(e.showcase_frame(Feature::Views, 0, 0)), "ok");
    EXPECT_EQ(e.status, "Camera view: Garden overview");
    // With a total of 0 there is no fraction to work out, so even frame 5 has to show the start.
    ASSERT_EQ(text_of(e.showcase_frame(Feature::Views, 5, 0)), "ok");
    EXPECT_EQ(e.status, "Camera view: Garden overview");
    // Every trigger falls on frame 0: the fill, its undo and its redo.
    s.load();
    e.prepare_showcase(Feature::Terrain);
    ASSERT_EQ(text_of(e.showcase_frame(Feature::Terrain, 0, 0)), "ok");
    // All three steps run within this one call and in order. Ending on the undo would leave the
    // ground at 0, so 2 shows that the redo came last.
    EXPECT_EQ(cell(e, 9, 9).ground, 2);
}

}  // namespace
}  // namespace morvek_pc::level_editor::showcase_checks
