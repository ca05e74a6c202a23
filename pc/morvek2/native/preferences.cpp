#include "pc/morvek2/native/preferences.h"

#include <iostream>

#include "pc/morvek2/native/preferences_action.h"
#include "pc/settings/library.h"
#include "pc/settings/settings.h"
#include "pc/ui/theme.h"

namespace morvek_pc::morvek2::native::preferences {

// The second game's randomizer comes with its hosted session's menu.
morvek_assets::Status Menu::toggle_randomizer(::morvek_pc::window::morvek2::native::Native&, const std::filesystem::path&) {
    return morvek_assets::fail("The Morvek 2 randomizer is not available in this build");
}

}  // namespace morvek_pc::morvek2::native::preferences

namespace morvek_pc::morvek2::native::preferences {

void Menu::notice(const std::string& text) {
    message = text;
    tools.notify(text);
}

}  // namespace morvek_pc::morvek2::native::preferences

namespace morvek_pc::morvek2::native::preferences {

namespace {
constexpr const char* kMenuTitle = "Settings";
constexpr std::string_view kMenuUnavailable = "The native settings menu is not available in this build";
}  // namespace

Menu Menu::create(const settings::Settings& settings_) {
    Menu menu;
    menu.settings.model_folder = settings_.model_directory;
    return menu;
}

bool Menu::modal_open() const { return settings.subwindow_open || randomizer_open() || benchmark.shared.open; }

// Until the settings pages come, an open menu says so and asks nothing.
Action Menu::show(ImGuiContext& context, Services&) {
    pending_input = PendingInput{};
    if (settings.open) {
        const std::vector<std::string> lines = {std::string(kMenuUnavailable), "F1 / Esc: close"};
        ui::theme::placeholder(context, kMenuTitle, lines);
    }
    return Action{};
}

void Menu::controller(uint16_t, bool) {}

void Menu::back(::morvek_pc::controls::Controls& controls, settings::library::Manager& presets) {
    if (settings.subwindow_open) {
        settings.subwindow_open = false;
    } else if (benchmark.shared.running() || benchmark.shared.open) {
        benchmark.shared.open = false;
        if (benchmark.shared.running()) benchmark.cancel = "Cancelled by user";
    } else if (randomizer_open()) {
        randomizer->open = false;
    } else if (controls.editor.open) {
        controls.close_editor();
        controls.editor.capture.reset();
    } else if (presets.open) {
        presets.open = false;
    } else if (settings.editing) {
        settings.editing.reset();
    } else if (settings.picker_open) {
        settings.picker_open = false;
    } else {
        settings.open = false;
        diagnostics = false;
    }
    controls.clear();
}

void Menu::loaded_state(::morvek_pc::controls::Controls& controls, settings::library::Manager& presets) {
    benchmark.shared.open = false;
    if (randomizer) randomizer->open = false;
    settings.open = false;
    settings.subwindow_open = false;
    settings.picker_open = false;
    settings.notice.clear();
    diagnostics = fast_forward = screenshot = changed = false;
    pending_input = PendingInput{};
    controls.clear();
    controls.stop_rumble();
    controls.editor.capture.reset();
    controls.clear();
    presets.open = false;
}

bool Menu::title_tools(ImGuiContext&, bool, bool) { return false; }

void Menu::cutscene_controls(ImGuiContext&, bool visible) {
    if (!visible) fast_forward = false;
}

std::optional<::morvek_pc::randomizer::menu::Event> Menu::show_randomizer(ImGuiContext& context, Host&) {
    if (!randomizer) return std::nullopt;
    return randomizer->show(context, nullptr, nullptr, false, true);
}

void Menu::state_result(bool, const Status& result) {
    notice(result.ok() ? std::string("Save states are not available in this build") : result.error());
}

void Menu::screenshot_result(const Result<std::filesystem::path>& result) {
    if (result.ok()) {
        notice("Screenshot saved; path in terminal");
        return;
    }
    const std::string text = "Screenshot: " + result.error();
    std::cerr << text << std::endl;
    notice(text);
}

void Menu::apply_spawn(Host&, const spawning::Request&, const visuals::appearance::library::Library*) {
    notice("Placing actors is not available in this build");
}

Status Menu::select_campaign(Host&, uint64_t) {
    return morvek_assets::fail("Campaign saves are not available in this build");
}

Status Menu::randomizer_action(Host&, const ::morvek_pc::randomizer::menu::Event&) {
    return morvek_assets::fail("The Morvek 2 randomizer is not available in this build");
}

Status Menu::toggle_randomizer(Host&, const std::optional<std::filesystem::path>&) {
    return morvek_assets::fail("The Morvek 2 randomizer is not available in this build");
}

void Menu::export_unarmed(Host&) { notice("Exporting moves is not available in this build"); }

void Menu::preview_audio(Host&, audio::output::Output*) {}

void Menu::apply_tools(Host&, uint32_t, uint32_t) {}

settings::Graphics graphics(const settings::Settings& settings) { return settings.rendering()->graphics; }

}  // namespace morvek_pc::morvek2::native::preferences
