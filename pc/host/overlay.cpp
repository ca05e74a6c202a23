// The GUI host: construction, events, one frame and its end.
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>

#include "backends/imgui_impl_sdl.h"
#include "pc/fonts/install.h"
#include "pc/frontend/gpu.h"
#include "pc/host/overlay.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::host::overlay {

namespace {

// Makes the overlay's context current for a scope and puts the caller's
// back, so other contexts (a second window's, a test's) are left alone.
class Current {
public:
    explicit Current(ImGuiContext* context) : before_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(context); }
    ~Current() { ImGui::SetCurrentContext(before_); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    ImGuiContext* before_;
};

bool pointer_event(uint32_t type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
           type == SDL_MOUSEWHEEL;
}
// ImGui's key table is indexed by SDL's scancodes.
constexpr int kScancodes = int(sizeof(ImGuiIO::KeysDown) / sizeof(bool));
static_assert(kScancodes >= SDL_NUM_SCANCODES);
// SDL numbers its buttons from 1 (left) up to its extra buttons.
constexpr size_t kMouseButtons = 8;

void modifiers(ImGuiIO& io, uint16_t held) {
    io.KeyCtrl = (held & KMOD_CTRL) != 0;
    io.KeyShift = (held & KMOD_SHIFT) != 0;
    io.KeyAlt = (held & KMOD_ALT) != 0;
    io.KeySuper = (held & KMOD_GUI) != 0;
}

// The modifiers as the GUI reads them: either side, no lock keys.
uint8_t held(uint16_t mod) {
    return uint8_t(((mod & KMOD_CTRL) != 0) | ((mod & KMOD_SHIFT) != 0) << 1 | ((mod & KMOD_ALT) != 0) << 2 |
                   ((mod & KMOD_GUI) != 0) << 3);
}

uint8_t held(const ImGuiIO& io) {
    return uint8_t(io.KeyCtrl | io.KeyShift << 1 | io.KeyAlt << 2 | io.KeySuper << 3);
}

// The GUI's number of an SDL button, as its SDL back end reads them.
std::optional<int> gui_button(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return ImGuiMouseButton_Left;
        case SDL_BUTTON_RIGHT: return ImGuiMouseButton_Right;
        case SDL_BUTTON_MIDDLE: return ImGuiMouseButton_Middle;
        default: return std::nullopt;
    }
}

bool modifier_key(int code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

bool key_event(uint32_t type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT || type == SDL_TEXTEDITING;
}

// Physical pixels per window unit (1 on X11).
float window_scale(SDL_Window* window) {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (w <= 0 || dw <= 0) return 1.0f;
    return float(dw) / float(w);
}

bool same_commands(const ImVector<ImDrawCmd>& a, const ImVector<ImDrawCmd>& b) {
    if (a.Size != b.Size) return false;
    for (int i = 0; i < a.Size; ++i) {
        const ImDrawCmd& x = a[i];
        const ImDrawCmd& y = b[i];
        if (std::memcmp(&x.ClipRect, &y.ClipRect, sizeof(x.ClipRect)) != 0 || x.TextureId != y.TextureId ||
            x.VtxOffset != y.VtxOffset || x.IdxOffset != y.IdxOffset || x.ElemCount != y.ElemCount ||
            x.UserCallback != y.UserCallback || x.UserCallbackData != y.UserCallbackData)
            return false;
    }
    return true;
}

template <class T>
bool same_bytes(const ImVector<T>& a, const ImVector<T>& b) {
    return a.Size == b.Size && (a.Size == 0 || std::memcmp(a.Data, b.Data, size_t(a.Size) * sizeof(T)) == 0);
}

// The new frame's lists equal the kept copy byte for byte.
bool same_lists(const ImDrawData& shapes, const Primitives& kept) {
    if (size_t(shapes.CmdListsCount) != kept.lists.size()) return false;
    if (std::memcmp(&shapes.DisplayPos, &kept.data.DisplayPos, sizeof(ImVec2)) != 0 ||
        std::memcmp(&shapes.DisplaySize, &kept.data.DisplaySize, sizeof(ImVec2)) != 0)
        return false;
    for (int l = 0; l < shapes.CmdListsCount; ++l) {
        const ImDrawList& a = *shapes.CmdLists[l];
        const ImDrawList& b = *kept.lists[size_t(l)];
        if (a.Flags != b.Flags || !same_commands(a.CmdBuffer, b.CmdBuffer) || !same_bytes(a.IdxBuffer, b.IdxBuffer) ||
            !same_bytes(a.VtxBuffer, b.VtxBuffer))
            return false;
    }
    return true;
}

}  // namespace

void Primitives::Free::operator()(ImDrawList* list) const { IM_DELETE(list); }

void ContextFree::operator()(ImGuiContext* context) const { ImGui::DestroyContext(context); }

