// The actor tools of the "Teleport / actor" page: place a new actor of a
// chosen body at the teleport destination, and move, remove or copy the
// position of the selected one. They edit the menu's own fields (the body,
// the search, the facing) and append the tools' edits.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings_window/runtime.h"

struct ImGuiContext;

namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::settings::overlay::actors {

// A body the tools can place: its key and its label, borrowed.
using Choice = std::pair<std::string_view, std::string_view>;

// What can be placed: the native catalog first in native play, then the
// bodies of the appearance library (none without one).
std::vector<Choice> choices(const menu::Menu& menu, const visuals::appearance::library::Library* library,
                            runtime::Runtime runtime);

// Whether a choice is listed for that search (letter case ignored).
bool listed(const Choice& choice, std::string_view search);

// The section at the GUI's cursor.
void show(ImGuiContext& context, menu::Menu& menu, const visuals::appearance::library::Library* library,
          runtime::Runtime runtime, std::vector<Edit>& edits);

}  // namespace morvek_pc::settings::overlay::actors
