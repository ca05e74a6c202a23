// The Level Studio workspace: the open project with its whole-project undo
// history, the user's library kept in level-studio.json, the retail tables
// and theme of the open map, the window's tool, selection, camera and view
// state, the status line and the one command the window leaves for the
// application.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/result.h"
#include "assets/trial/mission.h"
#include "assets/trial/tables.h"
#include "assets/trial/theme.h"
#include "pc/controls/bindings.h"
#include "pc/debug/camera.h"
#include "pc/debug/terrain.h"
#include "pc/host/jobs.h"
#include "pc/level_editor/assets.h"
#include "pc/level_editor/building.h"
#include "pc/level_editor/campaign.h"
#include "pc/level_editor/command.h"
#include "pc/level_editor/custom.h"
#include "pc/level_editor/events.h"
#include "pc/level_editor/history.h"
#include "pc/level_editor/project.h"
#include "pc/level_editor/store.h"
#include "pc/modal/quit.h"
#include "pc/renderer/overlay.h"
#include "pc/settings/graphics.h"

struct ImGuiContext;

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_pc::visuals::models {
struct Scenery;
}
namespace morvek_pc::demo::studio {
enum class Feature : uint8_t;
}

namespace morvek_pc::level_editor {

namespace campaign {
// The retail campaign map a campaign project is built on, read from the
// user's discs.
struct Cache;
}  // namespace campaign
namespace viewport {
struct Response;
}

using Cell = std::pair<int16_t, int16_t>;  // column x, row y

// The default ground tile of each theme, as new maps are filled.
inline constexpr std::array<uint8_t, 12> kDefaultTiles = {0, 0, 0, 0, 11, 0, 0, 1, 0, 0, 0, 0};
inline constexpr uint64_t kNeverBuilt = ~uint64_t(0);
// The export dialogs' titles.
inline constexpr const char* kExportProjectTitle = "Export Level Studio project";
inline constexpr const char* kExportRetailTitle = "Export retail tile map";

// The file name an export suggests, from the project's title: its letters
// and digits in lower case, each run of other characters one hyphen, at
// most 48 characters; "mission" for a title with none.
std::string suggested_stem(std::string_view title);

// `base`, or the first of "`base` 2", "`base` 3", … that no project of the
// library is titled.
std::string numbered_title(const store::Library& library, std::string_view base);

struct Editor : modal::UnsavedWork {
    // Owning fields.
    project::Project project;
    std::string status;  // shown in the bottom bar and over a playtest
    std::optional<morvek_assets::trial::Tables> tables;  // present once entered
    std::optional<morvek_assets::trial::Theme> theme;   // of the open map
    events::Runtime runtime;
    std::vector<debug::terrain::Surface> terrain_surfaces;  // the preview stage's, for picking
    assets::SceneryLibrary scenery_sources;
    std::filesystem::path library_path;
    store::Library library;
    std::optional<project::Project> stashed_project;  // a campaign project as opened
    std::vector<morvek_assets::trial::mission::Mission> presets;
    history::History history;
    std::string palette_filter;
    std::string share_text;
    std::string password_entry;
    std::vector<std::optional<renderer::overlay::TextureId>> tile_textures;  // per tile of `theme`
    std::optional<Command> command;
    std::vector<std::pair<std::string, std::string>> appearance_choices;  // (key, label)
    std::map<std::pair<uint8_t, uint64_t>, std::vector<std::pair<uint16_t, std::string>>> bank_sounds;
    std::vector<std::string> track_labels;  // retail music tracks 0 to 18
    std::optional<building::Stamp> stamp;
    std::shared_ptr<const campaign::Cache> campaign_cache;  // none until a campaign map is read
    // The campaign view's plan bounds (min, max) and the cache they were
    // measured over.
    std::weak_ptr<const campaign::Cache> bounded_cache;
    std::optional<std::array<std::array<float, 3>, 2>> campaign_bounds;
    std::vector<std::pair<campaign::Source, std::string>> campaign_sources;
    std::set<controls::bindings::Key> held_keys;  // W, A, S, D, Q and E

