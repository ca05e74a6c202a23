// The Level Studio window as drawn each frame: the held fly keys, the tile
// pictures, the shortcuts, the five panels (top bar and tool bar, tab bar,
// status bar, side panel with the unlock prompt and the page, the central
// view), the end-of-gesture commit and the "Project limits" window.
#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "assets/format.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui.h"
#include "pc/modal/field.h"
#include "pc/ui/theme.h"

namespace morvek_pc::level_editor {

using morvek_assets::format;

namespace {

ImU32 rgb(uint8_t r, uint8_t g, uint8_t b) { return IM_COL32(r, g, b, 255); }
ImVec4 rgb4(uint8_t r, uint8_t g, uint8_t b) { return ImGui::ColorConvertU32ToFloat4(rgb(r, g, b)); }

// A name's position here is the value of `tab`. The switch in side_panel, Alt+1 to Alt+8 and the
// showcase's tab numbers go by this order.
constexpr std::array<const char*, 8> kTabs = {"Terrain", "Characters",  "Scenery",  "Events & audio",
                                              "Environment", "Mission", "Projects", "Assets"};
// A name's position here is the value of `tool`, which the shortcuts, rotate and the showcase
// write as plain numbers: 0 selects, 5 stamps.
constexpr std::array<const char*, 6> kTools = {"Select / move", "Paint", "Erase", "Patrol", "Area", "Stamp"};
// Paired by position with kFlyKeys below: show reads the scancode at an index and records the key
// at the same index.
constexpr std::array<SDL_Scancode, 6> kFlyScancodes = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S,
                                                       SDL_SCANCODE_D, SDL_SCANCODE_Q, SDL_SCANCODE_E};
constexpr std::array<controls::bindings::Key, 6> kFlyKeys = {controls::bindings::Key::KeyW, controls::bindings::Key::KeyA, controls::bindings::Key::KeyS,
                                                   controls::bindings::Key::KeyD, controls::bindings::Key::KeyQ, controls::bindings::Key::KeyE};
constexpr std::string_view kStampHeader = "morvek-stamp-v1\n";

// Keys are looked up by SDL scancode rather than by ImGui's own key names. Without `repeat`,
// holding a key counts as one press.
bool pressed(SDL_Scancode key, bool repeat = false) { return ImGui::IsKeyPressed(int(key), repeat); }

// The studio's look over the dark style; popped by the destructor.
struct StudioStyle {
    StudioStyle() {
        // The font height decides the vertical padding. With the 30-point minimum, a 13-point font
        // gets (30 - 13) / 2 = 8.5, while a 20-point font would get 5 and is held at 6.
        const float font = ImGui::GetFontSize();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
        // Buttons padded 10 × 6, and no interactive widget under 30 points.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, std::max(6.0f, (ui::kMinWidgetHeight - font) / 2)));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
        const std::array<std::pair<ImGuiCol, ImU32>, 12> colours = {{
            {ImGuiCol_Text, rgb(234, 228, 214)},
            {ImGuiCol_Header, rgb(91, 43, 39)},
            {ImGuiCol_HeaderHovered, rgb(65, 48, 41)},
            {ImGuiCol_HeaderActive, rgb(104, 44, 38)},
            {ImGuiCol_Border, rgb(76, 69, 56)},
            {ImGuiCol_Button, rgb(30, 31, 33)},
            {ImGuiCol_ButtonHovered, rgb(65, 48, 41)},
            {ImGuiCol_ButtonActive, rgb(104, 44, 38)},
            {ImGuiCol_FrameBg, rgb(22, 23, 25)},
            {ImGuiCol_FrameBgHovered, rgb(65, 48, 41)},
            {ImGuiCol_FrameBgActive, rgb(104, 44, 38)},
            {ImGuiCol_CheckMark, rgb(213, 184, 127)},
        }};
        for (const auto& [which, colour] : colours) ImGui::PushStyleColor(which, colour);
    }
    ~StudioStyle() {
        // The counts must match what the constructor pushes, 12 colours and 3 style variables, or
        // ImGui's style stacks end up unbalanced.
        ImGui::PopStyleColor(12);
        ImGui::PopStyleVar(3);
    }
    // A copy would pop the same entries a second time.
    StudioStyle(const StudioStyle&) = delete;
    StudioStyle& operator=(const StudioStyle&) = delete;
};

// Lays items left to right, wrapping when the next would not fit.
void flow(const char* label, bool first = false) {
    // The first item of a row needs no placing. For the others, call this just before the item,
    // with the item's own label.
    if (first) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The width of a button with this label: the text up to any "##", plus the frame padding on
    // both sides.
    const float width = ImGui::CalcTextSize(label, nullptr, true).x + style.FramePadding.x * 2;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // Joining the line first moves the cursor to where the item would start, so the test can use
    // that place. If the item would pass the right edge, NewLine undoes the join.
    ImGui::SameLine();
    if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

void vertical_separator() {
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

// A fixed panel window; true while it is drawn.
bool begin_panel(const char* name, ImVec2 at, ImVec2 size, ImU32 fill, float margin, bool auto_height,
                 ImVec2 pivot = ImVec2(0, 0)) {
    // Places the panel by its pivot: (0, 0) pins the top left corner, and (0, 1) lets the status
    // bar stand on the bottom edge. ImGui needs End after this whatever it returns, and panels
    // calls it either way.
    ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
    // Equal least and greatest widths fix the width, while the height is left to follow the
    // contents.
    if (auto_height)
        ImGui::SetNextWindowSizeConstraints(ImVec2(size.x, ui::kMinPanelHeight), ImVec2(size.x, FLT_MAX));
    else
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (auto_height) flags |= ImGuiWindowFlags_AlwaysAutoResize;
    const bool shown = ImGui::Begin(name, nullptr, flags);
    // Begin has already taken these settings for the panel, so popping them now keeps them from
    // the popups and child windows opened inside it.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    return shown;
}

bool any_button_held(const ImGuiIO& io) {
    return std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; });
}

}  // namespace