Result<Overlay> Overlay::create(SDL_Window* window, renderer::Renderer& renderer, gpu::TextureFormat format) {
    Overlay o;
    o.context.reset(ImGui::CreateContext());
    Current current(o.context.get());
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // window positions live as long as the context
    io.LogFilename = nullptr;
    fonts::install(*o.context, 1.0f);
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_Text] = ImGui::ColorConvertU32ToFloat4(kTextColor);
    style.Colors[ImGuiCol_WindowBg] = ImGui::ColorConvertU32ToFloat4(kWindowColor);
    style.FramePadding.y = (kInteractiveHeight - fonts::kPointSize) / 2;
    // Keyboard navigation stays off: play keys never move a GUI focus.
    if (!ImGui_ImplSDL2_InitForOpenGL(window, nullptr)) return morvek_assets::fail("The GUI's SDL input could not start");
    o.input.window = window;
    o.painter = renderer::overlay::Painter::create(renderer.device);
    if (!o.painter) return morvek_assets::fail("The GUI needs an OpenGL device to paint");
    o.painter->resources().insert(frontend::gpu::TargetFormat{format});
    // The atlas texture was made with the painter.
    return o;
}

Overlay::~Overlay() {
    if (!context) return;
    ImGuiContext* const destroyed = context.get();
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(destroyed);
    painter.reset();  // its back end lives in the context
    if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
    if (input.text_input) SDL_StopTextInput();
    primitives = {};
    context.reset();
    // Never the freed context back as the current one: every later GUI
    // allocation counts itself in the current context.
    ImGui::SetCurrentContext(before == destroyed ? nullptr : before);
}

Response Overlay::event(SDL_Window* window, const platform::WindowEvent& event) {
    // A modifier change comes from the key event it precedes: one copy.
    if (!event.sdl || std::holds_alternative<platform::event::ModifiersChanged>(event.kind)) return {};
    return this->event(window, *event.sdl);
}

Response Overlay::event(SDL_Window* window, const SDL_Event& event) {
    (void)window;
    input.queue.push_back(event);
    const ImGuiIO& io = context->IO;
    const bool consumed = (pointer_event(event.type) && io.WantCaptureMouse) ||
                          (key_event(event.type) && io.WantTextInput);
    return {consumed, true};
}

void Overlay::hand_over_keys() { input.games = input.queue.size(); }

bool Overlay::pointer_over_ui() const { return context->IO.WantCaptureMouse; }

bool Overlay::editing() const { return context->IO.WantTextInput; }

bool Overlay::close_popup() {
    Current current(context.get());
    ImGuiContext& g = *context;
    if (g.OpenPopupStack.Size == 0) return false;
    const ImGuiPopupData& top = g.OpenPopupStack.back();
    if (top.Window && (top.Window->Flags & ImGuiWindowFlags_Modal)) return false;
    ImGui::ClosePopupToLevel(g.OpenPopupStack.Size - 1, true);
    return true;
}

