// "Two eras, one garden": the example project that puts both games' content
// into one main-game tile map, and the studio staged on it for showcase
// clips: a workspace of its own, each feature's page, tool and view, and the
// edits and camera moves its clip performs frame by frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/trial/editing.h"
#include "pc/demo/framing.h"
#include "pc/demo/studio.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/example.h"

namespace morvek_pc::level_editor {

using morvek_assets::fail;
using morvek_assets::Result;
namespace mission = morvek_assets::trial::mission;
namespace editing = morvek_assets::trial::editing;

namespace {

constexpr uint64_t kMainArea = 0, kSecondArea = 2;
constexpr uint64_t kTheme = 2;  // Castle town
constexpr int16_t kSide = 32;
constexpr uint8_t kFrameTile = 5, kPathTile = 1, kGroundTile = 0, kLanternTile = 16;

using example::kCherryTree;
using example::kJar;
using example::kStoneLantern;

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
struct SecondObject {
    uint64_t part;
    int32_t x, z;
};
constexpr std::array<SecondObject, 3> kSecondObjects = {{{0, 26000, -30000}, {4, 39000, -30000}, {8, 45000, -32000}}};

constexpr std::array<mission::Point, 6> kLanterns = {{{13, 10}, {18, 10}, {13, 17}, {18, 17}, {13, 24}, {18, 24}}};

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
    const bool frame = y <= 3 || y >= 29 || x <= 4 || x >= 27;
    if (frame) return kFrameTile;
    if ((y >= 15 && y <= 18) || (x >= 14 && x <= 17)) return kPathTile;
    return kGroundTile;
}

project::Cue cue(uint32_t delay, project::Action action) { return project::Cue{delay, std::move(action)}; }

}  // namespace