    // Value fields.
    std::optional<size_t> slot;  // the library entry the project saves into
    uint64_t revision = 0;
    uint64_t preview_revision = kNeverBuilt;
    debug::camera::Camera camera{{33000.0f, -28000.0f, -6000.0f}, 3.1415927f, -0.72f, 55.0f};
    settings::Graphics graphics;  // what new projects start with
    uint8_t tab = 0;   // 0 Terrain … 7 Assets
    uint8_t tool = 1;  // 0 Select / move … 5 Stamp
    uint8_t tile = 0;
    uint8_t rotation = 0;
    bool ground_layer = true;
    Cell hover_cell{16, 16};
    campaign::Point hover_point{};
    std::optional<std::pair<Cell, Cell>> area;
    std::optional<size_t> selected_scenery;
    std::optional<std::array<uint64_t, 2>> selected_surface;
    std::optional<size_t> selected_prop;
    std::optional<size_t> selected_pickup;
    size_t selected_actor = 0;
    size_t selected_event = 0;
    std::array<float, 2> map_pan{};
    float map_zoom = 1.0f;
    int32_t grid_step = 500;
    uint64_t new_theme = 0;
    uint8_t new_objective = 0;
    bool map_view = false;
    bool guides = true;
    bool unlocked = true;
    bool active = false;   // open and editing
    bool testing = false;  // a playtest runs
    bool limits_open = false;
    bool showcase = false;  // staged by a showcase clip: no library, no keys
    int16_t brush = 1;
    std::optional<Cell> stroke_cell;
    custom::Kind import_kind = custom::Kind::Model;
    int16_t new_kind = 140;
    int16_t new_wait = 0;
    int16_t new_facing = 0;
    uint8_t browse_game = 0;
    uint64_t browse_area = 0;
    bool keep_on_surface = true;
    uint8_t environment_page = 0;
    uint16_t weather_preview_time = 0;

    // The "New mission" of theme 0 over the default library; reads nothing.
    static Editor create(std::filesystem::path library_path);

    // Reads the library, the retail tables, the sixteen retail missions and
    // the music track names, then opens the library's draft; once entered,
    // returns at once.
    morvek_assets::Status enter(const morvek_assets::game::GameAssets& disc);
    // Opens the project with a fresh history; on failure nothing changes.
    // `draft`: a draft kept with a problem, held to the structural checks
    // only.
    morvek_assets::Status select(project::Project next, const morvek_assets::game::GameAssets& disc,
                                 bool draft = false);
    // Into the project's library entry, or a new one for a copy or a project
    // that has none; the library is written at once.
    morvek_assets::Status save(bool copy);
    // Writes the library with the open project as its draft; nothing before
    // the first `enter` or while a showcase stages the workspace. An invalid
    // project is refused, unless `keep` (program exit) asks for the draft
    // whatever its validity; the next `enter` opens it with its message.
    morvek_assets::Status persist(bool keep = false);
    // The window's close writes the open studio's work as exit does.
    bool holds_work() const override { return active; }
    morvek_assets::Status save_at_quit() override { return persist(true); }
    std::filesystem::path work_file() const override { return library_path; }
    // A playtest's time offered to the mission's best times: the position
    // taken, from 0. The library entry follows; the next persist writes it.
    std::optional<size_t> record(int32_t ticks);
    project::Project new_project(morvek_assets::trial::mission::Mission mission) const;
    // Keeps the cache when it holds that source for that hero.
    morvek_assets::Status load_campaign_cache(const morvek_assets::game::GameAssets& disc,
                                              const campaign::Source& source, int16_t character);
    // The playable stage of the open campaign project.
    morvek_assets::Result<morvek_assets::stage::MissionAssets> campaign_mission(
        const morvek_assets::game::GameAssets& disc);
    // Places the project's scenery in the mission's models and placements
    // (a library not yet read is loaded); the materials its models are
    // drawn with, for the game view. On failure the mission is unchanged.
    morvek_assets::Result<std::vector<visuals::models::Scenery>> add_scenery(
        morvek_assets::stage::MissionAssets& mission, const morvek_assets::game::GameAssets& disc);
    // One picture per tile of `theme`, set in the frame's texture changes
    // (the context's gallery; nothing without one).
    void prepare_textures(ImGuiContext& context);
    void prepare_textures(renderer::overlay::TextureChanges& changes);
    // The open project as a .morvek file, or (retail only) its tile mission
    // as a retail .msn, through the save dialog; a cancel writes nothing.
    morvek_assets::Status export_file(bool retail_only);
    // A project file, or a retail tile mission around the workspace's
    // graphics, told apart by content; the current work is first kept as a
    // library copy, and the imported project opens without a slot.
    morvek_assets::Status import(morvek_assets::ByteSpan bytes, const morvek_assets::game::GameAssets& disc);
    // The same beside the window: the project encoded, or the chosen file
    // read and checked, on `file_jobs`' worker; the save dialog and the
    // opening of an imported project on the frame that takes the result
    // (`poll_files`). The status line shows the job's progress and a
    // Cancel; a cancelled job says "Export cancelled" or "Import cancelled"
    // and writes or opens nothing.
    morvek_assets::Status start_export(bool retail_only);
    morvek_assets::Status start_import(const std::filesystem::path& path, uint64_t limit, std::string_view too_large);
    void poll_files(const morvek_assets::game::GameAssets& disc);
    std::unique_ptr<jobs::Runner> file_jobs = std::make_unique<jobs::Runner>();
    // What a finished job leaves for the frame that takes it.
    using FileResult = std::function<void(Editor&, const morvek_assets::game::GameAssets&)>;
    std::shared_ptr<std::optional<FileResult>> file_result = std::make_shared<std::optional<FileResult>>();
    // "Two eras, one garden": a main-game tile map with scenery of both
    // games and the second game's Vendaryo on patrol, built and validated;
    // the workspace changes only in `scenery_sources`.
    morvek_assets::Result<project::Project> mixed_example(const morvek_assets::game::GameAssets& disc);

