// The visual preset picker and the one-shot command buttons of the
// settings window, with the button rows of the General and Movement pages.
#pragma once

#include <string_view>
#include <vector>

#include "pc/settings/library.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings_window/overlay/widget.h"
#include "pc/settings_window/runtime.h"

namespace morvek_pc::settings::overlay {

// The hover text of "Save diagnostic report…".
inline constexpr std::string_view kDiagnosticsHelp =
    "Save settings, version, hardware, recent inputs/timings and gameplay state as readable JSON. No game assets "
    "or raw memory. Personal paths are redacted; review before sharing.";

// A combo box naming the current visual preset; a click on an entry asks
// for that preset.
Response preset_widget(ImGuiContext& context, const library::Library& library, const Settings& settings,
                       std::vector<Edit>& edits);

// A button standing for `edit`: disabled with the runtime's reason on hover
// when the running game cannot carry it out, the edit appended per click.
Response action_button(ImGuiContext& context, const char* label, const Edit& edit, runtime::Runtime runtime,
                       std::vector<Edit>& edits);

// The General page's buttons (the touch controls one opens the dialog
// through the menu) and the Movement page's, wrapping when narrow.
void general_buttons(ImGuiContext& context, menu::Menu& menu, runtime::Runtime runtime, std::vector<Edit>& edits);
void movement_buttons(ImGuiContext& context, runtime::Runtime runtime, std::vector<Edit>& edits);

}  // namespace morvek_pc::settings::overlay