namespace ui {

// Gives the number of tabs in a row and the width of each, with 8 points between them. For 400
// points, 408 / 100 gives 4 columns and (400 - 24) / 4 - 1 = 93 points each. 1280 points would
// give 12 columns, which is cut to 8 of 152 points.
std::array<float, 2> tab_grid(float available) {
    const int columns = std::clamp(int(std::floor((available + 8.0f) / 100.0f)), 1, 8);
    const float width = std::floor((available - 8.0f * float(columns - 1)) / float(columns)) - 1.0f;
    return {float(columns), width};
}

// Adds a quarter turn and brings the result into 0 to 4095, for negative input too. From 3072 it
// gives 0. From -2048 the first remainder is -1024, and adding 4096 makes it 3072.
int32_t turned(int32_t yaw) { return ((yaw + 1024) % 4096 + 4096) % 4096; }

}  // namespace ui

// Draws one frame and returns true while the studio is open. The shortcuts run before the panels,
// so a page they switch to is drawn in the same frame, and the commit comes after both.
bool Editor::show(ImGuiContext& context, const morvek_assets::game::GameAssets& disc) {
    // The caller's context is put back on both ways out.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    ImGuiIO& io = ImGui::GetIO();
    if (active && !io.AppFocusLost) {
        for (size_t i = 0; i < kFlyKeys.size(); ++i) {
            if (ImGui::IsKeyPressed(int(kFlyScancodes[i]), false)) held_keys.insert(kFlyKeys[i]);
            if (ImGui::IsKeyReleased(int(kFlyScancodes[i]))) held_keys.erase(kFlyKeys[i]);
        }
    } else {
        // A key let go while the window is closed or out of focus may never be seen as released,
        // so the held keys are forgotten rather than left stuck.
        held_keys.clear();
    }
    // A file job's answer is taken even while the window is closed.
    poll_files(disc);
    if (!active) {
        ImGui::SetCurrentContext(before);
        return false;
    }
    // Made on the first open frame and kept for as long as the list is not empty.
    if (tile_textures.empty()) prepare_textures(context);
    const modal::FieldEscape field_escape;
    // While a text field has the keyboard, letters and Delete belong to it and must not rotate,
    // sample or remove anything.
    if (!showcase && !io.WantTextInput) shortcuts(context);
    panels(context, disc);
    // A drag or typed value lasts many frames. Waiting until the buttons are up and no field is
    // being typed in closes it as one edit.
    if (!any_button_held(io) && !io.WantTextInput) {
        commit();
        stroke_cell.reset();
    }
    if (limits_open) {
        ImGui::SetNextWindowSize(ImVec2(ui::kLimitsWidth, 0), ImGuiCond_FirstUseEver);
        // ImGui clears this when the window's close button is pressed, and limits_open follows
        // after End.
        bool open = true;
        if (ImGui::Begin(ui::kLimitsWindow, &open, ImGuiWindowFlags_NoSavedSettings)) limits_window(context);
        ImGui::End();
        if (!open) limits_open = false;
    }
    show_quit_question({ui::kQuitQuestion, "Level Studio could not save your work:", ui::kKeepOpen});
    ImGui::SetCurrentContext(before);
    // The layout takes the command and ends.
    return true;
}

