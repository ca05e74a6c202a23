// The main window's GUI over the host kit's GUI host: one `update` a frame
// lays out every in-game window and returns what the user asked for; the
// game view paints the result over the scene with the host's `draw`.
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
#include "pc/settings_window/overlay.h"
#include "pc/host/overlay.h"
#include "pc/window/host.h"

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
namespace morvek_pc::host::benchmark {
struct Benchmarks;
}
namespace morvek_pc::visuals::appearance::picker {
struct State;
}

namespace morvek_pc::window::overlay {

using morvek_assets::Result;

using ::morvek_pc::host::overlay::ContextFree;
using ::morvek_pc::host::overlay::Feed;
using ::morvek_pc::host::overlay::Input;
using ::morvek_pc::host::overlay::kExportPoints;
using ::morvek_pc::host::overlay::kExportScale;
using ::morvek_pc::host::overlay::kExportStep;
using ::morvek_pc::host::overlay::kInteractiveHeight;
using ::morvek_pc::host::overlay::kSliderWidth;
using ::morvek_pc::host::overlay::kTextColor;
using ::morvek_pc::host::overlay::kWindowColor;
using ::morvek_pc::host::overlay::Overlay;
using ::morvek_pc::host::overlay::Primitives;
using ::morvek_pc::host::overlay::Response;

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

// What the user asked for in one update; empty when nothing was asked. The
// requests, not their outcomes: each is carried out after the pass and its
// refusal returned as a `Status` or `Told`.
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

// What the layout reads besides the extras.
struct Frame {
    bool hide_text = false;
    settings::menu::Menu& settings_window;
    const Record& record;
    bool gpu_timing = false;  // the renderer times its passes on the GPU
    std::span<const uint32_t> samples = {};  // the multisample counts the GPU offers
    bool preparing = false;  // the renderer prepares a change of settings
};
using Layout = std::function<void(ImGuiContext&, const Frame&, Extras&, Outcome&)>;

// One frame of GUI on `overlay` with the in-game layout (or another through
// `layout`, with the same inputs): the keyboard filter and the text hiding
// decided from the extras.
Outcome update(Overlay& overlay, SDL_Window* window, renderer::Renderer& renderer,
               settings::menu::Menu& settings_window, const Record& record, Extras extras, const Layout& layout = {});

// The keyboard filter's question: does every key and text event reach the
// GUI this frame?
bool keys_reach_gui(bool text_field, const settings::menu::Menu& settings_window, const Extras& extras);

}  // namespace morvek_pc::window::overlay
