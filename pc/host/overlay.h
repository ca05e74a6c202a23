// The GUI host both windows share: a Dear ImGui context over the game, its
// SDL input and its painter. Every window event reaches it before the shell;
// it says whether the GUI took the event, whether the pointer is over the
// GUI and whether a text field wants the keyboard. One frame a redraw runs
// a caller's layout; the window paints the result over the scene with
// `draw`.
//
// ImGui 1.86 has no input events of its own: its SDL back end writes key
// state, text and buttons straight into the context while it processes an
// event. So events are queued as they come and fed to the back end at the
// start of the next frame, after the keyboard filter has taken out what play
// keys would otherwise do to a focused widget; a key release always passes,
// so no key stays down inside ImGui. A key pressed and released between two
// frames would leave no trace in that state, so its release waits for the
// next frame: every press is seen by one frame, at any frame rate, with
// the modifiers it was made with. The pointer position is taken from the
// queued motion events, so a frame depends only on what was fed to it.
#pragma once

#include <imgui.h>

#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <SDL.h>

#include "assets/result.h"
#include "pc/gpu/gpu.h"
#include "pc/host/platform.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/size.h"

namespace morvek_pc::renderer {
struct Renderer;
}

namespace morvek_pc::host::overlay {

using morvek_assets::Result;

// The interactive height of buttons and fields, in points.
inline constexpr float kInteractiveHeight = 22.0f;
// The width windows give sliders (SetNextItemWidth), in points; ImGui 1.86
// keeps no such style value.
inline constexpr float kSliderWidth = 100.0f;
inline constexpr ImU32 kTextColor = IM_COL32(222, 229, 238, 255);
inline constexpr ImU32 kWindowColor = IM_COL32(23, 27, 33, 255);
// An exported frame: 1280 × 720 points at 3 pixels a point (3840 × 2160),
// one 1/60 s step, whatever the real window is.
inline constexpr std::array<float, 2> kExportPoints{1280.0f, 720.0f};
inline constexpr float kExportScale = 3.0f;
inline constexpr float kExportStep = 1.0f / 60.0f;

// What `event` says of one window event.
struct Response {
    bool consumed = false;
    bool repaint = false;
};

// How one frame is fed.
struct Feed {
    bool filtered = false;              // play keys stay the game's
    std::optional<double> export_time;  // seconds: an exported frame's number ÷ 60
    // Tab and the arrows move a drawn focus over the widgets, Space and
    // Enter work the focused one: for a window with no row cursor of its own.
    bool keyboard_navigation = false;
};

// The SDL back end's window and the events queued since the last frame.
struct Input {
    SDL_Window* window = nullptr;
    std::vector<SDL_Event> queue;
    // Key events of the last frame's feed that wait for this one: a release
    // whose press came in the same frame, and what followed of that key.
    std::vector<SDL_Event> held_back;
    // The first events of `queue` whose key presses the game acted on.
    size_t games = 0;
    ImVec2 pointer{-FLT_MAX, -FLT_MAX};  // window units; none outside
    bool text_input = false;             // SDL's text input is on
    // The GUI buttons whose press fed this frame was SDL's second click:
    // the GUI's own timing misses a double-click that slow frames spread
    // over several of them.
    std::array<bool, ImGuiMouseButton_COUNT> double_clicked{};
};

// An owned copy of a frame's draw lists and the draw data over it.
struct Primitives {
    struct Free {
        void operator()(ImDrawList* list) const;
    };
    std::vector<std::unique_ptr<ImDrawList, Free>> lists;
    std::vector<ImDrawList*> pointers;  // what `data` points at
    ImDrawData data;

    bool empty() const { return lists.empty(); }
};

struct ContextFree {
    void operator()(ImGuiContext* context) const;
};

class Overlay {
public:
    // The host for a window whose surface the renderer draws in `format`;
    // fails on a device without GL, which has no painter.
    static Result<Overlay> create(SDL_Window* window, renderer::Renderer& renderer, gpu::TextureFormat format);
    Overlay(Overlay&&) noexcept = default;
    Overlay& operator=(Overlay&&) = delete;
    ~Overlay();

    // Queues the window event for the next frame; consumed when the last
    // frame's GUI wanted it (pointer events over the GUI, key and text
    // events while a field is active).
    Response event(SDL_Window* window, const platform::WindowEvent& event);
    Response event(SDL_Window* window, const SDL_Event& event);
    bool pointer_over_ui() const;
    // A text field is active (not merely a modal window open).
    bool editing() const;
    // Closes the topmost open popup unless it is a modal; whether one was
    // closed.
    bool close_popup();
    // The key presses queued so far were the game's: the next frame leaves
    // them out even when its keys reach the GUI (the Escape that ends a
    // playtest is not the editor's Escape too).
    void hand_over_keys();

    // One frame of GUI through `layout`, with the GUI images it sets going
    // with this frame's changes: the window's events of the last frame fed
    // (key and text events held back when `feed.filtered`), or an exported
    // frame's fixed screen and step with nothing of the real window.
    void frame(SDL_Window* window, renderer::Renderer& renderer, const Feed& feed,
               const std::function<void(ImGuiContext&)>& layout);

    // One frame with a caller's layout: no text hiding, export mode or
    // keyboard filter.
    template <class Body>
    void custom(SDL_Window* window, renderer::Renderer& renderer, Body&& layout) {
        begin_custom(window, renderer);
        layout(*context);
        end_custom(renderer);
    }

    // Paints `primitives` over the target; nothing without them.
    void draw(renderer::Renderer& renderer, const gpu::TextureView& target);
    // The common end of a frame: keeps the copy when nothing changed, then
    // the texture update.
    void finish_output(renderer::Renderer& renderer, const ImDrawData* shapes, float pixels_per_point,
                       const renderer::overlay::TextureChanges& changes);

    // An image for the GUI, uploaded with this frame's texture changes.
    void set_image(renderer::overlay::TextureId id, renderer::overlay::Image image);
    // Freed one frame after the frame that releases it.
    void release_image(renderer::overlay::TextureId id);

    Input input;
    std::optional<renderer::overlay::Painter> painter;
    Primitives primitives;
    std::vector<const ImDrawList*> shapes;  // the context's lists of the last frame
    std::vector<renderer::overlay::TextureId> pending_frees;
    std::unique_ptr<ImGuiContext, ContextFree> context;
    std::array<uint32_t, 2> size_in_pixels{1, 1};
    float pixels_per_point = 1.0f;
    bool hide_text = false;

private:
    Overlay() = default;
    // Make the context current and put the caller's back.
    void begin_custom(SDL_Window* window, renderer::Renderer& renderer);
    void end_custom(renderer::Renderer& renderer);
    // Lays the screen out from the surface and the window's scale.
    void live_screen(SDL_Window* window, const renderer::Size& size);
    void feed(bool filtered);
    // After the frame's start: the double-clicks `feed` saw.
    void mark_double_clicks(ImGuiIO& io);
    void end_frame(renderer::Renderer& renderer);
    void platform_output();

    renderer::overlay::TextureChanges changes_;  // this frame's, so far
    renderer::overlay::Gallery gallery_;         // what the frame's GUI reaches of them
    bool export_fonts_ = false;                  // the atlas is rasterised for export
    ImGuiContext* caller_ = nullptr;             // current before `custom`
};

}  // namespace morvek_pc::host::overlay