void Editor::shortcuts(ImGuiContext& context) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl, shift = io.KeyShift, alt = io.KeyAlt;
    const bool tile_map = !project.campaign;
    // Alt+1 … Alt+8, the highest winning.
    if (alt)
        for (int n = 7; n >= 0; --n)
            if (pressed(SDL_Scancode(SDL_SCANCODE_1 + n))) {
                tab = uint8_t(n);
                break;
            }
    if (pressed(SDL_SCANCODE_G) && !ctrl && !alt) guides = !guides;
    if (pressed(SDL_SCANCODE_F5)) request(Command{Command::Playtest{}});
    // The key that opened the studio closes it; Escape stays the select tool's.
    if (shift && !ctrl && !alt && pressed(SDL_SCANCODE_F10)) request(Command{Command::Exit{}});
    // Ctrl+Shift+Z and Ctrl+Y both redo; Ctrl+Z alone undoes.
    if (ctrl && pressed(SDL_SCANCODE_Z) && unlocked) undo(shift);
    if (ctrl && pressed(SDL_SCANCODE_Y) && unlocked) undo(true);
    // With Shift this saves a copy, as the top bar's "Save copy" does.
    if (ctrl && pressed(SDL_SCANCODE_S))
        if (const auto saved = save(shift); !saved.ok()) status = saved.error();
    const bool terrain = unlocked && tab == 0 && tile_map;
    // Ctrl+V (or Shift+Insert) carries the clipboard's text.
    const bool paste = (ctrl && pressed(SDL_SCANCODE_V)) || (shift && pressed(SDL_SCANCODE_INSERT));
    if (paste && terrain) {
        // The clipboard may hold no text, and ImGui then returns null, from which a string_view
        // must not be made.
        const char* clip = ImGui::GetClipboardText();
        const std::string_view text = clip ? clip : "";
        // Ordinary text is passed over in silence. Only text that starts with the stamp header is
        // read, and then a failure is shown in the status bar.
        if (text.size() >= kStampHeader.size() && text.substr(0, kStampHeader.size()) == kStampHeader) {
            if (auto read = building::Stamp::from_clipboard(text); read.ok()) {
                stamp = std::move(read).value();
                tool = 5;
            } else {
                status = read.error();
            }
        }
    }
    if (ctrl && pressed(SDL_SCANCODE_C) && terrain) copy_area(context);
    // Ctrl+V also takes up the stamp already in hand, even when the clipboard held none.
    if (ctrl && pressed(SDL_SCANCODE_V) && terrain && stamp) tool = 5;
    if (!ctrl && pressed(SDL_SCANCODE_I) && terrain) sample_cell();
    if (unlocked && tab == 2) {
        // These six keys repeat while held, so an item can be walked along. Axes 0, 1 and 2 are x,
        // y and z, and Page Up lowers y.
        if (pressed(SDL_SCANCODE_LEFT, true)) nudge_scenery(0, -1);
        if (pressed(SDL_SCANCODE_RIGHT, true)) nudge_scenery(0, 1);
        if (pressed(SDL_SCANCODE_UP, true)) nudge_scenery(2, -1);
        if (pressed(SDL_SCANCODE_DOWN, true)) nudge_scenery(2, 1);
        if (pressed(SDL_SCANCODE_PAGEUP, true)) nudge_scenery(1, -1);
        if (pressed(SDL_SCANCODE_PAGEDOWN, true)) nudge_scenery(1, 1);
        if (pressed(SDL_SCANCODE_END)) ground_scenery();
    }
    if (!ctrl && pressed(SDL_SCANCODE_R)) rotate();
    if (!ctrl && pressed(SDL_SCANCODE_F)) frame_selection();
    if (pressed(SDL_SCANCODE_ESCAPE)) tool = 0;
    const bool remove = pressed(SDL_SCANCODE_DELETE), duplicate = ctrl && pressed(SDL_SCANCODE_D);
    if (remove && unlocked && tab == 1) {
        // The snapshot has to come before the change and the commit after it, so that the removal
        // is one edit that can be undone.
        snapshot();
        if (const auto removed = project.remove_actor(selected_actor); removed.ok())
            selected_actor = 0;
        else
            status = removed.error();
        commit();
    }
    // Delete wins when both keys are pressed in one frame.
    if ((remove || duplicate) && unlocked && tab == 2) remove_or_duplicate(remove);
}

