#include "pc/settings/overlay.h"

#include <algorithm>
#include <string>

#include "pc/debug/debug.h"
#include "pc/settings/overlay/rewind.h"
#include "pc/ui/theme.h"

namespace morvek_pc::settings::overlay {

namespace {

// Rows shown on each side of the selection.
constexpr size_t kRowsAround = 4;

}  // namespace

std::vector<Edit> show(ImGuiContext& context, menu::Menu& state, const Settings& settings, const debug::Debug* debug,
                       bool paused, library::Manager* presets, visuals::appearance::Picker* extra) {
    (void)presets, (void)extra;
    if (!state.open) {
        // The floating rewind panel, over the game while a playback or a
        // preview runs.
        std::vector<Edit> edits;
        if (debug) rewind::overlay(context, *debug, edits);
        return edits;
    }
    std::vector<std::string> lines = {std::string(kUnavailable) + ".",
                                      "Page: " + std::string(menu::label(state.page)) + "   (Tab / PgUp / PgDn)"};
    std::optional<size_t> selected;
    std::vector<menu::Row> list;
    if (debug) list = menu::rows(state.page, settings, *debug, paused);
    const size_t first = state.selected > kRowsAround ? state.selected - kRowsAround : 0;
    const size_t last = std::min(list.size(), state.selected + kRowsAround + 1);
    for (size_t i = first; i < last; ++i) {
        if (i == state.selected) selected = lines.size();
        lines.push_back(std::string(list[i].label) + ": " + list[i].value);
    }
    if (!state.notice.empty()) lines.push_back(state.notice);
    // Only the keys that do something on this page.
    lines.push_back(list.empty() ? "Tab / PgUp / PgDn: page   F1 / Esc: close"
                                 : "Up / Down: row   Left / Right / Enter: change   R: reset   F1 / Esc: close");
    ui::theme::placeholder(context, kWindowTitle, lines, selected);
    return {};
}

}  // namespace morvek_pc::settings::overlay
