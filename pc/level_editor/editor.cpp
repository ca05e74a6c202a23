/*
 * Keeps one open project and moves it between the library on disk, the undo history and the stage
 * data the game draws. enter reads the library and the retail tables, then hands the draft or the
 * current project to select, which swaps in project and theme together and resets the editing
 * state. Saving commits pending edits and validates the project before the library is written.
 * revision goes up whenever a project is opened, an undo state is made or a step is taken through
 * the history. campaign_mission and add_scenery turn the open project into stage data and leave
 * the project itself as it was.
 */
#include "pc/level_editor/editor.h"

#include "pc/level_editor/campaign/cache.h"
#include <algorithm>
#include <map>
#include <memory>
#include <cmath>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "assets/audio/catalog.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/stage/mission_assets.h"
#include "pc/settings/presets.h"
#include "pc/visuals/models/models.h"
#include "pc/trial/menu.h"

namespace morvek_pc::level_editor {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
namespace mission = morvek_assets::trial::mission;

namespace {

// The catalog's music list is the same in every sound stage.
constexpr uint8_t kMusicStage = 0;
constexpr int32_t kMusicTracks = 19;

// A track the catalog lacks still gets a label, so a label's index is its track number. A path
// "a/b.str" at track 3 gives "03 · b.str"; a path without a slash is shown whole.
std::vector<std::string> track_labels(const morvek_assets::audio::catalog::Catalog& catalog) {
    std::vector<std::string> labels;
    for (int32_t n = 0; n < kMusicTracks; ++n) {
        std::string name = "Unavailable";
        if (const auto track = catalog.music(n)) {
            const size_t slash = track->path.rfind('/');
            name = slash == std::string::npos ? track->path : track->path.substr(slash + 1);
        }
        labels.push_back(morvek_assets::format("{:02} · {}", n, name));
    }
    return labels;
}

}  // namespace

// The id depends on the index alone, so tile 3 has the same id in every theme.
renderer::overlay::TextureId tile_texture_id(size_t tile) {
    return trial::palette::texture_id(morvek_assets::format("studio-tile-{}", tile));
}

Editor Editor::create(std::filesystem::path library_path) {
    Editor e;
    // Theme 0 always has a default map.
    e.project = project::Project::create(mission::Mission::create(0, mission::Objective::ReachLord, 140).value());
    e.library = store::Library::defaults();
    e.library_path = std::move(library_path);
    e.graphics = settings::presets::preset(0);
    return e;
}

// tables is assigned last and marks the workspace as entered: after a failure it is still empty,
// so the next call reads everything again and persist writes nothing.
Status Editor::enter(const morvek_assets::game::GameAssets& disc) {
    if (tables) return {};
    store::Library loaded = store::Library::defaults();
    if (!showcase) loaded = MORVEK_TRY(store::Library::load(library_path));
    morvek_assets::trial::Tables read = MORVEK_TRY(morvek_assets::trial::Tables::load(disc));
    presets = MORVEK_TRY(morvek_assets::trial::Tables::presets(disc));
    const morvek_assets::executable::Executable main = MORVEK_TRY(morvek_assets::executable::Executable::create(disc.main));
    const auto catalog = MORVEK_TRY(morvek_assets::audio::catalog::Catalog::load(main, kMusicStage));
    // The qualifier is needed because the member track_labels hides the function of the same name.
    track_labels = level_editor::track_labels(catalog);
    // Copied, not moved, because loaded becomes the library further down and must still hold its
    // draft.
    project::Project opening = loaded.draft ? *loaded.draft : project;
    const std::optional<std::string> problem = loaded.draft ? loaded.draft_problem : std::nullopt;
    // The member library is replaced only once the project has opened, so a draft that fails to
    // open leaves the library in memory as it was.
    MORVEK_TRY(select(std::move(opening), disc, problem.has_value()));
    if (problem) status = *problem;
    library = std::move(loaded);
    library.draft_problem.reset();
    tables = std::move(read);
    return {};
}

Status Editor::select(project::Project next, const morvek_assets::game::GameAssets& disc, bool draft) {
    // Everything that can fail comes before the first change to the project, theme or selection. A
    // campaign cache, once loaded, is the one thing kept from these steps, and nothing after it
    // can fail.
    MORVEK_TRY(draft ? next.validate_structure() : next.validate());
    morvek_assets::trial::Theme loaded = MORVEK_TRY(morvek_assets::trial::Theme::load(disc, next.mission.theme));
    MORVEK_TRY(loaded.validate(next.mission));
    if (next.campaign) {
        MORVEK_TRY(load_campaign_cache(disc, next.campaign->source, next.character));
        hover_point = next.campaign->start;
    }
    map_zoom = 1.0f;
    map_pan = {0.0f, 0.0f};
    selected_surface.reset();
    selected_prop.reset();
    selected_pickup.reset();
    new_theme = next.mission.theme;
    new_objective = uint8_t(next.mission.objective);
    // Theme 4 starts with tile 11, theme 7 with tile 1, and a theme beyond the table with tile 0.
    tile = next.mission.theme < kDefaultTiles.size() ? kDefaultTiles[next.mission.theme] : 0;
    unlocked = next.mission.password.empty();
    password_entry.clear();
    if (!next.mission.placements.empty())
        hover_cell = {next.mission.placements[0].point.x, next.mission.placements[0].point.z};
    // The first saved view wins, then a campaign's start point, then the hovered cell of a foggy
    // map. With none of these the camera stays where the previous project left it.
    if (!next.views.empty()) {
        const building::View& view = next.views.front();
        camera.position = view.position;
        camera.yaw = view.yaw;
        camera.pitch = view.pitch;
        camera.fov = view.fov;
    } else if (next.campaign) {
        const campaign::Point& start = next.campaign->start;
        frame({float(start[0]), float(start[1]), float(start[2])});
    } else if (next.graphics.fog) {
        // Reads next and loaded, since the members still hold the old project and theme. Cells are
        // 2000 units wide and rows run towards negative z, so the centre of cell (16, 16) is x
        // 33000, z -33000.
        const auto [x, y] = hover_cell;
        const float height = float(loaded.height(next.mission, x, y, false)) * 1000.0f;
        frame({float(x) * 2000.0f + 1000.0f, height, -float(y) * 2000.0f - 1000.0f});
    }
    project = std::move(next);
    theme = std::move(loaded);
    // These ids belong to the old theme's tiles; the list stays empty until prepare_textures fills
    // it for the new one.
    tile_textures.clear();
    history = {};
    selected_scenery.reset();
    area.reset();
    slot.reset();
    selected_actor = 0;
    selected_event = 0;
    stashed_project.reset();
    ++revision;
    return {};
}

// Keeps the yaw and sets only pitch and position. Up is negative y, so the rise is subtracted. At
// yaw 0 the camera stands about 5732 units back in z and 1773 above the target, 6000 in a straight
// line.
void Editor::frame(const debug::camera::Point& target) {
    // cos 0.3 and 6000 × sin 0.3.
    constexpr float kLevel = 0.9553365f, kRise = 1773.1213f, kBack = 6000.0f;
    camera.pitch = -0.3f;
    camera.position = {target[0] - std::sin(camera.yaw) * kLevel * kBack, target[1] - kRise,
                       target[2] - std::cos(camera.yaw) * kLevel * kBack};
}

bool Editor::commit() {
    const bool made = history.commit(project);
    if (made) ++revision;
    return made;
}

Status Editor::save(bool copy) {
    commit();
    MORVEK_TRY(project.validate());
    project.mark_saved();
    // Taken before any change so that a failed write can put back the entries, the draft and the
    // slot together.
    store::Library kept = library;
    const std::optional<size_t> kept_slot = slot;
    // With three projects and slot 1, a plain save replaces entry 1, while a copy becomes entry 3
    // and the slot moves to it, so later saves go to the copy. A slot past the end of the list
    // also appends.
    if (!copy && slot && *slot < library.projects.size()) {
        library.projects[*slot] = project;
    } else {
        if (library.projects.size() >= store::kMaxProjects)
            return fail("Project library is full; export a project before removing a copy");
        library.projects.push_back(project);
        slot = library.projects.size() - 1;
    }
    if (Status written = persist(); !written.ok()) {
        library = std::move(kept);
        slot = kept_slot;
        return written;
    }
    status = "Project saved";
    return {};
}

Status Editor::persist(bool keep) {
    if (showcase || !tables) return {};
    // 2-3. At exit the draft is the user's whatever its validity; only a
    // project the next start could not open is refused.
    commit();
    // validate is the full check. With keep, a project that fails it may still be stored if it
    // passes validate_structure, the same check select applies to a draft with a problem.
    if (Status valid = project.validate(); !valid.ok()) {
        if (!keep) return valid;
        MORVEK_TRY(project.validate_structure());
    }
    project.mark_saved();
    library.draft = project;
    return library.write(library_path);
}

std::optional<size_t> Editor::record(int32_t ticks) {
    const auto [stored, rank] = project.mission.record(ticks, library.record_name);
    // The entry takes the whole open project, and does so whether or not the time earned a rank.
    if (slot && *slot < library.projects.size()) library.projects[*slot] = project;
    if (!stored) return std::nullopt;
    return rank;
}

project::Project Editor::new_project(mission::Mission mission) const {
    project::Project p = project::Project::create(std::move(mission));
    p.graphics = graphics;
    return p;
}

Status Editor::load_campaign_cache(const morvek_assets::game::GameAssets& disc, const campaign::Source& source,
                                   int16_t character) {
    // The key: the source's kind and numbers (and edition), and the hero.
    if (campaign_cache && campaign_cache->source == source && campaign_cache->character == character) return {};
    // A failure keeps the old cache.
    campaign::Cache loaded = MORVEK_TRY(campaign::Cache::load(disc, source, character));
    // A new object replaces the pointer instead of overwriting the old cache, so other holders of
    // the old one keep it unchanged, and the weak bounded_cache can tell the two apart.
    campaign_cache = std::make_shared<const campaign::Cache>(std::move(loaded));
    return {};
}

Result<morvek_assets::stage::MissionAssets> Editor::campaign_mission(const morvek_assets::game::GameAssets& disc) {
    if (!project.campaign) return fail("No campaign source");
    MORVEK_TRY(load_campaign_cache(disc, project.campaign->source, project.character));
    // The pointer is set here: the call above either found a matching cache or loaded one.
    return campaign_cache->build(*project.campaign);
}

Result<std::vector<visuals::models::Scenery>> Editor::add_scenery(morvek_assets::stage::MissionAssets& mission,
                                                                   const morvek_assets::game::GameAssets& disc) {
    std::vector<visuals::models::Scenery> materials;
    // Returns before the mission's shared lists are dereferenced or copied.
    if (project.scenery.empty()) return materials;
    // Built apart and put in at the end: a failure leaves the mission as it was.
    auto parts = std::make_shared<morvek_assets::stage::Parts>(*mission.objects);
    // Each part added below brings its name with it, so the two lists grow in step.
    std::vector<std::string> names = *mission.object_names;
    std::vector<morvek_assets::stage::Placement> placements = *mission.placements;
    std::map<custom::Model, uint32_t> custom_parts;
    std::shared_ptr<const morvek_assets::texture::Vram> custom_image;
    for (size_t i = 0; i < project.scenery.size(); ++i) {
        const project::Scenery& entry = project.scenery[i];
        uint32_t part = 0;
        if (entry.custom) {
            // Equal settings share one part.
            if (const auto built = custom_parts.find(*entry.custom); built != custom_parts.end()) {
                part = built->second;
            } else {
                // The key carries the index of the first entry with these settings. If entries 2
                // and 5 are equal, both use the part built under "studio/custom/2".
                const std::string key = morvek_assets::format("studio/custom/{}", i);
                custom::Model::Built model = MORVEK_TRY(entry.custom->build(project.assets, key));
                // The mission's image is copied once, for the first custom model, and shared by
                // the others.
                if (!custom_image) custom_image = std::make_shared<const morvek_assets::texture::Vram>(mission.vram);
                // The index is read before the push: with 40 parts present, the new one is part
                // 40.
                part = uint32_t(parts->size());
                parts->push_back(std::move(model.part));
                names.push_back(entry.name);
                materials.push_back({key, entry.name, custom_image, std::move(model.pack), part});
                custom_parts.emplace(*entry.custom, part);
            }
        } else {
            const assets::Source* source = scenery_sources.find(entry.game, entry.stage);
            if (!source) {
                // Reads the library on first use; it stays in scenery_sources, so later entries
                // from the same stage find it at once.
                MORVEK_TRY(scenery_sources.load(disc, entry.game, entry.stage));
                source = scenery_sources.find(entry.game, entry.stage);
                if (!source) return fail("Scenery asset no longer exists");
            }
            const assets::Parts& library = source->part_list();
            // The part number comes from the project, so it is checked against the list before it
            // is used as an index.
            if (entry.part >= library.size()) return fail("Scenery asset no longer exists");
            if (library[entry.part].geometry.empty()) return fail("This scenery asset has no geometry");
            part = uint32_t(parts->size());
            parts->push_back(library[entry.part]);
            names.push_back(entry.name);
            materials.push_back({morvek_assets::format("{}/{}", source->prefix, entry.part), entry.name, source->vram,
                                 nullptr, part});
        }
        // Every placement is drawn.
        placements.push_back({part, false, entry.position, int32_t(entry.yaw)});
    }
    mission.objects = std::move(parts);
    mission.object_names = std::move(names);
    mission.placements = std::move(placements);
    return materials;
}

void Editor::prepare_textures(ImGuiContext& context) {
    // The cast is unchecked: UserData must be null or point to a Gallery.
    const auto* gallery = static_cast<const renderer::overlay::Gallery*>(context.IO.UserData);
    if (gallery && gallery->changes) prepare_textures(*gallery->changes);
}

void Editor::prepare_textures(renderer::overlay::TextureChanges& changes) {
    tile_textures.clear();
    if (!theme) return;
    // One place per tile, so indices match the theme's; a tile without a picture keeps an empty
    // one.
    tile_textures.resize(theme->tiles.size());
    for (size_t i = 0; i < theme->tiles.size(); ++i) {
        // A slot with its top bit set is unused; one naming a record the
        // theme lacks gives the tile no picture.
        const auto& slots = theme->tiles[i].textures;
        // Takes the first slot that is not negative: slots -1, 5, 7 give record 5.
        const auto used = std::find_if(slots.begin(), slots.end(), [](int16_t s) { return s >= 0; });
        if (used == slots.end()) continue;
        auto image = trial::palette::record_pixels(*theme, size_t(*used));
        if (!image) continue;
        tile_textures[i] = tile_texture_id(i);
        changes.set.emplace_back(*tile_textures[i], std::move(*image));
    }
}

void Editor::undo(bool redo) {
    // Comes before the stacks are examined, because the commit may add the very state that is then
    // undone.
    history.commit(project);
    std::vector<project::Project>& from = redo ? history.redo : history.undo;
    std::vector<project::Project>& to = redo ? history.undo : history.redo;
    if (from.empty()) return;
    // The current project goes onto the opposite stack as the restored one leaves its own. With A
    // and B to undo and C open, an undo opens B, leaves A to undo and puts C up for redo.
    project::Project restored = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(project));
    project = std::move(restored);
    const uint64_t characters = project.actor_count();
    // The restored project may have fewer characters or events: selection 5 among three characters
    // becomes 2. The test for none keeps the unsigned subtraction from wrapping.
    selected_actor = std::min<uint64_t>(selected_actor, characters == 0 ? 0 : characters - 1);
    selected_event = project.events.empty() ? 0 : std::min(selected_event, project.events.size() - 1);
    ++revision;
}

}  // namespace morvek_pc::level_editor