// What turns depends on the tool first and the page second: the stamp in hand, then the selected
// item on the Scenery page, and otherwise the editor's own quarter-turn setting.
void Editor::rotate() {
    if (tool == 5 && unlocked) {
        turn_stamp();
        return;
    }
    if (tab == 2 && unlocked) {
        snapshot();
        // The index may be out of date, so its range is checked. With a scenery entry and a
        // campaign prop both selected, the entry turns.
        if (selected_scenery && *selected_scenery < project.scenery.size()) {
            int16_t& yaw = project.scenery[*selected_scenery].yaw;
            yaw = int16_t(ui::turned(yaw));
        } else if (project.campaign && selected_prop && *selected_prop < project.campaign->props.size()) {
            int32_t& facing = project.campaign->props[*selected_prop].facing;
            // 4096 is a power of two, so the mask does the work of the remainder: 3584 + 1024 =
            // 4608 becomes 512.
            facing = (facing + 1024) & 0xFFF;
        }
        commit();
        return;
    }
    // Counts quarter turns from 0 to 3, and 3 goes back to 0.
    rotation = uint8_t((rotation + 1) % 4);
}

// Acts on one item, and a selected campaign prop comes before a scenery entry. With neither
// selected the snapshot and commit enclose no change.
void Editor::remove_or_duplicate(bool remove) {
    snapshot();
    if (project.campaign && selected_prop && *selected_prop < project.campaign->props.size()) {
        auto& props = project.campaign->props;
        if (remove) {
            props.erase(props.begin() + std::ptrdiff_t(*selected_prop));
            // After the erase the same index would mean the next prop, so the selection is
            // dropped.
            selected_prop.reset();
        } else if (props.size() < project.limits.props) {
            // push_back accepts an element of its own vector even when it has to grow. The copy
            // goes to the end and becomes the selection; at the limit nothing is added.
            props.push_back(props[*selected_prop]);
            selected_prop = props.size() - 1;
        }
    } else if (selected_scenery && *selected_scenery < project.scenery.size()) {
        auto& items = project.scenery;
        if (remove) {
            items.erase(items.begin() + std::ptrdiff_t(*selected_scenery));
            selected_scenery.reset();
        } else if (items.size() < project.limits.scenery) {
            items.push_back(items[*selected_scenery]);
            selected_scenery = items.size() - 1;
        }
    }
    commit();
}

