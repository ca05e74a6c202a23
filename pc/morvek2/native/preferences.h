// The hosted second game's preferences menu.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/result.h"
#include "pc/controls/controls.h"
#include "pc/debug/camera.h"
#include "pc/debug/debug.h"
#include "pc/navigation/navigation.h"
#include "pc/settings/graphics.h"
#include "pc/morvek2/native/benchmark.h"
#include "pc/morvek2/native/tools.h"
#include "pc/randomizer/menu.h"
#include "pc/settings/menu.h"
#include "pc/settings/navigation.h"
#include "pc/settings_window/overlay.h"

struct ImGuiContext;

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::morvek2::native::campaign {
struct Content;
}

namespace morvek_pc::startup {
class Dialogs;
}
namespace morvek_pc::audio::output {
class Output;
}
namespace morvek_pc::renderer::configuration {
struct Context;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::settings::library {
class Manager;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}
namespace morvek_pc::visuals::appearance::picker {
struct State;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::morvek2::native::campaign {
struct Content;
struct Playback;
}
namespace morvek_pc::morvek2::native::presentation {
struct ContentDrawing;
}
namespace morvek_pc::morvek2::native::spawning {
struct Request;
}

namespace morvek_pc::morvek2::native::preferences {

using morvek_assets::Result;
using morvek_assets::Status;

struct Action;  // preferences_action.h

// What the menu's per-frame call borrows from its host.
struct Services {
    const std::vector<settings::menu::Entry>* bodies = nullptr;  // the gallery's appearance choices
    const visuals::appearance::library::Library* gallery = nullptr;
    settings::Settings& settings;
    bool& paused;
    ::morvek_pc::controls::Controls& controls;
    settings::library::Manager& presets;
    std::vector<uint32_t> sample_counts;  // the edge anti-aliasing the GPU supports
    uint64_t scene_lights = 0;            // the dynamic lights of the drawn scene
    ::morvek_pc::visuals::appearance::picker::State* picker = nullptr;  // the gallery's, when one is lent
    // The player's body in gameplay ("morvek2-jp:" and its model's name):
    // the picker's Original card shows it.
    std::optional<std::string> body;
};

// The window state the menu's actions reach: the native window lends its
// own, the main window hosting the second game lends its hosted session's.
struct Host {
    campaign::Playback& playback;
    settings::Settings& settings;
    ::morvek_pc::controls::Controls& controls;
    audio::output::Output* audio = nullptr;
    const visuals::appearance::library::Library* gallery = nullptr;
    bool& paused;
};

// The menu's pad command, consumed by the next `show`.
struct PendingInput {
    enum class Kind : uint8_t { None, Navigate, Page, Reset };
    Kind kind = Kind::None;
    std::optional<::morvek_pc::controls::MenuInput> navigate;
    int32_t page = 0;

    // A menu command; a page step.
    static PendingInput navigation(::morvek_pc::campaign::Command command);
    static PendingInput paging(int32_t step);
    // The command a navigation carries, none for any other input.
    std::optional<::morvek_pc::campaign::Command> command() const;

    bool operator==(const PendingInput&) const = default;
};

// The graphics the native runtime renders with: the settings' rendering
// view with the shop lighting and the modern lightning off.
settings::Graphics graphics(const settings::Settings& settings);

// The menu command one carried-out input makes of the current page's rows:
// the selection clamped first, then moved, or the edit it asks for.
std::optional<settings::overlay::Edit> navigate(settings::menu::Menu& state, const PendingInput& input,
                                                const std::vector<settings::menu::Row>& rows);

// One key press as the window's key event saw it, kept for the next `show`,
// which reads every one a slow frame gathered.
struct KeyPress {
    ::morvek_pc::controls::bindings::Key key{};
    bool shift = false;
    bool other = false;  // Control, Alt or the logo key held
    bool operator==(const KeyPress&) const = default;
};

// The keyboard table: the inputs of the listed presses among `presses`, in
// the order they were made. The window's key events are its one reading: a
// frame's key state would show a quick second press a frame late, again.
std::vector<PendingInput> keyboard_inputs(std::span<const KeyPress> presses);

namespace behavior {
// The enemy behaviour and reinforcement rows, stepped or reset; false for
// any other row.
bool change(settings::Settings& settings, const settings::menu::Item& item, int32_t step, bool reset);
}  // namespace behavior

struct Menu {
    tools::Tools tools;
    benchmark::Benchmarks benchmark = benchmark::Benchmarks::create();
    settings::menu::Menu settings;  // its notice is the message line
    std::optional<::morvek_pc::randomizer::menu::Editor> randomizer;  // absent until first opened
    PendingInput pending_input;
    std::vector<KeyPress> presses;  // since the last `show`, while the menu is open
    // The four view flags.
    bool diagnostics = false;   // the integration-diagnostics view is showing
    bool fast_forward = false;  // the cutscene fast-forward toggle
    bool screenshot = false;    // the next frame takes a screenshot
    bool changed = false;       // an actor was placed or a randomizer run started or stopped