void Overlay::live_screen(SDL_Window* window, const renderer::Size& size) {
    ImGuiIO& io = context->IO;
    const float scale = window_scale(window);
    io.DisplaySize = ImVec2(float(size.width) / scale, float(size.height) / scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
}

void Overlay::mark_double_clicks(ImGuiIO& io) {
    for (size_t b = 0; b < input.double_clicked.size(); ++b) {
        if (!std::exchange(input.double_clicked[b], false) || !io.MouseClicked[b]) continue;
        io.MouseDoubleClicked[b] = true;
        io.MouseClickedCount[b] = std::max<ImU16>(io.MouseClickedCount[b], 2);
        io.MouseClickedLastCount[b] = io.MouseClickedCount[b];
    }
}

void Overlay::feed(bool filtered) {
    ImGuiIO& io = context->IO;
    // The releases held back by the last frame come first, in their order.
    std::vector<SDL_Event> events = std::exchange(input.held_back, {});
    const size_t games_begin = events.size(), games_end = games_begin + std::exchange(input.games, 0);
    events.insert(events.end(), input.queue.begin(), input.queue.end());
    input.queue.clear();
    std::bitset<kScancodes> pressed, holding;
    // The GUI reads a mouse button once a frame, as down or up, so each
    // button changes at most once a frame: a quick click's release, and a
    // second click after it, wait for the frames after.
    std::bitset<kMouseButtons> button_changed, button_holding;
    // A frame reads its keys as a set, so it takes them only as far as that
    // set tells what happened, and from there every key and text event waits
    // for the next frame, in order. It has one set of modifiers, those its
    // first press or click was made with: a key event made with others waits
    // (a quick Shift+F10 whose Shift went up before the F10 keeps its Shift,
    // and a Shift pressed after a plain F10 does not make one). It reads the
    // text typed before its key presses, and one press that typed nothing: a
    // field takes its text before its keys and one editing key a frame, and
    // a shortcut read with another key pressed after it would act out of
    // order.
    std::optional<uint8_t> pressed_with;
    bool command_pressed = false;
    bool cut = false;
    for (size_t i = 0; i < events.size(); ++i) {
        const SDL_Event& e = events[i];
        const bool typed = e.type == SDL_KEYDOWN || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING;
        if (typed && i >= games_begin && i < games_end) {
            if (e.type == SDL_KEYDOWN) modifiers(io, e.key.keysym.mod);
            continue;
        }
        const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
        const int code = key ? int(e.key.keysym.scancode) : -1;
        if (key && (code < 0 || code >= kScancodes)) continue;
        if (cut && (typed || key)) {
            input.held_back.push_back(e);
            continue;
        }
        const bool press = e.type == SDL_KEYDOWN && !e.key.repeat && !modifier_key(code);
        const bool text = e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING;
        if ((key && pressed_with && held(e.key.keysym.mod) != *pressed_with) || (command_pressed && (press || text))) {
            cut = true;
            input.held_back.push_back(e);
            continue;
        }
        // A key released in the frame that pressed it is released in the
        // next, so the frame sees the press; what follows of that key waits
        // with it.
        if (key && (holding[size_t(code)] || (e.type == SDL_KEYUP && pressed[size_t(code)]))) {
            holding.set(size_t(code));
            input.held_back.push_back(e);
            continue;
        }
        if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button < kMouseButtons) {
            const size_t button = e.button.button;
            if (button_holding[button] || button_changed[button]) {
                button_holding.set(button);
                input.held_back.push_back(e);
                continue;
            }
            button_changed.set(button);
            // A click is read with the modifiers it was made with, as a key is
            // (a quick Ctrl+click types a slider's value).
            if (e.type == SDL_MOUSEBUTTONDOWN && !pressed_with) pressed_with = held(io);
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.clicks >= 2)
                if (const std::optional<int> gui = gui_button(e.button.button))
                    input.double_clicked[size_t(*gui)] = true;
        }
        if (filtered && (e.type == SDL_KEYDOWN || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING)) {
            // The key stays the game's, but a modifier it holds down still
            // counts for the pointer (a Ctrl+click types a slider's value).
            if (e.type == SDL_KEYDOWN) modifiers(io, e.key.keysym.mod);
            continue;
        }
        if (key) {
            // The event's own modifiers: SDL's state is the latest one, and a
            // quick Ctrl+Z is over by the time the frame reads it.
            io.KeysDown[code] = e.type == SDL_KEYDOWN;
            modifiers(io, e.key.keysym.mod);
            if (e.type == SDL_KEYDOWN && !e.key.repeat) pressed.set(size_t(code));
            if (press) {
                if (!pressed_with) pressed_with = held(e.key.keysym.mod);
                if (i + 1 == events.size() || events[i + 1].type != SDL_TEXTINPUT) command_pressed = true;
            }
            continue;
        }
        // The GUI reads a button at the frame's one pointer, so once a
        // button changed the pointer stays for the rest of the frame: a move
        // after a quick click, in a slow frame, would carry it off its item.
        const bool moved = e.type == SDL_MOUSEMOTION ||
                           (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE);
        if (moved && button_changed.any()) {
            input.held_back.push_back(e);
            continue;
        }
        if (e.type == SDL_MOUSEMOTION)
            input.pointer = ImVec2(float(e.motion.x), float(e.motion.y));
        else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE)
            input.pointer = ImVec2(-FLT_MAX, -FLT_MAX);
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    // A press this frame is a press even when the key was already down to
    // the GUI (released and pressed again since the last frame): the frame
    // starts its time held from zero.
    for (int code = 0; code < kScancodes; ++code)
        if (pressed[size_t(code)]) io.KeysDownDuration[code] = -1.0f;
}