    // Showcase clips: a workspace that reads and writes no library, in the
    // "Modern High" look with the default weather mode and artwork pack.
    static Editor for_showcase();
    // The mixed-game example opened over an empty library, tool "Select".
    morvek_assets::Status load_showcase(const morvek_assets::game::GameAssets& disc);
    // The page, tool, view and selection the feature's clip starts with.
    void prepare_showcase(demo::studio::Feature feature);
    // One displayed frame of the clip's scripted edits and camera moves; a
    // message ends the clip.
    morvek_assets::Status showcase_frame(demo::studio::Feature feature, uint64_t frame, uint64_t total);

    // One step back (or forward with `redo`); uncommitted edits become an
    // undo state first.
    void undo(bool redo);
    // Every editing path calls this before its change.
    void snapshot() { history.snapshot(project); }
    // Ends the gesture; a new undo state raises `revision`.
    bool commit();
    // Replaces (and drops) the command pending.
    void request(Command next) { command = std::move(next); }
    // The camera looking down at `target` from 6000 units back along its yaw.
    void frame(const debug::camera::Point& target);

    // The studio window, drawn every frame while the workspace exists: true
    // when it is open and ends the overlay's layout. Closed during a
    // playtest it draws nothing (the layout shows the playtest bar).
    bool show(ImGuiContext& context, const morvek_assets::game::GameAssets& disc);

    // The side panel's pages and the operations its keys reach.
    void palette(ImGuiContext& context);
    void area_controls(ImGuiContext& context);
    void characters(ImGuiContext& context);
    void scenery(ImGuiContext& context, const morvek_assets::game::GameAssets& disc);
    void campaign_scenery(ImGuiContext& context);
    void campaign_terrain(ImGuiContext& context);
    void events(ImGuiContext& context);
    void environment(ImGuiContext& context);
    void mission(ImGuiContext& context);
    void campaign_mission_ui(ImGuiContext& context);
    void custom_assets(ImGuiContext& context);
    // The Assets page's procedures: a file chosen through the open dialog,
    // an asset taken out unless something still uses it, and a model
    // placed as scenery at the pointer's cell or point.
    void import_asset();
    void remove_asset(const std::string& id);
    void place_model(const std::string& id);
    void projects(ImGuiContext& context, const morvek_assets::game::GameAssets& disc);
    void viewport(ImGuiContext& context);
    void limits_window(ImGuiContext& context);
    void camera_views(ImGuiContext& context);
    void frame_selection();
    void copy_area(ImGuiContext& context);
    void sample_cell();
    // The held stamp a quarter turn; the status line says when tile 63
    // kept its rotation.
    void turn_stamp();
    // The area painted with the palette tile, whole or not at all.
    morvek_assets::Status fill_area();
    // A "Player enters region" event over the area.
    morvek_assets::Status region_from_area();
    // One grid step along axis 0 X, 1 Y or 2 Z, `direction` −1 or +1.
    void nudge_scenery(uint8_t axis, int32_t direction);
    void ground_scenery();
    // The 3-D view's camera moved by the pointer, the fly keys and the wheel.
    void navigate(ImGuiContext& context, const viewport::Response& response);
    // The active tool applied to one cell.
    void use_cell(int16_t x, int16_t y);
    // The selected scenery entry to a point of the 3-D view.
    void move_scenery(const std::array<float, 3>& point);
    // The Projects tab's "Campaign maps · M1 / M2" section: the connected
    // discs' campaign maps listed, searched and one opened per click.
    void campaign_projects(ImGuiContext& context, const morvek_assets::game::GameAssets& disc);
    // `campaign_sources` read again; a failure goes to the status line.
    void list_campaign_sources(const morvek_assets::game::GameAssets& disc);
    // The open project saved unless it is an untouched campaign project,
    // then the source opened as a new project titled "{name} · Studio".
    morvek_assets::Status open_campaign(const morvek_assets::game::GameAssets& disc, const campaign::Source& source,
                                        std::string_view name);
    void campaign_characters(ImGuiContext& context);
    // The map and 3-D views of a campaign map.
    void campaign_viewport(ImGuiContext& context);

    // The window's parts, in the frame's order.
    void shortcuts(ImGuiContext& context);
    void rotate();
    void remove_or_duplicate(bool remove);
    void panels(ImGuiContext& context, const morvek_assets::game::GameAssets& disc);
    void top_bar();
    void tool_bar(ImGuiContext& context);
    void tab_bar();
    void status_bar();
    void side_panel(ImGuiContext& context, const morvek_assets::game::GameAssets& disc);
};

// "studio-tile-{index}".
renderer::overlay::TextureId tile_texture_id(size_t tile);

}  // namespace morvek_pc::level_editor