// Lays the panels out from the edges inwards. The heights of the top, tab and status panels are
// measured first, and the side panel and central view share what is left.
void Editor::panels(ImGuiContext& context, const morvek_assets::game::GameAssets& disc) {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // Holds the look for all the panels; it is popped when this function returns.
    const StudioStyle style;
    // Top panel: the top bar and the tool bar.
    float top = 0;
    if (begin_panel(ui::kTopPanel, ImVec2(0, 0), ImVec2(screen.x, 0), rgb(22, 23, 25), 10, true)) {
        top_bar();
        tool_bar(context);
    }
    // Read before End, while GetWindowHeight still means this panel.
    top += ImGui::GetWindowHeight();
    ImGui::End();
    // Second top panel: the tabs.
    if (begin_panel(ui::kTabPanel, ImVec2(0, top), ImVec2(screen.x, 0), rgb(30, 31, 33), 8, true)) tab_bar();
    top += ImGui::GetWindowHeight();
    ImGui::End();
    // Bottom panel: the status bar, standing on the bottom edge at its
    // current height.
    if (begin_panel(ui::kStatusPanel, ImVec2(0, screen.y), ImVec2(screen.x, 0), ImGui::GetColorU32(ImGuiCol_WindowBg),
                    ImGui::GetStyle().WindowPadding.x, true, ImVec2(0, 1)))
        status_bar();
    const float bottom = ImGui::GetWindowHeight();
    ImGui::End();
    // Left side panel, resizable.
    const float middle = std::max(0.0f, screen.y - bottom - top);
    ImGui::SetNextWindowPos(ImVec2(0, top), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(ui::kSideWidth, middle), ImGuiCond_FirstUseEver);
    // The equal heights tie the panel to the space between the bars on every frame, while the user
    // may drag its width between the two bounds.
    ImGui::SetNextWindowSizeConstraints(ImVec2(ui::kSideMinimum, middle), ImVec2(ui::kSideMaximum, middle));
    float side = ui::kSideWidth;
    if (ImGui::Begin(ui::kSidePanel, nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus)) {
        side_panel(context, disc);
    }
    // The width as drawn, after any dragging, so the central view starts exactly at the panel's
    // edge.
    side = ImGui::GetWindowWidth();
    ImGui::End();
    // Central panel: the view, without frame or margin.
    ImGui::SetNextWindowPos(ImVec2(side, top), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(std::max(0.0f, screen.x - side), middle), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    if (ImGui::Begin(ui::kCentralPanel, nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus |
                         ImGuiWindowFlags_NoScrollWithMouse))
        viewport(context);
    ImGui::End();
    ImGui::PopStyleVar(2);
}

void Editor::top_bar() {
    ImGui::TextUnformatted("Level Studio");
    vertical_separator();
    flow("Projects");
    if (ImGui::Button("Projects")) tab = 6;
    flow("Save  Ctrl+S");
    if (ImGui::Button("Save  Ctrl+S"))
        if (const auto saved = save(false); !saved.ok()) status = saved.error();
    flow("Save copy");
    if (ImGui::Button("Save copy"))
        if (const auto saved = save(true); !saved.ok()) status = saved.error();
    for (const bool redo : {false, true}) {
        const char* label = redo ? "Redo" : "Undo";
        flow(label);
        // A locked mission greys out both buttons, and otherwise each one follows its own list in
        // the history.
        ImGui::BeginDisabled(!unlocked || (redo ? history.redo : history.undo).empty());
        if (ImGui::Button(label)) undo(redo);
        ImGui::EndDisabled();
    }
    vertical_separator();
    flow("▶ Playtest  F5");
    if (ImGui::Button("▶ Playtest  F5")) request(Command{Command::Playtest{}});
    flow("Refresh preview");
    if (ImGui::Button("Refresh preview")) request(Command{Command::Refresh{}});
    flow("Exit studio  Shift+F10");
    if (ImGui::Button("Exit studio  Shift+F10")) request(Command{Command::Exit{}});
}

void Editor::tool_bar(ImGuiContext& context) {
    bool first = true;
    for (uint8_t t = 0; t < kTools.size(); ++t) {
        // A campaign map has no tiles to paint, so just "Select / move" and "Patrol" are offered.
        if (project.campaign && t != 0 && t != 3) continue;
        flow(kTools[t], first);
        first = false;
        // Without a width of its own a Selectable fills the rest of the row, and the next tool
        // would not fit beside it.
        const ImVec2 size(ImGui::CalcTextSize(kTools[t]).x, 0);
        if (ImGui::Selectable(kTools[t], tool == t, 0, size)) {
            tool = t;
            // Choosing a tool also opens the page it works with: Characters for selecting and
            // patrols, Terrain for the other four.
            tab = (t == 0 || t == 3) ? 1 : 0;
        }
    }
    vertical_separator();
    for (const bool map : {false, true}) {
        const char* label = map ? "Map view" : "3D view";
        flow(label);
        if (ImGui::Selectable(label, map_view == map, 0, ImVec2(ImGui::CalcTextSize(label).x, 0))) map_view = map;
    }
    flow("Guides");
    ImGui::Checkbox("Guides", &guides);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("G toggles markers and regions for clean previews");
    flow("Camera views");
    // OpenPopup and BeginPopup must use the same name in the same window, or the popup would not
    // show.
    if (ImGui::Button("Camera views")) ImGui::OpenPopup(ui::kCameraViews);
    if (ImGui::BeginPopup(ui::kCameraViews)) {
        camera_views(context);
        ImGui::EndPopup();
    }
}

void Editor::tab_bar() {
    const auto [columns, width] = ui::tab_grid(ImGui::GetContentRegionAvail().x);
    // tab_grid counts on gaps of 8 points, so this spacing and its figure must change together.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
    for (uint8_t n = 0; n < kTabs.size(); ++n) {
        // With 4 columns, tabs 0 and 4 each start a row.
        if (n % int(columns) != 0) ImGui::SameLine();
        // Taken before the button, whose click changes `tab`; testing `tab` again afterwards could
        // leave the push and pop unmatched.
        const bool selected = tab == n;
        if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_Header));
        if (ImGui::Button(kTabs[n], ImVec2(width, ui::kTabHeight))) tab = n;
        if (selected) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Alt+%d", n + 1);
    }
    ImGui::PopStyleVar();
}

