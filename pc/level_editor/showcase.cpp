// The studio staged on the mixed-game example for showcase clips: a
// workspace of its own, each feature's page, tool and view, and the edits
// and camera moves its clip performs frame by frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "assets/format.h"
#include "pc/demo/studio.h"
#include "pc/level_editor/editor.h"

namespace morvek_pc::level_editor {

using morvek_assets::fail;

namespace showcase_staging {

using Feature = demo::studio::Feature;

// The example is the only project staging is defined for; a viewer may
// still take a view or an entry out of it through the side panel.
constexpr const char* kNeedsExample = "Showcase staging needs the mixed-game example";
// The Projects clip reports this when the decoded copy does not compare equal to the project it
// was encoded from.
constexpr const char* kRoundTripChanged = "Project round-trip changed the showcase";
constexpr const char* kRoundTripVerified =
    "Exported project round-trip verified: terrain, both games' assets, views, stamps and events.";

constexpr uint16_t kModernHigh = 8;
constexpr size_t kSceneryEntry = 6;  // the third second-game prop
constexpr size_t kPatroller = 2;
// These numbers are positions in the tool bar's kTools list, and the editor's own code uses the
// same ones, such as 5 after a stamp is pasted. Reordering that list means changing them here too.
constexpr uint8_t kSelectTool = 0, kPatrolTool = 3, kAreaTool = 4, kStampTool = 5;
constexpr std::array<float, 3> kSceneryTarget = {43550, -1800, -39200};
constexpr float kTwoPi = 6.2831853f;

// The camera at the view, moved `distance` along its own view direction.
debug::camera::Camera dollied(const building::View& view, float distance) {
    // The horizontal share of the move. Yaw splits it between x and z while y takes the pitch's
    // sine, so the whole step keeps the length `distance`. With yaw and pitch both 0, a distance
    // of 1000 adds 1000 to z and leaves x and y alone.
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
    // Checked before the view is read; on false the camera stays where it was.
    if (index >= editor.project.views.size()) return false;
    editor.camera = dollied(editor.project.views[index], distance);
    return true;
}

// The selection is an index kept apart from the list, so having a value is not enough: it must
// also still fall inside the list.
bool scenery_selected(const Editor& editor) {
    return editor.selected_scenery && *editor.selected_scenery < editor.project.scenery.size();
}

}  // namespace showcase_staging

// The same preset goes into the editor's graphics and the project's, so the two agree from the
// start.
Editor Editor::for_showcase() {
    Editor e = create({});
    e.showcase = true;
    settings::Graphics look;
    look.set_preset(showcase_staging::kModernHigh);
    e.graphics = look;
    e.project.graphics = look;
    return e;
}

// Building the example and selecting it both come before the resets below. If either fails, the
// error is returned with the library, slot, tool and palette filter not yet reset here.
morvek_assets::Status Editor::load_showcase(const morvek_assets::game::GameAssets& disc) {
    project::Project example = MORVEK_TRY(mixed_example(disc));
    MORVEK_TRY(select(std::move(example), disc));
    // Clips never see each other's saves.
    library = store::Library::defaults();
    slot.reset();
    tool = showcase_staging::kSelectTool;
    palette_filter.clear();
    return {};
}

// Sets the state a clip starts from; showcase_frame then relies on the area, stamp and selection
// chosen here, so this must run before the clip's first frame. Features that set no tool or area
// of their own keep the values they find.
void Editor::prepare_showcase(demo::studio::Feature feature) {
    using namespace showcase_staging;
    status.clear();
    environment_page = feature == Feature::Weather ? 1 : 0;
    map_view = feature == Feature::Terrain || feature == Feature::Stamps || feature == Feature::Patrols ||
               feature == Feature::Regions;
    guides = !(feature == Feature::Characters || feature == Feature::Lighting || feature == Feature::Weather ||
               feature == Feature::Views || feature == Feature::Mixed);
    // The values are positions in the tab bar's kTabs list: 0 Terrain, 1 Characters, 2 Scenery, 3
    // Events & audio, 4 Environment, 5 Mission, 6 Projects.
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
    selected_actor = kPatroller;
    // What is missing here is reported by the frame that needs it.
    switch (feature) {
        case Feature::Terrain:
            area = std::pair{Cell{7, 7}, Cell{11, 11}};
            tool = kAreaTool;
            tile = 2;
            ground_layer = true;
            break;
        case Feature::Stamps:
            // A project without stamps leaves none in hand, and the clip then fails at its first
            // edit with kNeedsExample.
            stamp = project.stamps.empty() ? std::nullopt : std::optional(project.stamps.front());
            area = std::pair{Cell{12, 9}, Cell{13, 11}};
            tool = kStampTool;
            break;
        case Feature::Scenery:
            // Set without looking at the list; scenery_selected tests the range before the clip's
            // first edit.
            selected_scenery = kSceneryEntry;
            browse_game = 1;
            browse_area = 2;
            break;
        case Feature::Characters:
        case Feature::Playtest: (void)take_view(*this, 1, 0); break;
        case Feature::Regions:
            project.events.clear();
            // With the list just emptied, 0 is the index the first event added to it takes.
            selected_event = 0;
            tool = kAreaTool;
            break;
        // The empty case is split off because size() - 1 is unsigned and would wrap to a huge
        // index.
        case Feature::Sounds: selected_event = project.events.empty() ? 0 : project.events.size() - 1; break;
        default: break;
    }
}

// Edits happen when `frame` equals a mark exactly, so the frames must be passed one by one and in
// order: a skipped mark skips its edit and a repeated one does it again. Camera, weather and page
// settings are worked out from `t` and may be set on any frame.
morvek_assets::Status Editor::showcase_frame(demo::studio::Feature feature, uint64_t frame, uint64_t total) {
    using namespace showcase_staging;
    // An empty clip counts as its start, which avoids dividing by zero.
    const float t = total == 0 ? 0.0f : float(frame) / float(total);
    // The marks are whole frames, rounded down: a total of 250 gives 62, 125 and 187.
    const uint64_t q = total / 4, h = total / 2, r = 3 * total / 4;
    switch (feature) {
        case Feature::Workspace:
            map_view = t >= 0.65f;
            if (!map_view) {
                if (!take_view(*this, 0, 0)) return fail(kNeedsExample);
                // take_view has just put the camera back on the stored view, so the swing is
                // measured from there and does not add up over frames.
                camera.yaw += 0.12f * std::sin(kTwoPi * t);
            }
            return {};
        case Feature::Terrain:
            if (frame == q) MORVEK_TRY(fill_area());
            // The argument means redo: the fill is taken back at the half and put back at three
            // quarters.
            if (frame == h) undo(false);
            if (frame == r) undo(true);
            return {};
        case Feature::Stamps:
            // Leaving early on the other frames means a missing stamp is reported at the first
            // mark.
            if (frame != q && frame != h && frame != r) return {};
            if (!stamp) return fail(kNeedsExample);
            if (frame == q) (void)MORVEK_TRY(stamp->rotate());
            if (frame == h) {
                use_cell(20, 10);
                // Commits this stamping before the next one, so the two are not left in one open
                // edit.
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
            // The distance is counted from the stored view, not the last frame: 600 halfway
            // through, 1200 at the end.
            if (!take_view(*this, 1, 1200.0f * t)) return fail(kNeedsExample);
            return {};
        case Feature::Patrols: {
            // Row 0 stands for no edit on this frame; the marks add rows 22, 23 and 24 in turn.
            const int16_t row = frame == q ? 22 : frame == h ? 23 : frame == r ? 24 : 0;
            if (row == 0) return {};
            // prepare_showcase sets no tool for this feature, so it is chosen before the cell is
            // used.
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
            // The area has to be in place by the half, when region_from_area is called.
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
                // Compares the whole project through its operator==, so the message below is set
                // just when encoding and decoding gave back an equal one.
                if (!(read == project)) return fail(kRoundTripChanged);
                status = kRoundTripVerified;
            }
            return {};
        case Feature::Views: {
            // Thirds of the clip map to views 0, 1 and 2: t = 0.5 gives floor(1.5) = 1. At t = 1
            // the product is 3, which the outer limit brings back to 2.
            const size_t index = std::min<size_t>(size_t(std::floor(3.0f * std::min(t, 1.0f))), 2);
            if (!take_view(*this, index, 0)) return fail(kNeedsExample);
            status = "Camera view: " + project.views[index].name;
            return {};
        }
        case Feature::Mixed:
            // Two moves, each starting afresh: t = 0.25 is 250 along view 0, t = 0.5 is the start
            // of view 1 and t = 0.75 is 250 along it.
            if (!take_view(*this, t < 0.5f ? 0 : 1, 1000.0f * std::fmod(t, 0.5f))) return fail(kNeedsExample);
            return {};
    }
    return {};
}

}  // namespace morvek_pc::level_editor
