// The hosted second game's preferences menu.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

struct ImGuiContext;

namespace morvek_pc::window::morvek2::native {
struct Native;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::morvek2::native::campaign {
struct Content;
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
    const std::vector<settings::menu::Entry>* bodies = nullptr;  // the gallery's body list
    const visuals::appearance::library::Library* gallery = nullptr;
    settings::Settings& settings;
    bool& paused;
    ::morvek_pc::controls::Controls& controls;
    settings::library::Manager& presets;
    std::vector<uint32_t> sample_counts;  // the edge anti-aliasing the GPU supports
};

// The window state the menu's actions reach.
struct Host {
    campaign::Playback& playback;
    settings::Settings& settings;
    ::morvek_pc::controls::Controls& controls;
    audio::output::Output* audio = nullptr;
};

// The menu's pad command, consumed by the next `show`.
struct PendingInput {
    enum class Kind : uint8_t { None, Navigate, Page, Reset };
    Kind kind = Kind::None;
    std::optional<::morvek_pc::controls::MenuInput> navigate;
    int32_t page = 0;

    bool operator==(const PendingInput&) const = default;
};

// The graphics preferences the renderer uses for these settings.
settings::Graphics graphics(const settings::Settings& settings);

struct Menu {
    tools::Tools tools;
    std::string message;  // the message line
    // The shared rewind timeline: direction kAbsent while nothing is recorded.
    debug::RewindView timeline;
    benchmark::Benchmarks benchmark = benchmark::Benchmarks::create();
    settings::menu::Menu settings;
    std::optional<::morvek_pc::randomizer::menu::Editor> randomizer;  // absent until first opened
    PendingInput pending_input;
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

    // Turns the hosted game's randomizer on or off.
    morvek_assets::Status toggle_randomizer(::morvek_pc::window::morvek2::native::Native& native,
                                            const std::filesystem::path& disc_path);
    // The text becomes the message line and, from now, the tools' notice.
    void notice(const std::string& text);

    // One frame of the menu inside the GUI pass: what the window carries
    // out afterwards.
    Action show(ImGuiContext& context, Services& services);
    // One pad press for the next `show`; `swap`: Circle confirms.
    void controller(uint16_t pressed, bool swap);
    // One step of the back cascade, then the held input cleared.
    void back(::morvek_pc::controls::Controls& controls, settings::library::Manager& presets);
    // After a save state or rewind restored the game.
    void loaded_state(::morvek_pc::controls::Controls& controls, settings::library::Manager& presets);
    // The title-screen tools panel; true when "Level Studio" was chosen.
    bool title_tools(ImGuiContext& context, bool visible, bool studio);
    // The fast-forward button during films.
    void cutscene_controls(ImGuiContext& context, bool visible);
    // The randomizer editor's outcome of the frame.
    std::optional<::morvek_pc::randomizer::menu::Event> show_randomizer(ImGuiContext& context, Host& host);
    void state_result(bool saved, const Status& result);
    void screenshot_result(const Result<std::filesystem::path>& result);

    // The window's carrying out of an `Action` (menu_actions.cpp).
    void apply_spawn(Host& host, const spawning::Request& request,
                     const visuals::appearance::library::Library* gallery);
    Status select_campaign(Host& host, uint64_t slot);
    Status randomizer_action(Host& host, const ::morvek_pc::randomizer::menu::Event& outcome);
    // `dravel_disc`: the remembered first-game disc, if any.
    Status toggle_randomizer(Host& host, const std::optional<std::filesystem::path>& dravel_disc);
    void export_unarmed(Host& host);
    void preview_audio(Host& host, audio::output::Output* output);
    void apply_tools(Host& host, uint32_t width, uint32_t height);
};

}  // namespace morvek_pc::morvek2::native::preferences