    // Closed, on the first page, the tools in their initial state.
    static Menu create(const settings::Settings& settings);

    bool open() const { return settings.open; }
    // The settings rows' modal, the randomizer editor or the benchmark
    // prompt is open.
    bool modal_open() const;
    bool randomizer_open() const { return randomizer && randomizer->open; }
    // A benchmark runs or is requested.
    bool benchmarking() const { return benchmark.active(); }
    // The message line.
    const std::string& message() const { return settings.notice; }

    // The text becomes the message line and, from now, the tools' notice.
    void notice(const std::string& text);

    // One frame of the menu inside the GUI pass: what the window carries
    // out afterwards.
    Action show(ImGuiContext& context, Services& services);
    // One pad press for the next `show`; `swap`: Circle confirms.
    void controller(uint16_t pressed, bool swap);
    // One key press for the next `show`; kept only while the menu is open.
    void key_pressed(const KeyPress& press);
    // One step of the back cascade, then the held input cleared.
    void back(::morvek_pc::controls::Controls& controls, settings::library::Manager& presets);
    // After a save state or rewind restored the game.
    void loaded_state(::morvek_pc::controls::Controls& controls, settings::library::Manager& presets);
    // The title-screen tools panel; true when "Level Studio" was chosen.
    bool title_tools(ImGuiContext& context, bool visible, bool studio);
    // The fast-forward button during films.
    void cutscene_controls(ImGuiContext& context, bool visible);
    void state_result(bool saved, const Status& result);
    void screenshot_result(const Result<std::filesystem::path>& result);

    // One edit of the settings window (preferences/apply.cpp).
    void apply(const settings::overlay::Edit& edit, Services& services, Action& action);
    // The model-folder text loaded as an artwork pack of bodies.
    Status reload_models(settings::Settings& settings, Action& action);
    // Gameplay preset `index` of the five.
    Status gameplay_preset(uint64_t index, settings::Settings& settings, ::morvek_pc::controls::Controls& controls);

    // The window's carrying out of an `Action` (preferences/host.cpp).
    void apply_spawn(Host& host, const spawning::Request& request,
                     const visuals::appearance::library::Library* gallery);
    Status select_campaign(Host& host, uint64_t slot);
    // The randomizer editor's outcome of the frame.
    std::optional<::morvek_pc::randomizer::menu::Event> show_randomizer(ImGuiContext& context, Host& host);
    Status randomizer_action(Host& host, const ::morvek_pc::randomizer::menu::Event& outcome);
    // Opens or closes the randomizer editor; `dravel_disc`: the remembered
    // first-game disc, if any.
    Status toggle_randomizer(Host& host, const std::optional<std::filesystem::path>& dravel_disc);
    // The disc's moves exported through the save dialog.
    void export_unarmed(Host& host, ::morvek_pc::startup::Dialogs& dialogs);
    void preview_audio(Host& host, audio::output::Output* output);
    void apply_tools(Host& host, uint32_t width, uint32_t height);

private:
    void step_row(const settings::menu::Item& item, int32_t step, Services& services, Action& action);
    void reset_row(const settings::menu::Item& item, Services& services);
};

}  // namespace morvek_pc::morvek2::native::preferences
