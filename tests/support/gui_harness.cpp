/*
 * Drives a Dear ImGui context frame by frame without a window or renderer, so that a test can read
 * back what its GUI code did. frame() is the core: click(), sweep() and resize_after_move() are
 * built from it, while text() runs a NewFrame and Render of its own because the log has to open
 * and close around the body. Lookups such as window(), popups() and background() read the state
 * that the latest frame left in the context.
 */
#include "tests/support/gui_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pc/fonts/install.h"

namespace morvek_test {

GuiHarness::GuiHarness(float width, float height, Fonts fonts) : context_(ImGui::CreateContext()) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = context_->IO;
    if (fonts == kProgramFonts) morvek_pc::fonts::install(*context_, 1.0f);
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60;
    io.IniFilename = nullptr;
    // Asking for the pixels builds the atlas, which NewFrame() needs; the pixels themselves are
    // not used.
    if (fonts == kDefaultFont) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    // CreateContext() makes the new context current when there was none, so `before` may be the
    // new context itself; the state to go back to is then "none".
    ImGui::SetCurrentContext(before == context_ ? nullptr : before);
}

GuiHarness::~GuiHarness() { ImGui::DestroyContext(context_); }

void GuiHarness::frame(const Body& body, ImVec2 mouse, bool down) {
    ImGui::SetCurrentContext(context_);
    io().MousePos = mouse;
    io().MouseDown[0] = down;
    ImGui::NewFrame();
    body();
    EXPECT_EQ(ImGui::GetCurrentContext(), context_) << "the caller's context is put back";
    // Selected again so that Render() ends this context's frame even after a body that left
    // another one current.
    ImGui::SetCurrentContext(context_);
    ImGui::Render();
}

void GuiHarness::click(ImVec2 at, const Body& body) {
    // The first frame, button up, lets the widget become hovered before the press; an ordinary
    // button reports its click on the release in the third.
    for (const bool down : {false, true, false}) frame(body, at, down);
}

ImGuiWindow* GuiHarness::window(const char* name) {
    ImGui::SetCurrentContext(context_);
    return ImGui::FindWindowByName(name);
}

std::vector<ImGuiWindow*> GuiHarness::children(const ImGuiWindow* parent) {
    std::vector<ImGuiWindow*> out;
    // The flag test matters because a popup has a ParentWindow too without being a child window.
    for (ImGuiWindow* w : context_->Windows)
        if (w->ParentWindow == parent && (w->Flags & ImGuiWindowFlags_ChildWindow) && w != parent) out.push_back(w);
    return out;
}

std::vector<ImGuiWindow*> GuiHarness::popups() {
    std::vector<ImGuiWindow*> out;
    // An entry's window is null for a popup that was opened but not yet begun.
    for (const ImGuiPopupData& p : context_->OpenPopupStack) out.push_back(p.Window);
    return out;
}

GuiHarness::Sweep GuiHarness::sweep(const char* window_name, const Body& body) {
    for (int i = 0; i < 3; ++i) frame(body);  // a new window fits its contents first
    const ImGuiWindow* w = window(window_name);
    Sweep out;
    if (!w) return out;
    const float right = std::min(w->Pos.x + w->Size.x, io().DisplaySize.x);
    const float bottom = std::min(w->Pos.y + w->Size.y, io().DisplaySize.y);
    // Probes a grid, 8 pixels across and 4 down, starting one pixel inside the window and clipped
    // to the display. A window at (100, 50) is probed at (101, 51), (109, 51) and so on, then at y
    // = 55. A widget that falls between the probes is not found.
    for (float y = std::max(w->Pos.y, 0.0f) + 1; y < bottom; y += 4) {
        for (float x = std::max(w->Pos.x, 0.0f) + 1; x < right; x += 8) {
            frame(body, ImVec2(x, y));
            // emplace() keeps the first entry for an id, so `at` is the topmost, then leftmost,
            // probe that hit the widget.
            if (context_->HoveredId != 0)
                out.emplace(context_->HoveredId, Item{ImVec2(x, y), !context_->HoveredIdDisabled});
        }
    }
    // A last frame with the mouse away, so that no widget stays hovered for the caller.
    frame(body);
    return out;
}

void GuiHarness::resize_after_move(const char* title, ImVec2 moved, const Body& body,
                                   const std::vector<ImVec2>& screens, const Placed& placed) {
    frame(body);
    make_current();
    ImGui::SetWindowPos(title, moved);
    ImGui::SetCurrentContext(nullptr);
    frame(body);
    const ImGuiWindow* shown = window(title);
    ASSERT_NE(shown, nullptr) << title;
    EXPECT_EQ(shown->Pos.x, moved.x) << title << " was moved";
    EXPECT_EQ(shown->Pos.y, moved.y) << title << " was moved";
    for (const ImVec2 screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
        io().DisplaySize = screen;
        // Two frames, so that a position worked out from the previous frame's size has settled
        // before the checks.
        frame(body);
        frame(body);
        ASSERT_EQ(shown, window(title));
        EXPECT_GE(shown->Pos.x, 0);
        EXPECT_GE(shown->Pos.y, 0);
        EXPECT_LE(shown->Pos.x + shown->Size.x, screen.x);
        placed(*shown, screen);
    }
}

std::string GuiHarness::text(const Body& body) {
    ImGui::SetCurrentContext(context_);
    std::string out;
    io().SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
    io().ClipboardUserData = &out;
    io().MousePos = kNoMouse;
    io().MouseDown[0] = false;
    ImGui::NewFrame();
    ImGui::LogToClipboard();
    body();
    ImGui::SetCurrentContext(context_);
    // Finishing the log calls the clipboard function above, which fills `out`; it has to come
    // before Render() ends the frame.
    ImGui::LogFinish();
    ImGui::Render();
    io().SetClipboardTextFn = nullptr;
    // The log's blank lines follow the layout's vertical gaps.
    std::string lines;
    // "a\n\nb" becomes "a\nb\n": the empty line is skipped, and a last line without a newline gets
    // one.
    for (size_t at = 0; at < out.size();) {
        const size_t end = std::min(out.find('\n', at), out.size());
        if (end > at) lines += out.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return lines;
}

std::vector<GuiHarness::Command> GuiHarness::background() {
    ImGui::SetCurrentContext(context_);
    return commands(*ImGui::GetBackgroundDrawList());
}

std::vector<GuiHarness::Command> GuiHarness::commands(const ImDrawList& list) {
    std::vector<Command> out;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        // A command without elements draws nothing, but one with a callback is kept, with no
        // quads.
        if (cmd.ElemCount == 0 && !cmd.UserCallback) continue;
        Command command{cmd.ClipRect, {}};
        // Quads are two triangles over four corners.
        for (unsigned i = 0; i + 6 <= cmd.ElemCount; i += 6) {
            // Starts inside out, so that the first vertex sets both corners.
            Quad quad{ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX), 0};
            for (unsigned k = 0; k < 6; ++k) {
                const ImDrawVert& v = list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + i + k)])];
                quad.min = ImVec2(std::min(quad.min.x, v.pos.x), std::min(quad.min.y, v.pos.y));
                quad.max = ImVec2(std::max(quad.max.x, v.pos.x), std::max(quad.max.y, v.pos.y));
                if (k == 0) quad.color = v.col;
            }
            command.quads.push_back(quad);
        }
        out.push_back(std::move(command));
    }
    return out;
}

int GuiHarness::background_vertices() {
    ImGui::SetCurrentContext(context_);
    return ImGui::GetBackgroundDrawList()->VtxBuffer.Size;
}

}  // namespace morvek_test
