// The 3-D view's camera: looking, flying, panning and dollying from the
// pointer and the held keys, framing the selection, and the project's saved
// camera views.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "assets/format.h"
#include "assets/utf8.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui/viewport.h"

namespace morvek_pc::level_editor {

namespace {

// Flying speed is handed over with the frame time, while panning and dollying are distances per
// pixel and per scroll point, independent of frame rate. Shift raises flying to 48000.
constexpr float kFlySpeed = 12000.0f, kPanScale = 25.0f, kDollyScale = 20.0f;

bool held(const std::set<controls::bindings::Key>& keys, controls::bindings::Key key) { return keys.count(key) > 0; }

}  // namespace

void Editor::navigate(ImGuiContext& context, const viewport::Response& response) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiIO& io = ImGui::GetIO();
    const bool right = ImGui::IsMouseDown(ImGuiMouseButton_Right);
    // Either a drag or hovering is enough with the right button down, so a drag the view still
    // reports keeps turning the camera when the pointer is no longer over it.
    const bool looking = (response.dragged || response.hovered) && right;
    if (looking) camera.look(io.MouseDelta.x, io.MouseDelta.y);
    // While a text box takes input, W, A, S, D, Q and E are letters being typed and must not move
    // the camera. Turning with the mouse still works.
    if (looking && !io.WantTextInput) {
        using controls::bindings::Key;
        // Each held key counts as 1, so opposite keys cancel: W alone gives 1 forward, W with S
        // gives 0.
        const auto bracket = [&](Key k) { return held(held_keys, k) ? 1.0f : 0.0f; };
        camera.fly(bracket(Key::KeyW) - bracket(Key::KeyS), bracket(Key::KeyD) - bracket(Key::KeyA),
                   bracket(Key::KeyE) - bracket(Key::KeyQ), io.DeltaTime, io.KeyShift ? kFlySpeed * 4 : kFlySpeed);
    }
    // The axes after looking.
    const float s = std::sin(camera.yaw), c = std::cos(camera.yaw);
    const float sp = std::sin(camera.pitch), cp = std::cos(camera.pitch);
    // Forward, right and up as unit vectors at right angles to each other. With yaw and pitch 0
    // they are (0, 0, 1), (1, 0, 0) and (0, -1, 0), so the view's up is negative y. Computing them
    // before the look above would pan and dolly along the previous frame's heading.
    const std::array<float, 3> f{s * cp, -sp, c * cp}, r{c, 0.0f, -s}, u{-sp * s, -cp, -sp * c};
    if (response.dragged && ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
        const float dx = io.MouseDelta.x, dy = io.MouseDelta.y;
        // The camera moves against the pointer, so the scene appears to follow it. At yaw 0,
        // dragging 10 pixels right takes 250 off x.
        for (size_t k = 0; k < 3; ++k) camera.position[k] += (dy * u[k] - dx * r[k]) * kPanScale;
    }
    if (response.hovered && io.MouseWheel != 0) {
        const float amount = io.MouseWheel * viewport::kScrollPoints;
        for (size_t k = 0; k < 3; ++k) camera.position[k] += f[k] * amount * kDollyScale;
    }
    // Done last so that flying, panning and dollying all end inside the building bounds. It runs
    // even without input, so a position set elsewhere is pulled in as well.
    for (float& p : camera.position) p = std::clamp(p, -building::kCoordinateBound, building::kCoordinateBound);
    ImGui::SetCurrentContext(before);
}