void Editor::status_bar() {
    // The title goes through "%s" because it is the user's text and a percent sign in it must not
    // be read as a format.
    ImGui::TextColored(rgb4(213, 184, 127), "%s", project.mission.title.c_str());
    vertical_separator();
    if (!project.campaign) {
        const std::string cell = format("Cell {}, {}", hover_cell.first, hover_cell.second);
        flow(cell.c_str());
        ImGui::TextUnformatted(cell.c_str());
    } else {
        const std::string source = campaign::label(project.campaign->source);
        flow(source.c_str());
        ImGui::TextUnformatted(source.c_str());
        const std::string point = format("X {} · Y {} · Z {}", hover_point[0], hover_point[1], hover_point[2]);
        flow(point.c_str());
        ImGui::TextUnformatted(point.c_str());
    }
    const std::string limits = ui::limits_summary(project);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
    if (ImGui::SmallButton(limits.c_str())) limits_open = true;
    ImGui::PopStyleVar();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Inspect counts and raise this project's authoring limits");
    ImGui::TextUnformatted(map_view ? "Scroll: zoom · middle drag: pan · click: edit · R: rotate"
                                    : "Right drag: look · right + WASD/QE: fly · middle drag: pan · scroll: dolly · "
                                      "F: frame selection");
    // While a job runs, its progress line takes the place of the status message, which shows again
    // once the job ends.
    if (file_jobs->busy()) {
        const std::string line = file_jobs->line();
        ImGui::TextColored(rgb4(255, 215, 0), "%s", line.c_str());
        ImGui::SameLine();
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
        // This asks the job to stop; the job looks at the request between its steps.
        if (ImGui::SmallButton("Cancel")) file_jobs->cancel();
        ImGui::PopStyleVar();
    } else if (!status.empty()) {
        ImGui::TextColored(rgb4(255, 215, 0), "%s", status.c_str());
    }
}