void Overlay::frame(SDL_Window* window, renderer::Renderer& renderer, const Feed& feed_with,
                    const std::function<void(ImGuiContext&)>& layout) {
    Current current(context.get());
    ImGuiContext& g = *context;
    ImGuiIO& io = g.IO;
    if (feed_with.export_time) {
        if (!export_fonts_) {
            fonts::install(g, kExportScale);
            changes_.fonts = true;
            export_fonts_ = true;
        }
        input.queue.clear();  // nothing of the real window plays a part
        input.games = 0;
        input.held_back.clear();
        input.double_clicked = {};
        io.ClearInputKeys();
        io.ClearInputCharacters();
        for (bool& down : io.MouseDown) down = false;
        io.MouseWheel = io.MouseWheelH = 0;
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        io.DisplaySize = ImVec2(kExportPoints[0], kExportPoints[1]);
        io.DisplayFramebufferScale = ImVec2(kExportScale, kExportScale);
        io.DeltaTime = kExportStep;
        io.ConfigInputTextCursorBlink = false;
        g.Time = *feed_with.export_time - double(kExportStep);  // NewFrame adds the step
        if (io.AppFocusLost) io.AddFocusEvent(true);
    } else {
        feed(feed_with.filtered);
        ImGui_ImplSDL2_NewFrame();
        io.MousePos = input.pointer;
        live_screen(window, renderer.size);
    }
    if (feed_with.keyboard_navigation)
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    else
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    // One pass: ImGui runs no extra ones.
    gallery_ = {&changes_, painter ? &*painter : nullptr};
    io.UserData = &gallery_;
    ImGui::NewFrame();
    mark_double_clicks(io);
    layout(g);
    end_frame(renderer);
    io.UserData = nullptr;
}

void Overlay::begin_custom(SDL_Window* window, renderer::Renderer& renderer) {
    caller_ = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context.get());
    feed(false);
    ImGui_ImplSDL2_NewFrame();
    context->IO.MousePos = input.pointer;
    live_screen(window, renderer.size);
    ImGui::NewFrame();
    mark_double_clicks(context->IO);
}

void Overlay::end_custom(renderer::Renderer& renderer) {
    end_frame(renderer);
    ImGui::SetCurrentContext(caller_);
}

void Overlay::end_frame(renderer::Renderer& renderer) {
    ImGui::SetCurrentContext(context.get());
    ImGui::Render();
    platform_output();
    const ImGuiIO& io = context->IO;
    renderer::overlay::TextureChanges changes = std::move(changes_);
    changes_ = {};
    finish_output(renderer, ImGui::GetDrawData(), io.DisplayFramebufferScale.x, changes);
}

void Overlay::platform_output() {
    ImGuiContext& g = *context;
    // The cursor is the back end's, at its next frame; the clipboard goes
    // through its callbacks at once. Here: SDL's text input and the place
    // of the composition window.
    const bool want = g.IO.WantTextInput || g.WantTextInputNextFrame == 1;
    if (want != input.text_input) {
        if (want)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        input.text_input = want;
    }
    if (want && g.PlatformImePos.x != FLT_MAX) {
        SDL_Rect area{int(g.PlatformImePos.x), int(g.PlatformImePos.y), 1, int(fonts::kPointSize)};
        SDL_SetTextInputRect(&area);
    }
}

void Overlay::finish_output(renderer::Renderer& renderer, const ImDrawData* shapes_data, float ppp,
                            const renderer::overlay::TextureChanges& changes) {
    static const ImDrawData kNone;
    const ImDrawData& data = shapes_data ? *shapes_data : kNone;
    const std::array<uint32_t, 2> surface{renderer.size.width, renderer.size.height};
    // NaN never equals itself.
    const bool unchanged = same_lists(data, primitives) && surface == size_in_pixels && pixels_per_point == ppp &&
                           !changes.fonts && changes.set.empty();
    if (!unchanged) {
        shapes.clear();
        for (int l = 0; l < data.CmdListsCount; ++l) shapes.push_back(data.CmdLists[l]);
        Primitives copy;
        for (int l = 0; l < data.CmdListsCount; ++l) {
            copy.lists.emplace_back(data.CmdLists[l]->CloneOutput());
            copy.pointers.push_back(copy.lists.back().get());
        }
        copy.data.Valid = true;
        copy.data.CmdListsCount = data.CmdListsCount;
        copy.data.TotalIdxCount = data.TotalIdxCount;
        copy.data.TotalVtxCount = data.TotalVtxCount;
        copy.data.CmdLists = copy.pointers.data();
        copy.data.DisplayPos = data.DisplayPos;
        copy.data.DisplaySize = data.DisplaySize;
        copy.data.FramebufferScale = data.FramebufferScale;
        primitives = std::move(copy);
        primitives.data.CmdLists = primitives.pointers.data();
        size_in_pixels = surface;
    }
    pixels_per_point = ppp;
    // Whether or not the frame changed.
    Current current(context.get());
    renderer.update_overlay_textures(*painter, pending_frees, changes);
}

void Overlay::draw(renderer::Renderer& renderer, const gpu::TextureView& target) {
    if (primitives.empty()) return;
    Current current(context.get());
    renderer.draw_overlay(target, *painter, &primitives.data,
                          {size_in_pixels[0], size_in_pixels[1], pixels_per_point});
}

void Overlay::set_image(renderer::overlay::TextureId id, renderer::overlay::Image image) {
    changes_.set.emplace_back(id, std::move(image));
}

void Overlay::release_image(renderer::overlay::TextureId id) { changes_.free.push_back(id); }

}  // namespace morvek_pc::host::overlay