// Each branch first sets a target that needs no selection, then lets the current tab's selection
// replace it. That is why the target can be dereferenced at the end without a check, and why a
// selection index past its list simply leaves the earlier target.
void Editor::frame_selection() {
    std::optional<debug::camera::Point> target;
    const auto position = [](const auto& p) { return debug::camera::Point{float(p[0]), float(p[1]), float(p[2])}; };
    if (!project.campaign) {
        const auto ground = [&](int16_t x, int16_t y) {
            const float h = theme ? float(theme->height(project.mission, x, y, false)) : 0.0f;
            // Cells are 2000 units wide and the target is the cell's centre, with z running
            // negative: cell (3, 4) gives x 7000 and z -9000. Without a theme the height is 0.
            return debug::camera::Point{float(x) * 2000 + 1000, h * 1000, -float(y) * 2000 - 1000};
        };
        target = ground(hover_cell.first, hover_cell.second);
        const auto& placements = project.mission.placements;
        if (tab == 1 && selected_actor < placements.size())
            target = ground(placements[selected_actor].point.x, placements[selected_actor].point.z);
        if (tab == 2 && selected_scenery && *selected_scenery < project.scenery.size())
            target = position(project.scenery[*selected_scenery].position);
    } else {
        const auto& map = *project.campaign;
        target = position(hover_point);
        if (tab == 1) {
            // In a campaign map selection 0 stands for the start point and n for actor n - 1, so 3
            // frames actors[2]. Testing for more than 0 first keeps the subtraction from wrapping
            // around.
            target = position(map.start);
            if (selected_actor > 0 && selected_actor - 1 < map.actors.size())
                target = position(map.actors[selected_actor - 1].spawn.position);
        }
        if (tab == 2) {
            // Scenery wins over a prop when both are selected; the prop is used only if there is
            // no valid scenery selection.
            if (selected_scenery && *selected_scenery < project.scenery.size())
                target = position(project.scenery[*selected_scenery].position);
            else if (selected_prop && *selected_prop < map.props.size())
                target = position(map.props[*selected_prop].position);
        }
        if (tab == 5 && selected_pickup && *selected_pickup < map.pickups.size())
            target = position(map.pickups[*selected_pickup].position);
    }
    frame(*target);
}

void Editor::camera_views(ImGuiContext& context) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    auto& views = project.views;
    ImGui::BeginDisabled(!unlocked || views.size() >= project::kMaxViews);
    if (ImGui::Button("Save current view")) {
        snapshot();
        // The number comes from the current count, so after removing one of three views the next
        // is called "View 3" again. Names may repeat because the rows work by index.
        views.push_back({morvek_assets::format("View {}", views.size() + 1), camera.position, camera.yaw,
                         camera.pitch, camera.fov});
        commit();
    }
    ImGui::EndDisabled();
    snapshot();
    std::optional<size_t> removed;
    for (size_t i = 0; i < views.size(); ++i) {
        // The name box and the remove button have the same label in every row; the pushed index
        // keeps their ImGui ids apart.
        ImGui::PushID(int(i));
        const std::string go = morvek_assets::format("Go {}", i + 1);
        // This sits outside the disabled block, so a saved view can be visited even while editing
        // is locked. It also leaves the map view, where the 3-D camera would not be seen.
        if (ImGui::Button(go.c_str())) {
            camera.position = views[i].position;
            camera.yaw = views[i].yaw;
            camera.pitch = views[i].pitch;
            camera.fov = views[i].fov;
            map_view = false;
        }
        ImGui::SameLine();
        ImGui::BeginDisabled(!unlocked);
        ImGui::SetNextItemWidth(130);
        // A longer name would make the project unreadable.
        if (ImGui::InputText("##view-name", &views[i].name))
            morvek_assets::utf8::shorten(views[i].name, building::kMaxName);
        ImGui::SameLine();
        if (ImGui::SmallButton("×")) removed = i;
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    // Erasing waits until the loop is over, since removing a row inside it would shift the views
    // still to be drawn. The hint below then already appears in the frame that removes the last
    // one.
    if (removed) views.erase(views.begin() + std::ptrdiff_t(*removed));
    if (views.empty()) ImGui::TextUnformatted("Save angles for building and screenshots.");
    ImGui::TextUnformatted("Camera views travel with your project; they do not change playtest cameras.");
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::level_editor