void Editor::side_panel(ImGuiContext& context, const morvek_assets::game::GameAssets& disc) {
    // The unlock prompt.
    if (!unlocked) {
        ImGui::TextUnformatted("This mission has an editing password");
        ImGui::InputText("##studio-password", &password_entry);
        if (ImGui::Button("Unlock")) {
            if (password_entry == project.mission.password) {
                unlocked = true;
            } else {
                unlocked = false;
                status = "Incorrect mission password";
            }
        }
    }
    ImGui::BeginChild("##studio-page", ImVec2(0, 0), false);
    // The width for the page's controls: 300 points available give 90, 400 would give 190 and are
    // cut to 140, and 250 would give 40 and are raised to 70.
    const float slider = std::clamp(ImGui::GetContentRegionAvail().x - 210.0f, 70.0f, 140.0f);
    ImGui::PushItemWidth(slider);
    // Projects stays usable while the mission is locked, so another one can still be opened.
    if (tab == 6) {
        projects(context, disc);
    } else {
        ImGui::BeginDisabled(!unlocked);
        // Taken before a widget on the page can change the project; the matching commit is made by
        // show when the gesture ends.
        snapshot();
        // The kind of map is read afresh every frame.
        const bool campaign_map = project.campaign.has_value();
        switch (tab) {
            case 0:
                if (campaign_map) {
                    campaign_terrain(context);
                } else {
                    // The area panel is the palette's "Areas & reusable
                    // stamps" section.
                    palette(context);
                }
                break;
            case 1: characters(context); break;
            case 2:
                // A campaign map shows its own props first and then the scenery section that tile
                // maps have too.
                if (campaign_map) campaign_scenery(context);
                scenery(context, disc);
                break;
            case 3: events(context); break;
            case 4: environment(context); break;
            case 5:
                if (campaign_map)
                    campaign_mission_ui(context);
                else
                    mission(context);
                break;
            default: custom_assets(context); break;
        }
        ImGui::EndDisabled();
    }
    ImGui::PopItemWidth();
    ImGui::EndChild();
}

namespace ui {

std::string limits_summary(const project::Project& p) {
    // Campaign maps take the character limit from the project, tile maps from the mission inside
    // it. The scenery limit is the project's in both.
    if (p.campaign)
        return format("Limits · characters {}/{} · source props {}/{} · scenery {}/{}", p.campaign->actors.size(),
                      p.limits.characters, p.campaign->props.size(), p.limits.props, p.scenery.size(),
                      p.limits.scenery);
    // Cells with 0xFF in `ornament` are left out of the count.
    const auto ornaments = std::count_if(p.mission.map.begin(), p.mission.map.end(),
                                         [](const auto& cell) { return cell.ornament != 0xFF; });
    return format("Limits · characters {}/{} · ornaments {}/{} · scenery {}/{}", p.mission.placements.size(),
                  p.mission.limits.characters, ornaments, p.mission.limits.ornaments, p.scenery.size(),
                  p.limits.scenery);
}

void playtest_bar(ImGuiContext& context, const Editor& editor, std::optional<Command>& asked) {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // The pivot of 0.5 keeps the bar centred whatever width its text gives it.
    ImGui::SetNextWindowPos(ImVec2(screen.x / 2, kPlaytestTop), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin(kPlaytestBar, nullptr, flags)) {
        ::morvek_pc::ui::theme::tools(context, [&] {
            ImGui::TextUnformatted("Level Studio playtest · F1 settings · Esc returns · F5 restarts");
            if (!editor.status.empty()) ImGui::TextUnformatted(editor.status.c_str());
            // `asked` is written just when the button is pressed, so a command already in it
            // otherwise stays.
            if (ImGui::Button("Return to editing")) asked = Command{Command::Return{}};
        });
    }
    ImGui::End();
}

}  // namespace ui

}  // namespace morvek_pc::level_editor
