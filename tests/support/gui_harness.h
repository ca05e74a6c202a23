// A headless Dear ImGui context for GUI tests: a display size, a built font
// atlas and one NewFrame/Render per frame, with a scripted mouse and keys;
// windows and popups are looked up through imgui_internal.h. Which widgets
// exist and are enabled is seen by moving the mouse over a window, since
// ImGui records only what is hovered.
//
//     morvek_test::GuiHarness gui(1280, 720);
//     gui.frame([&] { editor.show(*gui.context(), bindings, false); });
//     gui.click(gui.sweep("Controls", body).at(id).at, body);
//
// With the program's fonts and the background layer read back:
//
//     morvek_test::GuiHarness gui(640, 480, morvek_test::GuiHarness::kProgramFonts);
//     gui.frame([&] { morvek_pc::fonts::paint(*gui.context(), rect, runs); });
//     for (const auto& command : gui.background()) ... command.clip, command.quads
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace morvek_test {

class GuiHarness {
public:
    static inline const ImVec2 kNoMouse = ImVec2(-FLT_MAX, -FLT_MAX);
    using Body = std::function<void()>;

    // ImGui's default font, or the program's (fonts::install at 1 pixel
    // per point).
    enum Fonts { kDefaultFont, kProgramFonts };
    // The context is not left current: frame() makes it so for its body.
    GuiHarness(float width, float height, Fonts fonts = kDefaultFont);
    ~GuiHarness();
    GuiHarness(const GuiHarness&) = delete;
    GuiHarness& operator=(const GuiHarness&) = delete;

    ImGuiContext* context() { return context_; }
    ImGuiIO& io() { return context_->IO; }
    void make_current() { ImGui::SetCurrentContext(context_); }

    // One frame with the mouse at `mouse` (by default outside everything);
    // the body runs between NewFrame and Render, and must put the context
    // back as it found it.
    void frame(const Body& body, ImVec2 mouse = kNoMouse, bool down = false);
    // A click: the mouse moves there, goes down and comes up (three frames).
    void click(ImVec2 at, const Body& body);
    // A key held down or let go from the next frame on (ImGuiKey_ index in
    // io.KeyMap, or a raw KeysDown index).
    void key(int index, bool down) { io().KeysDown[index] = down; }

    ImGuiWindow* window(const char* name);
    // The child windows of `parent`, in creation order.
    std::vector<ImGuiWindow*> children(const ImGuiWindow* parent);
    // The popup stack's windows, outermost first.
    std::vector<ImGuiWindow*> popups();
    // The id of a widget label as `window` hashes it (no pushed ids).
    static ImGuiID id(const ImGuiWindow* window, const char* label) { return ImHashStr(label, 0, window->ID); }

    // Where each widget of a window (its child windows included) first
    // reacts to the mouse, and whether it is enabled there (ImGui marks a
    // disabled widget hovered too).
    struct Item {
        ImVec2 at;
        bool enabled = false;
    };
    using Sweep = std::map<ImGuiID, Item>;
    Sweep sweep(const char* window_name, const Body& body);

    // What one frame writes, through ImGui's text log (blank lines
    // dropped), which the end of the frame hands to the clipboard.
    std::string text(const Body& body);

    // A window the player moved to `moved` and the screen then resized: the
    // window stays where it was put over two frames of `body`, then, on each
    // screen of `screens` in turn, `placed` checks where one frame put it.
    using Placed = std::function<void(const ImGuiWindow& window, ImVec2 screen)>;
    void resize_after_move(const char* title, ImVec2 moved, const Body& body, const std::vector<ImVec2>& screens,
                           const Placed& placed);

    // The last frame's background layer: each draw command with its clip
    // rectangle and the quads it draws (one per glyph for text), in order.
    struct Quad {
        ImVec2 min, max;  // the corners' extent
        ImU32 color = 0;  // of its first corner
    };
    struct Command {
        ImVec4 clip;
        std::vector<Quad> quads;
    };
    std::vector<Command> background();
    // The same of any draw list (a window's `DrawList`).
    static std::vector<Command> commands(const ImDrawList& list);
    // The background layer's vertex count in the last frame.
    int background_vertices();

private:
    ImGuiContext* context_;
};

}  // namespace morvek_test
