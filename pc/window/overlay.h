// The GUI host of the main window: the Dear ImGui context over the game,
// its SDL input and its painter. Every window event reaches it before the
// shell; it says whether the GUI took the event, whether the pointer is over
// the GUI and whether a text field wants the keyboard. One `update` a frame
// lays out every in-game window and returns what the user asked for; the
// game view paints the result over the scene with `draw`.
//
// ImGui 1.86 has no input events of its own: its SDL back end writes key
// state, text and buttons straight into the context while it processes an
// event. So events are queued as they come and fed to the back end at the
// start of the next frame, after the keyboard filter has taken out what play
// keys would otherwise do to a focused widget; a key release always passes,
// so no key stays down inside ImGui. A key pressed and released between two
// frames would leave no trace in that state, so its release waits for the
// next frame: every press is seen by one frame, at any frame rate. The pointer position is taken from the
// queued motion events, so a frame depends only on what was fed to it.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/result.h"
#include "pc/demo/overlay.h"
#include "pc/gpu/gpu.h"
#include "pc/level_editor/command.h"
#include "pc/morvek2/menu.h"
#include "pc/morvek2/menu/launcher.h"
#include "pc/randomizer/menu.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/size.h"
#include "pc/settings/overlay.h"
#include "pc/window/platform.h"

union SDL_Event;
struct SDL_Window;

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::randomizer::generate {
struct Plan;
struct Run;
}
namespace morvek_pc::controls {
class Controls;
}
namespace morvek_pc::touch {
struct Overlay;
}
namespace morvek_pc::trial {
struct Editor;
}
namespace morvek_pc::level_editor {
struct Editor;
}
namespace morvek_pc::demo {
struct Player;
}
namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::debug::overlay {
struct Label;
}
namespace morvek_pc::fonts {
struct Text;
}
namespace morvek_pc::frontend {
class Frontend;
}
namespace morvek_pc::campaign {
struct Campaign;
enum class Command : uint8_t;
}
namespace morvek_pc::performance {
struct Performance;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::settings::library {
class Manager;
}
namespace morvek_pc::settings::menu {
struct Menu;
}
namespace morvek_pc::session {
struct Options;
}
namespace morvek_pc::window::benchmark {
struct Benchmarks;
}
namespace morvek_pc::visuals::appearance::picker {
struct State;
}

namespace morvek_pc::window::overlay {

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

// The frame's views of the other subsystems, by value for one update; an
// absent member is null or none.
struct Extras {
    struct Randomizer {
        randomizer::menu::Editor* editor = nullptr;
        const randomizer::generate::Run* run = nullptr;  // the run in progress, if any
        const randomizer::generate::Plan* plan = nullptr;
        bool persist = true;
        bool tools = false;  // the tools strip is asked for
        std::optional<randomizer::Catalog> catalog;  // while the editor is open with the library loaded
    };
    struct Touch {
        touch::Overlay* overlay = nullptr;
        uint8_t mode = 0;
        bool hide = false;
        bool camera = false;
    };
    struct Studio {
        level_editor::Editor* editor = nullptr;
        const morvek_assets::game::GameAssets* disc = nullptr;
    };
    struct Trial {
        trial::Editor* editor = nullptr;
        const morvek_assets::game::GameAssets* disc = nullptr;
        const morvek_core::game::Game* game = nullptr;
    };
    struct Frontend {
        frontend::Frontend* frontend = nullptr;
        campaign::Campaign* host = nullptr;
    };

    std::optional<double> export_time;  // seconds: the exported frame's number ÷ 60
    std::optional<Randomizer> randomizer;
    visuals::appearance::picker::State* settings_extra = nullptr;
    std::optional<Touch> touch;
    std::span<const debug::overlay::Label> labels;
    std::span<const fonts::Text> text;
    performance::Performance* performance = nullptr;
    std::optional<Studio> studio;
    std::optional<Trial> trial;
    benchmark::Benchmarks* benchmarks = nullptr;
    settings::library::Manager* presets = nullptr;
    controls::Controls* controls = nullptr;
    ::morvek_pc::morvek2::menu::Menu* morvek2_menu = nullptr;
    // What the quick launcher reads of the shell; present while it is open.
    std::optional<::morvek_pc::morvek2::menu::launcher::Shell> launcher;
    // The shell's current notice, drawn over everything while the settings
    // window (which has a notice line of its own) is closed; empty for none.
    std::string notice;
    demo::Player* demo = nullptr;
    std::optional<Frontend> frontend;
};

// The current settings and the small shared values the settings window
// reads.
struct Record {
    const settings::Settings* settings = nullptr;
    const debug::Debug* debug = nullptr;
    bool paused = false;
    uint64_t scene_lights = 0;  // the dynamic lights of the drawn scene
};

// What the user asked for in one update; empty when nothing was asked.
struct Outcome {
    std::optional<randomizer::menu::Event> randomizer_event;
    std::optional<demo::overlay::Action> demo_action;
    std::vector<settings::overlay::Edit> edits;  // in the order made
    std::optional<::morvek_pc::morvek2::menu::Action> menu_action;
    std::optional<level_editor::Command> studio_command;
    bool benchmark_cancelled = false;
    std::optional<uint8_t> trial_action;
    std::optional<campaign::Command> frontend_action;
};

// What `event` says of one window event.
struct Response {
    bool consumed = false;
    bool repaint = false;
};

// What the layout reads besides the extras.
struct Frame {
    bool hide_text = false;
    settings::menu::Menu& settings_window;
    const Record& record;
    bool gpu_timing = false;  // the renderer times its passes on the GPU
    std::span<const uint32_t> samples = {};  // the multisample counts the GPU offers
};
using Layout = std::function<void(ImGuiContext&, const Frame&, Extras&, Outcome&)>;

// The SDL back end's window and the events queued since the last frame.
struct Input {
    SDL_Window* window = nullptr;
    std::vector<SDL_Event> queue;
    // Key events of the last frame's feed that wait for this one: a release
    // whose press came in the same frame, and what followed of that key.
    std::vector<SDL_Event> held_back;
    ImVec2 pointer{-FLT_MAX, -FLT_MAX};  // window units; none outside
    bool text_input = false;             // SDL's text input is on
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

    // One frame of GUI with the in-game layout (or another through
    // `layout`, with the same inputs).
    Outcome update(SDL_Window* window, renderer::Renderer& renderer, settings::menu::Menu& settings_window,
                   const Record& record, Extras extras, const Layout& layout = {});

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
    void end_frame(renderer::Renderer& renderer);
    void platform_output();

    renderer::overlay::TextureChanges changes_;  // this frame's, so far
    renderer::overlay::Gallery gallery_;         // what the frame's GUI reaches of them
    bool export_fonts_ = false;                  // the atlas is rasterised for export
    ImGuiContext* caller_ = nullptr;             // current before `custom`
};

// The keyboard filter's question: does every key and text event reach the
// GUI this frame?
bool keys_reach_gui(bool text_field, const settings::menu::Menu& settings_window, const Extras& extras);

}  // namespace morvek_pc::window::overlay
