// "Two eras, one garden": the example project that puts both games' content
// into one main-game tile map.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/trial/editing.h"
#include "pc/demo/framing.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/example.h"

namespace morvek_pc::level_editor {

using morvek_assets::fail;
using morvek_assets::Result;
namespace mission = morvek_assets::trial::mission;
namespace editing = morvek_assets::trial::editing;

namespace {

// Each area number counts within its own game: the first goes with Morvek, the second with
// Morvek2.
constexpr uint64_t kMainArea = 0, kSecondArea = 2;
constexpr uint64_t kTheme = 2;  // Castle town
constexpr int16_t kSide = 32;
constexpr uint8_t kFrameTile = 5, kPathTile = 1, kGroundTile = 0, kLanternTile = 16;

using example::kCherryTree;
using example::kJar;
using example::kStoneLantern;

// Placed by model name, which is looked up in the loaded area; the height is always 0.
struct MainObject {
    std::string_view name;
    int32_t x, z;
};
constexpr std::array<MainObject, 4> kMainObjects = {{
    {kCherryTree, 21000, -28000},
    {kCherryTree, 44000, -20000},
    {kStoneLantern, 23000, -40000},
    {kJar, 45000, -38000},
}};
// Placed by part index, which goes into the project as it stands, without a name lookup.
struct SecondObject {
    uint64_t part;
    int32_t x, z;
};
constexpr std::array<SecondObject, 3> kSecondObjects = {{{0, 26000, -30000}, {4, 39000, -30000}, {8, 45000, -32000}}};

// Columns 13 and 18 flank the vertical path, which covers x 14 to 17, so the lanterns line it
// without standing on it.
constexpr std::array<mission::Point, 6> kLanterns = {{{13, 10}, {18, 10}, {13, 17}, {18, 17}, {13, 24}, {18, 24}}};

// A view given as two points, turned into a position and angles when the project is built. With y
// down, a negative y lies above the ground.
struct Framing {
    const char* name;
    std::array<float, 3> eye, target;
};
constexpr std::array<Framing, 3> kViews = {{
    {"Garden overview", {56000, -20000, -62000}, {31000, -1500, -31000}},
    {"Both eras", {37000, -6500, -60000}, {33000, -1000, -42000}},
    {"Cherry trees", {49000, -10000, -40000}, {30000, -3000, -27000}},
}};
constexpr float kViewFov = 55.0f;

// The ground tile of a cell: the frame, the cross path inside it, grass.
uint8_t ground_tile(int16_t x, int16_t y) {
    // The frame leaves x 5 to 26 and y 4 to 28 inside. It is tested first so that the path stops
    // at it: cell 16, 2 is frame although x 16 belongs to the path, while 16, 10 is path and 8, 8
    // is grass.
    const bool frame = y <= 3 || y >= 29 || x <= 4 || x >= 27;
    if (frame) return kFrameTile;
    if ((y >= 15 && y <= 18) || (x >= 14 && x <= 17)) return kPathTile;
    return kGroundTile;
}

project::Cue cue(uint32_t delay, project::Action action) { return project::Cue{delay, std::move(action)}; }

}  // namespace

// Builds the project in local variables and returns it only after both validations pass. Both
// scenery areas are loaded first, because the main game's model names are searched in them further
// down.
Result<project::Project> Editor::mixed_example(const morvek_assets::game::GameAssets& disc) {
    MORVEK_TRY(scenery_sources.load(disc, project::Game::Morvek, kMainArea));
    MORVEK_TRY(scenery_sources.load(disc, project::Game::Morvek2, kSecondArea));
    // Takes the first matching appearance. The iterator is used again for the patroller, so
    // appearance_choices must not change before then.
    const auto hero = std::find_if(appearance_choices.begin(), appearance_choices.end(), [](const auto& choice) {
        const std::string_view key = choice.first;
        return key.starts_with("morvek2") && key.ends_with(":vendaryo");
    });
    if (hero == appearance_choices.end()) return fail("Connect a Morvek 2 disc to load the mixed-game example");
    if (!tables) return fail("Open Level Studio first");
    const morvek_assets::trial::Theme theme = MORVEK_TRY(morvek_assets::trial::Theme::load(disc, kTheme));
    const std::vector<int16_t>& kinds = tables->theme_characters[kTheme];
    // Guards the read of the third entry below; that kind serves both the new mission and the
    // added patroller.
    if (kinds.size() < 3) return fail("This theme lists too few character kinds");
    const int16_t kind = kinds[2];
    mission::Mission m = MORVEK_TRY(mission::Mission::create(kTheme, mission::Objective::ReachLord, kind));
    m.title = "Two eras, one garden";
    m.author = "Studio";
    // Both cells lie on the vertical path, near its opposite ends.
    MORVEK_TRY(editing::move_actor(m, theme, 0, 16, 23));
    MORVEK_TRY(editing::move_actor(m, theme, 1, 16, 7));
    // Covers all 1024 cells. The flag passed to paint is false for these ground tiles and true for
    // the lanterns, which go on afterwards.
    for (int16_t y = 0; y < kSide; ++y)
        for (int16_t x = 0; x < kSide; ++x) MORVEK_TRY(editing::paint(m, theme, x, y, false, ground_tile(x, y)));
    for (const mission::Point& at : kLanterns) MORVEK_TRY(editing::paint(m, theme, at.x, at.z, true, kLanternTile));
    // The returned index ties the actor to its route here and to its appearance below. The route
    // continues from cell 20, 21 one cell at a time along x, up to 23, 21.
    const uint64_t patroller = MORVEK_TRY(editing::add_actor(m, theme, 20, 21, kind));
    for (const mission::Waypoint& step : {mission::Waypoint{{21, 21}, 1, 0}, mission::Waypoint{{22, 21}, 1, 0},
                                          mission::Waypoint{{23, 21}, 1, 2}})
        MORVEK_TRY(editing::patrol(m, theme, patroller, step));
    // The mission is moved into the project here, so later steps must use p.mission instead of m.
    project::Project p = new_project(std::move(m));
    p.actors[patroller] = hero->first;
    p.graphics.sky.enabled = true;
    p.graphics.sky.time = 900;
    p.graphics.sky.night_ambient = 35;
    p.graphics.fog = false;
    // Play starts in clear weather so that the storm event has something to change.
    p.graphics.weather.mode = settings::weather::WeatherMode::Clear;
    const assets::Source* main = scenery_sources.find(project::Game::Morvek, kMainArea);
    if (!main) return fail(morvek_assets::format("Missing M1 scenery {}", kMainObjects[0].name));
    for (const MainObject& object : kMainObjects) {
        // The position of the name in the list is the part number: a name found fourth gives part
        // 3. Looking it up keeps the table above independent of the list's order, and both cherry
        // trees get the same part.
        const auto named = std::find(main->names.begin(), main->names.end(), object.name);
        if (named == main->names.end()) return fail(morvek_assets::format("Missing M1 scenery {}", object.name));
        project::Scenery item;
        item.name = morvek_assets::format("M1 · {}", object.name);
        item.game = project::Game::Morvek;
        item.stage = kMainArea;
        item.part = uint64_t(named - main->names.begin());
        item.position = {object.x, 0, object.z};
        p.scenery.push_back(std::move(item));
    }
    for (const SecondObject& object : kSecondObjects) {
        project::Scenery item;
        item.name = morvek_assets::format("M2 · Training prop {}", object.part);
        item.game = project::Game::Morvek2;
        item.stage = kSecondArea;
        item.part = object.part;
        item.position = {object.x, 0, object.z};
        p.scenery.push_back(std::move(item));
    }
    // Copies from the painted map, so this must come after the lanterns are set.
    building::Stamp stamp = MORVEK_TRY(building::Stamp::copy(p.mission, {12, 9}, {13, 11}));
    stamp.name = "Lantern border";
    p.stamps.push_back(std::move(stamp));
    for (const Framing& framing : kViews) {
        demo::framing::Path path;
        path.eye = framing.eye;
        path.target = framing.target;
        path.fov = kViewFov;
        // The view stores yaw and pitch instead of a target, so the path is sampled once, at its
        // start, to work them out.
        const debug::camera::Camera pose = path.sample(0.0f);
        p.views.push_back(building::View{framing.name, pose.position, pose.yaw, pose.pitch, pose.fov});
    }
    project::Event storm;
    storm.name = "Storm over the garden";
    storm.trigger = project::triggers::Start{};
    // Delays run from the previous cue: the message comes at once, then the rain and the new time
    // together 90 ticks, or 3 seconds, later, while the 120-tick message is still up. Minute 1110
    // is 18:30.
    storm.cues = {cue(0, project::actions::Message{"Two eras, one garden. Reach Lord Pelmo beyond the trees.", 120}),
                  cue(90, project::actions::Weather{settings::weather::WeatherMode::Rainstorm}),
                  cue(0, project::actions::TimeOfDay{1110})};
    p.events.push_back(std::move(storm));
    project::Event arrival;
    arrival.name = "Courtyard arrival";
    // The box reaches from 8000 above ground level to 2000 below it, as y points down. The event
    // keeps its default of firing once, so coming back does not repeat the message.
    arrival.trigger = project::triggers::Enter{{28000, -8000, -38000}, {36000, 2000, -30000}};
    arrival.cues = {cue(0, project::actions::Message{"The courtyard is watched. Use the garden for cover.", 120})};
    p.events.push_back(std::move(arrival));
    // The project is checked on its own first, then its mission against the theme it was built
    // with.
    MORVEK_TRY(p.validate());
    MORVEK_TRY(theme.validate(p.mission));
    return p;
}

}  // namespace morvek_pc::level_editor
