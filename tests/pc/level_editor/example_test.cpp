// The mixed-game garden example: every step of its build over libraries of
// both games made in code, and the refusals that leave the workspace as it
// was but for the libraries already loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pc/level_editor/editor.h"
#include "pc/level_editor/example.h"
#include "tests/support/env.h"
#include "tests/support/studio_workspace.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::example_checks {
namespace {

using morvek_test::studio_disc;
using project::Project;

// Comparing this text with "ok" makes a failed check print the refusal itself. It takes any result
// type with ok() and error(), so the built project and the outcome of validate() both go through
// it.
template <class R>
std::string text_of(const R& r) {
    return r.ok() ? "ok" : r.error();
}

TEST(StudioExample, TheGardenIsBuiltStepByStepAndValidates) {
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    morvek_test::add_example_sources(e);
    // Kept as a copy so that the build can be shown to return a new project and leave the open one
    // alone.
    const Project before = e.project;
    const auto built = e.mixed_example(studio_disc());
    // This must be an ASSERT: the result is dereferenced next, and a refused build has no project
    // to look at.
    ASSERT_EQ(text_of(built), "ok");
    const Project& p = *built;
    EXPECT_EQ(e.project, before);
    EXPECT_EQ(text_of(p.validate()), "ok");
    EXPECT_EQ(p.limits, limits::Limits{});

    const auto& m = p.mission;
    EXPECT_EQ(m.title, "Two eras, one garden");
    EXPECT_EQ(m.author, "Studio");
    EXPECT_EQ(m.theme, 2u);
    EXPECT_EQ(m.objective, morvek_assets::trial::mission::Objective::ReachLord);
    ASSERT_EQ(m.placements.size(), 3u);
    EXPECT_EQ(m.placements[0].point, (morvek_assets::trial::mission::Point{16, 23}));
    EXPECT_EQ(m.placements[1].point, (morvek_assets::trial::mission::Point{16, 7}));
    EXPECT_EQ(m.placements[2].point, (morvek_assets::trial::mission::Point{20, 21}));
    // The expected kind is read from the editor's own tables, under the theme 2 checked above, so
    // it follows the tables if they change.
    EXPECT_EQ(m.placements[2].kind, e.tables->theme_characters[2][2]);
    // The route starts where the patroller stands, then its three steps.
    const std::vector<morvek_assets::trial::mission::Waypoint> route = {
        {{20, 21}, 1, 0}, {{21, 21}, 1, 0}, {{22, 21}, 1, 0}, {{23, 21}, 1, 2}};
    EXPECT_EQ(m.placements[2].route, route);
    // The ground frame, the cross path, grass; six lanterns.
    size_t ornaments = 0;
    for (int16_t y = 0; y < 32; ++y)
        for (int16_t x = 0; x < 32; ++x) {
            // Cells are stored row by row, 32 to a row, so tile (13, 10) is cell 10 * 32 + 13 =
            // 333.
            const auto& cell = m.map[size_t(y) * 32 + size_t(x)];
            const bool frame = y <= 3 || y >= 29 || x <= 4 || x >= 27;
            const bool path = (y >= 15 && y <= 18) || (x >= 14 && x <= 17);
            // The frame wins where it meets the path: (15, 2) lies in both and must be 5, while
            // (15, 10) is path alone and gives 1, and (10, 10) is neither and gives 0.
            const uint8_t tile = frame ? 5 : path ? 1 : 0;
            EXPECT_EQ(cell.ground, tile) << x << ", " << y;
            // 0xFF marks a cell without an ornament.
            if (cell.ornament != 0xFF) {
                ++ornaments;
                EXPECT_EQ(cell.ornament, 16);
            }
        }
    EXPECT_EQ(ornaments, 6u);
    // The count alone would accept lanterns anywhere, so two of them are pinned to their tiles,
    // (13, 10) and (18, 24).
    EXPECT_NE(m.map[10 * 32 + 13].ornament, 0xFF);
    EXPECT_NE(m.map[24 * 32 + 18].ornament, 0xFF);

    EXPECT_EQ(p.actors, (project::Actors{{2, "morvek2-jp:vendaryo"}}));
    EXPECT_TRUE(p.graphics.sky.enabled);
    EXPECT_EQ(p.graphics.sky.time, 900);
    EXPECT_EQ(p.graphics.sky.night_ambient, 35);
    EXPECT_FALSE(p.graphics.fog);
    EXPECT_EQ(p.graphics.weather.mode, settings::weather::WeatherMode::Clear);

    // Scenery: the named main-game models by their place in the list, then
    // three second-game props.
    const auto& names = e.scenery_sources.find(project::Game::Morvek, 0)->names;
    // A name that is not in the list yields names.size(), one past the last valid index, and not
    // an error. The check on the jar after the loop rules that out for it.
    const auto index = [&](std::string_view name) {
        return uint64_t(std::find(names.begin(), names.end(), name) - names.begin());
    };
    // The loop below runs over the expected list and indexes the project's scenery with the same
    // i, so a shorter list must stop the test here.
    ASSERT_EQ(p.scenery.size(), 7u);
    struct Expected {
        std::string name;
        project::Game game;
        uint64_t stage, part;
        std::array<int32_t, 3> position;
    };
    const std::string tree(example::kCherryTree), lantern(example::kStoneLantern), jar(example::kJar);
    // The order matters, as entries are compared by position: four main-game models from stage 0,
    // then props 0, 4 and 8 of second-game stage 2. The two trees share a name and part and differ
    // only in where they stand.
    const std::vector<Expected> scenery = {
        {"M1 · " + tree, project::Game::Morvek, 0, index(tree), {21000, 0, -28000}},
        {"M1 · " + tree, project::Game::Morvek, 0, index(tree), {44000, 0, -20000}},
        {"M1 · " + lantern, project::Game::Morvek, 0, index(lantern), {23000, 0, -40000}},
        {"M1 · " + jar, project::Game::Morvek, 0, index(jar), {45000, 0, -38000}},
        {"M2 · Training prop 0", project::Game::Morvek2, 2, 0, {26000, 0, -30000}},
        {"M2 · Training prop 4", project::Game::Morvek2, 2, 4, {39000, 0, -30000}},
        {"M2 · Training prop 8", project::Game::Morvek2, 2, 8, {45000, 0, -32000}},
    };
    for (size_t i = 0; i < scenery.size(); ++i) {
        // Adds the index to each failure message, since the expectations in the loop would
        // otherwise not say which entry was wrong.
        SCOPED_TRACE(i);
        const project::Scenery& s = p.scenery[i];
        EXPECT_EQ(s.name, scenery[i].name);
        EXPECT_EQ(s.game, scenery[i].game);
        EXPECT_EQ(s.stage, scenery[i].stage);
        EXPECT_EQ(s.part, scenery[i].part);
        EXPECT_EQ(s.position, scenery[i].position);
        EXPECT_EQ(s.yaw, 0);
        EXPECT_FALSE(s.custom.has_value());
    }
    EXPECT_LT(index(jar), names.size());

    ASSERT_EQ(p.stamps.size(), 1u);
    EXPECT_EQ(p.stamps[0].name, "Lantern border");
    EXPECT_EQ(p.stamps[0].width, 2);
    EXPECT_EQ(p.stamps[0].height, 3);
    // With two cells to a row, cell 3 is row 1, column 1. That it matches garden tile (13, 10)
    // puts the stamp's top left corner at (12, 9).
    EXPECT_EQ(p.stamps[0].cells[3].ornament, 16);  // (13, 10)

    // The views: the start of each framing path.
    ASSERT_EQ(p.views.size(), 3u);
    EXPECT_EQ(p.views[0].name, "Garden overview");
    EXPECT_EQ(p.views[2].name, "Cherry trees");
    const building::View& both = p.views[1];
    EXPECT_EQ(both.name, "Both eras");
    EXPECT_EQ(both.position, (std::array<float, 3>{37000, -6500, -60000}));
    // The line of sight runs -4000 in x and 18000 in z with 5500 of height between its ends, about
    // 19242 long. That makes yaw about -0.219 and pitch about -0.286 as a sine, or -0.290 radians.
    // The angles are computed values and get a tolerance, while position and field of view are
    // compared exactly.
    const float length = std::sqrt(4000.0f * 4000.0f + 5500.0f * 5500.0f + 18000.0f * 18000.0f);
    EXPECT_NEAR(both.yaw, std::atan2(-4000.0f, 18000.0f), 1e-5f);
    EXPECT_NEAR(both.pitch, std::asin(-5500.0f / length), 1e-5f);
    EXPECT_EQ(both.fov, 55.0f);

    ASSERT_EQ(p.events.size(), 2u);
    // Cues are compared in list order, which is not order of delay: the time of day cue has delay
    // 0 yet follows the weather cue at 90.
    const std::vector<project::Cue> storm = {
        {0, project::actions::Message{"Two eras, one garden. Reach Lord Pelmo beyond the trees.", 120}},
        {90, project::actions::Weather{settings::weather::WeatherMode::Rainstorm}},
        {0, project::actions::TimeOfDay{1110}},
    };
    EXPECT_EQ(p.events[0].name, "Storm over the garden");
    EXPECT_EQ(p.events[0].trigger, project::Trigger(project::triggers::Start{}));
    EXPECT_EQ(p.events[0].cues, storm);
    EXPECT_EQ(p.events[1].name, "Courtyard arrival");
    // The box is given as its minimum corner, then its maximum: x from 28000 to 36000, y from
    // -8000 to 2000, z from -38000 to -30000.
    EXPECT_EQ(p.events[1].trigger,
              project::Trigger(project::triggers::Enter{{28000, -8000, -38000}, {36000, 2000, -30000}}));
    EXPECT_EQ(p.events[1].cues, (std::vector<project::Cue>{
                                    {0, project::actions::Message{"The courtyard is watched. Use the garden for cover.",
                                                                  120}}}));
    for (const project::Event& event : p.events) EXPECT_TRUE(event.enabled && event.once);
}

TEST(StudioExample, RefusalsInTheirOrder) {
    morvek_test::TempDir nowhere;
    // The variable names a file that is never created in the empty directory, so a disc set up on
    // the machine running the test cannot turn the first refusal into a success. It is declared
    // after the directory and so is destroyed before it.
    morvek_test::ScopedEnv env{{{"MORVEK_M2_CONFIG", (nowhere.path() / "morvek2-disc.json").string()}}};
    // No second-game disc: the library's own message.
    {
        // Each case gets its own workspace, because libraries loaded before a refusal stay loaded
        // and would carry over into the next one.
        morvek_test::StudioWorkspace w;
        morvek_test::add_example_sources(w.editor, morvek_test::example_models(), false);
        EXPECT_EQ(text_of(w.editor.mixed_example(studio_disc())), "Connect your Morvek 2 disc from the game launcher");
        EXPECT_NE(w.editor.scenery_sources.find(project::Game::Morvek, 0), nullptr);  // stays loaded
    }
    // A disc, but no Vendaryo among the appearances.
    {
        morvek_test::StudioWorkspace w;
        morvek_test::add_example_sources(w.editor);
        // Each choice is half right: the first has the wanted prefix with another name, the second
        // the wanted name under another prefix. Matching on either half alone would wrongly accept
        // one of them.
        w.editor.appearance_choices = {{"morvek2-jp:quira", "Quira"}, {"dravel:vendaryo", "Vendaryo"}};
        EXPECT_EQ(text_of(w.editor.mixed_example(studio_disc())),
                  "Connect a Morvek 2 disc to load the mixed-game example");
    }
    // The studio never entered.
    {
        // The sources are added as usual, so the refusal can only come from the studio not having
        // been entered.
        morvek_test::StudioWorkspace w(false);
        morvek_test::add_example_sources(w.editor);
        EXPECT_EQ(text_of(w.editor.mixed_example(studio_disc())), "Open Level Studio first");
    }
    // A main-game model missing from area 0.
    {
        morvek_test::StudioWorkspace w;
        std::vector<std::string> names = morvek_test::example_models();
        // The message expected below names the jar, so this relies on the jar being the last entry
        // of example_models().
        names.pop_back();
        morvek_test::add_example_sources(w.editor, names);
        EXPECT_EQ(text_of(w.editor.mixed_example(studio_disc())),
                  "Missing M1 scenery " + std::string(example::kJar));
    }
}

}  // namespace
}  // namespace morvek_pc::level_editor::example_checks