Result<project::Project> Editor::mixed_example(const morvek_assets::game::GameAssets& disc) {
    // 1.
    MORVEK_TRY(scenery_sources.load(disc, project::Game::Morvek, kMainArea));
    MORVEK_TRY(scenery_sources.load(disc, project::Game::Morvek2, kSecondArea));
    // 2.
    const auto hero = std::find_if(appearance_choices.begin(), appearance_choices.end(), [](const auto& choice) {
        const std::string_view key = choice.first;
        return key.starts_with("morvek2") && key.ends_with(":vendaryo");
    });
    if (hero == appearance_choices.end()) return fail("Connect a Morvek 2 disc to load the mixed-game example");
    // 3.
    if (!tables) return fail("Open Level Studio first");
    // 4.
    const morvek_assets::trial::Theme theme = MORVEK_TRY(morvek_assets::trial::Theme::load(disc, kTheme));
    // 5.
    const std::vector<int16_t>& kinds = tables->theme_characters[kTheme];
    if (kinds.size() < 3) return fail("This theme lists too few character kinds");
    const int16_t kind = kinds[2];
    mission::Mission m = MORVEK_TRY(mission::Mission::create(kTheme, mission::Objective::ReachLord, kind));
    m.title = "Two eras, one garden";
    m.author = "Studio";
    // 6.
    MORVEK_TRY(editing::move_actor(m, theme, 0, 16, 23));
    MORVEK_TRY(editing::move_actor(m, theme, 1, 16, 7));
    // 7.
    for (int16_t y = 0; y < kSide; ++y)
        for (int16_t x = 0; x < kSide; ++x) MORVEK_TRY(editing::paint(m, theme, x, y, false, ground_tile(x, y)));
    // 8.
    for (const mission::Point& at : kLanterns) MORVEK_TRY(editing::paint(m, theme, at.x, at.z, true, kLanternTile));
    // 9.
    const uint64_t patroller = MORVEK_TRY(editing::add_actor(m, theme, 20, 21, kind));
    for (const mission::Waypoint& step : {mission::Waypoint{{21, 21}, 1, 0}, mission::Waypoint{{22, 21}, 1, 0},
                                          mission::Waypoint{{23, 21}, 1, 2}})
        MORVEK_TRY(editing::patrol(m, theme, patroller, step));
    // 10.
    project::Project p = new_project(std::move(m));
    // 11.
    p.actors[patroller] = hero->first;
    // 12.
    p.graphics.sky.enabled = true;
    p.graphics.sky.time = 900;
    p.graphics.sky.night_ambient = 35;
    p.graphics.fog = false;
    p.graphics.weather.mode = settings::weather::WeatherMode::Clear;
    // 13.
    const assets::Source* main = scenery_sources.find(project::Game::Morvek, kMainArea);
    if (!main) return fail(morvek_assets::format("Missing M1 scenery {}", kMainObjects[0].name));
    for (const MainObject& object : kMainObjects) {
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
    // 14.
    building::Stamp stamp = MORVEK_TRY(building::Stamp::copy(p.mission, {12, 9}, {13, 11}));
    stamp.name = "Lantern border";
    p.stamps.push_back(std::move(stamp));
    // 15.
    for (const Framing& framing : kViews) {
        demo::framing::Path path;
        path.eye = framing.eye;
        path.target = framing.target;
        path.fov = kViewFov;
        const debug::camera::Camera pose = path.sample(0.0f);
        p.views.push_back(building::View{framing.name, pose.position, pose.yaw, pose.pitch, pose.fov});
    }
    // 16.
    project::Event storm;
    storm.name = "Storm over the garden";
    storm.trigger = project::triggers::Start{};
    storm.cues = {cue(0, project::actions::Message{"Two eras, one garden. Reach Lord Pelmo beyond the trees.", 120}),
                  cue(90, project::actions::Weather{settings::weather::WeatherMode::Rainstorm}),
                  cue(0, project::actions::TimeOfDay{1110})};
    p.events.push_back(std::move(storm));
    project::Event arrival;
    arrival.name = "Courtyard arrival";
    arrival.trigger = project::triggers::Enter{{28000, -8000, -38000}, {36000, 2000, -30000}};
    arrival.cues = {cue(0, project::actions::Message{"The courtyard is watched. Use the garden for cover.", 120})};
    p.events.push_back(std::move(arrival));
    // 17.
    MORVEK_TRY(p.validate());
    MORVEK_TRY(theme.validate(p.mission));
    // 18.
    return p;
}

// --- Showcase staging ---------------------------------------------------------

namespace showcase_staging {

using Feature = demo::studio::Feature;

// The example is the only project staging is defined for; a viewer may
// still take a view or an entry out of it through the side panel.
constexpr const char* kNeedsExample = "Showcase staging needs the mixed-game example";
constexpr const char* kRoundTripChanged = "Project round-trip changed the showcase";
constexpr const char* kRoundTripVerified =
    "Exported project round-trip verified: terrain, both games' assets, views, stamps and events.";

constexpr uint16_t kModernHigh = 8;
constexpr size_t kSceneryEntry = 6;  // the third second-game prop
constexpr size_t kPatroller = 2;
constexpr uint8_t kSelectTool = 0, kPatrolTool = 3, kAreaTool = 4, kStampTool = 5;
constexpr std::array<float, 3> kSceneryTarget = {43550, -1800, -39200};
constexpr float kTwoPi = 6.2831853f;

// The camera at the view, moved `distance` along its own view direction.
debug::camera::Camera dollied(const building::View& view, float distance) {
    const float along = std::cos(view.pitch);
    debug::camera::Camera camera;
    camera.position = {view.position[0] + distance * std::sin(view.yaw) * along,
                       view.position[1] - distance * std::sin(view.pitch),
                       view.position[2] + distance * std::cos(view.yaw) * along};
    camera.yaw = view.yaw;
    camera.pitch = view.pitch;
    camera.fov = view.fov;
    return camera;
}

// Sets the camera at view `index` dollied by `distance`; false when the
// project has no such view.
bool take_view(Editor& editor, size_t index, float distance) {
    if (index >= editor.project.views.size()) return false;
    editor.camera = dollied(editor.project.views[index], distance);
    return true;
}

bool scenery_selected(const Editor& editor) {
    return editor.selected_scenery && *editor.selected_scenery < editor.project.scenery.size();
}

}  // namespace showcase_staging

Editor Editor::for_showcase() {
    Editor e = create({});
    e.showcase = true;
    settings::Graphics look;
    look.set_preset(showcase_staging::kModernHigh);
    e.graphics = look;
    e.project.graphics = look;
    return e;
}

morvek_assets::Status Editor::load_showcase(const morvek_assets::game::GameAssets& disc) {
    // 1, 2.
    project::Project example = MORVEK_TRY(mixed_example(disc));
    MORVEK_TRY(select(std::move(example), disc));
    // 3. Clips never see each other's saves.
    library = store::Library::defaults();
    slot.reset();
    // 4.
    tool = showcase_staging::kSelectTool;
    palette_filter.clear();
    return {};
}

void Editor::prepare_showcase(demo::studio::Feature feature) {
    using namespace showcase_staging;
    // 1.
    status.clear();
    // 2.
    environment_page = feature == Feature::Weather ? 1 : 0;
    // 3.
    map_view = feature == Feature::Terrain || feature == Feature::Stamps || feature == Feature::Patrols ||
               feature == Feature::Regions;
    // 4.
    guides = !(feature == Feature::Characters || feature == Feature::Lighting || feature == Feature::Weather ||
               feature == Feature::Views || feature == Feature::Mixed);
    // 5.
    switch (feature) {
        case Feature::Workspace:
        case Feature::Terrain:
        case Feature::Stamps: tab = 0; break;
        case Feature::Scenery:
        case Feature::Mixed: tab = 2; break;
        case Feature::Characters:
        case Feature::Patrols: tab = 1; break;
        case Feature::Lighting:
        case Feature::Weather:
        case Feature::Views: tab = 4; break;
        case Feature::Regions:
        case Feature::Sounds: tab = 3; break;
        case Feature::Playtest: tab = 5; break;
        case Feature::Projects: tab = 6; break;
    }
    // 6.
    selected_actor = kPatroller;
    // 7. What is missing here is reported by the frame that needs it.
    switch (feature) {
        case Feature::Terrain:
            area = std::pair{Cell{7, 7}, Cell{11, 11}};
            tool = kAreaTool;
            tile = 2;
            ground_layer = true;
            break;
        case Feature::Stamps:
            stamp = project.stamps.empty() ? std::nullopt : std::optional(project.stamps.front());
            area = std::pair{Cell{12, 9}, Cell{13, 11}};
            tool = kStampTool;
            break;
        case Feature::Scenery:
            selected_scenery = kSceneryEntry;
            browse_game = 1;
            browse_area = 2;
            break;
        case Feature::Characters:
        case Feature::Playtest: (void)take_view(*this, 1, 0); break;
        case Feature::Regions:
            project.events.clear();
            selected_event = 0;
            tool = kAreaTool;
            break;
        case Feature::Sounds: selected_event = project.events.empty() ? 0 : project.events.size() - 1; break;
        default: break;
    }
}

morvek_assets::Status Editor::showcase_frame(demo::studio::Feature feature, uint64_t frame, uint64_t total) {
    using namespace showcase_staging;
    const float t = total == 0 ? 0.0f : float(frame) / float(total);
    const uint64_t q = total / 4, h = total / 2, r = 3 * total / 4;
    switch (feature) {
        case Feature::Workspace:
            map_view = t >= 0.65f;
            if (!map_view) {
                if (!take_view(*this, 0, 0)) return fail(kNeedsExample);
                camera.yaw += 0.12f * std::sin(kTwoPi * t);
            }
            return {};
        case Feature::Terrain:
            if (frame == q) MORVEK_TRY(fill_area());
            if (frame == h) undo(false);
            if (frame == r) undo(true);
            return {};
        case Feature::Stamps:
            if (frame != q && frame != h && frame != r) return {};
            if (!stamp) return fail(kNeedsExample);
            if (frame == q) MORVEK_TRY(stamp->rotate());
            if (frame == h) {
                use_cell(20, 10);
                commit();
            }
            if (frame == r) {
                use_cell(21, 13);
                commit();
            }
            return {};
        case Feature::Scenery:
            if (frame != q && frame != h && frame != r) return {};
            if (!scenery_selected(*this)) return fail(kNeedsExample);
            if (frame == q) {
                move_scenery(kSceneryTarget);
                commit();
            }
            if (frame == h) nudge_scenery(0, 1);
            if (frame == r) ground_scenery();
            return {};
        case Feature::Characters:
            if (!take_view(*this, 1, 1200.0f * t)) return fail(kNeedsExample);
            return {};
        case Feature::Patrols: {
            const int16_t row = frame == q ? 22 : frame == h ? 23 : frame == r ? 24 : 0;
            if (row == 0) return {};
            tool = kPatrolTool;
            use_cell(23, row);
            commit();
            return {};
        }
        case Feature::Lighting:
            project.graphics.sky.time = t < 0.34f ? 780 : t < 0.67f ? 1080 : 1320;
            return {};
        case Feature::Weather: {
            auto& weather = project.graphics.weather;
            using Mode = settings::weather::WeatherMode;
            weather.mode = t < 0.25f ? Mode::Clear : t < 0.65f ? Mode::Rainstorm : Mode::Snow;
            weather.amount = 100;
            weather.wind = 70;
            weather.snow = 90;
            project.graphics.sky.time = t < 0.25f ? 780 : 1050;
            return {};
        }
        case Feature::Regions:
            if (frame == q) area = std::pair{Cell{14, 16}, Cell{17, 19}};
            if (frame == h) {
                MORVEK_TRY(region_from_area());
                map_view = false;
            }
            return {};
        case Feature::Sounds:
        case Feature::Playtest: return {};
        case Feature::Projects:
            tab = t < 0.5f ? 5 : 6;
            if (frame == q) MORVEK_TRY(save(false));
            if (frame == h) {
                const morvek_assets::Bytes bytes = MORVEK_TRY(project.encode());
                const project::Project read = MORVEK_TRY(project::Project::decode(bytes));
                if (!(read == project)) return fail(kRoundTripChanged);
                status = kRoundTripVerified;
            }
            return {};
        case Feature::Views: {
            const size_t index = std::min<size_t>(size_t(std::floor(3.0f * std::min(t, 1.0f))), 2);
            if (!take_view(*this, index, 0)) return fail(kNeedsExample);
            status = "Camera view: " + project.views[index].name;
            return {};
        }
        case Feature::Mixed:
            if (!take_view(*this, t < 0.5f ? 0 : 1, 1000.0f * std::fmod(t, 0.5f))) return fail(kNeedsExample);
            return {};
    }
    return {};
}

}  // namespace morvek_pc::level_editor
