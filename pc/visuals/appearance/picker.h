// The picker that previews the selectable player appearances.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pc/visuals/appearance/choices.h"

struct ImGuiContext;

namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::settings::menu {
struct Menu;
}
namespace morvek_pc::settings::overlay {
struct Edit;
}

namespace morvek_pc::visuals::appearance {

inline constexpr std::string_view kPickerUnavailable = "The appearance picker is not available in this build";

// The previews of the selectable appearances by key, over the appearance
// library (absent while it loads). Not in this build: the cache stays
// empty.
struct Picker {
    std::map<std::string, int> previews;
    const library::Library* library = nullptr;

    void clear() { previews.clear(); }
    // The picker drawn at the GUI's cursor: the bodies, movesets, weapons
    // and voices with their previews, a pick becoming a preference edit.
    // Not in this build: a line that says so.
    void show(ImGuiContext& context, settings::menu::Menu& menu, const settings::Settings& settings,
              std::vector<settings::overlay::Edit>& edits);
};

}  // namespace morvek_pc::visuals::appearance
